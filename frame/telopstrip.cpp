/*
 * Moves the ticker by elapsed time, not by the number of calls: a tick shifts the cells by the
 * steps not yet applied, then admits at most one queued character.
 */
#include "frame/telopstrip.h"

#include <algorithm>

void CTelopStrip::restart(qint64 startMs)
{
    m_cells.fill(kEmpty);
    m_queue.clear();
    m_start = startMs;
    m_stepsDone = 0;
}

void CTelopStrip::pushText(const QString &text)
{
    for (const QChar c : text)
        m_queue.push_back(c.unicode());
}

bool CTelopStrip::tick(qint64 nowMs)
{
    // At 160 ms two steps are due; if one is done, the cells shift by one.
    const qint64 total = (nowMs - m_start) / kStepMs;
    if (total <= 0)
        return false;
    const qint64 shift = total - m_stepsDone;
    m_stepsDone = total;
    if (shift >= kCells) {
        m_cells.fill(kEmpty);
    } else if (shift > 0) {
        std::copy(m_cells.begin() + shift, m_cells.end(), m_cells.begin());
        std::fill(m_cells.end() - shift, m_cells.end(), kEmpty);
    }
    if (!m_queue.empty()) {
        const char16_t c = m_queue.front();
        // Four cells from 49 end at 52, the strip's last.
        const int width = c < 256 ? 2 : 4;
        const auto first = m_cells.begin() + kEntryCell;
        if (std::all_of(first, first + width, [](int v) { return v == kEmpty; })) {
            *first = c;
            std::fill(first + 1, first + width, kContinued);
            m_queue.pop_front();
        }
    }
    return true;
}
