/*
 * Stores and looks up UTF-16 units in bitmaps, one per high byte, found by binary search in a
 * sorted vector. Adding a range splits it at high-byte borders, has each page found, created or
 * widened, and only then sets its bits. Lookups never create pages; a missing page or a low byte
 * outside its window means not a member.
 */
#include "search/charset.h"

#include <algorithm>
#include <bit>

// The returned reference lasts only until the next call, which may insert a page and move the
// others.
CCharset::SPage &CCharset::pageFor(uint8_t high, int lo, int hi)
{
    const int wantLow = lo & ~7;
    const int wantHigh = hi | 7;
    auto it =
        std::lower_bound(m_pages.begin(), m_pages.end(), high, [](const SPage &p, uint8_t h) { return p.high < h; });
    if (it == m_pages.end() || it->high != high) {
        SPage page;
        page.high = high;
        page.low = wantLow;
        page.highEnd = wantHigh;
        page.bits.assign((wantHigh - wantLow + 1) / 8, 0);
        it = m_pages.insert(it, std::move(page));
        return *it;
    }
    SPage &page = *it;
    if (wantLow < page.low || wantHigh > page.highEnd) {
        const int newLow = std::min(wantLow, page.low);
        const int newHigh = std::max(wantHigh, page.highEnd);
        std::vector<uint8_t> bits((newHigh - newLow + 1) / 8, 0);
        // Both lows are multiples of 8, so old bytes move whole: widening 0x40-0x5F down to 0x30
        // copies them from index 2 on.
        std::copy(page.bits.begin(), page.bits.end(), bits.begin() + (page.low - newLow) / 8);
        page.bits.swap(bits);
        page.low = newLow;
        page.highEnd = newHigh;
    }
    return page;
}

// The window must already cover lo to hi, since nothing here checks the index.
void CCharset::setBits(SPage &page, int lo, int hi)
{
    for (int v = lo; v <= hi; ++v) {
        const int off = v - page.low;
        page.bits[off >> 3] |= uint8_t(0x80 >> (off & 7));
    }
}

void CCharset::addRange(char16_t a, char16_t b)
{
    if (b < a)
        return;
    const int ha = a >> 8, hb = b >> 8;
    if (ha == hb) {
        setBits(pageFor(uint8_t(ha), a & 0xFF, b & 0xFF), a & 0xFF, b & 0xFF);
        return;
    }
    // For 0x30F0 to 0x3205, page 0x30 gets 0xF0-0xFF, 0x31 is filled, and 0x32 gets 0x00-0x05.
    setBits(pageFor(uint8_t(ha), a & 0xFF, 0xFF), a & 0xFF, 0xFF);
    for (int h = ha + 1; h < hb; ++h)
        setBits(pageFor(uint8_t(h), 0, 0xFF), 0, 0xFF);
    setBits(pageFor(uint8_t(hb), 0, b & 0xFF), 0, b & 0xFF);
}

bool CCharset::contains(char16_t u) const
{
    const uint8_t high = uint8_t(u >> 8);
    auto it =
        std::lower_bound(m_pages.begin(), m_pages.end(), high, [](const SPage &p, uint8_t h) { return p.high < h; });
    if (it == m_pages.end() || it->high != high)
        return false;
    const int low = u & 0xFF;
    if (low < it->low || low > it->highEnd)
        return false;
    const int off = low - it->low;
    return (it->bits[off >> 3] & (0x80 >> (off & 7))) != 0;
}

void CCharset::pageMembers(uint8_t high, uint64_t (&bits)[4]) const
{
    std::fill(std::begin(bits), std::end(bits), 0);
    auto it =
        std::lower_bound(m_pages.begin(), m_pages.end(), high, [](const SPage &p, uint8_t h) { return p.high < h; });
    if (it == m_pages.end() || it->high != high)
        return;
    for (size_t i = 0; i < it->bits.size(); ++i)
        for (uint8_t b = it->bits[i]; b; b &= uint8_t(b - 1)) {
            // The page's bit order is reversed here: byte 0x40 has six trailing zeros, giving
            // offset 1.
            const int low = it->low + int(i) * 8 + (7 - std::countr_zero(b));
            bits[low / 64] |= uint64_t(1) << (low % 64);
        }
}

std::vector<uint8_t> CCharset::pagesInUse() const
{
    std::vector<uint8_t> out;
    out.reserve(m_pages.size());
    for (const SPage &p : m_pages)
        out.push_back(p.high);
    return out;
}
