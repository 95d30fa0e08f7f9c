#include "view/textkey.h"

#include <cstring>

namespace {

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

// One step of a lane: the word mixed in, then its high bits into its low.
inline uint64_t step(uint64_t lane, uint64_t word)
{
    lane = (lane ^ word) * kMul;
    return lane ^ (lane >> 29);
}

inline uint64_t load(const unsigned char *p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

uint64_t textKey(const char16_t *text, size_t units)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const size_t bytes = units * sizeof(char16_t);
    // Four lanes side by side over blocks of 32 bytes, so that their
    // multiplications overlap; then the words and the units left.
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull, c = 0xA4093822299F31D0ull,
             d = 0x082EFA98EC4E6C89ull;
    size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        a = step(a, load(p + i));
        b = step(b, load(p + i + 8));
        c = step(c, load(p + i + 16));
        d = step(d, load(p + i + 24));
    }
    for (; i + 8 <= bytes; i += 8)
        a = step(a, load(p + i));
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, bytes - i);
    a = step(a, tail);
    uint64_t key = step(uint64_t(bytes), a);
    key = step(key, b);
    key = step(key, c);
    key = step(key, d);
    return key ^ (key >> 32);
}
