// Type-settings manager: type map, types on demand and settings files.

#include "settings/typesettingsmgr.h"

#include "settings/builtintypes.h"
#include "settings/colorrules.h"
#include "settings/globalsettings_store.h"
#include "settings/globaltables.h"
#include "settings/stgfile.h"
#include "settings/typename.h"

#include <set>

namespace {

bool isCommentOrEmpty(const QString &line)
{
    // Only the first character is checked: a single '/' is enough, and a line that begins with a
    // blank is not a comment.
    return line.isEmpty() || line[0] == u'#' || line[0] == u';' || line[0] == u'/';
}

}  // namespace

CTypeSettingsMgr::CTypeSettingsMgr() : m_global(std::make_unique<CGlobalSettings>()) {}

CTypeSettingsMgr::~CTypeSettingsMgr()
{
    // types is public and may hold one object under several names; collecting the pointers in a
    // set makes sure each is deleted once.
    std::set<CTypeSettings *> owned;
    for (auto &[n, t] : types)
        owned.insert(t);
    types.clear();
    for (CTypeSettings *t : owned)
        delete t;
    // Each type was given a pointer to the global settings, so these go last.
    m_global.reset();
}

void CTypeSettingsMgr::report(const QString &message) const
{
    if (m_messageSink)
        m_messageSink(message);
}

CTypeSettings *CTypeSettingsMgr::typeSettings(const QString &name, int resolution)
{
    QString msg;
    if (!isSafeTypeName(name, &msg)) {
        report(msg);
        // The recursion ends because "Default" is itself an accepted name.
        return typeSettings(QStringLiteral("Default"), resolution);
    }
    const QString upper = name.toUpper();
    const auto it = types.find(upper);
    // An object that exists is returned as it is; resolution counts only when the type is first
    // created.
    if (it != types.end())
        return it->second;
    auto *ts = new CTypeSettings(name, m_global.get());
    // Loading comes first, because the font metrics and the parsed lists are worked out from the
    // loaded values.
    ts->load();
    ts->setDpi(resolution);
    ts->parseIndentWords();
    ts->createFont();
    ts->parseTabPositions();
    types[upper] = ts;
    // The type's own name also becomes an extension key: after a first request for "Text", "text"
    // maps to "TEXT". Even a plain lookup can therefore change typeMap.
    typeMap[name.toLower()] = upper;
    return ts;
}

CTypeSettings *CTypeSettingsMgr::typeSettingsForExt(const QString &ext, int resolution)
{
    if (ext.isNull())
        return typeSettings(QStringLiteral("Default"), resolution);
    const QString key = ext.isEmpty() ? QStringLiteral(".") : ext.toLower();
    const auto it = typeMap.find(key);
    return typeSettings(it != typeMap.end() ? it->second : QStringLiteral("Default"), resolution);
}

bool CTypeSettingsMgr::typeOfExt(const QString &ext, QString &out) const
{
    const auto it = typeMap.find(ext.toLower());
    if (it == typeMap.end())
        return false;
    out = it->second;
    return true;
}

bool CTypeSettingsMgr::firstExtOfType(const QString &typeName, QString &out) const
{
    // The map is sorted, so "first" means the lowest extension in string order, not the one
    // entered first.
    for (const auto &[ext, type] : typeMap) {
        if (type.compare(typeName, Qt::CaseInsensitive) == 0) {
            out = ext;
            return true;
        }
    }
    return false;
}

bool CTypeSettingsMgr::hasTypeName(const QString &name) const
{
    for (const auto &[ext, type] : typeMap) {
        if (type.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CTypeSettingsMgr::isTypeDefined(const QString &name) const
{
    QStringList names;
    collectTypeNames(names);
    return names.contains(name, Qt::CaseInsensitive);
}

void CTypeSettingsMgr::collectTypeNames(QStringList &list) const
{
    for (const auto &[ext, type] : typeMap) {
        if (!list.contains(type))
            list.append(type);
    }
    // These two count as defined even when no extension maps to them, which is where
    // isTypeDefined() differs from hasTypeName().
    for (const QString &n : {QStringLiteral("Default"), QStringLiteral("OUTPUT")}) {
        if (!list.contains(n))
            list.append(n);
    }
}

void CTypeSettingsMgr::setExtType(const QString &ext, const QString &type)
{
    const QString key = ext.toLower();
    if (!type.isEmpty() && type.compare(QStringLiteral("default"), Qt::CaseInsensitive) != 0) {
        QString msg;
        if (!isSafeTypeName(type, &msg)) {
            report(msg);
            return;
        }
        typeMap[key] = type.toUpper();
    } else {
        // "default" and an empty type are not stored. Removing the entry has the same effect,
        // since typeSettingsForExt() falls back to "Default" for an unmapped extension.
        typeMap.erase(key);
    }
}

void CTypeSettingsMgr::mapExtensions(const QString &exts, const QString &type)
{
    for (const QString &e : splitFieldList(exts)) {
        if (!e.isEmpty())
            setExtType(e.toLower(), type);
    }
}

void CTypeSettingsMgr::typeMapText(std::map<QString, QString> &out, const QString &onlyType) const
{
    for (const auto &[ext, type] : typeMap) {
        if (!onlyType.isEmpty() && type.compare(onlyType, Qt::CaseInsensitive) != 0)
            continue;
        // Turns the map round, adding to what out already holds. With c and h mapped to CPP and
        // txt to TEXT, the entry for CPP grows from "c" to "c,h" and TEXT gets "txt".
        // typeMapProfileText() then makes "c,h=CPP;txt=TEXT;" of it.
        QString &exts = out[type];
        if (!exts.isEmpty())
            exts += u',';
        exts += ext;
    }
}

QString CTypeSettingsMgr::typeMapProfileText() const
{
    std::map<QString, QString> m;
    typeMapText(m);
    QString text;
    for (const auto &[type, exts] : m)
        text += exts + u'=' + type + u';';
    return text;
}

void CTypeSettingsMgr::loadTypeMap()
{
    m_global->loadFromRegistry();
    // The built-in map serves as the default when nothing is stored. Entries are merged into
    // typeMap, which is not cleared first.
    const QString text = getProfileString(QStringLiteral("Settings"), QStringLiteral("typeMap"), builtinTypeMapText());
    for (const QString &entry : text.split(u';')) {
        if (entry.isEmpty())
            continue;
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            continue;
        mapExtensions(entry.left(eq), entry.mid(eq + 1));
    }
    // Writes the merged map back, so the built-in one is stored after a first start.
    saveToRegistry();
}

void CTypeSettingsMgr::saveToRegistry()
{
    m_global->saveToRegistry();
    writeProfileString(QStringLiteral("Settings"), QStringLiteral("typeMap"), typeMapProfileText());
    CProfileStore::instance().sync();
}

void CTypeSettingsMgr::loadAllTypes()
{
    // The names are gathered first because typeSettings() adds entries to typeMap, the very map
    // being walked here.
    QStringList names;
    for (const auto &[ext, type] : typeMap) {
        if (!names.contains(type))
            names.append(type);
    }
    names << QStringLiteral("Default") << QStringLiteral("OUTPUT");
    for (const QString &n : std::as_const(names))
        typeSettings(n, 100);
}

void CTypeSettingsMgr::refreshAllFonts()
{
    std::set<CTypeSettings *> seen;
    for (auto &[n, t] : types) {
        // setDpi() works out the heights and the character width again as well as the font, always
        // for resolution 100, whatever the type was created with.
        if (seen.insert(t).second)
            t->setDpi(100);
    }
}

void CTypeSettingsMgr::removeType(const QString &name)
{
    if (!isSafeTypeName(name))
        return;
    // Creates the type if it isn't loaded yet, which also enters its name in typeMap; the loop
    // below removes that entry along with the others.
    CTypeSettings *ts = typeSettings(name, 100);
    // The object must leave types before it is deleted, or the map would keep a dangling pointer.
    // Pointers that callers got from typeSettings() are invalid from here on.
    forgetTypeObject(ts);
    delete ts;
    for (auto it = typeMap.begin(); it != typeMap.end();) {
        if (it->second.compare(name, Qt::CaseInsensitive) == 0)
            it = typeMap.erase(it);
        else
            ++it;
    }
    regDeleteKey(CTypeSettings::registryGroup(name));
}

// Drops every entry for the object but doesn't delete it: ownership passes to the caller.
void CTypeSettingsMgr::forgetTypeObject(CTypeSettings *settings)
{
    for (auto it = types.begin(); it != types.end();) {
        if (it->second == settings)
            it = types.erase(it);
        else
            ++it;
    }
}

CRegKey CTypeSettingsMgr::openSettingsKey() const
{
    CRegKey key;
    regOpenKey(QStringLiteral("Settings"), key, true);
    return key;
}

// ---- settings files ----

QStringList privilegedGlobalChanges(const CGlobalSettings &gs, const QMap<QString, QString> &map)
{
    QStringList entries;
    for (int i = 0; i < GS::COUNT; ++i) {
        if (!isPrivilegedGlobalString(i))
            continue;
        const auto it = map.find(QLatin1String(globalStringTable[i].name));
        if (it == map.end())
            continue;
        // The file holds escaped text, so it is unescaped before it is compared with the value in
        // use. A setting the section doesn't mention is no change.
        const QString v = unescapeSettingText(*it);
        if (v != gs.strings[i])
            entries.append(QLatin1String(globalStringTable[i].name) + QStringLiteral(" = ") + v);
    }
    return entries;
}

void CTypeSettingsMgr::readTypemapSection(StdioFile &file)
{
    QString line;
    while (file.readString(line)) {
        if (line.startsWith(u'[')) {
            // The header of the next section is handed back, so that importStg() reads it as its
            // next line. Without this, that section would be lost.
            file.pushBack(line);
            break;
        }
        if (isCommentOrEmpty(line))
            continue;
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        // Passes over lines without " = " and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QString type = line.left(eq).toUpper();
        QString msg;
        if (!isSafeTypeName(type, &msg)) {
            report(msg);
            continue;
        }
        const QString exts = line.mid(eq + 3).toLower();
        int pos = 0;
        while (pos < exts.size()) {
            const int before = pos;
            const QString f = readEscapedField(exts, pos);
            if (!f.isEmpty())
                typeMap[f] = type;
            // Stops when the reader makes no progress, which would otherwise loop for ever.
            if (pos == before)
                break;
        }
    }
}

bool CTypeSettingsMgr::importStg(const QString &path)
{
    auto file = openTextFileAutoCode(path);
    if (!file)
        return false;
    const QString typeHeader = QStringLiteral("[TypeSettings ");
    QString line;
    while (file->readString(line)) {
        if (isCommentOrEmpty(line))
            continue;
        if (line.startsWith(QStringLiteral("[Typemap]"))) {
            readTypemapSection(*file);
        } else if (line.startsWith(QStringLiteral("[GlobalSettings]"))) {
            QMap<QString, QString> map = readSettingsSection(*file);
            const QStringList changes = privilegedGlobalChanges(*m_global, map);
            if (!confirmPrivileged(QString(), changes)) {
                // On refusal the current privileged values replace those from the file, escaped as
                // the section expects. The other settings are still imported, and loading the
                // section leaves the privileged ones unchanged.
                for (int i = 0; i < GS::COUNT; ++i) {
                    if (isPrivilegedGlobalString(i))
                        map.insert(QLatin1String(globalStringTable[i].name), escapeSettingText(m_global->strings[i]));
                }
            }
            m_global->loadFromSection(map);
            m_global->saveToRegistry();
        } else if (line.startsWith(typeHeader)) {
            const qsizetype close = line.indexOf(u']');
            // The header text before the name is 14 characters long, so a ']' at 14 means an empty
            // name and one before that is part of no valid header. In "[TypeSettings CPP]" the ']'
            // is at 17 and the name is the 3 characters from 14.
            if (close < 15)
                continue;
            const QString name = line.mid(14, close - 14);
            QString msg;
            if (!isSafeTypeName(name, &msg)) {
                report(msg);
                readSettingsSection(*file);  // pass over its lines
                continue;
            }
            CTypeSettings *ts = typeSettings(name, 100);
            QMap<QString, QString> map = readSettingsSection(*file);
            // The question comes before loadFromSection(), so no value from the file takes effect
            // until it is answered.
            if (!confirmPrivileged(ts->name, privilegedChanges(*ts, map)))
                keepPrivileged(*ts, map);
            ts->loadFromSection(map);
        }
    }
    return true;
}

bool CTypeSettingsMgr::exportStg(const QString &path, bool withGlobal, int which, CTypeSettings *type, bool withTypemap)
{
    QString text;
    if (withTypemap) {
        std::map<QString, QString> m;
        typeMapText(m);
        if (!m.empty()) {
            text += QStringLiteral("\n[Typemap]\n");
            for (const auto &[t, exts] : m)
                text += t + QStringLiteral(" = ") + exts + u'\n';
        }
    }
    if (withGlobal)
        m_global->writeSection(text);
    if (which == 1) {
        if (type)
            type->writeSection(text);
    } else if (which == 2 || which == 3) {
        // Types not used so far in this session are loaded first, as the loop below sees only what
        // is in types.
        if (which == 3)
            loadAllTypes();
        std::set<CTypeSettings *> seen;
        for (auto &[n, t] : types) {
            // An object entered under several names is written once.
            if (seen.insert(t).second)
                t->writeSection(text);
        }
    }
    return writeTextFileUtf16le(path, text);
}
