#pragma once
// Texts for the user from code that has no window of its own at hand: the
// main frame's status text and a message the user must see, passed to the
// installed application services (engine/appservices.h).

#include <QString>

void setAppStatusText(const QString &text);
void showAppMessage(const QString &text);
