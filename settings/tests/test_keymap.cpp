// Key maps: defaults, key texts, stored form, key-definition files,
// settings sections and the translation of Qt keys.
#include "engine/plantedkeys.h"
#include "settings/cmdcatalog.h"
#include "settings/commands_env.h"
#include "settings/keyassignjudge.h"
#include "settings/keybinding_qt.h"
#include "settings/keymap.h"
#include "settings/ui/keymap_filedialogs.h"
#include "settings_key_fixture.h"

#include <QFile>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <Qt>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

// The flags shared by the virtual-key bindings here. Modifiers are or-ed onto it, so V | FCONTROL
// is 1 + 2 + 8 = 0x0B.
constexpr quint8 V = FVIRTKEY | FNOINVERT;

// Builds a binding from its parts. The command may be left out where only the stroke matters, as
// in the key text tests.
SKeyBinding kb(quint8 fVirt, quint16 key, quint16 cmd = 0)
{
    SKeyBinding b;
    b.fVirt = fVirt;
    b.key = key;
    b.cmd = cmd;
    return b;
}

// "key cmd, key cmd, ..." in file form.
QString tableText(const QList<SKeyBinding> &list)
{
    // Each binding becomes its file text, a blank and the command number, so a failed comparison
    // shows readable rows. The order of the list is kept and is part of what is compared.
    QStringList parts;
    for (const SKeyBinding &b : list)
        parts << keyFileText(b) + u' ' + QString::number(b.cmd);
    return parts.join(QStringLiteral(", "));
}

// The built-in tables end with a row whose cmd is 0. A null table, which is how a mode without an
// overlay is given, yields an empty list.
QList<SKeyBinding> rowsOf(const SKeyBinding *table)
{
    QList<SKeyBinding> out;
    for (const SKeyBinding *p = table; p && p->cmd; ++p)
        out << *p;
    return out;
}

CKeyMapSet defaultSet(bool unixVi = false)
{
    CKeyMapSet set = CKeyMapSet::withStandardNames();
    set.resetKeyMapsToDefault(unixVi);
    return set;
}

// Compares names and bindings in map order. The order within a map counts too, because the first
// binding of a command decides which key text is shown for it.
bool sameMaps(const CKeyMapSet &a, const CKeyMapSet &b)
{
    for (int i = 0; i < KeyMapCount; ++i)
        if (a.map(i).name != b.map(i).name || a.map(i).bindings != b.map(i).bindings)
            return false;
    return true;
}

// Captures messages and points the settings key at a temporary ini file.
using KeyMapFixture = SettingsKeyFixture;

// The expected table in order, not as a set: where several keys share a command, the earlier one
// is shown for it. Alt+F12 stands before F12 for 32876, so moving a row can change what the user
// sees.
const char16_t kCommonTableText[] =
    u"Ctrl+A 32798, Ctrl+C 57634, Ctrl+Shift+C 33082, Ctrl+D 33070, Ctrl+E 32816, Ctrl+F 32797, "
    u"Ctrl+G 32788, Ctrl+H 33134, Alt+H 33210, Ctrl+I 33109, Ctrl+J 33655, Ctrl+K 33388, "
    u"Ctrl+L 32814, Alt+Ctrl+L 33425, Ctrl+M 32835, Alt+Ctrl+M 33065, Ctrl+N 57600, Ctrl+O 57601, "
    u"Ctrl+P 57607, Ctrl+R 57644, Ctrl+S 57603, Ctrl+Shift+S 57604, Ctrl+T 33133, Ctrl+V 57637, "
    u"Ctrl+Shift+V 33357, Ctrl+W 57602, Ctrl+Shift+W 32808, Ctrl+X 57635, Ctrl+Shift+X 33081, "
    u"Ctrl+Y 33135, Ctrl+Z 57643, F1 33308, Ctrl+F1 32862, F2 32895, Ctrl+F2 32894, Alt+F2 33318, "
    u"F3 32803, Ctrl+F3 32801, Shift+F3 32804, Ctrl+Shift+F3 32802, Alt+F3 33064, F4 1005, "
    u"Shift+F4 32860, Alt+F4 57665, Ctrl+F4 33249, F5 33063, Shift+F5 32819, Alt+F5 33382, "
    u"F6 57680, Shift+F6 57681, Ctrl+F6 33253, Ctrl+Shift+F6 33254, F7 32830, Shift+F7 32861, "
    u"Ctrl+F7 33654, Alt+F7 33240, F8 33047, Ctrl+F8 33151, Shift+F8 33246, Alt+F8 33052, "
    u"Alt+Shift+F8 33213, F9 32824, Shift+F9 32897, F10 33178, Ctrl+F10 33182, Shift+F10 33180, "
    u"F11 33179, Shift+F11 33181, Ctrl+F11 33172, Alt+F12 32876, F12 32876, Shift+F12 32877, "
    u"Alt+Shift+F12 32877, Ctrl+F12 32857, Alt+1 32941, Alt+2 32942, Alt+3 32943, Alt+4 32944, "
    u"Alt+5 32945, Alt+6 32946, Alt+7 32947, Alt+8 32948, Alt+9 32949, Alt+0 32950, Ctrl+1 33187, "
    u"Ctrl+2 33188, Ctrl+3 33189, Ctrl+4 33190, Ctrl+5 33191, Ctrl+6 33192, Ctrl+7 33193, "
    u"Ctrl+8 33194, Ctrl+9 33195, Ctrl+0 33196, Alt+Ctrl+1 33197, Alt+Ctrl+2 33198, "
    u"Alt+Ctrl+3 33199, Alt+Ctrl+4 33200, Alt+Ctrl+5 33201, Alt+Ctrl+6 33202, Alt+Ctrl+7 33203, "
    u"Alt+Ctrl+8 33204, Alt+Ctrl+9 33205, Alt+Ctrl+0 33206, Ctrl+Space 33387, Ctrl+Tab 33309, "
    u"Ctrl+Shift+Tab 33310, BackSpace 33134, Ctrl+BackSpace 32790, Shift+BackSpace 33094, "
    u"Alt+BackSpace 57643, Delete 32776, Ctrl+Delete 32789, Shift+Delete 32866, Alt+Delete 32875, "
    u"Escape 33144, Shift+Escape 33145, Insert 33067, Ctrl+Insert 57634, Shift+Insert 57637, "
    u"Alt+Insert 32874, Return 33146, Shift+Return 32932, Alt+Return 33131, Left 32773, "
    u"Alt+Left 33214, Shift+Left 32794, Ctrl+Left 33142, Ctrl+Shift+Left 33143, Right 32772, "
    u"Alt+Right 33215, Shift+Right 32793, Ctrl+Right 33140, Ctrl+Shift+Right 33141, Up 32774, "
    u"Shift+Up 32796, Ctrl+Up 33138, Alt+Up 33026, Down 32775, Shift+Down 32795, Ctrl+Down 33139, "
    u"Alt+Down 33025, Home 32777, Alt+Home 33230, Ctrl+Home 32779, Shift+Home 32791, "
    u"Ctrl+Shift+Home 32998, End 32778, Alt+End 33231, Ctrl+End 32780, Shift+End 32792, "
    u"Ctrl+Shift+End 32997, PageDown 32782, Shift+PageDown 33034, Ctrl+PageDown 32881, "
    u"Alt+Ctrl+PageDown 32874, Alt+PageDown 33423, PageUp 32781, Shift+PageUp 33035, "
    u"Ctrl+PageUp 32882, Alt+Ctrl+PageUp 32875, Alt+PageUp 33422, Ctrl+, 33657, Alt+, 33147, "
    u"Alt+. 33148, Ctrl+/ 33236, Alt+/ 33640, Ctrl+] 33150, Alt+] 32850, Alt+Ctrl+] 33417, "
    u"Alt+Shift+] 33404, Ctrl+[ 33144, Alt+[ 32854, Alt+\\ 32852, Ctrl+\\ 33149, Alt+^ 32853, "
    u"Ctrl+^ 32831, Ctrl+; 32996, Ctrl+. 33211";

}  // namespace

TEST(KeyMapDefaults, CommonTableInOrder)
{
    EXPECT_EQ(tableText(rowsOf(commonDefaultKeyTable())), QString::fromUtf16(kCommonTableText));
    // The overlays replace a row only when the whole flag byte agrees, so a default row without
    // these two flags would be missed and doubled.
    for (const SKeyBinding &b : rowsOf(commonDefaultKeyTable()))
        EXPECT_EQ(b.fVirt & (FVIRTKEY | FNOINVERT), V);
}

TEST(KeyMapDefaults, OverlaysOfTheModes)
{
    // "Insert" uses the common table as it is, and that is expressed by a null table rather than
    // an empty one.
    EXPECT_EQ(defaultKeyOverlay(KeyMapInsert), nullptr);
    EXPECT_EQ(tableText(rowsOf(defaultKeyOverlay(KeyMapInsertKeisen))),
              u"Ctrl+Left 33152, Shift+Left 33156, Ctrl+Right 33153, Shift+Right 33157, Ctrl+Up 33154, "
              u"Shift+Up 33158, Ctrl+Down 33155, Shift+Down 33159");
    EXPECT_EQ(tableText(rowsOf(defaultKeyOverlay(KeyMapVicmd))),
              u"Ctrl+B 32781, Ctrl+D 33137, Ctrl+E 33139, Ctrl+F 32782, Ctrl+G 33173, Ctrl+U 33136, Ctrl+Y 33138");
    // The overlay of "VicmdKeisen" is the "Vicmd" rows followed by the ruled-line rows, so a
    // change to either table must be made here as well.
    EXPECT_EQ(rowsOf(defaultKeyOverlay(KeyMapVicmdKeisen)),
              rowsOf(defaultKeyOverlay(KeyMapVicmd)) + rowsOf(defaultKeyOverlay(KeyMapInsertKeisen)));
    EXPECT_EQ(tableText(rowsOf(defaultKeyOverlay(KeyMapEx))),
              u"Home 33162, End 33163, Left 33160, Right 33161, Ctrl+Left 33229, Ctrl+Right 33228, Up 33164, "
              u"Down 33165, BackSpace 33166, Delete 33167, Ctrl+V 33168, Shift+Insert 33168");
    EXPECT_EQ(tableText(rowsOf(unixViKeyOverlay(KeyMapInsert))), u"Ctrl+D 33147, Ctrl+T 33148, Ctrl+V 33133");
    EXPECT_EQ(tableText(rowsOf(unixViKeyOverlay(KeyMapInsertKeisen))), u"Ctrl+D 33147, Ctrl+T 33148, Ctrl+V 33133");
    // The Unix vi layout leaves command mode alone, so there is no table for it.
    EXPECT_EQ(unixViKeyOverlay(KeyMapVicmd), nullptr);
    EXPECT_EQ(tableText(rowsOf(unixViKeyOverlay(KeyMapEx))), u"Ctrl+V 33133");
}

TEST(KeyMapDefaults, SizesAndOverlayPlacement)
{
    const CKeyMapSet set = defaultSet();
    // The common table has 179 rows. The ruled-line and "Ex" overlays rebind only keys it already
    // holds, so the size stays. The "Vicmd" overlay adds Ctrl+B and Ctrl+U, which gives 181.
    const int sizes[KeyMapCount] = {179, 179, 181, 181, 179};
    for (int i = 0; i < KeyMapCount; ++i)
        EXPECT_EQ(set.map(i).bindings.size(), sizes[i]) << i;

    // In "VicmdKeisen" the overlaid keys keep their places; Ctrl+B and Ctrl+U
    // are new and come last.
    const QList<SKeyBinding> &common = rowsOf(commonDefaultKeyTable());
    const QList<SKeyBinding> &vk = set.map(KeyMapVicmdKeisen).bindings;
    for (qsizetype i = 0; i < common.size(); ++i) {
        EXPECT_EQ(vk[i].fVirt, common[i].fVirt);
        EXPECT_EQ(vk[i].key, common[i].key);
    }
    // Ctrl+D is the fourth row of the common table. The overlay changed its command from 33070 to
    // 33137 without moving it.
    EXPECT_EQ(vk[3].cmd, 33137);  // Ctrl+D
    EXPECT_EQ(keyFileText(vk[179]) + u' ' + QString::number(vk[179].cmd), u"Ctrl+B 32781");
    EXPECT_EQ(keyFileText(vk[180]) + u' ' + QString::number(vk[180].cmd), u"Ctrl+U 33136");
    // Key 37 is Left and 40 is Down. The ruled-line map has the overlay's commands for them, while
    // plain "Vicmd" below still has 33142 of the common table for Ctrl+Left.
    EXPECT_EQ(set.map(KeyMapVicmdKeisen).commandOfKey(V | FCONTROL, 37), 33152);
    EXPECT_EQ(set.map(KeyMapVicmdKeisen).commandOfKey(V | FSHIFT, 40), 33159);
    EXPECT_EQ(set.map(KeyMapVicmd).commandOfKey(V | FCONTROL, 37), 33142);
    EXPECT_EQ(set.map(KeyMapInsert).commandOfKey(V | FCONTROL, 'D'), 33070);
}

TEST(KeyMapDefaults, UnixViLayout)
{
    const CKeyMapSet vi = defaultSet(true);
    // The Unix vi rows are laid over the mode's own overlay, not under it: "Ex" first turns Ctrl+V
    // into 33168, then this layout makes it 33133. Shift+Insert (key 45) is not in the second
    // table and keeps 33168.
    EXPECT_EQ(vi.map(KeyMapEx).commandOfKey(V | FCONTROL, 'V'), 33133);
    EXPECT_EQ(vi.map(KeyMapEx).commandOfKey(V | FSHIFT, 45), 33168);
    EXPECT_EQ(vi.map(KeyMapInsert).commandOfKey(V | FCONTROL, 'D'), 33147);
    EXPECT_EQ(vi.map(KeyMapInsertKeisen).commandOfKey(V | FCONTROL, 'T'), 33148);
    EXPECT_EQ(vi.map(KeyMapVicmd).commandOfKey(V | FCONTROL, 'D'), 33137);
    // Ctrl+D, Ctrl+T and Ctrl+V are already bound by default, so this layout replaces commands and
    // adds no rows.
    for (int i = 0; i < KeyMapCount; ++i)
        EXPECT_EQ(vi.map(i).bindings.size(), defaultSet().map(i).bindings.size());
}

// A binding is identified by its flag byte and key together. Setting a known identity replaces the
// command in place, and a new identity goes to the end.
TEST(KeyMap, BindingOperationsKeepIdentityAndOrder)
{
    SKeyMap m(QStringLiteral("t"));
    m.setBinding(V | FCONTROL, 'A', 1);
    m.setBinding(V | FCONTROL, 'B', 2);
    m.setBinding(V, 'A', 3);             // another identity: appended
    m.setBinding(V | FCONTROL, 'A', 4);  // same identity: in place
    ASSERT_EQ(m.bindings.size(), 3);
    EXPECT_EQ(m.bindings[0].cmd, 4);
    EXPECT_EQ(m.commandOfKey(V, 'A'), 3);
    // The flag byte differs from the stored one only by the missing FNOINVERT, and that is enough
    // to find nothing.
    EXPECT_EQ(m.commandOfKey(FVIRTKEY | FCONTROL, 'A'), 0);  // the whole byte is the identity
    EXPECT_TRUE(m.removeBinding(V | FCONTROL, 'B'));
    // Removing a stroke that is not bound reports false and changes nothing.
    EXPECT_FALSE(m.removeBinding(V | FCONTROL, 'B'));
    EXPECT_EQ(m.bindings[1].cmd, 3);
    // The first row meets the existing plain A and replaces its command 3 by 9 in place; the
    // second is new and is appended.
    const SKeyBinding more[] = {kb(V, 'A', 9), kb(V, 'Z', 8)};
    m.merge(more, 2);
    EXPECT_EQ(tableText(m.bindings), u"Ctrl+A 4, A 9, Z 8");
    // The source here is the map's own list. merge must cope with reading from the storage it
    // writes to.
    m.merge(m.bindings.constData(), m.bindings.size());  // merging itself changes nothing
    EXPECT_EQ(tableText(m.bindings), u"Ctrl+A 4, A 9, Z 8");
    // The source points into the list being replaced, one row in. The two rows have to survive the
    // old content being dropped, so A 9 and Z 8 remain.
    m.replaceAll(m.bindings.constData() + 1, 2);
    EXPECT_EQ(tableText(m.bindings), u"A 9, Z 8");
}

TEST(KeyMap, KeyTextsOfCommands)
{
    const CKeyMapSet set = defaultSet();
    QString text;
    EXPECT_TRUE(set.map(KeyMapInsert).keyTextOfCommand(57634, text));
    EXPECT_EQ(text, u"Ctrl+C");
    QStringList all;
    // The result is the number of keys found, and the list holds them in binding order.
    EXPECT_EQ(set.map(KeyMapInsert).keyTextsOfCommand(57634, all), 2);
    EXPECT_EQ(all, QStringList({QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+Insert")}));
    // An unbound command also clears the text, which still held "Ctrl+C" from above, so a caller
    // cannot show a stale key.
    EXPECT_FALSE(set.map(KeyMapInsert).keyTextOfCommand(33660, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(set.findKeyForCommand(KeyMapInsert, 32876)->fVirt, V | FALT);  // Alt+F12 comes before F12
}

// The two forms name modifiers in opposite order: Alt, Ctrl, Shift in files, and Shift, Ctrl, Alt
// on display. Arrows are words in files and symbols on display. The file form is read back, so it
// must not follow a change made for display.
TEST(KeyTexts, FileAndDisplayForms)
{
    struct Case {
        SKeyBinding b;
        const char16_t *file;
        const char16_t *display;
    };
    const Case cases[] = {
        {kb(V | FALT | FCONTROL | FSHIFT, 112), u"Alt+Ctrl+Shift+F1", u"Shift+Ctrl+Alt+F1"},
        {kb(V | FCONTROL, 37), u"Ctrl+Left", u"Ctrl+←"},
        {kb(V, 38), u"Up", u"↑"},
        {kb(V | FALT | FCONTROL, 'L'), u"Alt+Ctrl+L", u"Ctrl+Alt+L"},
        {kb(V | FCONTROL | FSHIFT, 114), u"Ctrl+Shift+F3", u"Shift+Ctrl+F3"},
        {kb(V, 101), u"TK_5", u"TK_5"},
        {kb(V, 106), u"TK_*", u"TK_*"},
        {kb(V | FCONTROL, 226), u"Ctrl+＼", u"Ctrl+＼"},
        {kb(V | FCONTROL, 220), u"Ctrl+\\", u"Ctrl+\\"},
        {kb(V, 186), u":", u":"},
        {kb(FNOINVERT, '{'), u"{", u"{"},
        {kb(FNOINVERT | FALT, '!'), u"Alt+!", u"Alt+!"},
        {kb(V, 8), u"BackSpace", u"BackSpace"},
        {kb(V, 33), u"PageUp", u"PageUp"},
        {kb(V, 12), u"", u"Clear"},  // no row in the key-name table
        {kb(V, 135), u"", u"F24"},
        {kb(V | FCONTROL, 0xF3), u"Ctrl+", u"Ctrl+???"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(keyFileText(c.b), QString::fromUtf16(c.file)) << QString::fromUtf16(c.file).toStdString();
        EXPECT_EQ(keyBindingText(c.b), QString::fromUtf16(c.display)) << QString::fromUtf16(c.display).toStdString();
    }
}

TEST(KeyTexts, EveryDefaultBindingHasBothForms)
{
    // The Unix vi layout is used because its overlays bring in commands that the plain defaults do
    // not place on these keys.
    const CKeyMapSet set = defaultSet(true);
    for (int i = 0; i < KeyMapCount; ++i) {
        for (const SKeyBinding &b : set.map(i).bindings) {
            QString file = keyFileText(b);
            const QString shown = keyBindingText(b);
            EXPECT_FALSE(shown.contains(QStringLiteral("???"))) << shown.toStdString();
            // This strips the modifiers from the text itself and leaves the bare key name for the
            // lookup, which is why the message below builds the file text again.
            const quint8 mods = parseModifierPrefixes(file);
            const SKeyName *row = findKeyByName(file);
            ASSERT_NE(row, nullptr) << keyFileText(b).toStdString();
            // The flags of the row, the parsed modifiers and FNOINVERT must rebuild the stored
            // byte. For Ctrl+Shift+F3 that is 1 + (8 + 4) + 2 = 15.
            EXPECT_EQ(quint8(row->flags | mods | FNOINVERT), b.fVirt);
            EXPECT_EQ(row->code, b.key);
            // Writing a key file leaves out commands that the catalogue lacks, so a default
            // command missing there would be lost on saving.
            EXPECT_NE(findCommandById(b.cmd), nullptr) << b.cmd;
        }
    }
}

// The prefixes are tried once each in the order Alt, Ctrl, Shift, with exact case. In "Ctrl+Alt+X"
// the turn of Alt has passed when Ctrl is taken, so "Alt+X" remains and no key has that name. In
// "Ctrl++" the second plus remains as the key.
TEST(KeyTexts, ModifierPrefixesAreTakenOnceInFileOrder)
{
    struct Case {
        const char16_t *in;
        quint8 flags;
        const char16_t *rest;
    };
    const Case cases[] = {
        {u"Alt+Ctrl+Shift+X", FALT | FCONTROL | FSHIFT, u"X"},
        {u"Ctrl+Alt+X", FCONTROL, u"Alt+X"},
        {u"Shift+Ctrl+X", FSHIFT, u"Ctrl+X"},
        {u"ctrl+A", 0, u"ctrl+A"},
        {u"Ctrl++", FCONTROL, u"+"},
        {u"Alt+", FALT, u""},
    };
    for (const Case &c : cases) {
        QString t = QString::fromUtf16(c.in);
        EXPECT_EQ(parseModifierPrefixes(t), c.flags) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(t, QString::fromUtf16(c.rest));
    }
}

TEST_F(KeyMapFixture, RegistryRoundTripAndRecordLayout)
{
    CKeyMapSet set = defaultSet(true);
    // A binding of a character has no FVIRTKEY. It is added so that the round trip covers both
    // kinds.
    set.map(KeyMapEx).setBinding(FNOINVERT | FALT, '~', 33308);
    ASSERT_TRUE(set.saveKeyMapsToRegistry());

    {
        // The store is opened directly here, past the key map code, so that the names and the byte
        // layout are pinned and not only the round trip.
        QSettings raw(iniPath, QSettings::IniFormat);
        EXPECT_EQ(raw.value(QStringLiteral("Settings/keyCountVicmd")).toUInt(), 181u);
        const QByteArray rec = raw.value(QStringLiteral("Settings/keyListExInsert")).toByteArray();
        // The size comes first: 179 records of 6 bytes each, with the count stored under a name of
        // its own.
        ASSERT_EQ(rec.size(), 179 * 6);
        // One record is the flag byte 0x0B, a zero byte, the key 0x0041 and the command 0x801E =
        // 32798, both low byte first. The explicit length is needed because the literal contains
        // zero bytes.
        EXPECT_EQ(rec.left(6), QByteArray("\x0B\x00\x41\x00\x1E\x80", 6));  // Ctrl+A 32798
    }

    CKeyMapSet loaded = CKeyMapSet::withStandardNames();
    loaded.loadKeyMaps();
    EXPECT_TRUE(sameMaps(loaded, set));
    EXPECT_TRUE(messages.isEmpty());
}

// The store marks the bindings that had a judge (a script's request placed
// them): read again, those take a judge of their own, which refuses while
// no script layer answers for it; the user's bindings and a store without
// the marks read as the user's.
TEST_F(KeyMapFixture, JudgedBindingsStayMarkedInTheStore)
{
    // This judge allows everything, so a refusal after loading proves that the binding got a new
    // judge and did not keep this one.
    struct SAllow : IEffectJudge {
        bool allowEffect(EEffect, const QString &) override { return true; }
    };
    // A copy from before the changes. The judge is noted for the bindings that differ between this
    // copy and the changed set.
    const CKeyMapSet before = defaultSet(true);
    CKeyMapSet set = defaultSet(true);
    struct SRow {
        int map;
        quint8 fVirt;
        quint16 key;
        quint16 cmd;
        bool judged;  // placed under the judge
    };
    const SRow rows[] = {
        {KeyMapVicmd, V | FCONTROL | FALT, 'J', 33308, true},
        {KeyMapEx, V | FALT, 'Q', 33309, true},
        {KeyMapInsert, V | FALT, 'U', 33310, false},
    };
    // The judged rows are set before the note and the user's row after it. Otherwise the user's
    // row would also count as placed by the script.
    for (const SRow &r : rows)
        if (r.judged)
            set.map(r.map).setBinding(r.fVirt, r.key, r.cmd);
    noteKeyAssignmentChange(before, set, std::make_shared<SAllow>());
    for (const SRow &r : rows)
        if (!r.judged)
            set.map(r.map).setBinding(r.fVirt, r.key, r.cmd);
    ASSERT_TRUE(set.saveKeyMapsToRegistry());
    // Judges are kept outside the map set, so without this the load could find the ones noted
    // above and the stored marks would go untested.
    clearKeyAssignmentJudges();

    // A store of an older program has no marks.
    for (bool marks : {true, false}) {
        SCOPED_TRACE(marks ? "marked" : "without marks");
        // Removing the mark entries leaves the counts and lists in place, so the bindings
        // themselves must load the same in both rounds.
        if (!marks)
            for (int i = 0; i < KeyMapCount; ++i)
                QSettings(iniPath, QSettings::IniFormat)
                    .remove(QStringLiteral("Settings/keyScriptListEx") + standardKeyMapName(i));
        CKeyMapSet loaded = CKeyMapSet::withStandardNames();
        loaded.loadKeyMaps();
        EXPECT_TRUE(sameMaps(loaded, set));
        for (const SRow &r : rows) {
            // This lookup takes the modifier bits alone, so the other flags are masked off.
            const SKeyBinding *b = loaded.map(r.map).bindingForVirtualKey(r.key, r.fVirt & FMODIFIERS);
            ASSERT_TRUE(b);
            const EffectJudgeRef judge = keyBindingJudge(r.map, b);
            EXPECT_EQ(judge != nullptr, r.judged && marks) << r.key;
            if (judge) {
                EXPECT_FALSE(judge->allowEffect(EEffect::Program, QString()));
            }
        }
        int judgedDefaults = 0;
        for (int i = 0; i < KeyMapCount; ++i)
            for (const SKeyBinding &b : loaded.map(i).bindings)
                judgedDefaults += keyBindingJudge(i, &b) ? 1 : 0;
        // Counting over all maps shows that the marks reach just the two judged rows and spill
        // over to no default binding.
        EXPECT_EQ(judgedDefaults, marks ? 2 : 0);
    }
    // The judges would otherwise stay in place for the tests that run after this one.
    clearKeyAssignmentJudges();
}

// Each map is judged by itself: a count that disagrees with its list, a missing count or no entry
// at all gives the defaults of that map, while the others are still read. None of these cases
// shows a message.
TEST_F(KeyMapFixture, UnreadableStoredMapsFallBackToTheirDefaults)
{
    {
        QSettings raw(iniPath, QSettings::IniFormat);
        raw.beginGroup(QStringLiteral("Settings"));
        // Two records would need 12 bytes, and the list below has 6.
        raw.setValue(QStringLiteral("keyCountInsert"), 2);  // list one record short
        raw.setValue(QStringLiteral("keyListExInsert"), QByteArray("\x0B\x00\x41\x00\x1E\x80", 6));
        raw.setValue(QStringLiteral("keyListExVicmd"), QByteArray(6, '\0'));  // count missing
        raw.setValue(QStringLiteral("keyCountEx"), 1);
        raw.setValue(QStringLiteral("keyListExEx"), QByteArray("\x0B\x00\x41\x00\x1E\x80", 6));
        raw.setValue(QStringLiteral("keyCountVicmdKeisen"), 0);
        // A count of zero with an empty list agrees with itself, so it is read as a map the user
        // has emptied and not as a damaged one.
        raw.setValue(QStringLiteral("keyListExVicmdKeisen"), QByteArray());
    }
    CKeyMapSet set;  // unnamed: loading names the maps
    set.loadKeyMaps();
    const CKeyMapSet defaults = defaultSet();
    // The set started without names, so this one comes from loading.
    EXPECT_EQ(set.map(KeyMapInsert).name, u"Insert");
    EXPECT_EQ(set.map(KeyMapInsert).bindings, defaults.map(KeyMapInsert).bindings);
    EXPECT_EQ(set.map(KeyMapVicmd).bindings, defaults.map(KeyMapVicmd).bindings);
    // Nothing was stored for this map, which counts as unreadable too.
    EXPECT_EQ(set.map(KeyMapInsertKeisen).bindings, defaults.map(KeyMapInsertKeisen).bindings);
    EXPECT_EQ(tableText(set.map(KeyMapEx).bindings), u"Ctrl+A 32798");
    EXPECT_TRUE(set.map(KeyMapVicmdKeisen).bindings.isEmpty());  // an empty map is a valid map
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeyMapFixture, KeyFileRoundTripWritesUtf8WithBom)
{
    CKeyMapSet set = defaultSet(true);
    set.map(KeyMapVicmd).setBinding(FNOINVERT, '{', 33150);
    // The command is the same as for "{" above, so the checks on the lines have to tell the two
    // apart by the key name in front.
    set.map(KeyMapVicmd).setBinding(V, 12, 33150);  // key without a name: not written
    set.map(KeyMapVicmd).setBinding(V, 'Q', 4242);  // command not in the catalogue: not written
    const QString file = path("a.zkey");
    ASSERT_TRUE(set.writeKeyFile(file));
    const QByteArray bytes = readBytes(file);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the mark are skipped, and lines end in CR LF.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], u"# Zuno キー定義ファイル Ver 2.0");
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("# Created: ")));
    // 11 characters of "# Created: " and 17 of the time stamp, in the form "20/01/02 03:04:05".
    // Only the length is checked because the time changes.
    EXPECT_EQ(lines[1].size(), 11 + 17);
    EXPECT_EQ(lines[2], u"");
    EXPECT_EQ(lines[3], u"[keySettings Insert]");
    EXPECT_EQ(lines[4], u"Ctrl+A = 32798 すべて選択");
    EXPECT_TRUE(lines.contains(QStringLiteral("{ = 33150 対応するカッコに移動")));
    // This is how a key without a name would look if it were written: an empty name before the
    // sign.
    EXPECT_FALSE(lines.contains(QStringLiteral(" = 33150 対応するカッコに移動")));
    EXPECT_FALSE(bytes.contains("4242"));

    CKeyMapSet back = CKeyMapSet::withStandardNames();
    // With false the file's sections replace the maps, so nothing of an earlier content can hide a
    // lost line.
    ASSERT_TRUE(back.readKeyFile(file, false));
    // The two bindings left out of the file are removed here as well, so that the comparison
    // covers what the file can hold.
    set.map(KeyMapVicmd).removeBinding(V, 12);
    set.map(KeyMapVicmd).removeBinding(V, 'Q');
    EXPECT_TRUE(sameMaps(back, set));
    EXPECT_TRUE(messages.isEmpty());

    // Writing what was read gives the same lines (the time stamp aside).
    const QString again = path("b.zkey");
    ASSERT_TRUE(back.writeKeyFile(again));
    const QStringList againLines = QString::fromUtf8(readBytes(again).mid(3)).split(QStringLiteral("\r\n"));
    // The first two lines are skipped, since the second holds the time. Equal lines after that
    // mean that reading and writing lose nothing and keep the order.
    EXPECT_EQ(againLines.mid(2).join(u'\n').toStdString(), lines.mid(2).join(u'\n').toStdString());
}

TEST_F(KeyMapFixture, KeyFileInCp932AndUtf16StillReads)
{
    const QString text = QStringLiteral("# Zuno キー定義ファイル Ver 2.0\r\n# Created: 20/01/02 03:04:05\r\n\r\n"
                                        "[keySettings Vicmd]\r\nCtrl+Q = 32797 検索...\r\nShift+F1 = 33308 ヘルプ\r\n");
    QStringEncoder cp932("windows-31j");
    // Whether this codec exists depends on how Qt was built, so a missing one stops the test here
    // instead of giving garbled bytes.
    ASSERT_TRUE(cp932.isValid());
    const QByteArray sjis = cp932(text);
    // Every character of the sample must exist in the encoding, or a replacement character would
    // end up in the header.
    ASSERT_FALSE(cp932.hasError());
    const QString file = path("sjis.zkey");
    writeBytes(file, sjis);
    CKeyMapSet set = defaultSet();
    ASSERT_TRUE(set.readKeyFile(file, false));
    // The file is read as a replacement, so the section's two lines are all that is left of the
    // 181 defaults.
    EXPECT_EQ(tableText(set.map(KeyMapVicmd).bindings), u"Ctrl+Q 32797, Shift+F1 33308");
    EXPECT_EQ(set.map(KeyMapInsert).bindings.size(), 179);  // no section: unchanged

    const QString utf16 = path("u16.zkey");
    writeBytes(utf16, QByteArray("\xFF\xFE") + encodeUtf16le(text));
    CKeyMapSet set2 = defaultSet();
    ASSERT_TRUE(set2.readKeyFile(utf16, true));
    // With true the lines are added: 181 defaults and two new strokes give 183, as neither Ctrl+Q
    // nor Shift+F1 is bound by default.
    EXPECT_EQ(set2.map(KeyMapVicmd).bindings.size(), 183);
    EXPECT_EQ(set2.map(KeyMapVicmd).commandOfKey(V | FCONTROL, 'Q'), 32797);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeyMapFixture, KeyFileErrors)
{
    const QString old = path("old.zkey");
    // The header differs from the accepted one only in its version, 1.0. The bytes are the UTF-8
    // form of the title, split so that each hex escape ends where it should.
    writeBytes(
        old,
        "# Zuno \xE3\x82\xAD\xE3\x83\xBC\xE5\xAE\x9A\xE7\xBE\xA9\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB Ver "
        "1.0\r\n"
        "[keySettings Insert]\r\nCtrl+Q = 32797\r\n");
    CKeyMapSet set = defaultSet();
    EXPECT_FALSE(set.readKeyFile(old, false));
    EXPECT_EQ(messages, QStringList(QStringLiteral("Zunoのキー定義ファイルではありません。")));
    // The section below that header is well formed, so an unchanged size shows that the header is
    // checked before any line is applied.
    EXPECT_EQ(set.map(KeyMapInsert).bindings.size(), 179);

    messages.clear();
    EXPECT_FALSE(set.readKeyFile(path("missing.zkey"), false));
    EXPECT_EQ(messages, QStringList(QStringLiteral("can't open '%1'").arg(path("missing.zkey"))));

    messages.clear();
    // The folder does not exist, so opening for writing fails. Only the start of the message is
    // compared.
    EXPECT_FALSE(set.writeKeyFile(path("no/such/dir/x.zkey")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("can't open '")));
}

// Reading gives true as long as the header fits. A bad line inside a section shows up as a message
// and leaves that map as it was, including the good lines before it.
TEST_F(KeyMapFixture, SectionLines)
{
    const QString header = QStringLiteral("# Zuno キー定義ファイル Ver 2.0\n");
    struct Case {
        const char16_t *body;
        bool append;
        // Null and an empty text are different expectations: null means the defaults are still
        // there, empty means the map has no bindings left.
        const char16_t *vicmd;    // resulting "Vicmd" map, or null: unchanged
        const char16_t *message;  // null: none
    };
    // Blank lines, lines starting with "#", ";" or "/", lines without a sign and lines with no key
    // name are passed over. An unknown key name fails the section. Of the value only the leading
    // digits count, so "33308xyz" gives 33308. Section names are case sensitive, and any other
    // heading ends the section.
    const Case cases[] = {
        {u"[keySettings Vicmd]\nCtrl+Q = 32797 なんでも\n", false, u"Ctrl+Q 32797", nullptr},
        {u"[keySettings Vicmd]\nCtrl+Q = 32797\n# comment\n;x\n/x\n\nnothing here\n = 5\nAlt+Shift+TK_+ = 33308xyz\n",
         false,
         u"Ctrl+Q 32797, Alt+Shift+TK_+ 33308",
         nullptr},
        {u"[keySettings Vicmd]\nCtrl+Q = 32797\nctrl+A = 1 x\n",
         false,
         nullptr,
         u"不正な内容です。\n line 3: ctrl+A = 1 x"},
        {u"[keySettings Vicmd]\n\nCtrl+Alt+X = 1\n", false, nullptr, u"不正な内容です。\n line 3: Ctrl+Alt+X = 1"},
        {u"[keySettings Vicmd]\n", false, u"", nullptr},
        {u"[keySettings Vicmd]\n", true, nullptr, nullptr},
        {u"[keySettings Vicmd] trailing text\nF2 = 33308\n", false, u"F2 33308", nullptr},
        {u"[keySettings vicmd]\nF2 = 33308\n", false, nullptr, nullptr},
        {u"[keySettings Vicmd]\nF2 = 33308\n[other]\nF3 = 33308\n", false, u"F2 33308", nullptr},
        {u"[keySettings Vicmd]\nF2 = 33308\nF2 = 32797\n", false, u"F2 32797", nullptr},  // the later line wins
    };
    const CKeyMapSet defaults = defaultSet();
    for (const Case &c : cases) {
        messages.clear();
        CKeyMapSet set = defaultSet();
        ASSERT_TRUE(set.readKeyFileText(header + QString::fromUtf16(c.body), c.append));
        const QString what = QString::fromUtf16(c.body);
        if (c.vicmd)
            EXPECT_EQ(tableText(set.map(KeyMapVicmd).bindings), QString::fromUtf16(c.vicmd)) << what.toStdString();
        else
            EXPECT_EQ(set.map(KeyMapVicmd).bindings, defaults.map(KeyMapVicmd).bindings) << what.toStdString();
        if (c.message)
            EXPECT_EQ(messages, QStringList(QString::fromUtf16(c.message))) << what.toStdString();
        else
            EXPECT_TRUE(messages.isEmpty()) << what.toStdString();
        // None of the samples names "Ex", so that map must come through untouched.
        EXPECT_EQ(set.map(KeyMapEx).bindings, defaults.map(KeyMapEx).bindings);
    }
}

TEST_F(KeyMapFixture, FailedSectionDoesNotStopTheNextOnes)
{
    CKeyMapSet set = defaultSet();
    // "Bad" fails the "Insert" section, so the F1 line before it is dropped too. "Ex" is still
    // read, and in append mode TK_5 joins its 179 defaults as the last row.
    ASSERT_TRUE(set.readKeyFileText(
        QStringLiteral("# Zuno キー定義ファイル Ver 2.0\n[keySettings Insert]\nF1 = 33308\nBad = 1\n"
                       "[keySettings Ex]\nTK_5 = 33308\n"),
        true));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(set.map(KeyMapInsert).bindings, defaultSet().map(KeyMapInsert).bindings);
    EXPECT_EQ(set.map(KeyMapEx).bindings.size(), 180);
    EXPECT_EQ(set.map(KeyMapEx).bindings.last().cmd, 33308);
}

TEST_F(KeyMapFixture, SettingsSectionsRoundTrip)
{
    // Appended to an existing UTF-16LE settings file, then read back.
    const QString stg = path("zuno.stg");
    const QString before = QStringLiteral("[GlobalSettings]\r\nfoo=1\r\n");
    // The sections are added to a file that already has content and a byte-order mark, so a second
    // mark in the middle would be an error.
    writeBytes(stg, QByteArray("\xFF\xFE") + encodeUtf16le(before));
    CKeyMapSet set = defaultSet(true);
    set.map(KeyMapEx).setBinding(FNOINVERT, '|', 33308);
    ASSERT_TRUE(set.writeKeySettingsSections(stg));
    const QByteArray bytes = readBytes(stg);
    // The old bytes must still stand at the front, which shows that the writer appends and does
    // not rewrite the settings.
    ASSERT_TRUE(bytes.startsWith(QByteArray("\xFF\xFE") + encodeUtf16le(before)));
    // The leading line break checks that the heading starts on a line of its own, followed at once
    // by the first binding.
    EXPECT_TRUE(
        decodeTextAutoCode(bytes).contains(QStringLiteral("\r\n[keySettings Ex]\r\nCtrl+A = 32798 すべて選択\r\n")));

    CKeyMapSet back = CKeyMapSet::withStandardNames();
    ASSERT_TRUE(back.readKeySettingsSections(stg));
    EXPECT_TRUE(sameMaps(back, set));

    // A new file gets its byte-order mark.
    const QString fresh = path("new.stg");
    ASSERT_TRUE(set.writeKeySettingsSections(fresh));
    EXPECT_TRUE(readBytes(fresh).startsWith("\xFF\xFE\r\0\n\0[\0"));
    CKeyMapSet back2 = CKeyMapSet::withStandardNames();
    ASSERT_TRUE(back2.readKeySettingsSections(fresh));
    EXPECT_TRUE(sameMaps(back2, set));

    // A missing settings file gives false without a message, unlike readKeyFile, which reports the
    // file it cannot open.
    EXPECT_FALSE(back2.readKeySettingsSections(path("missing.stg")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST(KeyMapSet, CopyAndLookups)
{
    const CKeyMapSet set = defaultSet();
    CKeyMapSet copy;
    copyKeyMaps(copy, set);
    EXPECT_TRUE(sameMaps(copy, set));
    // This lookup takes bare modifiers and adds the other flags itself, in contrast to
    // commandOfKey, which wants the full flag byte.
    EXPECT_EQ(copy.findCommandForKey(KeyMapInsert, 'C', FCONTROL), 57634);
    EXPECT_EQ(copy.findCommandForKey(KeyMapInsert, 'C', FCONTROL | FSHIFT), 33082);
    EXPECT_EQ(copy.findCommandForKey(KeyMapInsert, 'C', FCONTROL | FALT), 0);
    EXPECT_EQ(copy.findCommandForKey(KeyMapEx, 37, 0), 33160);
    EXPECT_EQ(copy.findCommandForKey(KeyMapVicmd, 'D', FCONTROL), 33137);
    // A map number outside the five gives 0, as for an unbound key.
    EXPECT_EQ(copy.findCommandForKey(7, 'D', FCONTROL), 0);
    copy.map(KeyMapInsert).setBinding(FNOINVERT | FALT, '!', 33660);
    // Shift is ignored for characters because typing "!" may already need it. The binding was made
    // with Alt alone and is found under Alt+Shift, but not below, where Alt is missing.
    EXPECT_EQ(copy.findCommandForChar(KeyMapInsert, '!', FALT | FSHIFT), 33660);
    EXPECT_EQ(copy.findCommandForChar(KeyMapInsert, '!', FSHIFT), 0);
    EXPECT_EQ(copy.findKeyForCommand(KeyMapInsert, 33660)->key, '!');
    EXPECT_EQ(keyMapIndexForViMode(EViMode::Insert, false), KeyMapInsert);
    // Overwrite mode has no map of its own and shares those of insert mode.
    EXPECT_EQ(keyMapIndexForViMode(EViMode::Overwrite, true), KeyMapInsertKeisen);
    EXPECT_EQ(keyMapIndexForViMode(EViMode::Command, true), KeyMapVicmdKeisen);
    EXPECT_EQ(keyMapIndexForViMode(EViMode::Command, false), KeyMapVicmd);
    // The command line has a single map, so the ruled-line flag makes no difference there.
    EXPECT_EQ(keyMapIndexForViMode(EViMode::CommandLine, true), KeyMapEx);
}

TEST(QtKeyTranslation, TableOfKeyEvents)
{
    // Short names keep the rows of the table readable.
    const quint32 S = Qt::ShiftModifier, C = Qt::ControlModifier, A = Qt::AltModifier, K = Qt::KeypadModifier;
    struct Case {
        int key;
        quint32 mods;
        quint32 scan;
        quint16 vk;
        quint8 bits;
    };
    // One Qt key can mean different virtual keys. An asterisk is 106 from the keypad and 186 with
    // Shift on the main block. Digits with the keypad flag become 96 to 105, while Home stays 36
    // either way. Backtab is key 9 with Shift, even when the event does not report Shift. The
    // keypad flag never appears among the resulting modifiers.
    const Case cases[] = {
        {Qt::Key_A, 0, 38, 'A', 0},
        {Qt::Key_A, C, 38, 'A', FCONTROL},
        {Qt::Key_Z, S | C | A, 52, 'Z', FSHIFT | FCONTROL | FALT},
        {Qt::Key_0, 0, 19, '0', 0},
        {Qt::Key_Backtab, S, 23, 9, FSHIFT},
        {Qt::Key_Backtab, 0, 23, 9, FSHIFT},
        {Qt::Key_Tab, C, 23, 9, FCONTROL},
        {Qt::Key_F1, 0, 67, 112, 0},
        {Qt::Key_F12, A | S, 96, 123, FALT | FSHIFT},
        {Qt::Key_F24, 0, 0, 135, 0},
        {Qt::Key_Escape, 0, 9, 27, 0},
        {Qt::Key_Return, 0, 36, 13, 0},
        {Qt::Key_Enter, K, 104, 13, 0},
        {Qt::Key_Backspace, C, 22, 8, FCONTROL},
        {Qt::Key_Space, C, 65, 32, FCONTROL},
        {Qt::Key_Insert, S, 118, 45, FSHIFT},
        {Qt::Key_Delete, 0, 119, 46, 0},
        {Qt::Key_PageUp, 0, 112, 33, 0},
        {Qt::Key_PageDown, A | C, 117, 34, FALT | FCONTROL},
        {Qt::Key_Home, 0, 110, 36, 0},
        {Qt::Key_Home, K, 79, 36, 0},
        {Qt::Key_Left, 0, 113, 37, 0},
        {Qt::Key_Down, S, 116, 40, FSHIFT},
        {Qt::Key_5, K, 84, 101, 0},
        {Qt::Key_0, K, 90, 96, 0},
        {Qt::Key_Asterisk, K, 63, 106, 0},
        {Qt::Key_Plus, K, 86, 107, 0},
        {Qt::Key_Minus, K, 82, 109, 0},
        {Qt::Key_Period, K, 91, 110, 0},
        {Qt::Key_Slash, K | C, 106, 111, FCONTROL},
        // Symbol keys of the Japanese layout, unshifted and shifted.
        {Qt::Key_Colon, C, 48, 186, FCONTROL},
        {Qt::Key_Asterisk, S, 48, 186, FSHIFT},
        {Qt::Key_Semicolon, C, 47, 187, FCONTROL},
        {Qt::Key_Plus, S, 47, 187, FSHIFT},
        {Qt::Key_Comma, A, 59, 188, FALT},
        {Qt::Key_Less, S, 59, 188, FSHIFT},
        {Qt::Key_Minus, 0, 20, 189, 0},
        {Qt::Key_Equal, S, 20, 189, FSHIFT},
        {Qt::Key_Period, C, 60, 190, FCONTROL},
        {Qt::Key_Slash, C, 61, 191, FCONTROL},
        {Qt::Key_Question, S, 61, 191, FSHIFT},
        {Qt::Key_At, 0, 34, 192, 0},
        {Qt::Key_QuoteLeft, S, 34, 192, FSHIFT},
        {Qt::Key_BracketLeft, C, 35, 219, FCONTROL},
        {Qt::Key_BraceLeft, S, 35, 219, FSHIFT},
        {Qt::Key_BracketRight, A, 51, 221, FALT},
        {Qt::Key_AsciiCircum, C, 21, 222, FCONTROL},
        {Qt::Key_AsciiTilde, S, 21, 222, FSHIFT},
        {Qt::Key_Exclam, S, 10, '1', FSHIFT},
        {Qt::Key_QuoteDbl, S, 11, '2', FSHIFT},
        {Qt::Key_ParenRight, S, 18, '9', FSHIFT},
        // ¥ and ろ type the same characters: the physical key decides.
        {Qt::Key_Backslash, C, kScanYen, 220, FCONTROL},
        {Qt::Key_Bar, S, kScanYen, 220, FSHIFT},
        {Qt::Key_yen, 0, kScanYen, 220, 0},
        {Qt::Key_Backslash, C, kScanRo, 226, FCONTROL},
        {Qt::Key_Underscore, S, kScanRo, 226, FSHIFT},
        {Qt::Key_Backslash, 0, 0, 220, 0},
        {Qt::Key_Underscore, S, 0, 226, FSHIFT},
        // Keys of the Japanese input method.
        {Qt::Key_Henkan, 0, kScanHenkan, kVkConvert, 0},
        {Qt::Key_Muhenkan, S, kScanMuhenkan, kVkNonConvert, FSHIFT},
        {Qt::Key_Zenkaku_Hankaku, 0, kScanZenkakuHankaku, kVkDbeSbcsChar, 0},
        {Qt::Key_Hiragana_Katakana, 0, kScanKatakanaHiragana, kVkDbeHiragana, 0},
        {Qt::Key_Katakana, 0, 0, kVkDbeKatakana, 0},
        {Qt::Key_Eisu_toggle, 0, 66, kVkDbeAlphanumeric, 0},
        {Qt::Key_unknown, 0, kScanHenkan, kVkConvert, 0},
        {Qt::Key_unknown, A, kScanMuhenkan, kVkNonConvert, FALT},
        {0, 0, kScanKatakanaHiragana, kVkDbeHiragana, 0},
        {Qt::Key_unknown, 0, kScanZenkakuHankaku, kVkDbeSbcsChar, 0},
        {Qt::Key_unknown, 0, 0, 0, 0},
        {Qt::Key_Shift, S, 50, 16, FSHIFT},
        {Qt::Key_Control, C, 37, 17, FCONTROL},
    };
    for (const Case &c : cases) {
        const SVirtualKeyStroke s = translateQtKey(c.key, c.mods, c.scan);
        // A failed row prints its key in hex, as Qt's key values are listed, and its scan code in
        // decimal, as written above.
        EXPECT_EQ(s.vk, c.vk) << std::hex << "key 0x" << c.key << " scan " << std::dec << c.scan;
        EXPECT_EQ(s.modifiers, c.bits) << std::hex << "key 0x" << c.key;
    }
}

// A key that the table can name but no event can produce would be a binding that never fires. The
// test collects the results of a wide range of Qt keys and looks for each named virtual key among
// them.
TEST(QtKeyTranslation, EveryNamedVirtualKeyIsReachable)
{
    QSet<quint16> reachable;
    QList<int> keys;
    // The printable ASCII keys come first, then the special keys, and the yen key, which lies
    // outside both ranges.
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
        keys << k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_Direction_R; ++k)
        keys << k;
    keys << Qt::Key_yen;
    for (int k : keys) {
        for (bool keypad : {false, true}) {
            // Codes 220 and 226 can depend on the physical key, so both of those scan codes are
            // tried besides none.
            for (quint32 scan : {0u, quint32(kScanYen), quint32(kScanRo)})
                reachable.insert(virtualKeyFromQtKey(k, keypad, scan));
        }
    }
    for (const SKeyNameGroup &g : keyNameTable()) {
        for (const SKeyName &row : g.keys()) {
            // Rows for characters are skipped: they are matched by the typed character and have no
            // virtual key to reach.
            if (row.isVirtual()) {
                EXPECT_TRUE(reachable.contains(row.code)) << row.nameText().toStdString();
            }
        }
    }
}

TEST(QtKeyTranslation, JapaneseKeysReachTheirBindings)
{
    const CKeyMapSet set = defaultSet();
    // Follows the way of a real key press: the Qt event becomes a virtual key and modifiers, and
    // these are looked up in the "Insert" map.
    const auto command = [&](int key, quint32 mods, quint32 scan) {
        const SVirtualKeyStroke s = translateQtKey(key, mods, scan);
        return set.findCommandForKey(KeyMapInsert, s.vk, s.modifiers);
    };
    EXPECT_EQ(command(Qt::Key_Backslash, Qt::ControlModifier, kScanYen), 33149);  // Ctrl+¥
    // The Qt key and modifiers are the same as in the line above. Only the scan code keeps this
    // key from running the command of the other.
    EXPECT_EQ(command(Qt::Key_Backslash, Qt::ControlModifier, kScanRo), 0);       // Ctrl+ろ is unbound
    EXPECT_EQ(command(Qt::Key_Semicolon, Qt::ControlModifier, 47), 32996);
    EXPECT_EQ(command(Qt::Key_AsciiCircum, Qt::ControlModifier, 21), 32831);
    EXPECT_EQ(command(Qt::Key_BracketRight, Qt::ControlModifier | Qt::AltModifier, 51), 33417);
    EXPECT_EQ(command(Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, 23), 33310);
}

TEST_F(KeyMapFixture, FileButtonsChooseThenWriteOrRead)
{
    QStringList titles;
    QString answerPath = path("chosen");  // no extension: ".zkey" is added
    // The chooser reads answerPath through a reference, so changing the variable later changes
    // what the "user" picks.
    setFileChooser([&](QWidget *, const QString &title, const QString &proposed, const QString &filter, bool save) {
        // Title, proposed name and direction are kept as one text per call, which lets a single
        // comparison below cover all three.
        titles << title + u'|' + proposed + u'|' + (save ? u'S' : u'O');
        EXPECT_TRUE(filter.startsWith(QStringLiteral("*.zkey")));
        return answerPath;
    });
    CKeyMapSet set = defaultSet();
    set.map(KeyMapEx).setBinding(V | FALT, 'Q', 33308);
    ASSERT_TRUE(saveKeyFile(nullptr, set));
    EXPECT_TRUE(QFile::exists(path("chosen.zkey")));
    CKeyMapSet back = CKeyMapSet::withStandardNames();
    // The chosen path still has no extension, so reading must add it just as writing did or the
    // file would not be found.
    ASSERT_TRUE(loadKeyFile(nullptr, back, false));
    EXPECT_TRUE(sameMaps(back, set));
    EXPECT_EQ(titles,
              QStringList({QStringLiteral("キーアサインをファイルに保存|zuno.zkey|S"),
                           QStringLiteral("キーアサインをファイルから読み込み|*.zkey|O")}));
    // An empty path stands for a cancelled dialog. Both calls then give false, and no message may
    // appear, since cancelling is not an error.
    answerPath.clear();  // cancelled
    EXPECT_FALSE(loadKeyFile(nullptr, back, true));
    EXPECT_FALSE(saveKeyFile(nullptr, back));
    // The chooser refers to local variables, so it must not outlive the test.
    setFileChooser(nullptr);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KeyMapFixture, UnreadableStoreGivesDefaultsAndOneMessage)
{
    // A store whose file cannot be parsed reports a format error.
    static const QSettings::Format broken = QSettings::registerFormat(
        QStringLiteral("brokenkeys"),
        [](QIODevice &, QSettings::SettingsMap &) { return false; },
        [](QIODevice &, const QSettings::SettingsMap &) { return false; });
    const QString file = path("broken.brokenkeys");
    writeBytes(file, "x");
    // Each request opens the broken file anew, so every map meets the same format error.
    setSettingsKeyOpener([file] { return CSettingsKey(std::make_unique<QSettings>(file, broken)); });
    CKeyMapSet set = CKeyMapSet::withStandardNames();
    // Emptied on purpose: the defaults checked below can then only come from the loading.
    set.map(KeyMapEx).bindings.clear();
    set.loadKeyMaps();
    EXPECT_TRUE(sameMaps(set, defaultSet()));
    // The five maps share one message, so a damaged store does not show the same box five times.
    EXPECT_EQ(messages, QStringList(QStringLiteral("レジストリの内容が不正です。")));
    messages.clear();
    // Qt keeps the parsed file, so the broken store may only show when writing.
    EXPECT_FALSE(set.map(KeyMapEx).saveToRegistry());
    ASSERT_EQ(messages.size(), 1);
    // Which of the two texts comes depends on whether Qt reports the damage on opening or the
    // failure on writing.
    EXPECT_TRUE(messages[0] == u"レジストリの内容が不正です。"
                || messages[0].startsWith(u"設定を保存できませんでした。"));
}

TEST_F(KeyMapFixture, UnwritableStoreSaysWhyEachTimeItIsWritten)
{
    // The application's store is one QSettings for the whole run: a failed
    // write leaves its error status behind, yet the store still reads.
    writeBytes(path("file"), "");
    QSettings shared(path("file") + QStringLiteral("/keys.ini"), QSettings::IniFormat);
    // The opener hands out the same store each time instead of a new one, so an error status
    // survives from one use to the next.
    setSettingsKeyOpener([&shared] { return CSettingsKey(shared, QStringLiteral("Settings")); });
    CKeyMapSet set = CKeyMapSet::withStandardNames();
    set.loadKeyMaps();
    // A store that does not exist yet is merely empty, so loading it is no error.
    EXPECT_TRUE(messages.isEmpty());
    const QString wanted = QStringLiteral("設定を保存できませんでした。\n") + path("file")
                           + QStringLiteral("/keys.ini: ") + QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // The second round starts with the error status of the first. It must give the same single
    // message with the reason, not a different text or silence.
    for (int attempt = 0; attempt < 2; ++attempt) {
        messages.clear();
        EXPECT_FALSE(set.map(KeyMapVicmd).saveToRegistry());
        EXPECT_EQ(messages, QStringList(wanted)) << attempt;
    }
}

TEST_F(KeyMapFixture, DamagedKeyFilesNeverBreakTheReader)
{
    const CKeyMapSet set = defaultSet(true);
    const QString text = set.keyFileContents();
    // The seed is fixed, so the 200 damaged texts are the same in each run and a failure can be
    // repeated.
    quint32 seed = 777;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before use.
        return (seed >> 8) & 0xffffff;
    };
    for (int round = 0; round < 200; ++round) {
        // Cuts the text at any length from 0 to its full size; the + 1 makes the uncut text
        // possible too.
        QString t = text.left(qsizetype(next() % (text.size() + 1)));
        for (int i = 0; i < 6 && !t.isEmpty(); ++i) {
            // Up to six places are overwritten with characters that mean something to the format,
            // which reaches more of the parser than random letters would.
            const char16_t pick[] = {u'[', u']', u'=', u' ', u'\n', u'+', u'9', u'#'};
            t[qsizetype(next() % t.size())] = QChar(pick[next() % std::size(pick)]);
        }
        CKeyMapSet target = defaultSet();
        // The result is not checked, since a damaged header may rightly give false. Odd rounds
        // append and even ones replace.
        target.readKeyFileText(t, round % 2 == 1);
        for (int i = 0; i < KeyMapCount; ++i)
            for (const SKeyBinding &b : target.map(i).bindings)
                EXPECT_NE(b.cmd, 0);
    }
}

// A command with several keys shows its first one in binding order. In "Vicmd" 32781 shows PageUp
// and not Ctrl+B, because the overlay's new key was appended at the end. Likewise 33144 shows
// Escape, which stands before Ctrl+[.
TEST(KeyTexts, DisplayFormsOfDefaultCommands)
{
    const CKeyMapSet set = defaultSet();
    struct Case {
        int map;
        quint16 cmd;
        const char16_t *text;
    };
    const Case cases[] = {
        {KeyMapInsert, 32773, u"←"},
        {KeyMapInsert, 32794, u"Shift+←"},
        {KeyMapInsert, 33143, u"Shift+Ctrl+←"},
        {KeyMapInsert, 33026, u"Alt+↑"},
        {KeyMapInsert, 32852, u"Alt+\\"},
        {KeyMapInsert, 32853, u"Alt+^"},
        {KeyMapInsert, 33211, u"Ctrl+."},
        {KeyMapInsert, 33657, u"Ctrl+,"},
        {KeyMapInsert, 32996, u"Ctrl+;"},
        {KeyMapInsert, 33309, u"Ctrl+Tab"},
        {KeyMapInsert, 57665, u"Alt+F4"},
        {KeyMapInsert, 32874, u"Alt+Insert"},
        {KeyMapInsert, 32875, u"Alt+Delete"},
        {KeyMapInsert, 33404, u"Shift+Alt+]"},
        {KeyMapInsert, 33197, u"Ctrl+Alt+1"},
        {KeyMapInsert, 33144, u"Escape"},
        {KeyMapInsert, 33422, u"Alt+PageUp"},
        {KeyMapInsert, 33387, u"Ctrl+Space"},
        {KeyMapInsertKeisen, 33152, u"Ctrl+←"},
        {KeyMapVicmd, 32781, u"PageUp"},
        {KeyMapVicmd, 33136, u"Ctrl+U"},
        {KeyMapEx, 33168, u"Ctrl+V"},
        {KeyMapEx, 33166, u"BackSpace"},
    };
    for (const Case &c : cases) {
        QString text;
        EXPECT_TRUE(set.map(c.map).keyTextOfCommand(c.cmd, text)) << c.cmd;
        EXPECT_EQ(text, QString::fromUtf16(c.text)) << c.cmd;
    }
}
