#pragma once
// Numbers as display text.

#include <QString>
#include <QtGlobal>

// Decimal with ',' between groups of three ("1,234,567").
void formatThousands(QString &out, quint64 value);
QString formatThousands(quint64 value);
