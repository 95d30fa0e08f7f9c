// The clipboard commands of the text view: copy and cut (the word at the
// caret without a selection, appending copies), the paste with its quoted,
// box and regular-expression forms, and the clipboard history's choice.

#include "edit/editops.h"

#include "edit/vientry.h"
#include "edit/vihost.h"
#include "edit/vistate.h"
#include "engine/charclass.h"
#include "settings/globalindex.h"
#include "view/viewcore.h"

namespace {

// The text of a stream range; with soft breaks as line ends when the layout
// is copied as it is shown.
QString rangeText(CViewLineMgr &m, const SLayoutPos &from, const SLayoutPos &to, bool layoutBreaks,
                  const QString &newline)
{
    QString out;
    // Without layout breaks, or outside layout mode, the text is taken as stored and no line ends
    // are added.
    if (!layoutBreaks || !m.isLayoutMode()) {
        m.getText(from, to, out);
        return out;
    }
    for (int line = from.line; line <= to.line; ++line) {
        const QChar *text = nullptr;
        int len = 0;
        if (!m.getLine(line, text, len))
            break;
        // The offsets of the first and last line are limited to the line's length; the lines
        // between are taken whole.
        const int a = line == from.line ? std::min(from.offset, len) : 0;
        const int b = line == to.line ? std::min(to.offset, len) : len;
        if (b > a)
            out.append(text + a, b - a);
        // A line break is added only where a layout line stops without being the end of a segment,
        // and never after the last line of the range.
        if (line < to.line && !m.isSegmentEnd(line))
            out += newline;
    }
    return out;
}

}  // namespace

// Puts the prefix in front of each line. A line feed at the very end starts no further line: with
// the prefix "> ", "a\nb\n" becomes "> a\n> b\n", and an empty text stays empty.
void CEditOps::quoteLines(QString &text, const QString &prefix)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QChar(u'\n'), start);
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        out += prefix;
        out += QStringView(text).mid(start, end - start);
        start = end;
    }
    text = out;
}

void CEditOps::convertNewlines(QString &text, const QString &newlineText)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A CR LF pair counts as one line end, so the LF is skipped here; otherwise it would give
        // a second newlineText. A lone CR and a lone LF give one each.
        if (c == QChar(u'\r')) {
            if (i + 1 < text.size() && text[i + 1] == QChar(u'\n'))
                ++i;
            out += newlineText;
        } else if (c == QChar(u'\n')) {
            out += newlineText;
        } else {
            out += c;
        }
    }
    text = out;
}

void CEditOps::trimTrailingChars(QString &text, const QString &set)
{
    qsizetype n = text.size();
    while (n > 0 && set.contains(text[n - 1]))
        --n;
    text.truncate(n);
}

// Finds the run of characters of one class around the caret, within its layout line. It fails
// behind the line's content and on a blank or control character, and the callers then copy or cut
// nothing.
bool CEditOps::wordAtCaret(SLayoutPos &from, SLayoutPos &to) const
{
    CViewLineMgr *m = lineMgr();
    if (!m)
        return false;
    const SLayoutPos caret = m_core->getCursorPos();
    const QChar *text = nullptr, *contentEnd = nullptr;
    int len = 0;
    if (!m->getLineTrimmed(caret.line, text, len, contentEnd))
        return false;
    const int content = int(contentEnd - text);
    if (caret.offset >= content)
        return false;
    const int cls = getCharClass(text[caret.offset]);
    if (cls == kCharClassBlank || cls == kCharClassControl)
        return false;
    int a = caret.offset, b = caret.offset;
    while (a > 0 && getCharClass(text[a - 1]) == cls)
        --a;
    while (b < content && getCharClass(text[b]) == cls)
        ++b;
    // Iteration marks have a class of their own, so a kanji run would stop in front of them. They
    // are added only behind a run that the caret reached through a kanji.
    if (cls == kCharClassKanji)
        while (b < content && getCharClass(text[b]) == kCharClassIteration)
            ++b;
    from = SLayoutPos(caret.line, a);
    to = SLayoutPos(caret.line, b);
    return a < b;
}

// The selection kind decides what is copied: a box goes to copyBoxToClipboard, no selection means
// the word at the caret, and a stream selection is copied as text. Only the stream form looks at
// append.
bool CEditOps::copyToClipboard(bool append)
{
    CViewLineMgr *m = lineMgr();
    if (!m || !m_host)
        return false;
    if (m_core->selectionKind == SelectionBox)
        return copyBoxToClipboard();
    if (m_core->selectionKind != SelectionStream) {
        SLayoutPos from, to;
        if (!wordAtCaret(from, to))
            return false;
        QString word;
        m->getText(from, to, word);
        return m_host->setClipboardText(word, ClipboardPlain);
    }
    QString text;
    // The old clipboard text is read first and the selection is joined on behind it; the result is
    // written as plain text whatever format the old text had.
    if (append) {
        int format = ClipboardPlain;
        m_host->getClipboardText(text, format);
    }
    text += rangeText(*m, m_core->getSelStart(), m_core->getSelEnd(), settingOn(GB::changeLayoutRetAtCopy), newline());
    // A failure has been reported by the clipboard writer.
    if (!m_host->setClipboardText(text, ClipboardPlain))
        return false;
    if (m_vi)
        viState(m_vi)->visualMode = 0;
    return true;
}

bool CEditOps::cutToClipboard()
{
    if (!m_core || !m_core->lineMgr)
        return false;
    SLayoutPos from, to;
    // The word's range is fixed before the copy, because without a selection it is also the range
    // to delete.
    const bool word = m_core->selectionKind == SelectionNone && wordAtCaret(from, to);
    // Nothing is deleted unless the copy succeeded, so a failed clipboard write loses no text.
    if (!copyToClipboard(false))
        return false;
    if (m_core->selectionKind != SelectionNone) {
        deleteForward(1, false, false);
        return true;
    }
    return word && deleteRange(from, to, false);
}

void CEditOps::pasteClipboard(bool quoted)
{
    if (!isEditable() || !m_host)
        return;
    QString text;
    int format = ClipboardPlain;
    const bool has = m_host->getClipboardText(text, format);
    // With boxPasteObeyBoxMode off, the clipboard's format alone asks for a box paste. With it on,
    // the format is ignored and the test further down looks at the host's box mode and the current
    // selection.
    if (!settingOn(GB::boxPasteObeyBoxMode) && has && format == ClipboardBoxText) {
        if (!text.isEmpty())
            pasteBoxText(text);
        return;
    }
    if (!has || text.isEmpty())
        return;
    if (settingOn(GB::boxPasteObeyBoxMode) && (m_host->boxMode() || m_core->selectionKind == SelectionBox)) {
        pasteBoxText(text);
        return;
    }
    if (quoted)
        quoteLines(text, settingString(GS::quoteStr));
    // The hook sees the text after quoting but before the line ends are converted; when it returns
    // true it has taken the text and nothing is inserted.
    if (isOutputDocument() && consolePasteHook && consolePasteHook(text))
        return;
    if (settingOn(GB::changeNewLineToDocNewLine))
        convertNewlines(text, newline());
    insertString(text, true, MergeNone, false);
    // Pasted text joins what the dot recording collects as inserted. A running dot replay is left
    // out, since it would add the same text again.
    if (CViState *vi = viState(m_vi); vi && vi->dotRecording && !vi->dotReplaying)
        vi->insertedText += text;
}

bool CEditOps::pasteRegex(const QString &open, const QString &close, const std::function<void(QString &)> &escape)
{
    if (!m_host)
        return false;
    QString text;
    int format = ClipboardPlain;
    if (!m_host->getClipboardText(text, format) || text.isEmpty())
        return false;
    // Only the clipboard text is escaped; open and close are added afterwards, so they keep their
    // meaning in the expression.
    if (escape)
        escape(text);
    text = open + text + close;
    if (m_vi && viState(m_vi)->mode == EViMode::CommandLine) {
        viInsertCommandLineText(*m_vi, text);
        return true;
    }
    insertString(text, true, MergeNone, false);
    return true;
}

void CEditOps::useClipboardHistoryEntry(const QString &entry, bool atCursor, bool isFirst)
{
    if (!m_host)
        return;
    // Without atCursor the entry only becomes the clipboard text, and the first entry is not
    // written again.
    if (!atCursor) {
        if (!isFirst)
            m_host->setClipboardText(entry, ClipboardPlain);
        return;
    }
    if (!isEditable())
        return;
    insertString(entry, true, MergeNone, false);
    m_host->setClipboardText(entry, ClipboardPlain);
    if (CViState *vi = viState(m_vi); vi && vi->dotRecording && !vi->dotReplaying)
        vi->insertedText += entry;
}
