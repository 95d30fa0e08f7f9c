// A regular expression of characters that stand for themselves (what a user
// mostly types after '/') is compiled without the parser, and found exactly
// without any automaton until one is needed. Both ways must answer every
// search as the parser's compilation does: forward from every start, the
// last match before every limit, and a match at every position, under the
// flags a search line can give (case, width, word starts and ends, vi
// parentheses). Patterns that only look plain (an operator, an escape, an
// anchor, a half-width kana that joins its voicing mark) must take the
// parser's way.

#include "search/searchpattern.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

namespace {

// Every answer of the pattern on the subject, as one comparable string.
std::string answers(CSearchPattern &p, const QString &subject)
{
    std::string out;
    const QChar *b = subject.constData();
    const QChar *e = b + subject.size();
    auto span = [&](bool found) {
        if (!found)
            return std::string("-");
        return std::to_string(p.matchBeginChar() - b) + ":" + std::to_string(p.matchEndChar() - b);
    };
    for (qsizetype i = 0; i <= subject.size(); ++i)
        out += "f" + span(p.find(b, e, b + i)) + " ";
    for (qsizetype i = 0; i <= subject.size(); ++i)
        out += "l" + span(p.findLastInLine(b, e, b + i)) + " ";
    for (qsizetype i = 0; i <= subject.size(); ++i)
        out += "m" + span(p.matchesAt(b, e, b + i)) + " ";
    return out;
}

TEST(RegexLiteral, FastWayAnswersAsTheParser)
{
    // Plain (the fast way), then patterns that only look plain.
    const std::vector<const char16_t *> patterns = {
        u"alpha", u"a",     u"Alpha", u"ALPHA", u"日本語", u"ａｌｐｈａ", u"ab cd", u"foo-bar",  u"x=1;",
        u"a/b",   u"<tag>", u"#!",    u"ä",     u"Ä",      u"ｱ",          u"カキ",  u"がぎ",     u"1,2",
        u"a&b",   u"~a",    u"a.c",   u"a\\.c", u"(ab)",   u"\\(ab\\)",   u"a{2}",  u"^ab",      u"ab$",
        u"a$b",   u"a^b",   u"a|b",   u"a+",    u"a*",     u"a?",         u"[ab]",  u"\\<ab\\>", u"ab\\",
        u"a\\n",  u"a\\tb", u"ｶﾞｷﾞ",  u"ｶﾞ",    u"\\x41b", u"a)",         u"(?=a)b"};
    const std::vector<uint32_t> flags = {
        0x1, 0x3, 0x5, 0x7, 0x20001, 0x40001, 0x60001, 0x60003, 0x80001, 0x80003, 0x100001, 0x10001};
    const std::vector<QString> subjects = {
        QStringLiteral("alpha Alpha ALPHA alphabet xalpha alpha_1 ａｌｐｈａ ＡＬＰＨＡ\n"),
        QStringLiteral("日本語テキスト ｶﾞｷﾞ ｶﾞ ガギ がぎ カキ ｱ ア ab cd foo-bar x=1; a/b <tag> #! ä Ä 1,2\r\n"),
        QStringLiteral("a.c abc aac (ab) ab aab a+ a|b a$b a^b aa a&b ~a Ab AB a)b\n"),
        QStringLiteral("ab\\ a\\n a\tb Ab ab"),
    };
    int fast = 0;
    for (const char16_t *text : patterns) {
        const QString pattern = QString::fromUtf16(text);
        for (uint32_t fl : flags) {
            SCOPED_TRACE(pattern.toStdString() + " flags " + std::to_string(fl));
            CSearchPattern parsed;
            parsed.literalFastPath = false;
            CSearchPattern quick;
            const bool ok = parsed.setPattern(pattern, fl);
            ASSERT_EQ(quick.setPattern(pattern, fl), ok);
            EXPECT_EQ(quick.errorText, parsed.errorText);
            if (!ok)
                continue;
            fast += CRegexProgram::isLiteralText(
                reinterpret_cast<const char16_t *>(pattern.constData()), int(pattern.size()), fl);
            EXPECT_EQ(quick.anchoredAtLineStart(), parsed.anchoredAtLineStart());
            EXPECT_EQ(quick.anchoredAtLineEnd(), parsed.anchoredAtLineEnd());
            for (const QString &s : subjects)
                EXPECT_EQ(answers(quick, s), answers(parsed, s)) << s.toStdString();
        }
    }
    // The plain patterns went the fast way under every flag (the half-width
    // kana only without width folding).
    EXPECT_GE(fast, 20 * int(flags.size()));
}

TEST(RegexLiteral, OnlyTextThatStandsForItselfIsLiteral)
{
    struct SCase {
        const char16_t *text;
        uint32_t flags;
        bool literal;
    };
    const std::vector<SCase> cases = {
        {u"alpha", 0x1, true},
        {u"日本語", 0x7, true},
        {u"a b-c/d", 0x60003, true},
        {u"a.b", 0x1, false},
        {u"a\\b", 0x1, false},
        {u"(a)", 0x80001, false},
        {u"a$", 0x1, false},
        {u"^a", 0x1, false},
        {u"a\nb", 0x1, false},
        {u"ｶﾞ", 0x1, true},
        {u"ｶﾞ", 0x5, false},
        {u"\U0001F600", 0x1, false},
        {u"", 0x1, false},
    };
    for (const SCase &c : cases) {
        const QString t = QString::fromUtf16(c.text);
        EXPECT_EQ(
            CRegexProgram::isLiteralText(reinterpret_cast<const char16_t *>(t.constData()), int(t.size()), c.flags),
            c.literal)
            << t.toStdString() << " flags " << c.flags;
    }
}

// The program of a pattern found exactly is built when a search needs it, and
// is then the one the parser builds: a copy made before that, a setting of
// the same text and the backward searches all see a whole program.
TEST(RegexLiteral, DeferredProgramIsBuiltOnNeed)
{
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("alpha"), 0x1));
    CSearchPattern copy(p);
    ASSERT_TRUE(p.setPattern(QStringLiteral("alpha"), 0x1));
    EXPECT_EQ(p.compileCount(), 1);
    const QString line = QStringLiteral("alpha beta alpha");
    const QChar *b = line.constData();
    ASSERT_TRUE(p.findLastInLine(b, b + line.size(), b + line.size()));
    EXPECT_EQ(p.matchBeginChar() - b, 11);
    ASSERT_NE(copy.compiledProgram().mainCheck, nullptr);
    EXPECT_EQ(copy.compiledProgram().patternLength, 5);
    ASSERT_TRUE(copy.matchesAt(b, b + line.size(), b + 11));
    EXPECT_EQ(copy.matchLength(), 5);
}

}  // namespace
