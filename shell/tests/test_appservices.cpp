// The application's services over the open documents: registry queries,
// the close and save walks, new documents for a path, the printer defaults
// and the reset of the stored settings.
#include "engine/tests/eventually.h"
#include "shell/applayers.h"
#include "engine/editengine.h"
#include "engine/profile.h"
#include "outline/ui/outlinebar.h"
#include "search/programpattern.h"
#include "edit/viengine.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "document/recentlist.h"
#include "textwin/ui/childframe.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"
#include "views/bindoc.h"
#include "views/projectdoc.h"

#include "apptestutil.h"
#include "document/docui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenuBar>
#include <QSettings>
#include <QStringList>

namespace {

// Each use of the application goes through here, so the instance name and the window size are
// given in one place.
CZnApp *app()
{
    return testApp("shell_test_appservices", 900, 600);
}
CDocManager &mgr()
{
    return *CDocManager::instance();
}

// Answers every question with `answer` and records questions and messages.
struct SFakeUi : IDocUi {
    // The fixture is built anew for each test, so the answer starts as Yes and both records start
    // empty whatever an earlier test did.
    EDocAnswer answer = EDocAnswer::Yes;
    QStringList asked, told;
    EDocAnswer ask(const QString &text) override
    {
        asked << text;
        return answer;
    }
    void message(const QString &text) override { told << text; }
    // Gives a default-constructed result and records nothing, so a request for a save name can't
    // be seen in asked or told.
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
};

// Writes below the test folder, creating missing folders and replacing a file left by an earlier
// run or table row. A failed open is reported, but the path is returned all the same. The file is
// closed when f goes out of scope, so the bytes are on disk before the caller opens the path.
QString writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = testAppDir()->filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that can't be opened yields the text "<missing>", which keeps it apart from an empty file
// in a comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Puts the fake interface in place of the real one for the length of a test and closes whatever
// documents the test left open, since the application and its document manager are shared by the
// tests.
class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // Kept as a pointer so that TearDown can put it back; the fake is a member of the fixture
        // and dies with it, so it must not stay installed.
        m_previousUi = &docUi();
        setDocUi(&ui);
        // With this setting off, closing the last document leaves none, which the checks of
        // noDocumentsOpen and of the document counts rely on.
        gs()->bools[GB::newdocAllclosed] = false;
    }
    void TearDown() override
    {
        // The modified flags are cleared before the close, so that it finds no unsaved change to
        // ask about. Text and binary documents are held in separate lists and both need it.
        for (CZnDoc *d : mgr().documents())
            d->setModifiedFlag(false);
        for (CBinDoc *d : mgr().binaryDocuments())
            d->setModifiedFlag(false);
        mgr().closeAll(false);
        // Work that the close left to the event loop runs here, while the fake interface is still
        // installed.
        QApplication::processEvents();
        setDocUi(m_previousUi);
    }
    static CGlobalSettings *gs() { return globalSettingsInstance(); }
    SFakeUi ui;

private:
    IDocUi *m_previousUi = nullptr;
};

}  // namespace

// Works with one document that has a path and one that has none, so that each lookup can be shown
// to find the right one and to pass over the other. The documents are closed one by one at the end
// to reach the states "only one open" and "none open".
TEST_F(AppServicesTest, RegistryQueries)
{
    const QString aPath = writeFile("q/a.txt", "alpha\n");
    CZnDoc *a = mgr().openPath(aPath);
    ASSERT_TRUE(a);
    CZnDoc *untitled = mgr().newDocument();
    ASSERT_TRUE(untitled);
    // Read from the document rather than written out, so the cases don't depend on the name a new
    // document happens to get.
    const QString untitledTitle = untitled->title();

    struct SCase {
        const char *what;
        QObject *got, *want;
    };
    // The lookups run while the table is being built, so all of them are done before the first
    // comparison. A leading star limits the search to titles and ignores case: "* A.TXT" finds
    // a.txt, while the star followed by the full path finds nothing. Without the star both a path
    // and a title will do, and the path may hold "..".
    const SCase cases[] = {
        {"by path", app()->findDocumentByPath(aPath), a},
        {"by path, not cleaned", app()->findDocumentByPath(testAppDir()->filePath("q/../q/a.txt")), a},
        {"by title without a star", app()->findDocumentByPath("a.txt"), a},
        {"a star and a title, any case", app()->findDocumentByPath("* A.TXT"), a},
        {"a star and the untitled title", app()->findDocumentByPath("* " + untitledTitle), untitled},
        {"a star takes no path", app()->findDocumentByPath("* " + aPath), nullptr},
        {"unknown", app()->findDocumentByPath("nothing.txt"), nullptr},
        {"title, exact", app()->findDocumentByTitle("a.txt"), a},
        {"title, case counts", app()->findDocumentByTitle("A.txt"), nullptr},
        {"untitled by title", app()->findUntitledDocByTitle(untitledTitle), untitled},
        {"a document with a path is not untitled", app()->findUntitledDocByTitle("a.txt"), nullptr},
    };
    for (const SCase &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    // The second call is handed the view that the first one stored, so the null check after it
    // shows that a failed lookup clears the pointer instead of leaving the old value.
    QWidget *first = nullptr;
    EXPECT_TRUE(app()->findOpenDocument(aPath, &first));
    EXPECT_EQ(first, static_cast<QWidget *>(mgr().firstTextView(a)));
    EXPECT_FALSE(app()->findOpenDocument(testAppDir()->filePath("q/b.txt"), &first));
    EXPECT_EQ(first, nullptr);

    EXPECT_TRUE(app()->isTypeSettingsInUse(a->typeSettings()));
    // The name is upper-cased to show that type names are compared without regard to case.
    EXPECT_TRUE(app()->isTypeNameInUse(a->typeName().toUpper()));
    EXPECT_FALSE(app()->isTypeNameInUse("no such type"));
    // False because the untitled document is open as well; the same question is put again below
    // once a is alone.
    EXPECT_FALSE(app()->isOnlyOpenDocument(false, a));
    EXPECT_FALSE(app()->noDocumentsOpen());
    EXPECT_FALSE(app()->anyDocumentModified());
    // The flag is set by hand, without an edit, and taken back at once so that closing the
    // document later raises no question.
    untitled->setModifiedFlag(true);
    EXPECT_TRUE(app()->anyDocumentModified());
    untitled->setModifiedFlag(false);

    // Window numbers follow the tab order; output frames are listed.
    const std::vector<CChildFrame *> aFrames = mgr().framesOf(a);
    const std::vector<CChildFrame *> uFrames = mgr().framesOf(untitled);
    ASSERT_FALSE(aFrames.empty());
    ASSERT_FALSE(uFrames.empty());
    // -1 means "no number". The untitled document was opened after a, so its frame takes the next
    // number: if a has n, it has n + 1. The main frame is no document window and gets -1.
    EXPECT_NE(app()->getFrameNumber(aFrames.front()), -1);
    EXPECT_EQ(app()->getFrameNumber(uFrames.front()), app()->getFrameNumber(aFrames.front()) + 1);
    EXPECT_EQ(app()->getFrameNumber(app()->mainFrame()), -1);
    std::vector<QWidget *> outputs;
    app()->listOutputFrames(outputs);
    EXPECT_TRUE(outputs.empty());
    // The first output text creates the output window. Until then the list is empty; afterwards it
    // holds one frame, the one around outputView.
    app()->appendOutput("x\n", false, false);
    app()->listOutputFrames(outputs);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_TRUE(outputs.front()->isAncestorOf(app()->outputView));

    mgr().closeDocument(untitled, false);
    // The output text above opened a console document, which counts as an open one. It has to go
    // before a can be the only document.
    for (CZnDoc *d : mgr().documents())
        if (d->isConsole)
            mgr().closeDocument(d, false);
    EXPECT_TRUE(app()->isOnlyOpenDocument(false, a));
    mgr().closeDocument(a, false);
    EXPECT_TRUE(app()->noDocumentsOpen());
}

// Each row opens the same three files, closes by one folder and compares the titles that are left.
TEST_F(AppServicesTest, ClosingByFolder)
{
    struct SCase {
        const char *folder;
        bool subtree;
        QStringList remaining;  // of d/a.txt, d/sub/b.txt, dx/c.txt
    };
    // Without subtree only files directly in the folder are closed: "d" takes d/a.txt and leaves
    // d/sub/b.txt. With subtree both go. A trailing slash makes no difference, and an empty or
    // unknown folder closes nothing. The remaining titles must be listed in sorted order, as the
    // result is sorted before it is compared.
    const SCase cases[] = {
        {"d", false, {"b.txt", "c.txt"}},
        {"d/", true, {"c.txt"}},
        {"d", true, {"c.txt"}},  // whole folder names: dx is not under d
        {"d/sub", false, {"a.txt", "c.txt"}},
        {"", true, {"a.txt", "b.txt", "c.txt"}},
        {"elsewhere", true, {"a.txt", "b.txt", "c.txt"}},
    };
    const QString base = testAppDir()->filePath("fold");
    const QStringList files{"d/a.txt", "d/sub/b.txt", "dx/c.txt"};
    for (const SCase &c : cases) {
        for (const QString &f : files)
            ASSERT_TRUE(mgr().openPath(writeFile("fold/" + f, "x\n")));
        // An empty name in the table is passed on as an empty string and not joined to base;
        // joined, it would name the folder above all three files and the row would test something
        // else.
        const QString folder = *c.folder ? base + "/" + c.folder : QString();
        mgr().closing().closeFolder(folder, c.subtree);
        // A function rather than a value, so that the waiting check below can read the titles
        // afresh while the closing is still under way.
        auto left = [] {
            QStringList titles;
            for (CZnDoc *d : mgr().documents())
                titles << d->title();
            titles.sort();
            return titles;
        };
        ZN_EXPECT_EQ_EVENTUALLY(left(), c.remaining, 2000);
        // Closes what the row left open, so that the next one starts with its own three files and
        // nothing more.
        mgr().closeAll(false);
        QApplication::processEvents();
    }
}

// First the untitled documents are thinned out, then the survivors serve as the documents that the
// automatic save has to pass over.
TEST_F(AppServicesTest, UnusedUntitledDocumentsAndAutomaticSave)
{
    // Three untitled documents with different fates: the first is unused and goes, the second is
    // just as empty but is named as the exception, the third is held by its text.
    CZnDoc *empty = mgr().newDocument();
    CZnDoc *kept = mgr().newDocument();
    CZnDoc *typed = mgr().newDocument();
    // Lines count from 1 and offsets from 0, so this is the very start of the text.
    STextPos at(1, 0);
    typed->engine()->insertText(at, "text");
    app()->appendOutput("out\n", false, false);
    // The output document has no path either, yet it must survive; it is reached through the view
    // because appendOutput hands nothing back.
    CZnDoc *output = dynamic_cast<CZnDoc *>(qobject_cast<CZnView *>(app()->outputView.data())->document());
    ASSERT_TRUE(output);
    app()->closeUnusedUntitledDocs(kept);
    const std::vector<CZnDoc *> left = mgr().documents();
    // The closed document may be deleted by now, so its pointer is only compared with the list and
    // never followed.
    EXPECT_EQ(std::count(left.begin(), left.end(), empty), 0);
    for (CZnDoc *d : {kept, typed, output})
        EXPECT_EQ(std::count(left.begin(), left.end(), d), 1) << d->title().toStdString();

    // Only modified documents with a path are saved; temporary ones, output
    // documents and documents without a path are left alone.
    const QString savedPath = writeFile("save/a.txt", "old\n");
    const QString tempPath = writeFile("save/t.txt", "old\n");
    CZnDoc *saved = mgr().openPath(savedPath);
    CZnDoc *temp = mgr().openPath(tempPath);
    ASSERT_TRUE(saved && temp);
    // Both files get the same edit and the same flag. The temporary mark set afterwards is their
    // one difference, so it alone explains why one is written and the other isn't.
    for (CZnDoc *d : {saved, temp}) {
        STextPos p(1, 0);
        d->engine()->insertText(p, "new ");
        d->setModifiedFlag(true);
    }
    temp->isTemporary = true;
    typed->setModifiedFlag(true);
    output->setModifiedFlag(true);
    // Inserting "new " at the start turns "old\n" into "new old\n", and that is what the saved
    // file must hold. The temporary file keeps its old bytes and its document stays modified. None
    // of this may raise a question, since nobody need be there to answer it.
    EXPECT_TRUE(app()->autoSaveDocuments());
    EXPECT_EQ(readFile(savedPath), "new old\n");
    EXPECT_FALSE(saved->isModified());
    EXPECT_EQ(readFile(tempPath), "old\n");
    EXPECT_TRUE(temp->isModified());
    EXPECT_TRUE(ui.asked.isEmpty());
}

// One modified document is closed twice, first with the question and then without it; the count of
// questions tells the two ways apart.
TEST_F(AppServicesTest, CloseAllAsksUnlessTold)
{
    CZnDoc *a = mgr().newDocument();
    STextPos at(1, 0);
    a->engine()->insertText(at, "text");
    a->setModifiedFlag(true);
    // Cancel keeps everything open.
    ui.answer = EDocAnswer::Cancel;
    // A cancelled walk reports false, after one question for the one modified document.
    EXPECT_FALSE(app()->closeAllDocuments(false));
    EXPECT_EQ(mgr().documents().size(), 1u);
    EXPECT_EQ(ui.asked.size(), 1);
    // Without a prompt everything goes, modified or not.
    EXPECT_TRUE(app()->closeAllDocuments(true));
    QApplication::processEvents();
    EXPECT_TRUE(app()->noDocumentsOpen());
    // Still 1, the question from the cancelled attempt: the close without a prompt added none.
    EXPECT_EQ(ui.asked.size(), 1);
}

// Goes through the ways a path or a type hint can lead to a document. Each step checks the
// returned object or the number of open documents, so one opened by mistake is noticed.
TEST_F(AppServicesTest, NewDocumentsForAPath)
{
    // A path already open is activated, not opened twice.
    const QString open = writeFile("new/open.txt", "x\n");
    CZnDoc *doc = mgr().openPath(open);
    EXPECT_EQ(app()->newDocumentForPath("txt", open), doc);
    EXPECT_EQ(mgr().documents().size(), 1u);

    // A binary extension makes a binary document for the path.
    const QString keepBin = gs()->strings[GS::binExt];
    gs()->strings[GS::binExt] = "bin,dat";
    const QString binPath = testAppDir()->filePath("new/image.bin");
    QObject *bin = app()->newDocumentForPath("bin", binPath);
    gs()->strings[GS::binExt] = keepBin;
    auto *binDoc = qobject_cast<CBinDoc *>(bin);
    ASSERT_TRUE(binDoc);
    EXPECT_EQ(binDoc->pathName(), binPath);
    // Another file that does not exist yet is another document.
    gs()->strings[GS::binExt] = "bin,dat";
    QObject *bin2 = app()->newDocumentForPath("dat", testAppDir()->filePath("new/other.dat"));
    gs()->strings[GS::binExt] = keepBin;
    ASSERT_TRUE(qobject_cast<CBinDoc *>(bin2));
    EXPECT_NE(bin2, bin);
    // The extension list is back at its earlier value here. The path already has an open document,
    // and that same object must come back rather than a second one.
    EXPECT_EQ(app()->newDocumentForPath("bin", binPath), bin);

    // A hint alone names the type of an untitled document.
    auto *c = qobject_cast<CZnDoc *>(app()->newDocumentForPath("c", QString()));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->pathName().isEmpty());
    // The settings object itself is compared, not its contents: the document must use the very
    // object that the manager holds for the extension.
    EXPECT_EQ(c->typeSettings(), app()->getTypeSettingsMgr()->typeSettingsForExt("c"));

    // The question for a missing file: quiet, No, Yes.
    const QString missing = testAppDir()->filePath("new/missing.cpp");
    const size_t before = mgr().documents().size();
    EXPECT_TRUE(app()->fileExistsOrOfferCreate(open, false));
    // The second argument asks for quiet: a missing file is reported as false and no question is
    // put.
    EXPECT_FALSE(app()->fileExistsOrOfferCreate(missing, true));
    EXPECT_TRUE(ui.asked.isEmpty());
    ui.answer = EDocAnswer::No;
    EXPECT_FALSE(app()->fileExistsOrOfferCreate(missing, false));
    ASSERT_EQ(ui.asked.size(), 1);
    EXPECT_EQ(ui.asked.front(), QStringLiteral("'%1' は存在しません。新規作成しますか?").arg(missing));
    EXPECT_EQ(mgr().documents().size(), before);
    ui.answer = EDocAnswer::Yes;
    // The result is false even after Yes, because it tells whether the file was there, not whether
    // a document was made. The new document exists only in memory: nothing is on disk until it is
    // saved, so it has to be looked up through the manager.
    EXPECT_FALSE(app()->fileExistsOrOfferCreate(missing, false));
    EXPECT_FALSE(QFile::exists(missing));
    CZnDoc *made = mgr().findOpenDocument(missing);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->typeSettings(), app()->getTypeSettingsMgr()->typeSettingsForExt("cpp"));
}

// Uses two documents of different types, so that a change meant for one type can be seen to leave
// the other alone.
TEST_F(AppServicesTest, SettingsReachEveryDocument)
{
    CZnDoc *a = mgr().openPath(writeFile("set/a.txt", "x\n"));
    CZnDoc *c = mgr().openPath(writeFile("set/b.c", "int x;\n"));
    ASSERT_TRUE(a && c);
    // The change counts serve as a meter: reapplying the settings raises a document's count by
    // exactly one, and an untouched document keeps its count.
    const int aCount = a->engine()->changeCount(), cCount = c->engine()->changeCount();
    // Only the documents of the given type.
    app()->reapplySettingsToDocuments(c->typeSettings(), true);
    EXPECT_EQ(a->engine()->changeCount(), aCount);
    EXPECT_EQ(c->engine()->changeCount(), cCount + 1);
    EXPECT_TRUE(c->outlineFullRebuild);
    EXPECT_FALSE(a->outlineFullRebuild);
    // A null type reaches both documents. The second argument ends up in outlineFullRebuild: c got
    // true from the call before and must now hold false, which shows that the value is overwritten
    // and not merely switched on.
    app()->reapplySettingsToDocuments(nullptr, false);
    EXPECT_EQ(a->engine()->changeCount(), aCount + 1);
    EXPECT_FALSE(c->outlineFullRebuild);

    // A type taken from the extension is looked up again; one chosen by name stays.
    CTypeSettings *cType = c->typeSettings();
    CTypeSettings *txtType = a->typeSettings();
    // Were both types the same object, the checks below would pass without proving anything.
    ASSERT_NE(cType, txtType);
    // The document keeps its .txt path but has its type chosen by name, so it must still have the
    // C type after the reassignment.
    ASSERT_TRUE(a->setDocumentType(cType->name));
    // Sets a wrong type directly on the engine, without a choice by name. The reassignment must
    // therefore go back to the extension and restore the C type.
    c->engine()->setTypeSettings(txtType, false);
    app()->reassignTypeSettings();
    EXPECT_EQ(c->typeSettings(), cType);
    EXPECT_EQ(a->typeSettings(), cType);
}

TEST_F(AppServicesTest, PaperSizeOfThePrinterDefaults)
{
    struct SCase {
        std::optional<QSizeF> paper;  // millimetres
        int orientation;
        int width, height;
    };
    // Results are in tenths of a millimetre: 210 by 297 becomes 2100 by 2970. Orientation 2 is
    // landscape and swaps width and height. With no paper, or one with a zero side, the size falls
    // back to 2003 by 2873, which is swapped in the same way.
    const SCase cases[] = {
        {std::nullopt, 1, 2003, 2873},
        {std::nullopt, 2, 2873, 2003},
        {QSizeF(210, 297), 1, 2100, 2970},
        {QSizeF(210, 297), 2, 2970, 2100},
        {QSizeF(0, 297), 1, 2003, 2873},
    };
    for (const SCase &c : cases) {
        // Stands in for the system's printer, so the result doesn't depend on the machine. It
        // refers to the current row, which is why it is removed after the loop.
        app()->defaultPrinterPaper = [&c] { return c.paper; };
        app()->loadPrinterDefaults();
        // Set after the defaults are loaded, so that the row's orientation is the one in force
        // when the size is read.
        app()->setPrintOrientation(c.orientation);
        EXPECT_EQ(app()->isLandscape(), c.orientation == 2);
        int w = 0, h = 0;
        EXPECT_TRUE(app()->getPaperSize(w, h));
        EXPECT_EQ(QSize(w, h), QSize(c.width, c.height));
    }
    app()->setPrintOrientation(1);
    app()->defaultPrinterPaper = nullptr;
}

TEST_F(AppServicesTest, ResetOfTheStoredSettings)
{
    QSettings &reg = CProfileStore::instance().registry();
    // Stores values at several depths below Settings and one outside it, to show that the reset
    // takes the whole tree and nothing beside it.
    auto fill = [&] {
        reg.setValue("Settings/CPP/tabWidth", 4);
        reg.setValue("Settings/CPP/Keys/deep", 1);
        reg.setValue("Settings/version", 7);
        reg.setValue("Other/kept", 1);
    };
    struct SCase {
        EDocAnswer answer;
        bool filled;
        bool gone;
        QStringList told;
    };
    // Anything but Yes leaves the values alone and gives no message. In the last row nothing was
    // stored: the keys count as gone because they never existed, and the user is told that the
    // deletion failed.
    const SCase cases[] = {
        {EDocAnswer::No, true, false, {}},
        {EDocAnswer::Cancel, true, false, {}},
        {EDocAnswer::Yes, true, true, {"セッティング情報を削除しました。"}},
        {EDocAnswer::Yes, false, true, {"セッティング情報の削除に失敗しました。"}},
    };
    for (const SCase &c : cases) {
        // Rows answered with No or Cancel leave their values behind, so each row starts by
        // clearing the tree itself.
        reg.remove("Settings");
        if (c.filled)
            fill();
        ui.answer = c.answer;
        ui.asked.clear();
        ui.told.clear();
        app()->resetRegistrySettings();
        EXPECT_EQ(ui.asked, QStringList{"レジストリのセッティング情報を削除します。\nいいですか？"});
        EXPECT_EQ(ui.told, c.told);
        EXPECT_EQ(!reg.contains("Settings/CPP/tabWidth"), c.gone);
        EXPECT_EQ(!reg.contains("Settings/version"), c.gone);
        // This holds in the last row too, which stores nothing: the value is still there from the
        // rows before, since only Settings is cleared between them.
        EXPECT_TRUE(reg.contains("Other/kept"));
    }
    reg.remove("Other");
}

// Compares the two ways of setting the pattern. Both remember the text, join the history and
// switch the highlight on, but only the plain one clears highlightAllMatches.
TEST_F(AppServicesTest, ProgramWideSearchPattern)
{
    struct SCase {
        bool compiled;
        const char *text;
        uint32_t flags;
        bool forcedBefore, forcedAfter;
        bool regex;
    };
    // Bit 1 of the flags marks a regular expression. The two compiled rows start with
    // highlightAllMatches once on and once off and expect it unchanged; the plain rows start with
    // it on and expect it off.
    const SCase cases[] = {
        {false, "plain", 0, true, false, false},
        {false, "a.*b", 1, true, false, true},
        {true, "word", 0, true, true, false},
        {true, "x+", 1, false, false, true},
    };
    for (const SCase &c : cases) {
        app()->highlightAllMatches = c.forcedBefore;
        // Switched off before each call, so that the check below proves that the call itself
        // switched it on.
        app()->searchHighlight = false;
        if (c.compiled)
            app()->setSearchPatternCompiled(c.text, c.flags);
        else
            app()->setSearchPattern(c.text, c.flags & 1);
        EXPECT_EQ(app()->highlightAllMatches, c.forcedAfter) << c.text;
        EXPECT_EQ(app()->lastSearchText, c.text);
        EXPECT_EQ(app()->lastSearchIsRegex, c.regex) << c.text;
        EXPECT_TRUE(app()->searchHighlight);
        // Entry 0 is the newest, so each text must be at the front right after its own search.
        EXPECT_EQ(app()->findHistory.getAt(0), c.text);
        if (c.compiled) {
            EXPECT_EQ(programSearchPattern().patternText(), c.text);
        }
    }
    // An empty text joins no history.
    app()->setSearchPattern("", false);
    EXPECT_EQ(app()->findHistory.getAt(0), "x+");
}

TEST_F(AppServicesTest, RegistryTreesGoDeepestFirst)
{
    QSettings &reg = CProfileStore::instance().registry();
    struct SCase {
        QString parent, name;
        bool result;
        QStringList gone, kept;
    };
    // Tree/AB shares its first letter with Tree/A but is another key and must stay. An empty name
    // is refused; taken as the parent itself, it would delete all of Tree. With an empty parent
    // the name is looked up at the top level.
    const SCase cases[] = {
        {"Tree", "A", true, {"Tree/A/x", "Tree/A/B/y", "Tree/A/B/C/z"}, {"Tree/AB/w", "Tree/v"}},
        {"Tree", "Missing", false, {}, {"Tree/A/x", "Tree/AB/w"}},
        {"Tree", "", false, {}, {"Tree/A/x", "Tree/v"}},
        {"", "Tree", true, {"Tree/A/x", "Tree/AB/w", "Tree/v"}, {"Outside/u"}},
    };
    for (const SCase &c : cases) {
        // The keys are stored anew for each row, because a successful row has deleted some of
        // them.
        reg.remove("Tree");
        for (const char *k : {"Tree/A/x", "Tree/A/B/y", "Tree/A/B/C/z", "Tree/AB/w", "Tree/v", "Outside/u"})
            reg.setValue(k, 1);
        EXPECT_EQ(deleteRegistryTree(c.parent, c.name), c.result) << c.parent.toStdString() << c.name.toStdString();
        for (const QString &k : c.gone)
            EXPECT_FALSE(reg.contains(k)) << k.toStdString();
        for (const QString &k : c.kept)
            EXPECT_TRUE(reg.contains(k)) << k.toStdString();
    }
    reg.remove("Tree");
    reg.remove("Outside");
}

// The application passes popup requests on to a layer that can be set and removed; without one,
// the answer is false.
TEST_F(AppServicesTest, PopupsAndPreviewsWithoutAndWithTheirOwners)
{
    // Without the completion layer there is nothing to prepare or close.
    app()->setCompletionPopups(nullptr);
    EXPECT_FALSE(app()->prepareCompletionPopup(nullptr));
    EXPECT_FALSE(app()->closeCompletionPopup());
    EXPECT_FALSE(app()->closeArgListWnd());
    // Keeps the widget it was given, to show that the request arrives with its owner unchanged.
    struct SPopups final : IAppCompletionPopups {
        QWidget *owner = nullptr;
        bool prepareCompletionPopup(QWidget *w) override
        {
            owner = w;
            return true;
        }
        bool closeCompletionPopup() override { return true; }
        bool closeArgListWnd() override { return false; }
    } popups;
    QWidget *const &owner = popups.owner;
    app()->setCompletionPopups(&popups);
    QWidget someOwner;
    EXPECT_TRUE(app()->prepareCompletionPopup(&someOwner));
    EXPECT_EQ(owner, &someOwner);
    EXPECT_TRUE(app()->closeCompletionPopup());
    EXPECT_FALSE(app()->closeArgListWnd());
    app()->setCompletionPopups(nullptr);

    // No preview open: none to report, none to close.
    EXPECT_FALSE(app()->closePrintPreviews(false));
    EXPECT_FALSE(app()->closePrintPreviews(true));

    auto *ticker = new QWidget;
    app()->keyTicker = ticker;
    // Releasing clears the application's pointer but leaves the widget alive. The test still owns
    // it and deletes it below; were the widget destroyed by the release, that would be a second
    // delete.
    app()->releaseKeyTicker();
    EXPECT_TRUE(app()->keyTicker.isNull());
    delete ticker;
}

TEST_F(AppServicesTest, RecentFileSlotsAndOutlineBarFocus)
{
    CZRecentFileList &list = recentFileList();
    // The recent list is shared by the whole application, so its entries are set aside here and
    // put back after the checks.
    const QStringList saved = list.entries();
    list.clear();
    const QString a = writeFile("slots/a.txt", "a\n"), b = writeFile("slots/b.txt", "b\n");
    list.add(a);
    list.add(b);
    // Slot 0 holds the file added last, so b comes before a. A number past the end or below zero
    // gives an empty path.
    const struct {
        int n;
        QString path;
    } slots[] = {{0, b}, {1, a}, {2, QString()}, {-1, QString()}};
    for (const auto &s : slots)
        EXPECT_EQ(app()->recentFileSlot(s.n), s.path) << s.n;
    list.clear();
    // Each added entry goes to the front, so they are put back from the oldest to the newest. With
    // x before y in the saved list, y is added first and then x, which gives x, y again.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        list.add(*it);

    // The outline bar takes the focus; the active view is then the frame of
    // its selected item.
    CMainFrame *f = app()->mainFrame();
    ASSERT_TRUE(f);
    CZnDoc *doc = mgr().openPath(a);
    ASSERT_TRUE(doc);
    f->show();
    f->activateWindow();
    // Activation and focus changes arrive as events; without this step the active view and the
    // focus could still be the old ones.
    QApplication::processEvents();
    // Taken while the text window has the focus, as the value that the outline bar's selected item
    // must lead back to.
    const QWidget *fromFrame = app()->getActiveView();
    ASSERT_TRUE(fromFrame);
    EXPECT_FALSE(app()->isOutlineBarFocused());
    ASSERT_TRUE(app()->showAndFocusOutlineBar());
    QApplication::processEvents();
    EXPECT_TRUE(f->outlineBar()->isVisible());
    auto *tree = qobject_cast<COutlineBar *>(f->outlineBar());
    ASSERT_TRUE(tree);
    ASSERT_TRUE(app()->isOutlineBarFocused());
    QTreeWidgetItem *item = tree->findFrameItem(fromFrame);
    ASSERT_TRUE(item);
    tree->selectItemQuietly(item);
    EXPECT_EQ(app()->getActiveView(), fromFrame);
    tree->selectItemQuietly(item->parent());
    EXPECT_EQ(app()->getActiveView(), nullptr);  // a folder item holds no view
}

// A document made for a file not yet on disk is modified when its new-file
// template filled it, and only then; a project hint makes a project
// document through the projects' hook (none without it).
TEST_F(AppServicesTest, NewDocumentsFromATemplateAndForAProject)
{
    // With this setting on, the template is looked for in the folder of the new file: .template.zq
    // beside made.zq. There is none for zr, so the second document shows the result without a
    // template.
    const bool keep = gs()->bools[GB::templateSrcCrntdir];
    gs()->bools[GB::templateSrcCrntdir] = true;
    writeFile("tmpl/.template.zq", "header of a new file\n");
    auto *filled = qobject_cast<CZnDoc *>(app()->newDocumentForPath("zq", testAppDir()->filePath("tmpl/made.zq")));
    auto *plain = qobject_cast<CZnDoc *>(app()->newDocumentForPath("zr", testAppDir()->filePath("tmpl/made.zr")));
    // Put back before the assertions, so that a failure can't leave the setting changed for other
    // tests.
    gs()->bools[GB::templateSrcCrntdir] = keep;
    ASSERT_TRUE(filled);
    ASSERT_TRUE(plain);
    EXPECT_EQ(filled->engine()->text(), "header of a new file\n");
    EXPECT_TRUE(filled->isModified());
    EXPECT_TRUE(plain->isEmpty());
    EXPECT_FALSE(plain->isModified());

    const size_t before = mgr().documents().size();
    const QString project = testAppDir()->filePath("tmpl/work.prj");
    EXPECT_EQ(app()->newDocumentForPath("prj", project), nullptr);
    EXPECT_EQ(mgr().documents().size(), before);
    QString asked;
    // A bare object is enough, since only its address is compared with the result.
    QObject made;
    app()->newProjectDocument = [&](const QString &path) {
        asked = path;
        return &made;
    };
    // The hint is in capitals here, so its case must not matter. The hook gets the path as it was
    // given, and its object doesn't join the manager's list of documents.
    EXPECT_EQ(app()->newDocumentForPath("PRJ", project), &made);
    // The hook refers to local variables and must not outlive them.
    app()->newProjectDocument = nullptr;
    EXPECT_EQ(asked, project);
    EXPECT_EQ(mgr().documents().size(), before);
}

// While an incremental romaji search runs, the program-wide pattern looks for
// the search's words; otherwise the caller's pattern stays.
TEST_F(AppServicesTest, IncrementalSearchWordsReachThePattern)
{
    CViEngine *vi = app()->viEngine();
    ASSERT_TRUE(vi);
    const QString line = QStringLiteral("xx 感じ kanji");
    // Gives the offset of the first match in UTF-16 units from the start of the line, or -1
    // without one. In this line 感じ starts at 3, after "xx ", and kanji at 6.
    auto foundAt = [&] {
        CSearchPattern &p = programSearchPattern();
        return p.find(line.constData(), line.constData() + line.size(), line.constData())
                   ? int(p.matchBegin - reinterpret_cast<const char16_t *>(line.constData()))
                   : -1;
    };
    programSearchPattern().setPattern(QStringLiteral("kanji"), 0);
    // The words are present in both halves of the test, so only the active flag can change the
    // result. 漢字 doesn't occur in the line; a match at 3 therefore comes from the second word.
    vi->romajiWords = {QStringLiteral("漢字"), QStringLiteral("感じ")};
    vi->incSearchActive = false;
    app()->setSearchPattern("kanji", false);
    EXPECT_EQ(foundAt(), 6);
    vi->incSearchActive = true;
    app()->setSearchPattern("kanji", false);
    // The engine is shared with the other tests, so the search state is reset before the check.
    // The pattern took over the words when it was set and still finds them.
    vi->incSearchActive = false;
    vi->romajiWords.clear();
    EXPECT_EQ(foundAt(), 3);
}

// A menu with items rebuilds the bar from its popups; one without items
// changes nothing.
TEST_F(AppServicesTest, UserMenuRebuildsTheBar)
{
    CMainFrame *f = getMainFrame();
    ASSERT_TRUE(f);
    auto titles = [f] {
        QStringList out;
        for (QAction *a : f->menuBar()->actions())
            out << a->text();
        return out;
    };
    const QStringList before = titles();
    ASSERT_FALSE(before.isEmpty());
    app()->applyUserMenu(CUserMenu());
    EXPECT_EQ(titles(), before);

    // A copy of the menu in force, used both as the source of the changed menu and to restore the
    // bar at the end.
    CUserMenu menu = app()->userMenu();
    CUserMenu changed;
    // The change goes through the menu's text form: written out, one title replaced, read back.
    // The reading must succeed, or the bar would be rebuilt from an incomplete menu.
    ASSERT_TRUE(changed.readMenuFileText(
        menu.menuFileText().replace(QStringLiteral("\"ファイル\""), QStringLiteral("\"Zfile\""))));
    app()->applyUserMenu(changed);
    // Only the start is compared, so that anything following the name in the title doesn't matter.
    EXPECT_TRUE(titles().front().startsWith(QStringLiteral("Zfile"))) << titles().front().toStdString();
    app()->applyUserMenu(menu);
    EXPECT_EQ(titles(), before);
}

// A member's mark: letters and digits are kept, anything else clears it.
TEST(ProjectDoc, MemberMarks)
{
    CProjectDoc p;
    // The last row is the hiragana あ, a letter by Unicode's reckoning, yet it is cleared like a
    // space or a sign.
    const struct {
        QChar mark;
        QChar kept;
    } rows[] = {{u'a', u'a'}, {u'Z', u'Z'}, {u'7', u'7'}, {u' ', QChar()}, {u'#', QChar()}, {u'\u3042', QChar()}};
    for (const auto &r : rows) {
        // A valid mark is set first, so that an empty result means the second call cleared it and
        // not that no mark was ever there.
        p.setMemberMark(QStringLiteral("src/a.c"), u'q');
        p.setMemberMark(QStringLiteral("src/a.c"), r.mark);
        EXPECT_EQ(p.memberMark(QStringLiteral("src/a.c")), r.kept) << int(r.mark.unicode());
    }
}
