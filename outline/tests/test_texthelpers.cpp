// The application's small text parsers, as tables.
#include "outline/texthelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Both helpers edit their argument in place, so each row gets a fresh QString that is compared
// after the call.
TEST(TextHelpers, StripCCommentsAndKeepUpToParen)
{
    const std::pair<const char *, const char *> strip[] = {
        {"int a; // note", "int a; "},
        {"a /* x */ b /* y", "a  b "},
        {"/**/c/*/d*/e", "ce"},
        {"no comment", "no comment"},
    };
    for (const auto &[in, out] : strip) {
        QString t = QString::fromUtf8(in);
        stripCComments(t);
        EXPECT_EQ(t, QString::fromUtf8(out)) << in;
    }
    // "(abc)" stays whole because a paren at index 0 does not count, and "f((x))" is cut after the
    // first of its two parens.
    const std::pair<const char *, const char *> paren[] = {
        {"func(int a)", "func("}, {"(abc)", "(abc)"}, {"plain", "plain"}, {"f((x))", "f("}};
    for (const auto &[in, out] : paren) {
        QString t = QString::fromUtf8(in);
        keepUpToParen(t);
        EXPECT_EQ(t, QString::fromUtf8(out)) << in;
    }
}

TEST(TextHelpers, MatchTagsLine)
{
    // The false rows each break one rule: "mainly" has no tab after the name, "ma" is shorter than
    // the name, "main" ends where the tab should be, "f" is no longer than its suffix, and an
    // empty name matches nothing.
    struct C {
        const char *line, *suffix, *name;
        bool match;
    } cases[] = {
        {"main\tfile.c\t/^int main$/", "", "main", true},
        {"mainly\tfile.c", "", "main", false},
        {"mainly\tfile.c", "", "main*", true},
        {"ma", "", "main", false},
        {"main", "", "main", false},
        {"main\tx;\"\tf", ";\"\tf", "main", true},
        {"main\tx;\"\tv", ";\"\tf", "main", false},
        {"f", "f", "", false},
        {"anything", "", "", false},
    };
    for (const C &c : cases)
        EXPECT_EQ(matchTagsLine(c.line, c.suffix, c.name), c.match) << c.line << " / " << c.name;
}

TEST(TextHelpers, ReadQuotedToken)
{
    int pos = 0;
    QString tok;
    EXPECT_TRUE(readQuotedToken("\"a b\"  rest", pos, tok));
    EXPECT_EQ(tok, "a b");
    // The closing quote is at index 4 and the two blanks at 5 and 6, so the next token starts at
    // 7.
    EXPECT_EQ(pos, 7);
    pos = 0;
    EXPECT_FALSE(readQuotedToken("\"open", pos, tok));
    EXPECT_EQ(pos, 0);
    pos = 0;
    // The token has to start exactly at pos; a quote further on is not searched for.
    EXPECT_FALSE(readQuotedToken("x\"y\"", pos, tok));
    EXPECT_EQ(pos, 0);
}

TEST(TextHelpers, JoinWrappedLine)
{
    // Layout lines: "abc" "def\n" "ghi\n" "jk" "l"
    const QStringList layout{"abc", "def\n", "ghi\n", "jk", "l"};
    // Line numbers count from 1, and a number outside the layout gives false, which is what stops
    // the joining at either end.
    auto lineAt = [&](int n, QString &t) {
        if (n < 1 || n > layout.size())
            return false;
        t = layout[n - 1];
        return true;
    };
    const struct {
        int line;
        const char *text;
        int first;
    } cases[] = {{1, "abcdef\n", 1}, {2, "abcdef\n", 1}, {3, "ghi\n", 3}, {5, "jkl", 4}};
    for (const auto &c : cases) {
        int n = c.line;
        QString out;
        ASSERT_TRUE(joinWrappedLine(lineAt, n, out));
        EXPECT_EQ(out, c.text) << c.line;
        EXPECT_EQ(n, c.first) << c.line;
    }
    int n = 9;
    QString out;
    EXPECT_FALSE(joinWrappedLine(lineAt, n, out));
}

TEST(TextHelpers, ParseFuncRefLine)
{
    // In "C:dir/b.cpp:7" the first colon is followed by "d" and so belongs to the file name. The
    // failing rows lack a number, have a blank before the paren, lack the blank before the
    // bracket, or have no caller name.
    const struct {
        const char *line;
        bool ok;
        const char *file;
        int number;
    } cases[] = {
        {"caller(callee) [src/a.c:120] text", true, "src/a.c", 120},
        {"f_1(g2) [C:dir/b.cpp:7]", true, "C:dir/b.cpp", 7},
        {"f(g) [file]", false, "", 0},
        {"f (g) [a.c:1]", false, "", 0},
        {"f(g)[a.c:1]", false, "", 0},
        {"(g) [a.c:1]", false, "", 0},
    };
    for (const auto &c : cases) {
        QString file;
        int number = 0;
        EXPECT_EQ(parseFuncRefLine(c.line, file, number), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(file, c.file);
            EXPECT_EQ(number, c.number);
        }
    }
}

TEST(TextHelpers, ParseCtagsLine)
{
    // The name ends at a tab or line end, so "S\tfile:" yields "S". The third row is of kind "f",
    // not "m": it reports no member, yet its line is still unescaped and cut.
    const struct {
        const char *line, *after;
        bool member;
        const char *kind, *name;
    } cases[] = {
        {"m_x\tfile.h\t/^  int m_x;$/;\"\tm\tclass:CFoo\n", "m_x\tfile.h\t/^  int m_x;", true, "class", "CFoo"},
        {"y\tf.h\t/^ y;$/;\"\tm\tstruct:S\tfile:", "y\tf.h\t/^ y;", true, "struct", "S"},
        {"f\tf.c\t/^void f(a\\/b)$/;\"\tf", "f\tf.c\t/^void f(a/b)", false, "", ""},
        {"no address", "no address", false, "", ""},
    };
    for (const auto &c : cases) {
        // kind and name start empty for every row because the parser writes them only when it
        // finds a member.
        QString line = QString::fromUtf8(c.line), kind, name;
        EXPECT_EQ(parseCtagsLine(line, kind, name), c.member) << c.line;
        EXPECT_EQ(line, QString::fromUtf8(c.after)) << c.line;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(name, c.name);
    }
    // A surrogate pair after a backslash stays whole; no Shift_JIS rule on UTF-16.
    QString line = QStringLiteral("a\\") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\\\\x");
    QString kind, name;
    parseCtagsLine(line, kind, name);
    // The first backslash goes and the pair after it is kept; of the two backslashes that follow,
    // the first escapes the second, so one remains.
    EXPECT_EQ(line, QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\\x"));
    // In Shift_JIS the second byte of 表 has the value of a backslash. In UTF-16 it is a single
    // unit, so only the real backslash is dropped.
    line = QString::fromUtf8("表\\示");
    parseCtagsLine(line, kind, name);
    EXPECT_EQ(line, QString::fromUtf8("表示"));
}

TEST(TextHelpers, ParseMarkListLine)
{
    // The parser looks the path up on disk, so the rows need a file that exists; an empty one is
    // enough.
    QTemporaryDir dir;
    const QString file = dir.filePath("f.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The bad rows fail in turn on mark "0", a lowercase mark, line number 0, a file that does not
    // exist, and the bare "Zuno" with nothing after it.
    const struct {
        const char *line;
        QString rest;
        bool ok;
        int number, offset;
        QString path;
    } cases[] = {
        {" A    12      3 ", "  " + file + " *", true, 12, 3, file},
        {" 9     1      0 ", "Zuno3", true, 1, 0, "Zuno3"},
        {" 0     1      0 ", file, false, 0, 0, ""},
        {" a     1      0 ", file, false, 0, 0, ""},
        {" B     0      0 ", file, false, 0, 0, ""},
        {" C     1      0 ", "/no/such/file", false, 0, 0, ""},
        {" D     1      0 ", "Zuno", false, 0, 0, ""},
    };
    for (const auto &c : cases) {
        QString path = c.rest;
        // Starting at -1 shows that a successful parse really wrote both numbers, since 0 is a
        // valid offset.
        int number = -1, offset = -1;
        // path is input as well as output: it goes in holding the rest of the line and comes back
        // trimmed.
        EXPECT_EQ(parseMarkListLine(QString::fromUtf8(c.line) + c.rest, number, offset, path), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(path, c.path);
        }
    }
}

TEST(TextHelpers, SortAndEquality)
{
    EXPECT_TRUE(tagSortLess("abc", "ABD"));
    EXPECT_FALSE(tagSortLess("ABD", "abc"));
    // Tags that differ only in case are equivalent, so neither sorts before the other.
    EXPECT_FALSE(tagSortLess("Abc", "aBC"));
    EXPECT_TRUE(threeTextEqual("a", "a", "a"));
    EXPECT_FALSE(threeTextEqual("a", "a", "A"));
}
