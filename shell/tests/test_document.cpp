// Text documents against real files: open, save, Save As in another code
// and newline, reload in another code, write-protected files, templates.
#include "dochooksspy.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "engine/profile.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_select.h"
#include "settings/globalsettings.h"
#include "settings/typesettingsmgr.h"
#include "document/docregistry.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "document/docenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace {

// Answers questions and the save dialog from queues and records what was asked.
class CFakeDocUi : public IDocUi {
public:
    // Answers from the front of the queue and takes each answer out, so a test has to queue its
    // answers in the order the questions will come.
    EDocAnswer ask(const QString &text) override
    {
        // Recorded before the queue is looked at, so a question that no test prepared for still
        // shows up in asked.
        asked << text;
        // An unplanned question gets Cancel instead of stopping the run.
        if (answers.empty())
            return EDocAnswer::Cancel;
        const EDocAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const QString &text) override { messages << text; }
    // Keeps a copy of every request, so a test can check afterwards what the dialog would have
    // proposed, and how often it was shown.
    SSaveDialogResult saveDialog(const SSaveDialogRequest &req) override
    {
        requests.push_back(req);
        // With nothing queued the result is default-constructed; SaveAsOntoAnOpenDocumentsFile
        // uses this as the cancelled second dialog.
        if (dialogs.empty())
            return {};
        SSaveDialogResult r = dialogs.front();
        dialogs.pop_front();
        return r;
    }
    void setClipboardText(const QString &text) override { clipboard = text; }

    // Both queues belong to the fixture, so leftovers last until the test ends. Assigning to a
    // queue drops them, while push_back adds behind them.
    std::deque<EDocAnswer> answers;
    std::deque<SSaveDialogResult> dialogs;
    std::vector<SSaveDialogRequest> requests;
    QStringList asked, messages;
    QString clipboard;
};

// Passes the type queries of the documents on to a real CTypeSettingsMgr, so the tests run with
// the type map that loadTypeMap() sets up.
class CMgrTypes : public IDocTypeProvider {
public:
    CTypeSettings *typeByName(const QString &name) override { return mgr.typeSettings(name); }
    CTypeSettings *typeForExt(const QString &ext) override { return mgr.typeSettingsForExt(ext); }
    bool typeDefined(const QString &name) override { return mgr.isTypeDefined(name); }
    QString typeNameOfExt(const QString &ext) override
    {
        // typeOfExt() reports success by its return value and the name through t; on failure t is
        // ignored and an empty name goes back.
        QString t;
        return mgr.typeOfExt(ext, t) ? t : QString();
    }
    CTypeSettingsMgr mgr;
};

// A file that can't be opened gives a marker text, not an empty array, so a missing file can't
// pass for an empty one in a comparison.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Replaces any earlier content. The file is closed when f goes out of scope, so the bytes are
// written out before the caller opens the path. ASSERT_TRUE needs a void function and leaves just
// this one; the calling test runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Three characters in six bytes here and in nine bytes of UTF-8 below, so the two arrays can't be
// mistaken for each other in the byte comparisons.
const QByteArray kSjisNihongo("\x93\xfa\x96\x7b\x8c\xea");  // 日本語 in Shift_JIS
const QByteArray kUtf8Nihongo("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");

// Gives each test a temporary folder, a fake user interface and reset global settings. The type
// provider is the one thing shared by all tests of the suite.
class DocumentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so that the folder with the two ini files outlives this function and stays there
        // for every test.
        static QTemporaryDir profileDir;
        CProfileStore::instance().useFiles(profileDir.filePath("profile.ini"), profileDir.filePath("registry.ini"));
        // Created once and kept until the process ends; a test that changed a type's settings
        // would change them for the tests after it.
        types = new CMgrTypes;
        types->mgr.loadTypeMap();
    }
    // Documents reach the user interface, the type provider and the environment through globals,
    // so these have to be in place before a test creates its first document.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setDocUi(&ui);
        setDocTypeProvider(types);
        // Clears flags an earlier test may have left set, such as openReadOnly, modalPrompt or
        // requestedTypeName, even if that test stopped halfway.
        docEnv() = SDocEnvironment();
        // Just the path is set; NewFileTemplates creates the folder itself.
        docEnv().programDir = dir.path() + "/prog/";
        gs()->resetToDefaults();
    }
    void TearDown() override
    {
        // ui is a member of the fixture and dies right after TearDown, so the global pointer must
        // be cleared first. Documents local to a test body are already gone by now.
        setDocUi(nullptr);
        setDocTypeProvider(nullptr);
    }
    static CGlobalSettings *gs() { return globalSettingsInstance(); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Uses EXPECT_TRUE because ASSERT_TRUE can't be used in a function that returns a value; the
    // document comes back even if opening failed.
    std::unique_ptr<CZnDoc> open(const QString &name)
    {
        auto doc = std::make_unique<CZnDoc>();
        EXPECT_TRUE(doc->onOpenDocument(path(name))) << name.toStdString();
        return doc;
    }
    static void insertAtStart(CZnDoc &doc, const QString &text)
    {
        // Lines count from 1 and offsets from 0, so (1, 0) is the very start of the text.
        STextPos p(1, 0);
        ASSERT_TRUE(doc.engine()->insertText(p, text));
    }
    // Builds the result of a confirmed save dialog. The file name is taken relative to the test's
    // folder and may contain a subfolder, as in "newdir/untitled".
    SSaveDialogResult dialog(const QString &file, int code, int newline, bool change, bool bom = false)
    {
        SSaveDialogResult r;
        r.ok = true;
        r.path = path(file);
        r.charCode = code;
        r.newlineCode = newline;
        r.changeNewlines = change;
        r.bom = bom;
        return r;
    }

    // A new folder for every test, removed together with the fixture.
    QTemporaryDir dir;
    CFakeDocUi ui;
    static CMgrTypes *types;
};
CMgrTypes *DocumentTest::types = nullptr;

TEST_F(DocumentTest, OpensFilesWithTheirCodeNewlineTitleAndType)
{
    writeBytes(path("a.txt"), "hello\n" + kUtf8Nihongo + "\n");
    // The name has two dots: the title keeps all of it, while the type comes from the last
    // extension, cpp.
    writeBytes(path("b.sjis.cpp"), kSjisNihongo + "\r\nint x;\r\n");
    auto a = open("a.txt");
    auto b = open("b.sjis.cpp");
    EXPECT_EQ(a->engine()->charCode(), CharCodeUtf8);
    EXPECT_EQ(a->engine()->newlineCode(), NewlineLf);
    EXPECT_EQ(b->engine()->charCode(), CharCodeSjis);
    EXPECT_EQ(b->engine()->newlineCode(), NewlineCrLf);
    // lineString() returns the decoded text with the line's own newline still attached.
    EXPECT_EQ(b->engine()->lineString(1), QString::fromUtf8(kUtf8Nihongo) + "\r\n");
    EXPECT_EQ(a->title(), "a.txt");
    EXPECT_EQ(b->title(), "b.sjis.cpp");
    EXPECT_EQ(a->typeName(), "TXT");
    EXPECT_EQ(b->typeName(), "CPP");
    EXPECT_FALSE(a->isModified());
    EXPECT_EQ(a->getDirectory(), QDir(dir.path()).absolutePath() + "/");
    // Each document has its own id in the registry.
    EXPECT_EQ(CDocRegistry::instance().find(a->id()), a.get());
    // The id is read while the document still exists; after reset() the registry must no longer
    // find it.
    const quint64 id = b->id();
    b.reset();
    EXPECT_EQ(CDocRegistry::instance().find(id), nullptr);
}

TEST_F(DocumentTest, SaveKeepsCodeAndNewlines)
{
    writeBytes(path("s.txt"), kSjisNihongo + "\r\nline\r\n");
    auto doc = open("s.txt");
    insertAtStart(*doc, "x");
    EXPECT_TRUE(doc->isModified());
    EXPECT_TRUE(doc->onCommand(ID_FILE_SAVE));  // Save
    EXPECT_FALSE(doc->isModified());
    // The added x is the sole difference: neither the Shift_JIS bytes nor the CRLF pairs were
    // converted.
    EXPECT_EQ(readBytes(path("s.txt")), "x" + kSjisNihongo + "\r\nline\r\n");
    EXPECT_TRUE(ui.asked.isEmpty());
    // Unmodified with a path: nothing is written.
    QFile::remove(path("s.txt"));
    // The file was removed just before, so any write would bring it back. The save still reports
    // success.
    EXPECT_TRUE(doc->doFileSave());
    EXPECT_FALSE(QFile::exists(path("s.txt")));
}

TEST_F(DocumentTest, SaveAsInAnotherCodeAndNewline)
{
    writeBytes(path("u.txt"), kUtf8Nihongo + "\nabc\n");
    auto doc = open("u.txt");
    // One document goes through all the cases, so each Save As starts from the path and code the
    // case before left behind.
    struct {
        const char *file;
        int code, newline;
        bool change, bom;
        // The UTF-16 case contains zero bytes, so its length has to be given: 2 for the byte order
        // mark, 6 for the three characters, 2 for CR, 6 for abc and 2 for the last CR make 18.
        QByteArray bytes;
    } cases[] = {
        {"o1.txt", 1, 0, true, false, kSjisNihongo + "\r\nabc\r\n"},
        {"o2.txt", 2, 1, true, false, QByteArray("\xc6\xfc\xcb\xdc\xb8\xec\nabc\n")},
        {"o3.txt", 4, 2, true, true, QByteArray("\xff\xfe\xe5\x65\x2c\x67\x9e\x8a\r\0a\0b\0c\0\r\0", 18)},
        // Without the change flag each line keeps the newline it has.
        {"o4.txt", 6, 0, false, false, kUtf8Nihongo + "\nabc\n"},
    };
    for (const auto &c : cases) {
        ui.dialogs.push_back(dialog(c.file, c.code, c.newline, c.change, c.bom));
        doc->onFileSaveAs();
        EXPECT_EQ(readBytes(path(c.file)), c.bytes) << c.file;
        EXPECT_EQ(doc->pathName(), path(c.file));
        EXPECT_EQ(doc->title(), c.file);
        EXPECT_EQ(doc->engine()->charCode(), c.code);
        // The chosen newline becomes the document's setting even without the change flag: o4.txt
        // sets 0, the value that wrote CRLF in o1.txt, yet its lines are written with LF.
        EXPECT_EQ(doc->engine()->newlineCode(), c.newline);
    }
    // The original is untouched; the document's lines keep their own newlines.
    EXPECT_EQ(readBytes(path("u.txt")), kUtf8Nihongo + "\nabc\n");
    // The first request was made before any case had moved the document, so it shows the path,
    // code and newline found on opening.
    EXPECT_EQ(ui.requests.front().proposedName, path("u.txt"));
    EXPECT_EQ(ui.requests.front().charCode, CharCodeUtf8);
    EXPECT_EQ(ui.requests.front().newlineCode, NewlineLf);
    // The dialog is told not to ask about overwriting; the document asks that itself, as
    // SaveAsOverAnExistingFileAsksFirst shows.
    EXPECT_FALSE(ui.requests.front().overwritePrompt);
}

TEST_F(DocumentTest, SaveAsOverAnExistingFileAsksFirst)
{
    writeBytes(path("u.txt"), "new\n");
    writeBytes(path("old.txt"), "old\n");
    auto doc = open("u.txt");
    // Both refusals must leave the file and the document's path alone, so the second pass starts
    // from the same state as the first.
    for (EDocAnswer a : {EDocAnswer::No, EDocAnswer::Cancel}) {
        ui.dialogs.push_back(dialog("old.txt", 6, 1, false));
        ui.answers.push_back(a);
        doc->onFileSaveAs();
        EXPECT_EQ(readBytes(path("old.txt")), "old\n");
        EXPECT_EQ(doc->pathName(), path("u.txt"));
    }
    EXPECT_EQ(ui.asked.last(), QStringLiteral("%1 は既に存在します。\r\n上書きしますか？").arg(path("old.txt")));
    ui.dialogs.push_back(dialog("old.txt", 6, 1, false));
    ui.answers.push_back(EDocAnswer::Yes);
    doc->onFileSaveAs();
    EXPECT_EQ(readBytes(path("old.txt")), "new\n");
    EXPECT_EQ(doc->pathName(), path("old.txt"));
}

TEST_F(DocumentTest, SaveAsOntoAnOpenDocumentsFile)
{
    writeBytes(path("u.txt"), "u\n");
    writeBytes(path("v.txt"), "v\n");
    auto doc = open("u.txt");
    auto other = open("v.txt");
    struct SOpen final : CDocAppHooksSpy {
        CZnDoc *other = nullptr;
        CZnDoc *findOpenDocument(const QString &p, CZnDoc *self) override
        {
            // Asks for the other document's current path and leaves out the document that is
            // saving, so a document never collides with itself.
            return p == other->pathName() && self != other ? other : nullptr;
        }
    } hooks;
    // Must be set before the save, because findOpenDocument() uses the pointer without a null
    // check.
    hooks.other = other.get();
    // Overwrite: Yes; open elsewhere: No shows the dialog again, then Cancel there.
    ui.dialogs.push_back(dialog("v.txt", 6, 1, false));
    ui.answers = {EDocAnswer::Yes, EDocAnswer::No};
    doc->onFileSaveAs();
    EXPECT_EQ(ui.requests.size(), 2u);
    // The second dialog starts from the name just picked, not from the document's own u.txt.
    EXPECT_EQ(ui.requests[1].proposedName, path("v.txt"));
    EXPECT_EQ(ui.asked.last(), QStringLiteral("指定されたファイル名は既にオープンされています。よろしいですか？"));
    EXPECT_EQ(readBytes(path("v.txt")), "v\n");
}

TEST_F(DocumentTest, ReloadInAnotherCode)
{
    // The bytes on disk stay the same through the whole test; what changes is the code they are
    // read in.
    writeBytes(path("r.txt"), kUtf8Nihongo + "\n");
    gs()->enums[GE::defaultCharCode] = 0;
    auto doc = open("r.txt");
    ASSERT_EQ(doc->engine()->charCode(), CharCodeUtf8);
    // As Shift_JIS the same bytes read as other characters.
    EXPECT_TRUE(doc->reloadWithEncoding(CharCodeSjis));
    EXPECT_EQ(doc->engine()->charCode(), CharCodeSjis);
    EXPECT_NE(doc->engine()->lineString(1), QString::fromUtf8(kUtf8Nihongo) + "\n");
    // The command takes the same route as the direct call, and as the document is unmodified no
    // question comes up.
    EXPECT_TRUE(doc->onCommand(ID_FILE_RELOAD_UTF8));  // reload UTF-8
    EXPECT_EQ(doc->engine()->charCode(), CharCodeUtf8);
    EXPECT_EQ(doc->engine()->lineString(1), QString::fromUtf8(kUtf8Nihongo) + "\n");

    // A modified document asks; only Yes reloads.
    insertAtStart(*doc, "x");
    ui.answers = {EDocAnswer::No};
    // A refused reload returns false and leaves the typed x in place.
    EXPECT_FALSE(doc->reloadWithEncoding(0));
    EXPECT_EQ(ui.asked.last(),
              QStringLiteral("この文書は編集されています。\r\n編集が無効になりますが、再ロードしますか？"));
    EXPECT_TRUE(doc->engine()->lineString(1).startsWith("x"));
    ui.answers = {EDocAnswer::Yes};
    EXPECT_TRUE(doc->reloadWithEncoding(0));
    EXPECT_FALSE(doc->isModified());
    EXPECT_FALSE(doc->engine()->lineString(1).startsWith("x"));

    // Without a path.
    CZnDoc untitled;
    // With no path there is nothing to read again, so the call fails with a message instead of a
    // question.
    untitled.onNewDocument();
    EXPECT_FALSE(untitled.reloadWithEncoding(0));
    EXPECT_EQ(ui.messages.last(),
              QStringLiteral("このドキュメントはファイル名を持っていないので、再ロードできません。"));
}

TEST_F(DocumentTest, FailedReloadKeepsTheText)
{
    writeBytes(path("g.txt"), "kept line\n");
    auto doc = open("g.txt");
    // Kept to compare pointers: a failed reload must leave the very same engine in the document,
    // not one with equal text.
    CEditEngine *before = doc->engine();
    CEditEngine *replaced = nullptr;
    QObject::connect(doc.get(), &CZnDoc::engineReplaced, [&](CEditEngine *e) { replaced = e; });
    // With the file gone the read fails, while the document still holds its text.
    QFile::remove(path("g.txt"));
    EXPECT_FALSE(doc->reloadWithEncoding(0));
    EXPECT_EQ(doc->engine(), before);
    EXPECT_EQ(doc->engine()->lineString(1), "kept line\n");
    EXPECT_EQ(doc->pathName(), path("g.txt"));
    EXPECT_EQ(replaced, nullptr);
    // A successful reload hands the views the new engine.
    writeBytes(path("g.txt"), "new line\n");
    EXPECT_TRUE(doc->reloadWithEncoding(0));
    EXPECT_EQ(replaced, doc->engine());
    EXPECT_EQ(doc->engine()->lineString(1), "new line\n");
    // Edits of the new engine mark the document modified.
    insertAtStart(*doc, "y");
    EXPECT_TRUE(doc->isModified());
}

TEST_F(DocumentTest, ReloadKeepsATypeChosenByName)
{
    writeBytes(path("t.txt"), "a\n");
    docEnv().requestedTypeName = "JAVA";
    auto doc = open("t.txt");
    // Cleared before the reload, so JAVA can afterwards come only from what the document itself
    // remembers.
    docEnv().requestedTypeName.clear();
    EXPECT_EQ(doc->typeName(), "JAVA");
    EXPECT_TRUE(doc->reloadWithEncoding(0));
    EXPECT_EQ(doc->typeName(), "JAVA");
    // Typed by extension: the extension decides again.
    auto plain = open("t.txt");
    EXPECT_EQ(plain->typeName(), "TXT");
    EXPECT_TRUE(plain->reloadWithEncoding(0));
    EXPECT_EQ(plain->typeName(), "TXT");
    // Setting the same path again keeps the type even with a requested name.
    docEnv().requestedTypeName = "CPP";
    // The requested name would give CPP if the type were chosen anew, so TXT shows that an
    // unchanged path leaves the type alone.
    plain->setPathName(plain->pathName());
    EXPECT_EQ(plain->typeName(), "TXT");
}

TEST_F(DocumentTest, WriteProtectedFile)
{
    writeBytes(path("p.txt"), "protected\n");
    QFile::setPermissions(path("p.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    auto doc = open("p.txt");
    EXPECT_TRUE(doc->engine()->readOnly());
    doc->engine()->setReadOnly(false);  // let an edit in, as a user who lifted the protection would
    insertAtStart(*doc, "z");
    // Protected again before saving, since doFileSave() is to meet a read-only document with a
    // pending edit.
    doc->engine()->setReadOnly(true);
    const QString question =
        QStringLiteral("%1 は書き込み禁止です。\n他のファイル名に保存しますか？").arg(path("p.txt"));
    // No and Cancel write nothing.
    for (EDocAnswer a : {EDocAnswer::No, EDocAnswer::Cancel}) {
        // Assigning a new queue leaves exactly one answer for this pass.
        ui.answers = {a};
        EXPECT_FALSE(doc->doFileSave());
        EXPECT_EQ(ui.asked.last(), question);
        EXPECT_EQ(readBytes(path("p.txt")), "protected\n");
    }
    // Yes offers another name; the document moves there and is no longer protected.
    ui.answers = {EDocAnswer::Yes};
    ui.dialogs.push_back(dialog("q.txt", 6, 1, false));
    EXPECT_TRUE(doc->doFileSave());
    EXPECT_EQ(readBytes(path("q.txt")), "zprotected\n");
    EXPECT_EQ(readBytes(path("p.txt")), "protected\n");
    EXPECT_EQ(doc->pathName(), path("q.txt"));
    EXPECT_FALSE(doc->engine()->readOnly());
}

TEST_F(DocumentTest, ReadOnlyDocumentIsNotSavedOverItself)
{
    writeBytes(path("ro.txt"), "ro\n");
    // Set just around the open. The file itself stays writable, so the refusals below come from
    // the document's own read-only state.
    docEnv().openReadOnly = true;
    auto doc = open("ro.txt");
    docEnv().openReadOnly = false;
    EXPECT_TRUE(doc->engine()->readOnly());
    // Sets the flag directly, because the read-only engine is not meant to take an edit.
    doc->setModifiedFlag(true);
    // Given its own path outright, the save fails with a message and no question; the empty path
    // further down goes through the dialog instead.
    EXPECT_FALSE(doc->doSave(path("ro.txt"), true));
    EXPECT_EQ(ui.messages.last(), QStringLiteral("書き込み禁止です。"));
    // In the dialog, picking its own path again asks before anything is written.
    ui.dialogs.push_back(dialog("ro.txt", 6, 1, false));
    ui.answers = {EDocAnswer::No};
    EXPECT_FALSE(doc->doSave(QString(), true));
    EXPECT_EQ(ui.asked.last(),
              QStringLiteral("%1 は書き込み禁止です。\n他のファイル名に保存しますか？").arg(path("ro.txt")));
    EXPECT_EQ(readBytes(path("ro.txt")), "ro\n");
}

TEST_F(DocumentTest, SavingUntitledDocumentsAndMissingFolders)
{
    // The setting is a pattern; what gets appended is its extension, so Zuno1 is proposed as
    // Zuno1.txt and untitled is saved as untitled.txt.
    gs()->strings[GS::saveDefaultExt] = "*.txt";
    CZnDoc doc;
    doc.onNewDocument();
    doc.setTitle("Zuno1");
    // An empty untitled document closes without a question; one with text asks.
    EXPECT_TRUE(doc.saveModified());
    insertAtStart(doc, "text");
    ui.answers = {EDocAnswer::Cancel};
    // False tells the caller not to go on closing; here the user cancelled.
    EXPECT_FALSE(doc.saveModified());
    EXPECT_EQ(ui.asked.last(), QStringLiteral("Zuno1 への変更を保存しますか?"));
    // Yes: the dialog proposes the title with the default extension; a name
    // typed without extension gets it; a missing folder one level deep is made.
    ui.answers = {EDocAnswer::Yes};
    ui.dialogs.push_back(dialog("newdir/untitled", 6, 1, false));
    EXPECT_TRUE(doc.saveModified());
    EXPECT_EQ(ui.requests.back().proposedName, "Zuno1.txt");
    EXPECT_EQ(ui.requests.back().title, QStringLiteral("名前を付けて保存（デフォルト拡張子：txt）"));
    EXPECT_EQ(readBytes(path("newdir/untitled.txt")), "text");
    EXPECT_EQ(doc.title(), "untitled.txt");
    // Two missing levels, or a name too long, fail with the save message
    // and the system's reason.
    for (const auto &[target, reason] : {std::pair{path("x/y/z.txt"), "ファイルまたはディレクトリが存在しません"},
                                         std::pair{path(QString(300, u'n')), "ファイル名が長すぎます"}}) {
        // The successful save cleared the flag. It is set again so that the check below can show a
        // failed save leaving it on.
        doc.setModifiedFlag(true);
        // x/y/z.txt lacks both x and y, one level more than is created. The other name has 300
        // characters, where common file systems allow 255 bytes.
        EXPECT_FALSE(doc.doSave(target, true));
        EXPECT_TRUE(ui.messages.last().startsWith(QStringLiteral("ファイル保存できませんでした。\r\n")))
            << ui.messages.last().toStdString();
        EXPECT_TRUE(ui.messages.last().contains(QString::fromUtf8(reason))) << ui.messages.last().toStdString();
        EXPECT_TRUE(doc.isModified());
    }
    // Neither failed target became the document's path.
    EXPECT_EQ(doc.pathName(), path("newdir/untitled.txt"));
}

// Saving with a generation-backup comment ("difflogcmnt"): only a document
// with a path and a comment is saved; the lines' change marks then say saved.
TEST_F(DocumentTest, SaveWithBackupComment)
{
    CZnDoc untitled;
    untitled.onNewDocument();
    insertAtStart(untitled, "x");
    EXPECT_FALSE(untitled.saveWithBackupComment("comment"));

    writeBytes(path("c.txt"), "one\ntwo\n");
    auto doc = open("c.txt");
    STextPos p(2, 0);
    ASSERT_TRUE(doc->engine()->insertText(p, "new "));
    bool sinceLoad = false, sinceSave = false;
    // The two flags are filled in by the call: one for changes since loading, one for changes
    // since the last save.
    ASSERT_TRUE(doc->engine()->lineTable().getChangeMarks(2, sinceLoad, sinceSave));
    EXPECT_TRUE(sinceSave);
    // An empty comment is refused before anything is written, so the file keeps its old second
    // line.
    EXPECT_FALSE(doc->saveWithBackupComment(QString()));
    EXPECT_EQ(readBytes(path("c.txt")), "one\ntwo\n");
    EXPECT_TRUE(doc->saveWithBackupComment("first draft"));
    EXPECT_EQ(readBytes(path("c.txt")), "one\nnew two\n");
    EXPECT_FALSE(doc->isModified());
    // The comment is used up by the save and does not stay for the next one.
    EXPECT_TRUE(doc->backupComment.isEmpty());
    ASSERT_TRUE(doc->engine()->lineTable().getChangeMarks(2, sinceLoad, sinceSave));
    EXPECT_TRUE(sinceLoad);
    EXPECT_FALSE(sinceSave);
}

TEST_F(DocumentTest, NoSaveWhileASavePromptIsOpen)
{
    writeBytes(path("m.txt"), "m\n");
    auto doc = open("m.txt");
    insertAtStart(*doc, "1");
    // Stands in for a prompt that is still on screen. Both ways to save must then fail without a
    // message and without touching the file.
    docEnv().modalPrompt = true;
    EXPECT_FALSE(doc->doFileSave());
    EXPECT_FALSE(doc->onSaveDocument(path("m.txt")));
    docEnv().modalPrompt = false;
    EXPECT_EQ(readBytes(path("m.txt")), "m\n");
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DocumentTest, NewFileTemplates)
{
    QDir(dir.path()).mkpath("prog/template");
    QDir(dir.path()).mkpath("w");
    // This name and the next differ only in case, so the test needs a file system that tells them
    // apart.
    writeBytes(path("prog/template/.template.cpp"), "program cpp\n");
    writeBytes(path("prog/template/.template.CPP"), "program CPP\n");
    writeBytes(path("w/.template.CPP"), "// %FileName% %FileNameNoExtUpper% %FileNameNoExtCapital% 100%%\n");
    struct {
        bool srcDir;
        const char *target;
        const char *text;
    } cases[] = {
        {true, "w/x.cpp", "// x.cpp X X 100%\n"},  // target folder, by type name
        {false, "w/x.cpp", "program cpp\n"},       // only the program folder
        {true, "y.cpp", "program cpp\n"},          // nothing in the target folder
    };
    for (const auto &c : cases) {
        // With the setting on, the target's folder is searched before the program folder; within a
        // folder the extension's spelling, cpp, wins over the type name CPP. For w/x.cpp the
        // placeholders give x.cpp, X and X, and %% becomes a single percent sign.
        gs()->bools[GB::templateSrcCrntdir] = c.srcDir;
        CZnDoc doc;
        doc.onNewDocument();
        EXPECT_TRUE(doc.applyNewFileTemplate("cpp", path(c.target))) << c.target;
        EXPECT_EQ(doc.engine()->text(), c.text) << c.target;
    }
    // Now w holds both spellings, and the one named after the extension must win there as well.
    writeBytes(path("w/.template.cpp"), "target cpp\n");
    gs()->bools[GB::templateSrcCrntdir] = true;
    CZnDoc doc;
    doc.onNewDocument();
    EXPECT_TRUE(doc.applyNewFileTemplate("cpp", path("w/z.cpp")));
    EXPECT_EQ(doc.engine()->text(), "target cpp\n");
    // Not for a document with text or an extension without template.
    EXPECT_FALSE(doc.applyNewFileTemplate("cpp", path("w/z.cpp")));
    CZnDoc other;
    other.onNewDocument();
    EXPECT_FALSE(other.applyNewFileTemplate("zzz", path("w/z.zzz")));
    EXPECT_FALSE(other.applyNewFileTemplate("", path("w/z")));
}

TEST_F(DocumentTest, MarksOfTheDocument)
{
    writeBytes(path("k.txt"), "one\ntwo\n");
    auto doc = open("k.txt");
    doc->engine()->setLocalMark(0, STextPos(2, 1));
    setGlobalMark(3, STextPos(2, 1), path("k.txt"), doc->engine());
    // Global marks are not part of the fixture, so this one would reach later tests; the test
    // empties the slot at its end.
    setGlobalMark(4, STextPos(1, 0), path("other.txt"), nullptr);
    EXPECT_TRUE(doc->removeMarksAt(STextPos(2, 1)));
    EXPECT_EQ(getGlobalMark(3)->pos.line, 0);
    EXPECT_EQ(getGlobalMark(4)->pos.line, 1);
    // Nothing is left at this position, which shows that the first call took the local mark as
    // well as the global one.
    EXPECT_FALSE(doc->removeMarksAt(STextPos(2, 1)));
    setGlobalMark(3, STextPos(1, 2), path("k.txt"), doc->engine());
    EXPECT_TRUE(doc->onCommand(ID_CLEAR_ALL_MARKS));
    EXPECT_EQ(getGlobalMark(3)->pos.line, 0);
    EXPECT_EQ(getGlobalMark(4)->pos.line, 1);  // another file's mark stays
    *getGlobalMark(4) = SMarkEntry();
}

TEST_F(DocumentTest, CopyCommandsAndWebTitles)
{
    writeBytes(path("c.txt"), "c\n");
    auto doc = open("c.txt");
    EXPECT_TRUE(doc->onCommand(ID_COPY_FULL_PATH));
    EXPECT_EQ(ui.clipboard, path("c.txt"));
    // Makes sure that the copied title comes without a modified mark.
    doc->setModifiedFlag(true);
    EXPECT_TRUE(doc->onCommand(ID_COPY_TITLE));
    EXPECT_EQ(ui.clipboard, "c.txt");
    CZnDoc web;
    // For a web address the title is the address without its scheme, and there is no local
    // directory to report.
    web.setPathName("http://example.org/dir/page.html", false);
    EXPECT_EQ(web.title(), "example.org/dir/page.html");
    EXPECT_EQ(web.getDirectory(), "");
}

}  // namespace

int main(int argc, char **argv)
{
    // Qt's application object has to exist before the tests run and must outlive them.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Defined after main() but still run: the macro registers the test during static initialisation,
// before main() starts.
TEST_F(DocumentTest, TagPatternLinesInsideTheirScope)
{
    writeBytes(path("s.cpp"),
               "int get() const;\n"
               "class Foo {\n"
               "/*\n"
               "int get() const;\n"
               "*/\n"
               "int get() const;\n"
               "};\n"
               "int after;\n"
               "struct Bar { int x; };\n");
    auto doc = open("s.cpp");
    struct Case {
        const char *pattern, *kind, *name;
        bool tokenAware;
        int line;
    } cases[] = {
        {"int get() const;", "class", "Foo", true, 6},  // not before the class, not in the comment
        {"int get() const;", "", "", true, 1},
        {"int get() const", "", "", true, -1},     // a whole line only
        {"int get() const", "", "", false, 1},     // plain: a line beginning with it
        {"int after;", "class", "Foo", true, -1},  // '}' ended the scope
        {"int get() const;", "struct", "Bar", true, -1},
        {"no such line", "", "", false, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(doc->findTagPatternLine(
                      QString::fromUtf8(c.pattern), QString::fromUtf8(c.kind), QString::fromUtf8(c.name), c.tokenAware),
                  c.line)
            << c.pattern << " " << c.kind << " " << c.name;
}
