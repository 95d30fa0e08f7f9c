// Line-range operations over an engine's change API.

#include "engine/linerange.h"

#include "engine/editengine.h"

#include "engine/appservices.h"
#include "engine/lineend.h"
#include "engine/strutil.h"

#include <algorithm>

namespace {

// Edits an engine's text in units of lines, numbered from 1: it reorders, shifts, inserts and
// marks them, unifies their line ends and resolves conditional blocks. Reordering takes a
// half-open range [first, end), while shifting and marking take an inclusive one. A reordering
// first ends an unterminated last line, then permutes the line table, tells the engine the new
// order and stores the permutation as an undo item. Work made of several separate edits is bundled
// in an undo group so that it is undone in one step. The directive reader that comes first serves
// only the block resolution at the end.
enum class EDirective { None, If, Else, Elif, Endif };

// The conditional directive a line holds; for an if directive, whether its
// branch is known to be inactive ("#if 0").
EDirective directiveOf(const QChar *t, int len, bool *inactive = nullptr)
{
    if (inactive)
        *inactive = false;
    if (!t)
        return EDirective::None;
    int i = 0;
    // Blanks are skipped on both sides of the '#', so "  #  endif" is recognised too.
    auto blanks = [&] {
        while (i < len && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t')))
            ++i;
    };
    blanks();
    if (i >= len || t[i] != QLatin1Char('#'))
        return EDirective::None;
    ++i;
    blanks();
    const QStringView rest(t + i, len - i);
    if (rest.startsWith(u"endif"))
        return EDirective::Endif;
    if (rest.startsWith(u"else"))
        return EDirective::Else;
    if (rest.startsWith(u"elif"))
        return EDirective::Elif;
    // The prefix "if" also covers ifdef and ifndef, which count as If but are never reported as
    // inactive.
    if (rest.startsWith(u"if")) {
        if (inactive && !rest.startsWith(u"ifdef") && !rest.startsWith(u"ifndef")) {
            // Only a bare 0, in parentheses or not, counts as inactive. For "#if ((0))" the
            // condition goes from "((0))" to "(0)" to "0"; for "#if 0 && X" it stays "0 && X" and
            // the branch is taken as active.
            QStringView cond = rest.mid(2);
            const int c = lengthWithoutLineEnd(cond.data(), int(cond.size()));
            cond = cond.left(c).trimmed();
            while (cond.startsWith(u'(') && cond.endsWith(u')'))
                cond = cond.mid(1, cond.size() - 2).trimmed();
            *inactive = cond == u"0";
        }
        return EDirective::If;
    }
    return EDirective::None;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reordering

namespace {
// Gives an unterminated last line its newline before a reordering that
// reaches it; the caller closes the undo group when `grouped` is set.
void terminateLastLine(CEditEngine &e, int end, bool &grouped)
{
    grouped = false;
    const int n = e.lineCount();
    // `end` is exclusive, so with 3 lines an end of 4 reaches the last line, while an end of 3
    // stops before it and needs no newline.
    if (n == 0 || e.endsWithNewline() || end <= n)
        return;
    e.beginUndoGroup();
    grouped = true;
    STextPos p = e.endPosition();
    e.insertText(p, e.newlineString(), 0);
}

// After a reordering of a text that had no final line end (given one by
// terminateLastLine): the line that now ends the text gives its own line
// end to the line that had none (now at endedLine), and the text again
// ends without one.
void unterminateLastLine(CEditEngine &e, int endedLine)
{
    const int last = e.lineCount();
    int len = 0;
    const QChar *t = e.getLineText(last, len);
    if (!t || len == 0 || !e.endsWithNewline())
        return;
    const int content = lengthWithoutLineEnd(t, len);
    // This is a copy because the deletion below changes the text that `t` points into.
    const QString lineEnd(t + content, len - content);
    e.deleteText(STextPos(last, content), e.endPosition());
    int elen = 0;
    // Nothing more is needed when the line without an end is still the last one, or when endedLine
    // is 0 because it was not found.
    const QChar *et = endedLine >= 1 && endedLine < last ? e.getLineText(endedLine, elen) : nullptr;
    if (et && QStringView(et, elen).sliced(lengthWithoutLineEnd(et, elen)) != lineEnd) {
        const STextPos from(endedLine, lengthWithoutLineEnd(et, elen));
        e.deleteText(from, STextPos(endedLine + 1, 0));
        STextPos at = from;
        e.insertText(at, lineEnd, 0);
    }
}
}  // namespace

bool sortLines(CEditEngine &engine, bool ascending, int first, int end, int keyColumn)
{
    first = std::max(first, 1);
    // At least two existing lines are needed. With 5 lines, first 5 and end 9 give 6 - 5 = 1, so
    // nothing is done.
    if (std::min(end, engine.lineCount() + 1) - first < 2)
        return false;
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    bool grouped = false;
    terminateLastLine(engine, end, grouped);
    end = std::min(end, engine.lineCount() + 1);
    // Read after the newline may have been added, so the undo item holds the state directly before
    // the reordering.
    const bool wasModified = engine.isModified();
    std::vector<int> perm;
    CLineBits v23, v24;
    engine.lineTable().sortLines(perm, engine.typeSettings(), ascending, first, end, v23, v24, std::max(0, keyColumn));
    int endedLine = 0;  // where the line that had no line end went
    if (grouped)
        for (size_t i = 0; i < perm.size(); ++i)
            if (perm[i] == end - 1)
                endedLine = first + int(i);
    if (int(perm.size()) == end - first) {
        // Keeps the engine's line indexes current for the new order.
        engine.linesPermuted(first, end, perm, false);
        engine.undoManager()->addItem(
            new CUndoItemLineorder(first, end, std::move(perm), std::move(v23), std::move(v24)), wasModified);
    }
    // The line end is taken away only after the order item is recorded, so that undo restores it
    // before it puts the lines back.
    if (grouped) {
        unterminateLastLine(engine, endedLine);
        engine.endUndoGroup();
    }
    return true;
}

// order[i] is the current number of the line that is to stand at first + i, while `changed` is
// indexed by a line's old place, as old number - first. Unlike in sortLines, a range that does not
// fit the text is refused and not clamped.
bool reorderLines(CEditEngine &engine, int first, int end, std::vector<int> order, const std::vector<bool> &changed)
{
    const int n = end - first;
    if (first < 1 || end > engine.lineCount() + 1 || n < 1 || order.size() != size_t(n) || changed.size() != size_t(n))
        return false;
    // Since there are exactly n entries, being in range and free of duplicates makes them a
    // permutation. For first 3 and end 6, {5, 3, 4} passes and {5, 3, 3} fails. The check comes
    // before any edit, so a refusal leaves the text alone.
    std::vector<bool> seen(size_t(n), false);
    for (const int line : order) {
        if (line < first || line >= end || seen[size_t(line - first)])
            return false;
        seen[size_t(line - first)] = true;
    }
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    bool grouped = false;
    terminateLastLine(engine, end, grouped);
    const bool wasModified = engine.isModified();
    CLineBits v23, v24;
    // The marks are saved for undo before the loop below sets new ones; this call takes an
    // inclusive last line, hence end - 1.
    engine.saveChangeMarksOf(first, end - 1, v23, v24);
    std::vector<int> perm = std::move(order);
    engine.lineTable().permuteLines(first, end, perm, false);
    engine.linesPermuted(first, end, perm, false);
    engine.moveMarksForOrder(first, end, perm, false);
    int endedLine = 0;
    for (int i = 0; i < n; ++i) {
        const int from = perm[size_t(i)];
        if (changed[size_t(from - first)])
            engine.lineTable().setChangeMarks(first + i, true, true);
        if (grouped && from == end - 1)
            endedLine = first + i;
    }
    auto *item = new CUndoItemLineorder(first, end, std::move(perm), std::move(v23), std::move(v24));
    // Goes with the moveMarksForOrder call above; sorting and reversing neither move marks that
    // way nor set this flag.
    item->marksFollow = true;
    engine.undoManager()->addItem(item, wasModified);
    if (grouped) {
        unterminateLastLine(engine, endedLine);
        engine.endUndoGroup();
    }
    return true;
}

void reverseLines(CEditEngine &engine, int first, int end)
{
    first = std::max(first, 1);
    if (first >= end || first > engine.lineCount())
        return;
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    bool grouped = false;
    terminateLastLine(engine, end, grouped);
    end = std::min(end, engine.lineCount() + 1);
    const bool wasModified = engine.isModified();
    std::vector<int> perm;
    CLineBits v23, v24;
    engine.lineTable().reverseLines(perm, first, end, v23, v24);
    // The undo item is built only when the permutation covers the whole range; perm is used by
    // linesPermuted first because the item takes it over.
    if (int(perm.size()) == end - first) {
        engine.linesPermuted(first, end, perm, false);
        engine.undoManager()->addItem(
            new CUndoItemLineorder(first, end, std::move(perm), std::move(v23), std::move(v24)), wasModified);
    }
    if (grouped)
        engine.endUndoGroup();
}

// ---------------------------------------------------------------------------
// Indenting

bool shiftLines(CEditEngine &engine, int first, int last, bool unindent)
{
    if (!engine.isEditable())
        return false;
    first = std::max(first, 1);
    last = std::min(last, engine.lineCount());
    if (first > last)
        return false;
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    const bool wasModified = engine.isModified();
    CLineBits v23, v24;
    engine.saveChangeMarksOf(first, last, v23, v24);
    IAppServices &app = appServices();
    int tabWidth = app.typeInt(engine.typeSettings(), QStringLiteral("tabWidth"), 4);
    // A width below 1 would make the soft-tab unit an empty string and the shift would do nothing.
    if (tabWidth < 1)
        tabWidth = 1;
    const QString unit = app.typeBool(engine.typeSettings(), QStringLiteral("softTab"))
                             ? QString(tabWidth, QLatin1Char(' '))
                             : QStringLiteral("\t");
    // Holds one prefix per line plus the earlier change marks, so the whole shift is a single undo
    // item.
    auto item = std::make_unique<CUndoItemShift>(first, last, unindent, std::move(v23), std::move(v24));
    // What the shift put in front of a line or took from it (nothing: the
    // line is left alone).
    auto shiftLine = [&](int line) -> QString {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        if (!t)
            return QString();
        const int content = lengthWithoutLineEnd(t, len);
        if (!unindent) {
            // Empty lines get no indentation, so shifting does not leave lines made of blanks
            // only.
            if (content == 0)
                return QString();
            STextPos pos(line, 0);
            // insertAndUpdate advances pos to the end of the inserted unit, so the start is kept
            // apart for adjusting the marks.
            const STextPos start = pos;
            if (!engine.insertAndUpdate(pos, unit))
                return QString();
            engine.adjustMarks(start, pos, nullptr, false);
            return unit;
        }
        // One leading tab goes, or else up to tabWidth spaces, whatever softTab says. With width
        // 4, six spaces become two, and two spaces before a tab are removed while the tab stays.
        int n = 0;
        if (content > 0 && t[0] == QLatin1Char('\t'))
            n = 1;
        else
            while (n < content && n < tabWidth && t[n] == QLatin1Char(' '))
                ++n;
        if (n == 0)
            return QString();
        // Copied before the deletion, since `t` points into the text being changed.
        const QString removed(t, n);
        const STextPos from(line, 0), to(line, n);
        if (!engine.deleteAndUpdate(from, to, nullptr))
            return QString();
        engine.adjustMarks(from, to, nullptr, true);
        return removed;
    };
    // A line left alone still adds an empty prefix, which keeps the entries in step with the lines
    // from first to last.
    for (int line = first; line <= last; ++line)
        item->addPrefix(shiftLine(line));
    item->squeeze();
    engine.undoManager()->addItem(std::move(item), wasModified);
    engine.m_lastEditPos = STextPos(first, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Newlines

void unifyNewlines(CEditEngine &engine)
{
    const QString nl = engine.newlineString();
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    engine.beginUndoGroup();
    for (int line = 1; line <= engine.lineCount(); ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        if (!t)
            continue;
        const int content = lengthWithoutLineEnd(t, len);
        // A last line without a line end has content == len and is skipped, so this never adds
        // one.
        if (content == len || QStringView(t + content, len - content) == nl)
            continue;
        const STextPos from(line, content);
        // The replaced range runs from the end of the content to the start of the next line; the
        // last line has no next one, so the end of the text serves instead.
        const STextPos to = line < engine.lineCount() ? STextPos(line + 1, 0) : engine.endPosition();
        STextPos newEnd;
        engine.replaceText(from, to, nl, newEnd);
    }
    engine.endUndoGroup();
}

// ---------------------------------------------------------------------------
// Whole-text insertion and assignment

bool insertFromEngine(CEditEngine &engine, STextPos &pos, const CEditEngine &source)
{
    const QString text = source.text();
    if (text.isEmpty() || pos.line < 1 || pos.offset < 0)
        return false;
    const STextPos endPos = engine.endPosition();
    // A position past the text is moved to its end. The caller's pos is changed here, and on
    // success it ends up behind the inserted text.
    if (pos > endPos)
        pos = endPos;
    else
        engine.normalizeStart(pos);
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);
    const STextPos start = pos;
    const bool wasModified = engine.isModified();
    bool b23 = false, b24 = false;
    // The start line's marks are read before the insertion so that the undo item can hold their
    // old values.
    engine.lineTable().getChangeMarks(start.line, b23, b24);
    STextPos startAfter;
    if (!engine.insertAndUpdate(pos, text, false, &startAfter)) {
        // Puts pos back to the adjusted insertion point, as the failed call may have moved it.
        pos = start;
        return false;
    }
    engine.noteChangedRange(startAfter, pos);
    engine.adjustMarks(start, pos, nullptr, false);
    auto *item = new CUndoItemInsertText(start, pos, b23, b24, 0);
    item->fromAfter = startAfter;
    engine.undoManager()->addItem(item, wasModified);
    engine.m_lastEditPos = pos;
    return true;
}

void assignText(CEditEngine &engine, const CEditEngine &source)
{
    // Clearing the engine would also empty the source if both were the same.
    if (&source == &engine)
        return;
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Load);
    engine.clearText();
    for (int line = 1; line <= source.lineCount(); ++line)
        engine.appendString(source.lineString(line));
    // Comes after the appends so that the assigned text counts as unmodified, in keeping with the
    // Load reason.
    engine.modified = false;
}

// ---------------------------------------------------------------------------
// Opening empty lines

namespace {
bool insertNewlineAt(CEditEngine &e, STextPos pos)
{
    return e.insertText(pos, e.newlineString());
}
}  // namespace

bool openLineBelow(CEditEngine &engine, int line)
{
    const int bound = engine.lineCount() + (engine.endsWithNewline() ? 1 : 0);
    if (line < 0 || line > bound)
        return false;
    return insertNewlineAt(engine, line == bound ? engine.endPosition() : STextPos(line + 1, 0));
}

bool openLineAbove(CEditEngine &engine, STextPos *pos)
{
    if (!pos)
        return false;
    const int line = pos->line;
    const int bound = engine.lineCount() + (engine.endsWithNewline() ? 1 : 0);
    if (line < 1 || line > bound)
        return false;
    // The newline goes in at column 0, so the old line moves down and the new empty line takes its
    // number, which is what pos then reports. On failure pos is unchanged.
    if (!insertNewlineAt(engine, STextPos(line, 0)))
        return false;
    *pos = STextPos(line, 0);
    return true;
}

// ---------------------------------------------------------------------------
// :g / :v marking by words

bool markLinesContainingWord(CEditEngine &engine, bool wanted, const QStringList &words, int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, engine.lineCount());
    for (int line = first; line <= last; ++line) {
        int len = 0;
        const QChar *t = engine.getLineText(line, len);
        bool found = false;
        for (const QString &w : words) {
            if (!w.isEmpty() && t && findString(t, t + len, reinterpret_cast<const char16_t *>(w.utf16()))) {
                found = true;
                break;
            }
        }
        // Sets or clears the mark on every line of the range, replacing earlier marks there. With
        // wanted false, a line holding one of the words is unmarked and the others are marked; an
        // empty word never matches.
        engine.setLineGlobalCmdMarked(line, found == wanted);
    }
    return true;
}

// ---------------------------------------------------------------------------
// #if blocks

bool resolveConditionalBlock(CEditEngine &engine, int line, int &keptLines, int &blockLines)
{
    // Both counts stay 0 on every path that returns false.
    keptLines = 0;
    blockLines = 0;
    if (line < 1 || line > engine.lineCount())
        return false;
    int len = 0;
    const QChar *t = engine.getLineText(line, len);
    bool ifInactive = false;
    if (directiveOf(t, len, &ifInactive) != EDirective::If)
        return false;
    CEditEngine::CChangeScope scope(engine, ETextChangeReason::Edit);

    // Whether the #if line itself lies in an inactive branch: walk the
    // directives above it with the activity of each open level.
    {
        // "#ifdef A" pushes {true, true}, and its "#else" turns that into {false, true}, so an #if
        // inside that #else is refused. After "#if 0" the entry is {false, false}, and the next
        // #else or #elif becomes the active branch; the condition of an #elif is not evaluated.
        std::vector<std::pair<bool, bool>> levels;  // {branch active, some branch taken}
        for (int l = 1; l < line; ++l) {
            int n = 0;
            const QChar *s = engine.getLineText(l, n);
            bool inactive = false;
            switch (directiveOf(s, n, &inactive)) {
            case EDirective::If:
                levels.emplace_back(!inactive, !inactive);
                break;
            case EDirective::Else:
            case EDirective::Elif:
                if (!levels.empty()) {
                    levels.back().first = !levels.back().second;
                    levels.back().second = true;
                }
                break;
            case EDirective::Endif:
                if (!levels.empty())
                    levels.pop_back();
                break;
            case EDirective::None:
                break;
            }
        }
        // One inactive level is enough to refuse, however deep the #if is nested.
        for (const auto &lv : levels)
            if (!lv.first)
                return false;
    }

    // The forward partner of a directive at `from`.
    auto partner = [&engine](int from, EDirective &kind) {
        int depth = 1;
        for (int l = from + 1; l <= engine.lineCount(); ++l) {
            int n = 0;
            const QChar *s = engine.getLineText(l, n);
            const EDirective d = directiveOf(s, n);
            if (d == EDirective::Endif) {
                if (depth == 1) {
                    kind = d;
                    return l;
                }
                --depth;
            } else if ((d == EDirective::Else || d == EDirective::Elif) && depth == 1) {
                kind = d;
                return l;
            } else if (d == EDirective::If) {
                ++depth;
            }
        }
        kind = EDirective::None;
        return 0;
    };
    auto deleteLines = [&engine](int a, int b) {
        // Lines a to b inclusive are deleted; the end is clamped because line b + 1 may not exist.
        STextPos to = STextPos(b + 1, 0);
        const STextPos endPos = engine.endPosition();
        if (to > endPos)
            to = endPos;
        return engine.deleteText(STextPos(a, 0), to);
    };

    EDirective kind;
    const int p = partner(line, kind);
    if (kind == EDirective::Endif) {
        const int block = p - line + 1;
        // With nothing between the directives, or with an inactive branch, no line is worth
        // keeping and the whole block goes in one deletion.
        if (p == line + 1 || ifInactive) {
            if (!deleteLines(line, p))
                return false;
            blockLines = block;
            return true;
        }
        engine.beginUndoGroup();
        // The lower line goes first so that the number of the upper one stays valid. For #if at 10
        // and #endif at 14, blockLines is 5 and keptLines 3.
        deleteLines(p, p);
        deleteLines(line, line);
        engine.endUndoGroup();
        blockLines = block;
        keptLines = block - 2;
        return true;
    }
    if (kind == EDirective::Else) {
        EDirective k2;
        const int e = partner(p, k2);
        // An #else must be followed by its #endif; another #else or #elif at that level, or no
        // partner at all, is refused before any edit.
        if (k2 != EDirective::Endif)
            return false;
        blockLines = e - line + 1;
        engine.beginUndoGroup();
        // With #if at 10, #else at 13 and #endif at 17, blockLines is 8. An active #if deletes 13
        // to 17 and then 10, keeping 2 lines; an inactive one deletes 17 and then 10 to 13,
        // keeping 3.
        if (!ifInactive) {
            deleteLines(p, e);
            deleteLines(line, line);
            keptLines = p - line - 1;
        } else {
            deleteLines(e, e);
            deleteLines(line, p);
            keptLines = e - p - 1;
        }
        engine.endUndoGroup();
        return true;
    }
    // Reached when the first partner is an #elif or there is none; such blocks are left untouched.
    return false;
}
