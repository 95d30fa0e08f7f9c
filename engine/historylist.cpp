/*
 * Keeps texts newest first and carries them to and from numbered profile values. The browsing
 * position belongs to the caller: the get and find methods step from the index passed in and write
 * the new one back. Loading replays the stored texts from oldest to newest through add(), which
 * rebuilds the order that saving numbered. A deferred save is registered under the list's address,
 * and the destructor flushes it.
 */
#include "engine/historylist.h"

#include "engine/profile.h"
#include "engine/profilewrites.h"

#include <QRegularExpression>

// At least 1, because with 0 the eviction loop in add() would hold for an empty list too.
CHistoryList::CHistoryList(int maximum) : m_maximum(maximum > 0 ? maximum : 1) {}

CHistoryList::~CHistoryList()
{
    writeDeferredProfileNow(this);
}

void CHistoryList::saveLater()
{
    if (m_section.isEmpty())
        return;
    // The callback reads the entries when it runs, so texts added in the meantime are saved as
    // well.
    deferProfileWrite(this, [this] { saveToProfile(); });
}

void CHistoryList::add(const QString &text, bool skipEmpty)
{
    if (skipEmpty && text.isEmpty())
        return;
    // A command repeated, or two taking turns, leave the list as it is or
    // exchange its first two entries (the common cases, key after key).
    if (!m_entries.isEmpty() && m_entries.first() == text)
        return;
    if (m_entries.size() >= 2 && m_entries[1] == text) {
        m_entries.swapItemsAt(0, 1);
        return;
    }
    // The first two entries are already ruled out, so a match lies at 2 or beyond. Removing it
    // makes the room needed; only a new text evicts. With a maximum of 3, adding c to a, b, c
    // gives c, a, b, while adding d gives d, a, b.
    const qsizetype i = m_entries.indexOf(text);
    if (i >= 0)
        m_entries.removeAt(i);
    else
        while (m_entries.size() >= m_maximum)
            m_entries.removeLast();
    m_entries.prepend(text);
}

QString CHistoryList::getAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index] : QString();
}

bool CHistoryList::getNext(QString &out, int &index) const
{
    out.clear();
    const int n = count();
    if (n == 0)
        return false;
    // Wraps: with three entries, -1 leads to 0, then 1, 2 and 0 again.
    index = (index < 0 || index >= n - 1) ? 0 : index + 1;
    out = m_entries[index];
    return true;
}

bool CHistoryList::getPrev(QString &out, int &index) const
{
    out.clear();
    const int n = count();
    if (n == 0)
        return false;
    index = (index < 1 || index > n) ? n - 1 : index - 1;
    out = m_entries[index];
    return true;
}

bool CHistoryList::findNextWithPrefix(QString &out, int &index, const QString &prefix) const
{
    // Cleared before prefix is read, so out and prefix must be different strings.
    out.clear();
    const int n = count();
    if (n == 0)
        return false;
    // Only the start wraps, not the scan: with four entries and index 1, entries 2 and 3 are tried
    // and 0 is not.
    const int start = (index < 0 || index >= n - 1) ? 0 : index + 1;
    for (int i = start; i < n; ++i) {
        if (m_entries[i].startsWith(prefix)) {
            index = i;
            out = m_entries[i];
            return true;
        }
    }
    return false;
}

bool CHistoryList::findPrevWithPrefix(QString &out, int &index, const QString &prefix) const
{
    out.clear();
    const int n = count();
    if (n == 0)
        return false;
    const int start = (index < 1 || index > n) ? n - 1 : index - 1;
    for (int i = start; i >= 0; --i) {
        if (m_entries[i].startsWith(prefix)) {
            index = i;
            out = m_entries[i];
            return true;
        }
    }
    return false;
}

void CHistoryList::saveToProfile() const
{
    if (m_section.isEmpty())
        return;
    // Both the last number used and the limit for the clean-up: with 2 written, str3 and str4 are
    // removed.
    int written = 0;
    for (const QString &e : m_entries) {
        if (e.isEmpty() || written >= m_maximum)
            break;
        ++written;
        writeProfileString(m_section, QStringLiteral("str%1").arg(written), e);
    }
    // Values beyond the ones just written belong to an older, longer list.
    QSettings &s = CProfileStore::instance().profile();
    s.beginGroup(m_section);
    // Anchored at both ends so that other values in the section are left alone.
    static const QRegularExpression strN(QStringLiteral("^str([0-9]+)$"));
    for (const QString &key : s.childKeys()) {
        const QRegularExpressionMatch m = strN.match(key);
        if (m.hasMatch() && m.captured(1).toLongLong() > written)
            s.remove(key);
    }
    // Closes the group on the shared settings object, whose later keys would otherwise be read
    // relative to this section.
    s.endGroup();
}

void CHistoryList::loadFromProfile()
{
    if (m_section.isEmpty())
        return;
    // Existing entries are not cleared first: loaded texts go ahead of them, and gaps in the
    // numbering are skipped.
    for (int i = m_maximum; i >= 1; --i) {
        const QString v = getProfileString(m_section, QStringLiteral("str%1").arg(i));
        if (!v.isEmpty())
            add(v, true);
    }
}
