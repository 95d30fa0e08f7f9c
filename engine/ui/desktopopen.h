#pragma once
// Handing an address or a local file to the desktop's opener (the browser,
// the file's program). Starting the opener is a program effect and an
// address on the network a network one too: both are judged (effectgate.h)
// before anything starts, and nothing starts when either is refused.

#include <QUrl>

enum class EDesktopOpen { Opened, Refused, Failed };

// Refused: the gate said no and has reported it (no failure message is
// due); Failed: the desktop could not open it.
EDesktopOpen openWithDesktop(const QUrl &url);
