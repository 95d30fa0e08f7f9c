#include "engine/charclass.h"

#include <array>
#include <cstdint>

namespace {

// Classes of the ASCII units.
constexpr std::array<uint8_t, 128> makeAsciiClasses()
{
    std::array<uint8_t, 128> t{};
    for (int c = 0; c < 128; ++c) {
        if (c == 0x09 || c == 0x20)
            t[c] = kCharClassBlank;
        else if (c < 0x20)
            t[c] = kCharClassControl;
        else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            t[c] = kCharClassWord;
        else
            t[c] = kCharClassPunct;  // printable punctuation and DEL
    }
    return t;
}
constexpr std::array<uint8_t, 128> kAsciiClasses = makeAsciiClasses();

// One word step from index (the class there decides the run).
int stepWord(const char16_t *line, int len, int i)
{
    const int c = getCharClass(line[i]);
    if (c == kCharClassControl) {
        ++i;
    } else if (c == kCharClassKanji) {
        while (i < len && getCharClass(line[i]) == kCharClassKanji)
            ++i;
        while (i < len && getCharClass(line[i]) == kCharClassIteration)
            ++i;
    } else {
        while (i < len && getCharClass(line[i]) == c)
            ++i;
    }
    while (i < len && getCharClass(line[i]) == kCharClassBlank)
        ++i;
    return i;
}

}  // namespace

int getCharClass(char16_t u)
{
    if (u < 0x80)
        return kAsciiClasses[u];
    if (u >= 0x3300 && u <= 0xABFF)
        return kCharClassKanji;
    if (u >= 0x3041 && u <= 0x3094)
        return kCharClassHiragana;
    if ((u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC)
        return kCharClassKatakana;
    if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A) || u == 0xFF3F)
        return kCharClassFullAlnum;
    if (u == 0x309D || u == 0x30FD || u == 0x30FE)
        return kCharClassIteration;
    return kCharClassOther;
}

bool nextWordIndex(const char16_t *line, const char16_t *end, int &index)
{
    if (!line || index < 0 || line + index >= end)
        return false;
    index = stepWord(line, int(end - line), index);
    return true;
}

bool prevWordIndex(const char16_t *line, const char16_t *end, int &index)
{
    if (index <= 0 || !line)
        return false;
    const int len = end > line ? int(end - line) : 0;
    int start = 0;
    while (start < len) {
        const int next = stepWord(line, len, start);
        if (next >= index)
            break;
        start = next;
    }
    index = start;
    return true;
}
