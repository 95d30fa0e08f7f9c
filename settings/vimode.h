#pragma once
// Modes of the key interpreter (the vi engine). The mode picks the key table
// a key goes through, the caret's shape in a text window and what the status
// bar's command line does; the vi engine, the views, the key maps and the
// shell all speak of it through this one type.

enum class EViMode : int {
    Insert = 0,
    Command = 1,  // vi command mode
    Overwrite = 2,
    CommandLine = 3,  // the ':' / '/' / '?' line in the status bar
};

// The kinds of view that keep a mode of the engine each: a text view takes
// the mode the text views had when one of them was last active, a binary
// view the one the binary views had (at first vi command mode, where typed
// hex digits edit bytes only after i, a, R or the Insert key; without vi
// commands overwrite mode).
enum class EViModeGroup : int {
    Text = 0,
    Binary = 1,
};
constexpr int kViModeGroups = 2;

// The mode of the program's single vi engine as the layers below the vi
// layer see it: the application installs the host when it makes the engine.
// Without a host the mode reads Command and setting it does nothing.
class IViModeHost {
public:
    virtual ~IViModeHost() = default;
    virtual EViMode viMode() const = 0;
    virtual void setViMode(EViMode mode) = 0;
};

void setViModeHost(IViModeHost *host);
IViModeHost *viModeHost();
// The mode through the host (Command without one).
EViMode currentViMode();
