// Global settings: access by index and by name, directory aliases, derived
// lists and storage in the profile and in settings files.

#include "settings/globalsettings.h"

#include "settings/colorrules.h"
#include "settings/displaymetrics.h"
#include "settings/globalsettings_store.h"
#include "settings/linktags.h"
#include "settings/namedsettings.h"
#include "settings/stgfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

QString wikiLinkOpenTag, wikiLinkCloseTag, shellLinkOpenTag, shellLinkCloseTag;

const QString cursorShapeLabels = QStringLiteral("アイビーム,アンダーライン,文字下半分,文字全体");
const QString cellSeparatorLabels = QStringLiteral("CSV（カンマ区切り）,TSV（タブ区切り）,DSV（指定文字区切り）");
const QString shortTextDescription = QStringLiteral("カーソル位置に挿入する短文を指定します。");
const QString shortTextSelDescription =
    QStringLiteral("選択領域の前後に挿入する短文を半角カンマで区切って指定します。例：<b>,</b>");

namespace {

CGlobalSettings *g_instance = nullptr;

const QString kSection = QStringLiteral("Settings");
// The second MDI-tab position used to share the name "MDITabsPos"; files
// written before it had its own name hold its value under that name.
const QString kLegacyTabsPos = QStringLiteral("MDITabsPos");

int systemWindowTextColor()
{
    const IDisplayMetrics *metrics = displayMetrics();
    const int c = metrics ? metrics->windowTextColor() : -1;
    return c >= 0 ? c : 0x000000;
}

int systemWindowColor()
{
    const IDisplayMetrics *metrics = displayMetrics();
    const int c = metrics ? metrics->windowColor() : -1;
    return c >= 0 ? c : 0xFFFFFF;
}

// A view of the profile of its own, so that the shared profile's current group
// is left alone; views of one file share its contents.
std::unique_ptr<QSettings> profileView(const QSettings &profile)
{
    return std::make_unique<QSettings>(profile.fileName(), profile.format());
}

QString defaultScriptDir()
{
    return CSettingsStore::instance().programDir() + QStringLiteral("script");
}

void splitTwoTags(const QString &text, QString &open, QString &close)
{
    int pos = 0;
    open = readEscapedField(text, pos);
    close = readEscapedField(text, pos);
}

}  // namespace

CGlobalSettings *globalSettingsInstance()
{
    return g_instance;
}

CGlobalSettings::CGlobalSettings()
{
    g_instance = this;
    for (int i = 0; i < GB::COUNT; ++i)
        bools[i] = globalBoolTable[i].def;
    for (int i = 0; i < GI::COUNT; ++i)
        ints[i] = globalIntTable[i].def;
    for (int i = 0; i < GS::COUNT; ++i)
        strings[i] = QString::fromUtf16(globalStringTable[i].def);
    for (int i = 0; i < GE::COUNT; ++i)
        enums[i] = uint8_t(globalEnumTable[i].def);
    parseSeqNumLists();
    parseWikiLinkTag();
}

CGlobalSettings::~CGlobalSettings()
{
    if (g_instance == this)
        g_instance = nullptr;
}

CSettingsStore *CGlobalSettings::store() const
{
    return m_store ? m_store : &CSettingsStore::instance();
}

// ---- by index ----

QString CGlobalSettings::getStringByIndex(int n) const
{
    return (n >= 0 && n < GS::COUNT) ? strings[n] : QString();
}

void CGlobalSettings::setStringByIndex(int n, const QString &text)
{
    if (n >= 0 && n < GS::COUNT)
        strings[n] = text;
}

int CGlobalSettings::getEnum(int n) const
{
    return (n >= 0 && n < GE::COUNT) ? enums[n] : 0;
}

void CGlobalSettings::setEnum(int n, int value)
{
    if (n >= 0 && n < GE::COUNT)
        enums[n] = uint8_t(value);
}

QString CGlobalSettings::enumValueName(int n) const
{
    return (n >= 0 && n < GE::COUNT) ? namedsettings::enumValueName(globalEnumTable[n], enums[n]) : QString();
}

void CGlobalSettings::setEnumByValueName(int n, const QString &text)
{
    if (n >= 0 && n < GE::COUNT)
        enums[n] = namedsettings::enumValueByName(globalEnumTable[n], text);
}

void CGlobalSettings::enumValueNames(int n, QStringList &list) const
{
    if (n >= 0 && n < GE::COUNT)
        namedsettings::appendEnumValueNames(globalEnumTable[n], list);
}

// ---- by name ----

int CGlobalSettings::boolIndex(const QString &name)
{
    return namedsettings::indexIn(globalBoolTable, name);
}
int CGlobalSettings::intIndex(const QString &name)
{
    return namedsettings::indexIn(globalIntTable, name);
}
int CGlobalSettings::stringIndex(const QString &name)
{
    return namedsettings::indexIn(globalStringTable, name);
}
int CGlobalSettings::enumIndex(const QString &name)
{
    return namedsettings::indexIn(globalEnumTable, name);
}

// ---- directory aliases ----

bool CGlobalSettings::lookupDirAlias(const QString &name, QString &out) const
{
    const auto it = dirAlias.find(name);
    if (it == dirAlias.end())
        return false;
    out = it->second;
    return true;
}

void CGlobalSettings::setDirAlias(const QString &name, const QString &folder)
{
    if (folder.isEmpty())
        dirAlias.erase(name);
    else
        dirAlias[name] = folder;
}

int CGlobalSettings::matchDirAlias(const QString &prefix, QString &out) const
{
    int count = 0;
    if (QStringLiteral("zns").startsWith(prefix)) {
        out = strings[GS::zunoScriptDir];
        if (!out.isEmpty())
            ++count;
    }
    for (const auto &[name, folder] : dirAlias) {
        if (name.startsWith(prefix)) {
            out = folder;
            ++count;
        }
    }
    return count;
}

void CGlobalSettings::parseDirAliases(const QString &text)
{
    dirAlias.clear();
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        if (eq < 0)
            break;
        QString name = text.mid(pos, eq - pos);
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        const qsizetype start = eq + 2;
        if (start > text.size())
            break;
        const qsizetype quote = text.indexOf(u'"', start);
        if (quote < 0)
            break;
        dirAlias[name] = text.mid(start, quote - start);
        if (quote + 1 < text.size() && text[quote + 1] == u',')
            pos = quote + 2;
        else
            break;
    }
}

void CGlobalSettings::formatDirAliases(QString &out) const
{
    out.clear();
    for (const auto &[name, folder] : dirAlias) {
        if (!out.isEmpty())
            out += u',';
        out += name + QStringLiteral("=\"") + folder.trimmed() + u'"';
    }
}

// ---- global abbreviations ----

bool CGlobalSettings::lookupAbbreviation(const QString &word, QString &out) const
{
    const auto it = m_abbrevs.find(word);
    if (it == m_abbrevs.end())
        return false;
    out = it->second;
    return true;
}

void CGlobalSettings::setAbbreviation(const QString &word, const QString &expansion)
{
    m_abbrevs[word] = expansion;
}

bool CGlobalSettings::removeAbbreviation(const QString &word)
{
    return m_abbrevs.erase(word) > 0;
}

// ---- derived values ----

bool CGlobalSettings::isBinaryExt(const QString &ext) const
{
    const QStringList entries = splitFieldList(strings[GS::binExt]);
    for (const QString &e : entries) {
        if (e.compare(ext, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void CGlobalSettings::tagsFileList(QStringList &list, const QString &projectFolder) const
{
    const QStringList entries = splitFieldList(strings[GS::tags]);
    for (const QString &e : entries) {
        if (!e.isEmpty())
            list.append(e);
    }
    if (projectFolder.isEmpty() || !bools[GB::searchPrjDirTags])
        return;
    QString folder = projectFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString prjTags = folder + QStringLiteral("tags");
    auto canon = [](const QString &p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()); };
    const QString want = canon(prjTags);
    for (const QString &e : std::as_const(list)) {
        if (canon(e) == want)
            return;
    }
    list.append(prjTags);
}

bool hasLowerNoUpper(const QString &text)
{
    bool lower = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            return false;
        if (u >= 'a' && u <= 'z')
            lower = true;
    }
    return lower;
}

bool CGlobalSettings::ignoreCaseFor(const QString &pattern) const
{
    if (!pattern.isEmpty() && bools[GB::iclower])
        return hasLowerNoUpper(pattern);
    return bools[GB::ignorecase] != 0;
}

bool CGlobalSettings::isProjectType(const QString &typeName) const
{
    return typeName.compare(strings[GS::prjtype], Qt::CaseInsensitive) == 0;
}

int CGlobalSettings::kinsokuClassOf(char16_t) const
{
    return 0;
}

void CGlobalSettings::parseSeqNumLists()
{
    seqNumPrefixList = splitFieldList(strings[GS::seqNumPrefix]);
    seqNumPostfixList = splitFieldList(strings[GS::seqNumPostfix]);
}

void CGlobalSettings::parseWikiLinkTag()
{
    splitTwoTags(strings[GS::wikiLinkTag], wikiLinkOpenTag, wikiLinkCloseTag);
    splitTwoTags(strings[GS::shellLinkTag], shellLinkOpenTag, shellLinkCloseTag);
}

// ---- generation-backup logs ----

QString CGlobalSettings::diffLogDirOf(const QString &docPath) const
{
    const QFileInfo fi(docPath);
    QString docDir = fi.absolutePath();
    if (!docDir.endsWith(u'/'))
        docDir += u'/';
    int mode = enums[GE::diffLogDir];
    QString spc = strings[GS::diffLogSpcdir];
    if (mode == 2 && spc.isEmpty())
        mode = 1;
    switch (mode) {
    case 0:
        return docDir;
    case 2: {
        spc.replace(u'\\', u'/');
        if (!spc.endsWith(u'/'))
            spc += u'/';
        QDir().mkpath(spc);
        return spc;
    }
    default: {
        QString sub = docDir + strings[GS::difflogSubDir];
        if (!sub.endsWith(u'/'))
            sub += u'/';
        QDir().mkpath(sub);
        return sub;
    }
    }
}

bool CGlobalSettings::diffLogPathOf(const QString &docPath, QString &out) const
{
    out.clear();
    if (docPath.isEmpty())
        return false;
    const QString folder = diffLogDirOf(docPath);
    const QFileInfo fi(docPath);
    QString name;
    const bool spcdir = enums[GE::diffLogDir] == 2 && !strings[GS::diffLogSpcdir].isEmpty();
    if (spcdir) {
        QString whole = fi.absolutePath();
        if (!whole.endsWith(u'/'))
            whole += u'/';
        whole += fi.fileName();
        // Every escape starts with '_' or '%' and no other unit stands for
        // itself as one of those, so two paths never share a name.
        for (QChar c : std::as_const(whole)) {
            if (c == u'/')
                name += QStringLiteral("_.");
            else if (c == u'_')
                name += QStringLiteral("__");
            else if (c == u':')
                name += QStringLiteral("%_");
            else if (c == u'%')
                name += QStringLiteral("%%");
            else
                name += c;
        }
    } else {
        name = fi.fileName();
    }
    const QString tail = u'.' + strings[GS::diffLogExt];
    // A file name holds at most 255 bytes: a longer one keeps its end behind
    // a hash of the whole document path, which tells cut names apart.
    constexpr qsizetype kNameMax = 255;
    if ((name + tail).toUtf8().size() > kNameMax) {
        const QString hash =
            QString::fromLatin1(
                QCryptographicHash::hash(fi.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16))
            + u'~';
        const qsizetype room = kNameMax - hash.size() - tail.toUtf8().size();
        qsizetype start = name.size();
        qsizetype bytes = 0;
        while (start > 0) {
            const qsizetype step = start >= 2 && name[start - 1].isLowSurrogate() ? 2 : 1;
            const qsizetype b = name.mid(start - step, step).toUtf8().size();
            if (bytes + b > room)
                break;
            bytes += b;
            start -= step;
        }
        name = hash + name.mid(start);
    }
    out = folder + name + tail;
    return true;
}

QString CGlobalSettings::diffLogPathOf(const QString &docPath) const
{
    QString out;
    diffLogPathOf(docPath, out);
    return out;
}

// ---- storage ----

void CGlobalSettings::saveToRegistry() const
{
    auto view = profileView(store()->profile());
    QSettings &s = *view;
    s.beginGroup(kSection);
    for (int i = 0; i < GB::COUNT; ++i)
        s.setValue(QLatin1String(globalBoolTable[i].name), int(bools[i] != 0));
    for (int i = 0; i < GI::COUNT; ++i)
        s.setValue(QLatin1String(globalIntTable[i].name), ints[i]);
    for (int i = 0; i < GS::COUNT; ++i)
        s.setValue(QLatin1String(globalStringTable[i].name), strings[i]);
    for (int i = 0; i < GE::COUNT; ++i)
        s.setValue(QLatin1String(globalEnumTable[i].name), enumValueName(i));
    QString aliases;
    formatDirAliases(aliases);
    s.setValue(QStringLiteral("dirAlias"), aliases);
    s.endGroup();
    s.sync();
}

namespace {

QString storedString(QSettings &s, const QString &name, const QString &fallback)
{
    const QVariant v = s.value(name);
    if (!v.isValid())
        return fallback;
    // An ini value holding unquoted commas comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

int storedIntOr(QSettings &s, const QString &name, int fallback)
{
    int v = fallback;
    return storedInt(s.value(name), v) ? v : fallback;
}

}  // namespace

void CGlobalSettings::loadFromRegistry()
{
    auto view = profileView(store()->profile());
    QSettings &s = *view;
    s.beginGroup(kSection);
    for (int i = 0; i < GB::COUNT; ++i) {
        const QString name = QLatin1String(globalBoolTable[i].name);
        int fallback = globalBoolTable[i].def;
        if (i == GB::vi) {
            if (storedIntOr(s, name, -1) == -1) {
                const EYesNoCancel answer = m_firstStartQuestion
                                                ? m_firstStartQuestion(QStringLiteral("viコマンドを使用しますか？"))
                                                : EYesNoCancel::No;
                fallback = answer == EYesNoCancel::Yes ? 1 : 0;
                // The answer is kept at once, so that a second reading of
                // the settings before the first save does not ask again.
                s.setValue(name, fallback);
                s.sync();
            }
        }
        bools[i] = storedIntOr(s, name, fallback) != 0;
    }
    for (int i = 0; i < GI::COUNT; ++i) {
        int fallback = globalIntTable[i].def;
        if (i == GI::dirViewTextColor)
            fallback = systemWindowTextColor();
        else if (i == GI::dirViewBgColor)
            fallback = systemWindowColor();
        ints[i] = storedIntOr(s, QLatin1String(globalIntTable[i].name), fallback);
    }
    for (int i = 0; i < GS::COUNT; ++i) {
        QString fallback = QString::fromUtf16(globalStringTable[i].def);
        if (i == GS::zunoScriptDir || i == GS::zunoScriptIncludeDir)
            fallback = defaultScriptDir();
        strings[i] = storedString(s, QLatin1String(globalStringTable[i].name), fallback);
    }
    for (int i = 0; i < GE::COUNT; ++i) {
        const SNamedEnum &e = globalEnumTable[i];
        QString name = QLatin1String(e.name);
        if (i == GE::MDITabsPos2 && !s.contains(name))
            name = kLegacyTabsPos;
        setEnumByValueName(i, storedString(s, name, QLatin1String(e.values[e.def])));
    }
    if (!strings[GS::homeDir].isEmpty()) {
        if (strings[GS::zunoScriptDir].isEmpty())
            strings[GS::zunoScriptDir] = strings[GS::homeDir];
        if (strings[GS::zunoScriptIncludeDir].isEmpty())
            strings[GS::zunoScriptIncludeDir] = strings[GS::homeDir];
    }
    parseDirAliases(storedString(s, QStringLiteral("dirAlias"), QString()));
    s.endGroup();
    parseSeqNumLists();
    parseWikiLinkTag();
}

void CGlobalSettings::writeSection(QString &out) const
{
    out += QStringLiteral("\n[GlobalSettings]\n");
    for (int i = 0; i < GB::COUNT; ++i)
        out += QStringLiteral("%1 = %2\n").arg(QLatin1String(globalBoolTable[i].name)).arg(bools[i] ? 1 : 0);
    for (int i = 0; i < GI::COUNT; ++i)
        out += QStringLiteral("%1 = %2\n").arg(QLatin1String(globalIntTable[i].name)).arg(ints[i]);
    for (int i = 0; i < GS::COUNT; ++i)
        out += QLatin1String(globalStringTable[i].name) + QStringLiteral(" = ") + escapeSettingText(strings[i]) + u'\n';
    for (int i = 0; i < GE::COUNT; ++i) {
        if (enums[i] < globalEnumTable[i].count)
            out += QLatin1String(globalEnumTable[i].name) + QStringLiteral(" = ") + enumValueName(i) + u'\n';
    }
    if (!dirAlias.empty()) {
        QString aliases;
        formatDirAliases(aliases);
        out += QStringLiteral("dirAlias = ") + aliases + u'\n';
    }
}

void CGlobalSettings::loadFromSection(const QMap<QString, QString> &map)
{
    for (int i = 0; i < GB::COUNT; ++i) {
        const auto it = map.find(QLatin1String(globalBoolTable[i].name));
        bools[i] = it != map.end() ? (leadingInt(*it) != 0) : globalBoolTable[i].def;
    }
    for (int i = 0; i < GI::COUNT; ++i) {
        const auto it = map.find(QLatin1String(globalIntTable[i].name));
        ints[i] = it != map.end() ? leadingInt(*it) : globalIntTable[i].def;
    }
    for (int i = 0; i < GS::COUNT; ++i) {
        const auto it = map.find(QLatin1String(globalStringTable[i].name));
        strings[i] = it != map.end() ? unescapeSettingText(*it) : QString::fromUtf16(globalStringTable[i].def);
    }
    for (int i = 0; i < GE::COUNT; ++i) {
        const SNamedEnum &e = globalEnumTable[i];
        auto it = map.find(QLatin1String(e.name));
        if (it == map.end() && i == GE::MDITabsPos2)
            it = map.find(kLegacyTabsPos);
        setEnumByValueName(i, it != map.end() ? *it : QLatin1String(e.values[e.def]));
    }
    const auto alias = map.find(QStringLiteral("dirAlias"));
    parseDirAliases(alias != map.end() ? *alias : QString());
    parseSeqNumLists();
    parseWikiLinkTag();
}

void CGlobalSettings::resetToDefaults()
{
    const QString scriptDir = strings[GS::zunoScriptDir];
    for (int i = 0; i < GB::COUNT; ++i)
        bools[i] = globalBoolTable[i].def;
    for (int i = 0; i < GI::COUNT; ++i)
        ints[i] = globalIntTable[i].def;
    ints[GI::dirViewTextColor] = systemWindowTextColor();
    ints[GI::dirViewBgColor] = systemWindowColor();
    for (int i = 0; i < GS::COUNT; ++i)
        strings[i] = QString::fromUtf16(globalStringTable[i].def);
    strings[GS::zunoScriptDir] = scriptDir;
    for (int i = 0; i < GE::COUNT; ++i)
        enums[i] = uint8_t(globalEnumTable[i].def);
    parseSeqNumLists();
    parseWikiLinkTag();
}
