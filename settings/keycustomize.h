#pragma once
// The rules of the key customisation dialog without its window: which of the
// five key maps is shown (display mode and ruled-line variant), which maps an
// assignment, a drop or a removal changes, the key stroke being edited and
// the command chosen.

#include "settings/cmdcatalog.h"
#include "settings/keymap.h"

#include <QString>
#include <QStringList>

class CKeyCustomizeModel {
public:
    CKeyCustomizeModel();

    // The dialog's own maps (the caller copies the program's maps in and out).
    CKeyMapSet maps;

    // Display mode: 0 insert, 1 vi command, 2 ex; the ruled-line variant is
    // never shown in ex mode. The shown map's target flag is switched on.
    void setDisplay(int mode, bool ruledLine);
    int mode() const { return m_mode; }
    bool ruledLine() const { return m_ruled; }
    int shownMap() const { return m_mode * 2 + (m_mode == 2 ? 0 : int(m_ruled)); }

    // Target flags. Switching the last one off is refused with the message;
    // switching the shown map's flag off shows the first map of its
    // preference order whose flag is on.
    bool target(int map) const { return m_targets[map]; }
    bool setTarget(int map, bool on, QString *message = nullptr);
    static const int preferenceOrder[KeyMapCount][KeyMapCount];

    // The key stroke: modifier boxes (FCONTROL, FSHIFT, FALT) and the key row.
    void setModifiers(quint8 modifiers) { m_modifiers = modifiers & FMODIFIERS; }
    quint8 modifiers() const { return m_modifiers; }
    void selectKey(const SKeyName *key) { m_key = key; }
    const SKeyName *selectedKey() const { return m_key; }
    quint8 strokeFlags(const SKeyName &key) const;
    // The command the shown map binds to a key with the current modifiers (0: none).
    quint16 commandOfKey(const SKeyName &key) const;

    void selectCommand(quint16 id) { m_command = id; }
    quint16 selectedCommand() const { return m_command; }
    // The display forms of the selected command's bindings in the shown map.
    QStringList keysOfSelectedCommand() const;

    bool canAssign() const { return m_key && m_command; }
    bool canRemove() const { return m_key && commandOfKey(*m_key); }
    // Binds the key stroke to the command in every target map.
    bool assign();
    // Removes the key stroke's binding from every target map.
    bool remove();
    // All five maps from the built-in layouts.
    void reset(bool unixViLayout);
    // After a file was read into the maps.
    void markModified() { m_modified = true; }
    bool isModified() const { return m_modified; }

private:
    int m_mode = 0;
    bool m_ruled = false;
    bool m_targets[KeyMapCount] = {true, true, true, true, true};
    quint8 m_modifiers = 0;
    const SKeyName *m_key = nullptr;
    quint16 m_command = 0;
    bool m_modified = false;
};

// Message shown when every target would be switched off.
extern const QString kAllTargetsOffMessage;  // "全てのチェックをOFFにすることはできません。"
