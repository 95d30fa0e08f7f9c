// Translation of Qt key events to the Windows virtual-key codes and modifier
// bits that the key maps use. This is the program's one translation table;
// it works on plain integers so that it needs no widgets.
#pragma once

#include <QtGlobal>

// A key stroke as the key maps see it.
struct SVirtualKeyStroke {
    quint16 vk = 0;        // virtual-key code; 0 when the key has none
    quint8 modifiers = 0;  // FSHIFT | FCONTROL | FALT

    bool isValid() const { return vk != 0; }
};

// Native scan codes (X11/xkb key codes, evdev + 8) of the keys of the
// Japanese keyboard that need them.
enum : quint32 {
    kScanZenkakuHankaku = 49,     // 半角/全角
    kScanRo = 97,                 // ろ (\ and _)
    kScanHenkan = 100,            // 変換
    kScanKatakanaHiragana = 101,  // カタカナひらがな
    kScanMuhenkan = 102,          // 無変換
    kScanYen = 132,               // ¥ (\ and |)
};

// Virtual-key codes of the Japanese keys that have no row in the key-name
// table but do reach the key maps.
enum : quint16 {
    kVkConvert = 0x1C,     // 変換
    kVkNonConvert = 0x1D,  // 無変換
    kVkKanji = 0x19,
    kVkDbeAlphanumeric = 0xF0,  // 英数
    kVkDbeKatakana = 0xF1,
    kVkDbeHiragana = 0xF2,  // カタカナひらがな
    kVkDbeSbcsChar = 0xF3,  // 半角/全角
    kVkDbeDbcsChar = 0xF4,
    kVkDbeRoman = 0xF5,
};

// qtKey is a Qt::Key value, qtModifiers a Qt::KeyboardModifiers value and
// nativeScanCode the event's native scan code (0 when unknown). The keypad
// modifier picks the keypad codes; Shift+Tab (Qt::Key_Backtab) is Tab with
// Shift; the shifted symbols of the Japanese layout give the code of their
// key (Shift+; types "+" and is the ";" key, 187).
SVirtualKeyStroke translateQtKey(int qtKey, quint32 qtModifiers, quint32 nativeScanCode = 0);

// The virtual-key code alone; 0 when the key has none.
quint16 virtualKeyFromQtKey(int qtKey, bool keypad, quint32 nativeScanCode = 0);
