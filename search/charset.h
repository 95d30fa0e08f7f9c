#pragma once
// A set of UTF-16 units for bracket expressions: one page per high byte in
// use, each a bitmap over a window of low bytes that grows as ranges arrive.

#include <cstdint>
#include <vector>

class CCharset {
public:
    void addChar(char16_t u) { addRange(u, u); }
    // Adds [a, b]; nothing when b < a.
    void addRange(char16_t a, char16_t b);
    bool contains(char16_t u) const;
    // The members whose high byte is high: bit (lo % 64) of bits[lo / 64]
    // for the unit (high << 8) | lo.
    void pageMembers(uint8_t high, uint64_t (&bits)[4]) const;
    bool isEmpty() const { return m_pages.empty(); }
    // High bytes of the pages in use, ascending.
    std::vector<uint8_t> pagesInUse() const;

private:
    struct SPage {
        uint8_t high = 0;
        int low = 0;                // multiple of 8
        int highEnd = 7;            // one less than a multiple of 8
        std::vector<uint8_t> bits;  // most significant bit of bits[0] is `low`
    };
    SPage &pageFor(uint8_t high, int lo, int hi);
    void setBits(SPage &page, int lo, int hi);

    std::vector<SPage> m_pages;  // sorted by high byte
};
