// The pictures of image lines in the text window.

#include "engine/imagecache.h"
#include "engine/imagelines.h"
#include "view/layouttable.h"
#include "view/ui/znview_p.h"
#include "view/viewlinemgr.h"

#include <QPainter>

namespace {

bool isImageRow(CViewLineMgr &mgr, int n)
{
    return n >= 1 && mgr.isNonTextLine(n) && (mgr.lineFlags(n) & LayoutFlags::ImageLine);
}

void drawImageOf(QPainter &p, CViewLineMgr &mgr, int owner, int y, int x)
{
    CEditEngine *engine = mgr.getEngine();
    const int logical = mgr.logicalLineOf(owner);
    if (!engine || logical <= 0)
        return;
    if (const SImageEntry *entry = findImageEntry(*engine, logical))
        entry->draw(&p, x, y, 1.0, false);
}

}  // namespace

void paintInlineImages(QPainter &p, CViewLineMgr &mgr, int first, int last, int top, int lineHeight, int x)
{
    if (first > last || lineHeight <= 0)
        return;
    // A paint that begins inside the rows of a picture: its line is above.
    if (isImageRow(mgr, first)) {
        int k = first;
        while (k > 1 && isImageRow(mgr, k - 1))
            --k;
        if (k > 1)
            drawImageOf(p, mgr, k - 1, top + (k - first) * lineHeight, x);
    }
    for (int n = first; n <= last; ++n) {
        if (!isImageRow(mgr, n) && isImageRow(mgr, n + 1))
            drawImageOf(p, mgr, n, top + (n + 1 - first) * lineHeight, x);
    }
}

void countImageRowsInViewLines(CViewLineMgr &mgr, int lineHeight, bool showsImages)
{
    if (showsImages && mgr.getEngine())
        rebuildImageCache(*mgr.getEngine());
    mgr.imageHeightProvider = [&mgr, lineHeight](int line) {
        CEditEngine *engine = mgr.getEngine();
        const SImageEntry *entry = engine ? findImageEntry(*engine, line) : nullptr;
        const int h = entry ? entry->displayHeight() : 0;
        if (h <= 0 || lineHeight <= 0)
            return 0;
        // The manager divides by its own line height: hand it the rows the
        // window needs in that measure.
        const int rows = (h + lineHeight - 1) / lineHeight;
        const int unit = mgr.params().lineHeight > 0 ? mgr.params().lineHeight : 16;
        return rows * unit;
    };
}
