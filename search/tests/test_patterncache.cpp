// Setting the pattern the object already holds keeps its compilation: the
// same text with the same flags is not compiled again, anything else is, and
// matching after a kept compilation finds what a fresh one finds.

#include "search/searchpattern.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace {

QString matchOf(CSearchPattern &p, const QString &line)
{
    const QChar *b = line.constData();
    if (!p.find(b, b + line.size(), b))
        return QStringLiteral("<none>");
    return QString(p.matchBeginChar(), p.matchLength());
}

}  // namespace

TEST(PatternCache, SameTextAndFlagsCompileOnce)
{
    struct SCase {
        const char *name;
        const char16_t *first;
        uint32_t firstFlags;
        const char16_t *second;
        uint32_t secondFlags;
        int compiles;  // after both settings
    };
    const std::vector<SCase> cases = {
        {"regex kept", u"a(b+)c", 0x10001, u"a(b+)c", 0x10001, 1},
        {"plain kept", u"alpha", 0x0, u"alpha", 0x0, 1},
        {"folding kept", u"ｱﾄﾞﾚｽ", 0x6, u"ｱﾄﾞﾚｽ", 0x6, 1},
        {"other flags", u"abc", 0x1, u"abc", 0x3, 2},
        {"longer text", u"ab", 0x1, u"abc", 0x1, 2},
        {"shorter text", u"abc", 0x1, u"ab", 0x1, 2},
        {"bad regex again", u"a(b", 0x1, u"a(b", 0x1, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CSearchPattern p;
        const QString first = QString::fromUtf16(c.first), second = QString::fromUtf16(c.second);
        const bool ok1 = p.setPattern(first, c.firstFlags);
        const bool ok2 = p.setPattern(second, c.secondFlags);
        EXPECT_EQ(ok1, ok2);
        EXPECT_EQ(p.compileCount(), c.compiles);
        // A failed compilation reports its error every time.
        EXPECT_EQ(p.errorText.isEmpty(), ok2);
        EXPECT_EQ(p.hasPattern(), ok2);
    }
}

TEST(PatternCache, KeptCompilationMatchesLikeAFreshOne)
{
    CSearchPattern kept;
    ASSERT_TRUE(kept.setPattern(QStringLiteral("x(\\d+)y"), 0x10001));
    EXPECT_EQ(matchOf(kept, QStringLiteral("..x12y..")), QStringLiteral("x12y"));
    EXPECT_EQ(kept.groupText(0), QStringLiteral("12"));
    // Setting it again forgets the last match but not how to find the next.
    ASSERT_TRUE(kept.setPattern(QStringLiteral("x(\\d+)y"), 0x10001));
    EXPECT_EQ(kept.matchLength(), 0);
    EXPECT_EQ(matchOf(kept, QStringLiteral("x3y x45y")), QStringLiteral("x3y"));
    EXPECT_EQ(kept.groupText(0), QStringLiteral("3"));
    EXPECT_EQ(matchOf(kept, QStringLiteral("none")), QStringLiteral("<none>"));
    EXPECT_EQ(kept.compileCount(), 1);
}

TEST(PatternCache, OtherKindsOfSettingEndTheKeptCompilation)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("ab"), 0x6));
    // A word list compiles its first word with the same flags: the plain
    // pattern set afterwards must not be taken for the list.
    ASSERT_TRUE(p.setWordList(QStringList{QStringLiteral("ab"), QStringLiteral("cd")}));
    EXPECT_EQ(matchOf(p, QStringLiteral("xx cd")), QStringLiteral("cd"));
    ASSERT_TRUE(p.setPattern(QStringLiteral("ab"), 0x6));
    EXPECT_EQ(matchOf(p, QStringLiteral("xx cd")), QStringLiteral("<none>"));
    EXPECT_EQ(p.compileCount(), 3);
    // An empty pattern assigned in between.
    p = CSearchPattern();
    EXPECT_FALSE(p.hasPattern());
    ASSERT_TRUE(p.setPattern(QStringLiteral("ab"), 0x6));
    EXPECT_EQ(matchOf(p, QStringLiteral("zAB")), QStringLiteral("AB"));
    // The general scan asked for after a kept fast one compiles anew.
    CSearchPattern q;
    ASSERT_TRUE(q.setPattern(QStringLiteral("abc"), 0x1));
    q.program.fastScans = false;
    ASSERT_TRUE(q.setPattern(QStringLiteral("abc"), 0x1));
    EXPECT_EQ(q.compileCount(), 2);
    EXPECT_EQ(matchOf(q, QStringLiteral("xabc")), QStringLiteral("abc"));
}
