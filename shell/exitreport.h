#pragma once
// What the program could not do as it ended (settings it could not write,
// unsaved text it could not keep), told where someone can read it later:
// an end by a signal has no one to answer a box. Each line goes to the
// standard error as "zuno: LINE" and to the system log (syslog, facility
// user, tagged "zuno", as an error).

#include <QStringList>

void reportAtExit(const QStringList &lines);
