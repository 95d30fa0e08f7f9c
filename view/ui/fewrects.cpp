/*
 * Greedily merges rectangles of a region: each round tries every pair, takes the union that adds
 * the fewest pixels, and stops when none fits the budget.
 */
#include "view/ui/fewrects.h"

#include <QRect>

qint64 pixelsOf(const QRegion &region)
{
    qint64 a = 0;
    for (const QRect &rect : region)
        a += qint64(rect.width()) * rect.height();
    return a;
}

QRegion inFewRects(const QRegion &region, qint64 budget)
{
    // Joining looks at every pair: a region of many rectangles (a search's
    // matches over the screen) is left as it is.
    constexpr int kMostRects = 16;
    QRegion r = region;
    qint64 added = 0;
    while (r.rectCount() > 1 && r.rectCount() <= kMostRects) {
        const qint64 area = pixelsOf(r);
        QRegion best;
        qint64 bestAdded = -1;
        for (auto i = r.begin(); i != r.end(); ++i)
            for (auto j = i + 1; j != r.end(); ++j) {
                const QRegion joined = r.united(i->united(*j));
                const qint64 more = pixelsOf(joined) - area;
                // Gaps cost pixels: 10x10 rectangles at x 0 and 12 join into 22x10, adding 20.
                // Requiring fewer rectangles each round guarantees that the loop ends.
                if (joined.rectCount() < r.rectCount() && added + more <= budget
                    && (bestAdded < 0 || more < bestAdded)) {
                    best = joined;
                    bestAdded = more;
                }
            }
        if (bestAdded < 0)
            break;
        r = best;
        added += bestAdded;
    }
    return r;
}
