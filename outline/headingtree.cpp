// Nesting of outline items into the nodes of the outline tree.

#include "outline/headingtree.h"

#include <algorithm>
#include <array>

namespace {

// Turns the flat list of outline items into tree nodes that name their parent by index.
// buildHeadingNodes nests the items by level, sorts siblings on request, walks them depth first
// and adds nodes for the classes found in names such as "CFoo::bar"; a parent therefore stands
// before its children. The other functions map image numbers, compare a stored list with a fresh
// one, carry new line numbers over and give the lines an item covers.
constexpr int kPathSize = 11;  // depths 0 (the document) to 10
constexpr int kChainSize = 10;

// A name part before "::" and the node that stands for it; its place in the chain is its nesting
// depth.
struct SScope {
    QString name;
    int node = -1;
};

QString shownText(const QString &text)
{
    if (!text.contains(QChar(0)))
        return text;
    QString out = text;
    out.replace(QChar(0), QStringLiteral("^@"));
    return out;
}

}  // namespace

QString outlineImageName(int image)
{
    static const char *const names[] = {"DIR",
                                        "FILE",
                                        "",
                                        "",
                                        "FILE_MDFYD",
                                        "PRJ",
                                        "FILE2",
                                        "FILE3",
                                        "DIR_CLOSE",
                                        "FILE_CLOSE",
                                        "MY_COMPUTER",
                                        "MYCMP_CLOSE",
                                        "HTMLVIEW",
                                        "GLOBAL",
                                        "CLASS",
                                        "HEADING1",
                                        "HEADING2",
                                        "HEADING3",
                                        "PRJ_CLOSE"};
    const int pair = image / 2;
    // Two image numbers share a name, so 30 and 31 both give "HEADING1". The sign is tested on
    // image itself because -1 / 2 is 0 in C++.
    return image >= 0 && pair < int(std::size(names)) ? QString::fromLatin1(names[pair]) : QString();
}

int outlineKindOfImage(int image)
{
    switch (image) {
    case 0:
    case 1:
    case 20:
    case 21:
        return OutlineKindOpenDirectory;
    case 2:
    case 3:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15:
    case 38:
    case 39:
        return OutlineKindOpenFile;
    case 10:
    case 11:
    case 40:
    case 41:
        return OutlineKindProject;
    case 16:
    case 17:
    case 22:
    case 23:
        return OutlineKindClosedDirectory;
    case 18:
    case 19:
    case 36:
    case 37:
        return OutlineKindClosed;
    case 24:
    case 25:
        return OutlineKindHtml;
    case 26:
    case 27:
        return OutlineKindGlobal;
    default:
        return OutlineKindHeading;
    }
}

// Line numbers are left out of the comparison. buildHeadingNodes overwrites level with the depth,
// so a list that went through it can differ from one that did not.
bool sameOutlineShape(const SOutlineItemList &stored, const SOutlineItemList &fresh)
{
    if (stored.size() != fresh.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const SOutlineItem &a = stored[i];
        const SOutlineItem &b = fresh[i];
        if (a.kind != b.kind || a.level != b.level || a.text != b.text)
            return false;
    }
    return true;
}

// Pairs the items by index, which makes sense only for lists that sameOutlineShape accepts.
void takeOverOutlineLines(SOutlineItemList &stored, const SOutlineItemList &fresh)
{
    const size_t n = std::min(stored.size(), fresh.size());
    for (size_t i = 0; i < n; ++i) {
        stored[i].line = fresh[i].line;
        stored[i].commentLine = fresh[i].commentLine;
        stored[i].endLine = fresh[i].endLine;
    }
}

std::vector<SHeadingNode> buildHeadingNodes(SOutlineItemList &items, bool sortItems, bool sortNoCase)
{
    const int n = int(items.size());
    const int root = n;
    // Nesting by level.
    std::vector<std::vector<int>> children(size_t(n) + 1);
    // The open ancestors as level and item; the root entry at the bottom is not popped. Levels 1,
    // 3, 2 put both later items under the first one, since the 2 closes the 3.
    std::vector<std::pair<int, int>> stack{{0, root}};
    for (int i = 0; i < n; ++i) {
        const int level = items[size_t(i)].level;
        while (stack.size() > 1 && stack.back().first > level)
            stack.pop_back();
        if (stack.size() > 1 && stack.back().first == level)
            stack.pop_back();
        children[size_t(stack.back().second)].push_back(i);
        stack.emplace_back(level, i);
    }
    if (sortItems) {
        const Qt::CaseSensitivity cs = sortNoCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (std::vector<int> &list : children) {
            // The levels are still the original ones here, so a sibling of a lower level comes
            // first; items that compare equal keep their order.
            std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
                const SOutlineItem &x = items[size_t(a)];
                const SOutlineItem &y = items[size_t(b)];
                if (x.level != y.level)
                    return x.level < y.level;
                return QString::compare(x.text, y.text, cs) < 0;
            });
        }
    }
    // Depth-first order with depths.
    std::vector<std::pair<int, int>> order;  // item, depth
    order.reserve(size_t(n));
    std::vector<std::pair<int, size_t>> walk{{root, 0}};
    while (!walk.empty()) {
        // node and next refer into walk, so next must be advanced before emplace_back below, which
        // may move the elements.
        auto &[node, next] = walk.back();
        const std::vector<int> &list = children[size_t(node)];
        if (next >= list.size()) {
            walk.pop_back();
            continue;
        }
        const int child = list[next++];
        // With just the root on the stack the size is 1, which is the depth of a top item.
        const int depth = int(walk.size());
        order.emplace_back(child, depth);
        items[size_t(child)].level = quint8(std::min(depth, 255));
        walk.emplace_back(child, 0);
    }

    std::vector<SHeadingNode> nodes;
    nodes.reserve(order.size());
    // Holds the latest node of each depth. Slot 0 stays -1, which makes it the parent of top
    // items.
    std::array<int, kPathSize> path;
    path.fill(-1);
    std::vector<SScope> chain;
    for (const auto &[index, depth] : order) {
        const SOutlineItem &item = items[size_t(index)];
        int parent = path[size_t(std::clamp(depth - 1, 0, kPathSize - 1))];
        QString text = item.text;
        if (item.kind == SOutlineItem::KindScope || item.kind == SOutlineItem::KindFunction) {
            // A "::" inside the parameters, as in "f(std::string s)", is not a scope.
            const qsizetype paren = text.indexOf(u'(');
            const qsizetype limit = paren < 0 ? text.size() : paren;
            qsizetype from = 0;
            int k = 0;
            bool anyScope = false;
            for (;;) {
                const qsizetype sep = text.indexOf(QLatin1String("::"), from);
                if (sep < 0 || sep >= limit)
                    break;
                anyScope = true;
                const QString name = text.mid(from, sep - from);
                from = sep + 2;
                const bool lastScope = [&] {
                    const qsizetype again = text.indexOf(QLatin1String("::"), from);
                    return again < 0 || again >= limit;
                }();
                // After the functions "A::f" and "A::g" there is one node for A: the first creates
                // it, and the second finds it in the chain and takes it as parent.
                if (k < int(chain.size()) && chain[size_t(k)].name == name) {
                    parent = chain[size_t(k)].node;
                    if (lastScope && item.kind == SOutlineItem::KindScope)
                        chain.resize(size_t(k) + 1);
                } else if (k < kChainSize) {
                    // An unknown part gets a node of its own, and the deeper chain entries go
                    // because they belonged to another scope. Past 10 parts no node is made, but
                    // the part is still cut from the text.
                    SHeadingNode scope;
                    scope.parent = parent;
                    scope.scope = true;
                    scope.data = 0;
                    // A leading "~" selects the global image and is not shown; the chain keeps it,
                    // so later names with the same part still match.
                    const bool global = name.startsWith(u'~');
                    scope.text = shownText(global ? name.mid(1) : name);
                    scope.image = global ? OutlineImage::Global : OutlineImage::Class;
                    nodes.push_back(scope);
                    parent = int(nodes.size()) - 1;
                    chain.resize(size_t(k));
                    chain.push_back({name, parent});
                }
                ++k;
            }
            // A name without "::" ends the open scopes; a scope item then starts a new chain below
            // with its own text.
            if (!anyScope)
                chain.clear();
            text = text.mid(from);
        }
        SHeadingNode node;
        node.parent = parent;
        node.text = shownText(text);
        node.data = index;
        node.image = item.kind == SOutlineItem::KindScope ? int(OutlineImage::Class)
                                                          : OutlineImage::Class + 2 * std::min<int>(item.icon, 3);
        nodes.push_back(node);
        const int self = int(nodes.size()) - 1;
        path[size_t(std::clamp(depth, 0, kPathSize - 1))] = self;
        if (item.kind == SOutlineItem::KindScope) {
            if (int(chain.size()) < kChainSize)
                chain.push_back({text, self});
        } else if (item.kind == SOutlineItem::KindHeading) {
            chain.clear();
        }
    }
    return nodes;
}

void headingLineRange(const SOutlineItemList &items, int index, int lineCount, int &startLine, int &endLine)
{
    startLine = 1;
    endLine = lineCount + 1;
    if (index < 0 || index >= int(items.size()))
        return;
    const SOutlineItem &item = items[size_t(index)];
    startLine = item.commentLine ? item.commentLine : item.line;
    if (item.endLine) {
        endLine = item.endLine + 1;
        return;
    }
    for (size_t j = size_t(index) + 1; j < items.size(); ++j) {
        if (items[j].level <= item.level) {
            endLine = items[j].line;
            return;
        }
    }
}
