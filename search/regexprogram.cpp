/*
 * Compiles a regular expression into automata and searches text with them, forward or from the
 * right. CBuilder turns the parsed tree into nodes; compile() keeps one automaton for scanning and
 * a clone for confirming matches and recording groups, then picks quicker routes for simple
 * shapes. The general forward scan finds where a match can end, walks backward to the possible
 * starts and confirms them from the left, so the leftmost start wins with its longest end. Results
 * go to matchBegin, matchEnd and groups, and the automata hold the running state, so one search
 * overwrites the last. The prepare steps read the finished automata and each other's results, so
 * their order matters.
 */
#include "search/regexprogram.h"

#include "engine/charclass.h"
#include "search/regexlexer.h"
#include "search/regexfold.h"
#include "search/regexparser.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace zn_search;

namespace {

// Counted repeats are copied out into plain sequences, so that every thread
// of a run counts for itself. A repeat whose copies would take more tree
// nodes than this is refused as too large.
constexpr long long kRepeatCopyBudget = 65536;
// The masks of one run may take this much memory for their classes and sets
// (maskTableClassBytes): copies of a set with members on every page make a
// row per unit of each page for every copy. A pattern past it is refused as
// too large.
constexpr size_t kMaskTableBudget = size_t(64) << 20;

// A finite pattern is spelled out as its sequences only up to these sizes.
constexpr size_t kFlatSequenceBudget = 4096;
// Counts the items of all sequences together: 4096 sequences of two items make 8192 and still fit,
// one item more does not.
constexpr size_t kFlatItemBudget = 8192;
// Runs up to this many items share equal mask tables.
constexpr size_t kSharedMaskItems = 4096;

// Leaves MinMax out, unlike isRepeat(). buildSequence() has expanded the counted repeats of its
// own level before it asks, and one nested under a quantifier must end the collapsing loop there.
bool isQuantifier(const CRegexp &e)
{
    return e.kind == CRegexp::Star || e.kind == CRegexp::Plus || e.kind == CRegexp::Question;
}

// Counts one for the node, one per literal unit, and the same for the operand and all
// alternatives. The literal "a" is 2; the group (ab|c) is 1 + 3 + 2 = 6. expand() multiplies this
// by the number of copies before it makes them.
long long treeSize(const CRegexp &e)
{
    long long n = 1 + (long long)e.text.size();
    if (e.child)
        n += treeSize(*e.child);
    for (const auto &alt : e.alternatives)
        for (const auto &x : alt)
            n += treeSize(*x);
    return n;
}

// Builds the nodes of one pattern. One builder serves the main sequence and both look-arounds,
// because capture numbers, shared masks and the too-large mark must run on across them. The
// capture lists it fills hold bare pointers to select nodes that belong to the returned automata.
class CBuilder {
public:
    CBuilder(uint32_t flags, std::vector<std::vector<CNFA_select *>> &captures, std::vector<int> &parents)
        : m_flags(flags), m_captures(captures), m_parents(parents)
    {
    }

    // Null means that the sequence produced no node. buildGroup() takes that as an empty
    // alternative, and compile() as a pattern without a main automaton, which matches the empty
    // text.
    std::unique_ptr<CNFA> buildSequence(const std::vector<const CRegexp *> &elems);
    std::unique_ptr<CNFA> buildSequence(const CRegexSequence &seq)
    {
        std::vector<const CRegexp *> v;
        for (const auto &e : seq)
            v.push_back(e.get());
        return buildSequence(v);
    }
    std::unique_ptr<CNFA> buildGroup(const CRegexp &g, bool capturing);
    std::unique_ptr<CNFA> buildOne(const CRegexp &e) { return buildSequence(std::vector<const CRegexp *>{&e}); }
    // A counted repeat was too large to copy out.
    bool tooLarge() const { return m_tooLarge; }
    // The sequences of a pattern made only of character atoms, groups and
    // their alternatives as one run of segments; null when it holds anything
    // else, can match the empty text, has fewer than two sequences or passes
    // the budget.
    std::unique_ptr<CNFA_longStr> flatRun(const CRegexSequence &seq);

private:
    // Appends e, or the plain elements a counted repeat stands for, to out. The pointers lead into
    // the input tree or into m_owned, so both must outlive the building.
    void expand(const CRegexp *e, std::vector<const CRegexp *> &out);
    void addItems(const CRegexp &e, std::vector<SCharItem> &items);
    std::unique_ptr<CNFA> makeRun(std::vector<SCharItem> &items);
    std::unique_ptr<CNFA> buildNonAtom(const CRegexp &e);
    std::shared_ptr<SMaskTable> masksFor(const std::vector<SCharItem> &items);
    bool flatten(const CRegexSequence &seq, std::vector<std::vector<SCharItem>> &paths, size_t &items);

    uint32_t m_flags;
    // Once set it stays set: building goes on with masks that match nothing, so callers still get
    // whole nodes, and compile() throws the result away at the end.
    bool m_tooLarge = false;
    // Copies of a repeated operand build equal runs: they share their masks.
    std::map<std::vector<std::tuple<uint8_t, char16_t, char16_t, const void *>>, std::shared_ptr<SMaskTable>> m_masks;
    // For each capture number the select nodes built for it. There are several when a group stands
    // in a repeat that was copied out, and extractCaptures() joins their intervals.
    std::vector<std::vector<CNFA_select *>> &m_captures;
    std::vector<int> &m_parents;  // enclosing capture of each capture, -1 none
    // Capture numbers of the groups now being built, innermost last. A group met for the first
    // time takes the last one as its parent.
    std::vector<int> m_open;
    // Capture number by original group node. A copy is looked up through its origin, so it shares
    // the number of the group it came from.
    std::map<const CRegexp *, int> m_groupIds;
    std::vector<std::unique_ptr<CRegexp>> m_owned;  // copies made by expansion
};

// Writes x{2,4} as x x x? x? and x{2,} as x x x*. A repeat {0} adds nothing and so matches the
// empty text. The operand is expanded in turn, since it may be a counted repeat itself, as in
// x{2}{3}.
void CBuilder::expand(const CRegexp *e, std::vector<const CRegexp *> &out)
{
    if (e->kind != CRegexp::MinMax || !e->child) {
        out.push_back(e);
        return;
    }
    const int mn = e->min, mx = e->max;
    if (mn > mx) {
        // can never match: an empty set
        auto never = std::make_unique<CRegexp>(CRegexp::Set);
        // The set has no members, so no unit passes it. The element must still stand in the
        // sequence: left out, the rest of the pattern would match as if the repeat were empty.
        never->charset = std::make_shared<CCharset>();
        out.push_back(never.get());
        m_owned.push_back(std::move(never));
        return;
    }
    // An open maximum needs the mandatory copies and one star, so {2,} counts as 3 copies.
    const long long copies = mx == INT_MAX ? (long long)mn + 1 : mx;
    // The product is taken in long long, so a huge maximum does not overflow. A one-letter operand
    // has size 2: {32768} gives exactly 65536 and passes, {32769} is refused. Nothing is added to
    // out then, which does no harm because the whole pattern is dropped.
    if (treeSize(*e->child) * copies > kRepeatCopyBudget) {
        m_tooLarge = true;
        return;
    }
    for (int i = 0; i < mn; ++i) {
        if (i == 0) {
            // The first copy is the operand itself, so its groups are filed under their own
            // addresses. The further copies are clones, held in m_owned because out keeps bare
            // pointers.
            expand(e->child.get(), out);
        } else {
            m_owned.push_back(e->child->clone());
            expand(m_owned.back().get(), out);
        }
    }
    // The optional copies stand side by side, not nested: x? x? takes zero, one or two x just the
    // same. Their operands are expanded later, when buildOne() builds the operand of the
    // quantifier.
    const int optional = mx == INT_MAX ? 1 : mx - mn;
    for (int i = 0; i < optional; ++i) {
        auto rep = std::make_unique<CRegexp>(mx == INT_MAX ? CRegexp::Star : CRegexp::Question);
        rep->child = e->child->clone();
        // With a minimum of 0 no mandatory copy exists, so the original operand is not built
        // itself. The first optional copy is tied to it by origin, and buildGroup() then files it
        // under the original's key. An operand that is a copy already passes on its own origin.
        if (mn == 0 && i == 0)
            rep->child->origin = e->child->origin ? e->child->origin : e->child.get();
        out.push_back(rep.get());
        m_owned.push_back(std::move(rep));
    }
}

// Appends one item per unit for a literal and one item for any other atom. The item borrows the
// character set by pointer, so the tree must live until the masks are built.
void CBuilder::addItems(const CRegexp &e, std::vector<SCharItem> &items)
{
    if (e.kind == CRegexp::Literal) {
        const size_t need = items.size() + size_t(e.text.size());
        // Grows at least to double the capacity. Reserving only what is needed would copy the
        // whole list again for each of many short literals.
        if (need > items.capacity())
            items.reserve(std::max(need, items.capacity() * 2));
        for (char16_t u : e.text) {
            SCharItem it;
            it.kind = SCharItem::Char;
            it.ch = u;
            it.folded = foldChar(u, m_flags);
            items.push_back(it);
        }
        return;
    }
    SCharItem it;
    it.kind = e.kind;  // the atom kinds 3..14 are the item kinds
    it.charset = e.charset.get();
    items.push_back(it);
}

// Spells the sequence out by keeping a list of paths: an atom is appended to each path, and a
// group replaces the list by every path joined with every choice. For a(b|c)(d|e) the paths grow
// from a to ab, ac and then to abd, abe, acd, ace, with items at 12. False means the pattern
// cannot be spelled out or is over a budget, and the output is then unfinished.
bool CBuilder::flatten(const CRegexSequence &seq, std::vector<std::vector<SCharItem>> &paths, size_t &items)
{
    // One empty path, not none: the atoms are appended to existing paths, and joining with a
    // group's choices multiplies by the number of paths.
    paths.assign(1, {});
    for (const auto &e : seq) {
        if (e->isCharAtom()) {
            for (auto &p : paths) {
                const size_t before = p.size();
                addItems(*e, p);
                items += p.size() - before;
            }
        } else if (e->kind == CRegexp::Group) {
            std::vector<std::vector<SCharItem>> choices;
            for (const CRegexSequence &alt : e->alternatives) {
                std::vector<std::vector<SCharItem>> sub;
                size_t subItems = 0;
                if (!flatten(alt, sub, subItems))
                    return false;
                // The choices keep the order of the alternatives, nested groups included.
                choices.insert(choices.end(), std::make_move_iterator(sub.begin()), std::make_move_iterator(sub.end()));
                if (choices.size() > kFlatSequenceBudget)
                    return false;
            }
            std::vector<std::vector<SCharItem>> next;
            // Joining changes the length of each path, so the total is counted anew from the
            // joined paths instead of being adjusted.
            items = 0;
            for (const auto &p : paths)
                for (const auto &c : choices) {
                    // Tested before the copy is made, so two long lists of choices cannot multiply
                    // far past the budget first.
                    if (next.size() >= kFlatSequenceBudget)
                        return false;
                    next.push_back(p);
                    next.back().insert(next.back().end(), c.begin(), c.end());
                    items += next.back().size();
                }
            paths = std::move(next);
        } else {
            // Repeats, anchors and look-arounds have no finite list of plain items here.
            return false;
        }
        if (items > kFlatItemBudget)
            return false;
    }
    return true;
}

// Joins the spelled-out paths into one item list and notes the length of each as a segment: the
// paths ab and c give the items a, b, c and the segments 2, 1. Null just means that the caller
// keeps its other way of scanning.
std::unique_ptr<CNFA_longStr> CBuilder::flatRun(const CRegexSequence &seq)
{
    std::vector<std::vector<SCharItem>> paths;
    size_t count = 0;
    if (!flatten(seq, paths, count) || paths.size() < 2)
        return nullptr;
    std::vector<SCharItem> items;
    std::vector<int> segs;
    for (const auto &p : paths) {
        // The alternatives automaton takes a first unit before it can accept, so a path without
        // items could not be found by it.
        if (p.empty())
            return nullptr;  // the empty text would match
        items.insert(items.end(), p.begin(), p.end());
        segs.push_back(int(p.size()));
    }
    auto masks = masksFor(items);
    // compile() calls this after it has asked tooLarge(), so masks over the budget cost only this
    // route here, not the pattern.
    if (m_tooLarge)
        return nullptr;
    return std::make_unique<CNFA_longStr>(segs, std::move(masks));
}

// Masks that match nothing, for a run of a pattern that is refused.
std::shared_ptr<SMaskTable> refusedMasks(size_t items)
{
    auto table = std::make_shared<SMaskTable>();
    // Rounds up to whole 64-bit words: 64 items take one word, 65 take two. At least one word is
    // kept, so a row can be read in the same way as in a real table.
    table->words = int(std::max<size_t>(1, (items + 63) / 64));
    table->storage.push_back(allocateMaskPage(size_t(256) * size_t(table->words)));
    table->defaultPage = table->storage.back().get();
    table->pages.fill(table->defaultPage);
    return table;
}

// Returns the table for the items, from the cache when an equal short run was built before. The
// key holds what an item matches: kind, unit, folded unit and the address of its set. The repeat
// is left out, as makeRun() hands it to the run itself. Set addresses are usable keys because the
// tree and m_owned keep the sets alive as long as the builder needs them.
std::shared_ptr<SMaskTable> CBuilder::masksFor(const std::vector<SCharItem> &items)
{
    const auto build = [&] {
        // After one refusal no further real table is built or measured. The estimate comes before
        // buildMaskTable(), so an oversized table is not allocated at all.
        if (m_tooLarge || maskTableClassBytes(items, m_flags, kMaskTableBudget) > kMaskTableBudget) {
            m_tooLarge = true;
            return refusedMasks(items.size());
        }
        return buildMaskTable(items, m_flags);
    };
    // A long run is not shared: copies of a repeated operand are short (the
    // repeat budget), and the key of a million items would cost as much as
    // the table.
    if (items.size() > kSharedMaskItems)
        return build();
    std::vector<std::tuple<uint8_t, char16_t, char16_t, const void *>> key;
    key.reserve(items.size());
    for (const SCharItem &it : items)
        key.emplace_back(it.kind, it.ch, it.folded, it.charset);
    auto at = m_masks.find(key);
    if (at == m_masks.end())
        at = m_masks.emplace(std::move(key), build()).first;
    return at->second;
}

// Turns the collected items into one run and empties the list, so that buildSequence() can go on
// collecting the next run in it. The repeats must be set before the list is cleared.
std::unique_ptr<CNFA> CBuilder::makeRun(std::vector<SCharItem> &items)
{
    auto masks = masksFor(items);
    auto run = std::make_unique<CNFA_longStr>(int(items.size()), masks);
    run->setRepeats(items);
    items.clear();
    return run;
}

// Builds a select node with one child per alternative, or with a single segmented run when the
// alternatives hold only atoms. A capturing group is numbered before its content is built, so
// numbers follow the order in which the groups open: in ((a)b) the outer one is 0 and the inner
// one 1.
std::unique_ptr<CNFA> CBuilder::buildGroup(const CRegexp &g, bool capturing)
{
    auto sel = std::make_unique<CNFA_select>();
    if (capturing) {
        // A copy made by expansion leads back to the group it was copied from. Without this the
        // copies of (a){3} would count as three groups.
        const CRegexp *key = g.origin ? g.origin : &g;
        auto it = m_groupIds.find(key);
        int id;
        if (it == m_groupIds.end()) {
            id = int(m_captures.size());
            m_groupIds[key] = id;
            m_captures.emplace_back();
            // Grows together with m_captures, so one number indexes both lists.
            m_parents.push_back(m_open.empty() ? -1 : m_open.back());
        } else {
            id = it->second;
        }
        // The node belongs to the automaton being returned. compile() later points the entries of
        // the main pattern at the matching nodes of the clone.
        m_captures[id].push_back(sel.get());
        m_open.push_back(id);
    }
    // Takes the number off m_open at both returns below. Groups inside have removed theirs by
    // then, so the last entry is this group's own.
    struct SClose {
        std::vector<int> &open;
        bool active;
        ~SClose()
        {
            if (active)
                open.pop_back();
        }
    } close{m_open, capturing};
    // Alternatives made only of character atoms become one run of segments.
    bool allAtoms = true;
    int nonEmpty = 0;
    for (const CRegexSequence &alt : g.alternatives) {
        if (!alt.empty())
            ++nonEmpty;
        for (const auto &e : alt)
            if (!e->isCharAtom())
                allAtoms = false;
    }
    // With fewer than two alternatives that have items there is nothing to join, and the general
    // way below builds a plain run or an empty group.
    if (allAtoms && nonEmpty >= 2) {
        std::vector<SCharItem> items;
        std::vector<int> segs;
        for (const CRegexSequence &alt : g.alternatives) {
            if (alt.empty()) {
                // An empty alternative makes no segment; the flag on the select node stands for
                // it. So (ab|c|) gives the items a, b, c, the segments 2, 1 and hasEmpty.
                sel->hasEmpty = true;
                continue;
            }
            const size_t before = items.size();
            for (const auto &e : alt)
                addItems(*e, items);
            segs.push_back(int(items.size() - before));
        }
        auto masks = masksFor(items);
        sel->children.push_back(std::make_unique<CNFA_longStr>(segs, masks));
        return sel;
    }
    for (const CRegexSequence &alt : g.alternatives) {
        auto node = buildSequence(alt);
        if (node)
            sel->children.push_back(std::move(node));
        else
            sel->hasEmpty = true;  // an empty alternative matches the empty string
    }
    return sel;
}

// Builds the node for an element that cannot join a run. Null tells buildSequence() to leave the
// element out, which happens for a quantifier whose operand built no node.
std::unique_ptr<CNFA> CBuilder::buildNonAtom(const CRegexp &e)
{
    switch (e.kind) {
    case CRegexp::LineStart:
        return std::make_unique<CNFA_begLine>();
    case CRegexp::LineEnd:
        return std::make_unique<CNFA_endLine>();
    case CRegexp::WordStart:
        return std::make_unique<CNFA_begWord>();
    case CRegexp::WordEnd:
        return std::make_unique<CNFA_endWord>();
    case CRegexp::Group:
        return buildGroup(e, e.flag == 0);
    case CRegexp::LookAhead:
    case CRegexp::NegLookAhead:
    case CRegexp::LookBehind:
    case CRegexp::NegLookBehind:
        return buildGroup(e, true);
    case CRegexp::Star:
    case CRegexp::Plus:
    case CRegexp::Question: {
        auto child = buildOne(*e.child);
        if (!child)
            return nullptr;
        if (e.kind == CRegexp::Star)
            return std::make_unique<CNFA_star>(std::move(child));
        if (e.kind == CRegexp::Plus)
            return std::make_unique<CNFA_plus>(std::move(child));
        return std::make_unique<CNFA_question>(std::move(child));
    }
    default:
        return nullptr;
    }
}

// Expands counted repeats first, then gathers neighbouring atoms into runs and puts other nodes
// between them. ab*c(d|e)f becomes the run a b* c, a select node and the run f. Long runs matter
// because the quick routes work on runs, not on chains of small nodes.
std::unique_ptr<CNFA> CBuilder::buildSequence(const std::vector<const CRegexp *> &input)
{
    std::vector<const CRegexp *> elems;
    for (const CRegexp *e : input)
        expand(e, elems);
    std::vector<std::unique_ptr<CNFA>> nodes;
    std::vector<SCharItem> items;
    for (const CRegexp *e : elems) {
        if (e->isCharAtom()) {
            addItems(*e, items);
            continue;
        }
        // *, + and ? over one character join the run as a repeating item;
        // so do nested ones (x**, x+*, x?+ ...), as the one repeat they make
        // together: each would step a node of its own at every unit.
        if (isQuantifier(*e) && e->child) {
            int kind = e->kind;
            const CRegexp *c = e->child.get();
            for (; isQuantifier(*c) && c->child; c = c->child.get())
                kind = kind == c->kind && kind != CRegexp::Star ? kind : int(CRegexp::Star);
            // A literal of several units cannot join the run with a repeat: the mark goes on the
            // last item only, so a repeated "ab" would repeat just the b.
            if (c->isCharAtom() && (c->kind != CRegexp::Literal || c->text.size() == 1)) {
                addItems(*c, items);
                items.back().repeat = kind == CRegexp::Star ? '*' : kind == CRegexp::Plus ? '+' : '?';
                continue;
            }
        }
        // The run collected so far stands before this element in the pattern, so it has to become
        // a node first.
        if (!items.empty())
            nodes.push_back(makeRun(items));
        auto node = buildNonAtom(*e);
        if (node)
            nodes.push_back(std::move(node));
    }
    if (!items.empty())
        nodes.push_back(makeRun(items));
    if (nodes.empty())
        return nullptr;
    // A single node goes back without a connect node around it. soleRun() depends on that to see
    // that a run is the whole pattern.
    if (nodes.size() == 1)
        return std::move(nodes.front());
    auto conn = std::make_unique<CNFA_connect>();
    conn->children = std::move(nodes);
    return conn;
}

// Collects the select nodes of a clone in the same order as the original's.
void collectSelects(CNFA *n, std::vector<CNFA_select *> &out)
{
    // Lists a select node before those inside it and visits children in order. compile() pairs the
    // lists of the automaton and its clone by index, so the order must depend on the structure
    // alone.
    switch (n->kind) {
    case CNFA::Connect:
        for (auto &c : static_cast<CNFA_connect *>(n)->children)
            collectSelects(c.get(), out);
        break;
    case CNFA::Select:
        out.push_back(static_cast<CNFA_select *>(n));
        for (auto &c : static_cast<CNFA_select *>(n)->children)
            collectSelects(c.get(), out);
        break;
    case CNFA::Star:
    case CNFA::Plus:
    case CNFA::Question:
        collectSelects(static_cast<CNFA_repeat *>(n)->child.get(), out);
        break;
    default:
        break;
    }
}

// Whether some part of the automaton answers `leaf`: sequences,
// alternatives and repeats are walked, any other node is asked.
template <typename Leaf> bool anyPart(const CNFA &n, Leaf leaf)
{
    // A repeat is walked although it may match nothing, so the answer tells what a match could
    // involve, not what it must.
    switch (n.kind) {
    case CNFA::Connect:
        for (const auto &c : static_cast<const CNFA_connect &>(n).children)
            if (anyPart(*c, leaf))
                return true;
        return false;
    case CNFA::Select:
        for (const auto &c : static_cast<const CNFA_select &>(n).children)
            if (anyPart(*c, leaf))
                return true;
        return false;
    case CNFA::Star:
    case CNFA::Plus:
    case CNFA::Question:
        return anyPart(*static_cast<const CNFA_repeat &>(n).child, leaf);
    default:
        return leaf(n);
    }
}

// Whether a match of the automaton can take a CR or an LF.
bool takesNewline(const CNFA &n)
{
    // An anchor takes no text, a run is looked up in its masks, and whatever cannot be judged
    // counts as yes. A wrong no would make the look-ahead run stop at a line end that its body can
    // cross, while a needless yes only makes it longer.
    return anyPart(n, [](const CNFA &part) {
        switch (part.kind) {
        case CNFA::Anchor:
            return false;
        case CNFA::LongStr: {
            const auto &run = static_cast<const CNFA_longStr &>(part);
            if (!run.masks)
                return true;
            for (const ZUnit u : {ZUnit(10), ZUnit(13)}) {
                // A set bit in the row of CR or LF means that some item takes that unit, a negated
                // set such as [^a] for instance.
                const uint64_t *row = run.masks->row(u);
                for (int w = 0; w < run.masks->words; ++w)
                    if (row[w])
                        return true;
            }
            return false;
        }
        default:
            return true;
        }
    });
}

// Whether the automaton holds a zero-width condition (line or word start
// or end).
bool hasAnchor(const CNFA &n)
{
    return anyPart(n, [](const CNFA &part) { return part.kind != CNFA::LongStr; });
}

// Counts how many u stand directly before p. compile() asks whether the backslashes before a sign
// are even in number: in \\$ there are two, so the $ is an anchor; in \$ there is one, so it is a
// plain character.
int countUnitsBefore(const ZUnit *p, const ZUnit *begin, char16_t u)
{
    int k = 0;
    while (p > begin && p[-1] == u) {
        --p;
        ++k;
    }
    return k;
}

// With width-insensitive matching a half-width kana and a voicing mark after
// it are one step of two units. A run none of whose items takes a half-width
// kana, a mark or a kana they combine into only ever matches one-unit steps
// and cannot start inside such a pair, so its scans may read unit by unit.
bool stepsStaySingle(const SMaskTable &mt)
{
    // A unit is untaken when no item has its bit in the row of that unit, over all words of the
    // row.
    auto untaken = [&](char16_t u) {
        const uint64_t *row = mt.row(u);
        for (int j = 0; j < mt.words; ++j)
            if (row[j])
                return false;
        return true;
    };
    for (int h = 0xFF61; h <= 0xFF9F; ++h) {
        if (!untaken(char16_t(h)))
            return false;
        // Also asks about the kana that the pair folds to. The half-width KA may have an empty row
        // while the run takes the full-width GA, which that KA and a voicing mark make together in
        // one step of two units. A result of 0 means the pair does not combine.
        for (char16_t mark : {char16_t(0xFF9E), char16_t(0xFF9F)})
            if (const char16_t v = voicedKana(halfKanaToFull(char16_t(h)), mark); v && !untaken(v))
                return false;
    }
    return true;
}

}  // namespace

CRegexProgram::CRegexProgram() = default;

// Finds the units a match can begin with, as a bitmap of 65536 bits: unit 65 is bit 1 of word 1.
// canSkip tells whether a scan without live threads may jump to the next such unit. It must run
// again whenever main changes.
void CRegexProgram::computeFirstSet()
{
    canSkip = false;
    firstSet.assign(1024, 0);
    firstRanges = SUnitRanges();
    firstTest = SUnitTest();
    if (!main)
        return;
    canSkip = !main->firstUnits(firstSet);
    // With width folding the first step of a match may be a half-width kana and its mark, read as
    // one other unit. All half-width kana are therefore kept as possible beginnings, so that the
    // jump does not pass over such a pair.
    if (flags & FlagIgnoreWidth)
        for (int u = 0xFF61; u <= 0xFF9F; ++u)
            firstSet[u >> 6] |= uint64_t(1) << (u & 63);
    // Without ranges skipToFirst() reads the bitmap unit by unit, and the word-run search in
    // lastMatchBefore() steps back one position at a time.
    if (canSkip)
        unitRangesFromBitmap(firstSet, firstRanges);
    firstTest = unitTestOf(firstRanges);
}

// Moves p to the next unit that can begin a match. The units passed over are not fed to the
// automaton, so a scan may call this only while no thread is alive and canSkip is set.
const ZUnit *CRegexProgram::skipToFirst(const ZUnit *p, const ZUnit *e) const
{
    const uint64_t *bits = firstSet.data();
    auto in = [bits](ZUnit u) { return (bits[u >> 6] & (uint64_t(1) << (u & 63))) != 0; };
    if (firstRanges.count) {
        // a start is often close by (the next word): look at a few units first
        for (const ZUnit *near = std::min(e, p + 4); p < near; ++p)
            if (in(*p))
                return p;
        return findUnitInRanges(p, e, firstRanges, &firstTest);
    }
    while (p < e && !in(*p))
        ++p;
    return p;
}

// The one run that is the whole pattern (alone or as the only alternative of
// a group), when no group needs keeping; null otherwise.
const CNFA_longStr *CRegexProgram::soleRun() const
{
    if (!mainCheck || ((flags & FlagKeepGroups) && !captureGroups.empty()))
        return nullptr;
    const CNFA *node = mainCheck.get();
    if (node->kind == CNFA::Select) {
        const auto *sel = static_cast<const CNFA_select *>(node);
        // A select node with an empty alternative also accepts the empty text, which its run alone
        // does not show. Reporting the run as the whole pattern would lose those matches.
        if (sel->hasEmpty || sel->children.size() != 1)
            return nullptr;
        node = sel->children[0].get();
    }
    return node->kind == CNFA::LongStr ? static_cast<const CNFA_longStr *>(node) : nullptr;
}

// Decides whether the whole pattern is one run of at most 64 items that can be stepped in a single
// machine word, and looks for rare items to pick candidate starts by. The members are reset first
// because of the early returns, and a pointer left from an earlier pattern must not survive.
void CRegexProgram::prepareRun()
{
    m_run = nullptr;
    prepareWordRun();
    m_requiredOffset = -1;
    m_lastRanges = SUnitRanges();
    m_lastTest = SUnitTest();
    m_pair = SUnitPair();
    // Set before the first return, since resolveCandidate() and backwardPassStart() read them on
    // the general route too.
    m_minSteps = mainCheck ? mainCheck->minSteps() : 0;
    m_maxSteps = mainCheck ? mainCheck->maxSteps() : 0;
    // The routines for m_run do not test start or end conditions, so a pattern with look-arounds
    // or word limits must not get one.
    if (!fastScans || lookBehind || lookAhead || wordStart || wordEnd)
        return;
    const CNFA_longStr *run = soleRun();
    // One word of state, one segment and no item that may be left out: then a thread moves by a
    // plain shift, or stays on a looping item.
    if (!run || run->multi || !run->optional.empty() || run->words != 1 || run->n < 1)
        return;
    // These routines read one unit per step, so a half-width kana and its mark would be split in
    // two.
    if ((flags & FlagIgnoreWidth) && !stepsStaySingle(*run->masks))
        return;
    m_run = run;
    // The units the last item takes. Going backward, a match can only begin to form at one of
    // them, and runLastMatch() jumps between them.
    run->masks->rangesWithBit(run->n - 1, m_lastRanges);
    m_lastTest = unitTestOf(m_lastRanges);
    // The two rarest items of one to four units (a letter in both cases and
    // widths) among those at a fixed offset from the start (up to and
    // including the first repeating item).
    struct SPick {
        // A score of INT_MAX and an offset of -1 mean that no item was picked. An item that takes
        // no unit or more than four keeps that score, so the comparisons below never choose it.
        int score = INT_MAX;
        int offset = -1;
        SUnitRanges set;
    } best, second;
    for (int i = 0; i < run->n && i < 16; ++i) {
        // Only whether there are one to four units matters: the count stops
        // past that.
        char16_t units[4];
        const int count = run->masks->unitsWithBit(i, units, 4);
        SPick pick;
        pick.offset = i;
        if (count >= 1 && count <= 4) {
            CUnitRangeCollector ranges;
            pick.score = 0;
            for (int k = 0; k < count; ++k) {
                ranges.add(units[k], units[k]);
                // An item is as common as the commonest unit it takes, as any one of them makes a
                // candidate.
                pick.score = std::max(pick.score, unitCommonness(units[k]));
            }
            ranges.finish(pick.set);
        }
        if (pick.score < best.score) {
            second = best;
            best = pick;
        } else if (pick.score < second.score) {
            second = pick;
        }
        // Behind a looping item the distance from the start varies. In ab+c the a is at 0 and the
        // first b at 1, but the c may be at 2 or anywhere later, so the search stops after the b.
        if ((run->loops[0] >> i) & 1)
            break;
    }
    // Items of many units hit too often to pick candidates by.
    if (best.offset >= 0 && best.score < 1000) {
        // A value of 0 or more is the sign for the searches that m_pair is filled and may be used.
        m_requiredOffset = best.offset;
        m_pair.a = best.set;
        m_pair.offA = best.offset;
        // With one usable item the pair names it twice, so the pair scan works as a search for
        // that item alone.
        m_pair.b = second.offset >= 0 ? second.set : best.set;
        m_pair.offB = second.offset >= 0 ? second.offset : best.offset;
        m_pair.prepare();
    }
}

// Patterns that are one group of plain alternatives (no empty alternative,
// no repeats inside, no look-arounds, groups not kept, no two-unit steps of
// width folding) search through the alternatives automaton.
void CRegexProgram::prepareSegmentDfa()
{
    // Must run after prepareRun(), as it steps back when m_run or the long word run already serves
    // the pattern. If build() refuses the alternatives, the scans keep to the general automaton.
    m_useDfa = false;
    m_dfa.clear();
    if (!fastScans || m_run || m_wordRunForward || lookBehind || lookAhead)
        return;
    const CNFA_longStr *run = soleRun();
    if (!run || ((flags & FlagIgnoreWidth) && !stepsStaySingle(*run->masks)))
        return;
    m_useDfa = m_dfa.build(*run);
}

// The end of the longest alternative from p (state: after the unit at p)
// whose end meets the end condition, or null.
const ZUnit *CRegexProgram::dfaLongest(const ZUnit *p, int state, const ZUnit *s, const ZUnit *e)
{
    // Goes on after an accepted end, because a longer alternative may still follow. For ab|abcd on
    // "abcx" the end after ab is noted, c keeps a state alive, x gives state 0, and the noted end
    // is returned. Only an end that meets the end condition is noted.
    const ZUnit *best = nullptr;
    for (const ZUnit *q = p + 1;; ++q) {
        if (m_dfa.accepts(state) && (!wordEnd || endCondition(q, s, e)))
            best = q;
        if (q >= e || !(state = m_dfa.next(state, *q)))
            return best;
    }
}

// Tries the starts from left to right, so the first one with an end is the leftmost match, and
// dfaLongest() gives its longest end. An empty match cannot arise, since a unit at p is needed.
const ZUnit *CRegexProgram::dfaFindForward(const ZUnit *s, const ZUnit *e, const ZUnit *from)
{
    for (const ZUnit *p = from; p < e; ++p) {
        const int state = m_dfa.first(*p);
        // State 0 means that no alternative begins with this unit. This test is a lookup and drops
        // most positions of ordinary text before the start condition is asked.
        if (!state || (wordStart && !startCondition(p, s, e)))
            continue;
        if (const ZUnit *end = dfaLongest(p, state, s, e)) {
            matchBegin = p;
            matchEnd = end;
            extractCaptures(s, e, p, true);
            return p;
        }
    }
    return nullptr;
}

// Tries the starts from the right, so the first with an end is the last match. A start lies below
// limit, while its end may go as far as last.
const ZUnit *CRegexProgram::dfaLastMatch(const ZUnit *first, const ZUnit *last, const ZUnit *limit,
                                         const ZUnit *minStart)
{
    const ZUnit *lo = std::max(first, minStart);
    // Counts an index down to -1 rather than moving a pointer before lo. With lo at 0, last at 8
    // and limit at 10 the first start tried is 7.
    for (ptrdiff_t i = std::min(limit, last) - lo - 1; i >= 0; --i) {
        const ZUnit *p = lo + i;
        const int state = m_dfa.first(*p);
        if (!state || (wordStart && !startCondition(p, first, last)))
            continue;
        if (const ZUnit *end = dfaLongest(p, state, first, last)) {
            matchBegin = p;
            matchEnd = end;
            extractCaptures(first, last, p, true);
            return p;
        }
    }
    return nullptr;
}

// Recognises a run of fixed length that has to begin at a word start, by "\<" in the pattern or by
// the word-start flag. Such a run can be compared unit by unit at the few positions that qualify.
// Width folding is shut out, because item i must be the unit at distance i.
void CRegexProgram::prepareWordRun()
{
    m_wordRun = nullptr;
    m_wordRunBeg = m_wordRunEnd = m_wordRunForward = false;
    if (!fastScans || !main || lookBehind || lookAhead || (flags & FlagIgnoreWidth))
        return;
    const CNFA_longStr *run = soleRun();
    bool beg = false, end = false;
    if (!run && main->kind == CNFA::Connect) {
        // "\<" run, or "\<" run "\>".
        const auto &c = static_cast<const CNFA_connect *>(main.get())->children;
        // Tells whether child i exists and is the given anchor. The shapes accepted below hold
        // just anchors and a run, so there is no group whose text could be lost.
        auto isAnchor = [&](size_t i, CNFA_anchor::Cond cond) {
            return i < c.size() && c[i]->kind == CNFA::Anchor
                   && static_cast<const CNFA_anchor *>(c[i].get())->cond == cond;
        };
        if ((c.size() == 2 || c.size() == 3) && isAnchor(0, CNFA_anchor::BegWord) && c[1]->kind == CNFA::LongStr
            && (c.size() == 2 || isAnchor(2, CNFA_anchor::EndWord))) {
            run = static_cast<const CNFA_longStr *>(c[1].get());
            beg = true;
            end = c.size() == 3;
        }
    }
    // Looping or optional items would make the length vary, and wordRunMatch() relies on the end
    // being n units after the start.
    if (!run || !(beg || wordStart) || run->multi || !run->optional.empty() || run->n < 1
        || !std::all_of(run->loops.begin(), run->loops.end(), [](uint64_t l) { return l == 0; }))
        return;
    m_wordRun = run;
    m_wordRunBeg = beg;
    m_wordRunEnd = end;
    // Forward, the direct comparison serves runs that need more than one word of state.
    // lastMatchBefore() uses m_wordRun at any length.
    m_wordRunForward = run->n > 64;
}

// Compares the run with the text at q and returns the end, or null. The word tests come first as
// they are cheap and reject most positions. work grows by the units compared, a failing one
// included, so that the caller can keep to its budget.
const ZUnit *CRegexProgram::wordRunMatch(const ZUnit *q, const ZUnit *s, const ZUnit *e, long &work)
{
    const int n = m_wordRun->n;
    // Also ensures that q points at a unit before it is read below, since n is at least 1.
    if (e - q < n || (wordStart && !startCondition(q, s, e)))
        return nullptr;
    if (m_wordRunBeg && ((q > s && isRegexWordUnit(q[-1])) || !isRegexWordUnit(*q)))
        return nullptr;
    const SMaskTable &mt = *m_wordRun->masks;
    // Item i has its bit in word i / 64 of a row: item 70 is bit 6 of word 1.
    for (int i = 0; i < n; ++i)
        if (!((mt.row(q[i])[i >> 6] >> (i & 63)) & 1)) {
            work += i + 1;
            return nullptr;
        }
    work += n;
    const ZUnit *end = q + n;
    if (m_wordRunEnd && (!isRegexWordUnit(end[-1]) || (end < e && isRegexWordUnit(*end))))
        return nullptr;
    if (wordEnd && !endCondition(end, s, e))
        return nullptr;
    return end;
}

// The first match of the run through the candidate starts of the pair scan:
// true when that decided the search (matchBegin set, or null for none). Past
// the budget of confirmation work, false with from moved to the first start
// not yet tried, for the linear scan to go on.
bool CRegexProgram::runFindForward(const ZUnit *&from, const ZUnit *e)
{
    // The pair scan returns candidates from left to right, so the first that confirms is the
    // leftmost match. The groups are left to the caller, which has the start of the range that
    // extractCaptures() needs.
    const ZUnit *start = from;
    long work = 0;
    for (const ZUnit *q = from;;) {
        q = findUnitPair(q, e, e, m_pair);
        if (!q)
            return true;
        long w = 0;
        if (const ZUnit *end = runConfirm(q, e, false, w)) {
            matchBegin = q;
            matchEnd = end;
            return true;
        }
        work += w;
        ++q;
        // Allows about four confirmed units per position passed: 100 positions on, the limit is
        // 656. Text in which each candidate matches far before it fails would otherwise take time
        // in the square of its length.
        if (work > 4 * long(q - start) + 256) {
            from = q;
            return false;
        }
    }
}

// The longest match of the run from q (null when none), the units stepped in work.
const ZUnit *CRegexProgram::runConfirm(const ZUnit *q, const ZUnit *e, bool requireEnd, long &work) const
{
    const SMaskTable &mt = *m_run->masks;
    const uint64_t acc = m_run->lastBit, loops = m_run->loops[0];
    const ZUnit *found = nullptr;
    // A thread enters at item 0 for the first unit only, so just a match that begins at q is
    // followed. For ab+ on "abbc" the state goes 1, 2, 2, 0, and found moves to the end after each
    // b, which leaves the longest match.
    uint64_t st = 0, in = 1;
    const ZUnit *r = q;
    while (r < e) {
        st = ((st << 1) | in | (st & loops)) & mt.row(*r)[0];
        in = 0;
        ++r;
        if (!st)
            break;
        if ((st & acc) && (!requireEnd || r == e))
            found = r;
    }
    work = long(r - q);
    return found;
}

// Gives the position from which a backward pass has to begin. A match that starts below limit ends
// at most its longest length after it: with 5 steps at most and limit at 100 the pass may begin at
// 105, or at 110 when width folding lets a step take two units. Without a bound it begins at last.
const ZUnit *CRegexProgram::backwardPassStart(const ZUnit *last, const ZUnit *limit) const
{
    if (lookAhead || !mainCheck || m_maxSteps == INT_MAX)
        return last;
    const long long units = (long long)m_maxSteps * ((flags & FlagIgnoreWidth) ? 2 : 1);
    return last - limit > units ? limit + units : last;
}

// The last match of a line for the run: when an item of one or two units sits
// at a fixed offset, its occurrences from the right give the candidate
// starts; a budget of confirmation work keeps that linear, and past it (and
// without such an item) one backward pass finds the starts.
const ZUnit *CRegexProgram::runLastMatch(const ZUnit *first, const ZUnit *last, const ZUnit *limit,
                                         const ZUnit *minStart)
{
    const ZUnit *lo = std::max(first, minStart);
    auto found = [&](const ZUnit *b, const ZUnit *end) {
        matchBegin = b;
        matchEnd = end;
        extractCaptures(first, last, b, true);
        return b;
    };
    if (m_requiredOffset >= 0) {
        // For a line of 100 units this allows 464 units of confirmation work before the backward
        // pass takes over.
        long budget = 4 * long(last - first) + 64;
        const ZUnit *hi = limit;
        for (;;) {
            const ZUnit *q = hi > lo ? findLastUnitPair(lo, hi, last, m_pair) : nullptr;
            if (!q)
                return nullptr;
            long work = 0;
            if (const ZUnit *end = runConfirm(q, last, false, work))
                return found(q, end);
            budget -= work;
            // The pass below begins afresh from the right. It may meet starts that failed here,
            // and they simply fail again.
            if (budget < 0)
                break;
            hi = q;
        }
    }
    const SMaskTable &mt = *m_run->masks;
    const uint64_t acc = m_run->lastBit, loops = m_run->loops[0];
    // Bit i says that the text from p on fits the run from item i on. The last item may enter at
    // every position, and bit 0 means that a match can start at p. The pass does not know which
    // end belongs to it, so runConfirm() finds the longest one.
    uint64_t st = 0;
    const ZUnit *p = backwardPassStart(last, limit);
    for (;;) {
        if ((st & 1) && p < limit && p >= lo) {
            long work = 0;
            if (const ZUnit *end = runConfirm(p, last, false, work))
                return found(p, end);
        }
        if (p <= lo)
            return nullptr;
        // With no thread alive, nothing can form before the next unit that the last item takes. p
        // is set just behind that unit, so the step below reads it.
        if (!st && m_lastRanges.count) {
            const ZUnit *r = findLastUnitInRanges(lo, p, m_lastRanges, &m_lastTest);
            if (!r)
                return nullptr;
            p = r + 1;
        }
        st = ((st >> 1) | acc | (st & loops)) & mt.row(p[-1])[0];
        --p;
    }
}

CRegexProgram::~CRegexProgram() = default;

// Drops the automata and all that was derived from them. flags, wordStart, wordEnd and the pattern
// text stay, since compile() sets the first three before it calls this.
void CRegexProgram::clear()
{
    main.reset();
    mainCheck.reset();
    lookBehind.reset();
    lookAhead.reset();
    m_behindByRun = false;
    m_behind = SBehindMemo();
    m_aheadByRun = false;
    m_aheadWithinLine = false;
    m_aheadAnchored = false;
    m_ahead = SAheadMemo();
    // The lists hold bare pointers into the automata released above, so they must go with them.
    captureGroups.clear();
    captureParents.clear();
    mainGroupCount = 0;
    groupCount = 0;
    lineEndOnly = false;
    anchorStart = anchorEnd = false;
    endAnchoredOnly = false;
    // m_run and m_wordRun point at nodes inside main or mainCheck and must not outlive them.
    m_run = nullptr;
    m_wordRun = nullptr;
    m_wordRunForward = false;
    m_requiredOffset = -1;
    m_useDfa = false;
    m_dfa.clear();
}

int CRegexProgram::maskPagesAllocated() const
{
    // Only meaningful for a single run.
    if (main && main->kind == CNFA::LongStr)
        return static_cast<CNFA_longStr *>(main.get())->masks->allocatedPages();
    return 0;
}

// Cuts the outer anchors off the text, parses the rest, builds the automata, refuses what is too
// large, then makes the confirming clone and the search aids. The anchors are kept as flags
// because the anchored scans walk line by line and need no node for them.
bool CRegexProgram::compile(const char16_t *text, int length, uint32_t fl, int &errorCode, QString &errorText)
{
    flags = fl;
    wordStart = fl & FlagWordStart;
    wordEnd = fl & FlagWordEnd;
    std::u16string pat(text, text + std::max(0, length));
    // A final "\n" also matches CR LF.
    if (pat.size() >= 2 && pat[pat.size() - 1] == u'n' && pat[pat.size() - 2] == u'\\') {
        // Counts the backslashes before the one of the final "\n". An even number means that this
        // one starts an escape; after an odd number it is itself escaped, and the n is a plain
        // letter.
        const int k = countUnitsBefore(pat.data() + pat.size() - 2, pat.data(), u'\\');
        if (k % 2 == 0) {
            pat.resize(pat.size() - 2);
            pat += u"\\r?\\n";
        }
    }
    // Has to come before the anchors are read, because it resets anchorStart and anchorEnd.
    clear();
    if (!pat.empty() && pat.front() == u'^') {
        anchorStart = true;
        pat.erase(0, 1);
    }
    if (!pat.empty() && pat.back() == u'$') {
        const int k = countUnitsBefore(pat.data() + pat.size() - 1, pat.data(), u'\\');
        if (k % 2 == 0) {
            anchorEnd = true;
            // "$" and "^$" need no automaton. endAnchoredOnly tells them apart: it is set for "$"
            // alone.
            if (pat.size() == 1) {
                pat.clear();
                lineEndOnly = true;
                patternLength = 0;
                compiledPattern.clear();
                endAnchoredOnly = !anchorStart;
                if (wordStart) {
                    lineEndOnly = false;
                    return false;
                }
                return true;
            }
            pat.pop_back();
        }
    }
    endAnchoredOnly = anchorEnd && !anchorStart;
    patternLength = int(pat.size());
    compiledPattern = pat;

    CRegexLexer lexer(pat.data(), pat.data() + pat.size(), fl);
    SRegexParseResult res = parseRegex(lexer, anchorStart || wordStart, anchorEnd || wordEnd);
    if (res.errorCode) {
        errorCode = res.errorCode;
        errorText = res.errorText;
        return false;
    }
    if (!anchorStart)
        rewriteLineStartEdges(res.main);
    if (!anchorEnd)
        rewriteLineEndEdges(res.main);
    if (res.lookBehind)
        rewriteGroupStart(*res.lookBehind);
    if (res.lookAhead)
        rewriteGroupEnd(*res.lookAhead);

    CBuilder builder(fl, captureGroups, captureParents);
    main = builder.buildSequence(res.main);
    // The main sequence is built first, so its groups have the lowest numbers. Numbers from here
    // on belong to groups in look-arounds, and extractCaptures() passes over them.
    mainGroupCount = int(captureGroups.size());
    if (res.lookBehind) {
        lookBehind = builder.buildGroup(*res.lookBehind, true);
        lookBehindPositive = res.lookBehindPositive;
        // A body of a few units costs little per position backward; a longer
        // one is run forward once per search.
        constexpr int kShortBehind = 32;
        // The run over the text steps unit by unit, so it is not used with width folding, where a
        // step can take two.
        m_behindByRun = lookBehind && fastScans && !(fl & FlagIgnoreWidth) && lookBehind->maxSteps() > kShortBehind;
        if (m_behindByRun)
            m_behind.run = lookBehind->clone();
    }
    if (res.lookAhead) {
        lookAhead = builder.buildGroup(*res.lookAhead, true);
        lookAheadPositive = res.lookAheadPositive;
        // As the look-behind: a long or unbounded body (.*x) is run
        // backward once per search, not forward from every candidate.
        constexpr int kShortAhead = 32;
        m_aheadByRun = lookAhead && fastScans && !(fl & FlagIgnoreWidth) && lookAhead->maxSteps() > kShortAhead;
        if (m_aheadByRun) {
            // A clone, because its threads must live on from one question to the next, while
            // lookAheadForward() resets and uses lookAhead in between.
            m_ahead.run = lookAhead->clone();
            m_aheadWithinLine = !takesNewline(*lookAhead);
            m_aheadAnchored = hasAnchor(*lookAhead);
        }
    }
    // Asked when the main sequence and both look-arounds are built, as each of them can pass a
    // limit. clear() then removes the unfinished automata. Code 12 lies outside the parser's 1 to
    // 11.
    if (builder.tooLarge()) {
        clear();
        errorCode = 12;
        errorText = QStringLiteral("{min,max} の繰り返し回数が大きすぎます。");
        return false;
    }
    if (main) {
        // The check copy carries the capture lists: the scan copy never tracks.
        std::vector<CNFA_select *> orig, copy;
        collectSelects(main.get(), orig);
        mainCheck = main->clone();
        collectSelects(mainCheck.get(), copy);
        std::map<CNFA_select *, CNFA_select *> remap;
        // The clone has the same structure, so equal places in the two lists are the same group.
        for (size_t i = 0; i < orig.size() && i < copy.size(); ++i)
            remap[orig[i]] = copy[i];
        for (int g = 0; g < mainGroupCount; ++g)
            for (CNFA_select *&s : captureGroups[g]) {
                // Only the groups of the main sequence move over to the clone. Those of
                // look-arounds keep pointing into lookBehind and lookAhead, which are not cloned
                // into mainCheck.
                s = remap[s];
                s->recording = (fl & FlagKeepGroups) != 0;
            }
    }
    // The order counts: prepareRun() looks at the finished clone, and prepareSegmentDfa() looks at
    // what prepareRun() chose.
    computeFirstSet();
    prepareRun();
    prepareSegmentDfa();
    // A finite pattern that is no plain group of alternatives: its
    // sequences spelled out give the alternatives automaton of the scans
    // (the groups are still taken from the pattern's own automaton).
    if (main && !m_run && !m_wordRunForward && !m_useDfa && fastScans && !lookBehind && !lookAhead && !anchorStart
        && !anchorEnd && !((fl & FlagKeepGroups) && !captureGroups.empty())) {
        // (a|b)c, for example, is a select node and a run; spelled out it is the two alternatives
        // ac and bc, which one automaton can search together. The plain automaton stays the
        // fallback if spelling out or building fails.
        if (const auto flat = builder.flatRun(res.main))
            if (!(fl & FlagIgnoreWidth) || stepsStaySingle(*flat->masks))
                m_useDfa = m_dfa.build(*flat);
    }
    return true;
}

// True when each unit stands for itself, so that compileLiteral() may skip the parser. Control of
// lines, surrogates, NUL and units with a meaning in patterns are left to compile(), as is an
// empty text.
bool CRegexProgram::isLiteralText(const char16_t *text, int length, uint32_t fl)
{
    if (!text || length <= 0)
        return false;
    // The search length leaves out the closing NUL of the array; NUL itself is tested on its own.
    static const char16_t meta[] = u".[]*+?{}|^$\\()";
    for (int i = 0; i < length; ++i) {
        const char16_t u = text[i];
        if (u == 0 || u == u'\r' || u == u'\n' || (u >= 0xD800 && u <= 0xDFFF)
            || std::char_traits<char16_t>::find(meta, sizeof(meta) / sizeof(char16_t) - 1, u))
            return false;
        // With width folding such a unit can combine with a mark after it, and then one unit would
        // no longer be one item.
        if ((fl & FlagIgnoreWidth) && u >= 0xFF61 && u <= 0xFF9F)
            return false;
    }
    return true;
}

// Builds the program for a plain text without lexer and parser. When the text is not literal it
// returns false before it has changed anything, so the program still holds its former pattern.
bool CRegexProgram::compileLiteral(const char16_t *text, int length, uint32_t fl)
{
    if (!isLiteralText(text, length, fl))
        return false;
    // What compile() does for one literal run: no anchors, groups or
    // look-arounds; the items are the run's units.
    flags = fl;
    wordStart = fl & FlagWordStart;
    wordEnd = fl & FlagWordEnd;
    clear();
    endAnchoredOnly = false;
    patternLength = length;
    compiledPattern.assign(text, text + length);
    std::vector<SCharItem> items(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        items[size_t(i)].kind = SCharItem::Char;
        items[size_t(i)].ch = text[i];
        items[size_t(i)].folded = foldChar(text[i], fl);
    }
    auto run = std::make_unique<CNFA_longStr>(length, buildMaskTable(items, fl));
    run->setRepeats(items);
    main = std::move(run);
    mainGroupCount = 0;
    mainCheck = main->clone();
    computeFirstSet();
    prepareRun();
    prepareSegmentDfa();
    return true;
}

// Builds a program from ready items, for use with scanItems(). An empty list leaves main null, and
// scanItems() then finds nothing. No repeats are set, which scanItems() relies on when it steps
// the run without loops.
void CRegexProgram::buildItems(const std::vector<SCharItem> &items, uint32_t fl)
{
    clear();
    flags = fl;
    wordStart = fl & FlagWordStart;
    wordEnd = fl & FlagWordEnd;
    if (items.empty())
        return;
    auto masks = buildMaskTable(items, fl);
    main = std::make_unique<CNFA_longStr>(int(items.size()), masks);
    mainCheck = main->clone();
    computeFirstSet();
    prepareRun();
}

// ---- conditions ----

const ZUnit *CRegexProgram::lineTextEnd(const ZUnit *p, const ZUnit *end) const
{
    // Returns end itself when the rest holds no line break, so callers can tell a last line by
    // comparing the two.
    while (p < end && !isNewlineChar(*p))
        ++p;
    return p;
}

// Tells whether the stored backward run can still answer for p. It must have had the same range
// end and have begun at or after p, and the text must be unchanged as far as the answer depends on
// it. A false makes lookAheadByRun() ask forward or start a new run.
bool CRegexProgram::aheadMemoFits(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    SAheadMemo &m = m_ahead;
    if (!m.end || m.rangeEnd != e || p > m.end || p < s)
        return false;
    // Another start changes what a line-start or word anchor sees there.
    if (m.start != s && (m_aheadAnchored || s < m.start))
        return false;
    if (m.scan != m_scan) {
        // A later search over the same memory: the line must still end
        // where the run began, and the units the run went over still be
        // there (checked as far as the positions asked need them).
        if (m.end < e && !isNewlineChar(*m.end))
            return false;
        m.scan = m_scan;
        m.checked = 0;
    }
    // kept[k] is the unit at distance k + 1 before the run's end. With the end at 10 and p at 7
    // the units at 9, 8 and 7 are compared; those further left do not affect the answer at p.
    const qsizetype need = std::min<qsizetype>(qsizetype(m.kept.size()), m.end - p);
    for (qsizetype k = m.checked; k < need; ++k)
        if (m.kept[size_t(k)] != m.end[-1 - k]) {
            // The text has changed, so the run is given up for all later questions too, not only
            // for this one.
            m.end = nullptr;
            return false;
        }
    m.checked = std::max(m.checked, need);
    return true;
}

// Answers whether the look-ahead body matches from p by one backward run kept between calls. Bit k
// tells it for the position k units before the run's end. The run is extended only as far left as
// it was asked, so many candidates on a line share one pass over it.
bool CRegexProgram::lookAheadByRun(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    SAheadMemo &m = m_ahead;
    const bool fits = aheadMemoFits(p, s, e);
    // Going on below the run's start needs the start it ran with.
    if (!fits || (m.end - p >= m.done && m.start != s)) {
        // A body settled within a few units (a match close by, or none
        // possible) is answered by the forward scan alone.
        constexpr int kFewSteps = 64;
        // A result of -1 means that the body was still undecided after these steps; only then is a
        // run worth its cost.
        const int direct = lookAheadForward(p, s, e, kFewSteps);
        if (direct >= 0)
            return direct != 0;
        m.start = s;
        m.rangeEnd = e;
        // A body that takes no line break cannot match past the end of the line, so the run may
        // begin there instead of at the end of the range.
        m.end = m_aheadWithinLine ? lineTextEnd(p, e) : e;
        m.done = 0;
        m.scan = m_scan;
        m.checked = 0;
        m.bits.clear();
        m.kept.clear();
        // Anchors judge the position against the range's real end.
        m.run->resetBackward(m.end, e);
    }
    // Positions are counted back from the run's end: k = end - position.
    const qsizetype want = m.end - p;
    if (want >= m.done) {
        // Distance 130 is bit 2 of word 2, so three words are needed.
        m.bits.resize(size_t(want / 64 + 1), 0);
        CNFA &a = *m.run;
        for (qsizetype k = m.done; k <= want; ++k) {
            const ZUnit *q = m.end - k;
            // the body may end here as at every later position
            if (a.propagateBackward(true, s, q))
                m.bits[size_t(k / 64)] |= uint64_t(1) << (k % 64);
            // At the start of the range there is no unit before q to step over. Only the
            // acceptance at q itself is recorded.
            if (q > s) {
                a.stepBackward(q[-1]);
                m.kept.push_back(q[-1]);
            }
        }
        m.done = want + 1;
        // The units were just read from the text, so they need no comparison within this search.
        m.checked = qsizetype(m.kept.size());
    }
    return (m.bits[size_t(want / 64)] >> (want % 64)) & 1;
}

// Returns 1 when the body matches from p, 0 when it cannot, and -1 when maxSteps steps have not
// decided it; a negative maxSteps sets no limit. The body may start at p only, and the first
// accepted end is enough, as its length does not matter.
int CRegexProgram::lookAheadForward(const ZUnit *p, const ZUnit *s, const ZUnit *e, int maxSteps)
{
    CNFA &a = *lookAhead;
    a.resetForward(s, p);
    if (a.propagateForward(true, p, e))
        return 1;
    const ZUnit *q = p;
    for (int n = 0; q < e; ++n) {
        if (maxSteps >= 0 && n >= maxSteps)
            return -1;
        int len;
        const ZUnit u = stepUnitForward(q, e, flags, len);
        a.stepForward(u);
        q += len;
        if (a.propagateForward(false, q, e))
            return 1;
        if (!a.hasActive())
            return 0;
    }
    return 0;
}

// Tells whether the body matches, regardless of whether the look-ahead is positive or negative;
// endCondition() compares the result with the wanted one.
bool CRegexProgram::lookAheadMatches(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (!lookAhead)
        return true;
    if (m_aheadByRun && p >= s && p <= e)
        return lookAheadByRun(p, s, e);
    return lookAheadForward(p, s, e, -1) != 0;
}

// The counterpart of lookAheadByRun(), running forward from the range start. Bit i tells whether
// some match of the body ends i units after s. Another start or end of the range begins a new run,
// since anchors in the body may judge by both.
bool CRegexProgram::lookBehindByRun(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    SBehindMemo &m = m_behind;
    if (m.start != s || m.end != e) {
        m.start = s;
        m.end = e;
        m.done = 0;
        m.bits.clear();
        m.run->resetForward(s, s);
    }
    const qsizetype want = p - s;
    if (want >= m.done) {
        m.bits.resize(size_t(want / 64 + 1), 0);
        CNFA &a = *m.run;
        for (qsizetype i = m.done; i <= want; ++i) {
            const ZUnit *q = s + i;
            // the body may start here as at every earlier position
            if (a.propagateForward(true, q, e))
                m.bits[size_t(i / 64)] |= uint64_t(1) << (i % 64);
            // p may be the range end itself, where no unit is left to step over; its bit has been
            // set by then.
            if (q < e)
                a.stepForward(*q);
        }
        m.done = want + 1;
    }
    return (m.bits[size_t(want / 64)] >> (want % 64)) & 1;
}

// Without a stored run it walks backward from p, where the body must end, and stops at the first
// position it can begin. The empty body is answered before any step.
bool CRegexProgram::lookBehindMatches(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (!lookBehind)
        return true;
    if (m_behindByRun && p >= s && p <= e)
        return lookBehindByRun(p, s, e);
    CNFA &a = *lookBehind;
    a.resetBackward(p, e);
    if (a.propagateBackward(true, s, p))
        return true;
    const ZUnit *q = p;
    while (q > s) {
        int len;
        const ZUnit u = stepUnitBackward(q, s, flags, len);
        a.stepBackward(u);
        q -= len;
        if (a.propagateBackward(false, s, q))
            return true;
        if (!a.hasActive())
            return false;
    }
    return false;
}

// Decides whether a match may begin at p. A look-behind replaces the word test. For the word test
// any change of character class between the two neighbours will do, the range start counts as a
// word start, and the range end does not, as no unit follows.
bool CRegexProgram::startCondition(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (lookBehind)
        return lookBehindMatches(p, s, e) == lookBehindPositive;
    if (wordStart) {
        if (p >= e)
            return false;
        if (p <= s)
            return true;
        return getCharClass(p[-1]) != getCharClass(*p);
    }
    return true;
}

// The mirror of startCondition(): the range end and a line break count as a word end, and the
// range start does not, because nothing lies before it. A look-ahead replaces the word test.
bool CRegexProgram::endCondition(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (lookAhead)
        return lookAheadMatches(p, s, e) == lookAheadPositive;
    if (wordEnd) {
        if (p <= s)
            return false;
        if (p >= e || isNewlineChar(*p))
            return true;
        return getCharClass(p[-1]) != getCharClass(*p);
    }
    return true;
}

// Only the first propagation is made and no unit is stepped, so acceptance means that the pattern
// can match without taking text at p.
bool CRegexProgram::acceptsEmptyAt(const ZUnit *p, const ZUnit *s, const ZUnit *e)
{
    if (!mainCheck)
        return true;
    mainCheck->resetForward(s, p);
    return mainCheck->propagateForward(true, p, e);
}

// ---- captures ----

void CRegexProgram::clearCaptureIntervals()
{
    for (auto &list : captureGroups)
        for (CNFA_select *s : list)
            s->clearIntervals();
}

// Joins intervals that overlap or touch: [0,2), [2,5) and [7,8) become [0,5) and [7,8). The
// sorted, separate result is what the search for an overlap in extractCaptures() needs.
static SIntervalList mergeIntervals(SIntervalList v)
{
    std::sort(v.begin(), v.end());
    SIntervalList out;
    for (const auto &iv : v) {
        if (!out.empty() && iv.first <= out.back().second)
            out.back().second = std::max(out.back().second, iv.second);
        else
            out.push_back(iv);
    }
    return out;
}

// Finds the text of each group from two passes over the match. One has marked where the group may
// lie going forward, the other going backward, and the first overlap is taken. backward names the
// pass still to be made; the other one's intervals must be in the nodes already. matchEnd must be
// set before the call.
void CRegexProgram::extractCaptures(const ZUnit *s, const ZUnit *e, const ZUnit *start, bool backward)
{
    groupCount = 0;
    // Done before the early return, so no group text of an earlier match remains when groups are
    // not kept.
    for (QString &g : groups)
        g.clear();
    if (!(flags & FlagKeepGroups) || captureGroups.empty() || !mainCheck)
        return;
    CNFA &a = *mainCheck;
    if (backward) {
        // forward intervals came from the confirmation; fill the backward ones
        a.resetBackwardTracked(matchEnd, e, false);
        a.propagateBackwardTracked(true, s, matchEnd);
        const ZUnit *q = matchEnd;
        while (q > start) {
            int len;
            const ZUnit u = stepUnitBackward(q, start, flags, len);
            a.stepBackwardTracked(int(q - len - s), u, -1, len);
            q -= len;
            if (!a.hasActiveTracked())
                break;
            a.propagateBackwardTracked(false, s, q);
        }
    } else {
        a.resetForwardTracked(s, start, false);
        a.propagateForwardTracked(true, start, e);
        const ZUnit *q = start;
        while (q < matchEnd) {
            int len;
            const ZUnit u = stepUnitForward(q, matchEnd, flags, len);
            a.stepForwardTracked(int(q - s), u, -1, len);
            q += len;
            if (!a.hasActiveTracked())
                break;
            a.propagateForwardTracked(false, q, e);
        }
    }
    int prevEnd = -1;
    // No more than nine groups are reported.
    const int n = std::min<int>(9, int(captureGroups.size()));
    for (int g = 0; g < n; ++g) {
        if (g >= mainGroupCount)
            continue;
        SIntervalList fwd, bwd;
        for (CNFA_select *sel : captureGroups[g]) {
            fwd.insert(fwd.end(), sel->forwardIntervals.begin(), sel->forwardIntervals.end());
            bwd.insert(bwd.end(), sel->backwardIntervals.begin(), sel->backwardIntervals.end());
        }
        fwd = mergeIntervals(std::move(fwd));
        bwd = mergeIntervals(std::move(bwd));
        // the first overlap of the two lists
        size_t i = 0, j = 0;
        int f = -1, l = -1;
        // Both lists are sorted, so the interval that ends first can meet nothing further and is
        // passed over. [2,6) and [4,9) give 4 to 6.
        while (i < fwd.size() && j < bwd.size()) {
            const int lo = std::max(fwd[i].first, bwd[j].first);
            const int hi = std::min(fwd[i].second, bwd[j].second);
            if (lo < hi) {
                f = lo;
                l = hi;
                break;
            }
            if (fwd[i].second < bwd[j].second)
                ++i;
            else
                ++j;
        }
        if (f >= 0) {
            // a group that follows the previous one starts where that ended;
            // a group inside the previous one keeps its own start
            bool inside = false;
            for (int a = g < int(captureParents.size()) ? captureParents[g] : -1; a >= 0; a = captureParents[a])
                if (a == g - 1)
                    inside = true;
            // If the previous group covered 0 to 3 and this one came out as 1 to 5, it is cut to 3
            // to 5.
            if (!inside && f < prevEnd && prevEnd <= l)
                f = prevEnd;
            groups[g] = QString::fromUtf16(s + f, l - f);
            prevEnd = l;
        }
    }
    groupCount = n;
}

// ---- confirmation ----

const ZUnit *CRegexProgram::confirm(const ZUnit *q, const ZUnit *s, const ZUnit *e, bool requireEnd)
{
    // Finds the longest end of a match that starts at q, or null. With a single run neither
    // conditions nor groups exist, so the short loop is enough.
    if (m_run) {
        long work = 0;
        return runConfirm(q, e, requireEnd, work);
    }
    // Intervals of a candidate that failed would otherwise mix with those of this one.
    clearCaptureIntervals();
    if (!mainCheck)
        return endCondition(q, s, e) && (!requireEnd || q == e) ? q : nullptr;
    CNFA &a = *mainCheck;
    a.resetForwardTracked(s, q, false);
    bool out = a.propagateForwardTracked(true, q, e);
    const ZUnit *r = q;
    const ZUnit *found = nullptr;
    for (;;) {
        // The loop does not stop at an accepted end, as a later one may be longer. With requireEnd
        // only an end at e counts, which is how "$" is checked.
        if (out && (!requireEnd || r == e) && endCondition(r, s, e))
            found = r;
        if (r >= e)
            break;
        int len;
        const ZUnit u = stepUnitForward(r, e, flags, len);
        a.stepForwardTracked(int(r - s), u, -1, len);
        if (!a.hasActiveTracked())
            break;
        r += len;
        out = a.propagateForwardTracked(false, r, e);
    }
    return found;
}

// Tests one start only, for scanLineStarts(). With an end anchor the caller passes the end of the
// line as e.
const ZUnit *CRegexProgram::matchFrom(const ZUnit *s, const ZUnit *e, const ZUnit *start)
{
    forgetLookArounds();
    const ZUnit *end = confirm(start, s, e, anchorEnd);
    if (!end)
        return nullptr;
    matchBegin = start;
    matchEnd = end;
    extractCaptures(s, e, start, true);
    return start;
}

// ---- the forward scan ----

void CRegexProgram::backwardStarts(std::vector<const ZUnit *> &starts, const ZUnit *c, const ZUnit *s, const ZUnit *e,
                                   const ZUnit *lowest, const ZUnit *below)
{
    // Collects the starts of matches that end exactly at c, in ascending order. lowest is the
    // first start allowed; below, when given, is the first that is not.
    starts.clear();
    if (m_run) {
        const SMaskTable &mt = *m_run->masks;
        const uint64_t loops = m_run->loops[0];
        // The last item enters once, for the unit before c, so only matches ending there are
        // followed.
        uint64_t st = 0, in = m_run->lastBit;
        const ZUnit *q = c;
        while (q > lowest) {
            st = ((st >> 1) | in | (st & loops)) & mt.row(q[-1])[0];
            in = 0;
            --q;
            if ((st & 1) && (!below || q < below))
                starts.push_back(q);
            if (!st)
                break;
        }
        std::reverse(starts.begin(), starts.end());
        return;
    }
    CNFA &a = *mainCheck;
    a.resetBackward(c, e);
    const ZUnit *q = c;
    auto consider = [&](bool accepted) {
        if (accepted && q >= lowest && (!below || q < below) && startCondition(q, s, e))
            starts.push_back(q);
    };
    consider(a.propagateBackward(true, s, q));
    while (q > lowest) {
        int len;
        const ZUnit u = stepUnitBackward(q, s, flags, len);
        // Steps are read up to s, not lowest, so a kana and its mark lying across lowest are seen
        // as one step. The walk ends there instead of splitting them.
        if (q - len < lowest)
            break;
        a.stepBackward(u);
        q -= len;
        consider(a.propagateBackward(false, s, q));
        if (!a.hasActive())
            break;
    }
    std::reverse(starts.begin(), starts.end());
}

const ZUnit *CRegexProgram::restrictedForward(const ZUnit *lo, const ZUnit *hi, const ZUnit *after, const ZUnit *s,
                                              const ZUnit *e)
{
    // Finds the first end beyond after of a match that starts in lo up to but not including hi.
    // Once hi is passed no thread enters any more, so the search ends as soon as the last one
    // dies.
    if (m_run) {
        const SMaskTable &mt = *m_run->masks;
        const uint64_t acc = m_run->lastBit, loops = m_run->loops[0];
        uint64_t st = 0;
        const ZUnit *p = lo;
        for (;;) {
            if ((st & acc) && p > after)
                return p;
            if (p >= e)
                return nullptr;
            st = ((st << 1) | uint64_t(p < hi) | (st & loops)) & mt.row(*p)[0];
            ++p;
            if (p >= hi && !st)
                return nullptr;
        }
    }
    CNFA &a = *mainCheck;
    a.resetForward(s, lo);
    const ZUnit *p = lo;
    for (;;) {
        const bool in = p < hi && startCondition(p, s, e);
        if (a.propagateForward(in, p, e) && p > after)
            return p;
        if (p >= e)
            return nullptr;
        int len;
        const ZUnit u = stepUnitForward(p, e, flags, len);
        a.stepForward(u);
        p += len;
        if (p >= hi && !a.hasActive())
            return nullptr;
    }
}

// Takes an end c that the scan has found and looks for the leftmost match. The earliest end need
// not belong to it: for abcd|c on "abcd" the scan stops after c at 3, whose start is 2, but a
// match from 0 ends at 4. Such starts further left are added before the candidates are confirmed.
// False lets the scan go on.
bool CRegexProgram::resolveCandidate(const ZUnit *c, const ZUnit *s, const ZUnit *e, const ZUnit *from,
                                     const ZUnit *lastDead, std::set<const ZUnit *> &failed)
{
    std::vector<const ZUnit *> &starts = m_starts;
    backwardStarts(starts, c, s, e, from, nullptr);
    if (starts.empty())
        return false;
    const int minS = m_minSteps;
    const int maxS = m_maxSteps;
    if (minS != maxS) {
        // A match that starts further left may end after c: look for it.
        const ZUnit *lo = std::max(from, lastDead);
        // A match longer than the maximum does not exist, so a start further left than that cannot
        // have an end beyond c.
        if (maxS != INT_MAX) {
            const long long units = (long long)maxS * ((flags & FlagIgnoreWidth) ? 2 : 1);
            if (c - lo > units)
                lo = c - units;
        }
        const ZUnit *best = starts.front();
        while (lo < best) {
            // Each round moves best to the left or ends the loop. In the example above it finds
            // the end 4 for the starts 0 and 1, and backwardStarts() then gives 0.
            const ZUnit *c2 = restrictedForward(lo, best, c, s, e);
            if (!c2)
                break;
            std::vector<const ZUnit *> &more = m_more;
            backwardStarts(more, c2, s, e, lo, best);
            if (more.empty())
                break;
            starts.insert(starts.begin(), more.begin(), more.end());
            best = more.front();
        }
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    // In ascending order, so the first confirmed start is the leftmost. A start that failed once
    // fails for any c, because confirm() tries all ends; remembering it saves the repeated work.
    for (const ZUnit *q : starts) {
        if (failed.count(q))
            continue;
        const ZUnit *end = confirm(q, s, e, false);
        if (end) {
            matchBegin = q;
            matchEnd = end;
            extractCaptures(s, e, q, true);
            return true;
        }
        failed.insert(q);
    }
    return false;
}

// Finds the leftmost match that starts at or after from. The quick routes are tried first, and
// those working on a budget may hand over with from moved past the starts they have ruled out.
// Text between s and from is not searched, but conditions and anchors may look at it.
const ZUnit *CRegexProgram::scanForward(const ZUnit *s, const ZUnit *e, const ZUnit *from)
{
    forgetLookArounds();
    matchBegin = matchEnd = nullptr;
    clearCaptureIntervals();
    // Without an automaton the match is empty, and the first position where both conditions hold
    // is taken, the range end included.
    if (!main) {
        for (const ZUnit *p = from;; ++p) {
            if (startCondition(p, s, e) && endCondition(p, s, e)) {
                matchBegin = matchEnd = p;
                groupCount = 0;
                for (QString &g : groups)
                    g.clear();
                return p;
            }
            if (p >= e)
                return nullptr;
        }
    }
    if (m_wordRunForward) {
        const long budget = 8 * long(e - from) + 4L * m_wordRun->n;
        long work = 0;
        const ZUnit *p = from;
        for (; e - p >= m_wordRun->n && work <= budget; ++p)
            if (const ZUnit *end = wordRunMatch(p, s, e, work)) {
                matchBegin = p;
                matchEnd = end;
                extractCaptures(s, e, p, true);
                return p;
            }
        // Too little text is left for the run, so the loop ended without a match and not because
        // of its budget.
        if (e - p < m_wordRun->n)
            return nullptr;
        from = p;  // the starts before p failed
    }
    if (m_useDfa)
        return dfaFindForward(s, e, from);
    if (m_run && m_requiredOffset >= 0) {
        if (runFindForward(from, e)) {
            if (matchBegin)
                extractCaptures(s, e, matchBegin, true);
            return matchBegin;
        }
    }
    std::set<const ZUnit *> failed;
    const bool startCond = hasStartCondition();
    // Every match ends where the plain automaton accepts and the end
    // condition holds, so other candidate ends need no verification.
    const bool endCond = lookAhead || wordEnd;
    // Only a pattern without a longest length needs the last dead position; otherwise
    // resolveCandidate() bounds its search by the maximum. Asking hasActive() at each step is
    // saved then.
    const bool trackDead = main->minSteps() != main->maxSteps() && main->maxSteps() == INT_MAX;
    // No thread was alive here, so a match still open cannot have started before it.
    // resolveCandidate() does not look further left.
    const ZUnit *lastDead = from;

    // One run (or a group holding only one run of segments): shift-and over
    // the text without virtual calls.
    const CNFA_longStr *run = nullptr;
    // Unlike soleRun() this does not care whether groups are kept: the scan only looks for ends,
    // and the groups are recorded on mainCheck.
    if (main->kind == CNFA::LongStr) {
        run = static_cast<const CNFA_longStr *>(main.get());
    } else if (main->kind == CNFA::Select) {
        const auto *sel = static_cast<const CNFA_select *>(main.get());
        if (!sel->hasEmpty && sel->children.size() == 1 && sel->children[0]->kind == CNFA::LongStr)
            run = static_cast<const CNFA_longStr *>(sel->children[0].get());
    }
    // A run with items that may be left out needs more than a shift per step, so it goes to the
    // general automaton below.
    if (run && !run->optional.empty())
        run = nullptr;
    if (run && !startCond) {
        const SMaskTable &mt = *run->masks;
        const bool width = flags & FlagIgnoreWidth;
        const ZUnit *p = from;
        if (canSkip) {
            p = skipToFirst(p, e);
            lastDead = p;
        }
        if (run->words == 1 && !run->multi) {
            const uint64_t acc = run->lastBit;
            const uint64_t loops = run->loops[0];
            uint64_t st = 0;
            for (;;) {
                if ((st & acc) && (!endCond || endCondition(p, s, e))) {
                    if (resolveCandidate(p, s, e, from, lastDead, failed))
                        return matchBegin;
                }
                if (p >= e)
                    return nullptr;
                int len = 1;
                const ZUnit u = width ? stepUnitForward(p, e, flags, len) : *p;
                // The 1 lets a new thread start at every position, so all starts are followed at
                // once; the price is that the state does not tell which start led to an end.
                st = ((st << 1) | 1 | (st & loops)) & mt.row(u)[0];
                p += len;
                if (!st) {
                    // no thread is alive and skipped units cannot start one
                    if (canSkip)
                        p = skipToFirst(p, e);
                    lastDead = p;
                }
            }
        }
        const int w = run->words;
        // One block holds three arrays of w words: the state, the first items of the segments and
        // their last items. For the segments ab and c those are the bits 0, 2 and 1, 2.
        m_scratch.assign(size_t(3) * w, 0);
        uint64_t *st = m_scratch.data();
        uint64_t *starts = st + w;
        uint64_t *ends = st + 2 * w;
        if (run->multi) {
            std::copy(run->segStart.begin(), run->segStart.end(), starts);
            std::copy(run->segEnd.begin(), run->segEnd.end(), ends);
        } else {
            starts[0] = 1;
            ends[run->lastWord] = run->lastBit;
        }
        const uint64_t *loops = run->loops.data();
        for (;;) {
            bool acc = false;
            for (int j = 0; j < w; ++j)
                acc |= (st[j] & ends[j]) != 0;
            if (acc && (!endCond || endCondition(p, s, e)) && resolveCandidate(p, s, e, from, lastDead, failed))
                return matchBegin;
            if (p >= e)
                return nullptr;
            int len = 1;
            const ZUnit u = width ? stepUnitForward(p, e, flags, len) : *p;
            const uint64_t *m = mt.row(u);
            uint64_t carry = 0, any = 0;
            for (int j = 0; j < w; ++j) {
                const uint64_t old = st[j];
                // Moves the threads one item on over several words. The top bit of a word is
                // carried into the next, and a thread starts at the first item of each segment
                // whatever the item before it did. The carry is taken from the old state, as st[j]
                // is overwritten at once.
                const uint64_t ns = ((((old << 1) | carry) & ~starts[j]) | starts[j] | (old & loops[j])) & m[j];
                carry = old >> 63;
                st[j] = ns;
                any |= ns;
            }
            p += len;
            if (!any) {
                if (canSkip)
                    p = skipToFirst(p, e);
                lastDead = p;
            }
        }
    }

    // The general scan, for patterns of several nodes, optional items or a start condition. The
    // automaton is asked for acceptance before each step, so an empty match at from is found too.
    CNFA &a = *main;
    a.resetForward(s, from);
    const ZUnit *p = from;
    if (canSkip) {
        p = skipToFirst(p, e);
        lastDead = p;
    }
    for (;;) {
        const bool in = !startCond || startCondition(p, s, e);
        if (a.propagateForward(in, p, e) && (!endCond || endCondition(p, s, e))) {
            if (resolveCandidate(p, s, e, from, lastDead, failed))
                return matchBegin;
        }
        if (p >= e)
            return nullptr;
        int len;
        const ZUnit u = stepUnitForward(p, e, flags, len);
        a.stepForward(u);
        p += len;
        // A jump is allowed only without live threads, because the automaton does not see the
        // units passed over.
        if ((trackDead || canSkip) && !a.hasActive()) {
            if (canSkip)
                p = skipToFirst(p, e);
            lastDead = p;
        }
    }
}

// ---- the last match of a line ----

// One backward pass from the line end, with an end allowed wherever the end
// condition holds, marks every position where a match can start; the highest
// such start below the limit that confirms is the answer.
const ZUnit *CRegexProgram::lastMatchBefore(const ZUnit *first, const ZUnit *last, const ZUnit *limit,
                                            const ZUnit *minStart)
{
    forgetLookArounds();
    matchBegin = matchEnd = nullptr;
    clearCaptureIntervals();
    // A start must lie in first and minStart up to but not including limit, so the range is empty
    // here.
    if (limit <= first || limit <= minStart)
        return nullptr;
    if (!main) {
        for (const ZUnit *p = std::min(limit - 1, last); p >= minStart && p >= first; --p)
            if (startCondition(p, first, last) && endCondition(p, first, last)) {
                matchBegin = matchEnd = p;
                groupCount = 0;
                return p;
            }
        return nullptr;
    }
    if (m_run)
        return runLastMatch(first, last, limit, minStart);
    // The alternatives automaton goes first where both could serve.
    if (m_wordRun && !m_useDfa) {
        const ZUnit *lo = std::max(first, minStart);
        if (last - lo < m_wordRun->n)
            return nullptr;
        const long budget = 8 * long(last - lo) + 4L * m_wordRun->n;
        long work = 0;
        const ZUnit *p = std::min(limit - 1, last - m_wordRun->n);
        for (; p >= lo && work <= budget; --p) {
            // p is the next start to try, and the jump includes p itself.
            if (canSkip && firstRanges.count) {
                // Back to the last unit a match can begin with.
                p = findLastUnitInRanges(lo, p + 1, firstRanges, &firstTest);
                if (!p)
                    return nullptr;
            }
            if (const ZUnit *end = wordRunMatch(p, first, last, work)) {
                matchBegin = p;
                matchEnd = end;
                extractCaptures(first, last, p, true);
                return p;
            }
        }
        if (p < lo)
            return nullptr;
        limit = p + 1;  // the starts after p failed
    }
    if (m_useDfa)
        return dfaLastMatch(first, last, limit, minStart);
    const bool endCond = lookAhead || wordEnd;
    CNFA &a = *main;
    const ZUnit *p = backwardPassStart(last, limit);
    a.resetBackward(p, last);
    for (;;) {
        // An end may lie wherever the end condition holds, so threads enter at each such position.
        // Acceptance then marks p as a possible start, and confirm() finds the longest end and
        // records the forward intervals.
        const bool in = !endCond || endCondition(p, first, last);
        if (a.propagateBackward(in, first, p) && p < limit && p >= minStart && startCondition(p, first, last)) {
            const ZUnit *end = confirm(p, first, last, false);
            if (end) {
                matchBegin = p;
                matchEnd = end;
                extractCaptures(first, last, p, true);
                return p;
            }
        }
        if (p <= first || p <= minStart)
            return nullptr;
        int len;
        const ZUnit u = stepUnitBackward(p, first, flags, len);
        a.stepBackward(u);
        p -= len;
    }
}

// ---- anchored routines ----

const ZUnit *CRegexProgram::scanLineEnds(const ZUnit *from, const ZUnit *s, const ZUnit *e)
{
    // Serves patterns with "$" at the end and no "^" in front. For each line from the one at from
    // on, it walks backward from the end of its text and takes the leftmost start, so the end is
    // always a line end or the range end.
    forgetLookArounds();
    matchBegin = matchEnd = nullptr;
    clearCaptureIntervals();
    auto found = [&](const ZUnit *b, const ZUnit *t) {
        matchBegin = b;
        matchEnd = t;
        return b;
    };
    const ZUnit *ls = from;
    while (ls < e) {
        const ZUnit *t = lineTextEnd(ls, e);
        if (lineEndOnly)
            return found(t, t);
        if (mainCheck) {
            CNFA &a = *mainCheck;
            // The tracked pass records the backward intervals along the way, so extractCaptures()
            // is later told to make the forward pass only.
            a.resetBackwardTracked(t, e, false);
            const ZUnit *q = t;
            const ZUnit *start = nullptr;
            if (a.propagateBackwardTracked(true, s, q) && startCondition(q, s, e))
                start = q;
            while (q > ls) {
                int len;
                const ZUnit u = stepUnitBackward(q, ls, flags, len);
                a.stepBackwardTracked(int(q - len - s), u, -1, len);
                q -= len;
                // The start is overwritten by each one further left, and the last one kept gives
                // the longest match of the line.
                if (a.propagateBackwardTracked(false, s, q) && startCondition(q, s, e))
                    start = q;
                if (!a.hasActiveTracked())
                    break;
            }
            if (start) {
                found(start, t);
                // backward intervals are in place; the forward pass completes them
                extractCaptures(s, e, start, false);
                return start;
            }
        } else if (lookBehind) {
            if (lookBehindMatches(t, s, e) == lookBehindPositive)
                return found(t, t);
        } else if (!wordStart) {
            return found(t, t);
        }
        if (t >= e)
            break;
        // CR LF is one line break, so both units are passed; taking them singly would find an
        // empty line in between.
        ls = t + ((*t == 13 && t + 1 < e && t[1] == 10) ? 2 : 1);
        if (ls >= e)
            break;
    }
    if (ls < e)
        return nullptr;  // the last line ended at the range end without a match
    // the empty end of the range
    if (lineEndOnly)
        return found(e, e);
    // Here the range is empty or ends with a line break, so only an empty match at e is possible.
    if (mainCheck) {
        mainCheck->resetBackwardTracked(e, e, false);
        if (mainCheck->propagateBackwardTracked(true, s, e) && startCondition(e, s, e))
            return found(e, e);
        return nullptr;
    }
    if (startCondition(e, s, e))
        return found(e, e);
    return nullptr;
}

const ZUnit *CRegexProgram::scanLineStarts(const ZUnit *s, const ZUnit *e, const ZUnit *from)
{
    forgetLookArounds();
    matchBegin = matchEnd = nullptr;
    clearCaptureIntervals();
    // The scan begins at a line start, and from is taken for one only when it is the start of the
    // range.
    if (from != s)
        return nullptr;
    auto found = [&](const ZUnit *b, const ZUnit *t) {
        matchBegin = b;
        matchEnd = t;
        return b;
    };
    const bool restEmpty = !mainCheck && !lookAhead && !lookBehind;
    if (!restEmpty) {
        if (s == e) {
            if (acceptsEmptyAt(from, s, e) && startCondition(from, s, e) && endCondition(from, s, e)) {
                groupCount = 0;
                return found(from, from);
            }
            return nullptr;
        }
        const ZUnit *q = from;
        for (;;) {
            // confirm() accepts an end only at the e it is given when the pattern has an end
            // anchor, so the line's end is passed as the range end. Without the anchor a match may
            // run on over later lines.
            const ZUnit *lineEnd = anchorEnd ? lineTextEnd(q, e) : e;
            if (matchFrom(s, lineEnd, q))
                return q;
            const ZUnit *t = lineTextEnd(q, e);
            if (t >= e)
                return nullptr;
            q = t + ((*t == 13 && t + 1 < e && t[1] == 10) ? 2 : 1);
            if (q >= e)
                return nullptr;
        }
    }
    // For "^" and "$" with nothing between them, the first line without text is the match.
    if (anchorEnd) {
        if (s == e)
            return found(from, from);
        const ZUnit *q = from;
        for (;;) {
            if (q >= e || isNewlineChar(*q))
                return found(q, q);
            if (*q == 0)
                return nullptr;
            const ZUnit *t = lineTextEnd(q, e);
            if (t >= e)
                return nullptr;
            q = t + ((*t == 13 && t + 1 < e && t[1] == 10) ? 2 : 1);
            if (q >= e)
                return nullptr;
        }
    }
    // A lone "^" matches the empty text at from.
    return found(from, from);
}

// ---- the folding plain-text matcher ----

const ZUnit *CRegexProgram::scanItems(const ZUnit *s, const ZUnit *e, const ZUnit *from)
{
    // Serves programs whose main is a single run without repeats, as buildItems() makes them. The
    // scan finds the first end, and the start follows by walking back through the items.
    forgetLookArounds();
    matchBegin = matchEnd = nullptr;
    if (!main)
        return nullptr;
    // The start: walk the same number of steps back from the end p.
    auto finish = [&](const ZUnit *p) {
        // One thread goes back from p. It dies on the step after the first item, and start then
        // still holds the position before that step, which is where the match begins. Counting
        // units instead would fail where a step took two.
        CNFA &b = *mainCheck;
        b.resetBackward(p, e);
        b.propagateBackward(true, s, p);
        const ZUnit *q = p;
        const ZUnit *start = p;
        while (q > s) {
            int len;
            const ZUnit u = stepUnitBackward(q, s, flags, len);
            b.stepBackward(u);
            if (!b.hasActive())
                break;
            q -= len;
            start = q;
            b.propagateBackward(false, s, q);
        }
        matchBegin = start;
        matchEnd = p;
        return start;
    };
    if (m_run && m_requiredOffset >= 0) {
        const ZUnit *f = from;
        // Sets matchBegin and matchEnd itself, so finish() is not needed; matchBegin stays null
        // when there is no match.
        if (runFindForward(f, e))
            return matchBegin;
        from = f;
    }
    CNFA &a = *main;
    const ZUnit *p = from;
    // The cast depends on main being a single run. Word tests and runs of more than 64 items go to
    // the loop below, which asks the conditions at each position.
    if (!wordStart && !wordEnd && static_cast<CNFA_longStr &>(a).words == 1) {
        // one run and no word tests: shift-and without virtual calls
        const CNFA_longStr &run = static_cast<CNFA_longStr &>(a);
        const SMaskTable &mt = *run.masks;
        const uint64_t acc = run.lastBit;
        const bool width = flags & FlagIgnoreWidth;
        uint64_t st = 0;
        if (canSkip)
            p = skipToFirst(p, e);
        for (;;) {
            if (st & acc)
                return finish(p);
            if (p >= e)
                return nullptr;
            int len = 1;
            const ZUnit u = width ? stepUnitForward(p, e, flags, len) : *p;
            st = ((st << 1) | 1) & mt.row(u)[0];
            p += len;
            if (!st && canSkip)
                p = skipToFirst(p, e);
        }
    }
    a.resetForward(s, from);
    for (;;) {
        const bool in = !wordStart || startCondition(p, s, e);
        if (a.propagateForward(in, p, e) && (!wordEnd || endCondition(p, s, e)))
            return finish(p);
        if (p >= e)
            return nullptr;
        int len;
        const ZUnit u = stepUnitForward(p, e, flags, len);
        a.stepForward(u);
        p += len;
    }
}
