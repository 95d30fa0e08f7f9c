// Regular expressions: the first line of the input is the pattern, the
// rest the text searched from every position of its first line.

#include "search/searchpattern.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString all = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype nl = all.indexOf(QLatin1Char('\n'));
    const QString pattern = nl < 0 ? all : all.left(nl);
    const QString text = nl < 0 ? QString() : all.mid(nl + 1);
    CSearchPattern p;
    std::uint32_t flags = zn_search::FlagRegex;
    if (data[0] & 1)
        flags |= zn_search::FlagIgnoreCase;
    if (!p.setPattern(pattern, flags))
        return 0;
    const QChar *b = text.constData();
    const QChar *e = b + text.size();
    for (const QChar *from = b; from <= e && from - b < 64; ++from)
        p.find(b, e, from);
    return 0;
}
