// The keyboard macro, the dynamic macro, the command-history dialog and the
// script conversion: the application's side of edit/cmdhistory.h.

#include "edit/cmdhistory.h"
#include "edit/editops.h"
#include "edit/viengine.h"
#include "settings/cmdids.h"
#include "shell/ui/childframe.h"
#include "shell/ui/cmdhistdlg.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/ui/znview.h"

#include <QApplication>
#include <QCursor>

namespace {

constexpr int kPlayMacro = ID_MACRO_PLAY;
constexpr int kMacroToScript = ID_MACRO_TO_SCRIPT;

CViewPane *paneOfView(QWidget *view)
{
    for (QWidget *w = view; w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            return p;
    return nullptr;
}

}  // namespace

CZnView *activeTextViewOf(QWidget *active)
{
    if (auto *v = qobject_cast<CZnView *>(active))
        return v;
    auto *child = qobject_cast<CChildFrame *>(active);
    CViewPane *pane = child ? child->activeView() : nullptr;
    return pane ? pane->textView() : nullptr;
}

// The real application behind the replay: keys go to the active text view's
// vi host (the engine's key entry), commands through the main frame.
class CAppMacroHost : public IMacroHost {
public:
    explicit CAppMacroHost(CZnApp *app) : m_app(app) {}
    CZnView *view() const { return activeTextViewOf(m_app->getActiveView()); }
    QObject *activeTextView() override { return view(); }
    EViMode viMode() const override
    {
        const CViEngine *vi = m_app->viEngine();
        return vi ? vi->mode : EViMode::Insert;
    }
    void processKey(char16_t ch) override
    {
        CViewPane *p = paneOfView(view());
        if (p && p->viHost())
            p->viHost()->viewChar(ch, 1);
        else if (CViEngine *vi = m_app->viEngine())
            vi->processKey(ch, 1);
    }
    void sendCommand(int id) override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->runCommand(id);
    }
    void enterViCommandMode() override
    {
        if (CViEngine *vi = m_app->viEngine())
            vi->setMode(CViEngine::ModeCommand);
        syncView();
    }
    void enterInsertMode() override
    {
        if (CViEngine *vi = m_app->viEngine(); vi && vi->mode != CViEngine::ModeInsert)
            vi->enterInsertMode(false, true);
        syncView();
    }
    QString pendingKeys() const override
    {
        const CViEngine *vi = m_app->viEngine();
        return vi ? vi->pendingKeys : QString();
    }
    void resetVi() override
    {
        if (CViEngine *vi = m_app->viEngine()) {
            vi->countEntry = false;
            vi->reset();
        }
        syncView();
    }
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
            f->setStatusText(text);
    }
    void refreshModePanes() override
    {
        if (CMainFrame *f = m_app->mainFrame())
            f->updateModePanes();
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

void CZnApp::installMacroCommands()
{
    m_macroHost = std::make_unique<CAppMacroHost>(this);
    cmdHistory.macro = &keyboardMacro;
    cmdHistory.recording = &macroRecording;
    CCommandMap &m = commandMap();
    m.on(ID_MACRO_RECORD, [this] { OnMacroRecord(); });
    m.onUpdate(ID_MACRO_RECORD, [this](SCmdUIState &s) {
        s.enable(canToggleMacroRecording(macroRecording, *m_macroHost));
        s.setCheck(macroRecording ? 1 : 0);
    });
    m.on(kPlayMacro, [this] { OnMacroPlay(); });
    m.onUpdate(kPlayMacro,
               [this](SCmdUIState &s) { s.enable(canPlayKeyboardMacro(macroRecording, keyboardMacro, *m_macroHost)); });
    m.on(ID_DYNAMIC_MACRO, [this] { runDynamicMacro(); });
    m.on(ID_COMMAND_HISTORY, [this] { OnCommandHistory(); });
    m.on(kMacroToScript, [this] { OnMacroToScript(); });
    m.onUpdate(kMacroToScript, [this](SCmdUIState &s) { s.enable(!macroRecording && !keyboardMacro.codes.empty()); });
    // Stepping through the last tag jump's definitions, and the way back.
    m.on(ID_PREV_DEFINITION, [this] { previousDefinition(); });
    m.onUpdate(ID_PREV_DEFINITION,
               [this](SCmdUIState &s) { s.enable(!tagList.matches.empty() && tagList.current > 0); });
    m.on(ID_NEXT_DEFINITION, [this] { nextDefinition(); });
    m.onUpdate(ID_NEXT_DEFINITION, [this](SCmdUIState &s) {
        s.enable(!tagList.matches.empty() && tagList.current + 1 < int(tagList.matches.size()));
    });
    m.on(ID_TAG_JUMP_BACK, [this] { jumpBack(); });
}

IMacroHost &CZnApp::macroHost()
{
    return *m_macroHost;
}

void CZnApp::recordHistory(quint32 entry)
{
    cmdHistory.record(entry);
    if (recordCommandHistory)
        recordCommandHistory(entry);
}

void CZnApp::recordTypedString(const QString &text)
{
    for (QChar c : text)
        recordHistory(CCmdHistory::keyCode(0, c.unicode()));
}

void CZnApp::OnMacroRecord()
{
    toggleMacroRecording(macroRecording, keyboardMacro, *m_macroHost);
}

void CZnApp::OnMacroPlay()
{
    playKeyboardMacro(keyboardMacro, cmdHistory, *m_macroHost);
}

bool CZnApp::runDynamicMacro()
{
    return runDynamicMacroOn(cmdHistory, *m_macroHost);
}

void CZnApp::OnMacroToScript()
{
    if (macroRecording || keyboardMacro.codes.empty())
        return;
    codesToScript(keyboardMacro.codes);
}

void CZnApp::OnCommandHistory()
{
    std::vector<uint32_t> recent;
    cmdHistory.copyRecent(recent, 100);
    CCmdHistDlg dlg(recent, m_frame);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::vector<uint32_t> &chosen = dlg.selectedCodes();
    switch (dlg.action()) {
    case CCmdHistDlg::ToKeyboardMacro:
        keyboardMacro.setFromCodes(chosen, m_macroHost->activeTextView());
        break;
    case CCmdHistDlg::Execute:
        if (cmdHistory.replaying)
            m_macroHost->showStatus(QString::fromUtf16(kNestedReplaySkipped));
        else
            replayCodes(chosen, false, ReplayPlain, cmdHistory, *m_macroHost);
        break;
    case CCmdHistDlg::ToScript:
        codesToScript(chosen);
        break;
    default:
        break;
    }
}

void CZnApp::codesToScript(const std::vector<uint32_t> &codes)
{
    const QString text = codesToScriptText(codes);
    CDocManager *docs = CDocManager::instance();
    CZnDoc *d = docs ? docs->newDocument() : nullptr;
    CViewPane *p = d ? paneOfView(docs->firstTextView(d)) : nullptr;
    CViewViHost *host = p ? p->viHost() : nullptr;
    CViewCore *c = host ? host->viewCore() : nullptr;
    if (!c || !host->isEditable() || text.isEmpty())
        return;
    CEditOps o(host, c, m_vi.get());
    o.insertString(text, true);
    host->redraw();
}
