// Global settings: names of values, the text form of directory aliases,
// derived lists and storage in the profile and in settings files.

#include "settings/globalsettings.h"

#include "settings/globaltables.h"

#include "settings/colorrules.h"
#include "settings/displaymetrics.h"
#include "engine/profile.h"
#include "settings/globalsettings_store.h"
#include "settings/linktags.h"
#include "settings/namedsettings.h"
#include "settings/stgfile.h"

#include <QDir>
#include <QFileInfo>

// Shared by the whole program and not held per settings object: parseWikiLinkTag refills all four,
// so they reflect the object that parsed last.
QString wikiLinkOpenTag, wikiLinkCloseTag, shellLinkOpenTag, shellLinkCloseTag;

const QString cursorShapeLabels = QStringLiteral("アイビーム,アンダーライン,文字下半分,文字全体");
const QString cellSeparatorLabels = QStringLiteral("CSV（カンマ区切り）,TSV（タブ区切り）,DSV（指定文字区切り）");
const QString shortTextDescription = QStringLiteral("カーソル位置に挿入する短文を指定します。");
const QString shortTextSelDescription =
    QStringLiteral("選択領域の前後に挿入する短文を半角カンマで区切って指定します。例：<b>,</b>");

namespace {

// The object constructed last, or null before the first one exists and after that one is
// destroyed. The accessors below fall back to the tables while it is null.
CGlobalSettings *g_instance = nullptr;

// Group name in the profile only; a settings file uses the heading [GlobalSettings] that
// writeSection writes.
const QString kSection = QStringLiteral("Settings");
// The second MDI-tab position used to share the name "MDITabsPos"; files
// written before it had its own name hold its value under that name.
const QString kLegacyTabsPos = QStringLiteral("MDITabsPos");

// A negative colour stands for "not known", which also covers the case of no metrics object; black
// is used then.
int systemWindowTextColor()
{
    const IDisplayMetrics *metrics = displayMetrics();
    const int c = metrics ? metrics->windowTextColor() : -1;
    return c >= 0 ? c : 0x000000;
}

// Same rule as for the text colour, with white as the substitute, so that the two substitutes stay
// readable together.
int systemWindowColor()
{
    const IDisplayMetrics *metrics = displayMetrics();
    const int c = metrics ? metrics->windowColor() : -1;
    return c >= 0 ? c : 0xFFFFFF;
}

// A view of the profile of its own, so that the shared profile's current group
// is left alone; views of one file share its contents.
ProfileView profileView(const QSettings &profile)
{
    return CProfileStore::instance().viewOf(profile);
}

QString defaultScriptDir()
{
    // The name is appended as it is, so the separator has to come from programDir().
    return CSettingsStore::instance().programDir() + QStringLiteral("script");
}

// The position runs on from the first read to the second, so the order of the two calls decides
// which field becomes the opening tag.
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

// The same object as globalSettingsInstance, seen as its base class, for callers that need the
// values only.
CGlobalValues *globalValues()
{
    return g_instance;
}

// Works before any settings object exists, by giving the table's default. The index is not checked
// and must lie in 0 to GB::COUNT - 1.
bool globalBoolOrDefault(int index)
{
    return g_instance ? g_instance->bools[index] != 0 : globalBoolTable[index].def != 0;
}

int globalIntOrDefault(int index)
{
    return g_instance ? g_instance->ints[index] : globalIntTable[index].def;
}

// The number returned is a position in the setting's list of values, as is the table's def.
int globalEnumOrDefault(int index)
{
    return g_instance ? g_instance->enums[index] : globalEnumTable[index].def;
}

QString globalStringOrDefault(int index)
{
    return g_instance ? g_instance->strings[index] : QString::fromUtf16(globalStringTable[index].def);
}

// Registers the object and fills it from the tables, so it is usable before anything is loaded.
// The profile is not read here, and the directory view's colours are the tables' until
// loadFromRegistry or resetToDefaults runs. The derived lists come last because they are cut from
// the strings.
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
    // Another object may have registered itself since: with A built before B, destroying A must
    // leave B in place.
    if (g_instance == this)
        g_instance = nullptr;
}

CSettingsStore *CGlobalSettings::store() const
{
    // An object without a store of its own uses the program's shared one.
    return m_store ? m_store : &CSettingsStore::instance();
}

// ---- names of enumerated values ----

QString CGlobalSettings::enumValueName(int n) const
{
    // An index outside the table gives an empty string; the setter and the list function below
    // ignore such an index.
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
    // The names searched are those the values are stored under, and the result is meant as an
    // index of the matching namespace, here GB.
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

void CGlobalSettings::parseDirAliases(const QString &text)
{
    // The text replaces the whole alias table, so an empty text leaves no aliases. The form read
    // is a="x",b="y": for the first entry eq is 1, start 3 and quote 4, and the comma at 5 moves
    // pos to 6, where b begins.
    dirAlias.clear();
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        if (eq < 0)
            break;
        QString name = text.mid(pos, eq - pos);
        // Blanks between the name and '=' are dropped, while blanks before the name stay part of
        // it.
        while (!name.isEmpty() && name.back().isSpace())
            name.chop(1);
        // Steps over '=' and the opening quote, which has to follow it directly.
        const qsizetype start = eq + 2;
        // Reached when '=' is the last character, since start is then one past the text's end.
        if (start > text.size())
            break;
        // The folder runs to the next quote and there is no escape for one, so a folder cannot
        // contain a quote.
        const qsizetype quote = text.indexOf(u'"', start);
        if (quote < 0)
            break;
        // A name given twice keeps the later folder.
        dirAlias[name] = text.mid(start, quote - start);
        // Only a comma right behind the closing quote leads to another entry; anything else ends
        // the reading, and the entries found so far are kept.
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
        // Writes the form parseDirAliases reads, with the comma placed between entries only and no
        // blanks around '='.
        out += name + QStringLiteral("=\"") + folder.trimmed() + u'"';
    }
}

// ---- derived values ----

int CGlobalSettings::kinsokuClassOf(char16_t) const
{
    return 0;
}

// Has to run again whenever the prefix or postfix string changes, since the lists are not updated
// by themselves.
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

// ---- storage ----

void CGlobalValues::saveToRegistry() const
{
    // Every CGlobalValues is the base of a CGlobalSettings.
    const CGlobalSettings &self = static_cast<const CGlobalSettings &>(*this);
    // The view must stay alive as long as the reference s taken from it, thus to the end of the
    // function.
    auto view = profileView(self.store()->profile());
    QSettings &s = *view;
    s.beginGroup(kSection);
    for (int i = 0; i < GB::COUNT; ++i)
        s.setValue(QLatin1String(globalBoolTable[i].name), int(bools[i] != 0));
    for (int i = 0; i < GI::COUNT; ++i)
        s.setValue(QLatin1String(globalIntTable[i].name), ints[i]);
    for (int i = 0; i < GS::COUNT; ++i)
        s.setValue(QLatin1String(globalStringTable[i].name), strings[i]);
    // Stored by the value's name and not by its number, so a changed order of the choices does not
    // change what a stored setting means.
    for (int i = 0; i < GE::COUNT; ++i)
        s.setValue(QLatin1String(globalEnumTable[i].name), self.enumValueName(i));
    QString aliases;
    self.formatDirAliases(aliases);
    s.setValue(QStringLiteral("dirAlias"), aliases);
    s.endGroup();
    CProfileStore::instance().syncView(s);
}

namespace {

QString storedString(QSettings &s, const QString &name, const QString &fallback)
{
    const QVariant v = s.value(name);
    // Only a missing key gives the fallback; a string stored empty stays empty, which the home
    // folder step in loadFromRegistry relies on.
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
    // The fallback serves both a missing key and a value storedInt refuses.
    return storedInt(s.value(name), v) ? v : fallback;
}

}  // namespace

// Reads the values first, then fills in empty script folders from the home folder, and cuts the
// derived lists at the end, when the strings are final. A key missing from the profile takes its
// default, not the value the object held before.
void CGlobalSettings::loadFromRegistry()
{
    auto view = profileView(store()->profile());
    QSettings &s = *view;
    s.beginGroup(kSection);
    for (int i = 0; i < GB::COUNT; ++i) {
        const QString name = QLatin1String(globalBoolTable[i].name);
        int fallback = globalBoolTable[i].def;
        if (i == GB::vi) {
            // -1 marks "nothing stored", so a stored 0 or 1 skips the question.
            if (storedIntOr(s, name, -1) == -1) {
                // Without a question callback the answer counts as No, and 0 is stored.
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
        // The two directory view colours follow the system's window colours when nothing usable is
        // stored, so their table defaults play no part here.
        int fallback = globalIntTable[i].def;
        if (i == GI::dirViewTextColor)
            fallback = systemWindowTextColor();
        else if (i == GI::dirViewBgColor)
            fallback = systemWindowColor();
        ints[i] = storedIntOr(s, QLatin1String(globalIntTable[i].name), fallback);
    }
    for (int i = 0; i < GS::COUNT; ++i) {
        QString fallback = QString::fromUtf16(globalStringTable[i].def);
        // Missing script folders default to the folder under the program's directory, which is
        // known only at run time and so cannot stand in the table.
        if (i == GS::zunoScriptDir || i == GS::zunoScriptIncludeDir)
            fallback = defaultScriptDir();
        strings[i] = storedString(s, QLatin1String(globalStringTable[i].name), fallback);
    }
    for (int i = 0; i < GE::COUNT; ++i) {
        const SNamedEnum &e = globalEnumTable[i];
        QString name = QLatin1String(e.name);
        // The old key is consulted only if the new one is absent. Both tab positions are then read
        // from MDITabsPos; if that is missing too, the default is still the one of MDITabsPos2.
        if (i == GE::MDITabsPos2 && !s.contains(name))
            name = kLegacyTabsPos;
        // The default is passed as a name as well, so stored and default values take the same
        // path.
        setEnumByValueName(i, storedString(s, name, QLatin1String(e.values[e.def])));
    }
    // A missing key has already received the script folder above, so this concerns folders stored
    // as empty strings. A folder that is set is left alone.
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

// Appends to out without clearing it, so other sections may already stand there. loadFromSection
// reads the same names back.
void CGlobalSettings::writeSection(QString &out) const
{
    out += QStringLiteral("\n[GlobalSettings]\n");
    for (int i = 0; i < GB::COUNT; ++i)
        out += QStringLiteral("%1 = %2\n").arg(QLatin1String(globalBoolTable[i].name)).arg(bools[i] ? 1 : 0);
    for (int i = 0; i < GI::COUNT; ++i)
        out += QStringLiteral("%1 = %2\n").arg(QLatin1String(globalIntTable[i].name)).arg(ints[i]);
    // Strings are escaped here and unescaped in loadFromSection; the two have to change together.
    for (int i = 0; i < GS::COUNT; ++i)
        out += QLatin1String(globalStringTable[i].name) + QStringLiteral(" = ") + escapeSettingText(strings[i]) + u'\n';
    for (int i = 0; i < GE::COUNT; ++i) {
        // A number outside the setting's list has no name to write. With a count of 3, a value of
        // 3 is left out, and loading then gives the default.
        if (enums[i] < globalEnumTable[i].count)
            out += QLatin1String(globalEnumTable[i].name) + QStringLiteral(" = ") + enumValueName(i) + u'\n';
    }
    // No line is written for an empty table; loadFromSection takes the missing line as "no
    // aliases" and clears its own.
    if (!dirAlias.empty()) {
        QString aliases;
        formatDirAliases(aliases);
        out += QStringLiteral("dirAlias = ") + aliases + u'\n';
    }
}

// The map's keys are setting names. Each setting missing from it goes back to the table's default
// instead of keeping its present value, so a partial section does not merge. Unlike
// loadFromRegistry, it takes no system colours or program folder as defaults.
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
        // The old name is looked up only when the new one is missing, as in loadFromRegistry.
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
    // Saved before the loop over the strings overwrites it and put back afterwards, so a reset
    // keeps the user's script folder; the include folder does get its table default.
    const QString scriptDir = strings[GS::zunoScriptDir];
    for (int i = 0; i < GB::COUNT; ++i)
        bools[i] = globalBoolTable[i].def;
    for (int i = 0; i < GI::COUNT; ++i)
        ints[i] = globalIntTable[i].def;
    // Must follow the loop above, which has just set these two to the table's colours.
    ints[GI::dirViewTextColor] = systemWindowTextColor();
    ints[GI::dirViewBgColor] = systemWindowColor();
    for (int i = 0; i < GS::COUNT; ++i)
        strings[i] = QString::fromUtf16(globalStringTable[i].def);
    strings[GS::zunoScriptDir] = scriptDir;
    for (int i = 0; i < GE::COUNT; ++i)
        enums[i] = uint8_t(globalEnumTable[i].def);
    // The lists and link tags still reflect the old strings until they are cut again. The
    // directory aliases are left as they were, and nothing is written to the profile here.
    parseSeqNumLists();
    parseWikiLinkTag();
}
