/*
 * Joins script runs to the application through a single static host that answers three interfaces:
 * one for the runs, one for documents and one for the application's own script layer. Calls from a
 * script pass through the host to the application, the main frame or the document manager, and
 * fall back to null, 0 or no effect when the target is gone. installScriptLayer fills in the host
 * before handing it out, then hooks the start-up message, the opening of documents and the script
 * commands.
 */
#include "shell/ui/scriptwiring.h"

#include "shell/applayers.h"
#include "frame/framemessages.h"
#include "frame/ui/zstatusbar.h"
#include "script/ui/scriptrun.h"
#include "script/ui/scriptrunhost.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/znapp.h"

#include <QDockWidget>
#include <QPointer>

namespace {

// The application, its main window and its documents as the runs see them.
class CAppScriptHost final : public IScriptRunHost, public IScriptDocumentHost, public IAppScriptLayer {
public:
    // The host is static and can outlive both objects. Guarded pointers turn null when these are
    // destroyed, which is why each use below tests them first.
    QPointer<CZnApp> app;
    QPointer<CMainFrame> frame;

    // ---- IScriptRunHost ----
    CGlobalSettings *globalSettings() override { return app ? app->getGlobalSettings() : nullptr; }
    CViEngine *viEngine() override { return app ? app->viEngine() : nullptr; }
    const std::vector<CScriptRun *> &runningScripts() override
    {
        // The method returns a reference, so the empty answer needs a list that outlives the call.
        // A temporary would leave the caller with a dangling reference.
        static const std::vector<CScriptRun *> none;
        return app ? app->runningScripts : none;
    }
    void registerScriptRun(CScriptRun *run) override
    {
        if (app)
            app->registerScriptRun(run);
    }
    void unregisterScriptRun(CScriptRun *run) override
    {
        if (app)
            app->unregisterScriptRun(run);
    }
    // Points at a member of the application itself, so it is valid only as long as the application
    // is.
    CHistoryList *scriptFileHistory() override { return app ? &app->scriptFileHist : nullptr; }
    QStringList extensionLibraries() override { return app ? app->commandLine().extensionLibs : QStringList(); }
    void playSound(const QString &file) override
    {
        if (app)
            app->playSound(file);
    }
    void appendOutput(const QString &text, bool flush) override
    {
        if (app)
            app->appendOutput(text, flush, false);
    }
    void showOutput() override
    {
        if (app)
            app->showOutput();
    }
    CZnView *outputWindowView() override
    {
        // Output goes either to the docked bar or to a window. Null tells the caller that there is
        // no output window to work on, which is also the answer when the output view is not a
        // CZnView.
        if (!app || app->outputToBar())
            return nullptr;
        return qobject_cast<CZnView *>(app->outputView.data());
    }
    // Tells by type alone, so any output pane counts, not just the one in the main frame's bar. A
    // null view gives false.
    bool isOutputBarEdit(const QObject *view) override { return qobject_cast<const COutputEditCtrl *>(view); }
    void showOutputBar() override
    {
        if (frame && frame->outputBar())
            frame->outputBar()->show();
    }
    QWidget *mainWindow() override { return frame.data(); }
    // Without a frame the answer is 0, which a caller can't tell from a handler that returned 0.
    qint64 sendFrameMessage(const SFrameMessage &message) override { return frame ? frame->sendMessage(message) : 0; }
    void postFrameMessage(const SFrameMessage &message) override
    {
        if (frame)
            frame->postMessage(message);
    }
    void setStatusText(const QString &text) override
    {
        if (frame)
            frame->setStatusText(text);
    }
    void setScriptStatePane(const QString &text) override
    {
        if (frame && frame->zStatusBar())
            frame->zStatusBar()->setPaneText(ZnPane::ScriptState, text);
    }
    const SKeyBinding *modeKeyForCommand(int id) override { return frame ? frame->findModeKeyForCommand(id) : nullptr; }

    // ---- IScriptDocumentHost ----
    CZnDoc *documentById(int id) override
    {
        CDocManager *mgr = CDocManager::instance();
        // The manager's ids are unsigned and 64 bits wide. A negative id turns into a huge number,
        // -1 into 18446744073709551615.
        return mgr ? mgr->findById(quint64(id)) : nullptr;
    }
    std::vector<CZnDoc *> documents() override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->documents() : std::vector<CZnDoc *>();
    }
    CZnDoc *findOpenDocument(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->findOpenDocument(path) : nullptr;
    }
    CZnDoc *openDocumentPath(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->openPath(path) : nullptr;
    }
    void activateDocument(CZnDoc *doc) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->activate(doc);
    }
    void gotoDocumentLine(CZnDoc *doc, int line) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->gotoLine(doc, line);
    }
    CZnView *firstTextView(CZnDoc *doc) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->firstTextView(doc) : nullptr;
    }
    CZnView *activeTextView() override { return frame ? textViewOf(frame->getActiveView()) : nullptr; }
    CZnView *textViewOf(QObject *o) override
    {
        // Accepts a view, a pane or a child frame, tried in that order. A child frame answers with
        // the text view of its active pane, or null when it has none. A null object fails all
        // three casts and gives null.
        if (auto *v = qobject_cast<CZnView *>(o))
            return v;
        if (auto *pane = qobject_cast<CViewPane *>(o))
            return pane->textView();
        if (auto *child = qobject_cast<CChildFrame *>(o))
            return child->activeView() ? child->activeView()->textView() : nullptr;
        return nullptr;
    }
    bool textWindowOf(IViHost *host, CZnView *&view) override
    {
        // The result and view say different things: true means the host belongs to a text pane,
        // and view may still be null then. For any other host view is set to null, so the caller
        // never sees an old value.
        auto *textHost = dynamic_cast<CViewViHost *>(host);
        view = textHost ? textHost->view() : nullptr;
        return textHost != nullptr;
    }

    // ---- IAppScriptLayer ----
    void updateScriptStatusPane() override { updateScriptStatePane(); }
    // The run is ignored, since all runs share one console.
    IScriptConsole *scriptConsoleOf(CScriptRun *) override { return scriptRunConsole(); }
};

}  // namespace

// Meant to be called once, with neither argument null. A second call would point the same host at
// the new objects, but it would also wrap the message handler again and add another connection for
// opened documents, so their scripts would be scheduled twice.
void installScriptLayer(CZnApp *app, CMainFrame *frame)
{
    static CAppScriptHost host;
    // Filled in before the host is handed out, so that a call made during the installation already
    // finds the application and the frame.
    host.app = app;
    host.frame = frame;
    installScriptRuns(&host, &host);
    app->setScriptLayer(&host);
    // The start-up script, once the frame runs.
    auto previous = frame->documentMessageHandler;
    // The frame has a single handler slot, so the earlier handler is copied into the new one and
    // called for all other messages. Dropping it would cut off whoever installed it. The start-up
    // message ends here and is not passed on, and with no earlier handler the rest are marked as
    // not handled.
    frame->documentMessageHandler = [previous](const SFrameMessage &msg, bool &handled) -> qint64 {
        if (msg.msg == EFrameMsg::RunStartupScript) {
            handled = true;
            runStartupScript();
            return 0;
        }
        if (previous)
            return previous(msg, handled);
        handled = false;
        return 0;
    };
    // The document manager must exist by now, or documents opened later will not have their
    // scripts scheduled. With app as context object, the connection ends together with the
    // application.
    if (CDocManager *mgr = CDocManager::instance())
        QObject::connect(mgr, &CDocManager::documentOpened, app, [](CZnDoc *doc) { scheduleDocumentScript(doc); });
    registerScriptCommands(app->commandMap());
}
