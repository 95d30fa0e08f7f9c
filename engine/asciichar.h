#pragma once
// Tests of one UTF-16 unit against ASCII classes: letter, digit and word
// units are those of ASCII, A-Z folds to a-z and every other unit stays as
// it is; the blank set is space and TAB only.

#include <QChar>
#include <QStringView>

constexpr char16_t foldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
constexpr bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
constexpr bool isAsciiAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
constexpr bool isAsciiWordChar(char16_t c)
{
    return isAsciiAlpha(c) || isAsciiDigit(c) || c == u'_';
}
constexpr bool isSpaceOrTab(char16_t c)
{
    return c == u' ' || c == u'\t';
}
// A space, a tab, a CR or an LF.
constexpr bool isBlankOrLineEnd(char16_t c)
{
    return isSpaceOrTab(c) || c == u'\r' || c == u'\n';
}
inline bool isSpaceOrTab(QChar c)
{
    return isSpaceOrTab(c.unicode());
}
inline bool isBlankOrLineEnd(QChar c)
{
    return isBlankOrLineEnd(c.unicode());
}
// True when every unit is a space or a tab (and for an empty string).
bool isBlankString(QStringView s);
