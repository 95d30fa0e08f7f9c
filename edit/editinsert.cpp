// The insertion commands of the text view: dates and the time, short texts
// (wrapping a selection), the next list item of a heading line and the
// contents of a file.

#include "edit/editops.h"

#include "edit/decimaltext.h"
#include "edit/vioptions.h"
#include "edit/vihost.h"
#include "edit/vistate.h"
#include "engine/effectgate.h"
#include "engine/engineedit.h"
#include "engine/engineio.h"
#include "engine/engineside.h"
#include "engine/enginetemplate.h"
#include "engine/fieldscan.h"
#include "engine/timeformat.h"
#include "settings/globalindex.h"
#include "settings/typerules.h"
#include "view/viewcore.h"

#include <QDir>
#include <QFileInfo>

// Puts ready-made text at the caret. The commands check that the document is editable, build their
// text and pass it to insertString; the file command instead loads a second engine and hands its
// whole content over. Templates are also expanded in such a separate engine, so the open document
// receives only the finished text. A date is added to the vi insertion record as well while a dot
// command is being recorded, but not during its replay, which would otherwise extend the very text
// it repeats.
void CEditOps::insertDateTime(const QString &format, bool recordDot)
{
    if (!isEditable())
        return;
    const QString text = formatCTime(format);
    insertString(text, true, MergeNone, false);
    if (CViState *vi = viState(m_vi); recordDot && vi && vi->dotRecording && !vi->dotReplaying)
        vi->insertedText += text;
}

// Gives an empty text when n is outside 1 to 10 or there are no type settings. A stream selection
// switches to a second table: n = 3 reads entry shortTextSel1 + 2 with one and shortText1 + 2
// without.
QString CEditOps::shortTextOf(int n) const
{
    const STypeValues *ts = typeValuesOf(m_core ? m_core->getTypeSettings() : nullptr);
    if (!ts || n < 1 || n > 10)
        return QString();
    const int index = m_core->selectionKind == SelectionStream ? TS::shortTextSel1 : TS::shortText1;
    return ts->strings[index + n - 1];
}

// Replaces text by its expansion: the text is loaded into a temporary engine, expanded there
// against documentPath and read back.
void CEditOps::expandShortTextTemplate(QString &text, const QString &documentPath) const
{
    CEngineOwner owner;
    CEngineEdit &temp = owner.edit();
    // Line by line, each with its own line end.
    qsizetype start = 0;
    // CR LF counts as one line end and a lone CR or LF also ends a line, so "a\r\nb" is appended
    // as "a\r\n" here and "b" after the loop.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(u'\r') && i + 1 < text.size() && text[i + 1] == QChar(u'\n'))
            ++i;
        else if (c != QChar(u'\r') && c != QChar(u'\n'))
            continue;
        temp.appendMultiline(text.mid(start, i + 1 - start), true);
        start = i + 1;
    }
    if (start < text.size())
        temp.appendMultiline(text.mid(start), true);
    QString name, mail;
    if (userInfo)
        userInfo(name, mail);
    ::expandTemplate(owner.engine(), documentPath, name, mail, settingString(GS::dateFormat));
    text = temp.text();
}

// Without a stream selection the text goes in as one piece. With one it is read as two fields
// around a comma, so "(,)" puts "(" before the selected text and ")" after it; either field may be
// empty.
bool CEditOps::insertShortText(int n)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    QString text = shortTextOf(n);
    if (text.isEmpty())
        return false;
    const QString path = m->engineLines() ? m->engineLines()->filePath() : QString();
    if (settingOn(GB::shortTextMacro))
        expandShortTextTemplate(text, path);
    toDocumentNewlines(text);
    if (m_core->selectionKind != SelectionStream) {
        insertString(text, true, MergeNone, false);
        return true;
    }
    // The before and after fields of the selection form.
    QString before, after;
    const QChar *p = text.constData(), *end = p + text.size();
    parseEscapedField(p, end, before, true, false);
    if (p < end && *p == QChar(u','))
        ++p;
    parseEscapedField(p, end, after, true, false);
    const SLayoutPos from = m_core->getSelStart(), to = m_core->getSelEnd();
    m_core->cancelSelection();
    // Groups both insertions into one undo step.
    CUndoStep step(*this);
    // The later position is served first. Inserting the before text first would shift the end of
    // the selection, and the position saved in to would be stale.
    if (!after.isEmpty()) {
        m_core->setCursorPos(to);
        insertString(after, true, MergeNone, false);
    }
    if (!before.isEmpty()) {
        m_core->setCursorPos(from);
        insertString(before, true, MergeNone, false);
    }
    return true;
}

// Builds the start of the next item from a matched heading line, including the blanks after the
// match. A rule of kind 1 repeats the line's start unchanged; kind 2 counts its number up. With a
// match ending behind the dot, "  9. x" gives "  10. ". Returns false, with out empty, when the
// match lacks what its kind needs.
bool CEditOps::nextListItemPrefix(QString &out, const char16_t *lineStart, const char16_t *lineEnd,
                                  const SOutlineMatch &match)
{
    out.clear();
    if (!match.rule || !match.matchEnd)
        return false;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const char16_t *after = match.matchEnd;
    while (after < lineEnd && isBlank(*after))
        ++after;
    if (match.rule->kind == 1) {
        out = QString::fromUtf16(lineStart, after - lineStart);
        return true;
    }
    if (match.rule->kind != 2 || !match.numberStart || !match.numberEnd)
        return false;
    out = QString::fromUtf16(lineStart, match.numberStart - lineStart);
    const QString number = QString::fromUtf16(match.numberStart, match.numberEnd - match.numberStart);
    const char16_t first = number.isEmpty() ? 0 : number[0].unicode();
    if (first >= u'0' && first <= u'9') {
        // The leading digits, one more, as decimal text of any length.
        qsizetype k = 0;
        while (k < number.size() && number[k].unicode() >= u'0' && number[k].unicode() <= u'9')
            ++k;
        out += addToDecimal(number.left(k), 1);
    } else if (number.size() >= 2 && first >= 0xFF10 && first <= 0xFF19) {
        // Full-width digits are mapped to ASCII for the addition and back afterwards, so a
        // full-width 19 becomes a full-width 20.
        QString ascii;
        for (QChar c : number)
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
                ascii += QChar(char16_t(c.unicode() - 0xFF10 + u'0'));
        QString next = addToDecimal(ascii, 1);
        for (QChar &c : next)
            c = QChar(char16_t(c.unicode() - u'0' + 0xFF10));
        out += next;
    } else {
        out += number;
    }
    out += QString::fromUtf16(match.numberEnd, after - match.numberEnd);
    return true;
}

// Inserts a line break, followed by the next item's prefix if the caret's line is a heading. A
// line that is no heading still gets the plain break, and the result is still true.
bool CEditOps::insertNextListItem()
{
    CViewLineMgr *m = lineMgr();
    if (!m || !isEditable())
        return false;
    QString text = newline();
    const CTypeRules *ts = typeRulesOf(m_core->getTypeSettings());
    // The whole document line is matched, so the heading is also found from a wrapped continuation
    // line.
    const QString line = logicalLineText(m_core->getCursorPos().line);
    if (ts && !line.isEmpty()) {
        const char16_t *b = reinterpret_cast<const char16_t *>(line.constData());
        const char16_t *e = b + line.size();
        SOutlineMatch match;
        QString prefix;
        if (ts->matchOutlineHeading(b, e, match, 0) && nextListItemPrefix(prefix, b, e, match))
            text += prefix;
    }
    // The insUndoUnit option decides how far this joins earlier typing for undo: 0 merges whole, 1
    // by line, other values not at all. Without vi options it counts as 0.
    const int u = m_vi ? viOptions(m_vi)->genum(GE::insUndoUnit) : 0;
    insertString(text, true, u == 0 ? MergeWhole : u == 1 ? MergeLine : MergeNone, false);
    return true;
}

QString CEditOps::droppedFileNames(const QStringList &paths, bool fullPaths, const QString &newline)
{
    QString out;
    for (const QString &path : paths) {
        const QString native = QDir::toNativeSeparators(path);
        // Without a separator lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
        out += fullPaths ? native : native.mid(native.lastIndexOf(QDir::separator()) + 1);
        // A single name stays on the caret's line; with several, each one gets a line break, the
        // last included.
        if (paths.size() > 1)
            out += newline;
    }
    return out;
}

// Reads the file into a separate engine and touches the document only in the last step, so a
// failed read leaves it unchanged.
bool CEditOps::insertFileAtCursor(const QString &path, bool expandTemplate)
{
    if (!isEditable())
        return false;
    // Only files on this machine: an address would be fetched from the net.
    const QFileInfo fi(path);
    CEngineOwner other;
    if (m_host)
        if (CTypeSettings *ts = m_host->typeSettingsForPath(path))
            other.edit().setTypeSettings(ts, false);
    other.edit().clearText();
    // A refused read has been reported by the gate.
    if (!path.contains(QLatin1String("://")) && fi.isFile() && !effectAllowed(EEffect::File, fi.absoluteFilePath()))
        return false;
    if (path.contains(QLatin1String("://")) || !fi.isFile() || !fi.isReadable()
        || !other.io().loadFile(nullptr, 0, fi.absoluteFilePath(), 0, false)) {
        if (m_host)
            m_host->messageBox(QStringLiteral("指定ファイルをオープンできませんでした。"));
        return false;
    }
    if (expandTemplate) {
        QString name, mail;
        if (userInfo)
            userInfo(name, mail);
        // The template is expanded for the document that receives the text, not for the file that
        // was read.
        const CEngineLines *e = m_core->engineLines();
        ::expandTemplate(other.engine(), e ? e->filePath() : QString(), name, mail, settingString(GS::dateFormat));
    }
    return insertDocumentAtCaret(other.engine());
}
