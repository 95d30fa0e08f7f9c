#pragma once
// The strip of the caption ticker ("Typed Keys:"): 53 cells of 10 pixels
// moving one cell to the left every 75 ms. A queued character enters at
// cell 49 once the cells it needs are free: two for a code below 256, four
// for the others (the first holds the code, the rest kContinued). The clock
// is the caller's, in milliseconds, so the strip runs on a fake one in tests.

#include <QString>

#include <array>
#include <deque>

class CTelopStrip {
public:
    static constexpr int kCells = 53;
    static constexpr int kEntryCell = 49;
    static constexpr int kStepMs = 75;
    static constexpr int kEmpty = -1;
    static constexpr int kContinued = -2;

    explicit CTelopStrip(qint64 startMs = 0) { restart(startMs); }
    // An empty strip and queue whose steps count from startMs.
    void restart(qint64 startMs);

    void pushChar(char16_t ch) { m_queue.push_back(ch); }
    void pushText(const QString &text);

    // Applies the steps due by nowMs and lets the first queued character
    // enter when it fits; false while the first step is not due (nothing
    // to repaint).
    bool tick(qint64 nowMs);

    const std::array<int, kCells> &cells() const { return m_cells; }
    int queued() const { return int(m_queue.size()); }

private:
    std::array<int, kCells> m_cells{};
    std::deque<char16_t> m_queue;
    qint64 m_start = 0;
    qint64 m_stepsDone = 0;
};
