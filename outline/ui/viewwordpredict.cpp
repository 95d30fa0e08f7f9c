/*
 * Offers recorded word replacements at the caret in the shared popup window and carries out the
 * chosen one. Showing gathers the word at the caret, and sometimes the one before it, has the edit
 * history build the rows and leaves a callback with the popup. That callback passes each character
 * to the apply step, which measures the words again before it edits. The history's popupActive
 * flag ties the two steps together: applying does nothing unless showing has set it, and hiding
 * clears it.
 */
#include "outline/ui/viewwordpredict.h"
#include "frame/cmdregistry.h"

#include "edit/editops.h"
#include "engine/enginelines.h"
#include "outline/ui/popupwnd.h"
#include "settings/cmdids_edit.h"
#include "frame/commandtarget.h"
#include "document/wordedit.h"
#include "edit/ui/textviewhost.h"
#include "view/ui/textviewhandle.h"
#include "view/viewlinemgr.h"
#include "view/viewcursor.h"

#include <QPointer>

namespace {

// Outlives the popup: hiding leaves the rows in place, and the next showing that gets past its
// null checks empties them.
QStringList g_rows;

// Option bits of the prediction's search (the program-wide pattern's
// flags word).
constexpr uint32_t kSearchFlags = 0x60000;

// Needs a line manager; both callers test for one first.
STextPos logical(CTextViewHandle v, const CViewCursor &c)
{
    return v.lineMgr()->toLogical(c.pos());
}

// The text between two logical positions of one line (empty otherwise).
QString lineSpan(CTextViewHandle v, const STextPos &a, const STextPos &b)
{
    const CEngineLines *e = v.lineMgr() ? v.lineMgr()->engineLines() : nullptr;
    // The end offset is exclusive and may equal the line length: in "ab cd", offsets 3 and 5 give
    // "cd", while an end of 6 gives an empty string.
    if (!e || a.line != b.line || b.offset < a.offset)
        return QString();
    int len = 0;
    const QChar *t = e->getLineText(a.line, len);
    if (!t || b.offset > len)
        return QString();
    return QString(t + a.offset, b.offset - a.offset);
}

// Newlines are converted before the edit, so the document gets its own kind. The view is fetched
// anew afterwards and redrawn only if there is one.
void replaceWord(ITextViewHost *host, const CViewCursor &from, const CViewCursor &to, const QString &text)
{
    // The host's core is its view's.
    CViewCore *c = host->viewCore();
    CTextViewHandle(host->view()).cancelSelection();
    CEditOps ops(host, c, host->vi());
    QString t = text;
    ops.toDocumentNewlines(t);
    ops.replaceRange(from.pos(), to.pos(), t);
    if (const CTextViewHandle v = host->view())
        v.redraw();
}

// Clears the flag in every case, but hides the popup only when v owns it, since one popup serves
// all windows.
void hidePopup(QWidget *v)
{
    wordEditHistory().popupActive = false;
    CPopupWnd *p = CPopupWnd::instance();
    if (p && p->isShown() && p->owner() == v)
        p->hidePopup();
}

}  // namespace

QStringList wordEditPredictionRows()
{
    return g_rows;
}

bool showWordEditPrediction(ITextViewHost *host)
{
    const CTextViewHandle v = host ? host->view() : nullptr;
    CViewCore *core = host ? host->viewCore() : nullptr;
    if (!v || !core || !v.cursor() || !v.lineMgr())
        return false;
    v.closeHintWindows();
    host->closePopups(true);
    const CViewCursor &caretCursor = *v.cursor();
    // Word bounds are found on copies, so the caret itself stays put.
    CViewCursor start = caretCursor;
    start.moveToWordStart();
    CViewCursor end = start;
    end.moveToWordEnd();
    const STextPos caret = logical(v, caretCursor), ws = logical(v, start), we = logical(v, end);
    CWordEditHistory &h = wordEditHistory();
    h.candidates.clear();
    g_rows.clear();
    QStringList lookups;
    // An empty span (a blank or a line end at the caret) looks nothing up.
    if (!(we < caret))
        if (const QString w = lineSpan(v, ws, we); !w.isEmpty())
            lookups << w;
    // With the caret at a word's start the text before it is a second lookup, but only within the
    // same line.
    if (ws == caret) {
        CViewCursor prev = start;
        prev.wordBackward(1, false);
        const STextPos p = logical(v, prev);
        if (p.line == ws.line)
            if (const QString w = lineSpan(v, p, ws); !w.isEmpty())
                lookups << w;
    }
    // A popup row later serves as an index into h.candidates, so rows and candidates must keep the
    // same order.
    g_rows = h.buildCandidates(lookups);
    if (g_rows.isEmpty())
        return false;
    h.popupActive = true;
    CPopupWnd *popup = CPopupWnd::createInstance(v.widget());
    if (popup->isShown())
        popup->hidePopup();
    // Turns null when the widget is destroyed, so a late callback returns before it touches host.
    QPointer<QWidget> guard(v.widget());
    popup->setOwner(v.widget(), [host, guard](char16_t ch) {
        if (!guard)
            return;
        if (ch == 0x1B) {
            hidePopup(guard);
            guard->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Only ASCII letters and the underscore keep the popup open; a digit, a blank or a letter
        // such as U+00E9 applies the choice.
        const bool word = ch < 0x80 && (QChar(ch).isLetter() || ch == u'_');
        // Applying comes before processChar, so a typed blank lands after the replacement is made.
        // A 0 is passed on as a carriage return, which applies the row, and nothing is typed.
        applyWordEditPrediction(host, ch == 0 ? char16_t(u'\r') : ch);
        if (!word)
            guard->setFocus(Qt::OtherFocusReason);
        if (ch != 0)
            CTextViewHandle::of(guard.data()).processChar(ch, 1);
    });
    const QSize size = popup->setCandidates(g_rows, v.viewFont(), 0, 0);
    popup->showPopup(v.popupPosition(caretCursor.pos(), size));
    return true;
}

void applyWordEditPrediction(ITextViewHost *host, char16_t ch)
{
    const CTextViewHandle v = host ? host->view() : nullptr;
    CWordEditHistory &h = wordEditHistory();
    CPopupWnd *popup = CPopupWnd::instance();
    if (!v || !h.popupActive || !popup || !popup->isShown() || popup->owner() != v.widget())
        return;
    // The popup stays open and the caller inserts the letter.
    if (ch < 0x80 && (QChar(ch).isLetter() || ch == u'_'))
        return;
    const int row = popup->selectedIndex();
    const auto &entries = h.entries();
    CViewCore *core = host->viewCore();
    if (row >= 0 && row < int(h.candidates.size()) && core && v.cursor() && v.lineMgr()
        && h.candidates[size_t(row)].index < int(entries.size())) {
        // Copies, so the values hold even if the edit changes the history's lists.
        const auto cand = h.candidates[size_t(row)];
        const SWordEdit e = entries[size_t(cand.index)];
        if (cand.isReplacement) {
            const CViewCursor &caretCursor = *v.cursor();
            CViewCursor start = caretCursor;
            start.moveToWordStart();
            CViewCursor end = start;
            end.moveToWordEnd();
            const STextPos caret = logical(v, caretCursor), ws = logical(v, start), we = logical(v, end);
            // The text may have changed since the popup was shown, so the word is replaced only if
            // it still equals the recorded one.
            if (ws.line == we.line && lineSpan(v, ws, we) == e.before) {
                replaceWord(host, start, end, e.after);
            } else if (ws < caret) {
                CViewCursor prev = start;
                prev.wordBackward(1, false);
                CViewCursor prevEnd = prev;
                prevEnd.moveToWordEnd();
                const STextPos p = logical(v, prev), pe = logical(v, prevEnd);
                if (pe < caret && p.line == pe.line && lineSpan(v, p, pe) == e.before)
                    replaceWord(host, prev, prevEnd, e.after);
            }
        } else {
            // A row that is no replacement edits nothing; it searches for the recorded word.
            v.findText(e.before, kSearchFlags, 1);
        }
    }
    // Reached even when no row was valid or no word matched, so a character that ends a word
    // always closes the popup.
    hidePopup(v.widget());
}

static void bindWordPredictionCommands(CCommandMap &map, ITextViewHost *host)
{
    map.on(ID_WORD_EDIT_PREDICTION, [host] { showWordEditPrediction(host); });
}

const CCommandRegistration kWordPredictionCommands(ECmdScope::TextViewHost, 60, "word prediction",
                                                   &bindWordPredictionCommands);
