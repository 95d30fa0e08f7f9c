#include "settings/ui/keybinding_event.h"

#include "settings/keymap.h"

#include <QKeyEvent>

SVirtualKeyStroke translateKeyEvent(const QKeyEvent &event)
{
    return translateQtKey(event.key(), quint32(event.modifiers().toInt()), event.nativeScanCode());
}

quint16 commandForKeyEvent(const SKeyMap &map, const QKeyEvent &event)
{
    const SVirtualKeyStroke stroke = translateKeyEvent(event);
    if (stroke.isValid()) {
        if (quint16 cmd = map.commandForVirtualKey(stroke.vk, stroke.modifiers))
            return cmd;
    }
    const QString text = event.text();
    if (text.size() == 1 && text[0].unicode() >= 32)
        return map.commandForCharacter(text[0].unicode(), stroke.modifiers);
    return 0;
}
