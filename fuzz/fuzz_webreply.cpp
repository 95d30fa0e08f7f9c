// Reply bodies of the web services through every reader: no crash, no read
// past a short fixed-column line, counts and totals never negative.

#include "online/webservices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!readEveryReply(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        std::abort();
    return 0;
}
