/*
 * Matches UTF-16 text with a tree of automaton nodes that run forward or backward. buildMaskTable
 * turns a list of items into rows of bits, a row per unit, where bit i says that item i takes the
 * unit. CNFA_longStr keeps its progress as a bit string, shifts it for the unit read and ANDs it
 * with that unit's row. Sequence, choice and repeat nodes pass calls on to their children and
 * combine the answers. After a reset, propagate calls carry reachability through the tree at one
 * position without reading; a step then reads a unit, and the next propagate hands its results
 * from node to node.
 */
#include "search/nfa.h"

#include "search/charset.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

using namespace zn_search;

namespace {

// True when any of the nodes answers true.
bool anyNode(const std::vector<std::unique_ptr<CNFA>> &nodes, bool (CNFA::*test)() const)
{
    for (const auto &c : nodes)
        if (((*c).*test)())
            return true;
    return false;
}

// A choice lets the input through when an empty alternative does or when any
// alternative does; pass(node) propagates the input through one alternative.
template <typename Pass>
bool passAlternatives(std::vector<std::unique_ptr<CNFA>> &alternatives, bool hasEmpty, bool in, Pass pass)
{
    bool out = hasEmpty && in;
    // The |= does not short-circuit: every alternative has to see the input even after one has let
    // it through, because pass also updates that node's own state.
    for (auto &c : alternatives)
        out |= pass(*c);
    return out;
}

// A loop feeds its child's end back into its start at the same position; a
// second propagation settles that feedback. pass(in) propagates through the
// child; emptyPasses: the loop may be passed without an iteration.
template <typename Pass> bool passLoop(bool in, bool loops, bool emptyPasses, Pass pass)
{
    const bool co = pass(in);
    // Needed only when the child's end was reached from its own state while no input came in. With
    // in true the child's start has been fed already. The second answer is dropped because co is
    // true by then.
    if (loops && co && !in)
        pass(true);
    return emptyPasses ? (in || co) : co;
}

}  // namespace

// ---- masks ----

namespace {
// From this size on a page is mapped on its own (its untouched memory stays
// unmade); smaller ones come from the heap.
constexpr size_t kMappedPageBytes = size_t(1) << 20;

// What every pattern needs of one page under the folding flags: the units
// folded and widened, the units by each of those keys (chained by the key's
// low byte, so that a plain character finds its units without reading the
// page) and, for each kind of item that needs no set, the units it matches.
// Made once a process for each page and flags in use.
struct SPageUnits {
    using SBits = std::array<uint64_t, 4>;  // one bit a unit of the page

    SPageUnits(int h, uint32_t flags)
    {
        // -1 ends a chain. The entries are 16 bits wide and signed so that it stays apart from the
        // units 0 to 255.
        head[0].fill(-1);
        head[1].fill(-1);
        for (int lo = 0; lo < 256; ++lo) {
            const char16_t u = char16_t((h << 8) | lo);
            keys[0][lo] = foldChar(u, flags);
            keys[1][lo] = u;
            // Without FlagIgnoreWidth the second key is the unit itself, so widened stays empty
            // and the wide-form tests below find nothing more.
            if (flags & FlagIgnoreWidth)
                keys[1][lo] = u < 0x80 ? widthFold(u) : halfKanaToFull(u);
        }
        for (int lo = 0; lo < 256; ++lo)
            if (keys[1][lo] != char16_t((h << 8) | lo))
                widened.push_back(uint8_t(lo));
        // From the top down, so that each chain lists its units ascending.
        for (int k = 0; k < 2; ++k) {
            for (int lo = 255; lo >= 0; --lo) {
                next[k][size_t(lo)] = head[k][keys[k][lo] & 0xFF];
                head[k][keys[k][lo] & 0xFF] = int16_t(lo);
            }
        }
        // What a set matches depends on its charset, so the two set kinds keep empty bits here;
        // forEachClassRun works them out for the charset at hand.
        for (uint8_t kind = SCharItem::Any; kind < kinds.size(); ++kind) {
            if (kind == SCharItem::Set || kind == SCharItem::NegSet)
                continue;
            SCharItem it;
            it.kind = kind;
            kinds[kind] = unitsMatching(h, it);
        }
    }
    // The units of the page the item matches: the unit itself, or its wide
    // form, under the unit's fold. A set's members come from its own page.
    SBits unitsMatching(int h, const SCharItem &it) const
    {
        SBits bits{};
        if (it.kind == SCharItem::Set || it.kind == SCharItem::NegSet) {
            // The members start empty, so without a charset a Set takes nothing from them and a
            // NegSet takes the whole page, less the line ends below.
            uint64_t members[4] = {};
            if (it.charset)
                it.charset->pageMembers(uint8_t(h), members);
            for (size_t k = 0; k < bits.size(); ++k)
                bits[k] = it.kind == SCharItem::Set ? members[k] : ~members[k];
            // The complement would take in LF (10) and CR (13). Both lie in the first word of page
            // 0, so no other page needs this.
            if (it.kind == SCharItem::NegSet && h == 0)
                bits[0] &= ~((uint64_t(1) << 10) | (uint64_t(1) << 13));
            // This only adds units: one that the member bits leave out still matches when its wide
            // form does. Units that are their own wide form were settled by the member bits.
            for (const uint8_t lo : widened)
                if (itemMatches(it, keys[1][lo], keys[0][lo]))
                    bits[lo / 64] |= uint64_t(1) << (lo % 64);
            return bits;
        }
        for (int lo = 0; lo < 256; ++lo) {
            const char16_t u = char16_t((h << 8) | lo);
            const char16_t wide = keys[1][lo];
            if (itemMatches(it, u, keys[0][lo]) || (wide != u && itemMatches(it, wide, keys[0][lo])))
                bits[size_t(lo) / 64] |= uint64_t(1) << (lo % 64);
        }
        return bits;
    }
    // Appends to out the units (low bytes, ascending) whose fold (k 0) or
    // wide form (k 1) is key.
    void unitsOf(int k, char16_t key, std::vector<int> &out) const
    {
        // A chain holds the units whose keys share a low byte, so the whole key is compared: keys
        // 0x0041 and 0x3041 would lie in the same chain.
        for (int lo = head[k][key & 0xFF]; lo >= 0; lo = next[k][size_t(lo)])
            if (keys[k][lo] == key)
                out.push_back(lo);
    }

    // First index 0 is the folded unit, 1 its wide form; the second index is the unit's low byte.
    // head, next and unitsOf use the same first index.
    char16_t keys[2][256];
    // The lowest unit of each chain, indexed by the low byte of the key.
    std::array<int16_t, 256> head[2];
    // The next higher unit of the same chain, indexed by the unit's own low byte.
    std::array<int16_t, 256> next[2];
    std::array<SBits, SCharItem::NotSpace + 1> kinds{};
    std::vector<uint8_t> widened;  // the units whose wide form is another
};

// Returns the shared page data, building it on first use. A stored page is never replaced or
// freed, so the reference stays good for the rest of the process and may be held without a lock.
const SPageUnits &pageUnits(int h, uint32_t flags)
{
    // The page is built with the masked flags and filed under them, so callers that differ only in
    // other flags share it. The slot index runs from 0 to 3; FlagIgnoreWidth alone gives 2.
    flags &= FlagIgnoreCase | FlagIgnoreWidth;
    static std::atomic<const SPageUnits *> made[4][256];
    std::atomic<const SPageUnits *> &slot =
        made[(flags & FlagIgnoreCase ? 1 : 0) | (flags & FlagIgnoreWidth ? 2 : 0)][h];
    // The acquire pairs with the release of the exchange below: a thread that sees the pointer
    // also sees the finished page behind it.
    if (const SPageUnits *known = slot.load(std::memory_order_acquire))
        return *known;
    auto fresh = std::make_unique<SPageUnits>(h, flags);
    const SPageUnits *expected = nullptr;
    // Two threads may make the same page; the first one's stays.
    if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
        return *fresh.release();
    // The failed exchange has put the other thread's pointer into expected; the page built here is
    // freed with fresh.
    return *expected;
}

// Sets the bits of items [from, to) in the rows of the units.
void setRowRuns(uint64_t *page, int w, int from, int to, const SPageUnits::SBits &units)
{
    // Needs from < to. For items 60 to 69 (from 60, to 70) the words are 0 and 1; the first mask
    // holds bits 60 to 63 and the last one the low six bits, items 64 to 69.
    const int firstWord = from / 64, lastWord = (to - 1) / 64;
    const uint64_t firstMask = ~uint64_t(0) << (from % 64);
    const uint64_t lastMask = ~uint64_t(0) >> (63 - (to - 1) % 64);
    for (size_t k = 0; k < units.size(); ++k)
        for (uint64_t m = units[k]; m; m &= m - 1) {
            // m &= m - 1 drops the lowest set bit, so the inner loop runs once per matching unit.
            // The unit's low byte is k * 64 plus the position of that bit, and it picks the row.
            uint64_t *row = page + (k * 64 + size_t(std::countr_zero(m))) * size_t(w);
            if (firstWord == lastWord) {
                row[firstWord] |= firstMask & lastMask;
                continue;
            }
            row[firstWord] |= firstMask;
            std::fill(row + firstWord + 1, row + lastWord, ~uint64_t(0));
            row[lastWord] |= lastMask;
        }
}

// Sets the item's bit (bit, in column) in the rows of the units.
void setRows(uint64_t *column, int w, uint64_t bit, const SPageUnits::SBits &units)
{
    // column points at the item's word in row 0; stepping by w words reaches the same word in the
    // row of another unit.
    for (size_t k = 0; k < units.size(); ++k)
        for (uint64_t m = units[k]; m; m &= m - 1)
            column[(k * 64 + size_t(std::countr_zero(m))) * size_t(w)] |= bit;
}
}  // namespace

// Has to choose by the same threshold as allocateMaskPage, since a mapping cannot go to free nor a
// heap block to munmap. That is why the size travels with the pointer; munmap needs it as well.
void SMaskPageRelease::operator()(uint64_t *p) const
{
    if (!p)
        return;
    if (bytes >= kMappedPageBytes)
        ::munmap(p, bytes);
    else
        std::free(p);
}

// Gives memory that is all zero on both paths. buildMaskTable relies on it: it only ever sets
// bits, and rows that no item matches are not written at all. A failure throws std::bad_alloc
// instead of returning null.
SMaskPage allocateMaskPage(size_t words)
{
    const size_t bytes = words * sizeof(uint64_t);
    void *p = nullptr;
    // A page of 256 rows takes 2048 bytes per mask word, so mapping starts at 512 words, which is
    // a pattern of 32705 items or more.
    if (bytes >= kMappedPageBytes) {
        p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            p = nullptr;
    } else {
        p = std::calloc(words, sizeof(uint64_t));
    }
    if (!p)
        throw std::bad_alloc();
    return SMaskPage(static_cast<uint64_t *>(p), SMaskPageRelease{bytes});
}

namespace {

// The pages that need rows of their own: those of the plain characters and
// their folds, those a set has members on, and the first and last page.
void markSpecialPages(const std::vector<SCharItem> &items, bool (&special)[256])
{
    // A character can have matches on a page other than its own: half-width katakana lie on page
    // 0xFF, their full-width forms on page 0x30.
    special[0x00] = special[0xFF] = true;
    const CCharset *lastCharset = nullptr;
    for (const SCharItem &it : items) {
        if (it.kind == SCharItem::Char) {
            special[it.ch >> 8] = true;
            special[it.folded >> 8] = true;
        }
        // The copies of a repeated set follow each other.
        if (it.charset && it.charset != lastCharset)
            for (uint8_t h : it.charset->pagesInUse())
                special[h] = true;
        lastCharset = it.charset;
    }
}

// Calls visit(first, last, units) for each run of equal items that are no
// plain character (one item, or the copies of a repeated class or set), with
// the units of page h they match; a false answer ends the walk.
template <typename Visit>
void forEachClassRun(const std::vector<SCharItem> &items, int h, const SPageUnits &units, Visit &&visit)
{
    // The units of the last set (the copies of a repeated operand).
    SPageUnits::SBits setUnits{};
    uint8_t setKind = 0;
    const CCharset *setCharset = nullptr;
    // Tells an empty cache from a cached set that has a null charset, which the kind and the
    // pointer alone might not.
    bool setValid = false;
    const int n = int(items.size());
    for (int i = 0; i < n; ++i) {
        const SCharItem &it = items[i];
        if (it.kind == SCharItem::Char)
            continue;
        int last = i;
        // Charsets are compared by address: two sets with equal members but separate objects form
        // separate runs, which costs time but gives the same bits.
        while (last + 1 < n && items[last + 1].kind == it.kind && items[last + 1].charset == it.charset)
            ++last;
        // Sets, and kinds beyond the end of the precomputed table, need their units worked out;
        // the other kinds are looked up in it.
        const bool own = it.kind == SCharItem::Set || it.kind == SCharItem::NegSet || it.kind >= units.kinds.size();
        if (own && (!setValid || it.kind != setKind || it.charset != setCharset)) {
            setUnits = units.unitsMatching(h, it);
            setKind = it.kind;
            setCharset = it.charset;
            setValid = true;
        }
        if (!visit(i, last, own ? setUnits : units.kinds[it.kind]))
            return;
        i = last;
    }
}

}  // namespace

// The row of unit u starts at word (u & 0xFF) * w of page u >> 8, and item i is bit i % 64 of word
// i / 64 in it: with 70 items w is 2, and item 65 is bit 1 of word 1. Pages that are not special
// share one default page with 256 equal rows, so a pattern costs memory only for the pages its
// characters and sets touch.
std::shared_ptr<SMaskTable> buildMaskTable(const std::vector<SCharItem> &items, uint32_t flags)
{
    auto table = std::make_shared<SMaskTable>();
    const int n = int(items.size());
    // At least one word, so that an empty item list still gives rows that can be read.
    const int w = std::max(1, (n + 63) / 64);
    table->words = w;

    bool special[256] = {};
    markSpecialPages(items, special);
    const bool anyClass =
        std::any_of(items.begin(), items.end(), [](const SCharItem &it) { return it.kind != SCharItem::Char; });
    std::vector<uint64_t> defaults(w, 0);
    for (int i = 0; i < n; ++i)
        if (itemDefaultOutsidePages(items[i]))
            defaults[i / 64] |= uint64_t(1) << (i % 64);

    auto defaultPage = allocateMaskPage(size_t(256) * w);
    // A default row of zeros needs no copying, as the new page is zero already; a mapped page then
    // stays untouched.
    if (std::any_of(defaults.begin(), defaults.end(), [](uint64_t d) { return d != 0; }))
        for (int r = 0; r < 256; ++r)
            std::memcpy(defaultPage.get() + size_t(r) * w, defaults.data(), sizeof(uint64_t) * w);
    // The plain pointer stays good after the move into storage, because moving the owner does not
    // move the memory. The same holds for the pages added below.
    const uint64_t *def = defaultPage.get();
    table->defaultPage = def;
    table->storage.push_back(std::move(defaultPage));

    for (int h = 0; h < 256; ++h) {
        if (!special[h]) {
            table->pages[h] = def;
            continue;
        }
        auto page = allocateMaskPage(size_t(256) * w);
        // A plain character by its units' keys, a kind of unit by the page's
        // own bits, a set by its members on the page.
        const SPageUnits &units = pageUnits(h, flags);
        // The units of the page that the last plain character matched (the
        // next item is often the same character).
        std::vector<int> los;
        char16_t losCh = 0, losFolded = 0;
        bool losValid = false;
        for (int i = 0; i < n; ++i) {
            const SCharItem &it = items[i];
            if (it.kind != SCharItem::Char)
                continue;
            // u == ch, its fold equal to the item's, or its wide form equal
            // to ch (the fold is the unit's own either way).
            if (!losValid || it.ch != losCh || it.folded != losFolded) {
                // The three lookups may list a unit twice, for instance the character itself and
                // again by its fold. Setting a bit twice changes nothing, so duplicates are not
                // removed.
                los.clear();
                if ((it.ch >> 8) == h)
                    los.push_back(it.ch & 0xFF);
                units.unitsOf(0, it.folded, los);
                units.unitsOf(1, it.ch, los);
                losCh = it.ch;
                losFolded = it.folded;
                // los depends on the page, so the cached list starts invalid for each h and is
                // reused only within that page.
                losValid = true;
            }
            uint64_t *column = page.get() + i / 64;
            for (const int lo : los)
                column[size_t(lo) * w] |= uint64_t(1) << (i % 64);
        }
        // A run of equal items takes its bits row by row, a word at a time.
        if (anyClass)
            forEachClassRun(items, h, units, [&](int first, int last, const SPageUnits::SBits &matched) {
                // A single item sets one bit per row; a run, such as the copies of a repeated
                // class, fills whole words at once.
                if (last == first)
                    setRows(page.get() + first / 64, w, uint64_t(1) << (first % 64), matched);
                else
                    setRowRuns(page.get(), w, first, last + 1, matched);
                return true;
            });
        table->pages[h] = page.get();
        table->storage.push_back(std::move(page));
    }
    return table;
}

// Estimates the memory that the rows of classes and sets would make buildMaskTable write. Plain
// characters are not counted, and a list of nothing else gives 0. Counting stops after the page
// that takes the sum over limit, so a result above limit means "more than limit" and is not the
// full figure.
size_t maskTableClassBytes(const std::vector<SCharItem> &items, uint32_t flags, size_t limit)
{
    const size_t words = size_t(std::max<size_t>(1, (items.size() + 63) / 64));
    const size_t rowBytes = words * sizeof(uint64_t), pageBytes = 256 * rowBytes;
    // A row written is memory made: the words written, and at least the row
    // or the system page it lies on.
    const size_t touched = std::min<size_t>(rowBytes, 4096);
    if (std::all_of(items.begin(), items.end(), [](const SCharItem &it) { return it.kind == SCharItem::Char; }))
        return 0;
    bool special[256] = {};
    markSpecialPages(items, special);
    size_t total = 0;
    for (int h = 0; h < 256 && total <= limit; ++h) {
        if (!special[h])
            continue;
        size_t page = 0;
        forEachClassRun(items, h, pageUnits(h, flags), [&](int first, int last, const SPageUnits::SBits &matched) {
            size_t rows = 0;
            for (const uint64_t m : matched)
                rows += size_t(std::popcount(m));
            const size_t written = size_t(last / 64 - first / 64 + 1) * sizeof(uint64_t);
            // With 1000 items a row is 16 words, 128 bytes. A single class item that matches 100
            // units of the page writes 8 bytes in each row but counts 128, so 12800 bytes in all.
            page += rows * std::max(written, touched);
            // Runs that share rows count them again, so the sum can pass the size of the page.
            // From there on it is capped, and further runs cannot change it.
            return page < pageBytes;
        });
        total += std::min(page, pageBytes);
    }
    return total;
}

// Adds to a bitmap with one bit per UTF-16 unit, which needs 1024 words. Bits that are set already
// stay, so callers can gather several items in one bitmap.
void SMaskTable::addUnitsWithBit(int bit, std::vector<uint64_t> &bitmap) const
{
    const int wi = bit / 64;
    const uint64_t b = uint64_t(1) << (bit % 64);
    for (int h = 0; h < 256; ++h) {
        const uint64_t *page = pages[h];
        if (page == defaultPage) {
            // The rows of the default page are all equal, so row 0 answers for its 256 units,
            // which are four bitmap words.
            if (page[wi] & b)
                for (int k = 0; k < 4; ++k)
                    bitmap[h * 4 + k] = ~uint64_t(0);
            continue;
        }
        for (int lo = 0; lo < 256; ++lo)
            if (page[size_t(lo) * words + wi] & b)
                bitmap[(h * 256 + lo) >> 6] |= uint64_t(1) << (lo & 63);
    }
}

// Feeds the collector in ascending order: a default page as one range of 256 units, other pages
// unit by unit. The result is whatever the collector's finish answers.
bool SMaskTable::rangesWithBit(int bit, SUnitRanges &out) const
{
    const int wi = bit / 64;
    const uint64_t b = uint64_t(1) << (bit % 64);
    CUnitRangeCollector ranges;
    const bool inDefault = defaultPage && (defaultPage[wi] & b) != 0;
    for (int h = 0; h < 256; ++h) {
        const uint64_t *page = pages[h];
        if (page == defaultPage) {
            if (inDefault)
                ranges.add(h * 256, h * 256 + 255);
            continue;
        }
        for (int lo = 0; lo < 256; ++lo)
            if (page[size_t(lo) * words + wi] & b)
                ranges.add(h * 256 + lo, h * 256 + lo);
    }
    return ranges.finish(out);
}

// Writes the matching units in ascending order, at most max of them, so units needs room for max.
// A result of max + 1 means there are more than max; the first max have been written by then.
int SMaskTable::unitsWithBit(int bit, char16_t *units, int max) const
{
    const int wi = bit / 64;
    const uint64_t b = uint64_t(1) << (bit % 64);
    int count = 0;
    const bool inDefault = defaultPage && (defaultPage[wi] & b) != 0;
    for (int h = 0; h < 256; ++h) {
        const uint64_t *page = pages[h];
        const bool whole = page == defaultPage;
        if (whole && !inDefault)
            continue;
        // On a default page the bit was checked before the loop, so all 256 units count without a
        // look at their rows.
        for (int lo = 0; lo < 256; ++lo) {
            if (!whole && !(page[size_t(lo) * words + wi] & b))
                continue;
            if (count == max)
                return max + 1;
            units[count++] = char16_t(h * 256 + lo);
        }
    }
    return count;
}

// ---- connect ----

CNFA_connect::CNFA_connect(const CNFA_connect &o) : CNFA(o)
{
    // The copy clones its children and shares no node with the original, so stepping one does not
    // change the state of the other.
    for (const auto &c : o.children)
        children.push_back(c->clone());
}

void CNFA_connect::resetForward(const ZUnit *s, const ZUnit *p)
{
    for (auto &c : children)
        c->resetForward(s, p);
}
void CNFA_connect::resetBackward(const ZUnit *p, const ZUnit *e)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->resetBackward(p, e);
}
void CNFA_connect::resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t)
{
    for (auto &c : children)
        c->resetForwardTracked(s, p, t);
}
void CNFA_connect::resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->resetBackwardTracked(p, e, t);
}
// A sequence is accepted only at the end of its last child, so the children before it are cleared
// completely. The bound i + 1 < size also holds for an empty list, where size - 1 would wrap
// around.
void CNFA_connect::keepOnlyAccept(const ZUnit *s, const ZUnit *p)
{
    for (size_t i = 0; i + 1 < children.size(); ++i)
        children[i]->resetForward(s, p);
    if (!children.empty())
        children.back()->keepOnlyAccept(s, p);
}
bool CNFA_connect::hasActive() const
{
    return anyNode(children, &CNFA::hasActive);
}
bool CNFA_connect::hasActiveTracked() const
{
    return anyNode(children, &CNFA::hasActiveTracked);
}
bool CNFA_connect::propagateForward(bool in, const ZUnit *p, const ZUnit *e)
{
    // The answer of one child is the input of the next at the same position, so a chain of
    // children that can be empty is crossed in one call. A sequence without children returns its
    // input.
    for (auto &c : children)
        in = c->propagateForward(in, p, e);
    return in;
}
bool CNFA_connect::propagateBackward(bool in, const ZUnit *s, const ZUnit *p)
{
    // Backward, the sequence is entered at its last child, so the walk runs from the back and the
    // answer comes from the first child.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        in = (*it)->propagateBackward(in, s, p);
    return in;
}
bool CNFA_connect::propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e)
{
    for (auto &c : children)
        in = c->propagateForwardTracked(in, p, e);
    return in;
}
bool CNFA_connect::propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        in = (*it)->propagateBackwardTracked(in, s, p);
    return in;
}
void CNFA_connect::stepForward(ZUnit u)
{
    // The children step on their own; what one of them completes here reaches the next one only
    // through the following propagateForward. Two steps without a propagate between them would
    // lose that hand-over.
    for (auto &c : children)
        c->stepForward(u);
}
void CNFA_connect::stepBackward(ZUnit u)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->stepBackward(u);
}
int CNFA_connect::stepForwardTracked(int index, ZUnit u, int marker, int len)
{
    int r = 0;
    // Every child has to step, but the value kept is that of the last one, whose end is the end of
    // the sequence. Backward, the first child takes that part.
    for (auto &c : children)
        r = c->stepForwardTracked(index, u, marker, len);
    return r;
}
int CNFA_connect::stepBackwardTracked(int index, ZUnit u, int marker, int len)
{
    int r = 0;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        r = (*it)->stepBackwardTracked(index, u, marker, len);
    return r;
}
bool CNFA_connect::acceptsForward(bool flag) const
{
    return !children.empty() && children.back()->acceptsForward(flag);
}
bool CNFA_connect::acceptsBackward(bool flag) const
{
    return !children.empty() && children.front()->acceptsBackward(flag);
}
int CNFA_connect::minSteps() const
{
    // Summed in 64 bits and cut to INT_MAX, so that long sequences of large counts do not overflow
    // an int.
    long long s = 0;
    for (const auto &c : children)
        s += c->minSteps();
    return int(std::min<long long>(s, INT_MAX));
}
int CNFA_connect::maxSteps() const
{
    long long s = 0;
    for (const auto &c : children) {
        const int m = c->maxSteps();
        // INT_MAX stands for "no upper bound"; one unbounded child makes the whole sequence
        // unbounded.
        if (m == INT_MAX)
            return INT_MAX;
        s += m;
    }
    return int(std::min<long long>(s, INT_MAX));
}

bool CNFA_connect::firstUnits(std::vector<uint64_t> &bitmap) const
{
    // Children add their first units up to and including the first that cannot be passed empty.
    // For a? followed by b both units are added and the answer is false; true means that the whole
    // sequence may be empty.
    for (const auto &c : children)
        if (!c->firstUnits(bitmap))
            return false;
    return true;
}

// ---- select ----

CNFA_select::CNFA_select(const CNFA_select &o) : CNFA(o), hasEmpty(o.hasEmpty)
{
    for (const auto &c : o.children)
        children.push_back(c->clone());
}
void CNFA_select::resetForward(const ZUnit *s, const ZUnit *p)
{
    // The choice keeps separate results for the two directions, exitF and exitB, so a reset in one
    // direction leaves the other one's value alone.
    exitF = false;
    for (auto &c : children)
        c->resetForward(s, p);
}
void CNFA_select::resetBackward(const ZUnit *p, const ZUnit *e)
{
    exitB = false;
    for (auto &c : children)
        c->resetBackward(p, e);
}
void CNFA_select::resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t)
{
    exitF = false;
    for (auto &c : children)
        c->resetForwardTracked(s, p, t);
}
void CNFA_select::resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t)
{
    exitB = false;
    for (auto &c : children)
        c->resetBackwardTracked(p, e, t);
}
void CNFA_select::keepOnlyAccept(const ZUnit *s, const ZUnit *p)
{
    // The end of any alternative is an end of the choice, so each of them keeps its own accepting
    // state, unlike in a sequence.
    for (auto &c : children)
        c->keepOnlyAccept(s, p);
}
bool CNFA_select::hasActive() const
{
    return anyNode(children, &CNFA::hasActive);
}
bool CNFA_select::hasActiveTracked() const
{
    return anyNode(children, &CNFA::hasActiveTracked);
}
bool CNFA_select::propagateForward(bool in, const ZUnit *p, const ZUnit *e)
{
    exitF = passAlternatives(children, hasEmpty, in, [&](CNFA &c) { return c.propagateForward(in, p, e); });
    return exitF;
}
bool CNFA_select::propagateBackward(bool in, const ZUnit *s, const ZUnit *p)
{
    exitB = passAlternatives(children, hasEmpty, in, [&](CNFA &c) { return c.propagateBackward(in, s, p); });
    return exitB;
}
bool CNFA_select::propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e)
{
    exitF = passAlternatives(children, hasEmpty, in, [&](CNFA &c) { return c.propagateForwardTracked(in, p, e); });
    return exitF;
}
bool CNFA_select::propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p)
{
    exitB = passAlternatives(children, hasEmpty, in, [&](CNFA &c) { return c.propagateBackwardTracked(in, s, p); });
    return exitB;
}
void CNFA_select::stepForward(ZUnit u)
{
    for (auto &c : children)
        c->stepForward(u);
}
void CNFA_select::stepBackward(ZUnit u)
{
    for (auto &c : children)
        c->stepBackward(u);
}
int CNFA_select::stepForwardTracked(int index, ZUnit u, int marker, int len)
{
    int r = 0;
    // Alternatives that do not accept normally give 0, so the maximum is the largest marker among
    // those that do.
    for (auto &c : children)
        r = std::max(r, c->stepForwardTracked(index, u, marker, len));
    // Records the stretches of text during which some alternative was alive. A step that starts
    // where the last stretch ends extends it: after (3, 5), a step at 5 of length 1 gives (3, 6).
    // Otherwise a new stretch begins.
    if (recording && hasActiveTracked()) {
        if (!forwardIntervals.empty() && forwardIntervals.back().second == index)
            forwardIntervals.back().second = index + len;
        else
            forwardIntervals.emplace_back(index, index + len);
    }
    return r;
}
int CNFA_select::stepBackwardTracked(int index, ZUnit u, int marker, int len)
{
    int r = 0;
    for (auto &c : children)
        r = std::max(r, c->stepBackwardTracked(index, u, marker, len));
    // Reading backward, a stretch grows at its front: after (5, 8), a step at 4 of length 1 gives
    // (4, 8).
    if (recording && hasActiveTracked()) {
        if (!backwardIntervals.empty() && backwardIntervals.back().first == index + len)
            backwardIntervals.back().first = index;
        else
            backwardIntervals.emplace_back(index, index + len);
    }
    return r;
}
bool CNFA_select::acceptsForward(bool flag) const
{
    // hasEmpty plays no part here: an empty alternative lets the input through during propagation
    // and has no state that could accept.
    for (const auto &c : children)
        if (c->acceptsForward(flag))
            return true;
    return false;
}
bool CNFA_select::acceptsBackward(bool flag) const
{
    for (const auto &c : children)
        if (c->acceptsBackward(flag))
            return true;
    return false;
}
int CNFA_select::minSteps() const
{
    // This also keeps INT_MAX, the start value of the minimum, from being returned for a choice
    // without children.
    if (hasEmpty || children.empty())
        return 0;
    int m = INT_MAX;
    for (const auto &c : children)
        m = std::min(m, c->minSteps());
    return m;
}
int CNFA_select::maxSteps() const
{
    int m = 0;
    for (const auto &c : children)
        m = std::max(m, c->maxSteps());
    return m;
}

bool CNFA_select::firstUnits(std::vector<uint64_t> &bitmap) const
{
    bool pass = hasEmpty || children.empty();
    // No early exit: each alternative has to add its units to the bitmap even when an earlier one
    // can be empty.
    for (const auto &c : children)
        pass |= c->firstUnits(bitmap);
    return pass;
}

// ---- repeats ----

void CNFA_repeat::resetForward(const ZUnit *s, const ZUnit *p)
{
    // One flag serves both directions here, so resetting either one discards what the other had
    // left in it.
    exit = false;
    child->resetForward(s, p);
}
void CNFA_repeat::resetBackward(const ZUnit *p, const ZUnit *e)
{
    exit = false;
    child->resetBackward(p, e);
}
void CNFA_repeat::resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t)
{
    exit = false;
    child->resetForwardTracked(s, p, t);
}
void CNFA_repeat::resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t)
{
    exit = false;
    child->resetBackwardTracked(p, e, t);
}
void CNFA_repeat::keepOnlyAccept(const ZUnit *s, const ZUnit *p)
{
    child->keepOnlyAccept(s, p);
}
bool CNFA_repeat::hasActive() const
{
    // exit counts as active, so a repeat that was just passed without an iteration is alive even
    // while its child holds no state.
    return exit || child->hasActive();
}
bool CNFA_repeat::hasActiveTracked() const
{
    return exit || child->hasActiveTracked();
}
bool CNFA_repeat::propagateForward(bool in, const ZUnit *p, const ZUnit *e)
{
    exit = passLoop(in, loops(), passes(), [&](bool x) { return child->propagateForward(x, p, e); });
    return exit;
}
bool CNFA_repeat::propagateBackward(bool in, const ZUnit *s, const ZUnit *p)
{
    exit = passLoop(in, loops(), passes(), [&](bool x) { return child->propagateBackward(x, s, p); });
    return exit;
}
bool CNFA_repeat::propagateForwardTracked(bool in, const ZUnit *p, const ZUnit *e)
{
    exit = passLoop(in, loops(), passes(), [&](bool x) { return child->propagateForwardTracked(x, p, e); });
    return exit;
}
bool CNFA_repeat::propagateBackwardTracked(bool in, const ZUnit *s, const ZUnit *p)
{
    exit = passLoop(in, loops(), passes(), [&](bool x) { return child->propagateBackwardTracked(x, s, p); });
    return exit;
}
void CNFA_repeat::stepForward(ZUnit u)
{
    child->stepForward(u);
    // After a unit is read, exit depends on the child's end alone; an input that went by without
    // an iteration is no longer counted. The way back to the start of the child opens at the next
    // propagate.
    exit = child->acceptsForward(false);
}
void CNFA_repeat::stepBackward(ZUnit u)
{
    child->stepBackward(u);
    exit = child->acceptsBackward(false);
}
int CNFA_repeat::stepForwardTracked(int index, ZUnit u, int marker, int len)
{
    const int r = child->stepForwardTracked(index, u, marker, len);
    exit = child->acceptsForward(false);
    // The child's value counts only while its end is reached; otherwise 0 says that no match ends
    // here.
    return exit ? r : 0;
}
int CNFA_repeat::stepBackwardTracked(int index, ZUnit u, int marker, int len)
{
    const int r = child->stepBackwardTracked(index, u, marker, len);
    exit = child->acceptsBackward(false);
    return exit ? r : 0;
}
int CNFA_repeat::minSteps() const
{
    // Plus needs one iteration; the other kinds can be passed with none.
    return kind == Plus ? child->minSteps() : 0;
}
int CNFA_repeat::maxSteps() const
{
    if (kind == Question)
        return child->maxSteps();
    // A child that reads nothing, such as an anchor, still reads nothing when repeated; any other
    // child can be repeated without bound.
    return child->maxSteps() == 0 ? 0 : INT_MAX;
}

bool CNFA_repeat::firstUnits(std::vector<uint64_t> &bitmap) const
{
    // The child is asked for every kind, because the call also adds its units to the bitmap.
    const bool pass = child->firstUnits(bitmap);
    return kind == Plus ? pass : true;
}

// ---- anchors ----

static bool atLineStart(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    // A missing start counts as the start of the text. CR LF is one line end, so the place between
    // the two is no line start: in "a\r\nb" position 2 gives false and position 3 true.
    if (!s || p <= s)
        return true;
    if (p[-1] == 10)
        return true;
    return p[-1] == 13 && (p >= e || *p != 10);
}

static bool atLineEnd(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (!e || p >= e)
        return true;
    // In "a\r\nb" the line ends at position 1, before the CR. The LF at position 2 belongs to the
    // same line end and does not count again.
    if (*p == 13)
        return true;
    return *p == 10 && (p <= s || p[-1] != 13);
}

bool CNFA_anchor::holds(const ZUnit *p) const
{
    switch (cond) {
    case BegLine:
        return atLineStart(p, start, end);
    case EndLine:
        return atLineEnd(p, start, end);
    case BegWord: {
        // Past either end of the text there is no word unit, so a word may begin at the very start
        // and end at the very end.
        const bool before = start && p > start && isRegexWordUnit(p[-1]);
        return !before && p < end && isRegexWordUnit(*p);
    }
    case EndWord: {
        const bool before = start && p > start && isRegexWordUnit(p[-1]);
        return before && (p >= end || !isRegexWordUnit(*p));
    }
    }
    return false;
}

bool CNFA_anchor::propagateForward(bool in, const ZUnit *p, const ZUnit *e)
{
    // holds needs both bounds, but this call brings only the end; start keeps the value it was
    // given earlier. The backward version does the reverse.
    end = e;
    exit = in && holds(p);
    return exit;
}

bool CNFA_anchor::propagateBackward(bool in, const ZUnit *s, const ZUnit *p)
{
    start = s;
    exit = in && holds(p);
    return exit;
}

// ---- character runs ----

CNFA_longStr::CNFA_longStr(int itemCount, std::shared_ptr<const SMaskTable> m)
    : CNFA(LongStr), n(itemCount), masks(std::move(m))
{
    // One run of n items, bit i for item i. n has to be at least 1, since lastWord and lastBit
    // come from n - 1: for 70 items they are word 1 and bit 5.
    words = (n + 63) / 64;
    lastWord = words - 1;
    lastBit = uint64_t(1) << ((n - 1) % 64);
    state.assign(words, 0);
    window.assign(n, 0);
    loops.assign(words, 0);
    minLen = maxLen = n;
}

CNFA_longStr::CNFA_longStr(const std::vector<int> &segs, std::shared_ptr<const SMaskTable> m)
    : CNFA(LongStr), masks(std::move(m))
{
    n = 0;
    for (int len : segs)
        n += len;
    words = (n + 63) / 64;
    lastWord = words - 1;
    lastBit = uint64_t(1) << ((n - 1) % 64);
    state.assign(words, 0);
    window.assign(n, 0);
    loops.assign(words, 0);
    // Several segments are alternatives laid end to end in one bit string; a single segment works
    // as a plain run.
    multi = segs.size() > 1;
    segStart.assign(words, 0);
    segEnd.assign(words, 0);
    minLen = INT_MAX;
    maxLen = 0;
    int pos = 0;
    for (int len : segs) {
        // Segments need a length of at least 1. Lengths 3 and 2 give starts at bits 0 and 3, ends
        // at bits 2 and 4, minLen 2 and maxLen 3.
        segStart[pos / 64] |= uint64_t(1) << (pos % 64);
        const int last = pos + len - 1;
        segEnd[last / 64] |= uint64_t(1) << (last % 64);
        pos += len;
        minLen = std::min(minLen, len);
        maxLen = std::max(maxLen, len);
    }
}

// Turns the repeat signs into bits: '+' may stay on its item, '?' may skip it, '*' may do both.
// For a, b+ and c? that is a loop at bit 1, c at index 2 as optional, minLen 2 and maxLen INT_MAX.
// A run of several segments keeps the lengths its constructor worked out.
void CNFA_longStr::setRepeats(const std::vector<SCharItem> &items)
{
    loops.assign(words, 0);
    optional.clear();
    optionalMask.assign(words, 0);
    hasLoops = false;
    int fixed = 0;
    for (int i = 0; i < n && i < int(items.size()); ++i) {
        const uint8_t r = items[i].repeat;
        if (r == '+' || r == '*') {
            loops[i / 64] |= uint64_t(1) << (i % 64);
            hasLoops = true;
        }
        if (r == '*' || r == '?') {
            // Stored in ascending order, which closeForward and closeBackward depend on.
            optional.push_back(i);
            optionalMask[i / 64] |= uint64_t(1) << (i % 64);
        } else
            ++fixed;
    }
    if (!multi) {
        minLen = fixed;
        maxLen = hasLoops ? INT_MAX : n;
    }
}

// An item that may be absent is passed when the item before it (or, for
// the first item, the input) is reached.
void CNFA_longStr::closeForward(bool in)
{
    // Going up lets one pass cross neighbouring optional items, since each sees the bit just set
    // before it: for a, b? and c? with bit 0 set, bits 1 and 2 follow.
    for (int i : optional)
        if (i == 0 ? in : bit(i - 1))
            setBit(i);
}

void CNFA_longStr::closeBackward(bool in)
{
    // The mirror image: walking down lets a bit set at i + 1 carry on to i in the same pass.
    for (auto it = optional.rbegin(); it != optional.rend(); ++it) {
        const int i = *it;
        if (i == n - 1 ? in : bit(i + 1))
            setBit(i);
    }
}

bool CNFA_longStr::closedAcceptsForward() const
{
    // the last item is reached, or passed over absent items from a reached one
    int i = n - 1;
    // Reads the state as if closeForward had run, without changing it. For a, b? and c? with only
    // bit 0 set, the walk goes from 2 over 1 to 0 and answers true.
    for (;;) {
        if (bit(i))
            return true;
        if (!isOptional(i))
            return false;
        // All items are absent, so the run accepts exactly when the input reached it.
        if (i == 0)
            return input;
        --i;
    }
}

bool CNFA_longStr::closedAcceptsBackward() const
{
    int i = 0;
    for (;;) {
        if (bit(i))
            return true;
        if (!isOptional(i))
            return false;
        if (i == n - 1)
            return input;
        ++i;
    }
}

// In a plain run, a match can begin with any item up to and including the first that must be
// present; true means that all of them may be absent. With segments, the first item of each one
// counts, and the run cannot be empty.
bool CNFA_longStr::firstUnits(std::vector<uint64_t> &bitmap) const
{
    if (!multi) {
        for (int i = 0; i < n; ++i) {
            masks->addUnitsWithBit(i, bitmap);
            if (!isOptional(i))
                return false;
        }
        return true;
    }
    for (int i = 0; i < n; ++i)
        if (segStart[i / 64] & (uint64_t(1) << (i % 64)))
            masks->addUnitsWithBit(i, bitmap);
    return false;
}

void CNFA_longStr::resetForward(const ZUnit *, const ZUnit *)
{
    std::fill(state.begin(), state.end(), 0);
    input = false;
}
void CNFA_longStr::resetBackward(const ZUnit *, const ZUnit *)
{
    std::fill(state.begin(), state.end(), 0);
    input = false;
}
void CNFA_longStr::resetForwardTracked(const ZUnit *s, const ZUnit *p, bool t)
{
    resetForward(s, p);
    trackPositions = t;
    // The markers of an earlier run must not be taken for starts of this one. Without tracking the
    // window is not read, so it is left as it is.
    if (t)
        std::fill(window.begin(), window.end(), 0);
}
void CNFA_longStr::resetBackwardTracked(const ZUnit *p, const ZUnit *e, bool t)
{
    resetBackward(p, e);
    trackPositions = t;
    if (t)
        std::fill(window.begin(), window.end(), 0);
}
void CNFA_longStr::keepOnlyAccept(const ZUnit *, const ZUnit *)
{
    if (multi) {
        // Each segment has an accepting bit of its own, so all of their ends are kept.
        for (int j = 0; j < words; ++j)
            state[j] &= segEnd[j];
        return;
    }
    const bool acc = (state[lastWord] & lastBit) != 0;
    std::fill(state.begin(), state.end(), 0);
    if (acc)
        state[lastWord] = lastBit;
}
bool CNFA_longStr::hasActive() const
{
    for (uint64_t s : state)
        if (s)
            return true;
    return false;
}
// After a step, bit i is set when the units just read match the items up to and including i. For
// items a and b with input set, reading 'a' gives bit 0; reading 'b' then shifts it to bit 1,
// which is lastBit.
void CNFA_longStr::stepForward(ZUnit u)
{
    const uint64_t *m = masks->row(u);
    if (multi) {
        uint64_t carry = 0;
        for (int j = 0; j < words; ++j) {
            const uint64_t s = state[j];
            // Clearing the start bits keeps the end of one segment from running on into the next;
            // a segment is entered only through input.
            uint64_t ns = ((s << 1) | carry) & ~segStart[j];
            if (input)
                ns |= segStart[j];
            state[j] = ns & m[j];
            carry = s >> 63;
        }
        return;
    }
    if (words == 1) {
        const uint64_t s = state[0];
        // The shift moves on to the next item, input enters at item 0, and s & loops lets a
        // repeated item stay where it is. The AND then drops the items that do not take u.
        state[0] = ((s << 1) | uint64_t(input) | (s & loops[0])) & m[0];
        return;
    }
    // input enters as the carry into bit 0. Later words get bit 63 of the word below, taken from
    // the old value s because state[j] has been overwritten by then.
    uint64_t carry = input;
    for (int j = 0; j < words; ++j) {
        const uint64_t s = state[j];
        state[j] = ((s << 1) | carry | (s & loops[j])) & m[j];
        carry = s >> 63;
    }
}
// Here bit i means that the items from i to the end match what has been read. Bits move down,
// input enters at the last item or at the segment ends, and the words run from the top so that bit
// 0 of one becomes bit 63 of the word below.
void CNFA_longStr::stepBackward(ZUnit u)
{
    const uint64_t *m = masks->row(u);
    uint64_t carry = 0;
    if (multi) {
        for (int j = words - 1; j >= 0; --j) {
            const uint64_t s = state[j];
            uint64_t ns = ((s >> 1) | (carry << 63)) & ~segEnd[j];
            if (input)
                ns |= segEnd[j];
            state[j] = ns & m[j];
            carry = s & 1;
        }
        return;
    }
    for (int j = words - 1; j >= 0; --j) {
        const uint64_t s = state[j];
        uint64_t ns = (s >> 1) | (carry << 63) | (s & loops[j]);
        if (j == lastWord && input)
            ns |= lastBit;
        state[j] = ns & m[j];
        carry = s & 1;
    }
}
int CNFA_longStr::stepForwardTracked(int, ZUnit u, int marker, int)
{
    if (marker >= 0 && trackPositions && n > 0) {
        // The window holds the markers of the last n steps, oldest first, and takes in the current
        // one before the result is read from it.
        std::move(window.begin() + 1, window.end(), window.begin());
        window[n - 1] = marker;
    }
    stepForward(u);
    // With a fixed length the match began n steps ago, so window[0] is its marker: for n = 3 and
    // markers 5, 6 and 7 the answer is 5. Segments, loops and optional items make the length vary,
    // so the current marker is returned. A negative marker means that nothing is reported.
    if (marker >= 0 && acceptsForward(false))
        return trackPositions && !multi && !hasLoops && optional.empty() ? window[0] : marker;
    return 0;
}
int CNFA_longStr::stepBackwardTracked(int, ZUnit u, int marker, int)
{
    if (marker >= 0 && trackPositions && n > 0) {
        std::move(window.begin() + 1, window.end(), window.begin());
        window[n - 1] = marker;
    }
    stepBackward(u);
    // As in the forward step, window[0] holds the marker from n steps ago; reading backward, that
    // is the unit matched by the last item.
    if (marker >= 0 && acceptsBackward(false))
        return trackPositions && !multi && !hasLoops && optional.empty() ? window[0] : marker;
    return 0;
}
