#include "engine/marks.h"

#include "engine/editengine.h"
#include "engine/projectdoclink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

// ---- process-wide tables ----

CGlobalMarkTable &CGlobalMarkTable::instance()
{
    static CGlobalMarkTable table;
    return table;
}

SMarkEntry *CGlobalMarkTable::entry(int index)
{
    if (index < 0 || index >= GlobalMarkCount)
        return nullptr;
    return &entries[index];
}

void CGlobalMarkTable::clearAll()
{
    for (SMarkEntry &e : entries)
        e = SMarkEntry{};
}

CPositionHistory &CPositionHistory::instance()
{
    static CPositionHistory history;
    return history;
}

SMarkEntry *CPositionHistory::entry(int index)
{
    if (index < 0 || index >= PositionHistorySize)
        return nullptr;
    return &at(index);
}

// Resets the ring as well as the entries; current -1 means no step has been taken, so the next
// back() starts at the newest entry.
void CPositionHistory::clearAll()
{
    for (SMarkEntry &e : entries)
        e = SMarkEntry{};
    head = 0;
    current = -1;
}

// Puts a place at the front of the history. A place counts as known when line and path agree; the
// offset is not compared, so pushing the same line again refreshes its entry instead of adding
// one.
void CPositionHistory::push(const STextPos &pos, const QString &rawPath, CEditEngine *engine)
{
    QString path = rawPath;
    // The size test keeps a path that consists of nothing but the modified mark from becoming
    // empty.
    if (path.size() >= 3 && path.endsWith(QLatin1String(" *")))
        path.chop(2);
    int k = -1;
    for (int i = 0; i < PositionHistorySize; ++i) {
        const SMarkEntry &e = at(i);
        if (e.pos.line == pos.line && e.path == path) {
            k = i;
            break;
        }
    }
    if (k < 0) {
        // The oldest entry goes: its slot takes the new one.
        head = head > 0 ? head - 1 : PositionHistorySize - 1;
    } else {
        // Moved, not copied: the entries before the one pushed again.
        for (int i = k; i > 0; --i)
            at(i) = std::move(at(i - 1));
    }
    SMarkEntry &first = at(0);
    first.pos = pos;
    first.path = std::move(path);
    first.engine = engine;
    if (engine)
        engine->noteInMarkTables();
    // A new place ends any walk through the history, so back() starts from it again.
    current = -1;
}

// Steps to the next older entry that is set. From current -1 the search starts at 0, from 3 at 4,
// and from the last index, 9, at 9 again.
SMarkEntry *CPositionHistory::back()
{
    const int start = std::min(current, PositionHistorySize - 2) + 1;
    for (int i = start; i < PositionHistorySize; ++i) {
        if (at(i).pos.line != 0) {
            current = i;
            return &at(i);
        }
    }
    // Nothing older is set: stay on the current entry if it still holds a place, else report none.
    if (current >= 0 && current < PositionHistorySize && at(current).pos.line != 0)
        return &at(current);
    return nullptr;
}

// Steps towards the newest entry, skipping empty ones. From 3 the search starts at 2; from 0 or -1
// it starts at 0, so at the newest end the same entry is returned again.
SMarkEntry *CPositionHistory::forward()
{
    const int start = std::max(current, 1) - 1;
    for (int i = start; i >= 0; --i) {
        if (at(i).pos.line != 0) {
            current = i;
            return &at(i);
        }
    }
    return nullptr;
}

int markIndexOfChar(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'a' && u <= 'z')
        return u - 'a';
    if (u == '<')
        return MarkSelectionStart;
    if (u == '>')
        return MarkSelectionEnd;
    return -1;
}

SMarkEntry *getGlobalMark(int index)
{
    return CGlobalMarkTable::instance().entry(index);
}

void setGlobalMark(int index, const STextPos &pos, const QString &path, CEditEngine *engine)
{
    if (SMarkEntry *e = CGlobalMarkTable::instance().entry(index)) {
        *e = SMarkEntry{pos, path, engine};
        // The engine is told that the table names it, because adjustMarks passes over the global
        // marks while m_inGlobalMarks is unset.
        if (engine)
            engine->noteInGlobalMarks();
    }
}

// An empty path matches nothing, not even another empty one.
bool isSameFilePath(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    // canonicalFilePath resolves symbolic links but gives an empty string for a file that does not
    // exist. The comparison therefore falls back to the absolute paths as soon as one of the two
    // is missing.
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Compares through the file system for each mark that has a path. A null engine is accepted and
// leaves the matching marks unbound.
void bindGlobalMarksToEngine(const QString &path, CEditEngine *engine)
{
    for (SMarkEntry &e : CGlobalMarkTable::instance().entries) {
        if (!e.path.isEmpty() && isSameFilePath(e.path, path)) {
            e.engine = engine;
            if (engine)
                engine->noteInGlobalMarks();
        }
    }
}

void unbindEngineMarks(CEditEngine *engine)
{
    if (!engine || !engine->inMarkTables())
        return;
    for (SMarkEntry &e : CGlobalMarkTable::instance().entries) {
        if (e.engine == engine)
            e.engine = nullptr;
    }
    CPositionHistory &h = CPositionHistory::instance();
    // Closes the gaps in place: r reads, w writes the entries that stay, in their old order. As w
    // never passes r, no unread entry is overwritten. If slots 1 and 3 go, slot 2 moves to 1 and
    // slot 4 to 2, and the slots left at the end are emptied.
    int w = 0;
    for (int r = 0; r < PositionHistorySize; ++r) {
        if (h.at(r).engine == engine && h.at(r).pos.line != 0)
            continue;
        if (w != r)
            h.at(w) = h.at(r);
        ++w;
    }
    for (; w < PositionHistorySize; ++w)
        h.at(w) = SMarkEntry{};
}

void pushPositionHistory(const STextPos &pos, const QString &path, CEditEngine *engine)
{
    CPositionHistory::instance().push(pos, path, engine);
}

SMarkEntry *getPositionHistoryEntry(int index)
{
    return CPositionHistory::instance().entry(index);
}
SMarkEntry *positionHistoryBack()
{
    return CPositionHistory::instance().back();
}
SMarkEntry *positionHistoryForward()
{
    return CPositionHistory::instance().forward();
}

// ---- the engine's marks ----

QChar CEngineState::firstFreeMarkLetter() const
{
    for (int i = 0; i < 26; ++i) {
        if (m_marks[size_t(i)].line == 0)
            return QChar(u'a' + i);
    }
    return QChar();
}

// One character stands for the line even if several marks are on it: the lowest local letter wins,
// then the selection marks unless lettersOnly, then the global marks of this engine.
QChar CEngineState::markCharAtLine(int line, bool lettersOnly) const
{
    if (line <= 0)
        return QChar();
    for (int i = 0; i < 26; ++i) {
        if (m_marks[size_t(i)].line == line)
            return QChar(u'a' + i);
    }
    if (!lettersOnly) {
        if (m_marks[MarkSelectionStart].line == line)
            return QLatin1Char('<');
        if (m_marks[MarkSelectionEnd].line == line)
            return QLatin1Char('>');
    }
    const CGlobalMarkTable &g = CGlobalMarkTable::instance();
    for (int i = 0; i < GlobalMarkCount; ++i) {
        // Global entries 26 to 28 come out as the three characters that follow 'Z'.
        if (g.entries[i].engine == this && g.entries[i].pos.line == line)
            return QChar(u'A' + i);
    }
    return QChar();
}

// Local letters and this engine's global marks, sorted and without duplicates. The selection marks
// and the internal mark are left out.
std::vector<int> CEngineState::letterMarkLines() const
{
    std::vector<int> lines;
    for (int i = 0; i < 26; ++i)
        if (m_marks[size_t(i)].line > 0)
            lines.push_back(m_marks[size_t(i)].line);
    for (const SMarkEntry &e : CGlobalMarkTable::instance().entries)
        if (e.engine == this && e.pos.line > 0)
            lines.push_back(e.pos.line);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Clears local marks at exactly this line and offset; a mark elsewhere on the line stays, and the
// global table is not touched.
bool CEngineState::clearMarksAt(const STextPos &pos)
{
    bool any = false;
    for (STextPos &m : m_marks) {
        if (m.line != 0 && m == pos) {
            m = STextPos();
            any = true;
        }
    }
    return any;
}

void CEngineState::clearMarks()
{
    for (STextPos &m : m_marks)
        m = STextPos();
}

namespace {

// Moves one position for an insertion of from … to; true when it moved.
bool shiftForInsert(STextPos &p, const STextPos &from, const STextPos &to, bool keepAtStart)
{
    if (p.line == 0)
        return false;
    const int delta = to.line - from.line;
    if (p.line > from.line) {
        p.line += delta;
        return delta != 0;
    }
    if (p.line == from.line && (keepAtStart ? p.offset > from.offset : p.offset >= from.offset)) {
        const STextPos old = p;
        p = STextPos(to.line, to.offset + p.offset - from.offset);
        return p != old;
    }
    return false;
}

enum class EDeleteEffect { None, Moved, Removed };

EDeleteEffect shiftForDelete(STextPos &p, const STextPos &from, const STextPos &to, bool keepAtStart,
                             const STextPos &fromAfter)
{
    if (p.line == 0)
        return EDeleteEffect::None;
    const int delta = to.line - fromAfter.line;
    if (p.line > to.line) {
        p.line -= delta;
        return delta != 0 ? EDeleteEffect::Moved : EDeleteEffect::None;
    }
    if (p.line == to.line && p.offset >= to.offset) {
        const STextPos old = p;
        p = STextPos(fromAfter.line, fromAfter.offset + p.offset - to.offset);
        return p != old ? EDeleteEffect::Moved : EDeleteEffect::None;
    }
    // Positions at or behind the end were dealt with above, so what is still at or after from lies
    // in the deleted text. keepAtStart spares a mark exactly at its start.
    if (p >= from && !(keepAtStart && p == from)) {
        p = STextPos();
        return EDeleteEffect::Removed;
    }
    return EDeleteEffect::None;
}

// Puts marks taken aside by a deletion back where they were; a global mark
// that was set again in another file since is left alone. True when a
// global mark moved.
bool putBackSavedMarks(const CEditEngine *engine, std::array<STextPos, LocalMarkCount> &marks,
                       const SavedMarkList &saved)
{
    CGlobalMarkTable &g = CGlobalMarkTable::instance();
    bool globalChanged = false;
    for (const SSavedMark &s : saved) {
        if (s.global) {
            SMarkEntry *e = g.entry(s.index);
            if (e && e->engine == engine) {
                if (e->pos != s.pos)
                    globalChanged = true;
                e->pos = s.pos;
            }
        } else if (s.index < LocalMarkCount) {
            // The saved position replaces whatever the local mark holds now, even if it was set
            // again since the deletion.
            marks[s.index] = s.pos;
        }
    }
    return globalChanged;
}

}  // namespace

bool CEngineState::anyMarkOnLine(int line) const
{
    for (const STextPos &m : m_marks)
        if (m.line == line)
            return true;
    for (const SMarkEntry &e : CGlobalMarkTable::instance().entries)
        if (e.engine == this && e.pos.line == line)
            return true;
    for (const SMarkEntry &e : CPositionHistory::instance().entries)
        if (e.engine == this && e.pos.line == line)
            return true;
    return false;
}

// Sorted and without duplicates. Unset marks are not filtered out, so the list can begin with 0.
std::vector<int> CEditEngine::linesWithMarks() const
{
    std::vector<int> lines;
    for (const STextPos &m : m_marks)
        lines.push_back(m.line);
    for (const SMarkEntry &e : CGlobalMarkTable::instance().entries)
        if (e.engine == this)
            lines.push_back(e.pos.line);
    for (const SMarkEntry &e : CPositionHistory::instance().entries)
        if (e.engine == this)
            lines.push_back(e.pos.line);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

// Moves the marks when the given lines are taken out of the text, or put back in when back is set.
// The line numbers must be strictly ascending, since both directions use a binary search, and
// count in the text that holds the lines.
void CEditEngine::moveMarksForLines(const std::vector<int> &lines, SavedMarkList &saved, bool back)
{
    if (lines.empty())
        return;
    CGlobalMarkTable &g = CGlobalMarkTable::instance();
    CPositionHistory &h = CPositionHistory::instance();
    bool globalChanged = false;
    // Out: a mark on a taken line goes; one after k taken lines moves up k.
    // Back: line j of the taken ones went in at lines[j] - j of the text
    // without them, pushing down what was there: a position moves down by
    // the number of those at or before it.
    auto move = [&](STextPos &p, bool global, quint16 index) {
        if (p.line == 0)
            return;
        const STextPos old = p;
        if (!back) {
            const auto it = std::lower_bound(lines.begin(), lines.end(), p.line);
            if (it != lines.end() && *it == p.line) {
                // History entries come with index -1 and are not saved, so putting the lines back
                // does not restore them.
                if (index != quint16(-1))
                    saved.push_back(SSavedMark{global, index, old});
                p = STextPos();
            } else {
                p.line -= int(it - lines.begin());
            }
        } else {
            size_t lo = 0, hi = lines.size();
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (lines[mid] - int(mid) <= p.line)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            p.line += int(lo);
        }
        if (global && p != old)
            globalChanged = true;
    };
    for (int i = 0; i < LocalMarkCount; ++i)
        move(m_marks[size_t(i)], false, quint16(i));
    for (int i = 0; i < GlobalMarkCount; ++i) {
        SMarkEntry &e = g.entries[i];
        if (e.engine == this)
            move(e.pos, true, quint16(i));
    }
    for (SMarkEntry &e : h.entries) {
        if (e.engine == this)
            move(e.pos, false, quint16(-1));
    }
    // Saved positions already count in the full text, so they are put back after the shift;
    // earlier, they would be shifted a second time.
    if (back && putBackSavedMarks(this, m_marks, saved))
        globalChanged = true;
    if (globalChanged && m_projectDoc)
        m_projectDoc->setModified(true);
}

// Moves marks along with lines that change places; offsets stay. permutation[i] is the old line
// now at first + i, and its entries must all lie in [first, end) because they index the table
// below unchecked.
void CEditEngine::moveMarksForOrder(int first, int end, const std::vector<int> &permutation, bool inverse)
{
    if (end - first < 1 || permutation.size() < size_t(end - first))
        return;
    // Where each old line went (forward) or where each line comes from (inverse).
    std::vector<int> to(size_t(end - first));
    for (int i = 0; i < end - first; ++i) {
        if (!inverse)
            to[size_t(permutation[size_t(i)] - first)] = first + i;
        else
            to[size_t(i)] = permutation[size_t(i)];
    }
    bool globalChanged = false;
    auto move = [&](STextPos &p, bool global) {
        if (p.line < first || p.line >= end)
            return;
        const int line = to[size_t(p.line - first)];
        if (global && line != p.line)
            globalChanged = true;
        p.line = line;
    };
    for (STextPos &m : m_marks)
        move(m, false);
    for (SMarkEntry &e : CGlobalMarkTable::instance().entries)
        if (e.engine == this)
            move(e.pos, true);
    for (SMarkEntry &e : CPositionHistory::instance().entries)
        if (e.engine == this)
            move(e.pos, false);
    if (globalChanged && m_projectDoc)
        m_projectDoc->setModified(true);
}

// Adjusts marks to one inserted or deleted range. On a deletion, saved receives the marks that
// were in the range; on an insertion it is the list to put back. Without fromAfterIn, the text
// behind a deletion is taken to join at from.
void CEditEngine::adjustMarks(const STextPos &from, const STextPos &to, SavedMarkList *saved, bool deletion,
                              bool keepAtStart, const STextPos *fromAfterIn)
{
    const STextPos fromAfter = fromAfterIn ? *fromAfterIn : from;
    CGlobalMarkTable &g = CGlobalMarkTable::instance();
    CPositionHistory &h = CPositionHistory::instance();
    bool globalChanged = false;

    // A mark on a line before the change (or unset, on line 0) stays where
    // it is; most marks are, so they are passed over before any other test.
    const int firstLine = from.line;
    if (!deletion) {
        for (STextPos &m : m_marks)
            if (m.line >= firstLine)
                shiftForInsert(m, from, to, keepAtStart);
        // (No global mark names an engine that was never given one.)
        for (int i = 0; i < GlobalMarkCount && m_inGlobalMarks; ++i) {
            SMarkEntry &e = g.entries[i];
            if (e.pos.line >= firstLine && e.engine == this && shiftForInsert(e.pos, from, to, keepAtStart))
                globalChanged = true;
        }
        for (SMarkEntry &e : h.entries) {
            if (e.pos.line >= firstLine && e.engine == this)
                shiftForInsert(e.pos, from, to, keepAtStart);
        }
        // The shift comes first: the saved positions are those of the text with the range in it
        // and must not be moved again.
        if (saved && putBackSavedMarks(this, m_marks, *saved))
            globalChanged = true;
    } else {
        // Empties saved for the marks this deletion removes, while holding on to those already in
        // it.
        SavedMarkList aside;
        if (saved) {
            aside.swap(*saved);
        }
        for (int i = 0; i < LocalMarkCount; ++i) {
            // Copied beforehand, since shiftForDelete clears a position it removes.
            const STextPos old = m_marks[size_t(i)];
            if (old.line < firstLine)
                continue;
            if (shiftForDelete(m_marks[size_t(i)], from, to, keepAtStart, fromAfter) == EDeleteEffect::Removed && saved)
                saved->push_back(SSavedMark{false, quint16(i), old});
        }
        for (int i = 0; i < GlobalMarkCount && m_inGlobalMarks; ++i) {
            SMarkEntry &e = g.entries[i];
            if (e.pos.line < firstLine || e.engine != this)
                continue;
            const STextPos old = e.pos;
            const EDeleteEffect eff = shiftForDelete(e.pos, from, to, keepAtStart, fromAfter);
            if (eff != EDeleteEffect::None)
                globalChanged = true;
            if (eff == EDeleteEffect::Removed && saved)
                saved->push_back(SSavedMark{true, quint16(i), old});
        }
        // History places are shifted too, but a removed one is not recorded for undo.
        for (SMarkEntry &e : h.entries) {
            if (e.pos.line >= firstLine && e.engine == this)
                shiftForDelete(e.pos, from, to, keepAtStart, fromAfter);
        }
        // The earlier marks go behind the new ones. putBackSavedMarks runs through the list in
        // order, so for a mark found twice the earlier position wins. Without keepAtStart the
        // earlier list is dropped.
        if (keepAtStart && saved)
            saved->insert(saved->end(), aside.begin(), aside.end());
    }
    // Changes to local marks or the history alone do not mark the project as modified.
    if (globalChanged && m_projectDoc)
        m_projectDoc->setModified(true);
}
