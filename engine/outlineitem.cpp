#include "engine/editengine.h"
#include "engine/outlineitem.h"

#include <algorithm>

int CEditEngine::findOutlineItemIndex(int line) const
{
    // The first item past the line; the one before it is the answer.
    const auto after = std::upper_bound(
        outlineItems.begin(), outlineItems.end(), line, [](int l, const SOutlineItem &item) { return l < item.line; });
    return int(after - outlineItems.begin()) - 1;
}
