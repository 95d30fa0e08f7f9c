/*
 * Gives a text position and its order, in which the line decides first and the offset breaks a
 * tie.
 */
#pragma once

// A position in a document: line from 1, offset in UTF-16 units within the line.
struct STextPos {
    int line = 0;
    int offset = 0;

    constexpr STextPos() = default;
    constexpr STextPos(int l, int o) : line(l), offset(o) {}

    friend constexpr bool operator==(const STextPos &a, const STextPos &b)
    {
        return a.line == b.line && a.offset == b.offset;
    }
    friend constexpr bool operator!=(const STextPos &a, const STextPos &b) { return !(a == b); }
    // (2, 9) comes before (3, 0), and (3, 0) before (3, 1).
    friend constexpr bool operator<(const STextPos &a, const STextPos &b)
    {
        return a.line < b.line || (a.line == b.line && a.offset < b.offset);
    }
    friend constexpr bool operator>(const STextPos &a, const STextPos &b) { return b < a; }
    friend constexpr bool operator<=(const STextPos &a, const STextPos &b) { return !(b < a); }
    friend constexpr bool operator>=(const STextPos &a, const STextPos &b) { return !(a < b); }
};
