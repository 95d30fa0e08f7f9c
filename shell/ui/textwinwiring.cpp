// The text windows and the text views wired into the application.
#include "shell/ui/textwinwiring.h"

#include "document/wordedit.h"
#include "edit/exregistry.h"
#include "edit/ui/vibridge.h"
#include "edit/vientry.h"
#include "frame/ui/zstatusbar.h"
#include "views/outputsink.h"
#include "shell/perftest.h"
#include "textwin/ui/childframe.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "outline/ui/tagjumpcmds.h"
#include "outline/ui/tagjumper.h"
#include "shell/ui/textviewapp.h"
#include "shell/ui/znapp.h"
#include "textwin/ui/textwinhost.h"
#include "textwin/ui/viewvihost.h"
#include "views/ui/diraliasdlg.h"

#include <QDockWidget>
#include <QMdiArea>

namespace {

// The views' questions to the application. The two guarded pointers turn null by themselves when
// the application or the frame is destroyed, so a view that paints late during shutdown finds null
// and not a dangling pointer.
class CViewAppHost final : public IZnViewAppHost {
public:
    QPointer<CZnApp> app;
    QPointer<CMainFrame> frame;

    void showStatus(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            f->setStatusText(text);
    }
    void recordCommand(quint32 code) override
    {
        if (CZnApp *a = znApp())
            a->recordHistory(code);
    }
    bool offerWordTip(CZnView &view) override { return ::offerWordTip(view); }
    // "-cmd=": the first paint of a text view takes the command and runs it
    // on the view being painted.
    bool runPendingExCommand(CZnView &view) override
    {
        if (!app || app->pendingCommand.isEmpty())
            return false;
        // The command is taken out before it runs. Executing it can cause another paint, which
        // would otherwise find the command still pending and run it again.
        const QString command = std::exchange(app->pendingCommand, QString());
        // The pane's vi host is activated first, so that the command acts on the view being
        // painted and not on the one that was active before.
        if (auto *pane = dynamic_cast<CViewPane *>(view.parentWidget()); pane && pane->viHost())
            pane->viHost()->activate();
        if (CViEngine *vi = app->viEngine())
            viExecuteExCommand(*vi, command);
        // The command counts as taken even when there was no vi engine to run it.
        return true;
    }
    // A text view that shows its caret at once restarts the frame's blink.
    void caretBlinkReset() override
    {
        if (frame)
            frame->setBlinkCounter(0);
    }
    // The first page down of the day that scrolls a view turns the page.
    bool takePageTurnRequest() override { return app && std::exchange(app->onceAYear, false); }
    bool outputPaneFocused() override
    {
        CZnApp *a = znApp();
        return a && a->outputPaneFocused;
    }
};

// One host is shared by the views; it is created at the first call and lives until the program
// ends, which lets views keep its address.
CViewAppHost &viewAppHost()
{
    static CViewAppHost host;
    return host;
}

// Each part answers from the application, its main frame and its document
// manager as they are at the call.
class CTextWinSide final : public ITextWinApp,
                           public ITextWinFrame,
                           public ITextWinDocs,
                           public ITextWinWindows,
                           public ITextWinRuns,
                           public ITextWinTools {
public:
    // ---- ITextWinApp ----
    ITextWinFrame *frame() override { return getMainFrame() ? this : nullptr; }
    // Like frame(), this hands out the object itself only while the thing behind it exists. The
    // methods of those two parts use the main frame or the manager without a check, so callers
    // must test the returned pointer at each use and not keep it.
    ITextWinDocs *documents() override { return CDocManager::instance() ? this : nullptr; }
    ITextWinWindows &windows() override { return *this; }
    ITextWinRuns &runs() override { return *this; }
    ITextWinTools &tools() override { return *this; }
    IEditModes *editModes() override { return appEditModes(); }
    ITextViewApp *viewApp() override { return textViewApp(); }
    ISearchPatterns *searchPatterns() override { return appSearchPatterns(); }
    IViewCompletionApp *completionApp() override { return ::completionApp(); }
    void recordHistory(quint32 code) override
    {
        if (CZnApp *app = znApp())
            app->recordHistory(code);
    }
    void recordTypedString(const QString &text) override
    {
        if (CZnApp *app = znApp())
            app->recordTypedString(text);
    }
    // Counts only when an application exists; commands executed before that leave no trace in the
    // counter.
    void countExecutedCommand() override
    {
        if (CZnApp *app = znApp())
            ++app->executedCommands;
    }
    CViEngine *viEngine() override
    {
        CZnApp *app = znApp();
        return app ? app->viEngine() : nullptr;
    }
    CKeyMapSet *keyMaps() override
    {
        CZnApp *app = znApp();
        return app ? &app->keyMaps() : nullptr;
    }
    void setSearchPattern(const QString &text, bool regex) override
    {
        if (CZnApp *app = znApp())
            app->setSearchPattern(text, regex);
    }
    const CHistoryList *findHistory() override
    {
        CZnApp *app = znApp();
        return app ? &app->findHistory : nullptr;
    }
    bool boxSelectMode() override
    {
        CZnApp *app = znApp();
        return app && app->boxSelectMode;
    }
    // Sets the bare flag. Unlike setAppBoxSelectMode it neither ends the ruled-line mode nor
    // updates the mode panes, so a caller that needs those must use the edit modes.
    void setBoxSelectFlag(bool on) override
    {
        if (CZnApp *app = znApp())
            app->boxSelectMode = on;
    }
    // Prefers the format the application has already registered and falls back to registering by
    // name when there is no application or its entry is zero. The index is used unchecked in both
    // tables and must lie within them.
    ClipFormat clipboardFormat(int index) override
    {
        CZnApp *app = znApp();
        if (app && app->clipboardFormats[size_t(index)])
            return app->clipboardFormats[size_t(index)];
        return registerClipboardFormat(clipboardFormatNames()[index]);
    }
    CTypeSettingsMgr *typeSettingsMgr() override
    {
        CZnApp *app = znApp();
        return app ? app->getTypeSettingsMgr() : nullptr;
    }
    bool terminationPending() override { return ::terminationPending(); }

    // ---- ITextWinFrame (only while there is a main frame) ----
    void setStatusText(const QString &text) override { getMainFrame()->setStatusText(text); }
    CZStatusBar *statusBar() override { return getMainFrame()->zStatusBar(); }
    void globalSettingsChanged() override { getMainFrame()->refreshFrameTitle(); }
    // The accelerator table depends on the mode, so it is chosen again together with the panes;
    // modeChanged in mainFrameViSide does the same for the bridge.
    void showViMode() override
    {
        CMainFrame *f = getMainFrame();
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
    bool runCommand(int id) override { return getMainFrame()->runCommand(id); }
    // Differs from runCommand only in the extra true, which tells the frame that the command came
    // from a key.
    bool runKeyCommand(int id) override { return getMainFrame()->runCommand(id, true); }
    bool trackUserPopup(int menu, const QPoint &at) override { return getMainFrame()->trackUserPopup(menu, at); }
    void setLineColumnPane(int line, int column) override { getMainFrame()->setLineColumnPane(line, column); }
    void updateEditProtectPane() override { getMainFrame()->updateEditProtectPane(); }
    bool anyDocumentModified() override
    {
        CMainFrame *f = getMainFrame();
        // The frame's member is a callable that may not be set yet; an unset one is answered as
        // "nothing modified" instead of being called.
        return f->anyDocumentModified && f->anyDocumentModified();
    }
    void activateChildWindow(QWidget *window) override { getMainFrame()->activateChildFrame(window); }
    void activateNextChildWindow() override
    {
        if (QMdiArea *area = getMainFrame()->mdiArea())
            area->activateNextSubWindow();
    }
    void addClipboardTextToHistory(const QString &text) override { getMainFrame()->addClipboardTextToHistory(text); }
    void focusOutlineBar() override { ::focusOutlineBar(); }

    // ---- ITextWinDocs (only while there is a document manager) ----
    CZnDoc *openPath(const QString &path) override { return CDocManager::instance()->openPath(path); }
    bool openBinaryDocument(const QString &path) override
    {
        return CDocManager::instance()->openBinaryDocument(path) != nullptr;
    }
    CZnDoc *findUntitled(const QString &title) override { return CDocManager::instance()->findUntitled(title); }
    CZnDoc *findOpenDocument(const QString &path) override { return CDocManager::instance()->findOpenDocument(path); }
    void activate(CZnDoc *doc) override { CDocManager::instance()->activate(doc); }
    // Activates the document's first child frame, then focuses that frame's active pane and
    // returns its vi host. Null comes back when the document has no frame or the frame has no
    // active pane; in the second case the frame has already been activated.
    ITextViewHost *focusFirstWindow(CZnDoc *doc) override
    {
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        if (frames.empty())
            return nullptr;
        // The frame is activated before the pane gets the focus, because activating a window can
        // itself move the focus.
        if (CMainFrame *f = getMainFrame())
            f->activateChildFrame(frames.front());
        CViewPane *pane = frames.front()->activeView();
        if (!pane)
            return nullptr;
        pane->setFocus();
        return pane->viHost();
    }
    bool openSessionFile(const QString &path, QString &message) override
    {
        return CDocManager::instance()->openSessionFile(path, &message);
    }

    // ---- ITextWinWindows ----
    std::vector<QWidget *> recentViews() override
    {
        CZnApp *app = znApp();
        return app ? app->recentViews() : std::vector<QWidget *>();
    }
    // Takes the view itself, unlike moveWindowToFront of the text view's application side, which
    // moves the first pane of the window.
    void moveViewToFront(CZnView *view) override
    {
        if (CZnApp *app = znApp())
            app->moveViewToFront(view);
    }

    // ---- ITextWinRuns ----
    bool runShellCommand(CViewViHost *host, const QString &command, bool capture, bool pipeRange, bool replaceRange,
                         const SLayoutPos &start, const SLayoutPos &end, QString *error) override
    {
        CZnApp *app = znApp();
        return app && app->runShellCommandIn(host, command, capture, pipeRange, replaceRange, start, end, error);
    }
    // Uses plain quoting for the expanded macros. Without an application it returns false and
    // leaves both out and error as they were.
    bool expandCommandMacros(QString &out, const QString &text, const QString &path, QString &error) override
    {
        CZnApp *app = znApp();
        return app && app->expandCommandMacros(out, text, path, &error, EMacroQuoting::Plain);
    }
    void appendOutput(const QString &text) override
    {
        if (CZnApp *app = znApp())
            app->appendOutput(text, false, false);
    }
    // Opens the output view if needed and then reads its document. The result is null when the
    // application has no output view afterwards or the view's document is not a CZnDoc.
    CZnDoc *openOutputDocument() override
    {
        CZnApp *app = znApp();
        if (!app)
            return nullptr;
        app->openOutputView(false, false);
        auto *v = qobject_cast<CZnView *>(app->outputView.data());
        return v ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
    }
    bool saveSessionFile(const QString &path, QString &message) override
    {
        CZnApp *app = znApp();
        return app && app->saveSessionFile(path, message);
    }
    bool runPerformanceTest() override
    {
        CZnApp *app = znApp();
        if (!app)
            return false;
        // The stream passes its text on to the output through a captured application pointer, so
        // it must not outlive this call; it is a local for that reason.
        COutputStream out([app](const QString &text) { app->appendOutput(text, false, false); });
        return performanceTest(out);
    }

    // ---- ITextWinTools ----
    void showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows) override
    {
        if (CMainFrame *f = getMainFrame())
            f->showCandidatePopup(rows);
    }
    // True only when the frame closed a popup, so a caller can tell whether the key that asked for
    // it has been used up.
    bool closeSymbolCandidates() override
    {
        CMainFrame *f = getMainFrame();
        return f && f->closeCandidatePopup();
    }
    ITagJumps &tagJumps() override { return appTagJumps(); }
    void setRuledLineMode(bool on) override { setAppRuledLineMode(on); }
    // Lets the user pick a folder from the directory aliases. folder is written only on success:
    // no dialog, a cancelled dialog or an empty selection gives false and keeps the caller's
    // value.
    bool chooseDirAlias(QWidget *parent, const QString &namePrefix, QString &folder) override
    {
        const std::unique_ptr<CDirAliasDlg> dlg =
            globalDirAliasDlg(namePrefix.isEmpty() ? std::nullopt : std::optional<QString>(namePrefix), parent);
        if (!dlg || runExChooser(*dlg) != QDialog::Accepted || dlg->selectedDir.isEmpty())
            return false;
        folder = dlg->selectedDir;
        return true;
    }
};

}  // namespace

// Gives the vi bridge its view of the main frame. The frame is looked up at each call, so the
// bridge may hold this object before the frame exists and after it is gone; calls in those times
// do nothing.
IViBridgeFrame &mainFrameViSide()
{
    class CMainFrameViSide final : public IViBridgeFrame {
    public:
        void showStatus(const QString &text) override
        {
            if (CMainFrame *f = getMainFrame())
                f->setStatusText(text);
        }
        void showCommandLine(const QString &text) override
        {
            CMainFrame *f = getMainFrame();
            // The text's length is passed as the cursor position, which puts the cursor behind the
            // last character: ":set" gives 4.
            if (f && f->zStatusBar())
                f->zStatusBar()->showCommandLine(text, int(text.size()));
        }
        void modeChanged() override
        {
            if (CMainFrame *f = getMainFrame()) {
                f->selectAccelTableForMode();
                f->updateModePanes();
            }
        }
        void runCommand(int id) override
        {
            if (CMainFrame *f = getMainFrame())
                f->runCommand(id);
        }
    };
    static CMainFrameViSide side;
    return side;
}

// Can be called in stages: a null argument leaves the pointer stored by an earlier call, so the
// application and the frame may be supplied separately.
void installViewAppHost(CZnApp *app, CMainFrame *frame)
{
    CViewAppHost &host = viewAppHost();
    if (app)
        host.app = app;
    if (frame)
        host.frame = frame;
    CZnView::setAppHost(&host);
    // The registered objects are statics because only their addresses are handed over, and these
    // must stay valid after this function returns.
    static CTextWinSide side;
    installTextWinApp(&side);
    // Registration is keyed by "tags", so repeated calls of this function do not add the ex
    // commands a second time.
    CExCommandRegistry::instance().installOnce("tags", registerTagsExCommands);
}

// Does nothing without a main frame or an outline bar.
void focusOutlineBar()
{
    CMainFrame *f = getMainFrame();
    QDockWidget *bar = f ? f->outlineBar() : nullptr;
    if (!bar)
        return;
    // A dock can be hidden or lie behind another tab, so it is shown and raised before its inner
    // widget takes the focus; a hidden widget would not receive it at once.
    bar->show();
    bar->raise();
    if (QWidget *w = bar->widget())
        w->setFocus(Qt::OtherFocusReason);
}
