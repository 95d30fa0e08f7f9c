// The open core and the child frames in an MDI area: command-line files,
// the open rules through the manager, frame titles, split panes and the
// two-pane comparison layout.
#include "dochooksspy.h"
#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/profile.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_window.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "shell/commandline.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/opendoc.h"
#include "views/dirdoc.h"
#include "views/bindoc.h"
#include "views/ui/binframe.h"
#include "document/mrufilelines.h"
#include "document/recentlist.h"
#include "view/ui/znview.h"
#include "view/layoutparams.h"
#include "view/viewlinemgr.h"

#include "views/ui/htmlview.h"
#include "document/docui.h"
#include "document/docenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QTest>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSplitter>
#include <QTemporaryDir>

#include <deque>

#include <sys/stat.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir profileDir;
        CProfileStore::instance().useFiles(profileDir.filePath("profile.ini"), profileDir.filePath("registry.ini"));
        static CGlobalSettings settings;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        globalSettingsInstance()->resetToDefaults();
        globalSettingsInstance()->bools[GB::captionCharCode] = 1;
        globalSettingsInstance()->bools[GB::captionNewlineCode] = 1;
        globalSettingsInstance()->strings[GS::binExt] = "exe,bin";
        docEnv() = SDocEnvironment();
        area.resize(900, 600);
        area.show();
        mgr.setMdiArea(&area);
        mgrEnv.emplace(mgr);
        mgrEnv->onQuestion = [this](const QString &t) {
            asked << t;
            if (answers.empty())
                return EDocAnswer::Cancel;
            const EDocAnswer a = answers.front();
            answers.pop_front();
            return a;
        };
        mgrEnv->onStatusText = [this](const QString &t) { status << t; };
        // No other process holds the test's files.
        mgrEnv->onFindHolder = [](const QString &) { return QString(); };
        writeBytes(path("a.txt"), "alpha \xe6\x97\xa5\nbeta\n");
        writeBytes(path("b.sjis.txt"), "\x93\xfa\x96\x7b\r\nx\r\n");
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { mgr.closeAll(false); }
    QString path(const QString &n) const { return QDir(dir.path()).absoluteFilePath(n); }
    QString titleOf(CZnDoc *doc, size_t frame = 0) const
    {
        const auto frames = mgr.framesOf(doc);
        return frame < frames.size() ? frames[frame]->windowText() : QString("<no frame>");
    }

    QTemporaryDir dir;
    QMdiArea area;
    CDocManager mgr;
    std::optional<CDocManagerTestEnv> mgrEnv;
    std::deque<EDocAnswer> answers;
    QStringList asked, status;
};

TEST_F(FramesTest, CommandLineFilesOpenWithTaggedTitlesFirstActive)
{
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.files = {"a.txt", "b.sjis.txt"};
    SCommandLineEnv env;
    env.currentDir = dir.path();
    EXPECT_TRUE(mgr.openCommandLineFiles(info, env));
    ASSERT_EQ(mgr.documents().size(), 2u);
    CZnDoc *a = mgr.findOpenDocument(path("a.txt"));
    CZnDoc *b = mgr.findOpenDocument(path("b.sjis.txt"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(titleOf(a), "a.txt (UTF-8 LF)");
    EXPECT_EQ(titleOf(b), "b.sjis.txt (SJIS CRLF)");
    // The first file named is active.
    EXPECT_EQ(mgr.activeDocument(), a);
    EXPECT_EQ(area.subWindowList().size(), 2);
    // A modified document's frame shows the mark in the window list title.
    STextPos p(1, 0);
    a->engine()->insertText(p, "x");
    // (The title follows the mark once the window has painted.)
    (void)QTest::qWaitFor([&] { return mgr.framesOf(a).front()->listTitle() == "a.txt *"; }, 2000);
    EXPECT_EQ(mgr.framesOf(a).front()->listTitle(), "a.txt *");
    // Its window text too, which a maximised frame lends the main window's caption.
    EXPECT_EQ(titleOf(a), "a.txt * (UTF-8 LF)");
}

// The windows stand in the order the files are named (their tabs follow
// it); the first named is the active one.
TEST_F(FramesTest, CommandLineFilesOpenInTheOrderNamed)
{
    const QStringList names = {"main.c", "stock.h", "build.sh", "Makefile"};
    for (const QString &n : names)
        writeBytes(path(n), n.toUtf8() + "\n");
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.files = names;
    SCommandLineEnv env;
    env.currentDir = dir.path();
    EXPECT_TRUE(mgr.openCommandLineFiles(info, env));
    QStringList order;
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::CreationOrder))
        if (auto *f = qobject_cast<CChildFrame *>(sub->widget()))
            order << f->document()->title();
    EXPECT_EQ(order.join(u' '), names.join(u' '));
    EXPECT_EQ(mgr.activeDocument(), mgr.findOpenDocument(path("main.c")));
}

// A window opened maximised comes back inside the area when it is
// restored, wherever the area's own placement would have put it.
TEST_F(FramesTest, MaximisedWindowsRestoreInsideTheArea)
{
    globalSettingsInstance()->bools[GB::maximizeChFrame] = 1;
    for (int i = 0; i < 8; ++i)
        mgr.newDocument();
    const QList<QMdiSubWindow *> subs = area.subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 8);
    EXPECT_TRUE(subs.back()->isMaximized());
    for (QMdiSubWindow *sub : subs) {
        area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
        area.setActiveSubWindow(sub);
        sub->showNormal();
        EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()))
            << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->geometry().width() << "x"
            << sub->geometry().height();
    }
    area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
}

TEST_F(FramesTest, ChildWindowsFitTheAreaKeepMaximisedAndTakeTheFocus)
{
    globalSettingsInstance()->bools[GB::maximizeChFrame] = 0;
    for (int i = 0; i < 8; ++i)
        mgr.newDocument();
    ASSERT_EQ(area.subWindowList().size(), 8);
    for (QMdiSubWindow *sub : area.subWindowList())
        EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()))
            << sub->geometry().x() << "," << sub->geometry().y();
    // Activating another frame puts the keys into its pane.
    area.activateWindow();
    QApplication::setActiveWindow(&area);
    QMdiSubWindow *first = area.subWindowList().front();
    area.setActiveSubWindow(first);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(first->isAncestorOf(focus));
    // Closing the maximised window leaves the next one maximised.
    first->showMaximized();
    first->close();
    QApplication::processEvents();
    ASSERT_TRUE(area.activeSubWindow());
    EXPECT_TRUE(area.activeSubWindow()->isMaximized());
}

TEST_F(FramesTest, FoldersAndUnreadableFilesOnTheCommandLineSayWhy)
{
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.files = {dir.path()};
    SCommandLineEnv env;
    env.currentDir = dir.path();
    QStringList told;
    mgrEnv->onMessage = [&](const QString &t) { told << t; };
    mgr.openCommandLineFiles(info, env);
    EXPECT_TRUE(mgr.documents().empty());
    // A folder opens its directory view, both panes on it.
    ASSERT_EQ(mgr.directoryDocuments().size(), 1u);
    EXPECT_EQ(mgr.directoryDocuments().front()->getPaneDir(0), dir.path());
    EXPECT_EQ(mgr.directoryDocuments().front()->getPaneDir(1), dir.path());
    EXPECT_TRUE(told.isEmpty());
    mgrEnv->onMessage = nullptr;
}

TEST_F(FramesTest, CommandLineWildcardsReadOnlyAndMissingFiles)
{
    writeBytes(path("c.txt"), "c\n");
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.optionFlags = ZnOpt::ReadOnly;
    info.files = {"*.txt", "new.txt", "/initialize"};
    SCommandLineEnv env;
    env.currentDir = dir.path();
    answers = {EDocAnswer::Yes, EDocAnswer::No};  // new.txt: Yes; "/initialize": No
    EXPECT_TRUE(mgr.openCommandLineFiles(info, env));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(path("new.txt")));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("zuno -initialize")));
    EXPECT_EQ(mgr.documents().size(), 4u);  // a.txt, b.sjis.txt and c.txt by the wildcard, new.txt created
    CZnDoc *c = mgr.findOpenDocument(path("c.txt"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->engine()->readOnly());
    CZnDoc *created = mgr.findOpenDocument(path("new.txt"));
    ASSERT_TRUE(created);
    EXPECT_TRUE(created->isEmpty());
    EXPECT_EQ(created->title(), "new.txt");
    EXPECT_FALSE(QFile::exists(path("new.txt")));
    // An open request without files fails.
    info.files.clear();
    EXPECT_FALSE(mgr.openCommandLineFiles(info, env));
}

TEST_F(FramesTest, OpenRulesThroughTheManager)
{
    QDir(dir.path()).mkdir("folder");
    writeBytes(path("prog.exe"), "MZ");
    writeBytes(path("Zuno1"), "real file\n");
    CZnDoc *a = mgr.openPath(path("a.txt"));
    ASSERT_TRUE(a);
    // Already open: activated, no second document.
    EXPECT_EQ(mgr.openPath("a.txt"), a);
    EXPECT_EQ(mgr.documents().size(), 1u);
    // A folder opens its directory view (no text document); a binary
    // extension opens in the binary editor.
    EXPECT_EQ(mgr.openPath("folder"), nullptr);
    ASSERT_EQ(mgr.directoryDocuments().size(), 1u);
    EXPECT_EQ(mgr.directoryDocuments().front()->getPaneDir(0), path("folder"));
    // (The view made its folder the current one.)
    QDir::setCurrent(dir.path());
    EXPECT_EQ(mgr.openPath("prog.exe"), nullptr);
    EXPECT_TRUE(status.isEmpty());
    ASSERT_EQ(mgr.binaryDocuments().size(), 1u);
    EXPECT_EQ(mgr.binaryDocuments().front()->buffer.size(), 2u);
    // Opening it again activates it.
    EXPECT_EQ(mgr.openPath("prog.exe"), nullptr);
    EXPECT_EQ(mgr.binaryDocuments().size(), 1u);
    mgr.closeBinaryDocument(mgr.binaryDocuments().front(), false);
    mgr.forceText = true;
    EXPECT_NE(mgr.openPath("prog.exe"), nullptr);
    mgr.forceText = false;
    // A missing file: No and Cancel open nothing, Yes makes a new document for the path.
    answers = {EDocAnswer::No, EDocAnswer::Cancel, EDocAnswer::Yes};
    EXPECT_EQ(mgr.openPath("gone.txt"), nullptr);
    EXPECT_EQ(mgr.openPath("gone.txt"), nullptr);
    CZnDoc *gone = mgr.openPath("gone.txt");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->pathName(), path("gone.txt"));
    // A real file named like an untitled document opens.
    CZnDoc *zuno1 = mgr.openPath("Zuno1");
    ASSERT_TRUE(zuno1);
    EXPECT_EQ(zuno1->engine()->lineString(1), "real file\n");
    // An untitled document is found by its title, unless a file has that name.
    CZnDoc *first = mgr.newDocument();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Zuno1");
    EXPECT_EQ(mgr.openPath("Zuno1"), zuno1);
    CZnDoc *untitled = mgr.newDocument();
    ASSERT_TRUE(untitled);
    EXPECT_EQ(untitled->title(), "Zuno2");
    EXPECT_EQ(mgr.openPath("Zuno2"), untitled);
    EXPECT_EQ(mgr.openPath("Zuno99"), nullptr);
    // The framework's open closes empty untitled documents.
    const size_t before = mgr.documents().size();
    writeBytes(path("d.txt"), "d\n");
    EXPECT_TRUE(mgr.openDocumentFile("d.txt"));
    EXPECT_EQ(mgr.documents().size(), before - 1);
    EXPECT_EQ(mgr.findUntitled("Zuno1"), nullptr);
    EXPECT_EQ(mgr.findUntitled("Zuno2"), nullptr);
    // Ids of closed documents find nothing.
    const quint64 id = a->id();
    EXPECT_EQ(mgr.findById(id), a);
    mgr.closeDocument(a, false);
    EXPECT_EQ(mgr.findById(id), nullptr);
}

TEST_F(FramesTest, WindowNumbersOfSecondFrames)
{
    CZnDoc *a = mgr.openPath("a.txt");
    ASSERT_TRUE(a);
    CChildFrame *second = mgr.createFrame(a);
    EXPECT_EQ(titleOf(a, 0), "a.txt (UTF-8 LF):1");
    EXPECT_EQ(titleOf(a, 1), "a.txt (UTF-8 LF):2");
    // Closing one frame leaves the document with a plain title.
    delete second->parentWidget();
    EXPECT_EQ(titleOf(a, 0), "a.txt (UTF-8 LF)");
    EXPECT_EQ(mgr.documents().size(), 1u);
}

TEST_F(FramesTest, ClosingTheLastFrameAsksToSave)
{
    CZnDoc *a = mgr.openPath("a.txt");
    ASSERT_TRUE(a);
    STextPos p(1, 0);
    a->engine()->insertText(p, "x");
    CChildFrame *f = mgr.framesOf(a).front();
    docEnv() = SDocEnvironment();
    class CCancelUi : public IDocUi {
    public:
        EDocAnswer ask(const QString &) override { return answer; }
        void message(const QString &) override {}
        SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
        EDocAnswer answer = EDocAnswer::Cancel;
    } ui;
    setDocUi(&ui);
    EXPECT_FALSE(f->parentWidget()->close());
    EXPECT_EQ(mgr.documents().size(), 1u);
    ui.answer = EDocAnswer::No;
    EXPECT_TRUE(f->parentWidget()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mgr.documents().empty());
    setDocUi(nullptr);
}

TEST_F(FramesTest, SplitPanesAndTheComparisonLayout)
{
    CZnDoc *a = mgr.openPath("a.txt");
    CZnDoc *b = mgr.openPath("b.sjis.txt");
    ASSERT_TRUE(a && b);
    CChildFrame *f = mgr.framesOf(a).front();
    EXPECT_FALSE(f->overviewShown());
    EXPECT_EQ(f->rowCount(), 1);
    EXPECT_TRUE(f->splitRow());
    EXPECT_FALSE(f->splitRow());  // at most two rows
    EXPECT_EQ(f->rowCount(), 2);
    EXPECT_TRUE(f->splitColumn());
    EXPECT_EQ(f->columnCount(), 2);
    EXPECT_EQ(a->views().size(), 4u);
    EXPECT_TRUE(f->deleteColumn(1));
    EXPECT_EQ(a->views().size(), 2u);

    // Two-pane comparison: the partner's views take the first column.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    EXPECT_TRUE(f->isComparing());
    EXPECT_TRUE(f->overviewShown());
    EXPECT_EQ(f->columnCount(), 2);
    EXPECT_EQ(f->viewAt(0, 0)->document(), b);
    EXPECT_EQ(f->viewAt(1, 0)->document(), b);
    EXPECT_EQ(f->viewAt(0, 1)->document(), a);
    EXPECT_EQ(f->viewAt(0, 0)->linkedView, f->viewAt(0, 1));
    EXPECT_EQ(f->viewAt(1, 1)->linkedView, f->viewAt(1, 0));
    const QList<int> sizes = f->innerSplitter()->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GT(sizes[0], sizes[1]);  // the partner gets diffSplitRatio (60) percent

    // Splitting during the comparison is refused; Yes ends the comparison.
    answers = {EDocAnswer::No};
    EXPECT_FALSE(f->splitColumn());
    EXPECT_TRUE(f->isComparing());
    EXPECT_EQ(asked.last(), QStringLiteral("diff 状態では画面分割できません。\r\ndiff 解除しますか？"));
    answers = {EDocAnswer::Yes};
    EXPECT_FALSE(f->splitRow());
    EXPECT_FALSE(f->isComparing());
    EXPECT_EQ(f->columnCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0)->document(), a);
    EXPECT_FALSE(f->overviewShown());
    EXPECT_EQ(b->views().size(), 1u);  // only its own frame's view

    // A double click on the overview column's bar restores its width.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    f->outerSplitter()->setSizes({150, 600});
    ASSERT_EQ(f->outerSplitter()->sizes().value(0), 150);
    QSplitterHandle *handle = f->outerSplitter()->handle(1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick,
                    QPointF(1, 1),
                    handle->mapToGlobal(QPointF(1, 1)),
                    Qt::LeftButton,
                    Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(handle, &dbl);
    EXPECT_EQ(f->outerSplitter()->sizes().value(0), 40);  // wibWidth
    f->clearDiffLayout();

    // Taking the partner column away ends the comparison.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    EXPECT_TRUE(f->deleteColumn(0));
    EXPECT_FALSE(f->isComparing());
    EXPECT_EQ(f->columnCount(), 1);
}

// A hostile session naming 2,000 missing files: each is asked about until
// the user answers キャンセル, which ends the whole load (the file after them
// is not opened either); いいえ goes on to the next.
TEST_F(FramesTest, CancelToAMissingFileEndsTheSessionLoad)
{
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += "\"" + path(QStringLiteral("missing%1.txt").arg(i)).toLocal8Bit() + "\" 1\r\n";
    lines += "\"" + path("a.txt").toLocal8Bit() + "\" 1\r\n";
    writeBytes(path("hostile.ses"), lines);
    answers = {EDocAnswer::No, EDocAnswer::No, EDocAnswer::Cancel};
    QString msg;
    ASSERT_TRUE(mgr.openSessionFile(path("hostile.ses"), &msg));
    for (int waited = 0; mgr.openingRows() && waited < 30000; waited += 5)
        QTest::qWait(5);
    EXPECT_FALSE(mgr.openingRows());
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2], QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(path("missing2.txt")));
    EXPECT_TRUE(mgr.documents().empty());
}

TEST_F(FramesTest, SessionFilesAndTagsJumps)
{
    writeBytes(path("t.c"), "int a;\n/* c */\nint f(int x) /* note */\n{\n}\n");
    // Session file in the ANSI code page: quoted path with a line, bare path, empty lines.
    writeBytes(path("s.ses"), "\"" + path("t.c").toLocal8Bit() + "\" 3\r\n\r\n" + path("a.txt").toLocal8Bit() + "\r\n");
    QString msg;
    EXPECT_TRUE(mgr.openSessionFile(path("s.ses"), &msg));
    // The documents open a slice at a time.
    for (int waited = 0; mgr.openingRows() && waited < 30000; waited += 5)
        QTest::qWait(5);
    EXPECT_EQ(mgr.documents().size(), 2u);
    STextPos caret;
    CZnDoc *session = mgr.findOpenDocument(path("t.c"));
    ASSERT_TRUE(session && mgr.caretOf(session, caret));
    EXPECT_EQ(caret.line, 3);
    EXPECT_FALSE(mgr.openSessionFile(path("none.ses"), &msg));
    EXPECT_EQ(msg, QStringLiteral("'%1' は存在していません。").arg(path("none.ses")));

    // A pattern whose text after the first parenthesis differs is still found.
    class CMsgUi : public IDocUi {
    public:
        EDocAnswer ask(const QString &) override { return EDocAnswer::Cancel; }
        void message(const QString &t) override { messages << t; }
        SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
        QStringList messages;
    } ui;
    setDocUi(&ui);
    CZnDoc *t = mgr.findOpenDocument(path("t.c"));
    ASSERT_TRUE(t);
    std::vector<int> lines;
    QObject::connect(t, &CZnDoc::gotoLineRequested, [&](int l) { lines.push_back(l); });
    EXPECT_TRUE(mgr.openAndSearchPattern(path("t.c"), "/^int f(int x) \\/\\* other *\\/$/;\""));
    EXPECT_TRUE(t->jumpToTagsAddress("2"));
    EXPECT_TRUE(t->jumpToTagsAddress("/^nothing here$/"));
    EXPECT_EQ(lines, (std::vector<int>{3, 2}));
    EXPECT_EQ(ui.messages.value(0), QStringLiteral("検索パターンが発見できませんでした。"));
    EXPECT_FALSE(t->jumpToTagsAddress("?x?"));
    EXPECT_EQ(ui.messages.value(1), QStringLiteral("tags ファイルの ex command 指定が不正です。"));
    setDocUi(nullptr);
}

TEST_F(FramesTest, PrivateMessagesNameDocumentsById)
{
    bool handled = false;
    auto send = [&](EFrameMsg msg,
                    qint64 w = 0,
                    qint64 l = 0,
                    const QString &text = QString(),
                    QString *out = nullptr,
                    QStringList *list = nullptr) {
        SFrameMessage m(msg);
        m.wParam = w;
        m.lParam = l;
        m.text = text;
        m.outText = out;
        m.outList = list;
        return mgr.handleDocumentMessage(m, handled);
    };
    const qint64 a = send(EFrameMsg::OpenDocument, 0, 0, path("a.txt"));
    ASSERT_NE(a, 0);
    EXPECT_TRUE(handled);
    const qint64 n = send(EFrameMsg::NewDocument);
    ASSERT_NE(n, 0);
    EXPECT_EQ(send(EFrameMsg::IsDocument, a), 1);
    EXPECT_EQ(send(EFrameMsg::GetLineCount, a), 2);
    QString text;
    send(EFrameMsg::GetLineText, a, 2, QString(), &text);
    EXPECT_EQ(text, "beta");
    send(EFrameMsg::GetDocPath, a, 0, QString(), &text);
    EXPECT_EQ(text, path("a.txt"));
    EXPECT_EQ(send(EFrameMsg::GetDocTitle, n, 0, QString(), &text), 1);
    EXPECT_EQ(text, "Zuno1");
    QStringList list;
    send(EFrameMsg::GetOpenPaths, 0, 0, QString(), nullptr, &list);
    EXPECT_EQ(list, QStringList{path("a.txt")});
    EXPECT_EQ(send(EFrameMsg::IsDocModified, a), 0);
    // The untitled document goes; its id then names nothing.
    send(EFrameMsg::CloseUntitled);
    EXPECT_EQ(send(EFrameMsg::IsDocument, n), 0);
    EXPECT_EQ(send(EFrameMsg::GetLineCount, n), 0);
    // A closed document's id is stale: every message gives 0 and does nothing.
    send(EFrameMsg::CloseDocument, a);
    EXPECT_TRUE(mgr.documents().empty());
    text = "unchanged";
    for (EFrameMsg msg : {EFrameMsg::IsDocument,
                          EFrameMsg::GetLineCount,
                          EFrameMsg::GetDocTitle,
                          EFrameMsg::IsDocModified,
                          EFrameMsg::CloseDocument,
                          EFrameMsg::GetDocPath}) {
        EXPECT_EQ(send(msg, a, 0, QString(), &text), 0) << int(msg);
        EXPECT_TRUE(handled);
    }
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(send(EFrameMsg::IsDocument, 0x7fffffff), 0);
    // Other messages are left to the frame.
    send(EFrameMsg::StatusText);
    EXPECT_FALSE(handled);
}

TEST_F(FramesTest, ReloadRefreshesTheTitle)
{
    writeBytes(path("r.txt"), "\x93\xfa\x96\x7b\r\n");
    CZnDoc *r = mgr.openPath("r.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(titleOf(r), "r.txt (SJIS CRLF)");
    class CYesUi : public IDocUi {
    public:
        EDocAnswer ask(const QString &) override { return EDocAnswer::Yes; }
        void message(const QString &) override {}
        SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
    } ui;
    setDocUi(&ui);
    EXPECT_TRUE(r->onCommand(ID_FILE_RELOAD_EUC));  // reload as EUC
    setDocUi(nullptr);
    EXPECT_EQ(titleOf(r), "r.txt (EUC CRLF)");
    // The views follow the new engine.
    EXPECT_EQ(mgr.framesOf(r).front()->activeView()->document()->engine(), r->engine());
}

// The text view's focus check reaches the real document: a file changed on
// disk reloads without a question when the document is unmodified and
// confirmReload is off, asks when it is modified, and a failed read keeps
// the text.
TEST_F(FramesTest, FileChangedOnDiskReloadsThroughTheDocument)
{
    writeBytes(path("d.txt"), "one\n");
    CZnDoc *d = mgr.openPath("d.txt");
    ASSERT_TRUE(d);
    CZnView *view = mgr.framesOf(d).front()->activeView()->textView();
    ASSERT_EQ(view->document(), static_cast<IViewDocument *>(d));
    QStringList viewAsked;
    bool answer = false;
    view->setQuestionAsker([&](const QString &q) {
        viewAsked << q;
        return answer;
    });
    auto touch = [&](const QByteArray &bytes, int secondsLater) {
        writeBytes(path("d.txt"), bytes);
        QFile f(path("d.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(d->getKnownFileTime().addSecs(secondsLater), QFileDevice::FileModificationTime);
    };
    auto text = [&] { return d->engine()->text(); };

    // Unchanged file: nothing happens.
    EXPECT_FALSE(view->checkFileChangedOnDisk());

    globalSettingsInstance()->bools[GB::confirmReload] = 0;
    touch("two\n", 5);
    EXPECT_TRUE(view->checkFileChangedOnDisk());
    EXPECT_TRUE(viewAsked.isEmpty());
    EXPECT_EQ(text(), "two\n");
    EXPECT_EQ(view->getEditEngine(), d->engine());
    EXPECT_FALSE(d->isModified());

    // Modified: asked; No keeps the edit and remembers the new time.
    STextPos p(1, 0);
    ASSERT_TRUE(d->engine()->insertText(p, "x"));
    ASSERT_TRUE(d->isModified());
    touch("three\n", 10);
    EXPECT_FALSE(view->checkFileChangedOnDisk());
    EXPECT_EQ(viewAsked.size(), 1);
    EXPECT_EQ(text(), "xtwo\n");
    EXPECT_FALSE(view->checkFileChangedOnDisk());  // not asked again
    EXPECT_EQ(viewAsked.size(), 1);
    // Yes reloads.
    answer = true;
    touch("four\n", 15);
    EXPECT_TRUE(view->checkFileChangedOnDisk());
    EXPECT_EQ(text(), "four\n");
    EXPECT_FALSE(d->isModified());

    // A read that fails (a folder now stands where the file was) keeps the
    // text, the engine and the path.
    CEditEngine *kept = d->engine();
    ASSERT_TRUE(QFile::remove(path("d.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("d.txt"));
    EXPECT_FALSE(view->checkFileChangedOnDisk());
    EXPECT_EQ(d->engine(), kept);
    EXPECT_EQ(view->getEditEngine(), kept);
    EXPECT_EQ(text(), "four\n");
    EXPECT_EQ(d->pathName(), path("d.txt"));
}

// Requests of another process: "o=" answers by canonical path or title
// without raising anything, "l=" applies to the next "f=" only, a missing
// "f=" file is made without a question, "c=" closes a document.
TEST_F(FramesTest, RequestsOfAnotherProcess)
{
    auto tokens = [](const QStringList &list) { return parseHandoverTokens(encodeHandoverTokens(list)); };
    writeBytes(path("long.txt"), QByteArray("x\n").repeated(50));
    writeBytes(path("long2.txt"), QByteArray("y\n").repeated(50));
    CZnDoc *a = mgr.openPath("a.txt");
    ASSERT_TRUE(a);
    CZnDoc *untitled = mgr.newDocument();
    ASSERT_TRUE(untitled);
    const QString title = untitled->getTitleWithoutModifiedMark();

    EXPECT_EQ(mgr.receiveHandover(tokens({"o=" + path("a.txt")})), 1);
    EXPECT_EQ(mgr.receiveHandover(tokens({"o=" + dir.path() + "/./sub/../a.txt"})), 1);
    EXPECT_EQ(mgr.receiveHandover(tokens({"o=" + title})), 1);
    EXPECT_EQ(mgr.receiveHandover(tokens({"o=" + path("b.sjis.txt")})), 0);

    // "l=" then two files: only the first moves.
    EXPECT_EQ(mgr.receiveHandover(tokens({"l=30", "f=" + path("long.txt"), "f=" + path("long2.txt")})), 0);
    CZnDoc *l1 = mgr.findOpenDocument(path("long.txt"));
    CZnDoc *l2 = mgr.findOpenDocument(path("long2.txt"));
    ASSERT_TRUE(l1 && l2);
    STextPos c1, c2;
    ASSERT_TRUE(mgr.caretOf(l1, c1));
    ASSERT_TRUE(mgr.caretOf(l2, c2));
    EXPECT_EQ(c1.line, 30);
    EXPECT_EQ(c2.line, 1);
    // A line for a document that is already open moves its caret too.
    EXPECT_EQ(mgr.receiveHandover(tokens({"l=7", "f=" + path("long2.txt")})), 0);
    ASSERT_TRUE(mgr.caretOf(l2, c2));
    EXPECT_EQ(c2.line, 7);

    // A file that does not exist is made without asking, with the type asked for.
    asked.clear();
    EXPECT_EQ(mgr.receiveHandover(tokens({"t=JAVA", "f=" + path("new.c")})), 0);
    EXPECT_TRUE(asked.isEmpty());
    CZnDoc *made = mgr.findOpenDocument(path("new.c"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(docEnv().requestedTypeName.isEmpty());

    // "c=" closes the document (no question for an unmodified one).
    const size_t before = mgr.documents().size();
    EXPECT_EQ(mgr.receiveHandover(tokens({"c=" + path("long.txt")})), 0);
    EXPECT_EQ(mgr.documents().size(), before - 1);
    EXPECT_FALSE(mgr.findOpenDocument(path("long.txt")));
    // Unknown keys and jump-back records are ignored.
    EXPECT_EQ(mgr.receiveHandover(tokens({"z=1", "r=0000000100000002 3 4", "v=00000002 1 1"})), 0);
}

// One request may name any number of files: beyond the limit the user is
// asked first, and a no opens none of them. A FIFO named in a request is
// refused without waiting for a writer.
TEST_F(FramesTest, RequestsOfAnotherProcessAreBounded)
{
    auto tokens = [](const QStringList &list) { return parseHandoverTokens(encodeHandoverTokens(list)); };
    mgr.handoverDocumentLimit = 3;
    QStringList four;
    for (int i = 0; i < 4; ++i)
        four << "f=" + path(QString("missing%1.txt").arg(i));
    EXPECT_EQ(mgr.receiveHandover(tokens(four.mid(0, 3))), 0);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(mgr.documents().size(), 3u);
    mgr.closeAll(false);

    answers = {EDocAnswer::No};
    EXPECT_EQ(mgr.receiveHandover(tokens(QStringList{"t=JAVA"} + four)), 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("4 個のファイルを開こうとしています。開きますか？")});
    EXPECT_TRUE(mgr.documents().empty());
    EXPECT_TRUE(docEnv().requestedTypeName.isEmpty());
    answers = {EDocAnswer::Yes};
    EXPECT_EQ(mgr.receiveHandover(tokens(four)), 0);
    EXPECT_EQ(mgr.documents().size(), 4u);
    mgr.closeAll(false);
    mgr.handoverDocumentLimit = CDocManager::kMaxHandoverDocuments;

    const QString fifo = path("f.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct CServices : CNullAppServices {
        void showMessage(const QString &t) override { messages << t; }
        QStringList messages;
    } services;
    setAppServices(&services);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mgr.receiveHandover(tokens({"f=" + fifo, "f=" + path("a.txt")})), 0);
    EXPECT_FALSE(mgr.findOpenDocument(fifo));
    EXPECT_TRUE(mgr.findOpenDocument(path("a.txt")));
    // Named on the command line, the same.
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.files = {"f.fifo"};
    SCommandLineEnv env;
    env.currentDir = dir.path();
    mgr.openCommandLineFiles(info, env);
    EXPECT_LT(clock.elapsed(), 5000);
    setAppServices(nullptr);
    EXPECT_FALSE(mgr.findOpenDocument(fifo));
    EXPECT_EQ(services.messages, QStringList(2, notRegularFileMessage(fifo)));
}

// A file another process holds: the question, or no question when the
// request switches without asking; the request goes there and nothing
// opens here. Open-here answers go on as usual.
TEST_F(FramesTest, FileHeldByAnotherProcess)
{
    QStringList queried, questions;
    std::vector<std::pair<QString, QStringList>> sent;
    bool switchAnswer = true;
    mgrEnv->onFindHolder = [&](const QString &p) {
        queried << p;
        return p == path("a.txt") ? QString("other-server") : QString();
    };
    mgrEnv->onAskSwitchToHolder = [&](const QString &server, const QString &p) {
        questions << server + " " + p;
        return switchAnswer;
    };
    mgrEnv->onSendTokens = [&](const QString &server, const QStringList &t) {
        sent.push_back({server, t});
        return qint64(0);
    };
    SOpenRequest r;
    r.path = "a.txt";
    r.line = 12;
    r.tagsAddress = "/^alpha/";
    EXPECT_EQ(mgr.openPath(r), nullptr);
    EXPECT_EQ(questions, QStringList{"other-server " + path("a.txt")});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "other-server");
    EXPECT_EQ(sent[0].second, (QStringList{"l=12", "f=" + path("a.txt"), "j=/^alpha/"}));
    EXPECT_TRUE(mgr.documents().empty());

    // Switching without asking: no question.
    questions.clear();
    sent.clear();
    r.switchWithoutAsking = true;
    r.line = 0;
    r.tagsAddress.clear();
    EXPECT_EQ(mgr.openPath(r), nullptr);
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, QStringList{"f=" + path("a.txt")});

    // Open here anyway.
    switchAnswer = false;
    sent.clear();
    CZnDoc *a = mgr.openPath("a.txt");
    ASSERT_TRUE(a);
    EXPECT_TRUE(sent.empty());
    // Once open here nobody else is asked.
    queried.clear();
    EXPECT_EQ(mgr.openPath("a.txt"), a);
    EXPECT_TRUE(queried.isEmpty());
    // A file nobody holds opens without a question.
    questions.clear();
    EXPECT_TRUE(mgr.openPath("b.sjis.txt"));
    EXPECT_TRUE(questions.isEmpty());
    // A request from another process never asks the others back.
    queried.clear();
    writeBytes(path("c.txt"), "c\n");
    EXPECT_EQ(mgr.receiveHandover(parseHandoverTokens(encodeHandoverTokens({"f=" + path("c.txt")}))), 0);
    EXPECT_TRUE(queried.isEmpty());

    // At start-up a named file another process holds goes there when the
    // user says so and is not opened here.
    mgr.closeAll(false);
    switchAnswer = true;
    sent.clear();
    CZCommandLineInfo info;
    info.shellCommand = EShellCommand::FileOpen;
    info.files = {"a.txt", "b.sjis.txt"};
    SCommandLineEnv env;
    env.currentDir = dir.path();
    EXPECT_TRUE(mgr.openCommandLineFiles(info, env));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, QStringList{"f=" + path("a.txt")});
    EXPECT_FALSE(mgr.findOpenDocument(path("a.txt")));
    EXPECT_TRUE(mgr.findOpenDocument(path("b.sjis.txt")));
}

// Recent and favourite folders: a folder that is gone is dropped, a
// favourite moves to the head and is written, "open from" shows the file
// dialog in the folder, the directory view says it does not exist yet.
TEST_F(FramesTest, RecentAndFavouriteFolders)
{
    QDir(dir.path()).mkpath("d1");
    QDir(dir.path()).mkpath("d2");
    CZRecentFileList fav("FavorateDirectory", "fvDir%1", 36);
    fav.add(path("d1"));
    fav.add(path("gone"));
    fav.add(path("d2"));
    ASSERT_EQ(fav.entries(), (QStringList{path("d2"), path("gone"), path("d1")}));
    QStringList dialogs;
    mgrEnv->onOpenDialog = [&](const QString &, bool, bool &) {
        dialogs << QDir::currentPath();
        return QStringList();
    };
    // Entry 1 is gone: dropped, not written.
    mgr.openFolderListEntry(fav, 1, true, true);
    EXPECT_EQ(fav.entries(), (QStringList{path("d2"), path("d1")}));
    EXPECT_TRUE(dialogs.isEmpty());
    // Entry 1 (d1) moves to the head, is written, and the dialog runs there.
    mgr.openFolderListEntry(fav, 1, true, true);
    EXPECT_EQ(fav.entries(), (QStringList{path("d1"), path("d2")}));
    EXPECT_EQ(dialogs, QStringList{path("d1")});
    CZRecentFileList reread("FavorateDirectory", "fvDir%1", 36);
    reread.readList();
    EXPECT_EQ(reread.entries(), fav.entries());
    // Directory view of a recent folder.
    CZRecentFileList recent("MRUDirectory", "dir%1", 10);
    recent.add(path("d2") + "/");
    mgr.openFolderListEntry(recent, 0, false, false);
    ASSERT_EQ(mgr.directoryDocuments().size(), 1u);
    EXPECT_EQ(mgr.directoryDocuments().back()->getPaneDir(0), path("d2"));
    // The folder chooser opens one too.
    mgrEnv->onFolderDialog = [&] { return path("d1"); };
    mgr.chooseDirectoryView();
    ASSERT_EQ(mgr.directoryDocuments().size(), 2u);
    EXPECT_EQ(mgr.directoryDocuments().back()->getPaneDir(0), path("d1"));
    // Opening a file puts its folder on the recent-folder list (hook of the layer).
    struct SFolders final : CDocAppHooksSpy {
        QStringList folders;
        void addRecentFolder(const QString &f) override { folders << f; }
    } spy;
    ASSERT_TRUE(mgr.openPath(path("a.txt")));
    EXPECT_EQ(spy.folders, QStringList{dir.path() + "/"});
}

TEST(RecentList, SlotsOrderAndWholeRewrite)
{
    CZRecentFileList list("TestList", "e%1", 3);
    for (const char *p : {"/a", "/b", "/c", "/d"})
        list.add(p);
    EXPECT_EQ(list.entries(), (QStringList{"/d", "/c", "/b"}));
    list.add("/c/");  // the same folder moves up instead of appearing twice
    EXPECT_EQ(list.entries(), (QStringList{"/c/", "/d", "/b"}));
    list.writeList();
    list.remove(0);
    list.remove(5);
    list.writeList();  // the old third entry does not survive the rewrite
    CZRecentFileList back("TestList", "e%1", 3);
    back.readList();
    EXPECT_EQ(back.entries(), (QStringList{"/d", "/b"}));
    EXPECT_TRUE(getProfileString("TestList", "e3").isEmpty());
}

// The file-open dialog's check box opens the chosen files in binary mode:
// while a comparison is set up that is refused with a message,
// otherwise the file opens in the binary editor.
TEST_F(FramesTest, OpenDialogBinaryCheckBox)
{
    QStringList messages;
    mgrEnv->onMessage = [&](const QString &t) { messages << t; };
    auto runDialog = [&](bool tick) {
        QTimer::singleShot(0, [&, tick] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("ファイルを開く"));
            auto *box = dlg->findChild<QCheckBox *>("openBinary");
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QStringLiteral("設定によらず、バイナリモードでオープン(&B)"));
            box->setChecked(tick);
            dlg->selectFile(path("a.txt"));
            QMetaObject::invokeMethod(dlg, "accept");
        });
        return mgr.openFileDialog();
    };
    status.clear();
    EXPECT_EQ(runDialog(true), nullptr);
    EXPECT_TRUE(mgr.documents().empty());
    ASSERT_EQ(mgr.binaryDocuments().size(), 1u);
    EXPECT_EQ(mgr.binaryDocuments().front()->pathName(), path("a.txt"));
    EXPECT_FALSE(mgr.openAsBinary);
    mgr.closeBinaryDocument(mgr.binaryDocuments().front(), false);
    mgr.comparing = true;
    EXPECT_EQ(runDialog(true), nullptr);
    EXPECT_EQ(messages, QStringList{QStringLiteral("通常ビュー以外との文書比較は出来ません。")});
    mgr.comparing = false;
    CZnDoc *text = runDialog(false);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->pathName(), path("a.txt"));
}

// The first view's caret: the pending start line, the end with EOFatOpen,
// else the remembered position of the file, which closing it stores.
TEST_F(FramesTest, RememberedPositionsOfFiles)
{
    globalSettingsInstance()->ints[GI::nFilePos] = 2;
    writeBytes(path("p.txt"), QByteArray("line\n").repeated(40));
    CZnDoc *p = mgr.openDocumentFile(path("p.txt"));
    ASSERT_TRUE(p);
    mgr.gotoPosition(p, 25, 2);
    ASSERT_TRUE(mgr.closeDocument(p, true));
    SMruFileLine e;
    ASSERT_TRUE(lookupMruFileLine(readMruFileLines(), path("p.txt"), e));
    EXPECT_EQ(e.line, 25);
    EXPECT_EQ(e.offset, 2);
    p = mgr.openDocumentFile(path("p.txt"));
    STextPos c;
    ASSERT_TRUE(mgr.caretOf(p, c));
    EXPECT_EQ(c, STextPos(25, 2));
    // The flush at exit records every open file once; nFilePos caps the list.
    mgr.gotoPosition(p, 3, 0);
    ASSERT_TRUE(mgr.openDocumentFile(path("a.txt")));
    ASSERT_TRUE(mgr.openDocumentFile(path("b.sjis.txt")));
    mgr.flushMruFileLines();
    const QStringList entries = readMruFileLines();
    EXPECT_EQ(entries.size(), 2);
    EXPECT_FALSE(lookupMruFileLine(entries, path("p.txt"), e));  // the oldest fell off
    mgr.closeAll(false);
    const QStringList afterClose = readMruFileLines();
    EXPECT_EQ(afterClose.size(), 2);
    // nFilePos 0 writes nothing.
    globalSettingsInstance()->ints[GI::nFilePos] = 0;
    p = mgr.openDocumentFile(path("p.txt"));
    ASSERT_TRUE(p);
    mgr.gotoPosition(p, 9, 0);
    mgr.closeAll(true);
    EXPECT_EQ(readMruFileLines(), afterClose);
}

// Addresses: "file:///" and "http(s)://" open in the HTML view (no text
// document); an address shown already is activated, not fetched again; an
// address longer than 256 characters opens nothing.
TEST_F(FramesTest, FileAndWebAddresses)
{
    QStringList fetched;
    const auto keepFetch = CZHtmlView::fetch;
    CZHtmlView::fetch = [&](const QUrl &url, QString &) {
        fetched << url.toString();
        return QByteArray("<html><body><p>remote page</p></body></html>");
    };
    const size_t before = mgr.htmlDocuments().size();
    EXPECT_EQ(mgr.openPath("file://" + path("a.txt")), nullptr);
    ASSERT_EQ(mgr.htmlDocuments().size(), before + 1);
    EXPECT_EQ(mgr.htmlDocuments().back()->address(), "file://" + path("a.txt"));
    EXPECT_EQ(mgr.findOpenDocument(path("a.txt")), nullptr);

    EXPECT_EQ(mgr.openPath("https://example.org/dir/page.txt"), nullptr);
    ASSERT_EQ(mgr.htmlDocuments().size(), before + 2);
    CZHtmlDoc *web = mgr.htmlDocuments().back();
    EXPECT_EQ(web->title(), "https://example.org/dir/page.txt");
    EXPECT_EQ(fetched, QStringList{"https://example.org/dir/page.txt"});
    ASSERT_EQ(mgr.htmlFramesOf(web).size(), 1u);
    EXPECT_TRUE(mgr.htmlFramesOf(web)[0]->view()->toPlainText().contains("remote page"));
    // Asked again it is the same view.
    mgr.openPath("https://example.org/dir/page.txt");
    EXPECT_EQ(mgr.htmlDocuments().size(), before + 2);
    EXPECT_EQ(fetched.size(), 1);
    mgr.openPath("http://example.org/" + QString(240, u'x'));
    EXPECT_EQ(mgr.htmlDocuments().size(), before + 2);
    EXPECT_EQ(fetched.size(), 1);
    EXPECT_TRUE(asked.isEmpty());
    for (CZHtmlDoc *d : mgr.htmlDocuments())
        for (CZHtmlFrame *f : mgr.htmlFramesOf(d)) {
            QWidget *w = f->parentWidget() ? f->parentWidget() : f;
            delete w;
        }
    CZHtmlView::fetch = keepFetch;
}

QString wholeText(const CEditEngine *e)
{
    QString out;
    e->getText(STextPos(1, 0), e->endPosition(), out);
    return out;
}

// The layout lines of a pane as text: "logical:segment" per layout line.
QString layoutOf(CViewLineMgr *m)
{
    QString out;
    for (int n = 1; n <= m->lineCount(); ++n)
        out += QString::number(m->logicalLineOf(n)) + ":" + m->getLineString(n).remove('\n') + "|";
    return out;
}

// The layout a fresh manager gives the same text at the same width.
QString freshLayoutOf(CViewLineMgr *m)
{
    CViewLineMgr fresh(m->getEngine());
    fresh.setLayoutParams(m->params());
    fresh.rebuild(true, m->getWrapWidth(), true, true);
    return layoutOf(&fresh);
}

TEST_F(FramesTest, SplitCommandsToggleAndEditsInOnePaneShowInTheOther)
{
    writeBytes(path("c.txt"), "one two three four five\nshort\nlast line of the text\n");
    CZnDoc *c = mgr.openPath("c.txt");
    ASSERT_TRUE(c);
    CChildFrame *f = mgr.framesOf(c).front();
    SCmdUIState st;
    ASSERT_TRUE(f->updateCommandUI(ID_SPLIT_ROWS, st));
    EXPECT_EQ(st.check, 0);
    ASSERT_TRUE(f->onCommand(ID_SPLIT_ROWS));  // 上下に分割
    EXPECT_EQ(f->rowCount(), 2);
    f->updateCommandUI(ID_SPLIT_ROWS, st);
    EXPECT_EQ(st.check, 1);
    CZnView *up = f->viewAt(0, 0)->textView();
    CZnView *down = f->viewAt(1, 0)->textView();
    ASSERT_TRUE(up->lineMgr() && down->lineMgr());
    EXPECT_NE(up->lineMgr(), down->lineMgr());  // each pane its own layout lines
    EXPECT_EQ(up->getEditEngine(), down->getEditEngine());
    QCoreApplication::processEvents();

    // Different wrap widths in the two panes.
    up->lineMgr()->rebuild(true, 9, true, true);
    down->lineMgr()->rebuild(true, 6, true, true);
    // The lower pane's cursor stands on logical line 3.
    down->viewCore().setCursorPos(down->lineMgr()->toLayout(STextPos(3, 2)));

    // Typing two lines in the upper pane: the lower pane's layout lines are
    // repaired and its cursor stays on the same text.
    up->viewCore().setCursorPos(up->lineMgr()->toLayout(STextPos(1, 4)));
    ASSERT_TRUE(up->viewCore().insertAtCursor(QStringLiteral("NEW\nLINES\n")));
    EXPECT_EQ(layoutOf(down->lineMgr()), freshLayoutOf(down->lineMgr()));
    EXPECT_TRUE(layoutOf(down->lineMgr()).startsWith("1:one NE|1:W|2:LINES|3:two th|"))
        << layoutOf(down->lineMgr()).toStdString();
    EXPECT_EQ(down->lineMgr()->toLogical(down->viewCore().getCursorPos()), STextPos(5, 2));

    // Deleting over lines in the lower pane shows in the upper one; undo too.
    SLayoutPos from = down->lineMgr()->toLayout(STextPos(1, 0));
    const SLayoutPos to = down->lineMgr()->toLayout(STextPos(4, 0));
    ASSERT_TRUE(down->lineMgr()->deleteText(from, to));
    EXPECT_EQ(layoutOf(up->lineMgr()), freshLayoutOf(up->lineMgr()));
    EXPECT_TRUE(layoutOf(up->lineMgr()).startsWith("1:short|2:last "));
    SLayoutPos cursor(1, 0);
    ASSERT_TRUE(up->lineMgr()->undo(cursor));
    EXPECT_EQ(layoutOf(down->lineMgr()), freshLayoutOf(down->lineMgr()));
    const QString edited = wholeText(c->engine());

    // Taking the row away keeps the document and the pane that ran the command.
    up->setFocus();
    ASSERT_TRUE(f->onCommand(ID_SPLIT_ROWS));
    EXPECT_EQ(f->rowCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0)->textView(), up);
    EXPECT_EQ(c->views().size(), 1u);
    EXPECT_EQ(wholeText(c->engine()), edited);
    EXPECT_TRUE(c->isModified());

    // Left and right: the new pane takes the cursor; from the right pane the
    // command takes the left column away.
    ASSERT_TRUE(f->onCommand(ID_SPLIT_COLUMNS));  // 左右に分割
    EXPECT_EQ(f->columnCount(), 2);
    f->updateCommandUI(ID_SPLIT_COLUMNS, st);
    EXPECT_EQ(st.check, 1);
    CViewPane *right = f->viewAt(0, 1);
    EXPECT_EQ(right->textView()->viewCore().getCursorPos(), up->viewCore().getCursorPos());
    right->setFocus();
    f->toggleSplitColumns(right);
    EXPECT_EQ(f->columnCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0), right);
    EXPECT_EQ(f->focusProxy(), right);  // the frame's focus reaches the pane that is left
    EXPECT_EQ(wholeText(c->engine()), edited);
}

// File types from the type map: .txt and .cpp with tab widths of their own.
class CFrameTypes : public IDocTypeProvider {
public:
    CTypeSettings *typeByName(const QString &name) override { return mgr.typeSettings(name); }
    CTypeSettings *typeForExt(const QString &ext) override { return mgr.typeSettingsForExt(ext); }
    bool typeDefined(const QString &name) override { return mgr.isTypeDefined(name); }
    QString typeNameOfExt(const QString &) override { return QString(); }
    CTypeSettingsMgr mgr;
};

class FrameTypesTest : public FramesTest {
protected:
    void SetUp() override
    {
        FramesTest::SetUp();
        static CFrameTypes *types = [] {
            auto *t = new CFrameTypes;
            t->mgr.loadTypeMap();
            return t;
        }();
        setDocTypeProvider(types);
        txt = types->typeForExt("txt");
        cpp = types->typeForExt("cpp");
        ASSERT_TRUE(txt && cpp);
        ASSERT_NE(txt, cpp);
        txt->ints[TI::tabWidth] = 8;
        cpp->ints[TI::tabWidth] = 3;
    }
    void TearDown() override
    {
        FramesTest::TearDown();
        setDocTypeProvider(nullptr);
    }
    CTypeSettings *txt = nullptr, *cpp = nullptr;
};

// Saving under another extension gives the document the new file type, and
// every pane lays its lines out by that type from then on.
TEST_F(FrameTypesTest, SavingUnderAnotherExtensionReachesTheViews)
{
    writeBytes(path("t.txt"), "\tx\n");
    CZnDoc *doc = mgr.openPath("t.txt");
    ASSERT_TRUE(doc);
    CChildFrame *f = mgr.framesOf(doc).front();
    ASSERT_TRUE(f->splitRow());
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(f->viewAt(r, 0)->textView()->lineMgr()->params().tabWidth, 8) << r;

    ASSERT_TRUE(doc->doSave(path("t.cpp"), true));
    EXPECT_EQ(doc->typeSettings(), cpp);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(f->viewAt(r, 0)->textView()->lineMgr()->params().tabWidth, 3) << r;
    EXPECT_TRUE(titleOf(doc).startsWith("t.cpp"))
        << titleOf(doc).toStdString() << int(doc->engine()->charCode()) << "/" << int(doc->engine()->newlineCode());

    // Saving again under the same name changes nothing.
    STextPos at(1, 0);
    doc->engine()->insertText(at, QStringLiteral("y"));
    ASSERT_TRUE(doc->doFileSave());
    EXPECT_EQ(f->viewAt(0, 0)->textView()->lineMgr()->params().tabWidth, 3);
}

// `:set type=` switches a document's file type: both panes take the new
// type's tab width; an undefined type changes nothing.
TEST_F(FrameTypesTest, SwitchingTheDocumentTypeReachesTheViews)
{
    writeBytes(path("s.txt"), "\tx\n");
    CZnDoc *doc = mgr.openPath("s.txt");
    ASSERT_TRUE(doc);
    CChildFrame *f = mgr.framesOf(doc).front();
    ASSERT_TRUE(f->splitRow());
    ASSERT_EQ(doc->typeSettings(), txt);

    EXPECT_FALSE(doc->setDocumentType(QStringLiteral("NoSuchType")));
    EXPECT_EQ(doc->typeSettings(), txt);
    EXPECT_FALSE(doc->typeChosenByName());

    ASSERT_TRUE(doc->setDocumentType(cpp->name.toLower()));
    EXPECT_EQ(doc->typeSettings(), cpp);
    EXPECT_TRUE(doc->typeChosenByName());
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(f->viewAt(r, 0)->textView()->lineMgr()->params().tabWidth, 3) << r;
    EXPECT_FALSE(doc->isModified());
}

// In the arrangements without a partner column a first pane that shows a
// comparison refuses the split; Yes ends the comparison, the split still
// does not happen. Closing the frame ends a comparison with another file.
TEST_F(FramesTest, SplitAndCloseDuringAComparisonInThePanes)
{
    CZnDoc *a = mgr.openPath("a.txt");
    CZnDoc *b = mgr.openPath("b.sjis.txt");
    ASSERT_TRUE(a && b);
    CChildFrame *f = mgr.framesOf(a).front();
    CZnView *view = f->viewAt(0, 0)->textView();
    a->compareDoc = b;
    b->compareDoc = a;
    view->setComparing(true);

    const QString refused = QStringLiteral("diff 状態では画面分割できません。\r\ndiff 解除しますか？");
    answers = {EDocAnswer::No};
    EXPECT_FALSE(f->splitRow());
    EXPECT_FALSE(f->splitColumn());  // unanswered: Cancel
    EXPECT_EQ(asked, QStringList({refused, refused}));
    EXPECT_TRUE(view->isComparing());
    EXPECT_EQ(f->rowCount(), 1);
    EXPECT_EQ(f->columnCount(), 1);

    answers = {EDocAnswer::Yes};
    EXPECT_FALSE(f->splitColumn());
    EXPECT_FALSE(view->isComparing());
    EXPECT_EQ(f->columnCount(), 1);
    EXPECT_FALSE(a->compareDoc);
    EXPECT_FALSE(b->compareDoc);
    EXPECT_TRUE(f->splitColumn());
    EXPECT_EQ(f->columnCount(), 2);

    // The frame of b closes while b compares with a: a forgets its partner.
    a->compareDoc = b;
    b->compareDoc = a;
    CChildFrame *fb = mgr.framesOf(b).front();
    fb->viewAt(0, 0)->textView()->setComparing(true);
    ASSERT_TRUE(fb->close());
    EXPECT_TRUE(fb->isClosing);
    EXPECT_FALSE(a->compareDoc);
}

// A split bar dragged to the edge takes its row or column away; the partner
// column of a two-pane comparison ends the comparison instead.
TEST_F(FramesTest, SplitBarDraggedToTheEdgeTakesThePaneAway)
{
    CZnDoc *a = mgr.openPath("a.txt");
    CZnDoc *b = mgr.openPath("b.sjis.txt");
    ASSERT_TRUE(a && b);
    CChildFrame *f = mgr.framesOf(a).front();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget()))
        area.setActiveSubWindow(sub);
    QCoreApplication::processEvents();

    // The bar between the rows dragged to the top with the mouse.
    ASSERT_TRUE(f->splitRow());
    CViewPane *lower = f->viewAt(1, 0);
    auto *col = qobject_cast<QSplitter *>(lower->parentWidget());
    ASSERT_TRUE(col);
    QSplitterHandle *bar = col->handle(1);
    ASSERT_TRUE(bar && bar->isVisible());
    f->viewAt(0, 0)->textView()->setFocus();
    const QPoint mid = bar->rect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, mid);
    QTest::mouseMove(bar, mid - QPoint(0, bar->mapTo(col, mid).y() + 5));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, mid - QPoint(0, bar->mapTo(col, mid).y() + 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->rowCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0), lower);
    EXPECT_TRUE(lower->textView()->hasFocus());  // the focus went with the row

    // Esc during a drag puts the bar back, even when the drag went to the
    // edge; Enter keeps it where it is.
    ASSERT_TRUE(f->splitRow());
    col = qobject_cast<QSplitter *>(f->viewAt(1, 0)->parentWidget());
    bar = col->handle(1);
    const QList<int> before = col->sizes();
    CZnView *typing = f->viewAt(0, 0)->textView();
    typing->setFocus();
    const QPoint start = bar->rect().center();
    const QPoint top = start - QPoint(0, bar->mapTo(col, start).y() + 5);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, top);
    EXPECT_NE(col->sizes(), before);
    QTest::keyClick(typing, Qt::Key_Escape);
    EXPECT_EQ(col->sizes(), before);
    QTest::mouseMove(bar, top);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, top);
    QCoreApplication::processEvents();
    EXPECT_EQ(col->sizes(), before);
    EXPECT_EQ(f->rowCount(), 2);
    EXPECT_FALSE(f->stopTrackingIfActive(true));  // no drag runs now
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, start - QPoint(0, 20));
    const QList<int> moved = col->sizes();
    EXPECT_NE(moved, before);
    QTest::keyClick(typing, Qt::Key_Return);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start - QPoint(0, 20));
    QCoreApplication::processEvents();
    EXPECT_EQ(col->sizes(), moved);
    EXPECT_EQ(wholeText(a->engine()), "alpha \u65e5\nbeta\n");  // the keys went to the drag only
    f->deleteRow(1);

    // The right column pushed to nothing.
    ASSERT_TRUE(f->splitColumn());
    f->innerSplitter()->setSizes({f->innerSplitter()->width(), 0});
    f->removeCollapsedPanes();
    EXPECT_EQ(f->columnCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0), lower);

    // Pushing a column of a two-pane comparison away ends the comparison.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    ASSERT_EQ(f->columnCount(), 2);
    f->innerSplitter()->setSizes({0, f->innerSplitter()->width()});
    f->removeCollapsedPanes();
    EXPECT_FALSE(f->isComparing());
    EXPECT_EQ(f->columnCount(), 1);
    EXPECT_EQ(f->viewAt(0, 0)->document(), a);
    EXPECT_FALSE(f->innerSplitter()->sizes().contains(0));
}

// The overview pane's settings command opens the type settings of the first
// pane's document at the overview page.
TEST_F(FrameTypesTest, OverviewSettingsCommandAndDocumentViewQueries)
{
    writeBytes(path("m.cpp"), "int a;\n");
    CZnDoc *doc = mgr.openPath("m.cpp");
    ASSERT_TRUE(doc);
    CChildFrame *f = mgr.framesOf(doc).front();
    QString type;
    int page = 0;
    f->openTypeSettingsDialog = [&](const QString &t, int p) {
        type = t;
        page = p;
    };
    ASSERT_TRUE(f->onCommand(ID_OVERVIEW_SETTINGS));
    EXPECT_EQ(type, cpp->name);
    EXPECT_EQ(page, 102);

    // The active text view is the focused pane of the frame.
    ASSERT_TRUE(f->splitRow());
    f->viewAt(1, 0)->textView()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(doc->getFirstTextView(), f->viewAt(0, 0));
    EXPECT_EQ(doc->getActiveTextView(), f->activeView());
    EXPECT_EQ(doc->findViewInTwoPaneCompare(), nullptr);
    EXPECT_EQ(doc->getCsvBlockCount(), 0);
}

}  // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A binary document's second window (the new-window command) carries its
// window number; closing one frame keeps the document, and the last frame
// of a modified document asks the save question first (Cancel keeps it).
TEST_F(FramesTest, BinaryNewWindowAndLastFrameQuestion)
{
    writeBytes(path("data.bin"), QByteArray("\x01\x02\x03", 3));
    CBinDoc *doc = mgr.openBinaryDocument(path("data.bin"));
    ASSERT_TRUE(doc);
    ASSERT_EQ(mgr.binaryFramesOf(doc).size(), 1u);
    CBinChildFrame *first = mgr.binaryFramesOf(doc).front();
    ASSERT_TRUE(first->documentTarget.onCommand(ID_WINDOW_NEW));
    ASSERT_EQ(mgr.binaryFramesOf(doc).size(), 2u);
    CBinChildFrame *second = mgr.binaryFramesOf(doc).back();
    EXPECT_TRUE(first->windowText().endsWith(":1")) << first->windowText().toStdString();
    EXPECT_TRUE(second->windowText().endsWith(":2")) << second->windowText().toStdString();
    // One of two frames closes without a question.
    doc->setModifiedFlag(true);
    second->parentWidget()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(mgr.binaryFramesOf(doc).size(), 1u);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(first->windowText().contains(":"));
    // The last one asks; Cancel keeps it open, No lets it go with its document.
    answers = {EDocAnswer::Cancel, EDocAnswer::No};
    first->parentWidget()->close();
    QApplication::processEvents();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("data.bin への変更を保存しますか?"));
    ASSERT_EQ(mgr.binaryDocuments().size(), 1u);
    first->parentWidget()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(mgr.binaryDocuments().empty());
}

// The reload commands of a binary frame: a modified document asks first
// (No keeps it), binary mode opens a new binary document, a text code opens
// the file as text.
TEST_F(FramesTest, BinaryReloadCommands)
{
    writeBytes(path("data.bin"), QByteArray("ab\n", 3));
    CBinDoc *doc = mgr.openBinaryDocument(path("data.bin"));
    ASSERT_TRUE(doc);
    doc->setModifiedFlag(true);
    answers = {EDocAnswer::No};
    ASSERT_TRUE(mgr.binaryFramesOf(doc).front()->documentTarget.onCommand(ID_FILE_RELOAD_BINARY));
    ASSERT_EQ(asked.size(), 1);
    ASSERT_EQ(mgr.binaryDocuments(), std::vector<CBinDoc *>{doc});
    doc->setModifiedFlag(false);
    ASSERT_TRUE(mgr.binaryFramesOf(doc).front()->documentTarget.onCommand(ID_FILE_RELOAD_BINARY));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(mgr.binaryDocuments().size(), 1u);
    CBinDoc *again = mgr.binaryDocuments().front();
    EXPECT_FALSE(again->isModified());
    ASSERT_TRUE(mgr.binaryFramesOf(again).front()->documentTarget.onCommand(ID_FILE_RELOAD_UTF8));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mgr.binaryDocuments().empty());
    ASSERT_EQ(mgr.documents().size(), 1u);
    EXPECT_EQ(mgr.documents().front()->pathName(), path("data.bin"));
}
