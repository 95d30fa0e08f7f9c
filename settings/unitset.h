#pragma once
// A set of UTF-16 units: one bit for each of the 65,536 units. The display
// tokenizer keeps the units at which a colouring rule, a mark or a link may
// begin, so that it asks the rules only there.

#include <array>
#include <cstddef>
#include <cstdint>

class CUnitSet {
public:
    void add(char16_t c) { m_bits[c >> 6] |= uint64_t(1) << (c & 63); }
    // The units first..last (both included).
    void addRange(char16_t first, char16_t last)
    {
        for (uint32_t c = first; c <= last; ++c)
            add(char16_t(c));
    }
    // An ASCII letter in both cases (other units as they are).
    void addEitherCase(char16_t c)
    {
        add(c);
        if (c >= u'a' && c <= u'z')
            add(char16_t(c - 32));
        else if (c >= u'A' && c <= u'Z')
            add(char16_t(c + 32));
    }
    // The units of a bitmap of 65,536 bits (1,024 words, bit u & 63 of
    // word u >> 6 for unit u).
    void addBitmap(const uint64_t *words)
    {
        for (size_t i = 0; i < m_bits.size(); ++i)
            m_bits[i] |= words[i];
    }
    // Every unit: for a rule whose first unit cannot be told.
    void addAll() { m_bits.fill(~uint64_t(0)); }
    bool contains(char16_t c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }

private:
    std::array<uint64_t, 65536 / 64> m_bits{};
};
