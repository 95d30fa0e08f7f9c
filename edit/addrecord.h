#pragma once
// The add-record tool: a small table kept in an ordinary text, described by
// "## table", "## field NAME options" and "## endtable" lines, gets a new
// record line built from the field definitions and the last record
// (defaults, choices, running numbers, copies, today's date, blanks).

#include <QMap>
#include <QString>
#include <QStringList>

class IViHost;
class CViewCore;

// The options of a "## field " line (the text after it): each
// space-separated token as key=value or a bare key with an empty value; the
// field name is a key too.
QMap<QString, QString> parseFieldOptions(const QString &text);
// Replaces "((today))" by the local date as yy/MM/dd.
void expandToday(QString &value);
// Splits a record line into fields: commas separate, a backslash makes the
// next character literal, blanks around a field are skipped.
QStringList splitRecordFields(const QString &line);
// A value written so that splitRecordFields reads it back as one field.
QString escapeRecordField(const QString &value);
// The running number after a previous value: one more, as many digits
// (zero-padded) when it starts with '0'; no overflow for long numbers.
QString nextSequenceValue(const QString &previous);

// The record a table gets, from its field definitions (name -> options),
// header and previous record (empty when it has none).
QString buildNewRecord(const QMap<QString, QMap<QString, QString>> &fields, const QStringList &header,
                       const QStringList &previous);

// The command: in the CSV view mode an empty CSV record after the cursor's
// line; otherwise a record appended to the table around the cursor, else
// (outside every table) a ruled row inserted after the cursor's line with
// the given line weight. False when nothing changed.
bool addRecord(IViHost *host, CViewCore *core, int ruledWeight);
