// Type settings: construction, access by index and by name, built-in
// defaults and storage (store group, per-type file, section and clipboard).

#include "settings/typesettings.h"

#include "settings/builtintypes.h"

#include <QHash>

#include "engine/appservices.h"
#include "engine/effectgate.h"
#include "settings/colorrules.h"
#include "engine/profile.h"
#include "settings/globalsettings_store.h"
#include "settings/namedsettings.h"
#include "settings/stgfile.h"
#include "settings/typename.h"
#include "settings/typesettingsrestorer.h"

#include <QFileInfo>
#include <QLibrary>
#include <QSettings>

// save() returns at once for this name, so settings that carry it live in memory only.
const QString currentDocTypeName = QStringLiteral("現文書");

namespace {

// The position is the index into ruleLists, and the name is the key prefix in storage: list 0 is
// stored as "highlight_size", "highlight[0]", "highlight[1]" and so on. Reordering the names would
// load rules into the wrong list.
const char *const kListNames[3] = {"highlight", "lineComment", "blockComment"};

// Types whose stored values do not fall back to those of "Default".
bool hasOwnBuiltinStore(const QString &name)
{
    return builtinTypeOrDefault(name).ownStore;
}

// The callback lives in a function-local static, so it is constructed on first use, whatever the
// order in which other statics are initialised. It starts empty, and confirmPrivileged then
// refuses.
PrivilegedConfirm &confirmProc()
{
    static PrivilegedConfirm proc;
    return proc;
}

// Default font of the display: a monospace face with Japanese glyphs.
const QString kDefaultFontFace = QStringLiteral("Noto Sans Mono CJK JP");

}  // namespace

bool isSafeTypeName(const QString &name, QString *msg)
{
    bool ok =
        !name.isEmpty() && name.size() <= 64 && name != QStringLiteral(".") && !name.contains(QStringLiteral(".."));
    for (QChar c : name) {
        if (!ok)
            break;
        const char16_t u = c.unicode();
        // Brackets and '=' are refused along with path characters because the name is also written
        // into the "[TypeSettings name]" header of a settings file.
        if (u < 0x20 || u == 0x7F || QStringLiteral("/\\:*?\"<>|[]=").contains(c))
            ok = false;
    }
    if (!ok && msg) {
        *msg = QStringLiteral("ファイルタイプ名「%1」は使用できません。"
                              "区切り文字（/ \\ など）や「..」を含まない64文字以内の名前を指定してください。")
                   .arg(name.left(80));
    }
    return ok;
}

// Lists the type strings whose change needs confirmation. privilegedChanges and keepPrivileged
// both go by this test, so an index added here is at once asked about and preserved by them.
bool isPrivilegedTypeString(int index)
{
    return (index >= TS::scriptFileName1 && index <= TS::scriptFileName10) || index == TS::initScript
           || index == TS::openScript || index == TS::saveScript || index == TS::outlineDLL
           || index == TS::dabbrevScript || index == TS::abFile;
}

bool isPrivilegedGlobalString(int index)
{
    return index == GS::tagsexe || index == GS::startupScript || index == GS::zunoScriptDir
           || index == GS::zunoScriptIncludeDir || index == GS::dirViewExecExt || index == GS::homeDir
           || (index >= GS::scriptFileName1 && index <= GS::scriptFileName10);
}

bool isPrivilegedSettingName(const QString &name)
{
    static const QStringList backupPlace{QStringLiteral("diffLogDir"),
                                         QStringLiteral("diffLogSpcdir"),
                                         QStringLiteral("diffLogExt"),
                                         QStringLiteral("difflogSubDir")};
    // A name may belong to the global table, to the type table, to both or to neither (-1), so
    // each index is checked before its own test is asked.
    const int global = CGlobalSettings::stringIndex(name);
    const int type = CTypeSettings::stringIndex(name);
    return (global >= 0 && isPrivilegedGlobalString(global)) || (type >= 0 && isPrivilegedTypeString(type))
           || name.startsWith(QLatin1String("scriptAllow")) || backupPlace.contains(name);
}

void setPrivilegedConfirm(PrivilegedConfirm confirm)
{
    confirmProc() = std::move(confirm);
}

bool confirmPrivileged(const QString &typeName, const QStringList &entries)
{
    if (entries.isEmpty())
        return true;
    // A script behind the import needs its gate's word first.
    if (!effectAllowed(EEffect::Setting, entries.join(u'\n')))
        return false;
    // Without someone to ask, values that start programs are never taken.
    return confirmProc() ? confirmProc()(typeName, entries) : false;
}

// ---- SOutlineHeading ----

SOutlineHeading::SOutlineHeading() = default;

SOutlineHeading::SOutlineHeading(int lv, int k, const QString &p, const QString &t, int ic)
    : level(uint8_t(lv)), icon(uint8_t(ic)), kind(uint8_t(k)), pattern(p), headingTemplate(t)
{
}

// The compiled form is left out of a copy, so compileOutlineHeadings has to run on the list that
// receives it; cloneAs does so right after copying.
SOutlineHeading::SOutlineHeading(const SOutlineHeading &o)
    : level(o.level), icon(o.icon), kind(o.kind), pattern(o.pattern), headingTemplate(o.headingTemplate)
{
}

SOutlineHeading &SOutlineHeading::operator=(const SOutlineHeading &o)
{
    if (this != &o) {
        level = o.level;
        icon = o.icon;
        kind = o.kind;
        pattern = o.pattern;
        headingTemplate = o.headingTemplate;
        // The old compiled form belongs to the replaced pattern and must not outlive it.
        compiled.reset();
    }
    return *this;
}

SOutlineHeading::SOutlineHeading(SOutlineHeading &&) noexcept = default;
SOutlineHeading &SOutlineHeading::operator=(SOutlineHeading &&) noexcept = default;
SOutlineHeading::~SOutlineHeading() = default;

QString SOutlineHeading::toText() const
{
    return QStringLiteral("%1:%2\t%3\t%4").arg(level).arg(pattern, headingTemplate).arg(icon);
}

// Reads "level:pattern, tab, template, tab, icon", where template and icon may be missing.
// "2:1.1", two tabs and "3" give level 2, pattern "1.1", an empty template and icon 3. Only the
// first colon separates, so a pattern may contain more of them. On failure out is left untouched,
// because every check comes before it is reset.
bool SOutlineHeading::parse(const QString &text, SOutlineHeading &out)
{
    if (text.isEmpty() || !(text[0] >= u'0' && text[0] <= u'9'))
        return false;
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return false;
    const int lv = leadingInt(text.left(colon));
    const qsizetype tab = text.indexOf(u'\t', colon + 1);
    if (tab < 0)
        return false;
    const QString pat = text.mid(colon + 1, tab - colon - 1);
    if (pat.isEmpty())
        return false;
    out = SOutlineHeading();
    out.level = uint8_t(lv);
    out.pattern = pat;
    // The kind is not stored but derived from the pattern: a leading '^' gives 3, otherwise a '1'
    // anywhere gives 2, and anything else 1.
    out.kind = pat.startsWith(u'^') ? 3 : pat.contains(u'1') ? 2 : 1;
    const QString rest = text.mid(tab + 1);
    // Text that carries no icon field keeps icon 1.
    out.icon = 1;
    if (rest.isEmpty())
        return true;
    if (rest[0] == u'\t') {
        out.icon = uint8_t(leadingInt(rest.mid(1)));
        return true;
    }
    const qsizetype tab2 = rest.indexOf(u'\t');
    if (tab2 < 0) {
        out.headingTemplate = rest;
        return true;
    }
    out.headingTemplate = rest.left(tab2);
    out.icon = uint8_t(leadingInt(rest.mid(tab2 + 1)));
    return true;
}

// ---- construction ----

CTypeSettings::CTypeSettings(const QString &n, CGlobalSettings *g)
{
    name = n;
    global = g;
    // The deleter is made here, where the class is complete, so code that knows only the forward
    // declaration can have settings deleted correctly. Each construction sets an equivalent one.
    setTypeSettingsDeleter([](CTypeSettings *ts) { delete ts; });
}

CTypeSettings::~CTypeSettings()
{
    // Deleting the handle does not unload the library: it stays loaded, as
    // parsed outlines may still refer to it.
    delete m_parserLib;
}

// This and the similar functions below convert to a base class where the inheritance is visible.
// The compiler adjusts the address as needed and keeps null as null, which a cast from the
// forward-declared type could not do.
STypeValues *typeValuesOf(CTypeSettings *ts)
{
    return ts;
}

const STypeValues *typeValuesOf(const CTypeSettings *ts)
{
    return ts;
}

QString typeNameOf(const CTypeSettings *ts)
{
    return ts ? ts->name : QString();
}

STypeLayout *typeLayoutOf(CTypeSettings *ts)
{
    return ts;
}

const STypeLayout *typeLayoutOf(const CTypeSettings *ts)
{
    return ts;
}

CTypeRules *typeRulesOf(CTypeSettings *ts)
{
    return ts;
}

const CTypeRules *typeRulesOf(const CTypeSettings *ts)
{
    return ts;
}

STypeHelp *typeHelpOf(CTypeSettings *ts)
{
    return ts;
}

const STypeHelp *typeHelpOf(const CTypeSettings *ts)
{
    return ts;
}

// Returns a new object that the caller owns. Plain values are copied, while fonts, indent words,
// tab positions and compiled headings are rebuilt from them. The help tables are not copied.
CTypeSettings *CTypeSettings::cloneAs(const CTypeSettings &o, const QString &newName)
{
    auto *t = new CTypeSettings(newName, o.global);
    t->cellSeparatorOverride = o.cellSeparatorOverride;
    std::copy(std::begin(o.bools), std::end(o.bools), t->bools);
    std::copy(std::begin(o.ints), std::end(o.ints), t->ints);
    for (int i = 0; i < TS::COUNT; ++i)
        t->strings[i] = o.strings[i];
    std::copy(std::begin(o.enums), std::end(o.enums), t->enums);
    for (int k = 0; k < 3; ++k) {
        // Rules are uniquely owned, so each is made anew from its text. An empty slot is copied as
        // null so that the later rules keep their positions.
        for (const auto &r : o.ruleLists[k])
            t->ruleLists[k].push_back(r ? makeStgItem(k, r->ruleText) : nullptr);
    }
    t->outlineHeadings = o.outlineHeadings;
    t->compileOutlineHeadings();
    t->fontHeight = o.fontHeight;
    t->charWidth = o.charWidth;
    t->lineHeight = o.lineHeight;
    t->createFont();
    t->parseIndentWords();
    t->parseTabPositions();
    t->parseVertKeisenCols();
    return t;
}

// Takes a full copy of the values now, which the destructor puts back. The settings object must
// outlive this one, as only its pointer is kept; with null nothing is saved or restored.
CTypeSettingsRestorer::CTypeSettingsRestorer(CTypeSettings *ts) : m_ts(ts)
{
    if (ts)
        m_saved.reset(CTypeSettings::cloneAs(*ts, ts->name));
}

CTypeSettingsRestorer::~CTypeSettingsRestorer()
{
    if (!m_ts || !m_saved)
        return;
    CTypeSettings &t = *m_ts;
    const CTypeSettings &o = *m_saved;
    t.cellSeparatorOverride = o.cellSeparatorOverride;
    std::copy(std::begin(o.bools), std::end(o.bools), t.bools);
    std::copy(std::begin(o.ints), std::end(o.ints), t.ints);
    for (int i = 0; i < TS::COUNT; ++i)
        t.strings[i] = o.strings[i];
    std::copy(std::begin(o.enums), std::end(o.enums), t.enums);
    // The copy is about to be destroyed, so its rules can be swapped in instead of being remade;
    // the changed rules are then deleted along with the copy.
    for (int k = 0; k < 3; ++k)
        t.ruleLists[k].swap(m_saved->ruleLists[k]);
    t.outlineHeadings = o.outlineHeadings;
    // Assigning the headings dropped their compiled forms, and the font and parsed lists still
    // reflect the changed values, so all of these are derived again after the values are back.
    t.compileOutlineHeadings();
    t.fontHeight = o.fontHeight;
    t.charWidth = o.charWidth;
    t.lineHeight = o.lineHeight;
    t.createFont();
    t.parseIndentWords();
    t.parseTabPositions();
    t.parseVertKeisenCols();
}

// ---- by index ----

QString CTypeSettings::enumValueName(int n) const
{
    return (n >= 0 && n < TE::COUNT) ? namedsettings::enumValueName(typeEnumTable[n], enums[n]) : QString();
}

// An index outside the table is ignored and leaves the values as they were.
void CTypeSettings::setEnumByValueName(int n, const QString &text)
{
    if (n >= 0 && n < TE::COUNT)
        enums[n] = namedsettings::enumValueByName(typeEnumTable[n], text);
}

void CTypeSettings::enumValueNames(int n, QStringList &list) const
{
    if (n >= 0 && n < TE::COUNT)
        namedsettings::appendEnumValueNames(typeEnumTable[n], list);
}

// ---- by name ----

namespace {

// Name to index of a table (its first entry of each name), made once: the
// text engine asks by name on every edit.
template <typename T, int N> QHash<QString, int> indexOfNames(const T (&table)[N])
{
    QHash<QString, int> h;
    h.reserve(N);
    // Walks from the end so that, for a name that occurs twice, the lower index is written last
    // and wins.
    for (int i = N - 1; i >= 0; --i)
        h[QString::fromLatin1(table[i].name)] = i;
    return h;
}

}  // namespace

int CTypeSettings::boolIndex(const QString &n)
{
    // The table is built on the first call and shared by later ones; an unknown name gives -1,
    // which callers must test before indexing.
    static const QHash<QString, int> names = indexOfNames(typeBoolTable);
    return names.value(n, -1);
}
int CTypeSettings::intIndex(const QString &n)
{
    static const QHash<QString, int> names = indexOfNames(typeIntTable);
    return names.value(n, -1);
}
int CTypeSettings::enumIndex(const QString &n)
{
    static const QHash<QString, int> names = indexOfNames(typeEnumTable);
    return names.value(n, -1);
}

int CTypeSettings::stringIndex(const QString &n)
{
    for (int i = 0; i < TS::COUNT; ++i) {
        if (n == QLatin1String(typeStringNames[i]))
            return i;
    }
    return -1;
}

// ---- built-in defaults ----

void CTypeSettings::setBuiltinDefaults()
{
    // Fills each group in two layers, the general table first and the type's own entries over it,
    // so the order inside a group matters. Whatever was set before is lost; the loaders rely on
    // this to give a value to settings that their source does not mention.
    const SBuiltinType &type = builtinTypeOrDefault(name);

    for (int i = 0; i < TB::COUNT; ++i)
        bools[i] = typeBoolTable[i].def;
    for (const SBuiltinSwitch &b : type.switches)
        bools[b.index] = b.on ? 1 : 0;

    for (int i = 0; i < TI::COUNT; ++i)
        ints[i] = typeIntTable[i].def;

    for (QString &s : strings)
        s.clear();
    strings[TS::fontFace] = kDefaultFontFace;
    strings[TS::printHeader] = QStringLiteral("&f &rpage &p (&d &t)");
    strings[TS::printJFontFace] = kDefaultFontFace;
    strings[TS::printEFontFace] = QStringLiteral("Courier New");
    for (const SBuiltinText &t : type.texts)
        strings[t.index] = QString::fromUtf16(t.value);

    for (int i = 0; i < TE::COUNT; ++i)
        enums[i] = uint8_t(typeEnumTable[i].def);
    // A negative cellSeparator means that the type has none of its own and keeps the table's
    // default.
    if (type.cellSeparator >= 0)
        enums[TE::XSV] = uint8_t(type.cellSeparator);

    for (auto &list : ruleLists)
        list.clear();
    for (const SBuiltinRule &r : type.rules)
        ruleLists[r.list].push_back(makeStgItem(r.list, QString::fromUtf16(r.rule)));

    // Everyone's headings with the type's own after those of their level.
    outlineHeadings.clear();
    const std::span<const SBuiltinHeading> common = commonHeadings();
    auto own = type.headings.begin();
    auto add = [this](const SBuiltinHeading &h) {
        outlineHeadings.emplace_back(h.level, h.kind, QString::fromUtf16(h.pattern), QString::fromUtf16(h.tmpl), 1);
    };
    // Merges two lists that both have to be ascending by level. With common levels 1, 1, 2 and own
    // levels 1, 3, the result is common 1, common 1, own 1, common 2, own 3: an own heading waits
    // until a common one of a higher level comes up, and the rest follow at the end.
    for (auto c = common.begin(); c != common.end(); ++c) {
        for (; own != type.headings.end() && own->level < c->level; ++own)
            add(*own);
        add(*c);
    }
    for (; own != type.headings.end(); ++own)
        add(*own);

    // Derived data comes last, as it is computed from the headings, strings and numbers set above.
    compileOutlineHeadings();
    parseIndentWords();
    createFont();
    parseTabPositions();
    parseVertKeisenCols();
}

// ---- storage ----

namespace {

// Storage ignores the case of a type name: "cpp" and "Cpp" both become "CPP", so they share one
// file or group. "Default" alone keeps its mixed-case spelling.
QString storageNameOf(const QString &typeName)
{
    if (typeName.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Default");
    return typeName.toUpper();
}

// A view of the registry store of its own, so that reading and writing a type
// leaves the shared store's current group alone. Views of one file share its
// contents, unsaved changes included.
ProfileView registryView()
{
    return CProfileStore::instance().viewOf(CSettingsStore::instance().registry());
}

QString storedText(const QVariant &v)
{
    // QSettings can return a text with commas as a string list; joining it makes one text again,
    // where toString on a list of several items would give an empty one.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

}  // namespace

QString CTypeSettings::registryGroup(const QString &typeName)
{
    return QStringLiteral("Settings/") + storageNameOf(typeName);
}

CRegKey CTypeSettings::openRegistryKey(bool *created, const QString &otherName) const
{
    const QString path = registryGroup(otherName.isEmpty() ? name : otherName);
    // Existence is asked before the key is opened, so created tells how things stood before this
    // call.
    if (created)
        *created = !regKeyExists(path);
    CRegKey key;
    regOpenKey(path, key, true);
    return key;
}

QString CTypeSettings::typeFilePath() const
{
    return CSettingsStore::instance().typeSettingsDir() + storageNameOf(name) + QStringLiteral(".txt");
}

// Starts from the built-in defaults and lays stored values over them. A type without a store of
// its own falls back to the stored "Default" unless it is marked ownStore. The values are then
// saved under the type's own name, so the fallback is normally needed only once.
void CTypeSettings::load()
{
    setBuiltinDefaults();
    // An unsafe name must not reach a path or group name, so such a type gets only the built-in
    // values; save() refuses it as well.
    if (!isSafeTypeName(name)) {
        afterLoad();
        return;
    }
    CSettingsStore &store = CSettingsStore::instance();
    if (store.iniMode()) {
        QString path = typeFilePath();
        if (!QFileInfo::exists(path) && !hasOwnBuiltinStore(name))
            path = store.typeSettingsDir() + QStringLiteral("Default.txt");
        auto file = QFileInfo::exists(path) ? openTextFileAutoCode(path) : nullptr;
        if (file) {
            QString line;
            // Skips ahead to the type's section. A different section header is pushed back, so
            // readSettingsSection starts with that line still unread.
            while (file->readString(line)) {
                if (line.startsWith(QStringLiteral("[TypeSettings ")))
                    break;
                if (line.startsWith(u'[')) {
                    file->pushBack(line);
                    break;
                }
            }
            loadFromSection(readSettingsSection(*file));
            return;
        }
        // Nothing could be opened, neither the type's file nor a fallback, so the defaults become
        // its first file.
        save();
        afterLoad();
        return;
    }
    auto reg = registryView();
    QString group = registryGroup(name);
    reg->beginGroup(group);
    // A group counts as existing only if it holds values directly; subgroups alone do not count.
    const bool existed = !reg->childKeys().isEmpty();
    reg->endGroup();
    if (!existed && !hasOwnBuiltinStore(name))
        group = registryGroup(QStringLiteral("Default"));
    // The group is left open on this private view; the save inside loadFromRegistry opens another
    // view and is not affected by it.
    reg->beginGroup(group);
    loadFromRegistry(*reg);
}

// Rebuilds what depends on the loaded strings and numbers and reads the help files. It does not
// compile the outline headings, so the loaders do that themselves before calling it.
void CTypeSettings::afterLoad()
{
    parseIndentWords();
    createFont();
    parseTabPositions();
    parseVertKeisenCols();
    loadHelpFiles();
}

void CTypeSettings::save()
{
    if (name == currentDocTypeName || !isSafeTypeName(name))
        return;
    CSettingsStore &store = CSettingsStore::instance();
    if (store.iniMode()) {
        QString text;
        writeSection(text);
        writeTextFileUtf8Bom(typeFilePath(), text);
        return;
    }
    auto reg = registryView();
    reg->beginGroup(registryGroup(name));
    saveToRegistry(*reg);
    reg->endGroup();
    CProfileStore::instance().syncView(*reg);
}

void CTypeSettings::saveToRegistry(QSettings &key) const
{
    for (int i = 0; i < TB::COUNT; ++i)
        key.setValue(QLatin1String(typeBoolTable[i].name), int(bools[i] != 0));
    for (int i = 0; i < TI::COUNT; ++i)
        key.setValue(QLatin1String(typeIntTable[i].name), ints[i]);
    for (int i = 0; i < TS::COUNT; ++i)
        key.setValue(QLatin1String(typeStringNames[i]), strings[i]);
    for (int i = 0; i < TE::COUNT; ++i)
        key.setValue(QLatin1String(typeEnumTable[i].name), enumValueName(i));
    for (int k = 0; k < 3; ++k) {
        const QString list = QLatin1String(kListNames[k]);
        key.setValue(list + QStringLiteral("_size"), int(ruleLists[k].size()));
        for (size_t n = 0; n < ruleLists[k].size(); ++n) {
            // An empty slot writes no entry but is counted in the size, so on loading the missing
            // key turns back into a null slot at the same position.
            if (ruleLists[k][n])
                key.setValue(QStringLiteral("%1[%2]").arg(list).arg(n), ruleLists[k][n]->ruleText);
        }
    }
    key.setValue(QStringLiteral("outlineHeadingCount"), int(outlineHeadings.size()));
    for (size_t n = 0; n < outlineHeadings.size(); ++n)
        key.setValue(QStringLiteral("olhdng_%1").arg(n + 1), outlineHeadings[n].toText());
}

// Replaces the headings by the texts that parse. Empty, malformed and repeated texts are dropped,
// so the list can end up shorter than the stored count. The caller has to compile it afterwards.
void CTypeSettings::applyHeadingValues(const QStringList &values)
{
    outlineHeadings.clear();
    QStringList seen;
    for (const QString &v : values) {
        if (v.isEmpty() || seen.contains(v))
            continue;
        SOutlineHeading h;
        if (!SOutlineHeading::parse(v, h))
            continue;
        seen.append(v);
        outlineHeadings.push_back(std::move(h));
    }
}

void CTypeSettings::loadFromRegistry(QSettings &key)
{
    for (int i = 0; i < TB::COUNT; ++i) {
        // A missing or unreadable number keeps the value already set, which load() took from the
        // built-in defaults.
        int v;
        if (storedInt(key.value(QLatin1String(typeBoolTable[i].name)), v))
            bools[i] = v != 0;
    }
    for (int i = 0; i < TI::COUNT; ++i) {
        int v;
        if (storedInt(key.value(QLatin1String(typeIntTable[i].name)), v))
            ints[i] = v;
    }
    for (int i = 0; i < TS::COUNT; ++i) {
        const QVariant v = key.value(QLatin1String(typeStringNames[i]));
        if (v.isValid())
            strings[i] = storedText(v);
    }
    for (int i = 0; i < TE::COUNT; ++i) {
        const QVariant v = key.value(QLatin1String(typeEnumTable[i].name));
        if (v.isValid())
            setEnumByValueName(i, storedText(v));
    }
    bool emptied = false;
    for (int k = 0; k < 3; ++k) {
        const QString list = QLatin1String(kListNames[k]);
        int size;
        if (!storedInt(key.value(list + QStringLiteral("_size")), size))
            continue;
        // The first size found clears all three lists, so stored rules never mix with built-in
        // ones. If only "lineComment_size" is stored, the other two lists end up empty; if no size
        // is stored, all built-in rules stay.
        if (!emptied) {
            for (auto &l : ruleLists)
                l.clear();
            emptied = true;
        }
        // The clamp bounds the loop against a damaged size: -5 gives 0 entries and 100000 gives
        // 4096.
        size = std::clamp(size, 0, 4096);
        for (int n = 0; n < size; ++n) {
            const QString text = storedText(key.value(QStringLiteral("%1[%2]").arg(list).arg(n)));
            ruleLists[k].push_back(text.isEmpty() ? nullptr : makeStgItem(k, text));
        }
    }
    int count;
    if (storedInt(key.value(QStringLiteral("outlineHeadingCount")), count)) {
        QStringList values;
        for (int n = 1; n <= std::min(count, 4096); ++n)
            values.append(storedText(key.value(QStringLiteral("olhdng_%1").arg(n))));
        applyHeadingValues(values);
    }
    compileOutlineHeadings();
    // Saving writes to the type's own group even when the values were read from that of "Default".
    save();
    afterLoad();
}

// Makes the "name = value" lines shared by the settings file and the text form. Strings are
// escaped here and unescaped in loadFromSection, so the two have to change together.
void CTypeSettings::writeLines(QStringList &lines) const
{
    for (int i = 0; i < TB::COUNT; ++i)
        lines.append(QStringLiteral("%1 = %2").arg(QLatin1String(typeBoolTable[i].name)).arg(bools[i] ? 1 : 0));
    for (int i = 0; i < TI::COUNT; ++i)
        lines.append(QStringLiteral("%1 = %2").arg(QLatin1String(typeIntTable[i].name)).arg(ints[i]));
    for (int i = 0; i < TS::COUNT; ++i)
        lines.append(QLatin1String(typeStringNames[i]) + QStringLiteral(" = ") + escapeSettingText(strings[i]));
    for (int i = 0; i < TE::COUNT; ++i)
        lines.append(QLatin1String(typeEnumTable[i].name) + QStringLiteral(" = ") + enumValueName(i));
    for (int k = 0; k < 3; ++k) {
        const QString list = QLatin1String(kListNames[k]);
        lines.append(QStringLiteral("%1_size = %2").arg(list).arg(ruleLists[k].size()));
        for (size_t n = 0; n < ruleLists[k].size(); ++n) {
            if (ruleLists[k][n])
                lines.append(QStringLiteral("%1[%2] = ").arg(list).arg(n) + ruleLists[k][n]->ruleText);
        }
    }
    lines.append(QStringLiteral("outlineHeadingCount = %1").arg(outlineHeadings.size()));
    for (size_t n = 0; n < outlineHeadings.size(); ++n)
        lines.append(QStringLiteral("olhdng_%1 = ").arg(n + 1) + outlineHeadings[n].toText());
}

void CTypeSettings::writeSection(QString &out) const
{
    // load() searches for this header by its beginning, "[TypeSettings ", so the wording must stay
    // the same in both places.
    out += QStringLiteral("\n[TypeSettings ") + name + QStringLiteral("]\n");
    QStringList lines;
    writeLines(lines);
    for (const QString &l : std::as_const(lines))
        out += l + u'\n';
}

void CTypeSettings::toText(QString &out) const
{
    out.clear();
    QStringList lines;
    writeLines(lines);
    for (const QString &l : std::as_const(lines))
        out += l + u'\n';
}

// Replaces all values by the defaults plus what the map holds, then saves. A setting absent from
// the map thus returns to its built-in value instead of keeping the current one.
void CTypeSettings::loadFromSection(const QMap<QString, QString> &map)
{
    setBuiltinDefaults();
    for (int i = 0; i < TB::COUNT; ++i) {
        const auto it = map.find(QLatin1String(typeBoolTable[i].name));
        if (it != map.end())
            bools[i] = leadingInt(*it) != 0;
    }
    for (int i = 0; i < TI::COUNT; ++i) {
        const auto it = map.find(QLatin1String(typeIntTable[i].name));
        if (it != map.end())
            ints[i] = leadingInt(*it);
    }
    for (int i = 0; i < TS::COUNT; ++i) {
        const auto it = map.find(QLatin1String(typeStringNames[i]));
        if (it != map.end())
            strings[i] = unescapeSettingText(*it);
    }
    for (int i = 0; i < TE::COUNT; ++i) {
        const auto it = map.find(QLatin1String(typeEnumTable[i].name));
        if (it != map.end())
            setEnumByValueName(i, *it);
    }
    bool emptied = false;
    for (int k = 0; k < 3; ++k) {
        const QString list = QLatin1String(kListNames[k]);
        const auto it = map.find(list + QStringLiteral("_size"));
        if (it == map.end())
            continue;
        const int size = std::clamp(leadingInt(*it), 0, 4096);
        // Unlike in loadFromRegistry, a size of 0 is passed over like a missing one. If all sizes
        // are 0 the built-in rules stay; if another list has entries, this one still ends up
        // empty.
        if (size <= 0)
            continue;
        if (!emptied) {
            for (auto &l : ruleLists)
                l.clear();
            emptied = true;
        }
        for (int n = 0; n < size; ++n) {
            const auto r = map.find(QStringLiteral("%1[%2]").arg(list).arg(n));
            ruleLists[k].push_back(r != map.end() && !r->isEmpty() ? makeStgItem(k, *r) : nullptr);
        }
    }
    const auto hc = map.find(QStringLiteral("outlineHeadingCount"));
    if (hc != map.end()) {
        QStringList values;
        const int count = std::min(leadingInt(*hc), 4096);
        for (int n = 1; n <= count; ++n)
            values.append(map.value(QStringLiteral("olhdng_%1").arg(n)));
        applyHeadingValues(values);
    }
    // Saving may come before compiling, since only the text form of the headings is written.
    save();
    compileOutlineHeadings();
    afterLoad();
}

QStringList privilegedChanges(const CTypeSettings &ts, const QMap<QString, QString> &map)
{
    QStringList entries;
    for (int i = 0; i < TS::COUNT; ++i) {
        if (!isPrivilegedTypeString(i))
            continue;
        const auto it = map.find(QLatin1String(typeStringNames[i]));
        // Compares unescaped text, so a mere difference in escaping is not reported. A string that
        // the map does not mention is not reported either.
        if (it != map.end() && unescapeSettingText(*it) != ts.strings[i])
            entries.append(QLatin1String(typeStringNames[i]) + QStringLiteral(" = ") + unescapeSettingText(*it));
    }
    return entries;
}

void keepPrivileged(const CTypeSettings &ts, QMap<QString, QString> &map)
{
    for (int i = 0; i < TS::COUNT; ++i) {
        // Overwrites or adds the current value, because loadFromSection would reset a missing one
        // to its default. It is escaped, as the loader unescapes it again.
        if (isPrivilegedTypeString(i))
            map.insert(QLatin1String(typeStringNames[i]), escapeSettingText(ts.strings[i]));
    }
}

bool CTypeSettings::loadFromText(const QString &text)
{
    QMap<QString, QString> map = readSettingsSectionFromText(text);
    const QStringList changes = privilegedChanges(*this, map);
    // Asked before anything is changed, so a refusal leaves both the settings and their store as
    // they were.
    if (!confirmPrivileged(name, changes))
        return false;
    loadFromSection(map);
    return true;
}
