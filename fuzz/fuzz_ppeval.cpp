// The preprocessor condition reader: any line is classified and evaluated
// without a crash, an overflow or a deep recursion.

#include "settings/ppeval.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const char16_t *t = reinterpret_cast<const char16_t *>(text.utf16());
    long long result = 0;
    evaluateCondition(t, t + text.size(), nullptr, &result);
    int kind = 0, value = 0;
    classifyDirectiveLine(t, t + text.size(), nullptr, kind, value, true);
    return 0;
}
