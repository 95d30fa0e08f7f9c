#pragma once
// The images of the main frame: its tool bar's, and the program's icon.

#include <QIcon>
#include <QString>

// The theme's icon of that name, else a small drawn label (one character
// large, more of them small).
QIcon toolIcon(const char *themeName, const QString &label);
// The drawn label alone.
QIcon labelIcon(const QString &label);

// Whether the icon theme in use is only the common fallback theme
// ("hicolor", or none named): programs put their own icons there, not
// those of actions, so a look-up finds none as a rule, and the first one
// costs the start milliseconds (the theme's index is read). The tool bar
// then starts with its drawn labels and looks the theme up afterwards.
bool iconThemeIsFallbackOnly();

// The program's icon: a "Z" on a blue square, in the sizes a desktop shows.
QIcon programIcon();
