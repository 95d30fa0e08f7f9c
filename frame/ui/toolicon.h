#pragma once
// The images of the main frame: its tool bar's, and the program's icon.

#include <QIcon>
#include <QString>

// The theme's icon of that name, else a small drawn label (one character
// large, more of them small).
QIcon toolIcon(const char *themeName, const QString &label);

// The program's icon: a "Z" on a blue square, in the sizes a desktop shows.
QIcon programIcon();
