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
    // The fake is one static object shared by the tests of this file, so a policy set by one test
    // stays for the next. Tests that change it put "deny" back at their end, and this start value
    // keeps the gate closed for tests that set nothing.
    QString policy = QStringLiteral("deny");
    QStringList lines{QStringLiteral("first"), QStringLiteral("second")};
    // The line end this editor's document uses. insertText turns each "\n" of a script text into
    // it, which makes visible that the conversion belongs to the host and not to the script.
    QString newline = QStringLiteral("\r\n");
    // Text piles up here over all inserts, so a test that compares it clears it first.
    QString inserted;
    QStringList keys;
    // The two entries stand for the two kinds of setting: isPrivilegedSetting answers true for
    // "tagsexe" and false for "tabWidth".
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
    // The first argument is ignored here and in setSetting, so all callers share one table. An
    // unknown name gives a null string.
    QString getSetting(const QString &, const QString &name) override
    {
        auto it = settings.find(name);
        return it == settings.end() ? QString() : it->second;
    }
    void setSetting(const QString &, const QString &name, const QString &value) override { settings[name] = value; }
    bool isPrivilegedSetting(const QString &name) override { return name == u"tagsexe"; }
    QString capabilityPolicy(const QString &) override { return policy; }
    // One "script|capability" entry per question, in the order asked. The list shows how often the
    // gate came to the host, not just what it decided.
    QStringList asked;
    bool answer = false;
    bool askCapability(const QString &script, const QString &capability) override
    {
        asked.append(script + u'|' + capability);
        return answer;
    }
};

// The first call installs the built-ins, then "print" through installTestHost, and creates the
// editor. installTestHost also makes its own plain host the current one, so the context is set
// again on each call; without that, scripts would talk to a host that has no views, documents or
// settings.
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

// Compiles and runs a script on the calling thread and returns what it left in the output queue.
// The defaults 5 and 9 are the ids CEditorFake accepts; other numbers play a stale view or
// document. The queue is emptied first so that output of an earlier script can't leak into the
// result.
QString run(const QString &source, int view = 5, int document = 9)
{
    fake();
    scriptOutputQueue.clear();
    std::unique_ptr<CScriptRunner> r(
        createScriptRunner(&source, QStringLiteral("b.zns"), int(source.size()), view, document, 0, 0, true));
    setScriptHostContext(&fake(), &scriptOutputQueue, QString());
    // Compile messages land in the same queue. Returning them with a prefix lets a broken test
    // script show its reason in the failed comparison.
    if (r->errorCount)
        return QStringLiteral("compile error: ") + scriptOutputQueue.takeAll();
    r->run(false);
    return scriptOutputQueue.takeAll();
}
}  // namespace

// The expected text is the whole output of the script: what the built-ins write themselves and
// what "print" adds. "print" joins its arguments without separators or a line end, so neighbouring
// results run together, as in "200-1" for 2, 0, 0 and -1.
struct SCase {
    const char *source;
    const char *expected;
};

// Each case gets a runner of its own, and EXPECT lets the remaining cases go on after a failure.
// The comparison uses UTF-8 std::string so that a mismatch is printed as readable text.
void runCases(const SCase *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(run(QString::fromUtf8(cases[i].source)).toStdString(), std::string(cases[i].expected))
            << cases[i].source;
}

TEST(ScriptBuiltins, RegistryTables)
{
    fake();
    run(QStringLiteral("1;"));
    EXPECT_EQ(builtinTableRows(0), 126);
    EXPECT_EQ(builtinTableRows(1), 43);
    CScriptObject &methods = scriptMethodTable();
    // The table has one entry per name, so 126 rows with one name used twice give 125. Adding a
    // built-in method means changing the row count and the name count together.
    EXPECT_EQ(methods.nameCount(), 125);  // close has two rows
    // Looks up the function behind a method name. The pointer is used without a check, so the name
    // must be registered. Equal functions prove that two names are aliases of one implementation.
    auto method = [&](const char *name) { return methods.memberPtr(QString::fromUtf8(name))->fn; };
    EXPECT_EQ(method("mid"), method("substr"));
    EXPECT_EQ(method("isEOF"), method("isEof"));
    EXPECT_EQ(method("getLineText"), method("getLineString"));
    CScriptObject &symbols = scriptBuiltinSymbols();
    const CScriptValue *console = symbols.memberPtr(QStringLiteral("console"));
    const CScriptValue *cout = symbols.memberPtr(QStringLiteral("cout"));
    ASSERT_TRUE(console && cout);
    EXPECT_EQ(console->o->count(), 14);
    EXPECT_EQ(cout->o->count(), 11);
    EXPECT_FALSE(cout->hasMember(QStringLiteral("input")));
    EXPECT_EQ(console->memberPtr(QStringLiteral("getLineText"))->fn,
              console->memberPtr(QStringLiteral("getLineString"))->fn);
    // The console object has its own functions under names that the general method table also
    // uses. Were they the same function, a console call would run the view's or the file's method.
    EXPECT_NE(console->memberPtr(QStringLiteral("getLineText"))->fn, method("getLineText"));
    EXPECT_NE(console->memberPtr(QStringLiteral("open"))->fn, method("open"));
    // A script variable hides a built-in name; the host object still reaches it.
    EXPECT_EQ(run(QStringLiteral("var write = 5; console.write(write);")), QStringLiteral("5"));
}

TEST(ScriptBuiltins, Console)
{
    // "print" collects its arguments before it writes, so whatever an argument writes comes out
    // first. printf writes "42-z|" and also returns it, hence "42-z|[42-z|]"; write and writeln
    // return 0, which ends up after their own text. The status bar text goes to the host, so the
    // console stays empty.
    const SCase cases[] = {
        {"var n; print(write(1, 'a', n));", "1a(null)0"},
        {"print(writeln());", "\r\n0"},
        {"console.write('x'); cout << 'y' << 2;", "xy2"},
        {"print('[', printf('%d-%s|', 42, 'z'), ']');", "42-z|[42-z|]"},
        {"print(console.getLineText(), '|', cout.getLineString(1));", "(null)|"},
        {"statusBar.write('done');", ""},
    };
    runCases(cases, std::size(cases));
}

// Positions outside the text are clamped: mid(-2, 3) starts at 0 and gives "hel", and substring(4,
// 1) swaps its ends and gives "ell". A character number given to find is cut to its low byte:
// 0x161 becomes 0x61, "a", found at 0. repeat stops at 65,536 characters, where 'ab' 40,000 times
// would need 80,000.
TEST(ScriptBuiltins, Strings)
{
    // A plain replace changes every occurrence and does not scan the inserted text again, so
    // "a1b22c" becomes "a1b2222c". A split limit of 2 leaves the rest in the last part. An empty
    // part at the start is kept, one at the end is dropped, and an empty text gives null.
    // Arguments are evaluated from left to right, which is why $& can follow regexpFind in one
    // call and yield "12".
    const SCase cases[] = {
        {"print('abc'.charAt(3), '|', 'abc'.charCode(-1), 'abc'.charCode(0), 'x'.charType(0));", "|-197-1"},
        {"print('abcabc'.find('c'), 'abc'.find(0x161), 'abc'.find(''), 'abc'.find('z'));", "200-1"},
        {"print('hello'.mid(-2, 3), '|', 'hello'.mid(3), '|', 'hello'.mid(9), '|', 'hello'.substr(1, 100));",
         "hel|lo||ello"},
        {"print('hello'.substring(4, 1), '|', 'hello'.substring(2), '|', 'hello'.substring(-5, 99));", "ell||hello"},
        {"print('Hello'.left(2), 'Hello'.right(3), 'Hello'.left(0), 'Hello'.left(99), 'x'.length());", "HelloHello1"},
        {"print('ab'.repeat(40000).length(), 'ab'.repeat(0), ''.repeat(3), 'ab'.repeat(2));", "65536abab"},
        {"print('a1b22c'.replace(/[0-9]+/, '#'), ' ', 'a1b22c'.replace('2', '22'), ' ', 'aaa'.replace('a'));",
         "a#b#c a1b2222c "},
        {"print('abc'.replace(/x*/, '-'), ' ', 'aab'.replace(/^a/, 'X'), ' ', 'abc'.replace('', 'Q'));",
         "-a-b-c- Xab abc"},
        {"print('a,b,c'.split(',', 2), 'abc'.split(''), 'a,b,'.split(','), ',a'.split(','), ''.split(','));",
         "{\"a\", \"b,c\"}{\"a\", \"b\", \"c\"}{\"a\", \"b\"}{\"\", \"a\"}(null)"},
        {"print('a1b22c'.split(/[0-9]+/), 'ab'.split(/x*/));", "{\"a\", \"b\", \"c\"}{\"a\", \"b\"}"},
        {"print('xxabxx'.trim('x'), '|', ' ab '.trim(), '|', 'xab x'.trim('x'), '|', ' y'.trimLeft(), 'z "
         "'.trimRight(), "
         "'|', '--a-'.trimLeft('-'));",
         "ab|ab|ab|yz|a-"},
        {"print('abc'.toUpper(), 'ABC'.toLower(), (5).toUpper(), (5).trim());", "ABCabc00"},
        {"print('abc'.compare('abd'), 'b'.compare('a'), 'a'.compare('a'), 'a'.compare(1), 'ab'.compare('a'));",
         "-110-11"},
        {"print('x'.concat(1, 2), (1).concat('a'), '|', 'abc'.findOneOf('xc'), 'abc'.findOneOf(3));", "x1|2-1"},
        {"print('a_1é'.isalpha(0), 'a_1'.isalpha(2), 'a_1'.iscsym(1), '1a'.iscsymf(0), '9'.UTF16_isdigit(0), "
         "'あ'.isalpha(0));",
         "101010"},
        {"print('ab12cd'.regexpFind('[0-9]+'), $&, 'ab'.regexpFind('['), 'xa'.regexpFind(/a/));", "212-11"},
        {"print(int('42x'), double('1.5e1'), string(7) + 1, int(), string(), '|', (3).toString() + 1);", "4215710|31"},
        {"print(format(5), '|', format('%d', '7'), '|', format());", "|7|"},
    };
    runCases(cases, std::size(cases));
}

// Halves round upwards, so -2.5 becomes -2. pushBack returns a new array and leaves its receiver
// alone: after b = a.pushBack(3), a still has 2 elements and b has 3. Week days count from Sunday
// as 1, so Monday, 1 January 2024, gives 2. Month 13 gives null rather than rolling over into the
// next year.
TEST(ScriptBuiltins, MathDatesAndValues)
{
    const SCase cases[] = {
        {"print(Math.round(2.5), ' ', Math.round(-2.5), ' ', Math.abs(-3), ' ', Math.abs(-2.5), ' ', Math.abs('x'));",
         "3 -2 3 2.5 0"},
        {"print(Math.max(1, 2.5), ' ', Math.max(3), ' ', Math.min(4, 2), ' ', Math.min(1.5, 1));", "2.5 0 2 1"},
        {"print(Math.sqrt(16), ' ', Math.floor(2.7), ' ', Math.ceil(2.1), ' ', Math.sin(), ' ', (9).sqrt(), ' ', "
         "(-3).abs());",
         "4 2 3 0 0 0"},
        {"var a = [1, 2]; var b = a.pushBack(3); print(a.getCount(), b.getCount(), b); a = a.pushBack(4); "
         "print(a.getCount());",
         "23{1, 2, 3}3"},
        {"print((5).pushBack(1), (5).pushBack(), 'q'.getCount());", "{1}00"},
        {"var o = {x: 1}; print(o.isMember('x'), o.isMember('y'), o.isMember(1), 'q'.isKindOf(3), 'q'.isKindOf(1));",
         "10010"},
        {"var d = dateTime(2024); print(d.getYear(), '-', d.getMonth(), '-', d.getDay(), ' ', d.getHour(), "
         "d.getMinute(), "
         "d.getSecond(), ' ', d.getDayOfWeek(), ' ', d.strftime('%Y/%m/%d %H:%M'));",
         "2024-1-1 000 2 2024/01/01 00:00"},
        {"print(dateTime(2024, 13), (5).getYear(), (5).strftime('%Y'), '|', dateTime(2024, 2, 29, 12).getDay());",
         "(null)-1|29"},
        {"var a = dateTime(), b = currentTime(); print(b - a <= 1 && a - b <= 1);", "1"},
    };
    runCases(cases, std::size(cases));
}

TEST(ScriptBuiltins, SystemAndPaths)
{
    // Part of these built-ins pass the capability gate, as setEnvironmentVariable does, and would
    // be refused under the default policy.
    fake().policy = QStringLiteral("allow");
    // splitPath keeps the slash at the end of the folder and the dot at the start of the
    // extension, so makePath can rebuild the path from the parts. Given parts without them,
    // makePath adds both: "/a", "b" and "c" become "/a/b.c". The same seed has to repeat the same
    // random number.
    const SCase cases[] = {
        {"print(buildNumber(), ' ', splitPath(5), ' ', makePath(1, 2, 3, 4), '|');", "402001 -1 |"},
        {"var p = splitPath('/dir/sub/name.txt'); print(p.drive, '|', p.dir, '|', p.fname, '|', p.ext, '|', "
         "makePath(p));",
         "|/dir/sub/|name|.txt|/dir/sub/name.txt"},
        {"var p = splitPath('name'); print(p.dir, '|', p.fname, '|', p.ext, '|', makePath('', '/a', 'b', 'c'));",
         "|name||/a/b.c"},
        {"srand(1); var a = rand(); srand(1); print(a == rand(), rand(0) >= 0, rand(7) < 7, rand(-5) >= 0);", "1111"},
        {"setEnvironmentVariable('ZN_SCRIPT_T', 'v1'); print(getEnvironmentVariable('ZN_SCRIPT_T'), '|', "
         "getEnvironmentVariable(''), '|', setEnvironmentVariable('X'));",
         "v1||(null)"},
        {"var v = getOsVersion(); print(v.isMember('majorVersion'), v.isMember('platformId'));", "11"},
        {"print(sleep(1), shellExecute('"
         "xxxxxxxxxx"
         "'.repeat(30)));",
         "0-1"},
    };
    runCases(cases, std::size(cases));
    fake().policy = QStringLiteral("deny");
}

TEST(ScriptBuiltins, Files)
{
    CEditorFake &f = fake();
    f.policy = QStringLiteral("allow");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Six bytes with both kinds of line end and a last line without one.
        file.write("a\nb\r\nc");
    }
    const QString p = path;
    // A file object whose open failed stays usable: it reports end of file, null for a read, and 0
    // for position and length.
    EXPECT_EQ(run(QStringLiteral("var f = stdioFile(); print(f.open('%1.missing', 0), f.isEOF(), f.readString(), "
                                 "f.getPosition(), f.getLength(1));")
                      .arg(p)),
              QStringLiteral("01(null)00"));
    // readString ends each line with "\n", turning "\r\n" into it and adding it to the unfinished
    // last line. At the end it returns null, which isKindOf(3), true for strings, uses to stop the
    // loop. Then come isEOF 1, length 6, and seek(2), the byte offset of "b", so the next read
    // gives "b\n".
    EXPECT_EQ(run(QStringLiteral("var f = stdioFile(); f.open('%1', 0); var s = ''; var l; "
                                 "while ((l = f.readString()).isKindOf(3)) s += '[' + l + ']'; print(s, f.isEOF(), "
                                 "f.getLength(1), f.seek(2), f.readString(), f.getStatus().size, f.close());")
                      .arg(p)),
              QStringLiteral("[a\n][b\n][c\n]16"
                             "2b\n60"));
    // Write with create: the old contents go; without create a missing file fails.
    const QString out = dir.filePath(QStringLiteral("w.txt"));
    // Mode 1 fails on the missing file and 0x1001 creates it. Reopening with 0x3001 keeps the
    // three bytes "x\ny"; seek(0, 2) moves to the end, so "z" follows them instead of overwriting
    // "x".
    EXPECT_EQ(run(QStringLiteral("var f = stdioFile(); print(f.open('%1', 1)); print(f.open('%1', 0x1001)); "
                                 "f.writeString('x\\ny'); f.close(); f.open('%1', 0x3001); f.seek(0, 2); "
                                 "f.writeString('z'); f.close();")
                      .arg(out)),
              QStringLiteral("01"));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("x\nyz"));
    // Denied: nothing is opened, nothing written.
    f.policy = QStringLiteral("deny");
    const QString denied = dir.filePath(QStringLiteral("d.txt"));
    // The refusal message is written before the result of open, so only the end of the output is
    // compared.
    EXPECT_TRUE(run(QStringLiteral("var f = stdioFile(); print(f.open('%1', 0x1001));").arg(denied))
                    .endsWith(QStringLiteral("0")));
    EXPECT_FALSE(QFile::exists(denied));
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
    // Builds one Python program for all cases, with lines such as out.append('%d|%5d' % (42,
    // 42,)). The comma at the end makes a tuple even of a single value.
    QString py = QStringLiteral("import sys\nout=[]\n");
    for (const auto &c : cases)
        py += QStringLiteral("out.append('") + c.first + QStringLiteral("' % (") + c.second + QStringLiteral(",))\n");
    // The results are joined by character 1, because "|" occurs inside the formats.
    py += QStringLiteral("sys.stdout.write('\\x01'.join(out))\n");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), py});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(1));
    // Guards the indexing below. If Python fails, its empty output splits into a single empty
    // string, which does not match the number of cases.
    ASSERT_EQ(expected.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        // arg() with two strings fills both places in one pass, so a "%5" or "%10" inside the
        // inserted format is not taken for another place marker.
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
    // The script's "\n" arrives with the document's own line end, and insertText itself adds
    // nothing to the console output above.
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
    // Needed before a runner is created directly, since it registers the built-ins and makes this
    // host current.
    fake();
    CLockedString input;
    // Replaces the shared input queue by a local one. It has to be set back before the test ends,
    // because the local buffer dies with it.
    setScriptInputBuffer(&input);
    const QString source = QStringLiteral("var a = input(); var b = input(); print(a, '|', b);");
    std::unique_ptr<CScriptRunner> r(
        createScriptRunner(&source, QStringLiteral("i.zns"), int(source.size()), 0, 0, 0, 0, true));
    scriptOutputQueue.clear();
    std::atomic<bool> done{false};
    // input() blocks until a whole line is there, so the script runs on a second thread while this
    // one supplies the text.
    std::thread t([&] {
        r->run(false);
        done = true;
    });
    while (r->state.load() != SST_WAIT_LINE)
        std::this_thread::yield();
    // One complete line and the beginning of another: the first input() takes "ab\n" and the
    // second finds just "cd" and must go on waiting.
    input.appendString(QStringLiteral("ab\ncd"));
    r->continueRun();
    // The state alone can't tell the second wait from the first, which the runner may not have
    // left yet. The length can: the buffer falls from 5 to 2 characters once the first line is
    // taken. "done" ends the loop if the script finishes unexpectedly.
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
    // The request is set before the wake-up, so that the woken run finds it instead of waiting for
    // a line again.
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
    // The gate is checked by its effects: each of the refused program calls would create this file
    // if it got through.
    const QString marker = dir.filePath(QStringLiteral("marker"));
    const QString touch = QStringLiteral("system('touch %1');").arg(marker);
    f.policy = QStringLiteral("deny");
    f.keys.clear();
    QString out = run(touch
                      + QStringLiteral("winExec('/usr/bin/touch', '%1'); vicmd(':!touch %1');"
                                       "globalSettings.setTextValue('tagsexe', 'evil');"
                                       "globalSettings.setIntValue('tabWidth', 8);"
                                       // the programs started later inherit it
                                       "setEnvironmentVariable('ZN_GATE_T', 'planted');")
                            .arg(marker));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZN_GATE_T"));
    // vicmd would reach the editor as keys, so an empty list shows that it was stopped before the
    // host.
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
    // Allowed: a quoted argument with ';' and blanks arrives as one argument
    // (no shell between).
    const QString target = dir.filePath(QStringLiteral("a; b c"));
    EXPECT_EQ(run(QStringLiteral("print(winExec('/usr/bin/touch \"%1\"'));").arg(target)), QStringLiteral("33"));
    // winExec returns without waiting for the program, so the file may appear later. This polls
    // for up to 200 times 10 ms, about 2 seconds.
    for (int k = 0; k < 200 && !QFile::exists(target); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(QFile::exists(target));
    // Had the argument been split at its blanks, touch would have created a file named "a;".
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a;"))));
    // Unlike winExec, system waits for the command and returns its exit code.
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

TEST(ScriptBuiltins, AskPolicyAsksOncePerRunAndCapability)
{
    CEditorFake &f = fake();
    f.policy = QStringLiteral("ask");
    // Questions pile up in the shared fake, so the list is emptied before each part that counts
    // them.
    f.asked.clear();
    f.answer = false;
    // Refused once: the second use in the same run is refused without asking.
    const QString out = run(QStringLiteral("print(system('true'), system('true'), httpGet('127.0.0.1/x'));"));
    // Three calls but two questions: the second system() reuses the refusal, while httpGet needs
    // another capability and is asked about separately. Both system() calls return -1, and the
    // refused httpGet adds no text after them.
    EXPECT_EQ(
        f.asked,
        (QStringList{QStringLiteral("b.zns|プログラムの実行"), QStringLiteral("b.zns|ネットワークへのアクセス")}));
    EXPECT_TRUE(out.endsWith(QStringLiteral("-1-1"))) << out.toStdString();
    // A new run asks again; an answer of yes holds for the rest of the run.
    f.asked.clear();
    f.answer = true;
    // Each exit code comes back, so both commands really ran on the strength of a single yes.
    EXPECT_EQ(run(QStringLiteral("print(system('exit 2'), system('exit 3'));")), QStringLiteral("23"));
    EXPECT_EQ(f.asked.size(), 1);
    f.policy = QStringLiteral("deny");
}
