// Qt key events to key-map strokes.
#include "shell/keytranslate.h"

#include "settings/keybinding_qt.h"
#include "settings/keymap.h"

// Reduces a Qt key event to a virtual-key code, modifier bits and at most one printable character,
// then finds its command in a key map. Control characters such as the one Ctrl+A types leave ch at
// 0.
SKeyStroke keyStrokeOf(int qtKey, Qt::KeyboardModifiers mods, const QString &text, quint32 nativeScanCode)
{
    const SVirtualKeyStroke v = translateQtKey(qtKey, quint32(mods.toInt()), nativeScanCode);
    SKeyStroke s;
    s.vk = v.vk;
    s.modifiers = v.modifiers;
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() != 0x7f)
        s.ch = text[0].unicode();
    return s;
}

quint16 commandForKeyStroke(const SKeyMap &table, const SKeyStroke &stroke)
{
    // A virtual key without a binding falls through to the character lookup.
    if (stroke.vk)
        if (quint16 cmd = table.commandForVirtualKey(stroke.vk, stroke.modifiers))
            return cmd;
    if (stroke.ch)
        return table.commandForCharacter(stroke.ch, stroke.modifiers);
    return 0;
}
