#pragma once
// The updater's entry: message boxes when a display exists, else the
// terminal (see updater/updaterui.h).

#include "updater/updaterui.h"

class CMessageBoxUpdaterUi : public IUpdaterUi {
public:
    void message(const QString &text) override;
    EAnswer ask(const QString &text) override;
};

// True when a window system can be reached (DISPLAY or WAYLAND_DISPLAY set
// and Qt not asked for an off-screen platform).
bool updaterHasDisplay();

int runUpdaterMain(int argc, char **argv);
