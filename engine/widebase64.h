#pragma once

// Base64-alphabet codec over 16-bit units (RFC 4648 alphabet: "A"-"Z",
// "a"-"z", "0"-"9", "+", "/" for 0-63). One unit is written as three symbols:
// bits 15-12, bits 11-6, bits 5-0.

class CWideBase64 {
public:
    // The symbol of a 6-bit value (only the low 6 bits are used).
    static char16_t symbolOf(unsigned int value);
    // 0-63 for a symbol, 255 for any other unit.
    static unsigned int symbolValue(char16_t unit);
    // One unit as three symbols.
    static void encodeUnit(char16_t out[3], char16_t unit);
};
