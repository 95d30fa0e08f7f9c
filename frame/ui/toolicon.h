#pragma once
// The images of the main frame's tool bar.

#include <QIcon>
#include <QString>

// The theme's icon of that name, else a small drawn label (one character
// large, more of them small).
QIcon toolIcon(const char *themeName, const QString &label);
