// The file ex commands in the running application: the bytes each write
// leaves on disk checked against what vim leaves (exfilevim/expected.txt,
// made by exfilevim/make_expected.sh), the known differences one row each,
// reloading in a character code, the unit-test run in the output and the
// backup test reloading what it saved.

#include "apptestutil.h"

#include "edit/viengine.h"
#include "engine/editengine.h"
#include "engine/testframework.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "textwin/ui/viewvihost.h"
#include "document/zndoc.h"
#include "document/docui.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSoundEffect>
#include <QStringConverter>
#include <QTemporaryDir>
#include <deque>

namespace {

CZnApp *app()
{
    return testApp("shell_test_exfile_app", 900, 600);
}

class CAnswers : public IDocUi {
public:
    EDocAnswer ask(const QString &t) override
    {
        questions << t;
        if (answers.empty())
            return EDocAnswer::Cancel;
        const EDocAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const QString &t) override { messages << t; }
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
    QStringList messages, questions;
    std::deque<EDocAnswer> answers;
};

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QByteArray kDoc = "一行目\nline2\nline3\nline4\n";

class ExFileApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        previousUi = &docUi();
        setDocUi(&ui);
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        writeBytes(path(QStringLiteral("doc.txt")), kDoc);
        writeBytes(path(QStringLiteral("existing.txt")), "old\n");
    }
    void TearDown() override
    {
        CDocManager::instance()->closeAll(false);
        QDir::setCurrent(saved);
        setDocUi(previousUi);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Opens the document and makes its pane the vi engine's target.
    CViewPane *open(const QString &name)
    {
        CZnDoc *d = CDocManager::instance()->openPath(path(name));
        EXPECT_TRUE(d);
        CViewPane *pane = d ? CDocManager::instance()->framesOf(d).front()->viewAt(0, 0) : nullptr;
        if (pane)
            pane->viHost()->activate();
        return pane;
    }
    CViEngine &vi() { return *app()->viEngine(); }
    QString ex(const QString &line)
    {
        vi().message.clear();
        vi().executeExCommand(line);
        return vi().message;
    }

    QTemporaryDir dir;
    QString saved;
    CAnswers ui;
    IDocUi *previousUi = nullptr;
};

}  // namespace

TEST_F(ExFileApp, WritesTheBytesVimWrites)
{
    QFile f(QStringLiteral(ZN_SOURCE_DIR "/shell/tests/exfilevim/expected.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    std::map<QString, std::map<QString, QByteArray>> expected;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList cols = line.split(u'\t');
        ASSERT_EQ(cols.size(), 3);
        expected[cols[0]][cols[1]] = QString(cols[2]).replace(QStringLiteral("\\n"), QStringLiteral("\n")).toUtf8();
    }
    ASSERT_GE(expected.size(), 6u);
    for (const auto &[command, files] : expected) {
        SCOPED_TRACE(command.toStdString());
        writeBytes(path(QStringLiteral("doc.txt")), kDoc);
        writeBytes(path(QStringLiteral("existing.txt")), "old\n");
        QFile::remove(path(QStringLiteral("out.txt")));
        ASSERT_TRUE(open(QStringLiteral("doc.txt")));
        QString ours = command;
        ours.replace(QStringLiteral("saveas"), QStringLiteral("saveAs"));
        ex(ours);
        for (const auto &[file, bytes] : files)
            EXPECT_EQ(readBytes(path(file)).toStdString(), bytes.toStdString()) << file.toStdString();
        CDocManager::instance()->closeAll(false);
    }
}

// Where this editor deliberately differs from vim, one row each.
TEST_F(ExFileApp, KnownDifferencesFromVim)
{
    // :x on an unmodified document: vim leaves the file alone; here the
    // document is saved (the same bytes) and closed.
    {
        ASSERT_TRUE(open(QStringLiteral("doc.txt")));
        ex(QStringLiteral("x"));
        EXPECT_EQ(readBytes(path(QStringLiteral("doc.txt"))), kDoc);
        EXPECT_FALSE(CDocManager::instance()->findOpenDocument(path(QStringLiteral("doc.txt"))));
    }
    // :e! with a letter: vim edits a file named "u"; here the document is
    // read again as UTF-8.
    {
        CViewPane *pane = open(QStringLiteral("doc.txt"));
        ASSERT_TRUE(pane);
        ex(QStringLiteral("e! u"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("u"))));
        EXPECT_EQ(pane->document()->engine()->text(), QString::fromUtf8(kDoc));
        CDocManager::instance()->closeAll(false);
    }
    // :ab key: vim lists the abbreviations beginning with key; here the
    // abbreviation is removed.
    {
        ASSERT_TRUE(open(QStringLiteral("doc.txt")));
        CGlobalSettings *gs = globalSettingsInstance();
        ex(QStringLiteral("ab teh the"));
        QString out;
        EXPECT_TRUE(gs->lookupAbbreviation(QStringLiteral("teh"), out));
        ex(QStringLiteral("ab teh"));
        EXPECT_FALSE(gs->lookupAbbreviation(QStringLiteral("teh"), out));
        CDocManager::instance()->closeAll(false);
    }
    // :q on a modified document: vim refuses (E37); here the application
    // asks whether to save, and Cancel keeps it open and unchanged.
    {
        CViewPane *pane = open(QStringLiteral("doc.txt"));
        ASSERT_TRUE(pane);
        CZnDoc *d = pane->document();
        d->setModifiedFlag(true);
        ui.answers = {EDocAnswer::Cancel};
        ex(QStringLiteral("q"));
        EXPECT_EQ(ui.questions.size(), 1);
        EXPECT_TRUE(CDocManager::instance()->findOpenDocument(path(QStringLiteral("doc.txt"))));
        EXPECT_EQ(readBytes(path(QStringLiteral("doc.txt"))), kDoc);
        ex(QStringLiteral("q!"));
        EXPECT_FALSE(CDocManager::instance()->findOpenDocument(path(QStringLiteral("doc.txt"))));
        EXPECT_EQ(readBytes(path(QStringLiteral("doc.txt"))), kDoc);
    }
}

TEST_F(ExFileApp, ReloadInShiftJisKeepsTheText)
{
    const QString text = QStringLiteral("日本語のテキスト\nｶﾀｶﾅと記号。\n");
    QStringEncoder toSjis("Shift_JIS");
    ASSERT_TRUE(toSjis.isValid());
    const QByteArray sjis = toSjis.encode(text);
    writeBytes(path(QStringLiteral("sjis.txt")), sjis);
    CViewPane *pane = open(QStringLiteral("sjis.txt"));
    ASSERT_TRUE(pane);
    ex(QStringLiteral("e! u"));
    EXPECT_NE(pane->document()->engine()->text(), text);
    ex(QStringLiteral("e! s"));
    CZnDoc *d = CDocManager::instance()->findOpenDocument(path(QStringLiteral("sjis.txt")));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->engine()->text(), text);
    EXPECT_EQ(readBytes(path(QStringLiteral("sjis.txt"))), sjis);
}

TEST_F(ExFileApp, EditNewAndChangeDirectory)
{
    ASSERT_TRUE(open(QStringLiteral("doc.txt")));
    ex(QStringLiteral("e existing.txt"));
    EXPECT_TRUE(CDocManager::instance()->findOpenDocument(path(QStringLiteral("existing.txt"))));
    ex(QStringLiteral("new fresh.txt"));
    EXPECT_TRUE(CDocManager::instance()->findOpenDocument(path(QStringLiteral("fresh.txt"))));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(ex(QStringLiteral("cd sub")), QString());
    EXPECT_EQ(QDir::currentPath(), QDir(path(QStringLiteral("sub"))).canonicalPath());
    EXPECT_EQ(ex(QStringLiteral("pwd")), QDir::currentPath());
    EXPECT_EQ(ex(QStringLiteral("cd nowhere")), QStringLiteral("nowhere は存在していないか、不正なディレクトリです。"));
}

TEST_F(ExFileApp, UnitTestTotalsMatchTheSelfTest)
{
    ASSERT_TRUE(open(QStringLiteral("doc.txt")));
    QString output;
    auto previous = app()->outputSink;
    app()->outputSink = [&](const QString &t, bool, bool) { output += t; };
    ex(QStringLiteral("ut"));
    const int tested = testTotals.tested, failed = testTotals.failed;
    app()->outputSink = previous;
    setTestOutput(nullptr);
    // "zuno -unittest" counts the same checks.
    QProcess self;
    self.start(QStringLiteral(ZUNO_EXE), {QStringLiteral("-unittest")});
    ASSERT_TRUE(self.waitForFinished(60000));
    EXPECT_EQ(self.exitCode(), 0);
    const QString report = QString::fromUtf8(self.readAllStandardOutput() + self.readAllStandardError());
    static const QRegularExpression summary(
        QStringLiteral("おめでとぉ、テスト失敗がひとつもありませんでした。\\((\\d+) tested\\)"));
    const QRegularExpressionMatch m = summary.match(report);
    ASSERT_TRUE(m.hasMatch()) << report.right(300).toStdString();
    EXPECT_EQ(tested, m.captured(1).toInt());
    EXPECT_GT(tested, 100);
    const QString closing =
        failed ? QStringLiteral("%1件のテスト失敗がありました。(%2 tested)\n").arg(failed).arg(tested)
               : QStringLiteral("おめでとぉ、テスト失敗がひとつもありませんでした。(%1 tested)\n").arg(tested);
    EXPECT_TRUE(output.endsWith(closing)) << output.right(300).toStdString();
}

TEST_F(ExFileApp, BackupTestReloadsWhatItSaved)
{
    ASSERT_TRUE(open(QStringLiteral("doc.txt")));
    EXPECT_EQ(ex(QStringLiteral("testbu 2")), QString());
    const QByteArray bytes = readBytes(path(QStringLiteral("testbu.out")));
    EXPECT_TRUE(bytes.startsWith("org ") || bytes.startsWith("ins ") || bytes.startsWith("rep "));
    EXPECT_TRUE(bytes.trimmed().endsWith("=== EOF ==="));
}

// A success sound named by the setting is handed to the sound player; a
// missing file plays nothing and the run goes on.
TEST_F(ExFileApp, UnitTestSoundDoesNotStopTheRun)
{
    ASSERT_TRUE(open(QStringLiteral("doc.txt")));
    CGlobalSettings *gs = globalSettingsInstance();
    QString output;
    auto previous = app()->outputSink;
    app()->outputSink = [&](const QString &t, bool, bool) { output += t; };
    for (const QString &sound : {path(QStringLiteral("missing.wav")), path(QStringLiteral("broken.wav"))}) {
        writeBytes(path(QStringLiteral("broken.wav")), "RIFF");
        gs->strings[GS::utSuccessSound] = sound;
        ex(QStringLiteral("ut success"));
        // Neither file reaches the media library, whose loader would still
        // be waiting on the cut-off one when the program ends.
        QTest::qWait(50);
        EXPECT_EQ(app()->findChild<QSoundEffect *>(), nullptr) << sound.toStdString();
    }
    gs->strings[GS::utSuccessSound].clear();
    app()->outputSink = previous;
    setTestOutput(nullptr);
    EXPECT_EQ(output.count(QStringLiteral("おめでとぉ、テスト失敗がひとつもありませんでした。(2 tested)")), 2);
}
