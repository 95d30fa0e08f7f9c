// The ex commands that open, reload, save, close and compare documents,
// over a fake application: each command line gives the calls the
// application receives and the message.

#include "exfakeapp.h"
#include "vitable.h"

#include "engine/editengine.h"
#include "settings/globalsettings.h"

namespace {

// Both expectations are exact. An empty calls string demands that the application received
// nothing, so a row with two empty strings states that the command ends silently. T in the
// expected text stands for the fake application's folder, as doc.txt in it appears as T/doc.txt.
struct SRow {
    const char *line;
    const char *calls;  // the application's calls, joined by " "
    const char *message;
};

// Files of the temporary folder: a.txt, b.txt, c.md, a folder sub (with
// a.txt) and a folder dir.txt that a pattern also matches.
void makeFiles(CExFakeApp &app)
{
    app.touch(QStringLiteral("a.txt"));
    app.touch(QStringLiteral("b.txt"));
    app.touch(QStringLiteral("c.md"));
    // The folder has to exist before sub/a.txt is put into it. Having a.txt on both levels shows
    // that a name without a folder resolves to the upper one.
    app.mkdir(QStringLiteral("sub"));
    app.touch(QStringLiteral("sub/a.txt"));
    app.mkdir(QStringLiteral("dir.txt"));
}

// Runs each row against a fresh application, fresh files and a fresh harness, so no row depends on
// what an earlier one opened or saved. The setup comes after the files exist and the application
// is attached, but before the command, and may be null when a row needs no special state.
void runRows(const SRow *rows, size_t n, const std::function<void(CExFakeApp &, CViHarness &)> &setup)
{
    for (size_t i = 0; i < n; ++i) {
        const SRow &r = rows[i];
        SCOPED_TRACE(r.line);
        // Declared before the harness and therefore destroyed after it, so the raw pointer stored
        // in exApp stays valid for as long as the engine lives.
        CExFakeApp app;
        makeFiles(app);
        CViHarness h(QStringLiteral("|l1\nl2\n"));
        h.vi().exApp = &app;
        if (setup)
            setup(app, h);
        h.vi().executeExCommand(QString::fromUtf8(r.line));
        EXPECT_EQ(app.calls.join(u' ').toStdString(), std::string(r.calls));
        // The message passes through show() first, because the real folder differs from the fixed
        // T of the expected text.
        EXPECT_EQ(app.show(h.vi().message).toStdString(), std::string(r.message));
        // This also covers the rows that expect neither call nor message: the command must still
        // count as handled and not be passed on.
        EXPECT_TRUE(h.exCommands.isEmpty()) << "left to the view's host";
    }
}

}  // namespace

TEST(ExFileCommands, OpeningAndCreating)
{
    // What decides between a message and an offer is the parent folder: nowhere/a.txt has none and
    // is refused, while new.txt lies in an existing folder and is offered. A path is normalised
    // before it is used, so sub/../b.txt arrives as T/b.txt. The eb and editAsText rows set the
    // switches right before the open and put them back to (1,0) right after it; a changed order
    // would let the special mode miss the document or leak into later opens.
    const SRow rows[] = {
        {"e", "showOpenDialog()", ""},
        {"e http://example.com/a.txt", "openDocument(http://example.com/a.txt)", ""},
        {"e file:///x/y", "openDocument(file:///x/y)", ""},
        {"e sub", "openDirectoryView(T/sub)", ""},
        {"e a.txt", "openDocument(T/a.txt)", ""},
        {"e sub/../b.txt", "openDocument(T/b.txt)", ""},
        {"e nowhere/a.txt", "", "T/nowhere は存在しません。"},
        // A missing file is offered for creation; declined, nothing opens.
        {"e new.txt", "offerCreate(T/new.txt)", ""},
        // A pattern opens every match that is not a folder, in name order.
        {"e *.txt", "openDocument(T/a.txt) openDocument(T/b.txt)", ""},
        {"e ?.md", "openDocument(T/c.md)", ""},
        {"e *.none", "", ""},
        {"new", "newUntitledDocument()", ""},
        {"new new.txt", "newDocumentForPath(T/new.txt)", ""},
        {"new a.txt", "openDocument(T/a.txt)", ""},
        {"next", "activateNextWindow(0)", ""},
        {"next new.txt", "newDocumentForPath(T/new.txt)", ""},
        {"eb", "", "ファイル名を指定してください。"},
        {"editAsText", "", "ファイル名を指定してください。"},
        {"eb a.txt", "setOpenSwitches(1,1) openDocument(T/a.txt) setOpenSwitches(1,0)", ""},
        {"editAsText a.txt", "setOpenSwitches(0,0) openDocument(T/a.txt) setOpenSwitches(1,0)", ""},
        {"eb http://example.com/", "", ""},
        {"eb sub", "openDirectoryView(T/sub)", ""},
        {"eb nowhere/x", "", "T/nowhere は存在しません。"},
    };
    runRows(rows, std::size(rows), nullptr);

    // Accepted, the application makes the new document itself.
    CExFakeApp app;
    CViHarness h(QStringLiteral("|x"));
    h.vi().exApp = &app;
    // The flag is the fake's answer to the offer. In the table above it is left alone, which is
    // why the row for new.txt ends after the single offerCreate call.
    app.offerCreate = true;
    h.vi().executeExCommand(QStringLiteral("e new.txt"));
    EXPECT_EQ(app.calls,
              QStringList({QStringLiteral("offerCreate(T/new.txt)"), QStringLiteral("newDocumentForPath(T/new.txt)")}));
}

TEST(ExFileCommands, ReloadAndSave)
{
    // Gives the document a name, without which e! stops with E1010, as the untitled rows below
    // show.
    auto withPath = [](CExFakeApp &app, CViHarness &h) { h.engine().setFilePath(app.path(QStringLiteral("doc.txt"))); };
    // Just the exact single letters s, e, j, l, b and u select an encoding, numbered 1 to 6 in
    // that order. Anything else falls back to the plain reload: x is unknown, ss merely begins
    // with a known letter, and a bare e! has no argument. The saveAs and saveSession rows aim at
    // a.txt because it exists, so the form without ! must refuse and the form with ! must go
    // through.
    const SRow named[] = {
        {"e! s", "reloadWithEncoding(1)", ""},
        {"e! e", "reloadWithEncoding(2)", ""},
        {"e! j", "reloadWithEncoding(3)", ""},
        {"e! l", "reloadWithEncoding(4)", ""},
        {"e! b", "reloadWithEncoding(5)", ""},
        {"edit! u", "reloadWithEncoding(6)", ""},
        {"e! x", "reloadDiscardingUndo()", ""},
        {"e! ss", "reloadDiscardingUndo()", ""},
        {"e!", "reloadDiscardingUndo()", ""},
        {"saveAs", "", "ファイル名を指定してください。"},
        {"saveAs a.txt", "", "E1003:ファイルが既に存在しています。saveAs! を使ってください。"},
        {"saveAs! a.txt", "saveDocumentAs(T/a.txt)", ""},
        {"saveAs other.txt", "saveDocumentAs(T/other.txt)", ""},
        {"w", "saveDocument()", "2 行保存しました。"},
        {"W", "autoSaveDocuments()", ""},
        {"saveSession", "", "オープンファイルリストを保存するファイル名を指定してください。"},
        {"saveSession a.txt", "", "'T/a.txt' は既に存在しています。上書きする場合は :saveSession! を使ってください。"},
        {"saveSession! a.txt", "saveSessionFile(T/a.txt)", ""},
        {"saveOpenFilesList list.txt", "saveSessionFile(T/list.txt)", ""},
        {"loadSession", "", "オープンファイルリストのファイル名を指定してください。"},
        {"loadOpenFilesList list.txt", "loadOpenFilesList(T/list.txt)", ""},
        {"docprop", "showDocumentProperties()", ""},
    };
    runRows(named, std::size(named), [&](CExFakeApp &app, CViHarness &h) {
        withPath(app, h);
        // The file on disk holds the same two lines as the editor, in keeping with the count of 2
        // that the :w row expects.
        app.touch(QStringLiteral("doc.txt"), "l1\nl2\n");
    });

    // Without a name the reload fails before any call reaches the application. :w still calls
    // saveDocument(), but no line count is reported.
    const SRow untitled[] = {
        {"e!", "", "E1010:このドキュメントはファイル名を持っていません。"},
        {"e! u", "", "E1010:このドキュメントはファイル名を持っていません。"},
        // The save dialog of an untitled document.
        {"w", "saveDocument()", ""},
    };
    runRows(untitled, std::size(untitled), nullptr);

    // Reloading is for text views only; saveAs reports a failed save.
    const SRow other[] = {{"e! u", "", ""}, {"docprop", "", ""}, {"lcs", "", ""}};
    runRows(other, std::size(other), [](CExFakeApp &app, CViHarness &) { app.kind = EExViewKind::Binary; });
    // The call is expected along with the message, since the failure is known only from what
    // saveDocumentAs returns.
    const SRow failing[] = {{"saveAs x.txt", "saveDocumentAs(T/x.txt)", "ファイル保存できませんでした。"}};
    runRows(failing, std::size(failing), [](CExFakeApp &app, CViHarness &) { app.saveResult = false; });
}

TEST(ExFileCommands, ClosingWithAndWithoutExitAtQuit)
{
    // exitAtQ is the user's setting, open the number of open documents, and closes the fake's
    // answer to a close request, whether for one document or for all.
    struct Row {
        const char *line;
        bool exitAtQ;
        int open;
        bool closes;
        const char *calls;
    };
    // The program ends through :q only if exitAtQ is set and this is the last document: with open
    // at 1 the exit flag is raised before the close, with open at 2 only the document closes. The
    // argument of closeDocument is 1 after ! and after a save, as in x and wq, and 0 for a plain
    // q. :q stores the open list after closing and so hands over the closed document's path,
    // whereas QUIT stores it beforehand and passes none. When a close is refused, the exit flag
    // must drop back to 0.
    const Row rows[] = {
        {"q", false, 1, true, "closeDocument(0) setClosingForExit(0)"},
        {"q!", false, 2, true, "closeDocument(1) setClosingForExit(0)"},
        {"q",
         true,
         1,
         true,
         "setClosingForExit(1) closeDocument(0) saveOpenedDocuments(T/doc.txt) sendCommand(57665) "
         "setClosingForExit(0)"},
        {"q", true, 2, true, "closeDocument(0) setClosingForExit(0)"},
        // The save question answered with Cancel: nothing ends.
        {"q", true, 1, false, "setClosingForExit(1) closeDocument(0) setClosingForExit(0)"},
        {"x", false, 1, true, "saveDocument() closeDocument(1) setClosingForExit(0)"},
        {"wq",
         true,
         1,
         true,
         "saveDocument() setClosingForExit(1) closeDocument(1) saveOpenedDocuments(T/doc.txt) sendCommand(57665) "
         "setClosingForExit(0)"},
        {"exit", true, 3, true, "saveDocument() closeDocument(1) setClosingForExit(0)"},
        {"QUIT", false, 2, true, "saveOpenedDocuments() setClosingForExit(1) closeAllDocuments(0) sendCommand(57665)"},
        {"QUIT!",
         false,
         2,
         false,
         "saveOpenedDocuments() setClosingForExit(1) closeAllDocuments(1) setClosingForExit(0)"},
        {"CLOSE", true, 2, true, "saveOpenedDocuments() closeAllDocuments(0)"},
        {"EXIT", false, 2, true, "postCommand(32829)"},
        {"X", false, 2, true, "postCommand(32829)"},
        {"WQ", false, 2, true, "postCommand(32829)"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.line);
        // The same command occurs with both values of the setting, so the line alone would not
        // identify a failing row.
        SCOPED_TRACE(r.exitAtQ);
        CExFakeApp app;
        CViHarness h(QStringLiteral("|a"));
        h.vi().exApp = &app;
        h.engine().setFilePath(app.path(QStringLiteral("doc.txt")));
        h.settings().bools[GB::exitAtQCmd] = r.exitAtQ;
        app.openCount = r.open;
        // Both results are set because the lower-case commands ask closeDocument and the
        // upper-case ones closeAllDocuments.
        app.closeResult = r.closes;
        app.closeAllResult = r.closes;
        h.vi().executeExCommand(QString::fromUtf8(r.line));
        EXPECT_EQ(app.calls.join(u' ').toStdString(), std::string(r.calls));
    }
    // A failed save keeps the document open.
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    // Closing depends on the save's result: after false, neither closeDocument nor
    // setClosingForExit may follow, or the unsaved text would be lost.
    app.saveResult = false;
    h.vi().executeExCommand(QStringLiteral("x"));
    EXPECT_EQ(app.calls, QStringList{QStringLiteral("saveDocument()")});
}

TEST(ExFileCommands, CompareAndGenerationBackups)
{
    // The second argument is 1 when the line ends in >, with or without a blank before it. A
    // folder as target is completed with the document's own name, so sub/ becomes T/sub/doc.txt.
    // open.txt is not on disk and still compares, because the open documents are consulted too.
    // For dlh, a missing count and 0 both give 2.
    const SRow rows[] = {
        {"diff", "showDiffDialog(T)", ""},
        {"diff a.txt", "compareWithPath(T/a.txt,0)", ""},
        {"diff a.txt>", "compareWithPath(T/a.txt,1)", ""},
        {"diff a.txt >", "compareWithPath(T/a.txt,1)", ""},
        {"diff sub/", "compareWithPath(T/sub/doc.txt,0)", ""},
        {"diff missing.txt", "", "存在しないファイル／ディレクトリです。"},
        {"diff open.txt", "compareWithDocument(T/open.txt,0)", ""},
        {"diff Untitled1", "compareWithDocument(Untitled1,0)", ""},
        {"difflog", "manageGenerationBackups()", ""},
        {"dlg 3", "restoreRevision(3)", ""},
        {"difflogget 12", "restoreRevision(12)", ""},
        {"dlc fixed the loader", "saveWithComment(fixed the loader)", ""},
        {"dlc", "", ""},
        {"dlh", "printDiffLogHistory(2)", ""},
        {"dlh 0", "printDiffLogHistory(2)", ""},
        {"diffloghistory 7", "printDiffLogHistory(7)", ""},
    };
    runRows(rows, std::size(rows), [](CExFakeApp &app, CViHarness &h) {
        h.engine().setFilePath(app.path(QStringLiteral("doc.txt")));
        // Switched off explicitly, so that a 1 in the rows can come only from the > on the command
        // line.
        h.settings().bools[GB::diffOutput] = false;
        app.openPaths << app.path(QStringLiteral("open.txt")) << QStringLiteral("Untitled1");
    });

    // The listing setting on; the dialog starts at the alternate file.
    const SRow listing[] = {{"diff a.txt", "compareWithPath(T/a.txt,1)", ""},
                            {"diff", "showDiffDialog(T/alt.txt)", ""}};
    runRows(listing, std::size(listing), [](CExFakeApp &app, CViHarness &h) {
        h.settings().bools[GB::diffOutput] = true;
        app.alternate = app.path(QStringLiteral("alt.txt"));
    });

    // A folder target needs the document's name to complete the path, hence the message here. dlc
    // on an untitled document ends silently.
    const SRow untitled[] = {{"diff sub", "", "このドキュメントはファイル名を持っていません。"}, {"dlc note", "", ""}};
    runRows(untitled, std::size(untitled), nullptr);
    const SRow notText[] = {{"diff a.txt", "", "文書ビュー以外の diff は実行できません。"}};
    runRows(notText, std::size(notText), [](CExFakeApp &app, CViHarness &) { app.kind = EExViewKind::Directory; });

    // The common runs of the last comparison.
    CExFakeApp app;
    CViHarness h(QStringLiteral("|a"));
    h.vi().exApp = &app;
    // Each run is printed in the order of its fields, so {5, 7, 2} becomes line1 = 5, line2 = 7,
    // count = 2. The text goes to the output, not to the message.
    app.runs = {{1, 1, 3}, {5, 7, 2}};
    h.vi().executeExCommand(QStringLiteral("lcs"));
    // Joined before comparing, so the test does not depend on how many pieces the output arrives
    // in.
    EXPECT_EQ(h.output.join(QString()),
              QStringLiteral("\nline1 = 1, line2 = 1, count = 3\nline1 = 5, line2 = 7, count = 2\n"));
}

// In a directory view :new makes the file there; elsewhere an open
// document of that path is only activated.
TEST(ExFileCommands, NewInDirectoryView)
{
    // made.txt does not exist yet. In a text view the same command on a missing file gives
    // newDocumentForPath instead, as the opening rows show.
    const SRow rows[] = {{"new made.txt", "directoryViewCreateFile(T/made.txt)", ""}};
    runRows(rows, std::size(rows), [](CExFakeApp &app, CViHarness &) { app.kind = EExViewKind::Directory; });
}
