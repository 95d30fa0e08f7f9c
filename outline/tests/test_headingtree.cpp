// Outline items as tree nodes: nesting by level, scope nodes, sorting, the
// unchanged-list shortcut and the text range of a heading.

#include "outline/headingtree.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// For a heading the last argument is the icon, and the node's image follows from it as 28 + 2 *
// icon. The 1 passed here therefore shows as 30 in the expected trees, while the icons 0, 2 and 3
// further down give 28, 32 and 34.
SOutlineItem heading(int level, const char *text, int line = 0)
{
    return SOutlineItem(SOutlineItem::KindHeading, quint8(level), QString::fromUtf8(text), line, 0, 0, 1);
}

// ParserLevel takes the place of a fixed level: the depth comes from the scopes named in the text
// and from the headings above the item.
SOutlineItem function(const char *text, int line = 0)
{
    return SOutlineItem(SOutlineItem::KindFunction, SOutlineItem::ParserLevel, QString::fromUtf8(text), line, 0, 0, 1);
}

SOutlineItem klass(const char *text, int line = 0)
{
    return SOutlineItem(SOutlineItem::KindScope, SOutlineItem::ParserLevel, QString::fromUtf8(text), line, 0, 0, 1);
}

// One line per node: two blanks per depth, the text, "#image", and ":index"
// for item nodes.
QString treeOf(std::vector<SHeadingNode> nodes)
{
    QStringList out;
    for (const SHeadingNode &n : nodes) {
        // A node stores only its parent's index, a negative one at the top, so the depth is the
        // number of steps up the chain.
        int depth = 0;
        for (int p = n.parent; p >= 0; p = nodes[size_t(p)].parent)
            ++depth;
        QString line = QString(depth * 2, u' ') + n.text + u'#' + QString::number(n.image);
        // A scope node stands for no item. It is made from the part of a name before "::", so it
        // has no index to print and its data must stay 0.
        if (!n.scope)
            line += u':' + QString::number(n.data);
        else
            EXPECT_EQ(n.data, 0);
        out << line;
    }
    return out.join(u'\n');
}

struct STreeCase {
    const char *name;
    SOutlineItemList items;
    const char *tree;
};

TEST(HeadingTree, NodesOfItems)
{
    // The number after the colon is the item's position in the list. In the first case "A::B::f()"
    // opens A and B, "A::B::g()" finds both open and "A::h()" goes back to A, so two scope nodes
    // serve three functions. A class item is itself the parent of its functions, which is why CFoo
    // carries ":0" and gets no second node. Of the levels 1, 3, 2 the last two become siblings, as
    // only a lower level can be a parent. A "::" behind "(" does not split the name.
    const STreeCase cases[] = {
        {"shared scopes",
         {function("A::B::f()"), function("A::B::g()"), function("A::h()")},
         "A#28\n  B#28\n    f()#30:0\n    g()#30:1\n  h()#30:2"},
        {"global scope", {function("~global::f() : void")}, "global#26\n  f() : void#30:0"},
        {"scope inside the arguments",
         {function("~global::f(a::b)"), function("f(a::b)")},
         "global#26\n  f(a::b)#30:0\nf(a::b)#30:1"},
        {"class as scope",
         {klass("CFoo"), function("CFoo::run() : void"), function("CFoo::stop()"), function("~global::main()")},
         "CFoo#28:0\n  run() : void#30:1\n  stop()#30:2\nglobal#26\n  main()#30:3"},
        {"nested classes",
         {klass("A"), klass("A::B"), function("A::B::f()"), function("A::g()")},
         "A#28:0\n  B#28:1\n    f()#30:2\n  g()#30:3"},
        {"headings nest, equal levels are siblings",
         {heading(1, "one"), heading(3, "deep"), heading(2, "two"), heading(1, "three")},
         "one#30:0\n  deep#30:1\n  two#30:2\nthree#30:3"},
        {"a heading ends the scopes",
         {heading(1, "Intro"), function("A::f()"), heading(1, "Next"), function("A::g()")},
         "Intro#30:0\n  A#28\n    f()#30:1\nNext#30:2\n  A#28\n    g()#30:3"},
        {"heading icons",
         {SOutlineItem(SOutlineItem::KindHeading, 1, QStringLiteral("h0"), 0, 0, 0, 0),
          SOutlineItem(SOutlineItem::KindHeading, 1, QStringLiteral("h3"), 0, 0, 0, 3),
          SOutlineItem(SOutlineItem::KindHeading, 1, QString::fromUtf16(u"a\0b", 3), 0, 0, 0, 2)},
         "h0#28:0\nh3#34:1\na^@b#32:2"},
    };
    // Each case is copied because buildHeadingNodes() changes the list it gets: it writes the
    // depths back into the levels.
    for (STreeCase c : cases)
        EXPECT_EQ(treeOf(buildHeadingNodes(c.items, false, false)), QLatin1String(c.tree)) << c.name;
}

TEST(HeadingTree, LevelsBecomeDepths)
{
    // The gap between 1 and 3 closes, so both 3s become 2 as siblings under "a". The function gets
    // 2 in place of ParserLevel because it lies below "d".
    SOutlineItemList items{heading(1, "a"), heading(3, "b"), heading(3, "c"), heading(1, "d"), function("x()")};
    buildHeadingNodes(items, false, false);
    std::vector<int> levels;
    for (const SOutlineItem &i : items)
        levels.push_back(i.level);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 2, 1, 2}));
}

TEST(HeadingTree, Sorting)
{
    // Siblings are sorted among themselves and children stay with their parent; the index after
    // the colon still names the place in the unsorted list. By character code "B" (66) comes
    // before "a" (97) and "b" (98).
    const SOutlineItemList items{heading(1, "b"), heading(1, "B"), heading(1, "a"), heading(2, "z"), heading(2, "Y")};
    SOutlineItemList sensitive = items;
    EXPECT_EQ(treeOf(buildHeadingNodes(sensitive, true, false)),
              QLatin1String("B#30:1\na#30:2\n  Y#30:4\n  z#30:3\nb#30:0"));
    // With case ignored "b" and "B" are equal and keep their list order, 0 before 1.
    SOutlineItemList folded = items;
    EXPECT_EQ(treeOf(buildHeadingNodes(folded, true, true)),
              QLatin1String("a#30:2\n  Y#30:4\n  z#30:3\nb#30:0\nB#30:1"));
    // Without the first flag the second one has no effect.
    SOutlineItemList unsorted = items;
    EXPECT_EQ(treeOf(buildHeadingNodes(unsorted, false, true)),
              QLatin1String("b#30:0\nB#30:1\na#30:2\n  z#30:3\n  Y#30:4"));
}

TEST(HeadingTree, UnchangedListTakesOverLines)
{
    SOutlineItemList stored{heading(1, "a", 1), heading(2, "b", 3), function("f()", 5)};
    buildHeadingNodes(stored, false, false);
    // The same headings one line further down: levels equal depths, so the
    // fresh list matches and only the lines move.
    SOutlineItemList fresh{heading(1, "a", 2), heading(2, "b", 4), function("f()", 6)};
    // Building the stored list turned the function's level into its depth, 3 below "a" and "b".
    // The fresh list was not built, so it gets that level by hand; its two headings match as they
    // are.
    fresh[2].level = 3;
    fresh[2].endLine = 9;
    ASSERT_TRUE(sameOutlineShape(stored, fresh));
    takeOverOutlineLines(stored, fresh);
    EXPECT_EQ(stored[0].line, 2);
    EXPECT_EQ(stored[2].line, 6);
    EXPECT_EQ(stored[2].endLine, 9);
    EXPECT_EQ(stored[1].text, QLatin1String("b"));

    // The variants differ from the matching list in one point each: the text's case, the kind, the
    // level or the number of items. One difference is enough to refuse the shortcut.
    SOutlineItemList other = fresh;
    other[1].text = QStringLiteral("B");
    EXPECT_FALSE(sameOutlineShape(stored, other));
    other = fresh;
    other[1].kind = SOutlineItem::KindFunction;
    EXPECT_FALSE(sameOutlineShape(stored, other));
    other = fresh;
    other[1].level = 3;
    EXPECT_FALSE(sameOutlineShape(stored, other));
    other = fresh;
    other.pop_back();
    EXPECT_FALSE(sameOutlineShape(stored, other));
    // Levels that differ from depths (1 then 3) never match a fresh pass.
    SOutlineItemList skipping{heading(1, "a", 1), heading(3, "b", 3)};
    // The copy must be taken before the build, which turns 1 and 3 into 1 and 2 in "skipping"
    // alone.
    SOutlineItemList again = skipping;
    buildHeadingNodes(skipping, false, false);
    EXPECT_FALSE(sameOutlineShape(skipping, again));
}

TEST(HeadingTree, HeadingRanges)
{
    SOutlineItemList items{heading(1, "a", 1), heading(2, "b", 3), heading(1, "c", 6), function("f()", 8)};
    items[3].commentLine = 7;
    items[3].endLine = 9;
    buildHeadingNodes(items, false, false);
    struct SCase {
        int index;
        int start;
        int end;
    };
    const SCase cases[] = {{0, 1, 6}, {1, 3, 6}, {2, 6, 11}, {3, 7, 10}, {-1, 1, 11}, {9, 1, 11}};
    for (const SCase &c : cases) {
        int start = 0;
        int end = 0;
        headingLineRange(items, c.index, 10, start, end);
        EXPECT_EQ(start, c.start) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
    }
}

TEST(HeadingTree, KindsAndNamesOfImages)
{
    struct SCase {
        int image;
        int kind;
        const char *name;
    };
    // Images 0 and 1 share one name, and 35 is HEADING3, one above 28 + 2 * 3 = 34, the image of
    // icon 3. The -1 is no image and falls back to kind 6, that of classes and headings.
    const SCase cases[] = {{0, 2, "DIR"},
                           {1, 2, "DIR"},
                           {20, 2, "MY_COMPUTER"},
                           {2, 4, "FILE"},
                           {8, 4, "FILE_MDFYD"},
                           {38, 4, ""},
                           {10, 1, "PRJ"},
                           {41, 1, ""},
                           {16, 3, "DIR_CLOSE"},
                           {23, 3, "MYCMP_CLOSE"},
                           {18, 5, "FILE_CLOSE"},
                           {36, 5, "PRJ_CLOSE"},
                           {24, 7, "HTMLVIEW"},
                           {26, 8, "GLOBAL"},
                           {28, 6, "CLASS"},
                           {35, 6, "HEADING3"},
                           {-1, 6, ""}};
    for (const SCase &c : cases) {
        EXPECT_EQ(outlineKindOfImage(c.image), c.kind) << c.image;
        EXPECT_EQ(outlineImageName(c.image), QLatin1String(c.name)) << c.image;
    }
}

}  // namespace
