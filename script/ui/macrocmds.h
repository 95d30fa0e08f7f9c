#pragma once
// The keyboard macro, the dynamic macro, the command-history dialog and the
// conversion of recorded keys and commands into a script: the commands over
// edit/cmdhistory.h.

#include <QString>

#include <cstdint>
#include <vector>

class CCmdHistory;
class CCommandMap;
class CKeyboardMacro;
class IMacroHost;
class QWidget;

// What the commands need of the application.
class IMacroCommandHost {
public:
    virtual ~IMacroCommandHost() = default;
    // The replay's view of the editor.
    virtual IMacroHost &macroHost() = 0;
    virtual CCmdHistory &commandHistory() = 0;
    virtual CKeyboardMacro &keyboardMacro() = 0;
    virtual bool &macroRecording() = 0;
    // Parent of the command-history dialog.
    virtual QWidget *dialogParent() = 0;
    // Opens a new untitled document and types the text into its text view
    // (nothing is typed when the view cannot be edited or the text is empty).
    virtual void newDocumentWithText(const QString &text) = 0;
};

// The commands of the keyboard macro (record, play, to a script), the
// dynamic macro and the command history, over the host.
void registerMacroCommands(CCommandMap &map, IMacroCommandHost &host);
// The recorded codes as a script in a new document.
void codesToScript(IMacroCommandHost &host, const std::vector<uint32_t> &codes);
// The command-history dialog and the action chosen in it.
void runCommandHistoryDialog(IMacroCommandHost &host);
