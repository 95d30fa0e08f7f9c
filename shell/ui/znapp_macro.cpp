// The application's side of the keyboard macro, the dynamic macro and the
// command history (edit/cmdhistory.h, script/ui/macrocmds.h): the replay's
// keys and commands, and the document a macro's script goes to.

#include "edit/cmdhistory.h"
#include "edit/editops.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "outline/ui/tagjumpcmds.h"
#include "script/ui/macrocmds.h"
#include "settings/cmdids_cursor.h"
#include "textwin/ui/childframe.h"
#include "shell/framestatus.h"
#include "textwin/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/textviewwidget.h"

#include <QApplication>
#include <QCursor>

namespace {

// The search starts with the widget itself and climbs to the nearest pane. A null view gives null.
CViewPane *paneOfView(QWidget *view)
{
    for (QWidget *w = view; w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            return p;
    return nullptr;
}

}  // namespace

// Accepts either a text view or a child frame, whose active pane then supplies the view. Anything
// else, null included, gives null.
CZnView *activeTextViewOf(QWidget *active)
{
    if (CZnView *v = asTextView(active))
        return v;
    auto *child = qobject_cast<CChildFrame *>(active);
    CViewPane *pane = child ? child->activeView() : nullptr;
    return pane ? pane->textView() : nullptr;
}

// The real application behind the replay: keys go to the active text view's
// vi host (the engine's key entry), commands through the main frame. The
// macro commands keep their state in the application.
class CAppMacroHost : public IMacroHost, public IMacroCommandHost {
public:
    explicit CAppMacroHost(CZnApp *app) : m_app(app) {}
    // Looked up anew on each call, so a replay follows the active view when one of its commands
    // changes it.
    QWidget *view() const { return textViewWidget(activeTextViewOf(m_app->getActiveView())); }
    QObject *activeTextView() override { return view(); }
    // Without a vi state the answer is Insert.
    EViMode viMode() const override
    {
        const CViState *vi = viState(m_app->viEngine());
        return vi ? vi->mode : EViMode::Insert;
    }
    // The pane's vi host is preferred; without one the key goes straight to the engine, and with
    // neither it is dropped.
    void processKey(char16_t ch) override
    {
        CViewPane *p = paneOfView(view());
        if (p && p->viHost())
            p->viHost()->viewChar(ch, 1);
        else if (CViEngine *vi = m_app->viEngine())
            viProcessKey(*vi, ch, 1);
    }
    void sendCommand(int id) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            runFrameCommand(f, id);
    }
    void enterViCommandMode() override
    {
        if (CViEngine *vi = m_app->viEngine())
            viSetMode(*vi, EViMode::Command);
        // The mode was changed in the engine alone, so the view's host has to be synchronised
        // afterwards.
        syncView();
    }
    void enterInsertMode() override
    {
        // Skipped when insert mode is already on, so that it is not entered a second time.
        if (CViEngine *vi = m_app->viEngine(); vi && viState(vi)->mode != EViMode::Insert)
            viEnterInsertMode(*vi, false, true);
        syncView();
    }
    QString pendingKeys() const override
    {
        const CViState *vi = viState(m_app->viEngine());
        return vi ? vi->pendingKeys : QString();
    }
    void resetVi() override
    {
        if (CViEngine *vi = m_app->viEngine()) {
            viState(vi)->countEntry = false;
            viReset(*vi);
        }
        syncView();
    }
    // Qt keeps override cursors on a stack, so each call with true needs exactly one with false,
    // or the wait cursor stays.
    void setWaitCursor(bool on) override
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void showStatus(const QString &text) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            setFrameStatusText(f, text);
    }
    void refreshModePanes() override
    {
        if (CMainFrame *f = m_app->mainFrame())
            updateFrameModePanes(f);
    }

    // ---- IMacroCommandHost ----
    IMacroHost &macroHost() override { return *this; }
    CCmdHistory &commandHistory() override { return m_app->cmdHistory; }
    CKeyboardMacro &keyboardMacro() override { return m_app->keyboardMacro; }
    // Returned by reference so that the commands write the application's own flag, the one
    // cmdHistory.recording points to.
    bool &macroRecording() override { return m_app->macroRecording; }
    QWidget *dialogParent() override { return frameWindow(m_app->mainFrame()); }
    // The document is created even for an empty text; only the insertion is skipped then, or when
    // the new view cannot be edited.
    void newDocumentWithText(const QString &text) override
    {
        IOutputPanesHost &docs = m_app->outputPanesHost();
        CZnDoc *d = docs.newDocument();
        CViewPane *p = d ? paneOfView(docs.firstTextView(d)) : nullptr;
        CViewViHost *host = p ? p->viHost() : nullptr;
        CViewCore *c = host ? host->viewCore() : nullptr;
        // Each lookup above passes a null on, so a core that is not null proves that the host
        // exists too.
        if (!c || !host->isEditable() || text.isEmpty())
            return;
        CEditOps o(host, c, m_app->viEngine());
        o.insertString(text, true);
        host->redraw();
    }

private:
    void syncView()
    {
        CViewPane *p = paneOfView(view());
        if (p && p->viHost())
            p->viHost()->syncMode();
    }
    CZnApp *m_app;
};

// Creates the replay host, ties the command history to the application's macro and recording flag,
// and registers the commands.
void CZnApp::installMacroCommands()
{
    auto host = std::make_unique<CAppMacroHost>(this);
    // The plain pointer is taken before the move empties the unique_ptr. The object itself stays
    // where it is, so the reference given to registerMacroCommands remains good as long as
    // m_macroHost keeps this host.
    CAppMacroHost *commands = host.get();
    m_macroHost = std::move(host);
    cmdHistory.macro = &keyboardMacro;
    cmdHistory.recording = &macroRecording;
    CCommandMap &m = commandMap();
    registerMacroCommands(m, *commands);
    // Stepping through the last tag jump's definitions, and the way back.
    registerDefinitionCommands(m, tagJumps());
    m.on(ID_TAG_JUMP_BACK, [this] { jumpBack(); });
}

// Dereferences the pointer without a test, so installMacroCommands must have run first.
IMacroHost &CZnApp::macroHost()
{
    return *m_macroHost;
}

// Records one history entry for each UTF-16 unit, so a character outside the Basic Multilingual
// Plane makes two entries, one for each surrogate. An empty text records nothing.
void CZnApp::recordTypedString(const QString &text)
{
    for (QChar c : text)
        recordHistory(CCmdHistory::keyCode(0, c.unicode()));
}
