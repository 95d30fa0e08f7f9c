#include "settings/keybinding_qt.h"

#include "settings/keymap.h"

#include <Qt>

namespace {

// Keys that are the same whatever the layout.
struct SQtVk {
    int qtKey;
    quint16 vk;
};

constexpr SQtVk kFixedKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Printer, 42},
    {Qt::Key_Execute, 43},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Super_L, 91},
    {Qt::Key_Super_R, 92},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    // Keys of the Japanese keyboard and its input method.
    {Qt::Key_Henkan, kVkConvert},
    {Qt::Key_Muhenkan, kVkNonConvert},
    {Qt::Key_Kanji, kVkKanji},
    {Qt::Key_Zenkaku_Hankaku, kVkDbeSbcsChar},
    {Qt::Key_Hankaku, kVkDbeSbcsChar},
    {Qt::Key_Zenkaku, kVkDbeDbcsChar},
    {Qt::Key_Hiragana_Katakana, kVkDbeHiragana},
    {Qt::Key_Hiragana, kVkDbeHiragana},
    {Qt::Key_Katakana, kVkDbeKatakana},
    {Qt::Key_Eisu_toggle, kVkDbeAlphanumeric},
    {Qt::Key_Eisu_Shift, kVkDbeAlphanumeric},
    {Qt::Key_Romaji, kVkDbeRoman},
    {Qt::Key_Kana_Lock, 0x15},
    {Qt::Key_Kana_Shift, 0x15},
};

// Symbol keys by the character they type on the Japanese layout, unshifted
// and shifted.
constexpr SQtVk kSymbolKeys[] = {
    {Qt::Key_Colon, 186},
    {Qt::Key_Asterisk, 186},
    {Qt::Key_Semicolon, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Equal, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_At, 192},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_yen, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_AsciiCircum, 222},
    {Qt::Key_AsciiTilde, 222},
    {Qt::Key_Underscore, 226},
    // Shifted digits.
    {Qt::Key_Exclam, '1'},
    {Qt::Key_QuoteDbl, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_Ampersand, '6'},
    {Qt::Key_Apostrophe, '7'},
    {Qt::Key_ParenLeft, '8'},
    {Qt::Key_ParenRight, '9'},
};

// Keys of the numeric keypad (with Qt::KeypadModifier).
constexpr SQtVk kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106},
    {Qt::Key_Plus, 107},
    {Qt::Key_Comma, 108},
    {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},
    {Qt::Key_Slash, 111},
};

// Physical keys, for events whose Qt key does not tell them apart (the ¥ and
// ろ keys both type a backslash) or that the layout leaves without a key.
struct SScanVk {
    quint32 scan;
    quint16 vk;
};

constexpr SScanVk kScanKeys[] = {
    {kScanRo, 226},
    {kScanYen, 220},
    {kScanHenkan, kVkConvert},
    {kScanMuhenkan, kVkNonConvert},
    {kScanKatakanaHiragana, kVkDbeHiragana},
    {kScanZenkakuHankaku, kVkDbeSbcsChar},
};

quint16 lookup(const SQtVk *begin, const SQtVk *end, int qtKey)
{
    for (const SQtVk *p = begin; p != end; ++p)
        if (p->qtKey == qtKey)
            return p->vk;
    return 0;
}

quint16 lookupScan(quint32 scan)
{
    for (const SScanVk &s : kScanKeys)
        if (s.scan == scan)
            return s.vk;
    return 0;
}

bool isBackslashLike(int qtKey)
{
    return qtKey == Qt::Key_Backslash || qtKey == Qt::Key_Bar || qtKey == Qt::Key_Underscore || qtKey == Qt::Key_yen;
}

}  // namespace

quint16 virtualKeyFromQtKey(int qtKey, bool keypad, quint32 nativeScanCode)
{
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return quint16(96 + (qtKey - Qt::Key_0));
        if (quint16 vk = lookup(std::begin(kKeypadKeys), std::end(kKeypadKeys), qtKey))
            return vk;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint16(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint16(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(112 + (qtKey - Qt::Key_F1));
    if (quint16 vk = lookup(std::begin(kFixedKeys), std::end(kFixedKeys), qtKey))
        return vk;
    if (isBackslashLike(qtKey)) {
        // ¥ and ろ type the same characters on some layouts: the physical key decides.
        if (quint16 vk = lookupScan(nativeScanCode); vk == 220 || vk == 226)
            return vk;
    }
    if (quint16 vk = lookup(std::begin(kSymbolKeys), std::end(kSymbolKeys), qtKey))
        return vk;
    // Letters typed through a layout that gives lower-case key codes.
    if (qtKey >= 'a' && qtKey <= 'z')
        return quint16(qtKey - 'a' + 'A');
    if (qtKey == 0 || qtKey == Qt::Key_unknown)
        return lookupScan(nativeScanCode);
    return 0;
}

SVirtualKeyStroke translateQtKey(int qtKey, quint32 qtModifiers, quint32 nativeScanCode)
{
    SVirtualKeyStroke s;
    s.vk = virtualKeyFromQtKey(qtKey, qtModifiers & Qt::KeypadModifier, nativeScanCode);
    if (qtModifiers & Qt::ShiftModifier)
        s.modifiers |= FSHIFT;
    if (qtModifiers & Qt::ControlModifier)
        s.modifiers |= FCONTROL;
    if (qtModifiers & Qt::AltModifier)
        s.modifiers |= FALT;
    if (qtKey == Qt::Key_Backtab)
        s.modifiers |= FSHIFT;
    return s;
}
