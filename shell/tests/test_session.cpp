// The documents open at the last exit and session files: the entry form,
// the profile list, the session file bytes and their reading back, and the
// application's commands over real documents.
#include "apptestutil.h"

#include "shell/applayers.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/charcode.h"
#include "engine/profile.h"
#include "settings/cmdids_recent.h"
#include "document/recentlist.h"
#include "shell/session.h"
#include "document/zndoc.h"
#include "document/zndoc_rules.h"
#include "textwin/ui/childframe.h"
#include "view/ui/mditabs.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "views/bindoc.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>

namespace {

CZnApp *app()
{
    return testApp("shell_test_session", 800, 500);
}

TEST(OpenedDocuments, EntryForm)
{
    const struct {
        QString value;
        QString path;
        int line, offset;
    } cases[] = {
        {"/a/b.txt|3,4", "/a/b.txt", 3, 4},
        {"/a/b.txt", "/a/b.txt", -1, -1},
        {"/a/b.txt|x,y", "/a/b.txt", -1, -1},
        {"/a/b.txt|7", "/a/b.txt", -1, -1},
        // A '|' inside the path: the last one starts the position.
        {"/a|b/c.txt|2,0", "/a|b/c.txt", 2, 0},
        {"/日本/ファイル.txt|12,5", "/日本/ファイル.txt", 12, 5},
    };
    for (const auto &c : cases) {
        const SOpenedDocument d = parseOpenedDocumentEntry(c.value);
        EXPECT_EQ(d.path, c.path) << c.value.toStdString();
        EXPECT_EQ(d.line, c.line) << c.value.toStdString();
        EXPECT_EQ(d.offset, c.offset) << c.value.toStdString();
    }
    EXPECT_EQ(openedDocumentEntry({"/a|b/c.txt", 2, 0}), "/a|b/c.txt|2,0");
    EXPECT_EQ(openedDocumentEntry({"/d/dir/", -1, -1}), "/d/dir/");
}

TEST(OpenedDocuments, ShorterListDeletesTheRest)
{
    app();
    writeOpenedDocuments({"/1", "/2", "/3", "/4", "/5"});
    EXPECT_EQ(readOpenedDocuments().size(), 5);
    writeOpenedDocuments({"/a", "/b", "/c"});
    EXPECT_EQ(getProfileInt("openedDocuments", "count", 0), 3);
    EXPECT_EQ(getProfileString("openedDocuments", "file4"), "");
    EXPECT_EQ(getProfileString("openedDocuments", "file5"), "");
    EXPECT_EQ(readOpenedDocuments(), (QStringList{"/a", "/b", "/c"}));
    // Nothing to write keeps the previous list.
    writeOpenedDocuments({});
    EXPECT_EQ(readOpenedDocuments().size(), 3);
}

TEST(SessionFile, BytesAndReadingBack)
{
    const QString quoted = QStringLiteral("/home/u/日本語 \"引用\".txt");
    QStringList skipped;
    const QByteArray bytes =
        sessionFileBytes({{quoted, 12}, {"/home/u/proj.prj", 0}, {"/home/u/bad\nname.txt", 3}}, &skipped);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("/home/u/proj.prj\r\n"));
    EXPECT_EQ(skipped, QStringList{"/home/u/bad\nname.txt"});
    EXPECT_FALSE(bytes.contains("bad"));
    const QStringList lines = sessionFileText(bytes).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    QString path;
    int line = 0;
    ASSERT_TRUE(parseSessionLine(lines[0], path, line));
    EXPECT_EQ(path, quoted);
    EXPECT_EQ(line, 12);
    ASSERT_TRUE(parseSessionLine(lines[1], path, line));
    EXPECT_EQ(path, "/home/u/proj.prj");
    EXPECT_EQ(line, 0);
}

TEST(SessionFile, TextInItsCode)
{
    const QString japanese = QStringLiteral("\"/home/u/日本語.txt\" 3\r\n");
    // Older session files are in the ANSI code page.
    const QByteArray cp932 = encodeText(japanese, CharCodeSjis).bytes;
    EXPECT_NE(cp932, japanese.toUtf8());
    EXPECT_EQ(sessionFileText(cp932), japanese);
    EXPECT_EQ(sessionFileText(japanese.toUtf8()), japanese);
    EXPECT_EQ(sessionFileText("\xEF\xBB\xBF" + japanese.toUtf8()), japanese);
    QByteArray utf16("\xFF\xFE");
    for (QChar c : japanese) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(sessionFileText(utf16), japanese);
}

class SessionAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        app()->closingToTray = false;
    }
    void TearDown() override { CDocManager::instance()->closeAll(false); }
    CDocManager &mgr() { return *CDocManager::instance(); }
    STextPos caret(CZnDoc *doc)
    {
        STextPos p;
        EXPECT_TRUE(mgr().caretOf(doc, p));
        return p;
    }
};

TEST_F(SessionAppTest, OpenedDocumentsRoundTrip)
{
    const QString a = writeTestAppFile("s1.txt", "one\ntwo\nthree three three\n");
    const QString b = writeTestAppFile("s2.txt", "x\n");
    const QString c = writeTestAppFile("s3.txt", "short\n");
    CZnDoc *da = mgr().openDocumentFile(a);
    CZnDoc *db = mgr().openDocumentFile(b);
    CZnDoc *dc = mgr().openDocumentFile(c);
    ASSERT_TRUE(da && db && dc);
    mgr().gotoPosition(da, 3, 6);
    writeOpenedDocuments({"/1", "/2", "/3", "/4", "/5"});
    // In the tray the list of the last exit stays.
    app()->closingToTray = true;
    app()->saveOpenedDocuments();
    EXPECT_EQ(readOpenedDocuments().size(), 5);
    app()->closingToTray = false;
    app()->saveOpenedDocuments();
    const QStringList saved = readOpenedDocuments();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(getProfileString("openedDocuments", "file4"), "");
    EXPECT_TRUE(saved.contains(a + "|3,6")) << saved.join(' ').toStdString();
    // Reopened: the caret finds its text, or the end when the file shrank.
    mgr().closeAll(false);
    writeTestAppFile("s3.txt", "");
    writeOpenedDocuments({a + "|3,6", c + "|9,2", "/no/such/file.txt|1,1"});
    app()->mainFrame()->runCommand(ID_FILE_OPEN_LAST_SESSION_FILES);
    CZnDoc *ra = mgr().findOpenDocument(a);
    CZnDoc *rc = mgr().findOpenDocument(c);
    ASSERT_TRUE(ra && rc);
    EXPECT_EQ(caret(ra), STextPos(3, 6));
    EXPECT_EQ(caret(rc), rc->engine()->endPosition());
    EXPECT_EQ(mgr().documents().size(), 2u);
    // The quit commands store their document alone.
    app()->saveOpenedDocuments(b);
    EXPECT_EQ(readOpenedDocuments(), QStringList{b});
}

// A document open in the binary editor comes back in it; the list keeps
// the entry's own form (a build before the mark opens it as it always did),
// and a list written before the mark still opens its files as before.
TEST_F(SessionAppTest, OpenedDocumentsReopenInTheBinaryEditor)
{
    const auto binaryMark = [](int n) {
        return getProfileString("openedDocuments", QStringLiteral("binary%1").arg(n)) == "1";
    };
    // Bytes that no character code reads whole.
    QByteArray bytes;
    for (int i = 0; i < 61; ++i)
        bytes += char(0x80 + (i * 7) % 0x7F);
    bytes += QByteArray("\x00\x01\x02\x8e", 4);
    const QString bin = writeTestAppFile("blob.dat", bytes);
    const QString text = writeTestAppFile("plain.txt", "one\ntwo\n");
    ASSERT_TRUE(mgr().openBinaryDocument(bin));
    ASSERT_TRUE(mgr().openDocumentFile(text));
    app()->saveOpenedDocuments();
    const QStringList saved = readOpenedDocuments();
    ASSERT_TRUE(saved.contains(bin)) << saved.join(' ').toStdString();
    const int at = int(saved.indexOf(bin)) + 1;
    EXPECT_TRUE(binaryMark(at));
    EXPECT_FALSE(binaryMark(int(saved.indexOf(text + "|1,0")) + 1));
    for (CBinDoc *d : mgr().binaryDocuments())
        mgr().closeBinaryDocument(d, false);
    mgr().closeAll(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(mgr().binaryDocuments().empty());

    app()->OnReopenLastSession();
    EXPECT_TRUE(mgr().findOpenBinary(bin));
    EXPECT_FALSE(mgr().findOpenDocument(bin));
    EXPECT_TRUE(mgr().findOpenDocument(text));
    for (CBinDoc *d : mgr().binaryDocuments())
        mgr().closeBinaryDocument(d, false);
    mgr().closeAll(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A shorter list drops the marks of the entries it no longer has.
    writeOpenedDocuments({text});
    EXPECT_FALSE(binaryMark(1));
    EXPECT_FALSE(binaryMark(at));
    writeOpenedDocuments({text, bin});
    app()->OnReopenLastSession();
    EXPECT_FALSE(mgr().findOpenBinary(bin));
    for (CBinDoc *d : mgr().binaryDocuments())
        mgr().closeBinaryDocument(d, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The empty untitled document a start without files shows goes when the
// documents of the last exit come back, also when they come back in the
// binary editor only, and no new empty one takes its place
// ("newdocAllclosed"); a file opened in the binary editor by name replaces
// it the same way. An untitled document with text stays.
TEST_F(SessionAppTest, ABinaryDocumentReplacesTheStartsEmptyDocument)
{
    CGlobalSettings *gs = globalSettingsInstance();
    const int keepNewDoc = gs->bools[GB::newdocAllclosed];
    gs->bools[GB::newdocAllclosed] = 1;
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const auto closeEverything = [&] {
        for (CBinDoc *d : mgr().binaryDocuments())
            mgr().closeBinaryDocument(d, false);
        gs->bools[GB::newdocAllclosed] = 0;
        mgr().closeAll(false);
        settle();
        gs->bools[GB::newdocAllclosed] = 1;
    };
    const QString bin = writeTestAppFile("restored.zip", QByteArray("PK\x03\x04\x00\xff", 6));
    const struct {
        const char *route;
        bool typedIntoUntitled;
        std::function<void()> open;
    } routes[] = {
        {"the documents of the last exit", false,
         [&] {
             writeOpenedDocuments({bin}, {0});
             app()->OnReopenLastSession();
         }},
        {"an open by name", false, [&] { mgr().openDocumentFile(bin); }},
        {"an untitled document with text", true, [&] { mgr().openDocumentFile(bin); }},
    };
    for (const auto &r : routes) {
        SCOPED_TRACE(r.route);
        closeEverything();
        CZnDoc *untitled = mgr().newDocument();
        ASSERT_TRUE(untitled);
        if (r.typedIntoUntitled)
            untitled->engine()->appendString(QStringLiteral("kept"));
        r.open();
        settle();
        EXPECT_TRUE(mgr().findOpenBinary(bin));
        if (r.typedIntoUntitled) {
            EXPECT_EQ(mgr().documents(), std::vector<CZnDoc *>{untitled});
            untitled->setModifiedFlag(false);
        } else {
            EXPECT_TRUE(mgr().documents().empty()) << mgr().documents().size() << " text documents";
        }
    }
    closeEverything();
    gs->bools[GB::newdocAllclosed] = keepNewDoc;
}

TEST_F(SessionAppTest, SessionFileRoundTrip)
{
    const QString quoted = writeTestAppFile(QStringLiteral("名前 \"q\".txt"), "1\n2\n3\n4\n");
    CZnDoc *d = mgr().openDocumentFile(quoted);
    ASSERT_TRUE(d);
    mgr().gotoLine(d, 4);
    const QString session = testAppDir()->filePath("work.ses");
    QString message;
    ASSERT_TRUE(app()->saveSessionFile(session, message));
    EXPECT_EQ(message, "1個のファイル名を保存しました。");
    EXPECT_EQ(recentSessionList().getAt(0), session);
    QFile f(session);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "\xEF\xBB\xBF\"" + quoted.toUtf8() + "\" 4\r\n");
    mgr().closeAll(false);
    ASSERT_TRUE(mgr().openSessionFile(session, &message));
    ASSERT_TRUE(waitForOpeningRows());
    CZnDoc *back = mgr().findOpenDocument(quoted);
    ASSERT_TRUE(back);
    EXPECT_EQ(caret(back).line, 4);
    // A session file that cannot be written: the message, the list unchanged.
    struct SShown final : IAppDialogs {
        QString text;
        void sessionMessage(const QString &t, QWidget *) override { text = t; }
    } boxes;
    const QString &shown = boxes.text;
    app()->setDialogs(&boxes);
    const QString bad = testAppDir()->filePath("no/such/dir/x.ses");
    EXPECT_FALSE(app()->saveSessionFile(bad, message));
    EXPECT_EQ(shown, QStringLiteral("'%1' をオープンできませんでした。").arg(bad));
    EXPECT_EQ(recentSessionList().getAt(0), session);
    app()->setDialogs(nullptr);
}

// A session of many lines naming many files opens each file once, its caret on the last line named for it, and the document of the
// last line is the active, maximised window with its tab current, the tabs
// in the session's order. The documents open a slice at a time: the window
// answers all along, however many there are.
TEST_F(SessionAppTest, ManyLinesNamingManyFilesWhileTheWindowAnswers)
{
    constexpr int kFiles = 100;
    constexpr int kLines = 10000;
    QStringList files;
    QByteArray text;
    for (int n = 1; n <= 200; ++n)
        text += "line " + QByteArray::number(n) + "\n";
    for (int i = 0; i < kFiles; ++i)
        files << writeTestAppFile(QStringLiteral("many%1.txt").arg(i), text);
    QByteArray lines;
    for (int i = 0; i < kLines; ++i)
        lines += "\"" + files[i % kFiles].toUtf8() + "\" " + QByteArray::number(i % 200 + 1) + "\r\n";
    // The last line names a file named before it.
    lines += "\"" + files[7].toUtf8() + "\" 5\r\n";
    const QString session = writeTestAppFile("many.ses", lines);
    CLongestWait wait;
    wait.start();
    QString message;
    ASSERT_TRUE(mgr().openSessionFile(session, &message));
    ASSERT_TRUE(waitForOpeningRows());
    const qint64 longest = wait.stop();
    // The bound is on the work that held the window: on a busy machine the
    // gap itself also holds the time other processes took.
    EXPECT_LT(wait.longestWork(), 200 * kWorkBoundScale)
        << "the window worked " << wait.longestWork() << " ms without answering (" << longest << " ms in all)";
    std::vector<QWidget *> frames;
    for (int i = 0; i < kFiles; ++i) {
        CZnDoc *d = mgr().findOpenDocument(files[i]);
        ASSERT_TRUE(d) << i;
        EXPECT_EQ(caret(d).line, i == 7 ? 5 : (kLines - kFiles + i) % 200 + 1) << i;
        frames.push_back(mgr().framesOf(d).front());
    }
    EXPECT_EQ(mgr().activeDocument(), mgr().findOpenDocument(files[7]));
    QMdiSubWindow *active = app()->mainFrame()->mdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->isMaximized());
    CMDITabs *tabs = getMDITabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->getTabFrame(tabs->currentIndex()), frames[7]);
    std::vector<QWidget *> tabFrames;
    for (int i = 0; i < tabs->count(); ++i)
        if (std::find(frames.begin(), frames.end(), static_cast<QWidget *>(tabs->getTabFrame(i))) != frames.end())
            tabFrames.push_back(tabs->getTabFrame(i));
    EXPECT_EQ(tabFrames, frames);
}

TEST_F(SessionAppTest, Cp932SessionFileOpens)
{
    const QString p = writeTestAppFile(QStringLiteral("日本.txt"), "a\nb\n");
    const SEncodeResult encoded = encodeText(QStringLiteral("\"%1\" 2\r\n").arg(p), CharCodeSjis);
    ASSERT_EQ(encoded.unmappableCount, 0);
    const QByteArray bytes = encoded.bytes;
    const QString session = writeTestAppFile("old.ses", bytes);
    QString message;
    ASSERT_TRUE(mgr().openSessionFile(session, &message));
    ASSERT_TRUE(waitForOpeningRows());
    CZnDoc *d = mgr().findOpenDocument(p);
    ASSERT_TRUE(d);
    EXPECT_EQ(caret(d).line, 2);
}

}  // namespace
