#pragma once
// The settings commands of the main frame and the confirmation of values
// that start programs when they come from outside (a settings file, the
// clipboard).

#include <QString>
#include <QStringList>

class CCommandMap;
class CMainFrame;
class QWidget;

// Lists each "name = value" and asks whether to take them (default No).
bool askPrivilegedValues(QWidget *parent, const QString &typeName, const QStringList &entries);
