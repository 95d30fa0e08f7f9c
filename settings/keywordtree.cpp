// Keyword radix tree: insertion with node splitting, longest-match lookup.

#include "settings/keywordtree.h"

#include "settings/unitset.h"

namespace {

inline char16_t foldAsciiUnit(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

inline bool sameChar(char16_t a, char16_t b, bool ic)
{
    // Only A to Z are folded, so in an ignore-case tree "IF" equals "if" but accented capitals
    // stay distinct from their small forms.
    return ic ? foldAsciiUnit(a) == foldAsciiUnit(b) : a == b;
}

int commonPrefix(const QString &a, const QString &b, bool ic)
{
    const int n = int(std::min(a.size(), b.size()));
    int i = 0;
    while (i < n && sameChar(a[i].unicode(), b[i].unicode(), ic))
        ++i;
    return i;
}

}  // namespace

// Each step detaches a node's next before that node dies, so its own destructor finds an empty
// chain. Children are still freed recursively, to a depth bounded by keyword length.
SKeywordNode::~SKeywordNode()
{
    // Unlink the sibling chain iteratively so long lists do not recurse deeply.
    std::unique_ptr<SKeywordNode> n = std::move(next);
    while (n)
        n = std::move(n->next);
}

bool isKeywordWordChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

void CKeywordTree::insert(const QString &keyword)
{
    if (keyword.isEmpty())
        return;
    insertInto(m_root, keyword);
}

// Keeps siblings distinct in their first character, which lets both insertion and lookup settle on
// a single sibling. Adding "const" to a lone "case" splits it into a non-terminal "c" with
// children "ase" and "onst".
void CKeywordTree::insertInto(std::unique_ptr<SKeywordNode> &list, const QString &keyword)
{
    if (!list) {
        list = std::make_unique<SKeywordNode>();
        list->terminal = true;
        list->label = keyword;
        return;
    }
    std::unique_ptr<SKeywordNode> *slot = &list;
    while (*slot) {
        SKeywordNode *node = slot->get();
        const int common = commonPrefix(keyword, node->label, m_ignoreCase);
        if (common == keyword.size() && common == node->label.size()) {
            node->terminal = true;
            return;
        }
        if (common > 0) {
            if (common == node->label.size()) {
                // The remainder cannot be empty, as an exact match has already returned.
                insertInto(node->child, keyword.mid(common));
                return;
            }
            // Split the node: a new child takes the rest of the label, the
            // terminal flag and the children.
            auto rest = std::make_unique<SKeywordNode>();
            // The tail must be copied before the label is shortened below.
            rest->label = node->label.mid(common);
            rest->terminal = node->terminal;
            rest->child = std::move(node->child);
            // The keyword ends inside the label: "int" added to "integer" gives a terminal "int"
            // with child "eger".
            if (common == keyword.size()) {
                node->terminal = true;
                node->label = keyword;
                node->child = std::move(rest);
            } else {
                auto other = std::make_unique<SKeywordNode>();
                other->terminal = true;
                other->label = keyword.mid(common);
                node->label = node->label.left(common);
                node->terminal = false;
                rest->next = std::move(other);
                node->child = std::move(rest);
            }
            return;
        }
        slot = &node->next;
    }
    *slot = std::make_unique<SKeywordNode>();
    (*slot)->terminal = true;
    (*slot)->label = keyword;
}

void CKeywordTree::addFirstUnits(CUnitSet &set) const
{
    // Every keyword begins with the first unit of one of the root's siblings.
    for (const SKeywordNode *node = m_root.get(); node; node = node->next.get()) {
        if (node->label.isEmpty())
            continue;
        const char16_t c = node->label[0].unicode();
        if (m_ignoreCase)
            set.addEitherCase(c);
        else
            set.add(c);
    }
}

int CKeywordTree::match(const char16_t *pos, const char16_t *end) const
{
    if (!pos || pos >= end)
        return 0;
    return matchList(m_root.get(), pos, end);
}

int CKeywordTree::matchList(const SKeywordNode *node, const char16_t *pos, const char16_t *end) const
{
    for (; node; node = node->next.get()) {
        const int len = int(node->label.size());
        // The length test keeps the comparison from reading past end.
        if (len == 0 || end - pos < len)
            continue;
        bool prefix = true;
        for (int i = 0; i < len; ++i) {
            if (!sameChar(pos[i], node->label[i].unicode(), m_ignoreCase)) {
                prefix = false;
                break;
            }
        }
        if (!prefix)
            continue;
        // Longer keywords are tried first: "integer;" gives 3 + 4 = 7 through "int" and "eger".
        const int sub = matchList(node->child.get(), pos + len, end);
        if (sub > 0)
            return len + sub;
        // Giving up is right here, since no other sibling starts with this character.
        if (!node->terminal)
            return 0;
        const char16_t *after = pos + len;
        // Refuses a keyword that stops mid-word: "int" matches in "int(" but not in "into". A
        // keyword ending in a non-word character skips this test.
        if (after < end && isKeywordWordChar(pos[len - 1]) && isKeywordWordChar(*after))
            return 0;
        return len;
    }
    return 0;
}
