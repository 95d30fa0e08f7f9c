/*
 * Helpers for run lists and range maps; both list functions walk the whole chain and accept null.
 */
#include "diffmatch.h"

#include <utility>

void freeDiffMatchList(SDiffMatch *list)
{
    while (list) {
        // Read before the delete, which makes list->next invalid.
        SDiffMatch *next = list->next;
        delete list;
        list = next;
    }
}

void swapDiffMatchList(SDiffMatch *list)
{
    for (; list; list = list->next)
        std::swap(list->line1, list->line2);
}

const std::vector<SDiffCharRange> *lookupDiffCharRanges(const DiffCharRangeMap &map, int line)
{
    const auto it = map.find(line);
    return it == map.end() ? nullptr : &it->second;
}
