/*
 * Pure calculations for window and menu commands: each function gets counts, indices, rectangles
 * or text and returns a decision without touching a window. They share no state and can be called
 * in any order. In the index results, -1 means there is nothing to activate.
 */
#include "shell/framecmds.h"

#include "settings/cmdids.h"

int recentViewStep(int count, int activeIndex, bool newer)
{
    if (count <= 0)
        return -1;
    // With three views and none active, newer gives 2 and older gives 0.
    if (activeIndex < 0 || activeIndex >= count)
        return newer ? count - 1 : 0;
    const int next = newer ? activeIndex - 1 : activeIndex + 1;
    return next >= 0 && next < count ? next : -1;
}

// B's size comes from subtraction, so an odd pixel is not lost: side by side, a client width of
// 801 with border 4 gives A 400 and B 397.
STwoFrameRects arrangeTwoRects(QSize client, QSize border, bool vertical)
{
    const int w = client.width();
    const int h = client.height();
    const int cx = border.width();
    const int cy = border.height();
    STwoFrameRects r;
    if (vertical) {
        r.a = QRect(0, 0, w - cx, h / 2);
        r.b = QRect(0, h / 2, w - cx, h - cy - h / 2);
    } else {
        r.a = QRect(0, 0, w / 2, h - cy);
        r.b = QRect(w / 2, 0, w - cx - w / 2, h - cy);
    }
    return r;
}

QRect verticallyMaximized(const QRect &window, const QRect &available)
{
    return QRect(window.left(), available.top(), window.width(), available.height());
}

QStringList headerSourceCandidates(const QString &path)
{
    const auto ends = [&path](const char *suffix) { return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive); };
    if (ends(".h")) {
        const QString base = path.left(path.size() - 1);
        return {base + QStringLiteral("cpp"), base + u'c', base + QStringLiteral("cxx")};
    }
    // Cutting three characters keeps the dot, so "x.cpp" becomes "x.h".
    if (ends(".cpp") || ends(".cxx"))
        return {path.left(path.size() - 3) + u'h'};
    if (ends(".c"))
        return {path.left(path.size() - 1) + u'h'};
    return {};
}

QString commandLinePasteText(const QString &clipboard)
{
    // "ab\ncd" gives "ab", but "\nab" is returned whole because nothing precedes its break.
    for (qsizetype i = 0; i < clipboard.size(); ++i)
        if (clipboard[i] == u'\r' || clipboard[i] == u'\n')
            return i > 0 ? clipboard.left(i) : clipboard;
    return clipboard;
}

SOutputCycleStep cycleOutputStep(bool toBar, int frameCount, int activeIndex, int lastIndex)
{
    if (toBar)
        return {EOutputCycle::ShowBar, -1};
    if (activeIndex >= 0) {
        if (frameCount < 2)
            return {};
        return {EOutputCycle::Activate, (activeIndex + 1) % frameCount};
    }
    if (frameCount <= 0)
        return {EOutputCycle::CreateView, -1};
    // A remembered index past the open frames is ignored and the first frame is used.
    if (lastIndex >= 0 && lastIndex < frameCount)
        return {EOutputCycle::Activate, lastIndex};
    return {EOutputCycle::Activate, 0};
}

bool isDynamicMenuId(int id)
{
    // Both ends of a range count as inside.
    for (const SCommandIdRange &r : kDynamicMenuIdRanges)
        if (id >= r.first && id <= r.last)
            return true;
    return false;
}
