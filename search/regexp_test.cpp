// Built-in suite of the search pattern and the regular-expression tokenizer:
// anchors at text and line ends, alternation with a line-start anchor, word
// groups, word-start and whole-word matching, width-insensitive katakana and
// the last match within a line. Checks carry fixed line numbers so that the
// report reads the same from build to build.

#include "engine/testframework.h"
#include "search/regexlexer.h"
#include "search/searchpattern.h"

namespace {

const QString kFile = QStringLiteral("regexp_test.cpp");

const char16_t *u16(const QString &s)
{
    // No copy is made: the pointer holds only while s lives unchanged. constData() ends with a
    // NUL, which restOf relies on.
    return reinterpret_cast<const char16_t *>(s.constData());
}

// The text from p up to the terminating NUL of its string.
QString restOf(const char16_t *p)
{
    return QString::fromUtf16(p);
}

bool setPattern(CTestCase &tc, int line, CSearchPattern &p, const QString &pattern, uint32_t flags)
{
    // A refused pattern is recorded as a failed check, but the searches that follow still run.
    return tc.checkTrue(p.setPattern(u16(pattern), int(pattern.size()), flags), kFile, line);
}

// A search expected to succeed: the match begin exists, then the rests of
// the text from the match begin and from the match end.
void expectFound(CTestCase &tc, int line, CSearchPattern &p, const QString &text, int from, const QString &restAtBegin,
                 const QString &restAtEnd)
{
    // The match pointers point into text, so it has to live until the last check here. The
    // argument from is an offset in UTF-16 units.
    const char16_t *b = u16(text);
    p.find(b, b + text.size(), b + from);
    // Without this return a failed search would hand a null pointer to restOf. A successful call
    // uses three numbers in a row: line, line + 1 and line + 2.
    if (!tc.checkTrue(p.matchBegin != nullptr, kFile, line))
        return;
    tc.checkEqualStr(restAtBegin, restOf(p.matchBegin), kFile, line + 1);
    tc.checkEqualStr(restAtEnd, restOf(p.matchEnd), kFile, line + 2);
}

void expectNotFound(CTestCase &tc, int line, CSearchPattern &p, const QString &text)
{
    const char16_t *b = u16(text);
    const bool found = p.find(b, b + text.size(), b);
    tc.checkTrue(!found, kFile, line);
    // The begin must be null after a failure, so a match left from an earlier search with the same
    // pattern object would show up here.
    tc.checkTrue(p.matchBegin == nullptr, kFile, line + 1);
}

}  // namespace

bool regexpTest()
{
    CTestCase tc(QStringLiteral("regexp"));

    {
        // Five units give three tokens under flag 0x4. ｱ has no mark and stays half-width, 65393 =
        // 0xFF71; ｶﾞ becomes ガ, 12460 = 0x30AC; ﾊﾟ becomes パ, 12497 = 0x30D1. The first is checked
        // without a call to nextToken because the constructor has read it.
        const QString kana = QStringLiteral("ｱｶﾞﾊﾟ");
        CRegexLexer lex(u16(kana), u16(kana) + kana.size(), 4);
        tc.checkEqualInt(65393, lex.currentChar(), kFile, 42);
        lex.nextToken();
        tc.checkEqualInt(12460, lex.currentChar(), kFile, 44);
        lex.nextToken();
        tc.checkEqualInt(12497, lex.currentChar(), kFile, 46);
    }
    {
        CSearchPattern p;
        // The end anchor holds in an empty text, but "." still needs a unit, so there is no match.
        setPattern(tc, 51, p, QStringLiteral("(.)$"), 0x10001);
        expectNotFound(tc, 53, p, QString());
    }
    {
        CSearchPattern p;
        // The "^" binds to its own alternative only. The first "b" after the line end matches, and
        // one "b" is left behind it.
        setPattern(tc, 60, p, QStringLiteral("(a|^b)"), 0x1);
        expectFound(tc, 62, p, QStringLiteral("cc\r\nbb"), 0, QStringLiteral("bb"), QStringLiteral("b"));
    }
    {
        CSearchPattern p;
        // A match is one word of the first group directly followed by one of the second, here
        // "abc" and "22".
        tc.checkTrue(p.setWordGroups(
                         {{QStringLiteral("abc"), QStringLiteral("xy")}, {QStringLiteral("1"), QStringLiteral("22")}}),
                     kFile,
                     81);
        expectFound(tc, 83, p, QStringLiteral("ccabc22xyyy"), 0, QStringLiteral("abc22xyyy"), QStringLiteral("xyyy"));
    }
    {
        CSearchPattern p;
        // "(" and "]" in the words are taken literally, not as operators.
        tc.checkTrue(p.setWordGroups(
                         {{QStringLiteral("a(c"), QStringLiteral("xy")}, {QStringLiteral("1"), QStringLiteral("]2")}}),
                     kFile,
                     102);
        expectFound(tc, 104, p, QStringLiteral("cca(c]2xyyy"), 0, QStringLiteral("a(c]2xyyy"), QStringLiteral("xyyy"));
    }
    {
        CSearchPattern p;
        // matchesAt tests the given position only: the "abc" at 0 is followed by a space and
        // fails, the one at 4 ends the text.
        setPattern(tc, 115, p, QStringLiteral("abc$"), 0x1);
        const QString text = QStringLiteral("abc abc");
        const char16_t *b = u16(text);
        tc.checkTrue(!p.matchesAt(b, b + text.size(), b), kFile, 117);
        tc.checkTrue(p.matchesAt(b, b + text.size(), b + 4), kFile, 118);
    }
    {
        CSearchPattern p;
        setPattern(tc, 124, p, QStringLiteral("^ *$"), 0x1);
        // An empty match still needs a non-null begin, here the end of the empty text.
        expectFound(tc, 126, p, QString(), 0, QString(), QString());
        expectFound(tc, 133, p, QStringLiteral(" "), 0, QStringLiteral(" "), QString());
        expectNotFound(tc, 140, p, QStringLiteral("aaa"));
        expectNotFound(tc, 142, p, QStringLiteral(" aaa"));
        // The space at the end does not count, since "^" ties the match to the line start.
        expectNotFound(tc, 145, p, QStringLiteral("aaa "));
        // An empty match in front of the line end: both rests are the same "\r\n".
        expectFound(tc, 149, p, QStringLiteral("\r\n"), 0, QStringLiteral("\r\n"), QStringLiteral("\r\n"));
        expectFound(tc, 156, p, QStringLiteral(" \r\n"), 0, QStringLiteral(" \r\n"), QStringLiteral("\r\n"));
    }
    {
        CSearchPattern p;
        setPattern(tc, 168, p, QStringLiteral(" *$"), 0x1);
        expectFound(tc, 170, p, QString(), 0, QString(), QString());
        expectFound(tc, 177, p, QStringLiteral(" "), 0, QStringLiteral(" "), QString());
        // Without "^" the search moves on to the end of the text and matches nothing there, so
        // both rests are empty.
        expectFound(tc, 184, p, QStringLiteral("aaa"), 0, QString(), QString());
        expectFound(tc, 191, p, QStringLiteral(" aaa"), 0, QString(), QString());
        // The match starts at the space, not at the empty place behind it: the leftmost start
        // wins.
        expectFound(tc, 198, p, QStringLiteral("aaa "), 0, QStringLiteral(" "), QString());
        expectFound(tc, 206, p, QStringLiteral("\r\n"), 0, QStringLiteral("\r\n"), QStringLiteral("\r\n"));
        expectFound(tc, 213, p, QStringLiteral(" \r\n"), 0, QStringLiteral(" \r\n"), QStringLiteral("\r\n"));
    }
    {
        CSearchPattern p;
        // The "c" units inside "abcc" follow word characters, so the first hit is the start of
        // "ccc".
        setPattern(tc, 224, p, QStringLiteral("\\<c"), 0x1);
        expectFound(tc, 226, p, QStringLiteral("abcc ccc"), 0, QStringLiteral("ccc"), QStringLiteral("cc"));
    }
    {
        CSearchPattern p;
        // 0x60000 is FlagWordStart and FlagWordEnd without FlagRegex. "hogebcc" fails at its end
        // and "ahoge" at its start, which leaves the "hoge" that stands alone.
        setPattern(tc, 249, p, QStringLiteral("hoge"), 0x60000);
        expectFound(tc,
                    251,
                    p,
                    QStringLiteral("hogebcc ahoge ccc hoge hogehoge"),
                    0,
                    QStringLiteral("hoge hogehoge"),
                    QStringLiteral(" hogehoge"));
    }
    const QString adoress1 = QStringLiteral("-アドレス-ｱﾄﾞﾚｽ");
    {
        CSearchPattern p;
        setPattern(tc, 263, p, QStringLiteral("ｱ"), 0x4);
        expectFound(tc, 264, p, adoress1, 0, QStringLiteral("アドレス-ｱﾄﾞﾚｽ"), QStringLiteral("ドレス-ｱﾄﾞﾚｽ"));
        setPattern(tc, 271, p, QStringLiteral("ア"), 0x4);
        expectFound(tc, 272, p, adoress1, 0, QStringLiteral("アドレス-ｱﾄﾞﾚｽ"), QStringLiteral("ドレス-ｱﾄﾞﾚｽ"));
        // The pattern is one unit and the match two, ﾄﾞ, so the match end cannot be worked out
        // from the pattern length.
        setPattern(tc, 280, p, QStringLiteral("ド"), 0x4);
        expectFound(tc,
                    281,
                    p,
                    QStringLiteral("-ｱﾄﾞﾚｽ-アドレス"),
                    0,
                    QStringLiteral("ﾄﾞﾚｽ-アドレス"),
                    QStringLiteral("ﾚｽ-アドレス"));
    }
    const QString adoress2 = QStringLiteral("-ｱﾄﾞﾚｽ-アドレス-ｱﾄﾞﾚｽ");
    const QString apuresu = QStringLiteral("-ｱﾌﾟﾚｽ-アプレス-ｱﾌﾟﾚｽ");
    // The same expectations hold for the plain search, 0x4, and for the regular expression, 0x5;
    // only the reported numbers differ.
    for (uint32_t flags : {0x4u, 0x5u}) {
        const int base = flags == 0x4 ? 293 : 333;
        CSearchPattern p;
        setPattern(tc, base, p, QStringLiteral("ｱﾄﾞﾚｽ"), flags);
        expectFound(
            tc, base + 1, p, adoress2, 0, QStringLiteral("ｱﾄﾞﾚｽ-アドレス-ｱﾄﾞﾚｽ"), QStringLiteral("-アドレス-ｱﾄﾞﾚｽ"));
        // Four full-width units match the five units of ｱﾄﾞﾚｽ, which comes first in the text.
        setPattern(tc, base + 8, p, QStringLiteral("アドレス"), flags);
        expectFound(
            tc, base + 9, p, adoress2, 0, QStringLiteral("ｱﾄﾞﾚｽ-アドレス-ｱﾄﾞﾚｽ"), QStringLiteral("-アドレス-ｱﾄﾞﾚｽ"));
        setPattern(tc, base + 20, p, QStringLiteral("ｱﾌﾟﾚｽ"), flags);
        expectFound(
            tc, base + 21, p, apuresu, 0, QStringLiteral("ｱﾌﾟﾚｽ-アプレス-ｱﾌﾟﾚｽ"), QStringLiteral("-アプレス-ｱﾌﾟﾚｽ"));
        // Offset 6 is the "-" behind the first ｱﾌﾟﾚｽ, so the full-width word is the next hit.
        if (flags == 0x4)
            expectFound(tc, 322, p, apuresu, 6, QStringLiteral("アプレス-ｱﾌﾟﾚｽ"), QStringLiteral("-ｱﾌﾟﾚｽ"));
    }
    {
        CSearchPattern p;
        setPattern(tc, 366, p, QStringLiteral("abc"), 0x1);
        const QString text = QStringLiteral("abcdeabcde");
        const char16_t *b = u16(text);
        // "abc" occurs at 0 and at 5. Searching back from the end has to give the one at 5.
        const bool found = p.findLastInLine(b, b + text.size(), b + text.size());
        if (tc.checkTrue(found && p.matchBegin != nullptr, kFile, 368)) {
            tc.checkEqualStr(QStringLiteral("abcde"), restOf(p.matchBegin), kFile, 370);
            tc.checkEqualStr(QStringLiteral("de"), restOf(p.matchEnd), kFile, 372);
        }
    }
    // The value does not depend on the checks, whose results go to tc.
    return true;
}

ZN_UNIT_SUITE(Regexp, "regexp", regexpTest);
