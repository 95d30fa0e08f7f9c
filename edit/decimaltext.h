#pragma once
// Whole numbers written as decimal text, of any length: the number commands
// (increment, renumber) add to the digits they find without ever wrapping
// round, however long the run of digits is.

#include <QString>
#include <QStringView>

// value: an optional '-' and ASCII digits (leading zeros allowed). The sum
// as decimal text without leading zeros ("-" only in front of a non-zero
// result).
QString addToDecimal(QStringView value, qint64 delta);
// The text of a value (as addToDecimal gives it) padded with zeros after the
// sign to width characters, as printf's "%0*d" does; width 0: unpadded.
QString padDecimal(const QString &value, int width);
