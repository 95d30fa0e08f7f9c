// The view's small text helpers: the innermost unclosed tag, re-wrapping
// quoted paragraphs, the number written in a text, an unused automatic
// indent going away inside the insertion's undo step, and the character of
// the line above.

#include "vitable.h"

#include "edit/editops.h"
#include "engine/editengine.h"
#include "engine/undo.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "view/textnumber.h"

namespace {

CEditOps opsOf(CViHarness &h)
{
    return CEditOps(&h, &h.core(), &h.vi());
}

}  // namespace

TEST(EditHelpers, InnermostUnclosedTag)
{
    struct SCase {
        const char *text;  // '|' is the position
        bool found;
        const char *name;
        const char *indent;
    };
    const SCase cases[] = {
        {"<p><b>x</b>|", true, "p", ""},
        // Elements without an end tag (the type's list) and empty ones.
        {"<p><br>|", true, "p", ""},
        {"<p><br/>|", true, "p", ""},
        {"<p><img/>|", true, "p", ""},
        // Inside a start tag there is no answer.
        {"<p cl|", false, "", ""},
        // The indent is the start tag's column, over earlier lines.
        {"<ul>\n    <LI>\n      text|", true, "LI", "    "},
        {"<div>\n</div>|", false, "", ""},
        // A different end tag stays on the stack.
        {"<a><b></c>|", false, "", ""},
        {"<a>\t<b>|", true, "b", "    "},
        // Slashes and a stray '>' in the text, comments and processing
        // instructions between the tags.
        {"<p>a/b c>d <i>x</i> y/|", true, "p", ""},
        {"<p><!-- c --><?x?><%y%>t|", true, "p", ""},
        {"<ul>\n<li>a//b\n</li>\n<li>x/y|", true, "li", ""},
        {"<q>/</q>/|", false, "", ""},
        // Names end at a blank or '>', in end tags too.
        {"<a><b x='1'>t</b >|", true, "a", ""},
        {"<p>\t</i\t>|", false, "", ""},
    };
    for (const SCase &c : cases) {
        CViHarness h(QString::fromUtf8(c.text));
        h.typeSettings().strings[TS::ignoreTagList] = QStringLiteral("BR,hr");
        h.typeSettings().bools[TB::softTab] = 1;
        QString name, indent;
        const bool found = opsOf(h).findUnclosedTag(h.core().getCursorPos(), name, indent);
        EXPECT_EQ(found, c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(name.toStdString(), c.name) << c.text;
            EXPECT_EQ(indent.toStdString(), c.indent) << c.text;
        }
    }
}

TEST(EditHelpers, ReflowKeepsOneQuotePerLevelOnEveryLine)
{
    struct SCase {
        const char *before;
        int width;
        const char *after;
    };
    const SCase cases[] = {
        // Two quote levels, then one: each paragraph keeps its own prefix.
        {"> > aaa bbb\n> > ccc\n> one\n> two three\n", 12, "> > aaa bbb\n> > ccc\n> one two\n> three\n"},
        // An unquoted paragraph up to the first empty line only.
        {"a b c d e f\ng h\n\nrest\n", 6, "a b c\nd e f\ng h\n\nrest\n"},
    };
    for (const SCase &c : cases) {
        CViHarness h(QString::fromUtf8(c.before));
        h.settings().strings[GS::quoteStr] = QStringLiteral("> ");
        opsOf(h).reflowParagraph(1, -1, c.width);
        EXPECT_EQ(h.engine().text().toStdString(), c.after) << c.before;
    }
}

TEST(EditHelpers, NumberWrittenInAText)
{
    struct SCase {
        const char *text;
        double value;
        bool digit;
    };
    const SCase cases[] = {
        {"", 0, false},
        {"abc", 0, false},
        {"123", 123, true},
        {"1,234.5", 1234.5, true},
        {"-42abc", -42, true},
        {"x-7", -7, true},
        {"- 7", 7, true},
        {"1.2.3", 1.2, true},
        {"12 34", 12, true},
        {"1,,2", 1, true},
        {".5", 0.5, true},
    };
    for (const SCase &c : cases) {
        const QString t = QString::fromUtf8(c.text);
        bool digit = !c.digit;
        EXPECT_DOUBLE_EQ(parseNumberText(t.constData(), t.constData() + t.size(), &digit), c.value) << c.text;
        EXPECT_EQ(digit, c.digit) << c.text;
    }
    EXPECT_TRUE(isAsciiDigit('7'));
    EXPECT_FALSE(isAsciiDigit(0xFF17));  // full-width 7
    EXPECT_TRUE(isIdentStartChar('_'));
    EXPECT_FALSE(isIdentStartChar('1'));
    EXPECT_FALSE(isIdentStartChar(0xE9));
    EXPECT_TRUE(isUtf8CharStart(0xE3));
    EXPECT_FALSE(isUtf8CharStart(0x81));
}

TEST(EditHelpers, UnusedAutoIndentGoesWithinTheInsertionsUndoStep)
{
    CViHarness h("  a|b\nc");
    h.typeSettings().bools[TB::autoIndent] = 1;
    CEditOps o = opsOf(h);
    ASSERT_TRUE(o.openLineBelow(1, 1, true));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("  ab\n  |\nc"));
    EXPECT_EQ(h.vi().autoIndentText.toStdString(), "  ");
    // Not at the end of the indent: it stays.
    h.core().setCursorPos(SLayoutPos(2, 1));
    EXPECT_FALSE(o.removeUnusedAutoIndent(2, QStringLiteral("  ")));
    h.core().setCursorPos(SLayoutPos(2, 2));
    ASSERT_TRUE(o.removeUnusedAutoIndent(2, QStringLiteral("  ")));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("  ab\n|\nc"));
    // One undo step takes the opened line away.
    o.undo();
    EXPECT_EQ(h.engine().text().toStdString(), "  ab\nc");
    EXPECT_FALSE(h.engine().undoManager()->canUndo());
}

TEST(EditHelpers, CharacterFromTheLineAbove)
{
    struct SCase {
        const char *before;
        const char *after;
    };
    const SCase cases[] = {
        {"abc\n|", "abc\na|"},
        {"abc\nx|", "abc\nxb|"},
        // The line above ends before the caret's column: a line break.
        {"ab\nxyz|", "ab\nxyz\n|"},
        {"a|bc", "a|bc"},
    };
    for (const SCase &c : cases) {
        CViHarness h(QString::fromUtf8(c.before));
        opsOf(h).insertCharFromAbove();
        EXPECT_EQ(h.textWithCaret().toStdString(), c.after) << c.before;
    }
}
