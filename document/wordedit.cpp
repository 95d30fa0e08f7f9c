#include "document/wordedit.h"

#include "engine/appservices.h"
#include "engine/charclass.h"
#include "engine/doc_iterator.h"
#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "engine/profile.h"

#include <vector>

void CWordEditHistory::record(const SWordEdit &edit)
{
    if (!m_entries.empty() && m_entries.back().start == edit.start && m_entries.back().after == edit.before) {
        m_entries.back().after = edit.after;
    } else {
        if (m_entries.size() > 1)
            for (auto it = m_entries.begin(); it + 1 != m_entries.end();) {
                if (it->before == edit.before && it->after == edit.after)
                    it = m_entries.erase(it);
                else
                    ++it;
            }
        m_entries.push_back(edit);
        while (int(m_entries.size()) > kMaxEntries)
            m_entries.pop_front();
    }
    latestBefore = m_entries.back().before;
    latestAfter = m_entries.back().after;
}

QStringList CWordEditHistory::buildCandidates(const QStringList &lookups)
{
    candidates.clear();
    QStringList rows;
    const int n = int(m_entries.size());
    for (const QString &t : lookups) {
        const QString *firstAfter = nullptr;
        for (int i = n - 1; i >= 0; --i) {
            const SWordEdit &e = m_entries[size_t(i)];
            if (e.before != t || (firstAfter && e.after == *firstAfter))
                continue;
            if (!firstAfter)
                firstAfter = &e.after;
            rows << QStringLiteral("置換 '%1'→'%2'").arg(t, e.after);
            candidates.push_back({true, i});
        }
    }
    QStringList searched;
    for (int i = n - 1; i >= 0; --i) {
        const SWordEdit &e = m_entries[size_t(i)];
        if (e.before.isEmpty() || searched.contains(e.before))
            continue;
        searched << e.before;
        rows << QStringLiteral("検索 '%1'").arg(e.before);
        candidates.push_back({false, i});
    }
    return rows;
}

bool CWordEditHistory::offerWordTip(const QString &wordAfter, const QString &wordBefore)
{
    for (const QString *w : {&wordAfter, &wordBefore})
        if (!w->isEmpty() && *w != latestBefore && *w != suppressedWord && hasBefore(*w)) {
            offeredWord = *w;
            latestBefore.clear();
            latestAfter = *w;
            return true;
        }
    offeredWord.clear();
    return false;
}

bool CWordEditHistory::hasBefore(const QString &text) const
{
    for (const SWordEdit &e : m_entries)
        if (e.before == text)
            return true;
    return false;
}

void CWordEditHistory::clear()
{
    m_entries.clear();
    latestBefore.clear();
    latestAfter.clear();
    popupActive = false;
    candidates.clear();
    offeredWord.clear();
    suppressedWord.clear();
}

void CWordEditHistory::append(const SWordEdit &edit)
{
    m_entries.push_back(edit);
    while (int(m_entries.size()) > kMaxEntries)
        m_entries.pop_front();
}

void CWordEditHistory::loadFromProfile()
{
    const QString section = QStringLiteral("wordEdit");
    for (int n = 1; n <= 10; ++n) {
        SWordEdit e;
        e.before = getProfileString(section, QStringLiteral("before%1").arg(n));
        if (e.before.isEmpty())
            break;
        e.after = getProfileString(section, QStringLiteral("after%1").arg(n));
        if (e.after.isEmpty())
            break;
        append(e);
    }
}

void CWordEditHistory::saveToProfile() const
{
    // The ten newest pairs, oldest first; a pair with an empty text would
    // end the reading early, so only full pairs are written, and numbers
    // left over from a longer list are removed.
    const QString section = QStringLiteral("wordEdit");
    std::vector<const SWordEdit *> kept;
    for (auto it = m_entries.rbegin(); it != m_entries.rend() && kept.size() < 10; ++it)
        if (!it->before.isEmpty() && !it->after.isEmpty())
            kept.push_back(&*it);
    int n = 1;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it, ++n) {
        writeProfileString(section, QStringLiteral("before%1").arg(n), (*it)->before);
        writeProfileString(section, QStringLiteral("after%1").arg(n), (*it)->after);
    }
    for (; n <= 10; ++n) {
        removeProfileEntry(section, QStringLiteral("before%1").arg(n));
        removeProfileEntry(section, QStringLiteral("after%1").arg(n));
    }
}

CWordEditHistory &wordEditHistory()
{
    static CWordEditHistory history;
    return history;
}

namespace {

constexpr int kMaxWordLength = 64;
// How far around the position a long line is read.
constexpr int kWordWindow = 256;

// The text from a to b on a's line, trailing white space removed; empty
// when longer than a word is kept.
QString wordText(const CEngineLines &engine, const STextPos &a, const STextPos &b)
{
    int len = 0;
    const QChar *t = engine.getLineText(a.line, len);
    if (!t || b.line != a.line || b.offset <= a.offset || b.offset > len)
        return QString();
    QString text(t + a.offset, b.offset - a.offset);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text.size() > kMaxWordLength ? QString() : text;
}

// One word back without leaving the line (the line start stays put).
void wordBackInLine(doc_iterator &it)
{
    const int line = it.line;
    if (it.offset > 0)
        it.moveWordBackward(1, false);
    if (it.line != line)
        it.setPosition(STextPos(line, 0));
}

int wordEnd(const SWordContext &w)
{
    return w.start.offset + int(w.text.size());
}

// The words around a position of a line that is read whole.
void wordsAroundOnLine(const CEngineText &engine, const STextPos &at, SWordContext &before, SWordContext &after,
                       STextPos &afterEnd)
{
    doc_iterator it(&engine, at);
    // At the end of the line the word after is the line's last word.
    if (it.getChar() > kCharClassLineEnd)
        it.moveWordForward(1, false, true, false);
    afterEnd = it.position();
    wordBackInLine(it);
    after.start = it.position();
    doc_iterator next(it);
    next.moveWordForward(1, false, false, false);
    after.text = wordText(engine, after.start, next.position());
    if (after.start.offset == 0 || after.start != at)
        return;
    wordBackInLine(it);
    doc_iterator end(it);
    end.moveWordForward(1, false, false, false);
    if (end.position() == at) {
        before.start = it.position();
        before.text = wordText(engine, before.start, at);
    }
}

// The engine a long line's window is read through: one kept per thread
// (made at the first long line and never ended), filled afresh for each
// reading, as an engine made of the window's units would be.
const CEngineText &windowEngine(const QChar *text, int length, CTypeSettings *ts)
{
    thread_local CEngineOwner *kept = nullptr;
    if (!ts)
        ts = appServices().typeSettings(QStringLiteral("Default"));
    if (!kept)
        kept = new CEngineOwner(ts);
    CEngineEdit &e = kept->edit();
    if (e.typeSettings() != ts)
        e.setTypeSettings(ts, false);
    e.clearText();
    e.appendText(text, length);
    return e;
}

}  // namespace

void getWordsAround(const CEngineText &engine, const STextPos &at, SWordContext &before, SWordContext &after,
                    STextPos &afterEnd)
{
    before = SWordContext();
    after = SWordContext();
    afterEnd = STextPos(0, 0);
    // A position outside the text (a view not yet caught up with an edit)
    // has no words around it.
    int len = 0;
    const QChar *t = at.line >= 1 ? engine.getLineText(at.line, len) : nullptr;
    if (!t || at.offset < 0 || at.offset > len)
        return;
    if (len <= 2 * kWordWindow) {
        wordsAroundOnLine(engine, at, before, after, afterEnd);
        return;
    }
    // A long line is looked at through a window around the position, so
    // that the cost does not grow with the line. A word that reaches an edge
    // of the window inside the line is longer than any word kept: none.
    const int from = qMax(0, at.offset - kWordWindow), to = qMin(len, at.offset + kWordWindow);
    const STextPos inside(1, at.offset - from);
    wordsAroundOnLine(windowEngine(t + from, to - from, engine.typeSettings()), inside, before, after, afterEnd);
    const bool cut = (from > 0 && after.start.offset == 0) || (to < len && afterEnd.offset >= to - from)
                     || (from > 0 && !before.text.isEmpty() && before.start.offset == 0);
    if (cut) {
        before = SWordContext();
        after = SWordContext();
        afterEnd = at;
        return;
    }
    const auto back = [&](STextPos &p) { p = STextPos(at.line, p.offset + from); };
    back(after.start);
    back(afterEnd);
    if (!before.text.isEmpty())
        back(before.start);
}

std::optional<SWordEdit> makeWordEdit(const SWordContext &a0, const SWordContext &b0, const STextPos &e0,
                                      const STextPos &s, int removed, int inserted, const SWordContext &a1,
                                      const SWordContext &b1)
{
    // A word that stays what it was is no edit (blanks typed after it).
    const auto edit = [](const STextPos &start, const QString &before, const QString &after) {
        return before == after ? std::nullopt : std::optional<SWordEdit>(SWordEdit{start, before, after});
    };
    const STextPos l(s.line, s.offset + removed);
    if (removed == 0) {
        if (inserted < 1)
            return std::nullopt;
        if (s == b0.start) {
            if (b1.start == b0.start)
                return edit(b0.start, b0.text, b1.text);
            if (a0.start == a1.start && a0.text != a1.text)
                return edit(a0.start, a0.text, a1.text);
            if (a1.start == s)
                return edit(s, QString(), a1.text);
            return std::nullopt;
        }
        if (b0.start < s && s <= STextPos(b0.start.line, wordEnd(b0))) {
            if (b1.start == b0.start)
                return edit(b0.start, b0.text, b1.text);
            if (a1.start == s)
                return edit(s, QString(), a1.text);
            if (b1.start == s)
                return edit(s, QString(), b1.text);
            return std::nullopt;
        }
        if (s < b0.start && a0.start == a1.start && a0.text != a1.text)
            return edit(a0.start, a0.text, a1.text);
        return std::nullopt;
    }
    if (inserted == 0) {
        if (b0.start == s && l.offset >= wordEnd(b0) && l <= e0)
            return edit(b0.start, b0.text, QString());
        if (b0.start <= s && l.line == b0.start.line && l.offset <= wordEnd(b0)) {
            if (b1.start == b0.start)
                return edit(b0.start, b0.text, b1.text);
            if (a1.start == b0.start)
                return edit(b0.start, b0.text, a1.text);
        }
        if (a0.start == s && l.offset == wordEnd(a0))
            return edit(a0.start, a0.text, QString());
        if (a0.start <= s && l.line == a0.start.line && l.offset <= wordEnd(a0) && a1.start == a0.start)
            return edit(a0.start, a0.text, a1.text);
        return std::nullopt;
    }
    if (s == b0.start && b1.start == b0.start)
        return edit(b0.start, b0.text, b1.text);
    if (s == a0.start && a1.start == a0.start)
        return edit(a0.start, a0.text, a1.text);
    if (s >= b0.start && l <= e0)
        return edit(b0.start, b0.text, b1.start == b0.start ? b1.text : a1.text);
    if (s >= a0.start && l <= b0.start)
        return edit(a0.start, a0.text, a1.text);
    return std::nullopt;
}
