/*
 * Adds a row to a comma-separated table kept as text between a "## table" and a "## endtable"
 * line. addRecord collects the options of the "## field" lines, the header and the last data row,
 * has buildNewRecord compose a line from them and inserts it above the end line. splitRecordFields
 * and escapeRecordField are the two directions of one notation, so a comma or backslash in a value
 * survives being written and read again. In the cell view, or with no table start above the
 * cursor, other edit operations do the work instead.
 */
#include "edit/addrecord.h"

#include "edit/editops.h"
#include "edit/ruledpen.h"
#include "edit/vihost.h"
#include "view/viewcore.h"

#include <QDate>

QMap<QString, QString> parseFieldOptions(const QString &text)
{
    QMap<QString, QString> options;
    for (const QString &token : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The cut is at the first '=', so "default=a=b" has the value "a=b". A word without '=' is
        // stored with an empty value, which is why buildNewRecord asks with contains(). Of
        // repeated keys the last one stays.
        const qsizetype eq = token.indexOf(QLatin1Char('='));
        if (eq < 0)
            options.insert(token, QString());
        else
            options.insert(token.left(eq), token.mid(eq + 1));
    }
    return options;
}

void expandToday(QString &value)
{
    static const QString kToday = QStringLiteral("((today))");
    // Each occurrence is replaced in place, with a two-digit year, such as 24/03/09.
    if (value.contains(kToday))
        value.replace(kToday, QDate::currentDate().toString(QStringLiteral("yy/MM/dd")));
}

QStringList splitRecordFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool pendingBlank = false;
    // The field is added even when empty, so that positions keep matching the header: "a,,b" gives
    // three fields and an empty line gives one.
    const auto finish = [&] {
        fields << field;
        field.clear();
        pendingBlank = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // The character after a backslash is taken literally, so an escaped comma does not split
        // and an escaped blank is not trimmed. A backslash at the end of the line is kept as text.
        if (c == u'\\' && i + 1 < line.size()) {
            if (pendingBlank && !field.isEmpty())
                field += QLatin1Char(' ');
            pendingBlank = false;
            field += line[++i];
        } else if (c == u',') {
            finish();
        } else if (c == u' ' || c == u'\t') {
            // A blank is only remembered here and written once more text follows. That drops
            // blanks at both ends and shrinks a run to one: " a  b , c" gives "a b" and "c".
            pendingBlank = !field.isEmpty();
        } else {
            if (pendingBlank)
                field += QLatin1Char(' ');
            pendingBlank = false;
            field += c;
        }
    }
    finish();
    return fields;
}

QString escapeRecordField(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // splitRecordFields would trim a blank at either end, so it needs a backslash to survive.
        const bool edgeBlank = (c == u' ' || c == u'\t') && (i == 0 || i + 1 == value.size());
        if (c == u',' || c == u'\\' || edgeBlank)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString nextSequenceValue(const QString &previous)
{
    qsizetype digitsEnd = 0;
    // Only the leading ASCII digits are counted on; text after them is dropped, so "12a" gives
    // "13".
    while (digitsEnd < previous.size() && previous[digitsEnd].isDigit() && previous[digitsEnd].unicode() < 0x80)
        ++digitsEnd;
    if (digitsEnd == 0) {
        // A sign or no digits: the number read as far as it goes.
        bool ok = false;
        // "-5" gives "-4", while text that is no number, or the largest 64-bit value, gives "1".
        const qint64 v = previous.toLongLong(&ok);
        return QString::number(ok && v < std::numeric_limits<qint64>::max() ? v + 1 : 1);
    }
    QString digits = previous.left(digitsEnd);
    qsizetype i = digits.size() - 1;
    // The carry runs over the characters, so the length is not limited by an integer type and
    // leading zeros stay: "0099" gives "0100". If all digits were 9 a 1 goes in front: "99" gives
    // "100".
    while (i >= 0 && digits[i] == u'9')
        digits[i--] = u'0';
    if (i >= 0)
        digits[i] = QChar(digits[i].unicode() + 1);
    else
        digits.prepend(QLatin1Char('1'));
    if (!previous.startsWith(QLatin1Char('0'))) {
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
    }
    return digits;
}

QString buildNewRecord(const QMap<QString, QMap<QString, QString>> &fields, const QStringList &header,
                       const QStringList &previous)
{
    QString record;
    for (qsizetype k = 0; k < header.size(); ++k) {
        QString value;
        const auto def = fields.constFind(header[k]);
        const QString prev = k < previous.size() ? previous[k] : QString();
        if (def != fields.constEnd()) {
            const QMap<QString, QString> &o = *def;
            // The first option present in this order decides, even when it leaves the value empty;
            // the later ones are then not looked at.
            if (o.contains(QStringLiteral("default"))) {
                value = o.value(QStringLiteral("default"));
                expandToday(value);
            } else if (o.contains(QStringLiteral("select"))) {
                value = o.value(QStringLiteral("select")).section(QLatin1Char(','), 0, 0);
                expandToday(value);
            } else if (o.contains(QStringLiteral("seq"))) {
                // A sequence continues only from a value in the previous row; without one the
                // field stays empty.
                if (!prev.isEmpty())
                    value = nextSequenceValue(prev);
            } else if (o.contains(QStringLiteral("prev"))) {
                value = prev;
            } else if (o.contains(QStringLiteral("width"))) {
                const int w = o.value(QStringLiteral("width")).toInt();
                // A missing or unreadable number comes out of toInt as 0 and, like one above 99,
                // gives an empty value.
                if (w >= 1 && w <= 99)
                    value = QString(w, QLatin1Char(' '));
            }
        }
        // A value of blanks alone is written as it is, because escaping would put backslashes into
        // the padding made by "width".
        const bool blanks = !value.isEmpty() && value.trimmed().isEmpty();
        record += blanks ? value : escapeRecordField(value);
        if (k + 1 < header.size())
            record += QStringLiteral(", ");
    }
    return record;
}

bool addRecord(IViHost *host, CViewCore *core, int ruledWeight)
{
    CViewLineMgr *m = core ? core->getLineMgr() : nullptr;
    CEditOps ops(host, core);
    if (!m || !ops.isEditable())
        return false;
    // In the cell view mode the record is an empty CSV record.
    if (ops.insertEmptyCsvRecord(true))
        return true;
    const auto lineText = [m](int n) {
        const QChar *text = nullptr;
        int content = 0;
        m->getLineContent(n, text, content);
        return QString(text, content);
    };
    // A long line can be shown as several layout lines. Only the first of them may count as a
    // table start, not a wrapped remainder that happens to begin with the same text.
    const auto startsLogical = [m](int n) { return n == 1 || m->logicalLineOf(n) != m->logicalLineOf(n - 1); };
    // The table start, upward from the cursor's line.
    int start = 0;
    for (int n = core->getCursorPos().line; n >= 1; --n) {
        if (startsLogical(n) && lineText(n).startsWith(QLatin1String("## table"))) {
            start = n;
            break;
        }
    }
    if (start == 0)
        return CRuledLineOps(host, core, ruledWeight).insertRuledRowAfter();
    const int last = m->endPos().line;
    QMap<QString, QMap<QString, QString>> fields;
    QStringList header, previous;
    bool haveHeader = false;
    int end = 0;
    for (int n = start + 1; n <= last && !end; ++n) {
        const QString t = lineText(n);
        if (t.startsWith(QLatin1String("## endtable"))) {
            // An end line before any header means there are no columns to fill, so nothing is
            // inserted.
            if (!haveHeader)
                return false;
            end = n;
        } else if (!haveHeader) {
            if (t.startsWith(QLatin1String("## field "))) {
                // 9 is the length of "## field ". The field name is the first word of the rest.
                const QString rest = t.mid(9);
                const QString name = rest.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                fields.insert(name, parseFieldOptions(rest));
            } else {
                // The first line that is not a "## field " line is the header, so field lines have
                // to stand above it.
                header = splitRecordFields(t);
                haveHeader = true;
            }
        } else if (!t.startsWith(QLatin1String("## "))) {
            // Each data row replaces the one before, which leaves the last row above the end line
            // for "seq" and "prev".
            previous = splitRecordFields(t);
        }
    }
    if (!end)
        return false;
    const QString record = buildNewRecord(fields, header, previous);
    // Created after the checks of the table and kept until the function returns, so that it spans
    // both the new line and its text.
    CEditOps::CUndoStep undo(ops);
    core->cancelSelection();
    core->setCursorPos(SLayoutPos(end, 0));
    // A new line before the end line (with the type's auto-indent).
    if (!ops.openLine(end, true))
        return false;
    ops.insertString(record);
    const SLayoutPos at = core->getCursorPos();
    core->setCursorPos(SLayoutPos(at.line, 0));
    host->redraw();
    return true;
}
