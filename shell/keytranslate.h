#pragma once
// Key strokes in the terms of the key maps: a Qt key event becomes a
// virtual-key code with Shift, Ctrl and Alt bits (the program's translation
// table) plus the character it types, and the command of the current mode's
// table is looked up for it.

#include <QString>
#include <QtGlobal>
#include <Qt>

struct SKeyMap;

struct SKeyStroke {
    quint16 vk = 0;         // 0 when the key has no virtual-key code
    quint8 modifiers = 0;   // FSHIFT | FCONTROL | FALT
    char16_t ch = 0;        // the printable character the key types, 0 when none
};

SKeyStroke keyStrokeOf(int qtKey, Qt::KeyboardModifiers mods, const QString &text, quint32 nativeScanCode = 0);

// The command bound to the stroke in the table: a virtual-key binding first,
// then a character binding of the typed character; 0 when none.
quint16 commandForKeyStroke(const SKeyMap &table, const SKeyStroke &stroke);

// Windows virtual-key codes used by the shell.
namespace VK {
enum : quint16 {
    Back = 0x08, Tab = 0x09, Return = 0x0D, Escape = 0x1B, Space = 0x20,
    Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28, F4 = 0x73, F8 = 0x77, Oem1 = 0xBA, Oem3 = 0xC0,
};
}
