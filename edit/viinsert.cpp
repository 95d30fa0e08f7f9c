// Insert and overwrite modes of the vi engine: entering them, typing with
// the auto-indent rules of the file type, repetition for counts and for
// '.', the box insert, and leaving them with Esc.

#include "edit/viengine.h"
#include "frame/typedtextsink.h"

#include "engine/asciichar.h"
#include "engine/charclass.h"
#include "engine/charwidth.h"
#include "settings/globalabbrevs.h"
#include "settings/globalindex.h"
#include "settings/typehelp.h"
#include "settings/typelayout.h"
#include "engine/engineedit.h"
#include "view/viewcore.h"

#include <algorithm>
#include <limits>

namespace {

bool isIdentifier(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool ok = c == QChar(u'_') || (c.unicode() < 128 && c.isLetterOrNumber());
        if (!ok || (i == 0 && c.isDigit()))
            return false;
    }
    return true;
}

// A key that goes on a word and never ends one for an abbreviation.
bool isAbbreviationWordKey(char16_t ch)
{
    return ch < 128 && (QChar(ch).isLetterOrNumber() || ch == u'_');
}

// A key with a typing rule in insert mode (typingRules).
bool isTypingRuleKey(char16_t ch)
{
    return ch == u'#' || ch == u':' || ch == u'/' || ch == u'{' || ch == u'}';
}

// Whether a key that ends a word may expand an abbreviation: expanding is
// on and the type or the global settings define some.
bool abbreviationsMayExpand(const CViEngine &vi)
{
    const CGlobalValues *gs = vi.readValues();
    const STypeHelp *ts = typeHelpOf(vi.typeSettings());
    return vi.gbool(GB::autoAbbrev) && ((ts && !ts->abbrevMap.empty()) || (gs && globalAbbreviationCount(*gs) > 0));
}

// Puts `times` more repeats of text typed in overwrite mode (its line ends
// the document's) over what follows the caret, as one overwrite.
void overwriteRepeated(CEditOps &o, const QString &t, int times)
{
    const QString all = CEditOps::repeatedText(t, times);
    o.overwriteText(all, int(all.size()), nullptr, false);
}

// The keys from `from` that overwrite mode writes one character each:
// printable ASCII.
qsizetype narrowKeyRun(QStringView keys, qsizetype from)
{
    qsizetype end = from;
    while (end < keys.size() && keys[end].unicode() >= 0x20 && keys[end].unicode() <= 0x7E)
        ++end;
    return end - from;
}

// Opens `times` more lines below the caret's, each holding t, as a counted
// o or O does after its first line: line by line until the automatic indent
// settles on one indent (at once without it), the rest together.
void openRepeatedLines(CViEngine &vi, CViewCore *c, CEditOps &o, const QString &t, int times, int merge)
{
    const bool indented = vi.tbool(TB::autoIndent);
    QString lastIndent;
    int sameIndent = 0;
    for (int i = 1; i <= times; ++i) {
        if ((!indented || sameIndent >= 2) && o.openLinesBelowWith(t, times - i + 1, merge, lastIndent))
            break;
        o.openLine(c->getCursorPos().line, false);
        const QString indent = vi.autoIndentLine ? vi.autoIndentText : QString();
        sameIndent = i > 1 && indent == lastIndent ? sameIndent + 1 : 1;
        lastIndent = indent;
        o.insertString(t, true, merge, false);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Entering

void CViEngine::enterInsertMode(bool keepCount, bool redraw)
{
    IViHost *v = view();
    CViewCore *c = core();
    if (!c || !editable())
        return;
    if (dotReplaying) {
        // A repeated insert ends as Esc ends one, also when nothing was typed.
        const int n = effectiveCount();
        if (!clampCount(insertedText.size(), n))
            return;
        const char16_t last = pendingKeys.isEmpty() ? 0 : pendingKeys.back().unicode();
        CEditOps o = ops();
        if (last == u'o' || last == u'O') {
            QString t = insertedText;
            o.toDocumentNewlines(t);
            o.insertString(t, true, MergeNone, false);
            openRepeatedLines(*this, c, o, t, n - 1, MergeNone);
        } else {
            // Text that goes in as it is typed (no line end, no key with a
            // typing rule, no abbreviation to expand) is typed once and
            // repeated at once: key by key each repeat would move the rest
            // of the line and count its columns again.
            const bool asTyped =
                !abbreviationsMayExpand(*this) || std::all_of(insertedText.cbegin(), insertedText.cend(), [](QChar q) {
                    const char16_t u = q.unicode();
                    return u < 0x20 || isAbbreviationWordKey(u);
                });
            const bool noRuleKeys = std::none_of(
                insertedText.cbegin(), insertedText.cend(), [](QChar q) { return isTypingRuleKey(q.unicode()); });
            const bool literal = asTyped && noRuleKeys && !insertedText.contains(u'\n');
            // Otherwise two repeats typed key by key that put in the same
            // text show what every later one puts in: an abbreviation reads
            // only the word at the caret and an automatic indent the line
            // above, which then lie within the repeat before. So do keys
            // with a typing rule when no rule applied in either: the rules
            // of # { } need only blanks before the key, which a repeat after
            // the first no longer has, those of : a line that a repeat of it
            // no longer is, and that of / a tag left open above.
            QString typed[2];
            const int rulesBefore = typingRulesApplied;
            for (int i = 0; i < n; ++i) {
                if (i == 1 && literal) {
                    insertTyped(CEditOps::repeatedText(insertedText, n - 1));
                    break;
                }
                if (i == 2 && typingRulesApplied == rulesBefore && !typed[0].isEmpty() && typed[0] == typed[1]
                    && qint64(typed[1].size()) * (n - 2) <= kMaxRepeatUnits) {
                    QString t = typed[1];
                    o.toDocumentNewlines(t);
                    insertTyped(CEditOps::repeatedText(t, n - 2));
                    break;
                }
                const SLayoutPos from = c->getCursorPos();
                // Runs of plain keys go in as one edit, as when they are fed
                // together: a long insert repeated into the middle of a long
                // line moves the rest of the line once, not once a key.
                const QString keys = insertedText;
                for (int k = 0; k < keys.size();) {
                    if (const int run = typeRunAsOne(keys, k, true)) {
                        k += run;
                        continue;
                    }
                    const char16_t u = keys[k++].unicode();
                    if (u < 0x20 && u != u'\n')
                        literalNext = true;
                    insertModeChar(u, 1);
                }
                const SLayoutPos to = c->getCursorPos();
                if (i < 2 && from < to)
                    c->lineMgr->getText(from, to, typed[i]);
            }
        }
        c->cursor->moveLeft(1, true);
        return;
    }
    // The insert is an edit: visual mode ends now, before the typing.
    endVisualModeAfterEdit();
    setMode(ModeInsert);
    flags |= FlagIncomplete;
    boxInsertKind = 0;
    insertedText.clear();
    pendingKeys.clear();
    insertRepeat = keepCount ? effectiveCount() : -1;
    c->cursor->updateColumn(false);
    c->cursorShown = true;
    if (v) {
        if (gbool(GB::restoreIMEmode) && imeOpenAtInsertEnd)
            v->setImeOpen(true);
        v->redraw();
    }
    (void)redraw;
    newUndoUnit = true;
}

void CViEngine::kInsert(int)
{
    autoIndentLine = 0;
    enterInsertMode(true, false);
}

void CViEngine::kAppend(int)
{
    CViewCore *c = core();
    if (!c)
        return;
    autoIndentLine = 0;
    CViewCursor e = *c->cursor;
    e.moveToLineEnd(false);
    if (c->cursor->pos() < e.pos())
        c->cursor->moveRight(1, true);
    enterInsertMode(true, false);
}

void CViEngine::kInsertHome(int)
{
    CViewCore *c = core();
    if (!c)
        return;
    autoIndentLine = 0;
    CEditOps o = ops();
    if (c->selectionKind == SelectionBox) {
        o.getBoxRect(boxTop, boxBottom, boxLeft, boxRight);
        c->cancelSelection();
        c->cursor->moveToColumn(boxTop, boxLeft, false);
        o.beginUndoGroup();
        enterInsertMode(true, false);
        boxInsertKind = u'I';
        return;
    }
    c->cursor->moveToFirstNonBlank(true);
    boxInsertKind = 0;
    enterInsertMode(true, false);
}

void CViEngine::kAppendEnd(int)
{
    CViewCore *c = core();
    if (!c)
        return;
    autoIndentLine = 0;
    CEditOps o = ops();
    if (c->selectionKind == SelectionBox) {
        o.getBoxRect(boxTop, boxBottom, boxLeft, boxRight);
        c->cancelSelection();
        o.beginUndoGroup();
        o.insertAtColumn(boxTop, boxRight + 1, QString(), true);
        c->cursor->moveToColumn(boxTop, boxRight + 1, false);
        enterInsertMode(true, false);
        boxInsertKind = u'A';
        return;
    }
    c->cursor->moveToLineEnd(true);
    boxInsertKind = 0;
    enterInsertMode(true, false);
}

void CViEngine::openLineAndIndent(bool above)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    autoIndentLine = 0;
    CEditOps o = ops();
    c->cancelSelection();
    if (genum(GE::insUndoUnit) == 0 || dotReplaying)
        o.beginUndoGroup();
    o.openLine(c->getCursorPos().line, above);
    const QString indent = CEditOps::leadingBlanks(o.logicalLineText(c->getCursorPos().line));
    if (!indent.isEmpty()) {
        autoIndentLine = c->getCursorPos().line;
        autoIndentText = indent;
    }
    enterInsertMode(true, false);
}

void CViEngine::kOpenBelow(int)
{
    CViewCore *c = core();
    if (visualMode && c) {
        // In visual mode: the other end of the selection (nothing when
        // nothing is selected).
        if (c->selectionKind == SelectionStream)
            c->swapSelectionEnds(visualMode == 2);
        flags |= FlagCursorPlaced | MotionHorizontal | FlagVisualEntered;
        flags &= ~quint32(FlagEdited);
        dotRecording = false;
        if (view())
            view()->redraw();
        return;
    }
    openLineAndIndent(false);
}

void CViEngine::kOpenAbove(int)
{
    openLineAndIndent(true);
}

void CViEngine::kSubstitute(int n)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    CEditOps o = ops();
    o.beginUndoGroup();
    o.deleteForward(n, true, false);
    flags &= ~quint32(FlagCount1 | FlagCount2);
    autoIndentLine = 0;
    enterInsertMode(true, false);
}

void CViEngine::kOverwrite(int)
{
    CViewCore *c = core();
    if (!c || !editable())
        return;
    if (dotReplaying) {
        // A repeated insert ends as Esc ends one, also when nothing was typed.
        const int n = effectiveCount();
        if (!clampCount(insertedText.size(), n))
            return;
        // The first repeat as typed (a run of narrow keys at once); the
        // others as Esc puts in the count's.
        for (qsizetype i = 0; i < insertedText.size();) {
            const qsizetype run = narrowKeyRun(insertedText, i);
            if (run >= 2 && overwriteKeysAsOne(QStringView(insertedText).mid(i, run))) {
                i += run;
                continue;
            }
            overwriteChar(insertedText[i].unicode());
            ++i;
        }
        if (n > 1 && !insertedText.isEmpty()) {
            QString t = insertedText;
            CEditOps o = ops();
            o.toDocumentNewlines(t);
            overwriteRepeated(o, t, n - 1);
        }
        c->cursor->moveLeft(1, true);
        return;
    }
    endVisualModeAfterEdit();
    ops().beginUndoGroup();
    setMode(ModeOverwrite);
    flags |= FlagIncomplete;
    insertedText.clear();
    overwrittenText.clear();
    overwrittenCounts.clear();
    insertRepeat = effectiveCount();
    if (IViHost *v = view()) {
        if (gbool(GB::restoreIMEmode) && imeOpenAtInsertEnd)
            v->setImeOpen(true);
        v->redraw();
    }
}

void CViEngine::toggleOverwriteMode()
{
    IViHost *v = targetView();
    if (!v || !v->viewCore())
        return;
    if (mode == ModeInsert)
        setMode(ModeOverwrite);
    else if (mode == ModeOverwrite)
        setMode(ModeInsert);
    else if (mode == ModeCommand) {
        if (gbool(GB::restoreIMEmode) && imeOpenAtInsertEnd)
            v->setImeOpen(true);
        setMode(ModeInsert);
    }
    dotRecording = false;
    v->redraw();
}

// ---------------------------------------------------------------------------
// Typing

bool CViEngine::isCaseLabelLine(QStringView text, int end, int *caret, const CTypeSettings *)
{
    QStringView t = text.left(end).trimmed();
    if (caret)
        *caret = end;
    if (t == QLatin1String("default"))
        return true;
    if (!t.startsWith(QLatin1String("case")) || t.size() < 5 || !isSpaceOrTab(t[4]))
        return false;
    t = t.mid(4).trimmed();
    if (t.startsWith(QChar(u'-')))
        t = t.mid(1).trimmed();
    return !t.isEmpty() && !t.contains(QChar(u' ')) && !t.contains(QChar(u'\t'));
}

bool CViEngine::computeBraceIndent(IViHost *v, QString &out)
{
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c)
        return false;
    CEngineEdit *e = c->engineEdit();
    const STextPos p = c->lineMgr->toLogical(c->getCursorPos());
    for (int l = p.line; l >= 1; --l) {
        QStringView t = e->lineContent(l);
        if (l == p.line)
            t = t.left(std::min<qsizetype>(p.offset, t.size()));
        const QStringView trimmed = t.trimmed();
        if (l != p.line
            && (trimmed.startsWith(QChar(u'#'))
                || (trimmed.startsWith(QLatin1String("case")) && trimmed.size() > 4 && isSpaceOrTab(trimmed[4]))))
            continue;
        int i = int(t.size()) - 1;
        while (i >= 0 && isSpaceOrTab(t[i]))
            --i;
        if (i < 0)
            continue;
        if (t[i] == QChar(u')')) {
            int depth = 0;
            for (int ll = l; ll >= 1; --ll) {
                const QStringView s = e->lineContent(ll);
                for (int k = ll == l ? i : int(s.size()) - 1; k >= 0; --k) {
                    if (s[k] == QChar(u')'))
                        ++depth;
                    else if (s[k] == QChar(u'(') && --depth == 0) {
                        out = CEditOps::leadingBlanks(s) + QStringLiteral("{");
                        return true;
                    }
                }
            }
            return false;
        }
        if (i >= 3 && t.mid(i - 3, 4) == QLatin1String("else") && (i < 4 || !t[i - 4].isLetterOrNumber())) {
            out = CEditOps::leadingBlanks(t) + QStringLiteral("{");
            return true;
        }
        return false;
    }
    return false;
}

void CViEngine::enterKey(QString &text, int count)
{
    CViewCore *c = core();
    CEditOps o = ops();
    CEngineEdit *e = c->engineEdit();
    boxInsertKind = u'E';
    const SLayoutPos refLayoutPos = c->selectionKind == SelectionStream ? c->getSelStart() : c->getCursorPos();
    const int refLayout = refLayoutPos.line;
    const STextPos ref = c->lineMgr->toLogical(refLayoutPos);
    const QStringView line = e->lineContent(ref.line);
    const int caretOff = std::min<int>(ref.offset, int(line.size()));
    int off = caretOff;
    bool onlyBlanksBefore = true;
    for (int i = 0; i < off && onlyBlanksBefore; ++i)
        if (!isSpaceOrTab(line[i]))
            onlyBlanksBefore = false;
    if (onlyBlanksBefore)
        while (off < line.size() && isSpaceOrTab(line[off]))
            ++off;
    // The first non-blank at or after the caret.
    int next = caretOff;
    while (next < line.size() && isSpaceOrTab(line[next]))
        ++next;
    QString indent;
    bool have = false;
    if (tbool(TB::startTagAutoIndent))
        have = o.computeTagIndent(refLayout, refLayoutPos.offset, indent);
    if (!have && tbool(TB::autoIndent)) {
        const bool closing = (off < line.size() && line[off] == QChar(u'}'))
                             || (next < line.size() && line[next] == QChar(u'}') && tbool(TB::autoIndentBrace));
        const int braceAt = off < line.size() && line[off] == QChar(u'}') ? off : next;
        const int l = closing ? o.matchingOpenBraceLine(refLayout, refLayoutPos.offset + (braceAt - caretOff)) : 0;
        if (l > 0)
            indent = CEditOps::leadingBlanks(e->lineString(l));
        else
            o.computeAutoIndent(
                refLayout, off >= line.size() ? -1 : refLayoutPos.offset + (off - caretOff), indent, true);
    }
    // The indent left on the line before by the last Enter, when nothing
    // was typed after it, goes away.
    if (autoIndentLine == refLayout && !autoIndentText.isEmpty() && line == autoIndentText) {
        SLayoutPos f(refLayout, 0), t(refLayout, int(autoIndentText.size())), ne;
        c->lineMgr->replaceText(f, t, ne, QString());
        c->setCursorPos(SLayoutPos(refLayout, 0));
    }
    autoIndentLine = indent.isEmpty() ? 0 : refLayout + count;
    autoIndentText = indent;
    if (c->selectionKind == SelectionStream && gbool(GB::clearSelectEnterPressed)) {
        c->cancelSelection();
        text.clear();
        return;
    }
    text.clear();
    for (int i = 0; i < count; ++i)
        text += o.newline();
    text += indent;
}

bool CViEngine::typingRules(QString &text, char16_t ch)
{
    // Only these keys have rules; any other reads nothing of the line.
    if (text != QLatin1String("#") && text != QLatin1String(":") && text != QLatin1String("/")
        && text != QLatin1String("{") && text != QLatin1String("}"))
        return false;
    CViewCore *c = core();
    CEngineEdit *e = c->engineEdit();
    CViewLineMgr *m = c->lineMgr.get();
    const int layoutLine = c->getCursorPos().line;
    const STextPos p = m->toLogical(c->getCursorPos());
    // Read in place: the line may be many megabytes long.
    const QStringView line = e->lineContent(p.line);
    const int off = std::min<int>(p.offset, int(line.size()));
    bool onlyBlanksBefore = true;
    for (int i = 0; i < off && onlyBlanksBefore; ++i)
        if (!isSpaceOrTab(line[i]))
            onlyBlanksBefore = false;
    const bool atEnd = off >= line.size();
    auto replaceLead = [&](int upTo, const QString &with) {
        SLayoutPos ne;
        m->replaceText(m->toLayout(STextPos(p.line, 0)), m->toLayout(STextPos(p.line, upTo)), ne, with);
        c->setCursorPos(ne);
    };
    if (tbool(TB::autoIndentSharp) && text == QLatin1String("#") && atEnd && onlyBlanksBefore && off > 0) {
        replaceLead(off, text);
        return true;
    }
    if (text == QLatin1String(":") && atEnd) {
        const QString lead = CEditOps::leadingBlanks(line);
        const QStringView word = line.mid(lead.size());
        if (tbool(TB::autoIndentCase) && isCaseLabelLine(line, off, nullptr, typeSettings())) {
            int switchLine = layoutLine;
            QString switchText;
            if (ops().findEnclosingSwitchLine(switchLine, switchText)) {
                replaceLead(off, CEditOps::leadingBlanks(switchText) + word.toString() + text);
                return true;
            }
        }
        // The second colon of "::" after a name that lost its indent as a
        // label: a qualified name, indented as code again.
        if (tbool(TB::autoIndentLabel) && lead.isEmpty() && off > 1 && line[off - 1] == QChar(u':')
            && isIdentifier(line.left(off - 1)) && p.line > 1) {
            const SLayoutPos above = m->toLayout(STextPos(p.line - 1, 0));
            QString indent;
            if (ops().computeAutoIndent(above.line, -1, indent, true) && !indent.isEmpty()) {
                replaceLead(off, indent + line.left(off).toString() + text);
                return true;
            }
        }
        if (tbool(TB::autoIndentLabel) && !lead.isEmpty() && isIdentifier(word)) {
            STypeLayout *ts = typeLayoutOf(typeSettings());
            const bool access = word == QLatin1String("public") || word == QLatin1String("protected")
                                || word == QLatin1String("private");
            if (access && ts && ts->typeName() == QLatin1String("CPP")) {
                int depth = 0;
                for (int l = p.line - 1; l >= 1; --l) {
                    const QString s = e->lineContent(l).toString();
                    const QString t = s.trimmed();
                    if (t.startsWith(QChar(u'}')))
                        ++depth;
                    if (t.startsWith(QChar(u'{'))) {
                        if (depth == 0) {
                            replaceLead(off, CEditOps::leadingBlanks(s) + word.toString() + text);
                            return true;
                        }
                        --depth;
                    }
                }
                return false;
            }
            if (!access) {
                replaceLead(off, word.toString() + text);
                return true;
            }
        }
    }
    if (text == QLatin1String("/") && off > 0 && line[off - 1] == QChar(u'<')) {
        QString name, indent;
        // From before the '<' just typed.
        SLayoutPos at = c->getCursorPos();
        at.offset = std::max(0, at.offset - 1);
        const bool found = ops().findUnclosedTag(at, name, indent);
        bool blanksBeforeLt = true;
        for (int i = 0; i < off - 1; ++i)
            if (!isSpaceOrTab(line[i]))
                blanksBeforeLt = false;
        if (found && tbool(TB::endTagAutoIndent) && blanksBeforeLt) {
            const QString tail = tbool(TB::autoEndTag) ? name + QStringLiteral(">") : QString();
            replaceLead(off, indent + QStringLiteral("</") + tail);
            if (dotRecording && !dotReplaying)
                insertedText += tail;
            return true;
        }
        if (found && tbool(TB::autoEndTag)) {
            insertTyped(QStringLiteral("/") + name + QStringLiteral(">"));
            if (dotRecording && !dotReplaying)
                insertedText += name + QStringLiteral(">");
            return true;
        }
    }
    if (tbool(TB::autoIndentBrace) && onlyBlanksBefore && (text == QLatin1String("{") || text == QLatin1String("}"))) {
        QString indent;
        bool ok = false;
        if (text == QLatin1String("{")) {
            ok = computeBraceIndent(view(), indent);
            if (ok)
                indent.chop(1);
        } else {
            const int l = ops().matchingOpenBraceLine(layoutLine, c->getCursorPos().offset);
            if (l) {
                indent = CEditOps::leadingBlanks(e->lineString(l));
                ok = true;
            }
        }
        if (ok) {
            replaceLead(off, indent + text);
            return true;
        }
    }
    (void)ch;
    return false;
}

bool CViEngine::typingRuleInert(char16_t key, QStringView before, bool atLineEnd, bool lineBlanksBefore) const
{
    const bool blanksBefore =
        lineBlanksBefore && std::all_of(before.cbegin(), before.cend(), [](QChar q) { return isSpaceOrTab(q); });
    switch (key) {
    case u'#':
        return !tbool(TB::autoIndentSharp) || !atLineEnd || !blanksBefore;
    case u':':
        return !atLineEnd;
    case u'/':
        return before.isEmpty() || before.back() != QChar(u'<');
    case u'{':
    case u'}':
        return !tbool(TB::autoIndentBrace) || !blanksBefore;
    default:
        return true;
    }
}

bool CViEngine::expandAbbreviation(char16_t ch, int count)
{
    CViewCore *c = core();
    const CGlobalValues *gs = readValues();
    const STypeHelp *ts = typeHelpOf(typeSettings());
    if (abbrevGuard || isAbbreviationWordKey(ch) || ch == 0x08 || !c || literalNext || !abbreviationsMayExpand(*this))
        return false;
    // The word that ends at the caret, on the caret's line.
    const QChar *text = nullptr;
    const QChar *end = nullptr;
    if (!c->cursor->cursorLineText(text, end))
        return false;
    const int caretOff = c->cursor->offset;
    int start = caretOff;
    if (!prevWordIndex(text, text + caretOff, start))
        return false;
    const QString word(text + start, caretOff - start);
    if (word.isEmpty() || word.trimmed() != word || !insertedText.endsWith(word))
        return false;
    QString expansion;
    EffectJudgeRef provenance;
    if (ts && ts->lookupAbbreviation(word, expansion)) {
        // From the type's abbreviation files, which only a privileged change
        // names or writes (engine/plantedkeys.h: planted files).
    } else if (gs && lookupGlobalAbbreviation(*gs, word, expansion)) {
        provenance = globalAbbreviationJudge(*gs, word);
    } else {
        return false;
    }
    abbrevGuard = true;
    CEditOps o = ops();
    const SLayoutPos wordEnd = c->getCursorPos();
    const SLayoutPos wordStart(wordEnd.line, start);
    if (ch != 0x1B) {
        insertModeChar(ch, count);
        o.endUndoGroup();
        expansion += QString(count, QChar(ch == u'\r' ? u'\n' : ch));
    } else {
        o.endUndoGroup();
    }
    QString later;
    const qsizetype esc = expansion.indexOf(QChar(0x1B));
    if (esc >= 0) {
        later = expansion.mid(esc);
        expansion.truncate(esc);
    }
    insertedText.chop(word.size() + (ch != 0x1B ? count : 0));
    insertedText += expansion;
    QString docText = expansion;
    o.toDocumentNewlines(docText);
    o.replaceRange(wordStart, c->getCursorPos(), docText, nullptr, false);
    if (!later.isEmpty()) {
        // The keys after the Esc run as whoever made the abbreviation.
        CReplayScope asWritten(globalAbbreviationStore(), provenance);
        sendKeys(later, false);
    }
    if (ch == 0x1B && mode == ModeInsert)
        insertModeChar(0x1B, 1);
    abbrevGuard = false;
    return true;
}

void CViEngine::insertModeChar(char16_t ch, int count)
{
    CViewCore *c = core();
    if (!c)
        return;
    if (count < 1)
        count = 1;
    // Any key but Esc closes the completion popup and is typed; Esc that
    // closes a popup does nothing more.
    if (IViHost *v = view()) {
        if (ch != 0x1B)
            v->closeCompletionPopups(true);
        else if (!literalNext && v->closeCompletionPopups(false))
            return;
    }
    if (expandAbbreviation(ch, count))
        return;
    QString text;
    if (literalNext) {
        literalNext = false;
        text = QString(QChar(ch));
    } else {
        if (ch == u'\r')
            ch = u'\n';
        if (ch == 0x08) {
            if (!editable())
                return;
            ops().deleteBackward(1, false);
            if (dotRecording && !dotReplaying && !insertedText.isEmpty()) {
                if (insertedText.endsWith(QLatin1String("\r\n")))
                    insertedText.chop(2);
                else
                    insertedText.chop(1);
            }
            return;
        }
        if (ch == 0x1B) {
            escInsert();
            return;
        }
        if (!editable())
            return;
        if (ch == u'\n') {
            if (dotRecording && !dotReplaying)
                insertedText += QString(count, QChar(u'\n'));
            QString t;
            enterKey(t, count);
            if (t.isEmpty())
                return;
            // Blanks after the caret are dropped (auto-indent).
            CViewCursor e = *c->cursor;
            if (tbool(TB::autoIndent) && c->selectionKind == SelectionNone) {
                while (e.getChar() == u' ' || e.getChar() == u'\t')
                    e.moveRight(1, true);
                if (e.pos() != c->getCursorPos()) {
                    ops().replaceRange(c->getCursorPos(), e.pos(), t, nullptr, false);
                    return;
                }
            }
            insertTyped(t);
            return;
        }
        if (ch < 0x20 && ch != u'\t')
            return;
        if (ch == u'\t' && tbool(TB::softTab)) {
            STypeLayout *ts = typeLayoutOf(typeSettings());
            const int col = c->cursor->column;
            const int next = ts ? ts->nextTabStop(col) : ((col - 1) / 8 + 1) * 8 + 1;
            text = QString(std::max(1, next - col), QChar(u' '));
        } else {
            if (!clampCount(1, count))
                return;
            text = QString(count, QChar(ch));
        }
    }
    if (!editable())
        return;
    if (dotRecording && !dotReplaying)
        insertedText += text;
    if (typingRules(text, ch)) {
        ++typingRulesApplied;
        return;
    }
    insertTyped(text);
}

qint64 CViEngine::keyRoom() const
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    return kViMaxKeys - keysTaken;
#else
    return std::numeric_limits<qint64>::max();
#endif
}

int CViEngine::typeRunAsOne(const QString &keys, int from, bool repeating)
{
    const bool overwriting = !repeating && mode == ModeOverwrite;
    if ((repeating ? !dotReplaying : ((mode != ModeInsert && !overwriting) || dotReplaying)) || replayingPending
        || literalNext || countEntry || abort)
        return 0;
    const CTargetViewScope target(*this);
    IViHost *v = m_view;
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c || outlineCommandLine || v->outlineBarHasFocus() || !editable() || c->selectionKind != SelectionNone
        || boxInsertKind || genum(GE::insUndoUnit) == 2)
        return 0;
    if (overwriting)
        return overwriteRunAsOne(keys, from);
    // Keys that go in as they are: no line end or other control key but a
    // tab that stays a tab, none that could end an abbreviation's word,
    // none of the escapes of sendKeys, and a key with a typing rule only
    // where the keys before it leave its rule nothing to do. A register
    // replayed into the middle of a long line then goes in as one edit, not
    // as one edit (and one move of the rest of the line) per tab or brace.
    const bool abbreviations = abbreviationsMayExpand(*this);
    const bool tabs = !tbool(TB::softTab);
    // What the rules read of the caret's line, read once when a rule key
    // comes.
    int caretState = -1;  // bit 0: at the line end; bit 1: only blanks before
    auto readCaretState = [&] {
        if (caretState >= 0)
            return;
        const STextPos p = c->lineMgr->toLogical(c->getCursorPos());
        const QStringView line = c->engineEdit()->lineContent(p.line);
        const int off = std::min<int>(p.offset, int(line.size()));
        caretState = off >= line.size() ? 1 : 0;
        if (std::all_of(line.cbegin(), line.cbegin() + off, [](QChar q) { return isSpaceOrTab(q); }))
            caretState |= 2;
    };
    // A run counts as its keys against the engine's bound, as one by one.
    const qsizetype until = from + std::min<qint64>(keys.size() - from, keyRoom());
    int end = from;
    while (end < until) {
        const char16_t u = keys[end].unicode();
        if ((u < 0x20 && !(u == u'\t' && tabs)) || (u & 0xFF) == 0xFF || (abbreviations && !isAbbreviationWordKey(u)))
            break;
        if (isTypingRuleKey(u)) {
            if (end == from)
                break;
            readCaretState();
            if (!typingRuleInert(u, QStringView(keys).mid(from, end - from), caretState & 1, caretState & 2))
                break;
        }
        ++end;
    }
    const int n = end - from;
    if (n < 2)
        return 0;
    const QString text = keys.mid(from, n);
    keysTaken += n;
    if (repeating) {
        // What insertModeChar does for each key of a repeated insert.
        v->closeCompletionPopups(true);
        insertTyped(text);
        return n;
    }
    // What processKey and insertModeChar do for each of them.
    commandLineShownByKey.view = nullptr;
    lineMotion = false;
    message.clear();
    flags &= ~FlagIncomplete;
    ITypedTextSink *ticker = typedTextSink();
    for (int i = from; i < end; ++i) {
        if (ticker)
            ticker->pushChar(keys[i].unicode());
        if (!inMapExpansion)
            v->recordCommandCode((quint32(mode) << 16) | keys[i].unicode());
    }
    v->closeCompletionPopups(true);
    if (dotRecording)
        insertedText += text;
    // Typed as two: the vi cursor rests where the last key found the caret.
    insertTyped(text.left(n - 1));
    if (CViewCursor *cur = v->viCursor())
        *cur = *c->cursor;
    insertTyped(text.right(1));
    return n;
}

bool CViEngine::overwriteKeysAsOne(QStringView run)
{
    QString removed;
    std::vector<int> covered;
    if (!ops().overwriteKeys(run, removed, covered))
        return false;
    overwrittenText += removed;
    overwrittenCounts.insert(overwrittenCounts.end(), covered.begin(), covered.end());
    return true;
}

int CViEngine::overwriteRunAsOne(const QString &keys, int from)
{
    const int n = int(std::min<qint64>(narrowKeyRun(keys, from), keyRoom()));
    if (n < 2)
        return 0;
    IViHost *v = m_view;
    CViewCore *c = v->viewCore();
    // Typed as two: the vi cursor rests where the last key found the caret.
    const QStringView run = QStringView(keys).mid(from, n);
    if (!overwriteKeysAsOne(run.left(n - 1)))
        return 0;
    keysTaken += n;
    // What processKey and overwriteChar do for each of them.
    commandLineShownByKey.view = nullptr;
    lineMotion = false;
    message.clear();
    flags &= ~FlagIncomplete;
    ITypedTextSink *ticker = typedTextSink();
    for (int i = from; i < from + n; ++i) {
        if (ticker)
            ticker->pushChar(keys[i].unicode());
        if (!inMapExpansion)
            v->recordCommandCode((quint32(mode) << 16) | keys[i].unicode());
    }
    insertedText += run.left(n - 1);
    if (CViewCursor *cur = v->viCursor())
        *cur = *c->cursor;
    if (overwriteKeysAsOne(run.right(1)))
        insertedText += run.right(1);
    else
        overwriteChar(run.back().unicode());
    return n;
}

void CViEngine::escInsert()
{
    IViHost *v = view();
    CViewCore *c = core();
    if (gbool(GB::escCancelBoxKeisen) && v) {
        v->setBoxMode(false);
        v->setRuledLineMode(false);
    }
    if (!gbool(GB::vi)) {
        c->cancelSelection();
        if (v && v->isOutputDocument())
            v->leaveOutputView();
        return;
    }
    CEditOps o = ops();
    if (dotRecording && insertRepeat > 1) {
        const bool isO = !dotRecord.isEmpty() && (dotRecord.back() == QChar(u'o') || dotRecord.back() == QChar(u'O'));
        if (!insertedText.isEmpty() || isO) {
            QString t = insertedText;
            o.toDocumentNewlines(t);
            if (clampCount(t.size() + 2, insertRepeat - 1)) {
                const int merge = genum(GE::insUndoUnit) == 2 ? MergeNone : MergeWhole;
                if (isO) {
                    openRepeatedLines(*this, c, o, t, insertRepeat - 1, merge);
                } else {
                    o.insertString(CEditOps::repeatedText(t, insertRepeat - 1), true, merge, false);
                }
            }
        }
    }
    // An automatic indent with nothing typed after it goes away.
    o.removeUnusedAutoIndent(autoIndentLine, autoIndentText);
    QString h = dotRecord + insertedText + QChar(0x1B);
    if (h.contains(QChar(u'\r')))
        h.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (commandCount > 1)
        h = QString::number(commandCount) + h;
    if (!inMapExpansion)
        viCommandHistory.add(h);
    if (v) {
        imeOpenAtInsertEnd = v->imeOpen();
        v->setImeOpen(false);
    }
    const bool boxed = finishBoxInsert(v);
    if (!boxed && c->selectionKind != SelectionStream)
        c->cursor->moveLeft(1, true);
    o.endUndoGroup();
    c->cursorShown = true;
    resetCommandState(false, true);
    keyMap.pendingMapKeys.clear();
    pendingKeys.clear();
    if (v)
        v->showCommandLine(QString());
    visualMode = 0;
    dotRecording = false;
    autoIndentLine = 0;
}

void CViEngine::stopRecordingInsert()
{
    if (mode != ModeInsert || !dotRecording || dotReplaying)
        return;
    dotRecord = QStringLiteral("i");
    dotCount = 1;
    dotCountFlags = 0;
    dotRegister = 0;
    commandCount = 1;
    insertRepeat = -1;
    insertedText.clear();
    // A block insert does not reach the other lines once the caret left it.
    boxInsertKind = 0;
}

bool CViEngine::finishBoxInsert(IViHost *v)
{
    const char16_t kind = boxInsertKind;
    boxInsertKind = 0;
    CViewCore *c = v ? v->viewCore() : nullptr;
    if (!c || (kind != u'A' && kind != u'I') || insertedText.isEmpty() || insertedText.contains(QChar(u'\n'))
        || insertedText.contains(QChar(u'\r')))
        return false;
    CEditOps o(v, c, this);
    const int col = kind == u'A' ? boxRight + 1 : boxLeft;
    for (int line = boxTop + 1; line <= boxBottom; ++line)
        o.insertAtColumn(line, col, insertedText, kind == u'A');
    c->cursor->moveToColumn(boxTop, col, false);
    return true;
}

void CViEngine::overwriteChar(char16_t ch)
{
    CViewCore *c = core();
    if (!c)
        return;
    CEditOps o = ops();
    if (ch == 0x08) {
        if (c->selectionKind == SelectionStream) {
            o.deleteBackward(1, false);
            return;
        }
        if (insertedText.isEmpty() || insertedText.endsWith(QChar(u'\n')))
            return;
        // What the last typed character covered comes back under the caret;
        // typed past the line end, it only goes.
        const int taken = overwrittenCounts.empty() ? 0 : overwrittenCounts.back();
        if (!overwrittenCounts.empty())
            overwrittenCounts.pop_back();
        if (taken > 0 && taken <= overwrittenText.size()) {
            const QString back = overwrittenText.right(taken);
            overwrittenText.chop(taken);
            CViewCursor left = *c->cursor;
            if (left.moveLeft(1, false)) {
                const SLayoutPos from = left.pos();
                o.replaceRange(from, c->getCursorPos(), back, nullptr, true);
            }
        } else {
            o.deleteBackward(1, false);
        }
        insertedText.chop(1);
        return;
    }
    if (ch == u'\r')
        ch = u'\n';
    if (ch == 0x1B) {
        const int n = insertRepeat;
        if (!insertedText.isEmpty() && n > 1) {
            QString t = insertedText;
            o.toDocumentNewlines(t);
            if (clampCount(t.size(), n - 1))
                overwriteRepeated(o, t, n - 1);
        }
        c->cursor->moveLeft(1, true);
        resetCommandState(false, true);
        keyMap.pendingMapKeys.clear();
        commandLine.clear();
        pendingKeys.clear();
        o.endUndoGroup();
        viCommandHistory.add(QStringLiteral("R") + insertedText + QChar(0x1B));
        if (IViHost *v = view()) {
            v->showCommandLine(QString());
            imeOpenAtInsertEnd = v->imeOpen();
            v->setImeOpen(false);
        }
        return;
    }
    if (!editable())
        return;
    if (ch != u'\t' && ch != u'\n' && ch < 0x20)
        return;
    if (c->selectionKind == SelectionStream) {
        insertTyped(QString(QChar(ch)));
        if (!dotReplaying)
            insertedText += QChar(ch);
        return;
    }
    if (!dotReplaying)
        insertedText += QChar(ch);
    if (ch == u'\n') {
        QString removed;
        o.overwriteText(o.newline(), 1, &removed, false);
        overwrittenText += removed;
        overwrittenCounts.push_back(int(removed.size()));
        return;
    }
    // A wide character typed over narrow ones covers two of them unless
    // characters are replaced one by one.
    int count = 1;
    if (!gbool(GB::overWriteCharByChar) && getCharWidth(ch) > 1) {
        CViewCursor t = *c->cursor;
        const char16_t under = t.getChar();
        if (under >= 0x20 && getCharWidth(under) == 1) {
            t.moveRight(1, true);
            const char16_t next = t.getChar();
            if (next >= 0x20 && getCharWidth(next) == 1)
                count = 2;
        }
    }
    QString removed;
    o.overwriteText(QString(QChar(ch)), count, &removed, false);
    overwrittenText += removed;
    overwrittenCounts.push_back(int(removed.size()));
}
