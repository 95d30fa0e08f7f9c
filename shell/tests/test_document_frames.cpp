// The open core and the child frames in an MDI area: command-line files,
// the open rules through the manager, frame titles, split panes and the
// two-pane comparison layout.
#include "engine/editengine.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "shell/commandline.h"
#include "shell/ui/childframe.h"
#include "shell/ui/opendoc.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSplitter>
#include <QTemporaryDir>

#include <deque>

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
        mgr.question = [this](const QString &t) {
            asked << t;
            if (answers.empty())
                return EDocAnswer::Cancel;
            const EDocAnswer a = answers.front();
            answers.pop_front();
            return a;
        };
        mgr.statusText = [this](const QString &t) { status << t; };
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
    // The first file named is opened last and is active.
    EXPECT_EQ(mgr.activeDocument(), a);
    EXPECT_EQ(area.subWindowList().size(), 2);
    // A modified document's frame shows the mark in the window list title.
    STextPos p(1, 0);
    a->engine()->insertText(p, "x");
    EXPECT_EQ(mgr.framesOf(a).front()->listTitle(), "a.txt *");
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
    answers = {EDocAnswer::No, EDocAnswer::Yes};   // "/initialize": No; new.txt: Yes
    EXPECT_TRUE(mgr.openCommandLineFiles(info, env));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("zuno -initialize")));
    EXPECT_EQ(asked[1], QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(path("new.txt")));
    EXPECT_EQ(mgr.documents().size(), 4u);   // a.txt, b.sjis.txt and c.txt by the wildcard, new.txt created
    CZnDoc *c = mgr.findOpenDocument(path("c.txt"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->engine()->readOnly);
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
    // A folder and a binary file say so in the status bar and open nothing yet.
    EXPECT_EQ(mgr.openPath("folder"), nullptr);
    EXPECT_EQ(mgr.openPath("prog.exe"), nullptr);
    ASSERT_EQ(status.size(), 2);
    EXPECT_TRUE(status[0].contains(path("folder") + "/"));
    EXPECT_TRUE(status[1].contains(path("prog.exe")));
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
    EXPECT_FALSE(f->splitRow());   // at most two rows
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
    EXPECT_GT(sizes[0], sizes[1]);   // the partner gets diffSplitRatio (60) percent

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
    EXPECT_EQ(b->views().size(), 1u);   // only its own frame's view

    // A double click on the overview column's bar restores its width.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    f->outerSplitter()->setSizes({150, 600});
    ASSERT_EQ(f->outerSplitter()->sizes().value(0), 150);
    QSplitterHandle *handle = f->outerSplitter()->handle(1);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), handle->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &dbl);
    EXPECT_EQ(f->outerSplitter()->sizes().value(0), 40);   // wibWidth
    f->clearDiffLayout();

    // Taking the partner column away ends the comparison.
    ASSERT_TRUE(f->openDiffPartnerColumn(b, 800));
    EXPECT_TRUE(f->deleteColumn(0));
    EXPECT_FALSE(f->isComparing());
    EXPECT_EQ(f->columnCount(), 1);
}

TEST_F(FramesTest, SessionFilesAndTagsJumps)
{
    writeBytes(path("t.c"), "int a;\n/* c */\nint f(int x) /* note */\n{\n}\n");
    // Session file in the ANSI code page: quoted path with a line, bare path, empty lines.
    writeBytes(path("s.ses"), "\"" + path("t.c").toLocal8Bit() + "\" 3\r\n\r\n" + path("a.txt").toLocal8Bit() + "\r\n");
    std::vector<int> lines;
    QObject::connect(&mgr, &CDocManager::documentOpened, [&](CZnDoc *d) {
        QObject::connect(d, &CZnDoc::gotoLineRequested, [&](int l) { lines.push_back(l); });
    });
    QString msg;
    EXPECT_TRUE(mgr.openSessionFile(path("s.ses"), &msg));
    EXPECT_EQ(mgr.documents().size(), 2u);
    EXPECT_EQ(lines, std::vector<int>{3});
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
    lines.clear();   // the connection made when it opened still reports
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
    auto send = [&](EFrameMsg msg, qint64 w = 0, qint64 l = 0, const QString &text = QString(),
                    QString *out = nullptr, QStringList *list = nullptr) {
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
    for (EFrameMsg msg : {EFrameMsg::IsDocument, EFrameMsg::GetLineCount, EFrameMsg::GetDocTitle,
                          EFrameMsg::IsDocModified, EFrameMsg::CloseDocument, EFrameMsg::GetDocPath}) {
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
    EXPECT_TRUE(r->onCommand(33057));   // reload as EUC
    setDocUi(nullptr);
    EXPECT_EQ(titleOf(r), "r.txt (EUC CRLF)");
    // The views follow the new engine.
    EXPECT_EQ(mgr.framesOf(r).front()->activeView()->document()->engine(), r->engine());
}

} // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
