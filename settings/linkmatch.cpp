// Link recognition: URLs, wiki links and shell links.

#include "settings/linkmatch.h"

#include "settings/linktags.h"

#include <algorithm>

namespace {

bool startsWith(const char16_t *pos, const char16_t *end, const char16_t *what)
{
    const char16_t *p = pos;
    for (; *what; ++what, ++p) {
        if (p >= end || *p != *what)
            return false;
    }
    return true;
}

// An empty what gives false here, whereas the overload for literals would accept one. For
// matchTaggedLinkAt this means that an empty opening tag matches nowhere.
bool startsWith(const char16_t *pos, const char16_t *end, const QString &what)
{
    const qsizetype n = what.size();
    if (n == 0 || end - pos < n)
        return false;
    const char16_t *w = reinterpret_cast<const char16_t *>(what.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        if (pos[i] != w[i])
            return false;
    }
    return true;
}

// The tags in force: the configured ones, the default pairs where unset.
enum ETag { WikiOpen, WikiClose, ShellOpen, ShellClose };
// The configured tags are looked up on each call, so a changed setting takes effect at the next
// match. The result refers to the global string itself or to a static default, so no copy is made.
const QString &tagInForce(ETag which)
{
    static const QString fallbacks[] = {
        QStringLiteral("[["), QStringLiteral("]]"), QStringLiteral("{{"), QStringLiteral("}}")};
    // This array and fallbacks are both indexed by ETag and have to keep its order.
    const QString *const configured[] = {&wikiLinkOpenTag, &wikiLinkCloseTag, &shellLinkOpenTag, &shellLinkCloseTag};
    const QString &tag = *configured[which];
    return tag.isEmpty() ? fallbacks[which] : tag;
}

}  // namespace

bool isUrlChar(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return true;
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    switch (c) {
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'=':
    case u'?':
    case u'@':
    case u'_':
    case u'|':
    case u'~':
        return true;
    default:
        return false;
    }
}

bool isLinkChar(char16_t c)
{
    // Characters above U+00FF pass, which admits Japanese names. Those from U+0080 to U+00FF reach
    // the switch below and are refused.
    if (c > 0xFF)
        return true;
    if (c >= u'0' && c <= u'9')
        return true;
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    // A space may stand in a name, a tab may not. Among the ASCII signs refused are * ? " < > | ;
    // and =.
    switch (c) {
    case u' ':
    case u'!':
    case u'#':
    case u'$':
    case u'%':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u'@':
    case u'[':
    case u'\\':
    case u']':
    case u'^':
    case u'_':
    case u'`':
    case u'{':
    case u'}':
    case u'~':
        return true;
    default:
        return false;
    }
}

bool matchUrlAt(const char16_t *pos, const char16_t *lineEnd, int &length)
{
    length = 0;
    if (!pos || pos >= lineEnd)
        return false;
    static const char16_t *const schemes[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"file://"};
    bool found = false;
    for (const char16_t *s : schemes) {
        if (startsWith(pos, lineEnd, s)) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    const char16_t *p = pos;
    while (p < lineEnd && isUrlChar(*p))
        ++p;
    while (p > pos && p[-1] == u'-')
        --p;
    length = int(p - pos);
    return length > 0;
}

bool matchTaggedLinkAt(const char16_t *pos, const char16_t *lineEnd, const QString &open, const QString &close,
                       int &length, QString *name, QString *anchor)
{
    length = 0;
    if (!pos || pos >= lineEnd || close.isEmpty() || !startsWith(pos, lineEnd, open))
        return false;
    const char16_t *body = pos + open.size();
    // isLinkChar accepts a space, so a body that begins with one has to be refused here.
    if (body >= lineEnd || *body == u' ' || *body == u'\t')
        return false;
    const char16_t *p = body;
    for (;;) {
        if (p >= lineEnd)
            return false;
        // The closing tag is tested before the character set, because ] and } are link characters
        // and a configured tag may hold characters that are not. The first closing tag ends the
        // link: "[[a]]]" gives length 5.
        if (startsWith(p, lineEnd, close))
            break;
        if (!isLinkChar(*p))
            return false;
        ++p;
    }
    // Tags with nothing between them, as in "[[]]", are no link.
    if (p == body)
        return false;
    // "[[memo#top]]" gives length 12, name "memo" and anchor "top". "[[#top]]" matches too, with
    // an empty name.
    length = int(p + close.size() - pos);
    if (name || anchor) {
        const char16_t *hash = body;
        while (hash < p && *hash != u'#')
            ++hash;
        if (name)
            *name = QString::fromUtf16(body, hash - body);
        if (anchor)
            *anchor = hash < p ? QString::fromUtf16(hash + 1, p - hash - 1) : QString();
    }
    return true;
}

bool matchWikiLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length, QString &name, QString &anchor)
{
    return matchTaggedLinkAt(pos, lineEnd, tagInForce(WikiOpen), tagInForce(WikiClose), length, &name, &anchor);
}

bool matchShellLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length, QString &name, QString &anchor)
{
    return matchTaggedLinkAt(pos, lineEnd, tagInForce(ShellOpen), tagInForce(ShellClose), length, &name, &anchor);
}

bool matchWikiLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length)
{
    return matchTaggedLinkAt(pos, lineEnd, tagInForce(WikiOpen), tagInForce(WikiClose), length, nullptr, nullptr);
}

bool matchShellLinkAt(const char16_t *pos, const char16_t *lineEnd, int &length)
{
    return matchTaggedLinkAt(pos, lineEnd, tagInForce(ShellOpen), tagInForce(ShellClose), length, nullptr, nullptr);
}

char16_t linkTagFirstCharacter(bool shell)
{
    // Opening tags are never empty: an unset one falls back to the default.
    return tagInForce(shell ? ShellOpen : WikiOpen).front().unicode();
}

int findLinkAt(const QString &line, int offset, QString &text, QString &second)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(line.utf16());
    const char16_t *end = begin + line.size();
    if (offset < 0 || offset > line.size())
        return 0;
    // The start is clamped to the last character, and an empty line skips the loop. An offset
    // equal to the line's size is accepted but yields 0, since no match reaches past the end.
    for (int n = std::min(offset, int(line.size()) - 1); n >= 0; --n) {
        const char16_t *p = begin + n;
        int length = 0;
        QString name, anchor;
        if (matchUrlAt(p, end, length) && n + length > offset) {
            text = line.mid(n, length);
            second.clear();
            return 2;
        }
        if (matchWikiLinkAt(p, end, length, name, anchor) && n + length > offset) {
            text = name;
            second = anchor;
            return 1;
        }
        if (matchShellLinkAt(p, end, length, name, anchor) && n + length > offset) {
            text = name;
            second = anchor;
            return 3;
        }
    }
    return 0;
}
