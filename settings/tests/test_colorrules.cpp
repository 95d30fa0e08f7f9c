// Colour names, colour texts, colouring-rule texts and keyword lookup.

#include "engine/codec.h"
#include "engine/charcode.h"
#include "settings/colornames.h"
#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/keywordtree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The pointer leads into the string's own buffer and holds only while that string lives unchanged.
// This is why the tests keep each text in a named variable before calling it.
const char16_t *u(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

// A failed open ends this helper but not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(ColorNames, TableShapeAndSharedValues)
{
    QStringList names;
    listColorNames(names);
    // Must be an ASSERT, as fixed positions are read next. Indexes 0 to 139 hold the named colours
    // and 140 to 159 the twenty system colours.
    ASSERT_EQ(names.size(), 160);
    EXPECT_EQ(names.first(), "aliceblue");
    EXPECT_EQ(names[139], "yellowgreen");
    EXPECT_EQ(names[140], "sysColor0");
    EXPECT_EQ(names.last(), "sysColor19");
    // Of each pair of spellings the list holds only one, and not by a uniform rule: "lightgrey" is
    // in while "lightgray" is out.
    for (const char *excluded :
         {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightgray", "lightslategrey", "slategrey"})
        EXPECT_FALSE(names.contains(QLatin1String(excluded))) << excluded;
    EXPECT_TRUE(names.contains("lightgrey"));

    uint32_t v = 0;
    // Two names can share a value, and the way back gives just one of them: "cyan" returns as
    // "aqua", and "magenta" below as "fuchsia". A name therefore need not survive a round trip,
    // though its value does.
    ASSERT_TRUE(colorFromName("cyan", v));
    QString name;
    ASSERT_TRUE(colorNameOf(v, name));
    EXPECT_EQ(name, "aqua");
    ASSERT_TRUE(colorFromName("magenta", v));
    ASSERT_TRUE(colorNameOf(v, name));
    EXPECT_EQ(name, "fuchsia");
    ASSERT_TRUE(colorFromName("sysColor8", v));
    // A system colour is 0x01000000 plus its index, which keeps it apart from plain colours that
    // use the lower 24 bits.
    EXPECT_EQ(v, 0x01000008u);
    EXPECT_FALSE(colorNameOf(0x00123456, name));
}

// Values hold red in the lowest byte. The '#' form and bare digits list red first, so "#0000ff"
// becomes 0xFF0000, while a "0x" text is already the value and is taken unchanged. Text that
// cannot be parsed gives 0, the same as black.
TEST(ColorNames, ParseColorTable)
{
    struct Case {
        const char *text;
        uint32_t expected;
    } cases[] = {
        {"red", 0x0000FF},
        {"#ff0000", 0x0000FF},
        {"ff0000", 0x0000FF},
        {"0x0000ff", 0x0000FF},
        {"0X0000FF", 0x0000FF},
        {"Red", 0},  // not a name; not hexadecimal pairs either
        {"#00ff00", 0x00FF00},
        {"#0000ff", 0xFF0000},
        {"#ff00", 0},  // fewer than three pairs
        {"0x", 0},
        {"", 0},
        {"navy", 0x800000},
        {"sysColor13", 0x0100000D},
        // Colours written as "0x%08x" come back whole, system colours included.
        {"0x01000008", 0x01000008},
        {"0x00c8c8ff", 0x00C8C8FF},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseColor(QString::fromUtf8(c.text)), c.expected) << c.text;

    // Writing a colour and parsing it again must return the same value, with or without the system
    // colour bit.
    for (uint32_t value : {0x0u, 0x00FFFFFFu, 0x01000008u, 0x00123456u})
        EXPECT_EQ(parseColor(formatColor(value)), value) << formatColor(value).toStdString();
}

// A match is the length of the longest keyword that starts at the pointer and is followed by a
// non-word character, or 0. "integer;" gives 7 and not the 3 of "int", while "inte" gives 0
// because "in" and "int" both run on into another letter.
TEST(KeywordTree, LongestWholeWordMatch)
{
    CKeywordTree tree;
    for (const char *k : {"for", "foreach", "if", "int", "integer", "in"})
        tree.insert(QLatin1String(k));
    struct Case {
        const char *text;
        int expected;
    } cases[] = {
        {"foreach", 7},
        {"fork", 0},
        {"for(", 3},
        {"for", 3},
        {"int x", 3},
        {"integer;", 7},
        {"in ", 2},
        {"inte", 0},
        {"i", 0},
        {"x", 0},
        {"FOR", 0},
    };
    for (const Case &c : cases) {
        const QString t = QLatin1String(c.text);
        EXPECT_EQ(tree.match(u(t), u(t) + t.size()), c.expected) << c.text;
    }
    // The end of the line counts as a non-word character; the match stops there.
    const QString line = QStringLiteral("foreach");
    EXPECT_EQ(tree.match(u(line), u(line) + 3), 3);
}

TEST(KeywordTree, SplitsAndIgnoreCase)
{
    CKeywordTree tree(true);
    for (const char *k : {"while", "whatever", "wh", "For"})
        tree.insert(QLatin1String(k));
    // "while" and "whatever" share "wh", which is itself a keyword.
    const SKeywordNode *root = tree.root();
    ASSERT_TRUE(root);
    // The shared prefix became a node of its own, and inserting "wh" later marks that node as
    // terminal. Without the mark "wh." would not match.
    EXPECT_EQ(root->label, "wh");
    EXPECT_TRUE(root->terminal);
    struct Case {
        // With case ignored, both the stored words and the text may be in any case: "For" is found
        // in "for" and in "FOR".
        const char *text;
        int expected;
    } cases[] = {{"WHILE", 5}, {"Whatever", 8}, {"wh.", 2}, {"whi", 0}, {"for", 3}, {"FOR", 3}};
    for (const Case &c : cases) {
        const QString t = QLatin1String(c.text);
        EXPECT_EQ(tree.match(u(t), u(t) + t.size()), c.expected) << c.text;
    }
}

// A rule is a colour, a field of flag letters and a target. The target takes the rest of the text,
// so its commas survive: "red,bnqtsc,a,b" has the target "a,b". Each context letter adds a bit,
// unknown letters such as 'z' are passed over, and a rule that names no context gets CTX_NORMAL.
TEST(ColorRules, HighlightRuleTexts)
{
    struct Case {
        const char *text;
        uint32_t color;
        bool keywordFile, bold, ignoreCase;
        uint8_t contexts;
        const char *target;
    } cases[] = {
        {"#0000ff,f,keyword/cpp.txt", 0xFF0000, true, false, false, CTX_NORMAL, "keyword/cpp.txt"},
        {"#0000ff,fi?,keyword/php.txt", 0xFF0000, true, false, true, CTX_PHP, "keyword/php.txt"},
        {"red,bnqtsc,a,b",
         0x0000FF,
         false,
         true,
         false,
         CTX_NORMAL | CTX_QUOTE | CTX_TAG | CTX_SCRIPT | CTX_BLOCKCMT,
         "a,b"},
        {"blue,%lzz,x", 0xFF0000, false, false, false, CTX_ASP | CTX_LINECMT, "x"},
        {"navy", 0x800000, false, false, false, CTX_NORMAL, ""},
    };
    for (const Case &c : cases) {
        CStgHighlight r;
        r.parse(QLatin1String(c.text));
        EXPECT_EQ(r.ruleText, QLatin1String(c.text));
        EXPECT_EQ(r.color, c.color) << c.text;
        EXPECT_EQ(r.isKeywordFile != 0, c.keywordFile) << c.text;
        EXPECT_EQ(r.bold != 0, c.bold) << c.text;
        EXPECT_EQ(r.ignoreCase != 0, c.ignoreCase) << c.text;
        EXPECT_EQ(r.contexts, c.contexts) << c.text;
        EXPECT_EQ(r.target, QLatin1String(c.target)) << c.text;
    }
}

TEST(ColorRules, HighlightRegexMatching)
{
    CStgHighlight num;
    num.parse(QStringLiteral("red,b,[0-9]+"));
    const QString line = QStringLiteral("ab 123 x");
    int len = 0;
    bool bold = false;
    // The arguments are the position, the line's end, the line's start and the display column,
    // which counts from 1: index 3 is column 4. The match covers "123", hence the length 3.
    EXPECT_TRUE(num.matchAt(u(line) + 3, u(line) + line.size(), u(line), 4, len, bold, CTX_NORMAL));
    EXPECT_EQ(len, 3);
    EXPECT_TRUE(bold);
    // The rule applies to CTX_NORMAL only, so the same text is refused inside a quote. A context
    // of 0, as in the next call, leaves the context out of the test.
    EXPECT_FALSE(num.matchAt(u(line) + 3, u(line) + line.size(), u(line), 4, len, bold, CTX_QUOTE));
    EXPECT_TRUE(num.matchAt(u(line) + 3, u(line) + line.size(), u(line), 4, len, bold, 0));
    // The expression has to match at the position itself; the digits further along the line do not
    // count from 'a'.
    EXPECT_FALSE(num.matchAt(u(line), u(line) + line.size(), u(line), 1, len, bold, 0));

    // Anchored at the line start: only at display column 1.
    CStgHighlight head;
    head.parse(QStringLiteral("red,,^ab"));
    EXPECT_TRUE(head.matchAt(u(line), u(line) + line.size(), u(line), 1, len, bold, 0));
    EXPECT_EQ(len, 2);
    const QString later = QStringLiteral("xxab");
    // The pointer stands at "ab", yet '^' must not take it for a line start, because the column is
    // 3.
    EXPECT_FALSE(head.matchAt(u(later) + 2, u(later) + later.size(), u(later), 3, len, bold, 0));

    // The first two could match only an empty string and the third does not compile. In each case
    // parse leaves no expression, so the rule matches nothing, but its text is kept for writing
    // back.
    for (const char *never : {"red,,^", "red,,$", "red,,(unclosed"}) {
        CStgHighlight r;
        r.parse(QLatin1String(never));
        EXPECT_FALSE(r.regex) << never;
        EXPECT_FALSE(r.matchAt(u(line), u(line) + line.size(), u(line), 1, len, bold, 0)) << never;
        EXPECT_EQ(r.ruleText, QLatin1String(never));
    }
}

// The second field steers the match. With '1' the text counts at column 1 only, so "# x" matches
// and " # x" does not; 'i' ignores case; 'r' makes the third field a regular expression, where
// "--+" takes all three characters of "---". In ";.$" the '$' means the real line end, so ";ab"
// fails.
TEST(ColorRules, LineCommentRules)
{
    struct Case {
        const char *rule;
        const char *line;
        int pos;
        int column;
        int expectedLength;  // 0: no match
    } cases[] = {
        {"#008000,,//", "a // b", 2, 3, 2},
        {"#008000,,//", "a / b", 2, 3, 0},
        {"#008000,0,#", "  # x", 2, 3, 1},
        {"#008000,1,#", "# x", 0, 1, 1},
        {"#008000,1,#", " # x", 1, 2, 0},
        {"#008000,i,REM", "rem x", 0, 1, 3},
        {"#008000,,REM", "rem x", 0, 1, 0},
        {"#008000,r,--+", "a ---", 2, 3, 3},
        {"#008000,r,^;", "; x", 0, 1, 1},
        {"#008000,r,^;", "x ;", 2, 3, 0},
        {"#008000,r,;.*x$", "a ;ax", 2, 3, 3},
        {"#008000,r,;.$", "a ;ab", 2, 3, 0},
        {"#008000,r,(", "a (", 2, 3, 0},  // does not compile: never matches
    };
    for (const Case &c : cases) {
        CStgLineComment r;
        r.parse(QLatin1String(c.rule));
        const QString line = QLatin1String(c.line);
        int len = -1;
        // The order differs from the highlight rules: here the line's start comes first, then the
        // position and the end.
        const bool m = r.matchAt(u(line), u(line) + c.pos, u(line) + line.size(), c.column, len, CTX_NORMAL);
        // An expected length of 0 stands for no match, and then the length is not looked at.
        EXPECT_EQ(m, c.expectedLength > 0) << c.rule << " / " << c.line;
        if (m) {
            EXPECT_EQ(len, c.expectedLength) << c.rule << " / " << c.line;
        }
    }
    CStgLineComment php;
    php.parse(QStringLiteral("#008000,?,//"));
    EXPECT_EQ(php.contexts, CTX_PHP);
    EXPECT_EQ(php.color, 0x008000u);
    EXPECT_EQ(php.startText, "//");
}

TEST(ColorRules, BlockCommentRules)
{
    struct Case {
        const char *rule;
        const char *begin;
        const char *end;
        uint8_t contexts;
        bool ignoreCase;
    } cases[] = {
        {"#008000,/*,*/", "/*", "*/", CTX_NORMAL, false},
        {"#008000,?, /*,*/", "/*", "*/", CTX_PHP, false},
        {"#008000,n, <!--,-->", "<!--", "-->", CTX_NORMAL, false},
        {"#008000,?, =begin,=end", "=begin", "=end", CTX_PHP, false},
        {"#008000,bi, (*,*),x", "(*", "*),x", CTX_NORMAL, true},
        {"#008000", "", "", CTX_NORMAL, false},
    };
    for (const Case &c : cases) {
        CStgBlockComment r;
        r.parse(QLatin1String(c.rule));
        EXPECT_EQ(r.beginText, QLatin1String(c.begin)) << c.rule;
        EXPECT_EQ(r.endText, QLatin1String(c.end)) << c.rule;
        EXPECT_EQ(r.contexts, c.contexts) << c.rule;
        EXPECT_EQ(r.ignoreCase != 0, c.ignoreCase) << c.rule;
    }
    CStgBlockComment html;
    html.parse(QStringLiteral("#008000,n, <!--,-->"));
    const QString text = QStringLiteral("<!-- x -->");
    int len = 0;
    EXPECT_TRUE(html.matchBegin(u(text), u(text) + text.size(), len, CTX_NORMAL));
    EXPECT_EQ(len, 4);
    // The opening is refused in a context the rule does not list. The closing has no context
    // argument, since it is looked for once the comment is already open.
    EXPECT_FALSE(html.matchBegin(u(text), u(text) + text.size(), len, CTX_PHP));
    // Index 7 is the first '-' of "-->", which ends exactly at the end of the text.
    EXPECT_TRUE(html.matchEnd(u(text) + 7, u(text) + text.size(), len));
    EXPECT_EQ(len, 3);
    EXPECT_FALSE(html.matchBegin(u(text), u(text) + 2, len, 0));  // the opening must fit before the end

    CStgBlockComment empty;
    empty.parse(QStringLiteral("red"));
    // Empty delimiters must never match; taken literally they would fit at every position with
    // length 0.
    EXPECT_FALSE(empty.matchBegin(u(text), u(text) + text.size(), len, 0));
    EXPECT_FALSE(empty.matchEnd(u(text), u(text) + text.size(), len));

    // The kind number selects the class: 0 highlight, 1 line comment, 2 block comment. Any other
    // number tried here, such as 3, gives null, which a caller has to expect.
    EXPECT_TRUE(dynamic_cast<CStgHighlight *>(createStgItem(0).get()));
    EXPECT_TRUE(dynamic_cast<CStgLineComment *>(createStgItem(1).get()));
    EXPECT_TRUE(dynamic_cast<CStgBlockComment *>(createStgItem(2).get()));
    EXPECT_FALSE(createStgItem(3));
}

TEST(ColorRules, KeywordFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Has to come before the rules are parsed, because parse loads the keyword file and finds its
    // relative path under this folder.
    CSettingsStore::instance().setProgramDir(dir.path());
    QDir(dir.path()).mkpath("keyword");
    // UTF-8 with BOM; a '/' line is skipped; leading blanks stay part of a keyword.
    writeBytes(dir.path() + "/keyword/a.txt",
               QByteArray("\xEF\xBB\xBF") + QStringLiteral("for\n/ comment\n  sp\nforeach \r\n\n日曜\n").toUtf8());
    CStgHighlight r;
    r.parse(QStringLiteral("#0000ff,f,keyword/a.txt"));
    ASSERT_TRUE(r.keywords);
    struct Case {
        QString text;
        // Lengths count UTF-16 units, so the two Japanese characters give 2, not their six UTF-8
        // bytes. "  sp" matches with its blanks while "sp" alone does not, which shows that
        // leading blanks are stored.
        int expected;
    } cases[] = {{"foreach", 7}, {"for(", 3}, {"fork", 0}, {"/ comment", 0}, {"  sp", 4}, {"sp", 0}, {"日曜", 2}};
    for (const Case &c : cases) {
        int len = 0;
        bool bold = false;
        const bool m = r.matchAt(u(c.text), u(c.text) + c.text.size(), u(c.text), 1, len, bold, CTX_NORMAL);
        EXPECT_EQ(m ? len : 0, c.expected) << c.text.toStdString();
    }

    // A legacy keyword file in the ANSI code page still reads through detection.
    const QByteArray sjis = encodeText(QStringLiteral("月曜日\n火曜日\n"), CharCodeSjis).bytes;
    writeBytes(dir.path() + "/keyword/sjis.txt", sjis);
    CStgHighlight legacy;
    legacy.parse(QStringLiteral("#0000ff,f,keyword/sjis.txt"));
    ASSERT_TRUE(legacy.keywords);
    const QString t = QStringLiteral("火曜日");
    EXPECT_EQ(legacy.keywords->match(u(t), u(t) + t.size()), 3);

    CStgHighlight missing;
    missing.parse(QStringLiteral("#0000ff,f,keyword/none.txt"));
    // A file that cannot be found leaves no keyword tree, and matchAt has to cope with that by
    // reporting no match.
    EXPECT_FALSE(missing.keywords);
    int len = 0;
    bool bold = false;
    EXPECT_FALSE(missing.matchAt(u(t), u(t) + t.size(), u(t), 1, len, bold, 0));
}

// A comma ends a field, blanks before a field are skipped, and a backslash makes the next comma or
// backslash literal: the text a\,b,c gives "a,b" and "c". Brackets have no special meaning.
TEST(ColorRules, EscapedFields)
{
    struct Case {
        const char *text;
        QStringList fields;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"  a,  b", {"a", "b"}},
        {"a\\,b,c", {"a,b", "c"}},
        {"a\\\\,b", {"a\\", "b"}},
        {"[[,]]", {"[[", "]]"}},
    };
    for (const Case &c : cases) {
        const QString text = QLatin1String(c.text);
        int pos = 0;
        QStringList got;
        // Each call moves pos past the field and its comma, so the loop ends once the text is used
        // up.
        while (pos < text.size())
            got << readEscapedField(text, pos);
        EXPECT_EQ(got, c.fields) << c.text;
    }
}
