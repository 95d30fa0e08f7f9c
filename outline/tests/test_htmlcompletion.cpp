// Markup completion: Zen-Coding, list and table continuation, table cells
// and the end-and-start tag pair.

#include "outline/htmlcompletion.h"
#include "outline/tests/completionfake.h"

#include <gtest/gtest.h>

TEST(ZenCoding, Expansions)
{
    struct SCase {
        const char *abbreviation;
        const char *expansion;
        // Line ends between the start of the expansion and the caret, so 0 is its first line.
        int lines;
        // Characters before the caret in that line, a tab counting as one: a tab and the li start
        // tag give 5. For "a.cls" the caret goes between the quotes of href, behind the 21
        // characters up to the opening quote.
        int column;
    } cases[] = {
        {"ul>li*3", "<ul>\n\t<li></li>\n\t<li></li>\n\t<li></li>\n</ul>", 1, 5},
        {"a.cls", "<a class=\"cls\" href=\"\"></a>", 0, 21},
        {"li.item$*2", "<li class=\"item1\"></li>\n<li class=\"item2\"></li>", 0, 18},
        {"table+", "<table>\n\t<tr>\n\t\t<td></td>\n\t</tr>\n</table>", 2, 6},
        {"ul+", "<ul>\n\t<li></li>\n</ul>", 1, 5},
        {"dl+", "<dl>\n\t<dt></dt>\n\t<dd></dd>\n</dl>", 1, 5},
        {"div#main.a.b", "<div id=\"main\" class=\"a b\"></div>", 0, 27},
        // Only inline elements keep their content on their own line.
        {"p>span", "<p>\n\t<span></span>\n</p>", 1, 7},
        {"span>b", "<span><b></b></span>", 0, 9},
        {"div>p", "<div>\n\t<p></p>\n</div>", 1, 4},
        {"h$*2", "<h1></h1>\n<h2></h2>", 0, 4},
        // A count needs digits after '*'; a bare name is its own tag.
        {"b*", "<b*></b*>", 0, 4},
    };
    for (const SCase &c : cases) {
        SZenCaret at;
        EXPECT_EQ(zenCodingExpand(QString::fromLatin1(c.abbreviation), QStringLiteral("\t"), QStringLiteral("\t"), at),
                  QString::fromLatin1(c.expansion))
            << c.abbreviation;
        EXPECT_EQ(at.lines, c.lines) << c.abbreviation;
        EXPECT_EQ(at.column, c.column) << c.abbreviation;
    }
}

TEST(ZenCoding, ElementParts)
{
    QString e = QStringLiteral("li*12");
    // The count is cut off the text as well as returned, so "li*12" leaves "li".
    EXPECT_EQ(takeRepeatCount(e), 12);
    EXPECT_EQ(e, QStringLiteral("li"));
    // With nothing before the '*' there is no element to repeat, and without a '*' the digits
    // belong to the name; both give 1.
    e = QStringLiteral("*3");
    EXPECT_EQ(takeRepeatCount(e), 1);
    e = QStringLiteral("li3");
    EXPECT_EQ(takeRepeatCount(e), 1);
    int adjust = 0;
    e = QStringLiteral("a#top");
    EXPECT_EQ(zenParseElement(e, adjust), QStringLiteral("a id=\"top\" href=\"\""));
    // The correction moves the caret back from the end of the start tag, over its last two
    // characters, into the empty href value. The start tag of "a.cls" above is 23 characters long,
    // and 23 - 2 gives its column 21.
    EXPECT_EQ(adjust, -2);
    // The attributes are split off and the bare name is left, which is what the end tag needs.
    EXPECT_EQ(e, QStringLiteral("a"));
    // Case does not matter: "B" and "Font" count as inline too.
    for (const char *t : {"a", "B", "span", "Font"})
        EXPECT_TRUE(isInlineTag(QString::fromLatin1(t))) << t;
    for (const char *t : {"div", "li", "abbr"})
        EXPECT_FALSE(isInlineTag(QString::fromLatin1(t))) << t;
}

TEST(ZenCoding, CommandReplacesTheWordWithIndentation)
{
    // The bar in both texts is the caret. With soft tabs of width 4 the word in "x table+" starts
    // at column 2: the first step fills up to column 4 with 2 blanks and the next adds 4, so the
    // cell's line is indented by 6.
    struct SCase {
        const char *text;
        bool softTab;
        const char *after;
    } cases[] = {
        {"ul>li*2|", false, "<ul>\n\t<li>|</li>\n\t<li></li>\n</ul>"},
        // An indented abbreviation indents every line of its expansion.
        {"  ul>li|", false, "  <ul>\n  \t<li>|</li>\n  </ul>"},
        // Soft tabs: blanks to the next tab stop, then a tab width of blanks.
        {"x table+|", true, "x <table>\n  <tr>\n      <td>|</td>\n  </tr>\n</table>"},
        {"a.go|", false, "<a class=\"go\" href=\"|\"></a>"},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v(QStringLiteral("HTML"));
        v.ts.bools[TB::HTMZenCoding] = 1;
        v.ts.bools[TB::softTab] = c.softTab;
        v.ts.ints[TI::tabWidth] = 4;
        v.setText(QString::fromLatin1(c.text));
        CCompletion comp(&v);
        EXPECT_TRUE(comp.zenCoding()) << c.text;
        EXPECT_EQ(v.markedText(), QString::fromLatin1(c.after)) << c.text;
    }
    // Switched off, the command must report false and leave text and caret as they were.
    CFakeCompletionView off(QStringLiteral("HTML"));
    off.ts.bools[TB::HTMZenCoding] = 0;
    off.setText(QStringLiteral("ul>li|"));
    CCompletion comp(&off);
    EXPECT_FALSE(comp.zenCoding());
    EXPECT_EQ(off.markedText(), QStringLiteral("ul>li|"));
}

TEST(HtmlCompletion, ContinuationCellsAndEndStartTags)
{
    // The new cell copies name and case from a neighbour: th after th, capitals after capitals.
    // With no cell before the caret the one behind it decides.
    struct SCase {
        const char *text;
        const char *after;
    } cases[] = {
        {"<ul>\n  <li>one\n  |", "<ul>\n  <li>one\n  <li>|"},
        {"<table>\n<tr><td>a</td></tr>\n|", "<table>\n<tr><td>a</td></tr>\n<tr>|</tr>"},
        // Paragraphs and end tags are passed over on the way up.
        {"<ol>\n<li>x\n<p>para\n</ol>\n|", "<ol>\n<li>x\n<p>para\n</ol>\n<li>|"},
        {"<tr><th>a</th>|</tr>", "<tr><th>a</th><th>|</th></tr>"},
        {"<TR><TD>a</TD>|</TR>", "<TR><TD>a</TD><TD>|</TD></TR>"},
        {"<tr>|<td>", "<tr><td>|</td><td>"},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v(QStringLiteral("HTML"));
        v.setText(QString::fromLatin1(c.text));
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        EXPECT_EQ(v.markedText(), QString::fromLatin1(c.after)) << c.text;
    }
    QString start, end;
    // Offset 9 lies between the end of a td and the start of a th, and neighbours that disagree
    // give no tags. In the next line offset 4 is followed by a div, which is no cell.
    EXPECT_FALSE(htmlCellTags(QStringLiteral("<tr></td><th>"), 9, start, end));
    EXPECT_FALSE(htmlCellTags(QStringLiteral("<tr><div>"), 4, start, end));

    CFakeCompletionView v(QStringLiteral("HTML"));
    v.setText(QStringLiteral("<p>text|</p>"));
    // The completion keeps working on the view it was given, so the text set further down is seen
    // through the same object.
    CCompletion comp(&v);
    ASSERT_TRUE(comp.canInsertEndStartTag());
    // The paragraph is closed at the caret and a new one opened; the end tag that already stood
    // there then closes the new one.
    comp.insertEndStartTag();
    EXPECT_EQ(v.markedText(), QStringLiteral("<p>text</p><p>|</p>"));
    // The caret now stands inside the end tag, where an inserted pair would cut that tag in two.
    v.setText(QStringLiteral("<p>text</|p>"));
    EXPECT_FALSE(comp.canInsertEndStartTag());
}
