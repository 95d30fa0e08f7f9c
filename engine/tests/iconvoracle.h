#pragma once
// glibc iconv(3) as the outside oracle of the codec and detection tests.

#include <QByteArray>

#include <iconv.h>

namespace iconvoracle {

// Converts `in` from one iconv code to another; false when iconv cannot
// convert everything (out then holds what it did convert).
inline bool convert(const char *to, const char *from, const QByteArray &in, QByteArray &out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    out.resize(in.size() * 4 + 16);
    char *ip = const_cast<char *>(in.constData());
    size_t il = size_t(in.size());
    char *op = out.data();
    size_t ol = size_t(out.size());
    bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0;
    if (ok)
        ok = iconv(cd, nullptr, nullptr, &op, &ol) != size_t(-1);
    out.resize(op - out.data());
    iconv_close(cd);
    return ok;
}

}  // namespace iconvoracle
