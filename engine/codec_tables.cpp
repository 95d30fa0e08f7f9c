#include "engine/codec_tables.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/uset.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace codec_detail {

namespace {

// Decodes one byte sequence with ICU. Returns the single UTF-16 unit it maps
// to, kLead when ICU wants more bytes, kInvalid otherwise.
char16_t icuDecodeOne(UConverter *cnv, const char *bytes, int length)
{
    UErrorCode err = U_ZERO_ERROR;
    UChar out[4];
    int32_t n = ucnv_toUChars(cnv, out, 4, bytes, length, &err);
    if (err == U_TRUNCATED_CHAR_FOUND)
        return kLead;
    if (U_FAILURE(err) || n != 1)
        return kInvalid;
    // A mapping onto one of our own markers (both are noncharacters) cannot
    // be represented; such bytes are treated as invalid.
    if (out[0] == kLead || out[0] == kInvalid)
        return kInvalid;
    return out[0];
}

// The bytes ICU writes for one character, packed as (length << 24) | bytes,
// when they read back as that character through the decode tables; else 0.
std::uint32_t icuEncodeOne(UConverter *cnv, const SMbcsTables &t, char16_t u)
{
    UErrorCode err = U_ZERO_ERROR;
    UChar in = UChar(u);
    char out[8];
    const int32_t n = ucnv_fromUChars(cnv, out, sizeof out, &in, 1, &err);
    if (U_FAILURE(err) || n < 1 || n > 3)
        return 0;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(out);
    char16_t back = kInvalid;
    if (n == 1)
        back = t.single[b[0]];
    else if (n == 2 && t.single[b[0]] == kLead)
        back = t.pair[b[0] << 8 | b[1]];
    else if (n == 3 && b[0] == t.tripleLead && !t.triple.empty())
        back = t.triple[b[1] << 8 | b[2]];
    if (back != in)
        return 0;
    std::uint32_t packed = 0;
    for (int i = 0; i < n; ++i)
        packed = packed << 8 | b[i];
    return (std::uint32_t(n) << 24) | packed;
}

// True for the bytes of an EUC-JP character that a reader of plain EUC-JP
// (JIS X 0208, JIS X 0212, half-width katakana) accepts: not the NEC row 13,
// the user-defined rows or the IBM rows.
bool isStandardEucForm(std::uint32_t form)
{
    const unsigned len = form >> 24;
    if (len == 1)
        return (form & 0xFF) < 0x80;
    if (len == 2) {
        const unsigned lead = (form >> 8) & 0xFF;
        if (lead == 0x8E)
            return true;
        return (lead >= 0xA1 && lead <= 0xA8) || (lead >= 0xB0 && lead <= 0xF4);
    }
    const unsigned second = (form >> 8) & 0xFF;
    return second >= 0xA1 && second <= 0xED;
}

// Every byte form of every character; marks the characters with more than
// one, and for EUC-JP moves the encoder onto a standard form where ICU's
// choice is not one (or ICU has none).
void collectForms(SMbcsTables &t, bool eucJp)
{
    std::unordered_map<char16_t, std::vector<std::uint32_t>> forms;
    auto add = [&](char16_t u, std::uint32_t form) {
        if (u < kLead)
            forms[u].push_back(form);
    };
    for (unsigned b = 0x80; b < 0x100; ++b)
        add(t.single[b], (1u << 24) | b);
    for (unsigned code = 0x8000; code < 0x10000; ++code)
        if (t.single[code >> 8] == kLead)
            add(t.pair[code], (2u << 24) | code);
    if (!t.triple.empty())
        for (unsigned code = 0; code < 0x10000; ++code)
            add(t.triple[code], (3u << 24) | (t.tripleLead << 16) | code);
    t.dup.assign(65536 / 64, 0);
    for (auto &[u, list] : forms) {
        if (list.size() > 1)
            t.dup[u >> 6] |= std::uint64_t(1) << (u & 63);
        if (!eucJp)
            continue;
        std::uint32_t &e = t.encode[u];
        if (e != 0 && isStandardEucForm(e))
            continue;
        // Shortest standard form, then the lowest; else keep what there is.
        std::uint32_t best = 0;
        for (std::uint32_t f : list)
            if (isStandardEucForm(f) && (best == 0 || f < best))
                best = f;
        if (best == 0 && e == 0)
            best = list.front();
        if (best != 0)
            e = best;
    }
    if (!eucJp)
        return;
    t.extensionOnly.assign(65536 / 64, 0);
    for (unsigned u = 0; u < 0x10000; ++u) {
        const std::uint32_t e = t.encode[u];
        const unsigned lead = (e >> 8) & 0xFF;
        if ((e >> 24) == 2 && (lead == 0xAD || (lead >= 0xF9 && lead <= 0xFC)))
            t.extensionOnly[u >> 6] |= std::uint64_t(1) << (u & 63);
    }
}

}  // namespace

namespace {

// The converter of a code with stopping callbacks and no fallbacks; null
// when ICU does not know the name.
UConverter *openConverter(const char *name)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *cnv = ucnv_open(name, &err);
    if (U_FAILURE(err) || !cnv)
        return nullptr;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    ucnv_setFallback(cnv, false);
    return cnv;
}

// The pairs of one lead byte read in one conversion, for a code of at most
// two bytes a character (no pair asks for a third), with a converter that
// skips what it cannot read: each pair is followed by a line feed, so that
// a lead refused with its trail cannot take the next pair's lead for its
// own trail, and a pair decodes to the one unit ICU gives at the pair's
// first byte. Asked pair by pair, ICU takes twice as long (the pairs of
// Shift_JIS are most of a process's first decode). False when ICU did not
// convert the whole run (the row is then asked pair by pair).
bool decodePairsOfLead(UConverter *skipping, int lead, char16_t *row)
{
    constexpr int kStride = 3;
    char in[256 * kStride];
    for (int trail = 0; trail < 256; ++trail) {
        in[trail * kStride] = char(lead);
        in[trail * kStride + 1] = char(trail);
        in[trail * kStride + 2] = '\n';
    }
    UChar out[2 * sizeof in];
    int32_t offsets[2 * sizeof in];
    const char *from = in;
    UChar *to = out;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(skipping);
    ucnv_toUnicode(skipping, &to, out + std::size(out), &from, in + sizeof in, offsets, true, &err);
    if (U_FAILURE(err) || from != in + sizeof in)
        return false;
    std::fill(row, row + 256, kInvalid);
    const int n = int(to - out);
    for (int i = 0; i < n; ++i) {
        if (offsets[i] < 0 || offsets[i] % kStride != 0)
            continue;
        // One unit, and no marker of ours (both are noncharacters).
        const bool alone = (i == 0 || offsets[i - 1] != offsets[i]) && (i + 1 == n || offsets[i + 1] != offsets[i]);
        const char16_t u = out[i];
        row[offsets[i] / kStride] = alone && u != kLead && u != kInvalid ? u : kInvalid;
    }
    return true;
}

void fillDecode(SMbcsTables &t, UConverter *cnv)
{
    t.pair.assign(65536, kInvalid);
    for (int b = 0; b < 256; ++b) {
        char c = char(b);
        t.single[b] = icuDecodeOne(cnv, &c, 1);
    }
    std::vector<bool> rowDone(256, false);
    if (ucnv_getMaxCharSize(cnv) <= 2) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &err);
        for (int lead = 0; lead < 256 && U_SUCCESS(err); ++lead)
            if (t.single[lead] == kLead)
                rowDone[lead] = decodePairsOfLead(cnv, lead, &t.pair[lead << 8]);
        UErrorCode restored = U_ZERO_ERROR;
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &restored);
        ucnv_resetToUnicode(cnv);
    }
    for (int lead = 0; lead < 256; ++lead) {
        if (t.single[lead] != kLead || rowDone[lead])
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            char bytes[2] = {char(lead), char(trail)};
            char16_t ch = icuDecodeOne(cnv, bytes, 2);
            t.pair[lead << 8 | trail] = ch;
            if (ch == kLead)
                t.tripleLead = unsigned(lead);
        }
    }
    if (t.tripleLead < 0x100) {
        t.triple.assign(65536, kInvalid);
        for (int second = 0; second < 256; ++second) {
            if (t.pair[t.tripleLead << 8 | second] != kLead)
                continue;
            for (int third = 0; third < 256; ++third) {
                char bytes[3] = {char(t.tripleLead), char(second), char(third)};
                char16_t ch = icuDecodeOne(cnv, bytes, 3);
                t.triple[second << 8 | third] = (ch == kLead) ? kInvalid : ch;
            }
        }
        // Any other lead that asked for a third byte is not supported.
        for (int lead = 0; lead < 256; ++lead)
            if (unsigned(lead) != t.tripleLead && t.single[lead] == kLead)
                for (int trail = 0; trail < 256; ++trail)
                    if (t.pair[lead << 8 | trail] == kLead)
                        t.pair[lead << 8 | trail] = kInvalid;
    } else {
        for (auto &ch : t.pair)
            if (ch == kLead)
                ch = kInvalid;
    }
}

void fillEncode(SMbcsTables &t, UConverter *cnv)
{
    UErrorCode err = U_ZERO_ERROR;

    // Encoding: ICU's own choice among duplicates, kept only when the bytes
    // read back as the same character. Asking ICU character by character
    // is slow (most of a first decode's time), so the answer is read off the
    // decode tables where it cannot differ: a character that round-trips and
    // that exactly one byte sequence decodes to is encoded as that sequence.
    // ICU is asked only for the others that round-trip; the rest it cannot
    // encode so that the bytes read back (a one-way mapping decodes to
    // another character).
    std::vector<std::uint32_t> only(65536, 0);
    std::vector<std::uint8_t> count(65536, 0);
    auto note = [&](char16_t ch, std::uint32_t form) {
        if (ch >= kLead)
            return;
        if (count[ch] < 2)
            ++count[ch];
        only[ch] = form;
    };
    for (unsigned b = 0; b < 256; ++b)
        note(t.single[b], (1u << 24) | b);
    for (unsigned code = 0; code < 0x10000; ++code)
        if (t.single[code >> 8] == kLead)
            note(t.pair[code], (2u << 24) | code);
    if (!t.triple.empty())
        for (unsigned code = 0; code < 0x10000; ++code)
            note(t.triple[code], (3u << 24) | (t.tripleLead << 16) | code);
    USet *roundTrip = uset_openEmpty();
    ucnv_getUnicodeSet(cnv, roundTrip, UCNV_ROUNDTRIP_SET, &err);
    const bool knownSet = U_SUCCESS(err);
    t.encode.assign(65536, 0);
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        if (knownSet && !uset_contains(roundTrip, UChar32(u)))
            continue;
        if (knownSet && count[u] == 1) {
            t.encode[u] = only[u];
            continue;
        }
        t.encode[u] = icuEncodeOne(cnv, t, char16_t(u));
    }
    uset_close(roundTrip);
}

// Bytes 0x00-0x7F are ASCII in both directions, as in the Windows code pages
// (ICU's IBM-based table swaps some control codes).
void asciiSingles(SMbcsTables &t)
{
    for (unsigned b = 0; b < 0x80; ++b)
        t.single[b] = char16_t(b);
}

void asciiEncode(SMbcsTables &t)
{
    for (unsigned b = 0; b < 0x80; ++b)
        t.encode[b] = (1u << 24) | b;
    for (unsigned u = 0x80; u < 0x10000; ++u) {
        if ((t.encode[u] >> 24) == 1 && (t.encode[u] & 0xFF) < 0x80)
            t.encode[u] = 0;
    }
}

void asciiOnly(SMbcsTables &t, bool encodeToo)
{
    // Without the converter only ASCII is known.
    for (int b = 0; b < 256; ++b)
        t.single[b] = b < 0x80 ? char16_t(b) : kInvalid;
    t.pair.assign(65536, kInvalid);
    if (!encodeToo)
        return;
    t.encode.assign(65536, 0);
    t.dup.assign(65536 / 64, 0);
    for (int u = 0; u < 0x80; ++u)
        t.encode[u] = (1u << 24) | unsigned(u);
}

// Decode tables only (the first decode of a code needs no more).
SMbcsTables decodeTablesOf(const char *name)
{
    SMbcsTables t;
    UConverter *cnv = openConverter(name);
    if (!cnv) {
        asciiOnly(t, false);
        return t;
    }
    fillDecode(t, cnv);
    ucnv_close(cnv);
    asciiSingles(t);
    return t;
}

// The encode tables added to decode tables made by decodeTablesOf; false
// without the converter (then only ASCII is known).
bool addEncodeTables(SMbcsTables &t, const char *name)
{
    UConverter *cnv = openConverter(name);
    if (!cnv) {
        asciiOnly(t, true);
        return false;
    }
    fillEncode(t, cnv);
    ucnv_close(cnv);
    asciiEncode(t);
    return true;
}

// EUC-JP: 0x8E leads half-width katakana only (ICU also reads 0x8E
// 0xE0-0xE2 as the IBM forms of cent, pound and not).
void eucJpKanaLead(SMbcsTables &t)
{
    for (unsigned trail = 0; trail < 0x100; ++trail)
        if (trail < 0xA1 || trail > 0xDF)
            t.pair[0x8E00 | trail] = kInvalid;
}

}  // namespace

void buildTables(SMbcsTables &t, const char *name)
{
    t = decodeTablesOf(name);
    addEncodeTables(t, name);
}

const SMbcsTables &sjisDecodeTables()
{
    static const SMbcsTables tables = decodeTablesOf("windows-31j");
    return tables;
}

const SMbcsTables &eucJpDecodeTables()
{
    static const SMbcsTables tables = [] {
        SMbcsTables t = decodeTablesOf("EUC-JP");
        eucJpKanaLead(t);
        return t;
    }();
    return tables;
}

const SMbcsTables &sjisTables()
{
    static const SMbcsTables tables = [] {
        SMbcsTables t = sjisDecodeTables();
        if (!addEncodeTables(t, "windows-31j"))
            return t;
        collectForms(t, false);
        return t;
    }();
    return tables;
}

const SMbcsTables &eucJpTables()
{
    static const SMbcsTables tables = [] {
        SMbcsTables t = decodeTablesOf("EUC-JP");
        if (!addEncodeTables(t, "EUC-JP"))
            return t;
        eucJpKanaLead(t);
        for (unsigned u = 0; u < 0x10000; ++u) {
            const std::uint32_t e = t.encode[u];
            if ((e >> 24) == 2 && ((e >> 8) & 0xFF) == 0x8E && ((e & 0xFF) < 0xA1 || (e & 0xFF) > 0xDF))
                t.encode[u] = 0;
        }
        collectForms(t, true);
        return t;
    }();
    return tables;
}

const std::vector<std::uint16_t> &sjisIbmToNecTable()
{
    static const std::vector<std::uint16_t> table = [] {
        const SMbcsTables &t = sjisTables();
        // Lowest code below the user-defined area for each character.
        std::unordered_map<char16_t, std::uint16_t> lowest;
        for (unsigned code = 0x8100; code < 0xF000; ++code) {
            char16_t ch = t.pair[code];
            if (t.single[code >> 8] != kLead || ch == kInvalid || ch == kLead)
                continue;
            lowest.emplace(ch, std::uint16_t(code));
        }
        std::vector<std::uint16_t> map(3 * 256);
        for (unsigned lead = 0xFA; lead <= 0xFC; ++lead) {
            for (unsigned trail = 0; trail < 256; ++trail) {
                unsigned code = lead << 8 | trail;
                std::uint16_t target = std::uint16_t(code);
                char16_t ch = t.pair[code];
                auto it = (ch == kInvalid || ch == kLead) ? lowest.end() : lowest.find(ch);
                if (it != lowest.end()) {
                    target = it->second;
                } else if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) {
                    // No duplicate known: move by position onto the
                    // NEC-selected rows (0xFA5C lands on 0xED40).
                    int pos = int(lead - 0xFA) * 188 + int(trail <= 0x7E ? trail - 0x40 : trail - 0x41) - 28;
                    int newLead = 0xED + (pos >= 0 ? pos / 188 : -1);
                    int idx = pos >= 0 ? pos % 188 : pos + 188;
                    int newTrail = idx < 63 ? idx + 0x40 : idx + 0x41;
                    target = std::uint16_t(newLead << 8 | newTrail);
                }
                map[(lead - 0xFA) * 256 + trail] = target;
            }
        }
        return map;
    }();
    return table;
}

}  // namespace codec_detail
