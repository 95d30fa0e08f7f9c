#pragma once
// The rc file of ex commands run at start-up: ".zunorc" in the home folder,
// else ".exrc" there. It runs only when it is a regular file of this user
// that nobody else may write; its lines are read in their detected code.

#include <QString>
#include <QStringList>

// The rc file of a home folder; empty when neither file exists.
QString rcFileToRun(const QString &homeDir);
// Whether the file may run: a regular file (no link) owned by this user,
// writable by nobody else. why receives the reason when it may not.
bool rcFileIsTrusted(const QString &path, QString *why = nullptr);
// The ex command lines of rc file bytes: whole lines without their line
// ends; empty lines and lines beginning with '#' or '/' are left out.
QStringList rcFileCommands(const QByteArray &bytes);
