/*
 * Binds the macro and history commands to the command map, each handler reaching the editor
 * through the host interface. The handlers keep a pointer to the host, so the host must live as
 * long as they can be called. The history dialog ends in one of three actions: its codes become
 * the keyboard macro, are replayed or are written out as script text in a new document.
 * codesToScript serves both that last action and the conversion of the keyboard macro.
 */
#include "script/ui/macrocmds.h"

#include "edit/cmdhistory.h"
#include "frame/commandtarget.h"
#include "script/ui/cmdhistdlg.h"
#include "settings/cmdids_script.h"

namespace {

constexpr int kPlayMacro = ID_MACRO_PLAY;
constexpr int kMacroToScript = ID_MACRO_TO_SCRIPT;

}  // namespace

void registerMacroCommands(CCommandMap &m, IMacroCommandHost &host)
{
    IMacroCommandHost *h = &host;
    m.on(ID_MACRO_RECORD, [h] { toggleMacroRecording(h->macroRecording(), h->keyboardMacro(), h->macroHost()); });
    m.onUpdate(ID_MACRO_RECORD, [h](SCmdUIState &s) {
        s.enable(canToggleMacroRecording(h->macroRecording(), h->macroHost()));
        s.setCheck(h->macroRecording() ? 1 : 0);
    });
    m.on(kPlayMacro, [h] { playKeyboardMacro(h->keyboardMacro(), h->commandHistory(), h->macroHost()); });
    m.onUpdate(kPlayMacro, [h](SCmdUIState &s) {
        s.enable(canPlayKeyboardMacro(h->macroRecording(), h->keyboardMacro(), h->macroHost()));
    });
    m.on(ID_DYNAMIC_MACRO, [h] { runDynamicMacroOn(h->commandHistory(), h->macroHost()); });
    m.on(ID_COMMAND_HISTORY, [h] { runCommandHistoryDialog(*h); });
    m.on(kMacroToScript, [h] {
        // The same test as in the update handler: a recording in progress or an empty macro gives
        // no script.
        if (h->macroRecording() || h->keyboardMacro().codes.empty())
            return;
        codesToScript(*h, h->keyboardMacro().codes);
    });
    m.onUpdate(kMacroToScript,
               [h](SCmdUIState &s) { s.enable(!h->macroRecording() && !h->keyboardMacro().codes.empty()); });
}

void runCommandHistoryDialog(IMacroCommandHost &host)
{
    std::vector<uint32_t> recent;
    host.commandHistory().copyRecent(recent, 100);
    CCmdHistDlg dlg(recent, host.dialogParent());
    if (dlg.exec() != QDialog::Accepted)
        return;
    const std::vector<uint32_t> &chosen = dlg.selectedCodes();
    // The codes keep the provenance of those they were chosen from.
    const EffectJudgeRef recorded = host.commandHistory().recentJudge(100);
    switch (dlg.action()) {
    case CCmdHistDlg::ToKeyboardMacro:
        host.keyboardMacro().setFromCodes(chosen, host.macroHost().activeTextView(), recorded);
        break;
    case CCmdHistDlg::Execute:
        // A replay asked for while another is going on is refused and reported in the status line.
        if (host.commandHistory().replaying) {
            host.macroHost().showStatus(QString::fromUtf16(kNestedReplaySkipped));
        } else {
            // The scope lasts to the end of this block, so the replay runs under the judge already
            // held joined with that of the recorded codes.
            const CEffectJudgeScope asRecorded(joinedEffectJudge(heldEffectJudge(), recorded));
            replayCodes(chosen, false, ReplayPlain, host.commandHistory(), host.macroHost());
        }
        break;
    case CCmdHistDlg::ToScript:
        codesToScript(host, chosen);
        break;
    default:
        break;
    }
}

void codesToScript(IMacroCommandHost &host, const std::vector<uint32_t> &codes)
{
    host.newDocumentWithText(codesToScriptText(codes));
}
