#pragma once
// Texts whose first byte that is not plain ASCII lies at a chosen offset,
// about the end of a detection window, in each byte code the detector tells
// apart; glibc iconv(3) writes the bytes of every code but UTF-8.

#include "engine/charcode.h"
#include "engine/tests/iconvoracle.h"

#include <QByteArray>

#include <vector>

namespace windowedge {

struct SCode {
    int code;
    const char *iconvName;
};
inline constexpr SCode kCodes[] = {
    {CharCodeUtf8, "UTF-8"},
    {CharCodeEucJp, "EUC-JP"},
    {CharCodeSjis, "SHIFT_JIS"},
    {CharCodeJis, "ISO-2022-JP"},
};

// The offsets about the ends of the two windows: grep's 16 KB head and the
// loader's 64 KB.
inline std::vector<int> offsets()
{
    std::vector<int> all;
    for (int at = 16370; at <= 16390; ++at)
        all.push_back(at);
    for (int at = 65520; at <= 65540; ++at)
        all.push_back(at);
    return all;
}

// The Japanese word both Japanese lines of the text hold.
inline const char *word()
{
    return "テキスト";
}

// UTF-8: ASCII lines, the last of them going on up to `offset`, where the
// first Japanese line begins; a second one 1 KB further on, and ASCII lines
// to 4 KB after the offset.
inline QByteArray utf8Text(int offset)
{
    QByteArray b;
    for (int i = 0; b.size() + 100 < offset; ++i)
        b += "ascii filler line " + QByteArray::number(i) + "\n";
    b += "tail ";
    b += QByteArray(offset - b.size(), 'x');
    b += "日本語のテキストです\n";
    while (b.size() < offset + 1000)
        b += "more ascii after it\n";
    b += "二つ目のテキスト\n";
    while (b.size() < offset + 4096)
        b += "and the rest\n";
    return b;
}

// The same text in `code`, written by iconv (the ASCII before the offset
// keeps its bytes in every code); empty when iconv fails.
inline QByteArray text(int offset, const SCode &code)
{
    const QByteArray utf8 = utf8Text(offset);
    if (code.code == CharCodeUtf8)
        return utf8;
    QByteArray out;
    return iconvoracle::convert(code.iconvName, "UTF-8", utf8, out) ? out : QByteArray();
}

}  // namespace windowedge
