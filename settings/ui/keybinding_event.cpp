/*
 * Finds the key-map binding for a Qt key event, trying the translated virtual key before the typed
 * character.
 */
#include "settings/ui/keybinding_event.h"

#include "settings/keymap.h"

#include <QKeyEvent>

SVirtualKeyStroke translateKeyEvent(const QKeyEvent &event)
{
    return translateQtKey(event.key(), quint32(event.modifiers().toInt()), event.nativeScanCode());
}

const SKeyBinding *bindingForKeyEvent(const SKeyMap &map, const QKeyEvent &event)
{
    const SVirtualKeyStroke stroke = translateKeyEvent(event);
    if (stroke.isValid()) {
        const SKeyBinding *b = map.bindingForVirtualKey(stroke.vk, stroke.modifiers);
        // A binding with cmd 0 counts as none, so the typed character still gets its turn.
        if (b && b->cmd)
            return b;
    }
    const QString text = event.text();
    // Control characters are skipped: Ctrl+A, for example, can deliver code 1.
    if (text.size() == 1 && text[0].unicode() >= 32)
        return map.bindingForCharacter(text[0].unicode(), stroke.modifiers);
    return nullptr;
}

quint16 commandForKeyEvent(const SKeyMap &map, const QKeyEvent &event)
{
    const SKeyBinding *b = bindingForKeyEvent(map, event);
    return b ? b->cmd : 0;
}
