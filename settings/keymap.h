// Key maps: the bindings from key strokes to command ids of the five key
// modes, their built-in defaults, their stored form, key-definition files
// (".zkey"), the "[keySettings ...]" sections of settings files and the two
// textual forms of a key stroke.
#pragma once

#include "settings/vimode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

class QSettings;

// Flag bits of SKeyBinding::fVirt, as in an accelerator record.
constexpr quint8 FVIRTKEY = 0x01;   // key is a virtual-key code (clear: a character code)
constexpr quint8 FNOINVERT = 0x02;  // set on every binding the editor makes
constexpr quint8 FSHIFT = 0x04;
constexpr quint8 FCONTROL = 0x08;
constexpr quint8 FALT = 0x10;
constexpr quint8 FMODIFIERS = FSHIFT | FCONTROL | FALT;

// One binding, laid out as an accelerator record (6 bytes).
struct SKeyBinding {
    quint8 fVirt = 0;
    quint8 reserved = 0;
    quint16 key = 0;
    quint16 cmd = 0;

    friend bool operator==(const SKeyBinding &a, const SKeyBinding &b)
    {
        return a.fVirt == b.fVirt && a.key == b.key && a.cmd == b.cmd;
    }
};
static_assert(sizeof(SKeyBinding) == 6);

// Indices of the five maps of the key-map set, in set order.
enum KeyMapIndex : int {
    KeyMapInsert = 0,
    KeyMapInsertKeisen = 1,
    KeyMapVicmd = 2,
    KeyMapVicmdKeisen = 3,
    KeyMapEx = 4,
    KeyMapCount = 5,
};

// "Insert", "InsertKeisen", "Vicmd", "VicmdKeisen", "Ex".
QString standardKeyMapName(int index);
// Index of a standard map name; -1 for any other text.
// The map a vi mode uses: insert and overwrite "Insert" or, with the
// ruled-line mode, "InsertKeisen"; the command line "Ex"; vi command mode
// "Vicmd" or "VicmdKeisen".
int keyMapIndexForViMode(EViMode viMode, bool ruledLineMode);

// A named, ordered list of bindings. A binding's identity is the pair
// (whole fVirt byte, key); a map holds at most one binding per identity.
struct SKeyMap {
    QString name;
    QList<SKeyBinding> bindings;

    SKeyMap() = default;
    explicit SKeyMap(const QString &mapName) : name(mapName) {}

    // First binding of the command, or null.
    const SKeyBinding *findCommand(quint16 cmd) const;
    // Command bound to this identity, or 0.
    quint16 commandOfKey(quint8 fVirt, quint16 key) const;
    // Replaces the command of that identity in place, or appends a binding.
    void setBinding(quint8 fVirt, quint16 key, quint16 cmd);
    // Erases the binding of that identity; false when there was none.
    bool removeBinding(quint8 fVirt, quint16 key);
    // Overlays a table that ends at a row with command 0.
    void overlay(const SKeyBinding *table);
    // Overlays count bindings.
    void merge(const SKeyBinding *b, qsizetype count);
    void merge(const QList<SKeyBinding> &b) { merge(b.constData(), b.size()); }
    // The bindings become a copy of the given ones.
    void assign(const SKeyBinding *b, qsizetype count);
    void replaceAll(const SKeyBinding *b, qsizetype count);

    // Display form of the command's first binding; empty and false when none.
    bool keyTextOfCommand(quint16 cmd, QString &out) const;
    // Appends the display form of every binding of the command; their number.
    int keyTextsOfCommand(quint16 cmd, QStringList &out) const;

    // First virtual-key binding of (vk, Shift/Ctrl/Alt bits); 0 when none.
    quint16 commandForVirtualKey(quint16 vk, quint8 modifiers) const;
    // First character binding of ch with that Alt state (Shift and Ctrl are
    // part of the character); 0 when none.
    quint16 commandForCharacter(char16_t ch, quint8 modifiers) const;
    // The bindings those two find; null when none.
    const SKeyBinding *bindingForVirtualKey(quint16 vk, quint8 modifiers) const;
    const SKeyBinding *bindingForCharacter(char16_t ch, quint8 modifiers) const;

    // The stored form: "keyCount" + name and "keyListEx" + name in the
    // settings key. Loading fails (map unchanged) when a value is missing or
    // the list is not exactly count x 6 bytes.
    bool loadFromRegistry(QSettings &key);
    bool saveToRegistry(QSettings &key) const;
    bool loadFromRegistry();
    bool saveToRegistry() const;

    // count x 6 bytes: fVirt, 0, key (LE), cmd (LE).
    QByteArray toRecords() const;
    // Replaces the bindings from records; false (unchanged) on a size that
    // is not a multiple of 6.
    bool fromRecords(const QByteArray &records);
};

// The built-in tables, each ending at a row with command 0.
const SKeyBinding *commonDefaultKeyTable();
const SKeyBinding *defaultKeyOverlay(int mapIndex);  // null for "Insert"
const SKeyBinding *unixViKeyOverlay(int mapIndex);   // null where none
// Common table, mode overlay and, when asked, the UNIX vi overlay.
void buildDefaultKeyMap(SKeyMap &map, int mapIndex, bool unixViLayout);

// File form: "Alt+", "Ctrl+", "Shift+" and the key-name table's name.
QString keyFileText(const SKeyBinding &b);
// Display form: "Shift+", "Ctrl+", "Alt+" and the key's display name.
QString keyBindingText(const SKeyBinding &b);
void keyBindingText(const SKeyBinding &b, QString &out);
// Strips "Alt+", then "Ctrl+", then "Shift+" (each once, in that order) from
// the front of text and returns their flag bits.
quint8 parseModifierPrefixes(QString &text);

// The five key maps of the program (and the key customisation dialog's copy).
class CKeyMapSet {
public:
    CKeyMapSet() = default;                 // five empty maps without names
    static CKeyMapSet withStandardNames();  // named, still empty

    void nameStandardMaps();
    SKeyMap &map(int index) { return m_maps[size_t(index)]; }
    const SKeyMap &map(int index) const { return m_maps[size_t(index)]; }
    SKeyMap &operator[](int index) { return map(index); }
    const SKeyMap &operator[](int index) const { return map(index); }

    // Loads each map from the settings key; one that cannot be read becomes
    // its default (without the UNIX vi overlays). Unnamed maps are named first.
    // The program's maps: the saving marks the bindings that have a judge
    // and the loading gives the marked ones theirs (settings/keyassignjudge.h).
    void loadKeyMaps();
    void loadKeyMaps(QSettings &key);
    bool saveKeyMapsToRegistry() const;
    bool saveKeyMapsToRegistry(QSettings &key) const;
    void resetKeyMapsToDefault(bool unixViLayout);

    // Key-definition file: written as UTF-8 with a byte-order mark; read in
    // its own character code. readKeyFile replaces (or, with append, overlays)
    // each map that has a section.
    bool writeKeyFile(const QString &path) const;
    bool readKeyFile(const QString &path, bool append);
    QString keyFileContents() const;  // the text written
    bool readKeyFileText(const QString &text, bool append);

    // "[keySettings name]" sections of a settings file.
    bool writeKeySettingsSections(const QString &path) const;
    bool readKeySettingsSections(const QString &path);
    QString keySettingsSectionsText() const;
    void readKeySettingsSectionsText(const QString &text);

    // Run-time lookups.
    quint16 findCommandForKey(int mapIndex, quint16 vk, quint8 modifiers) const;
    quint16 findCommandForChar(int mapIndex, char16_t ch, quint8 modifiers) const;
    const SKeyBinding *findKeyForCommand(int mapIndex, quint16 cmd) const;

private:
    std::array<SKeyMap, KeyMapCount> m_maps;
};

// Copies name and bindings of each of the five maps.
void copyKeyMaps(CKeyMapSet &destination, const CKeyMapSet &source);

// Texts shown by the key-map code.
extern const char16_t *const kKeyFileHeader;  // "# Zuno キー定義ファイル Ver 2.0"
