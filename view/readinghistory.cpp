// The reading history of the input method's results (see readinghistory.h).

#include "view/readinghistory.h"

bool CReadingHistory::isReadingText(const QString &text)
{
    // An empty preedit is no reading, so it leaves the pending one in place.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool hiragana = u >= 0x3041 && u <= 0x309F;
        const bool katakana = u >= 0x30A1 && u <= 0x30FF;  // with the long-vowel mark
        if (!hiragana && !katakana)
            return false;
    }
    return true;
}

void CReadingHistory::preeditShown(const QString &preedit)
{
    // A preedit already converted to other characters keeps the kana shown before it.
    if (isReadingText(preedit))
        m_pending = preedit;
}

void CReadingHistory::committed(const QString &text)
{
    // An empty commit adds nothing, but the pending reading is still dropped, so that it cannot
    // join a later commit.
    if (!text.isEmpty() && !m_pending.isEmpty()) {
        m_list.add(m_pending);
        m_index = -1;
    }
    m_pending.clear();
}

bool CReadingHistory::stepOlder(QString &reading)
{
    const int next = m_index + 1;
    if (next >= m_list.count())
        return false;
    m_index = next;
    reading = m_list.getAt(m_index);
    return true;
}

bool CReadingHistory::stepNewer(QString &reading)
{
    // From 0 or -1 there is nothing newer; stepping never returns to -1.
    if (m_index <= 0)
        return false;
    --m_index;
    reading = m_list.getAt(m_index);
    return true;
}

CReadingHistory &readingHistory()
{
    static CReadingHistory history;
    return history;
}
