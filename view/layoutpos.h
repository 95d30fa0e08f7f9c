#pragma once
// A position in the layout lines of a view: layout line from 1, offset in
// UTF-16 units within that line's segment. Outside layout mode the numbers
// equal the logical ones (STextPos, engine/textpos.h), but the two types
// never convert into each other: a view's line manager turns one into the
// other (toLayout, toLogical).

struct SLayoutPos {
    int line = 0;
    int offset = 0;

    constexpr SLayoutPos() = default;
    constexpr SLayoutPos(int l, int o) : line(l), offset(o) {}

    friend constexpr bool operator==(const SLayoutPos &a, const SLayoutPos &b)
    {
        return a.line == b.line && a.offset == b.offset;
    }
    friend constexpr bool operator!=(const SLayoutPos &a, const SLayoutPos &b) { return !(a == b); }
    friend constexpr bool operator<(const SLayoutPos &a, const SLayoutPos &b)
    {
        return a.line < b.line || (a.line == b.line && a.offset < b.offset);
    }
    friend constexpr bool operator>(const SLayoutPos &a, const SLayoutPos &b) { return b < a; }
    friend constexpr bool operator<=(const SLayoutPos &a, const SLayoutPos &b) { return !(b < a); }
    friend constexpr bool operator>=(const SLayoutPos &a, const SLayoutPos &b) { return !(a < b); }
};
