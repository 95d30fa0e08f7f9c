/*
 * Keeps a position in units and shows it on a bar scaled to its limit. moveTo() is the one place
 * that changes the position, clamping it to the count and page last given to setRange(); before
 * that call both are 0 and every position becomes 0.
 */
#include "view/scrollpos.h"

namespace {
bool g_childFrameActivating = false;
}

bool CScrollPos::childFrameActivating()
{
    return g_childFrameActivating;
}

CScrollPos::ChildFrameActivation::ChildFrameActivation() : m_was(g_childFrameActivating)
{
    // m_was lets activations nest: the end of an inner one leaves the flag raised for the outer.
    g_childFrameActivating = true;
}

CScrollPos::ChildFrameActivation::~ChildFrameActivation()
{
    g_childFrameActivating = m_was;
}

int CScrollPos::setRange(int count, int page, bool redraw)
{
    m_count = count;
    m_page = page;
    int barMax = 0;
    int barPage = 0;
    if (count > kBarLimit) {
        // A count of 64000 gives scale 0.5: the bar runs to 31999, a page of 40 becomes 20, and
        // thumb 100 reads back as unit 200.
        m_scale = double(kBarLimit) / count;
        barMax = int(m_scale * (count - 1));
        barPage = int(m_scale * page);
    } else {
        m_scale = 1.0;
        barMax = std::max(0, count - 1);
        barPage = page;
    }
    if (m_bar)
        m_bar->setBarRange(barMax, barPage, redraw);
    const int m = maxPos();
    if (m < m_pos && !childFrameActivating())
        moveTo(m);
    return m;
}

void CScrollPos::setPos(int p)
{
    moveTo(p);
}

void CScrollPos::moveTo(int p)
{
    m_pos = std::clamp(p, 0, maxPos());
    if (m_bar)
        m_bar->setBarPos(int(m_pos * m_scale), true);
}

bool CScrollPos::onScroll(int code, int thumb)
{
    const int m = maxPos();
    // Steps are computed wide so that no sum of int values overflows.
    long long p = m_pos;
    switch (code) {
    case SB_LINEUP:
        p -= m_lineStep;
        break;
    case SB_LINEDOWN:
        p += m_lineStep;
        break;
    case SB_PAGEUP:
        p -= pageStep();
        break;
    case SB_PAGEDOWN:
        p += pageStep();
        break;
    case SB_THUMBTRACK: {
        // The bar reports its value unsigned; compare before converting back
        // so that a huge value cannot overflow the int.
        const double v = double(unsigned(thumb)) / m_scale;
        p = v >= m ? m : (long long)v;
        break;
    }
    case SB_TOP:
        p = 0;
        break;
    case SB_BOTTOM:
        p = m;
        break;
    case kQuarterPageUp:
        // A page under 4 units would otherwise give a step of 0.
        p -= std::max(1, m_page / 4);
        break;
    case kQuarterPageDown:
        p += std::max(1, m_page / 4);
        break;
    default:
        return false;
    }
    moveTo(int(std::clamp<long long>(p, 0, m)));
    return true;
}
