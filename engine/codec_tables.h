#pragma once

// Internal: lookup tables of the multibyte codes, read once from ICU.

#include <cstdint>
#include <vector>

namespace codec_detail {

// Values of the decode tables that are not characters.
constexpr char16_t kInvalid = 0xFFFF;  // no character
constexpr char16_t kLead = 0xFFFE;     // needs one more byte

struct SMbcsTables {
    // Character of each single byte, or kLead / kInvalid.
    char16_t single[256];
    // Character of each pair (index lead << 8 | trail), kInvalid, or kLead
    // when the pair starts a three-byte character.
    std::vector<char16_t> pair;
    // Three-byte characters of the one three-byte lead (EUC-JP 0x8F), index
    // second << 8 | third.
    std::vector<char16_t> triple;
    unsigned int tripleLead = 0x100;  // none
    // Bytes of each BMP character: 0 when the code cannot hold it, else
    // (length << 24) | bytes, the first byte highest.
    std::vector<std::uint32_t> encode;
    // One bit per BMP character that more than one byte sequence decodes to.
    std::vector<std::uint64_t> dup;

    // EUC-JP: one bit per BMP character whose only form is one of the
    // extension rows (the NEC row 13 AD xx, the IBM rows F9-FC xx), which
    // readers of plain EUC-JP refuse. Empty for the other codes.
    std::vector<std::uint64_t> extensionOnly;

    bool isDup(char16_t u) const { return (dup[u >> 6] >> (u & 63)) & 1; }
    bool isExtensionOnly(char16_t u) const
    {
        return !extensionOnly.empty() && ((extensionOnly[u >> 6] >> (u & 63)) & 1);
    }
};

// CP932 ("windows-31j").
const SMbcsTables &sjisTables();
// EUC-JP (ICU "EUC-JP").
const SMbcsTables &eucJpTables();
// The decode tables of the two (single, pair, triple; no encode or dup):
// what a decode that records no byte forms reads, built in a fraction of
// the time of the whole tables.
const SMbcsTables &sjisDecodeTables();
const SMbcsTables &eucJpDecodeTables();

// Fills the tables of a code from ICU's converter of that name (the tables
// of the two functions above, before their own adjustments).
void buildTables(SMbcsTables &t, const char *name);

// For JIS output: the Shift_JIS code to write for each Shift_JIS code of the
// IBM extension, index (lead - 0xFA) * 256 + trail.
const std::vector<std::uint16_t> &sjisIbmToNecTable();

}  // namespace codec_detail
