#include "document/slicedopen.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

CSlicedOpener::CSlicedOpener(std::vector<SSessionDocument> row, SSteps steps, QObject *parent)
    : QObject(parent), m_row(std::move(row)), m_steps(std::move(steps)), m_judge(heldEffectJudge())
{
}

void CSlicedOpener::start()
{
    // Whatever made the row (reading a session file, a project's frame) is
    // not added to the first slice.
    QTimer::singleShot(0, this, [this] { runSlice(); });
}

void CSlicedOpener::runSlice()
{
    QElapsedTimer slice;
    slice.start();
    // An open that runs the event loop (a question) may see the opener's
    // owner, and with it the opener, go: what the slice began it ends even
    // then.
    const QPointer<CSlicedOpener> alive(this);
    // The slice is still the work of the request that made the row: what it
    // opens is judged as that request's opens were.
    const CEffectJudgeScope asRequested(m_judge);
    const std::function<void()> endSlice = m_steps.endSlice;
    if (m_steps.beginSlice)
        m_steps.beginSlice();
    while (m_next < m_row.size() && slice.elapsed() < kSliceMs) {
        // Taken before it opens: it is not opened a second time.
        const SSessionDocument d = m_row[m_next++];
        const bool goOn = m_steps.open(d);
        if (!alive)
            break;
        if (!goOn)
            m_next = m_row.size();
    }
    if (endSlice)
        endSlice();
    if (!alive)
        return;
    if (m_next < m_row.size()) {
        QTimer::singleShot(0, this, [this] { runSlice(); });
        return;
    }
    if (m_steps.finished)
        m_steps.finished();
    deleteLater();
}
