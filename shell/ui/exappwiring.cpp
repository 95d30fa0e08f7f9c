// The application behind the ex commands for files, windows, settings,
// tests and folders.

#include "shell/ui/exappwiring.h"

#include "edit/cmdhistory.h"
#include "engine/effectgate.h"
#include "engine/appservices.h"
#include "edit/editops.h"
#include "edit/vistate.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/documentproject.h"
#include "outline/ui/tagjumper.h"
#include "search/linediff.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_output.h"
#include "settings/globalvalues.h"
#include "settings/ppeval.h"
#include "settings/typesettingsmgr.h"
#include "views/outputsink.h"
#include "shell/perftest.h"
#include "document/recentlist.h"
#include "textwin/ui/childframe.h"
#include "compare/ui/compare.h"
#include "compare/ui/difflogcmds.h"
#include "edit/ui/docpropdlg.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "views/ui/viewbridgewiring.h"
#include "edit/ui/vieweditcmds.h"
#include "shell/ui/textviewapp.h"
#include "script/ui/scriptrun.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "online/ui/crashcapture.h"
#include "view/ui/textviewhandle.h"
#include "view/ui/znviewhost.h"
#include "views/projectdoc.h"
#include "views/ui/definedlg.h"
#include "views/ui/dirview.h"
#include "views/ui/outputbar.h"
#include "engine/ui/desktopopen.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

CZnView *textViewOf(IViHost *v)
{
    auto *h = dynamic_cast<CViewViHost *>(v);
    return h ? h->view() : nullptr;
}

// Climbs from the text view's widget to the nearest enclosing CViewPane. A host of another kind,
// such as a directory view's, has no text view and gives null; the document and comparison
// commands below rely on that to refuse it.
CViewPane *paneOf(IViHost *v)
{
    for (QWidget *w = CTextViewHandle(textViewOf(v)).widget(); w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            return p;
    return nullptr;
}

CZnDoc *docOf(IViHost *v)
{
    CViewPane *p = paneOf(v);
    return p ? p->document() : nullptr;
}

CDirView *dirViewOf(IViHost *v)
{
    return secondaryViewOf<CDirView>(v);
}

// Does nothing without a host, without a view core or in a view that can't be edited. The edit
// itself goes through CEditOps, with a null vi engine when there is no application, and the host
// is redrawn afterwards.
void insertIntoView(CViewViHost *host, const QString &text)
{
    CViewCore *c = host ? host->viewCore() : nullptr;
    if (!c || !host->isEditable())
        return;
    CEditOps o(host, c, znApp() ? znApp()->viEngine() : nullptr);
    o.insertString(text, true);
    host->redraw();
}

}  // namespace

void copyTextToNewDocument(const QString &text)
{
    CDocManager *m = CDocManager::instance();
    CZnDoc *d = m ? m->newDocument() : nullptr;
    CZnView *v = d ? m->firstTextView(d) : nullptr;
    // The new document's first view leads to its pane, and the pane to the host that can insert.
    // If one link is missing the loop doesn't start, and the new document stays open without the
    // text.
    for (QWidget *w = CTextViewHandle(v).widget(); w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w)) {
            insertIntoView(p->viHost(), text);
            break;
        }
}

namespace {

// Translates calls that name a view by its IViHost into calls on the pane, document or application
// behind it. The helpers above do the lookup, and a lookup that fails mostly turns into false, an
// empty result or no action. The open switches are the state that matters between calls:
// setOpenSwitches decides how the next openDocument behaves.
class CZnExApplication : public IExApplication {
public:
    explicit CZnExApplication(CZnApp *app) : m_app(app) {}

    CDocManager *docs() const { return CDocManager::instance(); }
    CMainFrame *frame() const { return m_app ? m_app->mainFrame() : nullptr; }

    // Null is None, a text host is Text while it has a view core, and a host linked to another
    // kind of view answers for itself. Whatever is left, including a text host without a core, is
    // Other.
    EExViewKind viewKind(IViHost *view) override
    {
        if (!view)
            return EExViewKind::None;
        if (dynamic_cast<CViewViHost *>(view))
            return view->viewCore() ? EExViewKind::Text : EExViewKind::Other;
        if (auto *link = dynamic_cast<CViewViLink *>(view))
            return link->exViewKind();
        return EExViewKind::Other;
    }
    QString documentPath(IViHost *view) override
    {
        CZnDoc *d = docOf(view);
        return d ? d->pathName() : QString();
    }
    bool findDocumentByPath(const QString &pathOrTitle) override
    {
        return m_app && m_app->findDocumentByPath(pathOrTitle) != nullptr;
    }
    int openDocumentCount(bool ignoreDirectoryViews) override
    {
        CDocManager *m = docs();
        if (!m)
            return 0;
        // Every open document counts: texts, binaries, projects and HTML
        // pages, and directories unless they are left out.
        size_t n = m->documents().size() + m->binaryDocuments().size() + m->projectDocuments().size()
                   + m->htmlDocuments().size();
        if (!ignoreDirectoryViews)
            n += m->directoryDocuments().size();
        return int(n);
    }

    void showOpenDialog() override
    {
        if (docs())
            docs()->openFileDialog();
    }
    // The binary switch isn't reset here: it holds for each further document until setOpenSwitches
    // is called again.
    bool openDocument(const QString &pathOrUrl) override
    {
        if (!docs())
            return false;
        if (m_openAsBinary)
            return docs()->openBinaryDocument(pathOrUrl) != nullptr;
        return docs()->openDocumentFile(pathOrUrl) != nullptr;
    }
    bool fileExistsOrOfferCreate(const QString &path) override
    {
        return m_app && m_app->fileExistsOrOfferCreate(path, false);
    }
    void openDirectoryView(const QString &dir) override
    {
        if (docs())
            docs()->openDirectoryView(dir);
    }
    // Switches the binary check by emptying the global extension list and later putting it back,
    // so a call with detectBinary false needs a later one with true. With the list "bin;dat",
    // false saves it and empties the setting, a second false changes nothing, and true restores
    // "bin;dat".
    void setOpenSwitches(bool detectBinary, bool openAsBinary) override
    {
        m_openAsBinary = openAsBinary;
        if (CGlobalValues *gs = m_app ? m_app->getGlobalValues() : nullptr) {
            // The binary check by extension is off while a file opens as text.
            if (!detectBinary && !m_binExtSaved) {
                // Guarded by m_binExtSaved: a repeated switch-off would otherwise save the already
                // emptied list over the real one, and nothing would be left to restore.
                m_binExt = gs->strings[GS::binExt];
                m_binExtSaved = true;
                gs->strings[GS::binExt].clear();
            } else if (detectBinary && m_binExtSaved) {
                gs->strings[GS::binExt] = m_binExt;
                m_binExtSaved = false;
            }
        }
    }
    void newUntitledDocument() override
    {
        if (docs())
            docs()->newDocument();
    }
    bool newDocumentForPath(const QString &path) override
    {
        // suffix() is the part after the last dot, so "notes.tar.gz" passes "gz". A name without a
        // dot passes an empty extension.
        return m_app && m_app->newDocumentForPath(QFileInfo(path).suffix(), path) != nullptr;
    }
    void directoryViewCreateFile(IViHost *view, const QString &path) override
    {
        // Adds an entry only for a path that doesn't exist on disk yet; an existing file is left
        // to the view's normal listing.
        if (CDirView *d = dirViewOf(view); d && !QFileInfo::exists(path))
            d->insertFileEntry(path);
    }
    void activateNextWindow(bool previous) override
    {
        if (QMdiArea *mdi = frame() ? frame()->mdiArea() : nullptr) {
            if (previous)
                mdi->activatePreviousSubWindow();
            else
                mdi->activateNextSubWindow();
        }
    }
    void activateNextTab(bool previous) override
    {
        if (CMDITabs *tabs = frame() ? frame()->mdiTabs() : nullptr) {
            if (previous)
                tabs->activatePreviousTab();
            else
                tabs->activateNextTab();
        }
    }

    bool reloadWithEncoding(IViHost *view, int code) override
    {
        CZnDoc *d = docOf(view);
        return d && d->reloadWithEncoding(code);
    }
    // The modified flag is cleared only after the reload has succeeded. When it fails, the flag
    // stays as it was, so unsaved changes still count as unsaved.
    bool reloadDiscardingUndo(IViHost *view) override
    {
        CZnDoc *d = docOf(view);
        if (!d || !d->reloadFile())
            return false;
        d->setModifiedFlag(false);
        return true;
    }
    // A text document is saved directly. Views without one, such as a directory pane, go through
    // the main frame's save command, whose result is returned.
    bool saveDocument(IViHost *view) override
    {
        if (CZnDoc *d = docOf(view))
            return d->doFileSave();
        return frame() && frame()->runCommand(ID_FILE_SAVE);
    }
    // NotTaken means that no save was begun and the caller has to save in the ordinary way. That
    // is the answer without a document or an application, during a macro replay, and when the
    // document itself declines. Started means the outcome is still open on return; Saved and
    // Failed are final.
    EExSaveStart saveDocumentInBackground(IViHost *view, const QString &savedText) override
    {
        CZnDoc *d = docOf(view);
        // A replayed macro goes on with the file as written.
        if (!d || !znApp() || znApp()->cmdHistory.replaying)
            return EExSaveStart::NotTaken;
        // The status text is captured by value because the callback may run after this function,
        // and the caller's string, are gone.
        switch (d->startFileSave([savedText] { appServices().setStatusText(savedText); })) {
        case CZnDoc::EStart::Started:
            return EExSaveStart::Started;
        case CZnDoc::EStart::Saved:
            return EExSaveStart::Saved;
        case CZnDoc::EStart::Failed:
            return EExSaveStart::Failed;
        case CZnDoc::EStart::NotTaken:
            break;
        }
        return EExSaveStart::NotTaken;
    }
    bool saveDocumentAs(IViHost *view, const QString &path) override
    {
        CZnDoc *d = docOf(view);
        return d && d->doSave(path, true);
    }
    void autoSaveDocuments() override
    {
        if (m_app)
            m_app->autoSaveDocuments();
    }

    // With force the modified flag is cleared first and the manager is told not to ask, so unsaved
    // changes are dropped. Without force the manager may still refuse, and that shows as false.
    bool closeDocument(IViHost *view, bool force) override
    {
        const int before = openDocumentCount(false);
        if (CZnDoc *d = docOf(view)) {
            if (force)
                d->setModifiedFlag(false);
            return docs() && docs()->closeDocument(d, !force);
        }
        if (CMainFrame *f = frame())
            f->runCommand(ID_FILE_CLOSE);
        // A view without a text document is closed by command, and the number of open documents
        // tells whether it worked: 3 before and 2 after is true, 3 and 3 is false. Directory views
        // are included in both counts, since they are among those closed this way.
        return openDocumentCount(false) < before;
    }
    bool closeAllDocuments(bool force) override { return m_app && m_app->closeAllDocuments(force); }
    void setClosingForExit(bool on) override { m_closingForExit = on; }
    void saveOpenedDocuments(const QString &closedPath) override
    {
        if (m_app)
            m_app->saveOpenedDocuments(closedPath);
    }
    void sendCommand(int id) override
    {
        if (CMainFrame *f = frame())
            f->runCommand(id, true);
    }
    void postCommand(int id) override
    {
        // The command runs on a later turn, where the request that posted
        // it is over: it takes the request's judge along.
        QPointer<CMainFrame> f = frame();
        // The judge is fetched while the lambda is made, within the current request, not when the
        // timer fires. The frame is held by a QPointer because it may be destroyed before that
        // turn comes, in which case the command is dropped.
        QTimer::singleShot(0, [f, id, judge = heldEffectJudge()] {
            CEffectJudgeScope scope(judge);
            if (f)
                f->runCommand(id, true);
        });
    }

    QString alternatePath() override { return m_app ? m_app->previousDocument.path : QString(); }
    bool showDiffDialog(IViHost *view, const QString &start, QString &error) override
    {
        CViewPane *p = paneOf(view);
        return p && ::showDiffDialog(p, start, &error);
    }
    // Finds the other document through the application, by path or title. If nothing is found it
    // returns false and leaves `error` untouched, so the caller needs its own wording for that
    // case. The :: calls the free function; the same holds for the other members here that share a
    // name with one.
    bool compareWithDocument(IViHost *view, const QString &pathOrTitle, bool list, QString &error) override
    {
        CViewPane *p = paneOf(view);
        CZnDoc *other = m_app ? m_app->findDocumentByPath(pathOrTitle) : nullptr;
        return p && other && ::compareWithDocument(p, other, list, &error);
    }
    bool compareWithPath(IViHost *view, const QString &path, bool list, QString &error) override
    {
        CViewPane *p = paneOf(view);
        return p && ::compareWithPath(p, path, list, &error);
    }
    void manageGenerationBackups(IViHost *view) override
    {
        if (CViewPane *p = paneOf(view))
            ::manageGenerationBackups(p);
    }
    void restoreRevision(IViHost *view, const QString &revision) override
    {
        CViewPane *p = paneOf(view);
        QString message;
        // The message is shown through the vi state only when the restore failed and gave a
        // reason. A failure without text stays silent.
        if (p && !::restoreRevision(p, revision, &message) && !message.isEmpty() && m_app->viEngine())
            viState(m_app->viEngine())->message = message;
    }
    bool saveWithComment(IViHost *view, const QString &comment) override
    {
        CZnDoc *d = docOf(view);
        return d && d->saveWithBackupComment(comment);
    }
    void printDiffLogHistory(int days) override
    {
        if (m_app)
            ::printDiffLogHistory(days);
    }
    // Compares the engine texts of the pane and the pane linked to it. The first line number of a
    // run belongs to this view's document and the second to the partner's, in the order the texts
    // are passed. Without a partner, or without a document on either side, the list is empty.
    std::vector<SExCommonRun> commonRuns(IViHost *view) override
    {
        std::vector<SExCommonRun> runs;
        CViewPane *p = paneOf(view);
        CViewPane *other = p ? p->linkedView.data() : nullptr;
        if (!p || !other || !p->document() || !other->document())
            return runs;
        bool tooMany = false;
        SDiffMatch *list = diffDocuments(0, *p->document()->engineText(), *other->document()->engineText(), tooMany);
        for (SDiffMatch *m = list; m; m = m->next)
            runs.push_back({m->line1, m->line2, m->count});
        // The matches come as a linked list that this function has to free. The runs hold copies
        // of the numbers, so they stay valid afterwards; the list must not be freed before the
        // loop is done.
        freeDiffMatchList(list);
        return runs;
    }

    bool saveSessionFile(const QString &path, QString &message) override
    {
        return m_app && m_app->saveSessionFile(path, message);
    }
    bool loadOpenFilesList(const QString &path) override
    {
        QString message;
        const bool ok = docs() && docs()->openSessionFile(path, &message);
        // The box appears only for a failure that came with a message and while there is a main
        // frame to own it; the caller learns of other failures from the return value alone.
        if (!ok && !message.isEmpty() && frame())
            QMessageBox::warning(frame(), QStringLiteral("Zuno"), message);
        return ok;
    }
    void showDocumentProperties(IViHost *view) override
    {
        // The handle must be valid before its document and window are used, so a host without a
        // text view opens no dialog. Messages from the dialog go back to the view the command came
        // from.
        if (const CTextViewHandle v = textViewOf(view)) {
            ITextViewApp *app = textViewApp();
            ::showDocumentProperties(dynamic_cast<CZnDoc *>(v.document()),
                                     v.widget()->window(),
                                     app ? app->typeNames() : QStringList(),
                                     [view](const QString &text) { view->messageBox(text); });
        }
    }

    void jumpToMarkDialog(IViHost *textView) override
    {
        ::jumpToMarkDialog(false, dynamic_cast<CViewViHost *>(textView));
    }
    int askYesNoCancel(const QString &text) override
    {
        const auto b = QMessageBox::question(
            frame(), QStringLiteral("Zuno"), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Whatever is neither Yes nor No counts as Cancel, which includes closing the box with
        // Escape.
        return b == QMessageBox::Yes ? ExAnswerYes : b == QMessageBox::No ? ExAnswerNo : ExAnswerCancel;
    }
    bool askYesNo(const QString &text) override
    {
        return QMessageBox::question(frame(), QStringLiteral("Zuno"), text, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    }
    void clearRecentFilesButFirst() override
    {
        if (m_app)
            m_app->clearRecentFilesButFirst();
    }
    bool removeFavoriteDirectories() override
    {
        // Emptied in memory too, else the exit writes the list back.
        CZRecentFileList &list = favoriteDirectoryList();
        list.clear();
        list.writeList();
        return true;
    }
    void clearOutput() override
    {
        if (m_app)
            m_app->clearOutput(false);
    }
    // The output lives in either the output bar or an output view. The bar copies it by its own
    // command; for the view the text is fetched and put into a new document here. Without either,
    // nothing is created.
    void copyOutputToNewDocument() override
    {
        if (!m_app)
            return;
        if (m_app->outputToBar()) {
            // The bar's own command, as its context menu runs it.
            if (COutputBar *bar = m_app->outputBar())
                bar->pane()->commandMap().dispatch(ID_OUTPUT_COPY_TO_NEW_DOCUMENT);
            return;
        }
        if (m_app->outputView)
            copyTextToNewDocument(m_app->getOutputText());
    }
    QString commandHistoryDump(int newest) override
    {
        if (!m_app)
            return QString();
        std::vector<uint32_t> codes;
        m_app->cmdHistory.copyRecent(codes, newest);
        return dumpCommandCodes(codes, true);
    }
    QString keyMacroDump() override { return m_app ? dumpCommandCodes(m_app->keyboardMacro.codes, false) : QString(); }
    void yankBufferDialog(IViHost *view) override
    {
        if (auto *h = dynamic_cast<CViewViHost *>(view))
            runYankBufferDialog(h);
    }
    QString outlineTreeDump() override
    {
        auto *bar = frame() ? qobject_cast<COutlineBar *>(frame()->outlineBar()) : nullptr;
        return bar ? bar->dumpTree() : QString();
    }
    void showTypedKeysWindow() override
    {
        if (m_app)
            m_app->showTelopWindow();
    }
    void crash() override
    {
        if (m_app)
            m_app->crash().crashByCommand();
    }
    void checkCrashLog() override
    {
        if (m_app)
            m_app->crash().checkCrashLog();
    }

    CTypeSettingsMgr *typeSettingsMgr() override { return m_app ? m_app->getTypeSettingsMgr() : nullptr; }
    // The changed map is saved first, then the type settings are assigned to the documents again.
    // The reassignment runs even when there is no settings manager to save through.
    void typeMapChanged() override
    {
        if (!m_app)
            return;
        if (CTypeSettingsMgr *mgr = m_app->getTypeSettingsMgr())
            mgr->saveToRegistry();
        m_app->reassignTypeSettings();
    }
    void reapplySettingsToDocuments() override
    {
        if (m_app)
            m_app->reapplySettingsToDocuments(nullptr, true);
    }
    // A member of an open project uses the project's table, any other
    // document the editor's own.
    CSimpleDefineMap *defineMap(IViHost *view) override
    {
        CProjectDoc *project = getDocumentProject(docOf(view));
        // A project that has no table yet falls back to the editor's own, so the result isn't null
        // and callers may use it without a test.
        return project && project->symbolTable ? project->symbolTable.get() : &editorDefineTable();
    }
    void markProjectModified(IViHost *view) override
    {
        if (CProjectDoc *project = getDocumentProject(docOf(view)))
            project->setModified(true);
    }
    void showDefineDialog(IViHost *view) override
    {
        // The project is null for a document outside any project, and defineMap then supplies the
        // editor's table; both are looked up from the same view, so the table and the project
        // belong together.
        CProjectDoc *project = getDocumentProject(docOf(view));
        ::showDefineDialog(defineMap(view), project, frame());
    }
    bool evaluateExpression(const QString &expression, bool withView, QString &result) override
    {
        return evaluateEditorExpression(expression, withView, result);
    }
    QString scriptVariables() override { return editorScriptVariables(); }
    void insertAtCaret(IViHost *view, const QString &text) override
    {
        insertIntoView(dynamic_cast<CViewViHost *>(view), text);
    }
    void setClipboardText(const QString &text) override { QApplication::clipboard()->setText(text); }

    void playSound(const QString &file) override { m_app->playSound(file); }
    void performanceTest() override
    {
        CZnApp *app = m_app;
        // The stream passes each piece of text on to the application's output as it arrives. It is
        // local, so the test has to be finished with it when the call returns.
        COutputStream out([app](const QString &text) { app->appendOutput(text, false, false); });
        ::performanceTest(out);
    }

    void saveDirectoryHistory() override
    {
        if (CViState *vi = viState(m_app ? m_app->viEngine() : nullptr))
            vi->directoryHistory.saveLater();
    }
    void directoryViewShow(IViHost *view, const QString &dir) override
    {
        if (CDirView *d = dirViewOf(view))
            d->pane().setDirectory(dir, false, true);
    }
    void directoryViewRefresh(IViHost *view, const QString &select) override
    {
        if (CDirView *d = dirViewOf(view))
            d->refreshAndSelect(select);
    }
    void openGrepDialog(const QString &pattern) override
    {
        if (m_app && m_app->openGrepDialog)
            m_app->openGrepDialog(pattern);
    }
    void startGrep(const QString &pattern, const QString &dir, const QString &extensions,
                   const QString &excluded) override
    {
        if (m_app)
            m_app->startGrep(pattern, dir, extensions, excluded, false);
    }
    void jumpToTag(const QString &scope, const QString &symbol) override
    {
        // The arguments change places: this interface takes the scope first, while the jumper
        // takes the symbol first. Both are strings, so the compiler wouldn't notice a mix-up.
        if (m_app)
            m_app->tagJumps().jumpToTag(symbol, scope, nullptr, nullptr, false);
    }
    void printTagMatches(const QString &symbol) override
    {
        if (m_app)
            m_app->tagJumps().printTagMatches(symbol);
    }
    QString linkAtCaret(IViHost *view) override
    {
        CZnView *v = textViewOf(view);
        IZnViewPointerHost *host = CTextViewHandle::pointerHost();
        if (!v || !host)
            return QString();
        QString text, tag;
        // Looks at the caret position, not the mouse pointer. The text counts as a link only when
        // linkAt answers 2; with any other answer an empty string is returned, even if `text` was
        // filled.
        return host->linkAt(v, CTextViewHandle(v).cursorPos(), text, tag) == 2 ? text : QString();
    }
    bool openUrlExternally(const QString &url) override
    {
        // Accepts what a user would type: "example.org" becomes an http address and an absolute
        // path a file URL.
        const QUrl u = QUrl::fromUserInput(url);
        // A local program is never started from here.
        if (u.isLocalFile()) {
            const QFileInfo info(u.toLocalFile());
            // Folders normally carry the execute bit too, as permission to enter them, hence the
            // isDir test: "/usr/bin/ls" is refused while "/usr/bin" opens. A missing file is
            // refused before the desktop is asked.
            if (!info.exists() || (info.isExecutable() && !info.isDir()))
                return false;
        }
        return openWithDesktop(u) != EDesktopOpen::Failed;
    }

private:
    CZnApp *m_app;
    bool m_openAsBinary = false;
    // True while m_binExt holds the extension list taken out of the global settings;
    // setOpenSwitches uses it to save and restore just once.
    bool m_binExtSaved = false;
    bool m_closingForExit = false;
    QString m_binExt;
};

}  // namespace

// The instance is built on the first call and keeps the `app` of that call; a later call returns
// the same object whatever it passes. The pointer stays valid until the program exits and must not
// be deleted by the caller.
IExApplication *zunoExApplication(CZnApp *app)
{
    static CZnExApplication instance(app);
    return &instance;
}
