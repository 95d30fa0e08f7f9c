#pragma once
// Date and time texts by a format of the C library's time formatting
// ("%y/%m/%d", "%d-%b-%Y", "%H:%M:%S"), always with the C locale's names
// ("%b" is "Dec" whatever the user's locale). Every date command, the menu
// texts that show today's date and the template expansion use it.

#include <QDateTime>
#include <QString>

QString formatCTime(const QString &format, const QDateTime &when = QDateTime::currentDateTime());
