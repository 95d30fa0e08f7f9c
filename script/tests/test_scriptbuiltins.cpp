// Built-in families over a fake host: console, strings, format (against
// Python's % operator), Math and values, views and documents, settings and
// the capability gate.

#include "script/scriptbuiltins.h"
#include "script_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace scripttest;

namespace {

// A host with one view (id 5) on one document (id 9) and a settings table.
class CEditorFake : public CFakeScriptHost {
public:
    QString policy = QStringLiteral("deny");
    QStringList lines{QStringLiteral("first"), QStringLiteral("second")};
    QString newline = QStringLiteral("\r\n");
    QString inserted;
    QStringList keys;
    std::map<QString, QString> settings{{QStringLiteral("tagsexe"), QStringLiteral("ctags")},
                                        {QStringLiteral("tabWidth"), QStringLiteral("4")}};
    bool isDocument(int doc) override { return doc == 9; }
    bool isView(int view) override { return view == 5; }
    int viewOfDocument(int doc) override { return doc == 9 ? 5 : 0; }
    QString documentPath(int doc) override { return doc == 9 ? QStringLiteral("/tmp/a.txt") : QString(); }
    QString documentTitle(int doc) override { return doc == 9 ? QStringLiteral("a.txt") : QString(); }
    int documentLineCount(int doc) override { return doc == 9 ? int(lines.size()) : 0; }
    QString documentLineText(int doc, int line) override { return doc == 9 ? lines.value(line - 1) : QString(); }
    bool insertText(int view, const QString &text) override
    {
        if (view != 5)
            return false;
        QString t = text;
        t.replace(u'\n', newline);
        inserted += t;
        return true;
    }
    int viewLineCount(int view) override { return view == 5 ? int(lines.size()) : 0; }
    QString viewLineText(int view, int line) override { return view == 5 ? lines.value(line - 1) : QString(); }
    void sendKeys(const QString &k, bool) override { keys.append(k); }
    QString getSetting(const QString &, const QString &name) override
    {
        auto it = settings.find(name);
        return it == settings.end() ? QString() : it->second;
    }
    void setSetting(const QString &, const QString &name, const QString &value) override { settings[name] = value; }
    bool isPrivilegedSetting(const QString &name) override { return name == u"tagsexe"; }
    QString capabilityPolicy(const QString &) override { return policy; }
    bool askCapability(const QString &, const QString &) override { return false; }
};

CEditorFake &fake()
{
    static CEditorFake *f = [] {
        installScriptBuiltins();
        installTestHost();
        return new CEditorFake;
    }();
    setScriptHostContext(f, &scriptOutputQueue, QString());
    return *f;
}

QString run(const QString &source, int view = 5, int document = 9)
{
    fake();
    scriptOutputQueue.clear();
    std::unique_ptr<CScriptRunner> r(
        createScriptRunner(&source, QStringLiteral("b.zns"), int(source.size()), view, document, 0, 0, true));
    setScriptHostContext(&fake(), &scriptOutputQueue, QString());
    if (r->errorCount)
        return QStringLiteral("compile error: ") + scriptOutputQueue.takeAll();
    r->run(false);
    return scriptOutputQueue.takeAll();
}
}  // namespace

TEST(ScriptBuiltins, ConsoleAndStrings)
{
    const struct {
        const char *source;
        const char *expected;
    } cases[] = {
        {"var n; write(1, 'a', n); print(write());", "1a(null)0"},
        {"writeln(); console.write('x'); cout << 'y' << 2;", "\r\nxy2"},
        {"printf('%d-%s|', 42, 'z');", "42-z|"},
        {"var s = 'Hello'; print(s.length(), s.left(2), s.right(3), s.mid(1, 3), s.substr(3));", "5Helloelllo"},
        {"print('abc'.toUpper(), 'ABC'.toLower(), '  x '.trim(), '|', ' y'.trimLeft(), 'z '.trimRight(), '|');",
         "ABCabcx|yz|"},
        {"print('a,b,,c'.split(',').length, 'a1b22c'.split('[0-9]+', 1));", "4{\"a\", \"b\", \"c\"}"},
        {"print('aaa'.replace('a', 'b'), 'abc'.replace('x*', '-', 1));", "bbb-a-b-c-"},
        {"print('ab'.split('x*', 1).length, 'abcabc'.find('c', 3), 'abc'.charAt(1), 'A'.charCode(0));", "15b65"},
        {"print('ab'.repeat(3), 'x'.concat(1, 2), [1].concat(2).length);",
         "ababab"
         "x122"},
        {"print(int('42x'), double('1.5e1'), string(7) + 1);", "421571"},
        {"print(Math.abs(-3), Math.max(1, 5, 2), Math.min(4, 2), Math.sqrt(16), Math.floor(2.7), (-2.5).abs());",
         "352422.5"},
        {"print(Math.ceil(2.1), ' ', Math.round(2.5), ' ', Math.sin(0), Math.cos(0), Math.tan(0), ' ', (9).sqrt());",
         "3 3 010 3"},
        {"var a = [1]; a.pushBack(2); a.pushBack(3); print(a.getCount(), a);", "3{1, 2, 3}"},
        {"var o = {x: 1}; print(o.isMember('x'), o.isMember('y'), 'q'.isKindOf('string'));", "101"},
        {"print('ab12cd'.regexpFind('[0-9]+'), $&);", "212"},
        {"srand(1); var r = rand(); print(r >= 0 && r <= 32767);", "1"},
        {"print(splitPath('/tmp/dir/name.txt'), makePath('', '/a/b', 'c', 'txt'));",
         "{\"\", \"/tmp/dir/\", \"name\", \".txt\"}/a/b/c.txt"},
        {"statusBar.write('done');", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf8(c.source)).toStdString(), std::string(c.expected)) << c.source;
}

TEST(ScriptBuiltins, FormatAgreesWithPython)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not found";
    // Format, then the arguments as script literals (also valid Python).
    const QList<QPair<QString, QString>> cases = {
        {"%d|%5d|%-5d|%05d", "42, 42, 42, 42"},
        {"%x|%X|%o|%#x", "255, 255, 8, 255"},
        {"%s|%10s|%-10s|%.2s", "'abc', 'abc', 'abc', 'abc'"},
        {"%f|%.2f|%e|%g", "1.5, 3.14159, 12345.678, 0.0001"},
        {"%g|%G|%10.3f|%+d", "1e20, 1e-10, 2.5, 5"},
        {"%c%c|%%|%i", "65, 66, -7"},
        {"%*d|%.*f", "6, 42, 1, 2.25"},
    };
    QString py = QStringLiteral("import sys\nout=[]\n");
    for (const auto &c : cases)
        py += QStringLiteral("out.append('") + c.first + QStringLiteral("' % (") + c.second + QStringLiteral(",))\n");
    py += QStringLiteral("sys.stdout.write('\\x01'.join(out))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), py});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(1));
    ASSERT_EQ(expected.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const QString source = QStringLiteral("print(format('%1', %2));").arg(cases[i].first, cases[i].second);
        EXPECT_EQ(run(source).toStdString(), expected[i].toStdString()) << source.toStdString();
    }
    // What is never read past the values, and what is written as it stands.
    EXPECT_EQ(run(QStringLiteral("print(format('%d %d %s', 1));")), QStringLiteral("1 0 "));
    EXPECT_EQ(run(QStringLiteral("print(format('%n%p%q|%', 1));")), QStringLiteral("%n%p%q|%"));
}

TEST(ScriptBuiltins, ViewsDocumentsAndReceiverChecks)
{
    CEditorFake &f = fake();
    f.inserted.clear();
    EXPECT_EQ(run(QStringLiteral("thisView.insertText('a\\nb'); print(thisView.getLineCount(), "
                                 "thisView.getLineText(2), thisDocument.getTitle(), thisDocument.getPathName());")),
              QStringLiteral("2seconda.txt/tmp/a.txt"));
    EXPECT_EQ(f.inserted, QStringLiteral("a\r\nb"));
    // A stale view or document: the failure value and the message line.
    EXPECT_EQ(run(QStringLiteral("print(thisView.getLineCount());"), 6, 8),
              QStringLiteral("\nZunoScript: 無効なビューのメソッドをコールしています。\n0"));
    EXPECT_EQ(run(QStringLiteral("print(thisDocument.getTitle());"), 6, 8),
              QStringLiteral("\nZunoScript: 無効なドキュメントのメソッドをコールしています。\n"));
    // A method on a number fails silently.
    EXPECT_EQ(run(QStringLiteral("print((5).getLineCount());")), QStringLiteral("0"));
}

TEST(ScriptBuiltins, ConsoleInputFromTheBuffer)
{
    fake();
    CLockedString input;
    setScriptInputBuffer(&input);
    const QString source = QStringLiteral("var a = input(); var b = input(); print(a, '|', b);");
    std::unique_ptr<CScriptRunner> r(
        createScriptRunner(&source, QStringLiteral("i.zns"), int(source.size()), 0, 0, 0, 0, true));
    scriptOutputQueue.clear();
    std::atomic<bool> done{false};
    std::thread t([&] {
        r->run(false);
        done = true;
    });
    while (r->state.load() != SST_WAIT_LINE)
        std::this_thread::yield();
    input.appendString(QStringLiteral("ab\ncd"));
    r->continueRun();
    while (!done && !(r->state.load() == SST_WAIT_LINE && input.length() == 2))
        std::this_thread::yield();
    input.appendString(QStringLiteral("\n"));
    r->continueRun();
    t.join();
    EXPECT_TRUE(scriptOutputQueue.takeAll().endsWith(QStringLiteral("ab|cd")));
    // A stop ends a waiting input at once.
    std::unique_ptr<CScriptRunner> w(
        createScriptRunner(&source, QStringLiteral("i.zns"), int(source.size()), 0, 0, 0, 0, true));
    std::thread t2([&] { w->run(false); });
    while (w->state.load() != SST_WAIT_LINE)
        std::this_thread::yield();
    w->request = SR_STOP;
    w->continueRun();
    t2.join();
    EXPECT_EQ(w->lastStatus(), 255);
    setScriptInputBuffer(&scriptInputQueue);
    // On the user-interface thread input fails at once.
    QString out;
    const QString expr = QStringLiteral("input()");
    EXPECT_TRUE(
        evaluateScriptExpression(expr.constData(), expr.constData() + expr.size(), nullptr, out, false, true, 0, 0));
    EXPECT_EQ(out, QStringLiteral("(null)"));
}

TEST(ScriptBuiltins, CapabilityGate)
{
    CEditorFake &f = fake();
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const QString touch = QStringLiteral("system('touch %1');").arg(marker);
    f.policy = QStringLiteral("deny");
    f.keys.clear();
    QString out = run(touch
                      + QStringLiteral("winExec('/usr/bin/touch', '%1'); vicmd(':!touch %1');"
                                       "globalSettings.setTextValue('tagsexe', 'evil');"
                                       "globalSettings.setIntValue('tabWidth', 8);")
                            .arg(marker));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(f.keys.isEmpty());
    EXPECT_EQ(f.settings[QStringLiteral("tagsexe")], QStringLiteral("ctags"));
    EXPECT_EQ(f.settings[QStringLiteral("tabWidth")], QStringLiteral("8"));  // not privileged
    EXPECT_TRUE(out.contains(QStringLiteral("プログラムの実行 は許可されていません。"))) << out.toStdString();
    // The calculator is refused without asking, whatever the policy.
    f.policy = QStringLiteral("allow");
    QString value;
    const QString expr = QStringLiteral("system('touch ") + marker + QStringLiteral("')");
    evaluateScriptExpression(expr.constData(), expr.constData() + expr.size(), nullptr, value, false, true, 0, 0);
    EXPECT_FALSE(QFile::exists(marker));
    // Allowed: an argument with ';' and blanks arrives as one argument.
    const QString target = dir.filePath(QStringLiteral("arg"));
    run(QStringLiteral("winExec('/bin/sh', '-c', 'printf %s \"$1\" > %1', 'sh', 'a; b c');").arg(target));
    for (int k = 0; k < 200 && !QFile::exists(target); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a; b c"));
    EXPECT_EQ(run(QStringLiteral("print(system('exit 3'));")), QStringLiteral("3"));
    // HTTP: only http and https leave; without an answer the invalid-address text.
    EXPECT_EQ(run(QStringLiteral("print('[', httpGet('ftp://127.0.0.1/x'), ']', httpGet());")),
              QStringLiteral("[ZunoScript: 不正なURLです。\n](null)"));
    EXPECT_EQ(run(QStringLiteral("print('[', httpGet('127.0.0.1:8080/x'), ']');")),
              QStringLiteral("[ZunoScript: 不正なURLです。\n]"));
    f.policy = QStringLiteral("deny");
    EXPECT_TRUE(run(QStringLiteral("print('[', httpGet('127.0.0.1/x'), ']');"))
                    .contains(QStringLiteral("ネットワークへのアクセス は許可されていません。")));
}
