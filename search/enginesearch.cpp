// The operations that run a search pattern over an engine's lines.

#include "search/enginesearch.h"

#include "engine/appservices.h"
#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "engine/narrowtext.h"
#include "engine/unitaccess.h"
#include "search/searchpattern.h"

#include <algorithm>
#include <memory>

namespace {

// Whether a pattern is searched without regard to case under the global
// settings: with "iclower" a pattern with lower-case and no upper-case
// letters ignores case; otherwise "ignorecase" decides.
bool ignoreCaseFor(const QString &pattern)
{
    IAppServices &app = appServices();
    if (!pattern.isEmpty() && app.globalBool(QStringLiteral("iclower"), false)) {
        bool lower = false;
        for (const QChar c : pattern) {
            // One upper-case letter settles it: with "iclower" on, "Foo" respects case even when
            // "ignorecase" is set.
            if (c.isUpper())
                return false;
            if (c.isLower())
                lower = true;
        }
        // A pattern without any letters, such as "123", gives false here, and "ignorecase" is not
        // consulted.
        return lower;
    }
    return app.globalBool(QStringLiteral("ignorecase"), false);
}

}  // namespace

// Works line by line: the new text from the first unsearched offset to the end of the searched
// part is built in one string and put in with a single edit, all edits sharing one undo group.
// Since edits can add or join lines, the end of the range is moved along after each one.
bool replaceAllInRange(CEditEngine &whole, const STextPos &from, const STextPos &to, STextPos &last,
                       CSearchPattern *pattern, const QString &replacement, ReplaceTemplateProc templateProc,
                       ReplaceExpressionProc expressionProc, void *value, int *count, int *lineDelta)
{
    // The outputs are set before the checks, so a refused call still leaves last at from and the
    // line delta at 0.
    last = from;
    if (lineDelta)
        *lineDelta = 0;
    if (!pattern || !pattern->hasPattern() || from.line < 1 || to < from)
        return false;
    CEngineEdit &engine = *engineSide<CEngineEdit>(&whole);
    CEngineEdit::CChangeScope scope(engine, ETextChangeReason::Edit);
    engine.beginUndoGroup();
    int delta = 0;
    int endLine = to.line;
    int endOffset = std::max(0, to.offset);
    const bool anchored = pattern->anchoredAtLineStart() || pattern->anchoredAtLineEnd();

    // Must run before the next find, because the routines read the current match out of the
    // pattern. The expression routine takes precedence over the template routine, and the plain
    // text is used when neither is given.
    auto replacementFor = [&](const QChar *mb, const QChar *me) {
        QString r;
        if (expressionProc)
            expressionProc(*pattern, r, replacement, QString(mb, int(me - mb)), value, &whole);
        else if (templateProc)
            templateProc(*pattern, r, replacement);
        else
            r = replacement;
        // Added to the caller's number, which is not reset here.
        if (count)
            ++*count;
        return r;
    };

    int line = from.line;
    int start = std::max(0, from.offset);
    // A line held in one byte is read in a copy of its units (until its
    // replacement, which reads only the new text).
    CUnitWindow lineUnits;
    while (line <= endLine && line <= engine.lineCount()) {
        int len = 0, content = 0;
        const QChar *t = engine.getLineText(line, len, content);
        if (t)
            t = lineUnits.read(t, len);
        const bool lastOfRange = line == endLine;
        const int searched = lastOfRange ? std::min(endOffset, len) : len;
        // A match may begin no later than limit but may run on to searched. In "ab" plus a line
        // feed, limit is 2 and searched is 3, so a match of the line end itself, beginning at 2,
        // is accepted.
        const int limit = lastOfRange ? std::min(endOffset, content) : content;
        start = std::min(start, searched);
        const QChar *end = t + searched;
        if (!t || !pattern->find(t, end, t + start) || pattern->matchBeginChar() > t + limit) {
            ++line;
            start = 0;
            continue;
        }
        QString out;
        int pos = start;
        for (;;) {
            const QChar *mb = pattern->matchBeginChar();
            const QChar *me = pattern->matchEndChar();
            out.append(t + pos, int(mb - (t + pos)));
            out += replacementFor(mb, me);
            pos = int(me - t);
            if (anchored)
                break;
            bool next = false;
            bool rightAfterMatch = true;
            while (pos < limit) {
                if (!pattern->find(t, end, t + pos) || pattern->matchBeginChar() > t + limit)
                    break;
                // An empty match right behind the previous match is not replaced. One character is
                // copied and the search goes on after it, which also keeps the loop from standing
                // still. Replacing x* by "-" turns "xab" into "-a-b": the empty match at "a" is
                // passed over, the one before "b" counts.
                if (rightAfterMatch && pattern->isEmptyMatch() && pattern->matchBeginChar() == t + pos) {
                    const int units = charUnitsAt(u16(t), pos, limit);
                    out.append(t + pos, units);
                    pos += units;
                    rightAfterMatch = false;
                    continue;
                }
                next = true;
                break;
            }
            if (!next)
                break;
        }
        if (pos < searched)
            out.append(t + pos, searched - pos);

        const STextPos rFrom(line, start);
        // Before the range's last line the edit takes in the line end too, since a match may have
        // consumed it.
        STextPos rTo = lastOfRange ? STextPos(line, searched)
                                   : (line < engine.lineCount() ? STextPos(line + 1, 0) : engine.endPosition());
        STextPos newEnd;
        // Lines replaced before the failure stay changed; last and the line delta describe them,
        // and the undo group is still closed.
        if (!engine.replaceTextInBatch(rFrom, rTo, out, newEnd)) {
            engine.endUndoGroup();
            if (lineDelta)
                *lineDelta = delta;
            return false;
        }
        // Line ends gained or lost by this edit. Deleting the line end of "ab" above "cd" gives
        // newEnd (1,2) and rTo (2,0), so grown is -1. A range end at (2,2) then becomes (1,4). The
        // offset is adjusted first because its test needs endLine from before the edit.
        const int grown = (newEnd.line - rFrom.line) - (rTo.line - rFrom.line);
        // The range's last line now starts at the end of the replacement
        // when the replacement ran up to it (a line join moves its offsets).
        if (!lastOfRange && rTo.line == endLine && rTo.offset == 0)
            endOffset += newEnd.offset;
        endLine += grown;
        delta += grown;
        last = newEnd;
        if (lastOfRange)
            break;
        // Go on after the replacement: normally the start of the next line,
        // or the rest of a line the replacement joined to this one.
        line = newEnd.line;
        // Starting behind the new text keeps the replacement itself from being searched.
        start = newEnd.offset;
        // At the end of the text an empty match could otherwise be found and replaced over and
        // over.
        if (newEnd == engine.endPosition())
            break;
    }
    engine.endUndoGroup();
    if (lineDelta)
        *lineDelta = delta;
    return true;
}

bool selectionMatches(const CEngineText &engine, const STextPos &from, const STextPos &to, const QChar *text,
                      int length, quint32 flags, CSearchPattern *cache)
{
    int len = 0;
    const QChar *t = engine.getLineText(from.line, len);
    if (!t || from.offset < 0)
        return false;
    // The selection must stay on one line, or end at the start of the next, which takes in the
    // whole line with its end.
    int limit;
    if (to.line == from.line)
        limit = to.offset;
    else if (to == STextPos(from.line + 1, 0))
        limit = len;
    else
        return false;
    if (limit > len || from.offset > limit)
        return false;
    std::unique_ptr<CSearchPattern> own;
    CSearchPattern *p = cache;
    if (!p) {
        own = std::make_unique<CSearchPattern>();
        p = own.get();
    }
    // This overwrites whatever pattern the caller's cache held.
    if (!text || !p->setPattern(u16(text), length, flags))
        return false;
    // The pattern is given the line from its start, but nothing beyond the selection's end.
    return p->matchesAt(t, t + limit, t + from.offset);
}

bool markLinesMatchingRegex(CEditEngine &whole, bool wanted, const QChar *text, int length, int first, int last,
                            CSearchPattern *regex)
{
    if (!text || length <= 0)
        return false;
    std::unique_ptr<CSearchPattern> own;
    CSearchPattern *p = regex;
    if (!p) {
        own = std::make_unique<CSearchPattern>();
        p = own.get();
    }
    quint32 flags = 0x1;
    if (appServices().globalBool(QStringLiteral("regexpViParen"), false))
        flags |= 0x80000;
    if (ignoreCaseFor(QString(text, length)))
        flags |= 0x2;
    // A pattern that fails to compile returns before any mark is touched.
    if (!p->setPattern(u16(text), length, flags))
        return false;
    CEngineText &engine = *engineSide<CEngineText>(&whole);
    first = std::max(first, 1);
    last = std::min(last, engine.lineCount());
    CUnitWindow lineUnits;
    for (int line = first; line <= last; ++line) {
        int len = 0, content = 0;
        const QChar *t = engine.getLineText(line, len, content);
        if (t)
            t = lineUnits.read(t, content);
        // Only the content is searched, without the line end. A line whose text cannot be had
        // counts as not matching, so it is marked when wanted is false.
        const bool found = t && p->find(t, t + content, t);
        engine.setLineGlobalCmdMarked(line, found == wanted);
    }
    return true;
}

int findFirstMatchingLine(const CEngineText &engine, const QString &text, bool ignoreCase)
{
    CSearchPattern p;
    // A pattern that cannot be set gives 0 as well, so callers cannot tell it from no match.
    if (!p.setPattern(text, ignoreCase ? 0x3u : 0x1u))
        return 0;
    // Every line is tested, the last one too: a tag defined on the last line
    // is still found.
    CUnitWindow lineUnits;
    for (int line = 1; line <= engine.lineCount(); ++line) {
        int len = 0, content = 0;
        const QChar *t = engine.getLineText(line, len, content);
        if (t)
            t = lineUnits.read(t, content);
        if (t && p.find(t, t + content, t))
            return line;
    }
    return 0;
}
