/*
 * Turns the bit-parallel sets of a segment run into a transition table by subset construction.
 * Units are first grouped into classes by their mask rows, then every reachable item set gets a
 * state number and one table row with a column per class. The tables reach the members only once
 * the whole build succeeds, so a refused run leaves the object empty, and first() and next() may
 * be called only when it is not.
 */
#include "search/segmentdfa.h"

#include <cstring>
#include <map>

void CSegmentDfa::clear()
{
    m_class.clear();
    m_classes = 0;
    m_next.clear();
    m_accept.clear();
}

bool CSegmentDfa::build(const CNFA_longStr &run)
{
    clear();
    if (!run.multi || run.hasLoops || !run.optional.empty() || !run.masks || run.masks->words != run.words)
        return false;
    const SMaskTable &mt = *run.masks;
    const int w = run.words;

    // unit classes: units with equal rows step alike
    std::map<std::vector<uint64_t>, int> classIds;
    std::vector<std::vector<uint64_t>> rows;
    auto classOf = [&](const uint64_t *row) {
        auto [it, fresh] = classIds.emplace(std::vector<uint64_t>(row, row + w), int(rows.size()));
        if (fresh)
            rows.push_back(it->first);
        return it->second;
    };
    std::vector<uint8_t> unitClass(65536, 0);
    for (int h = 0; h < 256; ++h) {
        const uint64_t *page = mt.pages[size_t(h)];
        if (page == mt.defaultPage) {
            const int c = classOf(page);
            if (c > 255)
                return false;
            // The page's first row stands for all its 256 units, so the other rows are not looked
            // up.
            std::memset(unitClass.data() + h * 256, c, 256);
            continue;
        }
        for (int lo = 0; lo < 256; ++lo) {
            const int c = classOf(page + size_t(lo) * w);
            if (c > 255)
                return false;
            unitClass[size_t(h * 256 + lo)] = uint8_t(c);
        }
    }
    const int classes = int(rows.size());

    // states: the sets of items reached, from the start (every segment's
    // first item may be entered) one unit at a time
    std::map<std::vector<uint64_t>, int> stateIds;
    std::vector<std::vector<uint64_t>> states(2, std::vector<uint64_t>(size_t(w), 0));
    std::vector<uint16_t> next(size_t(2) * classes, 0);
    std::vector<uint8_t> accept(2, 0);
    std::vector<uint64_t> ns(static_cast<size_t>(w), 0);
    qint64 work = 0;
    // The list grows while it is walked, which makes it the work queue too. State 0 is skipped:
    // its row stays zero, so a dead state stays dead.
    for (size_t k = 1; k < states.size(); ++k) {
        work += qint64(classes) * w;
        if (work > kMaxWork)
            return false;
        for (int c = 0; c < classes; ++c) {
            const std::vector<uint64_t> &m = rows[size_t(c)];
            uint64_t carry = 0, any = 0, ends = 0;
            for (int j = 0; j < w; ++j) {
                const uint64_t old = states[k][size_t(j)];
                // Clearing the start bits keeps one alternative from running into the next: with
                // "the" in bits 0-2 and "of" in bits 3-4, bit 2 shifts to bit 3, which is a
                // segment start and is dropped.
                const uint64_t reach =
                    k == 1 ? run.segStart[size_t(j)] : (((old << 1) | carry) & ~run.segStart[size_t(j)]);
                carry = old >> 63;
                ns[size_t(j)] = reach & m[size_t(j)];
                any |= ns[size_t(j)];
                ends |= ns[size_t(j)] & run.segEnd[size_t(j)];
            }
            int id = 0;
            if (any) {
                // (Looked up before a key is made: most steps reach a known state.)
                auto it = stateIds.find(ns);
                if (it == stateIds.end()) {
                    if (int(states.size()) >= kMaxStates)
                        return false;
                    it = stateIds.emplace(ns, int(states.size())).first;
                    states.push_back(ns);
                    // Acceptance depends on the set alone, so it is stored once, whichever state
                    // led here first.
                    accept.push_back(ends != 0);
                    next.resize(next.size() + size_t(classes), 0);
                }
                id = it->second;
            }
            next[k * size_t(classes) + size_t(c)] = uint16_t(id);
        }
    }
    m_class = std::move(unitClass);
    m_classes = classes;
    m_next = std::move(next);
    m_accept = std::move(accept);
    return true;
}
