#include "settings/keymap.h"

#include "engine/plantedkeys.h"
#include "engine/profile.h"
#include "settings/cmdcatalog.h"
#include "settings/keyassignjudge.h"
#include "settings/commands_env.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSettings>

const char16_t *const kKeyFileHeader = u"# Zuno キー定義ファイル Ver 2.0";

namespace {

const char16_t *const kMapNames[KeyMapCount] = {
    u"Insert",
    u"InsertKeisen",
    u"Vicmd",
    u"VicmdKeisen",
    u"Ex",
};

QString registryMessage()
{
    return QStringLiteral("レジストリの内容が不正です。");
}
QString cantOpenMessage(const QString &path)
{
    return QStringLiteral("can't open '%1'").arg(path);
}

// Identity comparison: the whole fVirt byte and the key.
qsizetype indexOfIdentity(const QList<SKeyBinding> &list, quint8 fVirt, quint16 key)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].fVirt == fVirt && list[i].key == key)
            return i;
    return -1;
}

QString displayKeyName(const SKeyBinding &b)
{
    const quint16 k = b.key;
    if (!(b.fVirt & FVIRTKEY))
        return QString(QChar(k));
    if (k >= 112 && k <= 135)
        return QStringLiteral("F%1").arg(k - 111);
    if (k >= 96 && k <= 105)
        return QStringLiteral("TK_%1").arg(k - 96);
    if ((k >= 48 && k <= 57) || (k >= 65 && k <= 90))
        return QString(QChar(k));
    switch (k) {
    case 8:
        return QStringLiteral("BackSpace");
    case 9:
        return QStringLiteral("Tab");
    case 12:
        return QStringLiteral("Clear");
    case 13:
        return QStringLiteral("Return");
    case 27:
        return QStringLiteral("Escape");
    case 32:
        return QStringLiteral("Space");
    case 33:
        return QStringLiteral("PageUp");
    case 34:
        return QStringLiteral("PageDown");
    case 35:
        return QStringLiteral("End");
    case 36:
        return QStringLiteral("Home");
    case 37:
        return QStringLiteral("←");
    case 38:
        return QStringLiteral("↑");
    case 39:
        return QStringLiteral("→");
    case 40:
        return QStringLiteral("↓");
    case 45:
        return QStringLiteral("Insert");
    case 46:
        return QStringLiteral("Delete");
    case 106:
        return QStringLiteral("TK_*");
    case 107:
        return QStringLiteral("TK_+");
    case 109:
        return QStringLiteral("TK_-");
    case 110:
        return QStringLiteral("TK_.");
    case 111:
        return QStringLiteral("TK_/");
    case 186:
        return QStringLiteral(":");
    case 187:
        return QStringLiteral(";");
    case 188:
        return QStringLiteral(",");
    case 189:
        return QStringLiteral("-");
    case 190:
        return QStringLiteral(".");
    case 191:
        return QStringLiteral("/");
    case 192:
        return QStringLiteral("@");
    case 219:
        return QStringLiteral("[");
    case 220:
        return QStringLiteral("\\");
    case 221:
        return QStringLiteral("]");
    case 222:
        return QStringLiteral("^");
    case 226:
        return QStringLiteral("＼");
    default:
        return QStringLiteral("???");
    }
}

// The binding lines of one map, each ended by CR LF.
QString bindingLines(const SKeyMap &map)
{
    QString out;
    for (const SKeyBinding &b : map.bindings) {
        if (b.cmd == 0)
            continue;
        const SCommandEntry *e = findCommandById(b.cmd);
        if (!e)
            continue;
        // A key without a name could not be read back: its line would be
        // " = id name", which readers skip.
        if (!findKeyName(b.fVirt & FVIRTKEY, b.key))
            continue;
        out += QStringLiteral("%1 = %2 %3\r\n").arg(keyFileText(b)).arg(b.cmd).arg(e->nameText());
    }
    return out;
}

bool isSkippedLine(const QString &line)
{
    return line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';') || line.startsWith(u'/');
}

// Map index of a "[keySettings name]" line (a prefix test), or -1.
int sectionMapIndex(const QString &line)
{
    static const QString prefix = QStringLiteral("[keySettings ");
    if (!line.startsWith(prefix))
        return -1;
    const QStringView rest = QStringView(line).mid(prefix.size());
    for (int i = 0; i < KeyMapCount; ++i) {
        const QString name = QString::fromUtf16(kMapNames[i]) + u']';
        if (rest.startsWith(name))
            return i;
    }
    return -1;
}

// Reads the lines of one section starting at lines[pos] (the line after the
// header). Stops before a line beginning with "[" or at the end; pos is left
// there. On success the section's bindings go to target (replace or
// overlay); on a bad key name the message is shown and target stays.
void parseKeySection(const QStringList &lines, qsizetype &pos, SKeyMap &target, bool append)
{
    SKeyMap temp(QStringLiteral("temp"));
    int lineNo = 1;  // the header line
    bool failed = false;
    for (; pos < lines.size(); ++pos) {
        const QString &line = lines[pos];
        if (line.startsWith(u'['))
            break;
        ++lineNo;
        if (failed || isSkippedLine(line))
            continue;
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        if (eq <= 0)
            continue;
        QString keyText = line.left(eq);
        qsizetype i = eq + 3;
        while (i < line.size() && line[i] == u' ')
            ++i;
        quint32 cmd = 0;
        while (i < line.size() && line[i] >= u'0' && line[i] <= u'9') {
            cmd = cmd * 10 + (line[i].unicode() - u'0');
            if (cmd > 0xffffffu / 10)
                break;
            ++i;
        }
        const quint8 mods = parseModifierPrefixes(keyText);
        const SKeyName *row = findKeyByName(keyText);
        if (!row) {
            showSettingsMessage(QStringLiteral("不正な内容です。\n line %1: %2").arg(lineNo).arg(line));
            failed = true;
            continue;
        }
        if ((cmd & 0xffff) == 0)
            continue;  // a binding without command is never kept
        // A later line for the same key replaces the earlier one.
        temp.setBinding(quint8((row->flags & FVIRTKEY) | mods | FNOINVERT), row->code, quint16(cmd));
    }
    if (failed)
        return;
    if (append)
        target.merge(temp.bindings);
    else
        target.bindings = temp.bindings;
}

// Reads every recognised section of the text in order.
void readSections(CKeyMapSet &set, const QStringList &lines, qsizetype pos, bool append)
{
    while (pos < lines.size()) {
        const int index = sectionMapIndex(lines[pos]);
        ++pos;
        if (index >= 0)
            parseKeySection(lines, pos, set.map(index), append);
    }
}

}  // namespace

QString standardKeyMapName(int index)
{
    if (index < 0 || index >= KeyMapCount)
        return QString();
    return QString::fromUtf16(kMapNames[index]);
}

int keyMapIndexForViMode(EViMode viMode, bool ruledLineMode)
{
    switch (viMode) {
    case EViMode::Insert:
    case EViMode::Overwrite:
        return ruledLineMode ? KeyMapInsertKeisen : KeyMapInsert;
    case EViMode::CommandLine:
        return KeyMapEx;
    case EViMode::Command:
        break;
    }
    return ruledLineMode ? KeyMapVicmdKeisen : KeyMapVicmd;
}

// ---------------------------------------------------------------- SKeyMap

const SKeyBinding *SKeyMap::findCommand(quint16 cmd) const
{
    for (const SKeyBinding &b : bindings)
        if (b.cmd == cmd)
            return &b;
    return nullptr;
}

quint16 SKeyMap::commandOfKey(quint8 fVirt, quint16 key) const
{
    const qsizetype i = indexOfIdentity(bindings, fVirt, key);
    return i < 0 ? 0 : bindings[i].cmd;
}

void SKeyMap::setBinding(quint8 fVirt, quint16 key, quint16 cmd)
{
    const qsizetype i = indexOfIdentity(bindings, fVirt, key);
    if (i >= 0) {
        bindings[i].cmd = cmd;
        return;
    }
    SKeyBinding b;
    b.fVirt = fVirt;
    b.key = key;
    b.cmd = cmd;
    bindings.append(b);
}

bool SKeyMap::removeBinding(quint8 fVirt, quint16 key)
{
    const qsizetype i = indexOfIdentity(bindings, fVirt, key);
    if (i < 0)
        return false;
    bindings.removeAt(i);
    return true;
}

void SKeyMap::overlay(const SKeyBinding *table)
{
    if (!table)
        return;
    for (const SKeyBinding *p = table; p->cmd != 0; ++p)
        setBinding(p->fVirt, p->key, p->cmd);
}

void SKeyMap::merge(const SKeyBinding *b, qsizetype count)
{
    const QList<SKeyBinding> copy(b, b + count);  // b may point into this map
    for (const SKeyBinding &x : copy)
        setBinding(x.fVirt, x.key, x.cmd);
}

void SKeyMap::assign(const SKeyBinding *b, qsizetype count)
{
    bindings = QList<SKeyBinding>(b, b + count);
}

void SKeyMap::replaceAll(const SKeyBinding *b, qsizetype count)
{
    const QList<SKeyBinding> copy(b, b + count);
    bindings = copy;
}

bool SKeyMap::keyTextOfCommand(quint16 cmd, QString &out) const
{
    const SKeyBinding *b = findCommand(cmd);
    if (!b) {
        out.clear();
        return false;
    }
    out = keyBindingText(*b);
    return true;
}

int SKeyMap::keyTextsOfCommand(quint16 cmd, QStringList &out) const
{
    int n = 0;
    for (const SKeyBinding &b : bindings) {
        if (b.cmd == cmd) {
            out.append(keyBindingText(b));
            ++n;
        }
    }
    return n;
}

const SKeyBinding *SKeyMap::bindingForVirtualKey(quint16 vk, quint8 modifiers) const
{
    const quint8 want = FVIRTKEY | (modifiers & FMODIFIERS);
    for (const SKeyBinding &b : bindings)
        if (b.key == vk && (b.fVirt & (FVIRTKEY | FMODIFIERS)) == want)
            return &b;
    return nullptr;
}

const SKeyBinding *SKeyMap::bindingForCharacter(char16_t ch, quint8 modifiers) const
{
    for (const SKeyBinding &b : bindings)
        if (!(b.fVirt & FVIRTKEY) && b.key == ch && (b.fVirt & FALT) == (modifiers & FALT))
            return &b;
    return nullptr;
}

quint16 SKeyMap::commandForVirtualKey(quint16 vk, quint8 modifiers) const
{
    const SKeyBinding *b = bindingForVirtualKey(vk, modifiers);
    return b ? b->cmd : 0;
}

quint16 SKeyMap::commandForCharacter(char16_t ch, quint8 modifiers) const
{
    const SKeyBinding *b = bindingForCharacter(ch, modifiers);
    return b ? b->cmd : 0;
}

QByteArray SKeyMap::toRecords() const
{
    QByteArray out;
    out.reserve(bindings.size() * 6);
    for (const SKeyBinding &b : bindings) {
        out.append(char(b.fVirt));
        out.append(char(0));
        out.append(char(b.key & 0xff));
        out.append(char(b.key >> 8));
        out.append(char(b.cmd & 0xff));
        out.append(char(b.cmd >> 8));
    }
    return out;
}

bool SKeyMap::fromRecords(const QByteArray &records)
{
    if (records.size() % 6 != 0)
        return false;
    QList<SKeyBinding> list;
    list.reserve(records.size() / 6);
    const auto *p = reinterpret_cast<const uchar *>(records.constData());
    for (qsizetype i = 0; i < records.size(); i += 6) {
        SKeyBinding b;
        b.fVirt = p[i];
        b.key = quint16(p[i + 2] | (p[i + 3] << 8));
        b.cmd = quint16(p[i + 4] | (p[i + 5] << 8));
        list.append(b);
    }
    bindings = list;
    return true;
}

bool SKeyMap::loadFromRegistry(QSettings &key)
{
    if (!settingsStoreUsable(key)) {
        showSettingsMessage(registryMessage());
        return false;
    }
    const QVariant count = key.value(QStringLiteral("keyCount") + name);
    if (!count.isValid())
        return false;
    bool ok = false;
    const quint32 n = count.toUInt(&ok);
    if (!ok)
        return false;
    const QVariant list = key.value(QStringLiteral("keyListEx") + name);
    if (!list.isValid() || list.typeId() != QMetaType::QByteArray)
        return false;
    const QByteArray records = list.toByteArray();
    if (quint64(records.size()) != quint64(n) * 6)
        return false;
    return fromRecords(records);
}

bool SKeyMap::saveToRegistry(QSettings &key) const
{
    if (!settingsStoreUsable(key)) {
        showSettingsMessage(registryMessage());
        return false;
    }
    key.setValue(QStringLiteral("keyCount") + name, quint32(bindings.size()));
    key.setValue(QStringLiteral("keyListEx") + name, toRecords());
    key.sync();
    if (const QString failure = settingsWriteFailure(key); !failure.isEmpty()) {
        showSettingsMessage(settingsNotSavedMessage(failure));
        return false;
    }
    return true;
}

bool SKeyMap::loadFromRegistry()
{
    auto key = openSettingsStore();
    return key && loadFromRegistry(*key);
}

bool SKeyMap::saveToRegistry() const
{
    auto key = openSettingsStore();
    if (!key) {
        showSettingsMessage(registryMessage());
        return false;
    }
    return saveToRegistry(*key);
}

void buildDefaultKeyMap(SKeyMap &map, int mapIndex, bool unixViLayout)
{
    map.bindings.clear();
    map.overlay(commonDefaultKeyTable());
    map.overlay(defaultKeyOverlay(mapIndex));
    if (unixViLayout)
        map.overlay(unixViKeyOverlay(mapIndex));
}

// ---------------------------------------------------------------- key texts

QString keyFileText(const SKeyBinding &b)
{
    QString s;
    if (b.fVirt & FALT)
        s += QStringLiteral("Alt+");
    if (b.fVirt & FCONTROL)
        s += QStringLiteral("Ctrl+");
    if (b.fVirt & FSHIFT)
        s += QStringLiteral("Shift+");
    s += keyNameOf(b.fVirt & FVIRTKEY, b.key);
    return s;
}

QString keyBindingText(const SKeyBinding &b)
{
    QString s;
    if (b.fVirt & FSHIFT)
        s += QStringLiteral("Shift+");
    if (b.fVirt & FCONTROL)
        s += QStringLiteral("Ctrl+");
    if (b.fVirt & FALT)
        s += QStringLiteral("Alt+");
    s += displayKeyName(b);
    return s;
}

void keyBindingText(const SKeyBinding &b, QString &out)
{
    out = keyBindingText(b);
}

quint8 parseModifierPrefixes(QString &text)
{
    quint8 flags = 0;
    const struct {
        const char16_t *prefix;
        quint8 flag;
    } prefixes[] = {
        {u"Alt+", FALT},
        {u"Ctrl+", FCONTROL},
        {u"Shift+", FSHIFT},
    };
    for (const auto &p : prefixes) {
        const QStringView prefix(p.prefix);
        if (text.startsWith(prefix)) {
            text.remove(0, prefix.size());
            flags |= p.flag;
        }
    }
    return flags;
}

// ---------------------------------------------------------------- CKeyMapSet

CKeyMapSet CKeyMapSet::withStandardNames()
{
    CKeyMapSet set;
    set.nameStandardMaps();
    return set;
}

void CKeyMapSet::nameStandardMaps()
{
    for (int i = 0; i < KeyMapCount; ++i)
        m_maps[size_t(i)].name = standardKeyMapName(i);
}

namespace {

// Beside a map's list: the bindings a script's judge placed.
QString judgedListName(const SKeyMap &m)
{
    return QStringLiteral("keyScriptListEx") + m.name;
}

}  // namespace

void CKeyMapSet::loadKeyMaps(QSettings &key)
{
    // An unreadable store is reported once; every map then gets its default.
    const bool readable = settingsStoreUsable(key);
    if (!readable)
        showSettingsMessage(registryMessage());
    QByteArray judged[KeyMapCount];
    bool anyJudged = false;
    for (int i = 0; i < KeyMapCount; ++i) {
        SKeyMap &m = m_maps[size_t(i)];
        if (m.name.isEmpty())
            m.name = standardKeyMapName(i);
        if (!readable || !m.loadFromRegistry(key)) {
            buildDefaultKeyMap(m, i, false);
            continue;
        }
        judged[i] = key.value(judgedListName(m)).toByteArray();
        anyJudged = anyJudged || !judged[i].isEmpty();
    }
    restoreKeyAssignmentJudges(*this, judged, anyJudged ? savedScriptJudge() : nullptr);
}

void CKeyMapSet::loadKeyMaps()
{
    auto key = openSettingsStore();
    if (key) {
        loadKeyMaps(*key);
        return;
    }
    showSettingsMessage(registryMessage());
    for (int i = 0; i < KeyMapCount; ++i) {
        if (m_maps[size_t(i)].name.isEmpty())
            m_maps[size_t(i)].name = standardKeyMapName(i);
        buildDefaultKeyMap(m_maps[size_t(i)], i, false);
    }
    clearKeyAssignmentJudges();
}

bool CKeyMapSet::saveKeyMapsToRegistry(QSettings &key) const
{
    bool ok = true;
    for (int i = 0; i < KeyMapCount; ++i) {
        const SKeyMap &m = m_maps[size_t(i)];
        // The marks go first: the map's own save writes the store out.
        if (settingsStoreUsable(key)) {
            const QByteArray judged = judgedKeyBindingRecords(i, m);
            if (judged.isEmpty())
                key.remove(judgedListName(m));
            else
                key.setValue(judgedListName(m), judged);
        }
        ok = m.saveToRegistry(key) && ok;
    }
    return ok;
}

bool CKeyMapSet::saveKeyMapsToRegistry() const
{
    auto key = openSettingsStore();
    if (!key) {
        showSettingsMessage(registryMessage());
        return false;
    }
    return saveKeyMapsToRegistry(*key);
}

void CKeyMapSet::resetKeyMapsToDefault(bool unixViLayout)
{
    for (int i = 0; i < KeyMapCount; ++i)
        buildDefaultKeyMap(m_maps[size_t(i)], i, unixViLayout);
}

QString CKeyMapSet::keyFileContents() const
{
    QString out = QString::fromUtf16(kKeyFileHeader) + QStringLiteral("\r\n");
    out += QStringLiteral("# Created: ") + QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd HH:mm:ss"))
           + QStringLiteral("\r\n");
    for (int i = 0; i < KeyMapCount; ++i) {
        const SKeyMap &m = m_maps[size_t(i)];
        out += QStringLiteral("\r\n[keySettings ") + m.name + QStringLiteral("]\r\n");
        out += bindingLines(m);
    }
    return out;
}

bool CKeyMapSet::writeKeyFile(const QString &path) const
{
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += keyFileContents().toUtf8();
    if (!writeFileAtomically(path, bytes)) {
        showSettingsMessage(cantOpenMessage(path));
        return false;
    }
    return true;
}

bool CKeyMapSet::readKeyFileText(const QString &text, bool append)
{
    const QStringList lines = splitTextLines(text);
    if (lines.isEmpty() || lines.first() != QStringView(kKeyFileHeader)) {
        showSettingsMessage(QStringLiteral("Zunoのキー定義ファイルではありません。"));
        return false;
    }
    readSections(*this, lines, 1, append);
    return true;
}

bool CKeyMapSet::readKeyFile(const QString &path, bool append)
{
    QString text;
    if (!readTextFileAutoCode(path, &text)) {
        showSettingsMessage(cantOpenMessage(path));
        return false;
    }
    return readKeyFileText(text, append);
}

QString CKeyMapSet::keySettingsSectionsText() const
{
    QString out;
    for (const SKeyMap &m : m_maps) {
        out += QStringLiteral("\r\n[keySettings ") + m.name + QStringLiteral("]\r\n");
        out += bindingLines(m);
    }
    return out;
}

void CKeyMapSet::readKeySettingsSectionsText(const QString &text)
{
    readSections(*this, splitTextLines(text), 0, false);
}

bool CKeyMapSet::writeKeySettingsSections(const QString &path) const
{
    if (!appendTextToSettingsFile(path, keySettingsSectionsText())) {
        showSettingsMessage(cantOpenMessage(path));
        return false;
    }
    return true;
}

bool CKeyMapSet::readKeySettingsSections(const QString &path)
{
    QString text;
    if (!readTextFileAutoCode(path, &text))
        return false;
    readKeySettingsSectionsText(text);
    return true;
}

quint16 CKeyMapSet::findCommandForKey(int mapIndex, quint16 vk, quint8 modifiers) const
{
    if (mapIndex < 0 || mapIndex >= KeyMapCount)
        return 0;
    return map(mapIndex).commandForVirtualKey(vk, modifiers);
}

quint16 CKeyMapSet::findCommandForChar(int mapIndex, char16_t ch, quint8 modifiers) const
{
    if (mapIndex < 0 || mapIndex >= KeyMapCount)
        return 0;
    return map(mapIndex).commandForCharacter(ch, modifiers);
}

const SKeyBinding *CKeyMapSet::findKeyForCommand(int mapIndex, quint16 cmd) const
{
    if (mapIndex < 0 || mapIndex >= KeyMapCount)
        return nullptr;
    return map(mapIndex).findCommand(cmd);
}

void copyKeyMaps(CKeyMapSet &destination, const CKeyMapSet &source)
{
    for (int i = 0; i < KeyMapCount; ++i) {
        destination.map(i).name = source.map(i).name;
        destination.map(i).bindings = source.map(i).bindings;
    }
}
