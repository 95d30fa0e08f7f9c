// The engine's outline pass: heading items, a parser library written in C
// reaching the reader and the item list through the call table, and the
// lookup of the item at a line.

#include "engine/editengine.h"
#include "outline/outlinebuild.h"
#include "settings/tests/test_displaytoken_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable items in failure messages.
void PrintTo(const SOutlineItem &item, std::ostream *os)
{
    *os << "{" << int(item.kind) << ", " << int(item.level) << ", \"" << item.text.toStdString() << "\", " << item.line
        << ", " << item.commentLine << ", " << item.endLine << ", " << int(item.icon) << "}";
}

namespace {

// The explicit length makes the engine take exactly text.size() UTF-16 units. The type settings go
// in as a raw pointer that stays the caller's: the tests below declare ts before the engine, so
// the engine is destroyed first.
std::unique_ptr<CEditEngine> engineOf(const QString &text, CTypeSettings *ts = nullptr)
{
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()), ts);
}

// The lookup gives the index of the last item whose line is not after the asked one, and -1 when
// there is none, which covers an empty list as well as a line before the first item.
TEST(OutlineBuild, FindOutlineItemIndex)
{
    CEditEngine e(nullptr);
    EXPECT_EQ(engineOutline(e).findItemIndex(5), -1);
    for (int line : {3, 7, 7, 12})
        engineOutline(e).items.emplace_back(SOutlineItem::KindHeading, 1, QString(), line, 0, 0, 1);
    const std::pair<int, int> cases[] = {{1, -1}, {2, -1}, {3, 0}, {6, 0}, {7, 2}, {11, 2}, {12, 3}, {500, 3}};
    for (const auto &[line, index] : cases)
        EXPECT_EQ(engineOutline(e).findItemIndex(line), index) << line;
}

TEST(OutlineBuild, HeadingItems)
{
    auto ts = tokentest::makeType("TXT");
    // The type's own headings are dropped so that just the two marks below can make items.
    ts->outlineHeadings.clear();
    ts->outlineHeadings.emplace_back(1, 1, QStringLiteral("■"), QString(), 4);
    ts->outlineHeadings.emplace_back(2, 1, QStringLiteral("□"), QString(), 5);
    // Compiling comes after the list is filled, as the marks have to be in it by then.
    ts->compileOutlineHeadings();
    auto e = engineOf(QStringLiteral("■ First  \ntext\n  □ Sub\n□\n"), ts.get());
    SOutlineItemList items;
    buildOutline(*e, items, ts.get());
    const SOutlineItemList expected = {{1, 1, QStringLiteral("First"), 1, 0, 0, 4},
                                       {1, 2, QStringLiteral("Sub"), 3, 0, 0, 5},
                                       {1, 2, QString(), 4, 0, 0, 5}};
    EXPECT_EQ(items, expected);
    // The built flag is read from the engine's own outline, although the items went to a separate
    // list.
    EXPECT_TRUE(engineOutline(*e).built);
}

TEST(OutlineBuild, ParserLibraryThroughTheCallTable)
{
    auto ts = tokentest::makeType("CPP");
    ts->outlineHeadings.clear();
    ts->outlineHeadings.emplace_back(1, 1, QStringLiteral("//■"), QString(), 2);
    ts->compileOutlineHeadings();
    // The program directory belongs to the one settings store of the process, so it is pointed at
    // the test library here and set back at the end for the tests that follow.
    CSettingsStore::instance().setProgramDir(QStringLiteral(ZN_TEST_PROGRAM_DIR));
    ts->strings[TS::outlineDLL] = QStringLiteral("testparser.dll");
    const QString text = QStringLiteral("//■ Part\n"                      // 1
                                        "/* The shape. */\n"              // 2
                                        "class Shape {\n"                 // 3
                                        "    int area() { return 0; }\n"  // 4
                                        "    void draw();\n"              // 5
                                        "    int move()\n"                // 6
                                        "    {\n"                         // 7
                                        "        if (x) { y(); }\n"       // 8
                                        "    }\n"                         // 9
                                        "};\n"                            // 10
                                        "#ifdef ONE\n"                    // 11
                                        "class A {};\n"                   // 12
                                        "#elif TWO\n"                     // 13
                                        "class B {};\n"                   // 14
                                        "#else\n"                         // 15
                                        "class C {};\n"                   // 16
                                        "#endif\n");                      // 17
    auto e = engineOf(text, ts.get());
    SOutlineItemList items;
    buildOutline(*e, items, ts.get());
    // A library that did not load stops the test here, rather than showing up as a confusing
    // difference between item lists.
    ASSERT_NE(ts->bindOutlineParser(), nullptr);
    const SOutlineItemList expected = {{2, 20, QStringLiteral("Shape"), 3, 1, 0, 1},
                                       {3, 20, QStringLiteral("Shape::area()"), 4, 0, 4, 1},
                                       {3, 20, QStringLiteral("Shape::move()"), 6, 0, 9, 1},
                                       {2, 20, QStringLiteral("A"), 12, 0, 0, 1},
                                       {1, 1, QStringLiteral("Part"), 1, 0, 0, 2}};
    EXPECT_EQ(items, expected);
    CSettingsStore::instance().setProgramDir(tokentest::goldenDir());
}

}  // namespace
