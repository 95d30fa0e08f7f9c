#pragma once
// Settings of one file type: font, tab width, colours, printing, wrapping,
// outline and completion help, cell (CSV) mode, the three colouring rule
// lists and the outline heading rules. Addressed by index inside the program
// and by name from scripts and settings files. The values live in
// STypeValues (settings/typevalues.h) and the rules in CTypeRules
// (settings/typerules.h); this class adds names, defaults, help data and
// storage.

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/namedtable.h"
#include "settings/typecolorrecord.h"
#include "settings/typeindex.h"
#include "settings/typerules.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QSettings;
class QLibrary;

extern const SNamedBool typeBoolTable[TB::COUNT];
extern const SNamedInt typeIntTable[TI::COUNT];
extern const char *const typeStringNames[TS::COUNT];
extern const SNamedEnum typeEnumTable[TE::COUNT];

// Name of the pseudo type of the settings dialog, never saved.
extern const QString currentDocTypeName;  // "現文書"

// Settings that start programs, load libraries or run scripts.
bool isPrivilegedTypeString(int index);
bool isPrivilegedGlobalString(int index);

// Signature of the outline parser library's entry point; its arguments are
// fixed by the outline pass.
using OutlineParseProc = void *;

// Privileged values about to be applied from outside (settings file, clipboard):
// shown to the user, who confirms them. Each entry is "name = value"; the type
// name is empty for the global settings. Without a confirmation callback such
// values are never taken.
using PrivilegedConfirm = std::function<bool(const QString &typeName, const QStringList &entries)>;
void setPrivilegedConfirm(PrivilegedConfirm confirm);
bool confirmPrivileged(const QString &typeName, const QStringList &entries);

class CTypeSettings : public CNamedSettingsAccess<CTypeSettings>, public CTypeRules {
public:
    CTypeSettings(const QString &name, CGlobalSettings *global);
    ~CTypeSettings();
    CTypeSettings(const CTypeSettings &) = delete;
    CTypeSettings &operator=(const CTypeSettings &) = delete;
    static CTypeSettings *cloneAs(const CTypeSettings &other, const QString &name);

    std::map<QString, QString> funcArgsMap, tagHelpMap, cssHelpMap, abbrevMap;

    // Access by index beyond STypeValues.
    QString enumValueName(int n) const;
    void setEnumByValueName(int n, const QString &text);
    void enumValueNames(int n, QStringList &list) const;

    // Access by name.
    static int boolIndex(const QString &name);
    static int intIndex(const QString &name);
    static int stringIndex(const QString &name);
    static int enumIndex(const QString &name);
    // getBoolByName … setEnumByName: CNamedSettingsAccess.

    // Built-in defaults by type name.
    void setBuiltinDefaults();

    // Colour dialog record.
    void copyColorsTo(STypeColorRecord &record) const;
    void takeColorsFrom(const STypeColorRecord &record);

    // Help and completion data.
    bool lookupAbbreviation(const QString &word, QString &out) const;
    // One line of an abbreviation file: the key up to the first space (a tab
    // belongs to it), then after spaces and tabs the expansion; false for a
    // line that is empty, starts with a blank or has no expansion.
    static bool parseAbbreviationLine(const QString &line, QString &key, QString &expansion);
    bool lookupTagHelp(const QString &tag, QString &out) const;
    bool lookupCssHelp(const QString &property, char16_t ch, QString &out) const;
    bool lookupFuncArgs(const QString &name, QString &out) const;
    bool nextCodeToken(QString &out, const char16_t *&pos, const char16_t *lineStart, const char16_t *end) const;
    // The same over a whole line, index in and out.
    bool nextCodeToken(const QString &line, int &index, QString &out) const;
    void loadHelpFiles();
    // Binds the outline parser's entry "doParse"; libraries load only from
    // the program's own plugin folder. Null when none is bound.
    OutlineParseProc bindOutlineParser();
    QString globalDiffLogExt() const;

    // Storage.
    void load();
    void save();
    void saveToRegistry(QSettings &key) const;
    void loadFromRegistry(QSettings &key);
    void writeLines(QStringList &lines) const;
    void writeSection(QString &out) const;
    void toText(QString &out) const;
    void loadFromSection(const QMap<QString, QString> &map);
    // Clipboard form; values that start programs are confirmed first.
    // False when the user refused them (nothing changes then).
    bool loadFromText(const QString &text);
    bool fromText(const QString &text) { return loadFromText(text); }
    // Opens (creating when needed) the type's key, or that of another name;
    // created tells whether it held nothing before.
    CRegKey openRegistryKey(bool *created = nullptr, const QString &otherName = QString()) const;
    // Group of the type in the store: "Settings/" + name.
    static QString registryGroup(const QString &typeName);
    // The per-type file of ini mode.
    QString typeFilePath() const;

private:
    void afterLoad();
    void applyHeadingValues(const QStringList &values);
    QLibrary *m_parserLib = nullptr;
    OutlineParseProc m_doParse = nullptr;
};

// Keeps a copy of a type's values and puts them back when it ends, for code
// that changes a shared type for a while (the self-test suites change the
// "Default" type that every new engine uses).
class CTypeSettingsRestorer {
public:
    explicit CTypeSettingsRestorer(CTypeSettings *ts);
    ~CTypeSettingsRestorer();
    CTypeSettingsRestorer(const CTypeSettingsRestorer &) = delete;
    CTypeSettingsRestorer &operator=(const CTypeSettingsRestorer &) = delete;

private:
    CTypeSettings *m_ts;
    std::unique_ptr<CTypeSettings> m_saved;
};

// Privileged entries of a parsed section whose values differ from the type's
// current values ("name = value" each).
QStringList privilegedChanges(const CTypeSettings &ts, const QMap<QString, QString> &map);
// Replaces the privileged entries of a parsed section by the type's current values.
void keepPrivileged(const CTypeSettings &ts, QMap<QString, QString> &map);

// Folder the outline parser libraries are loaded from (program folder + "plugins/").
QString outlinePluginDir();

// A type's value by setting name as the application services read it: the
// fallback when there is no type or no such setting; a separator of 0 reads
// as ','.
bool typeBoolByName(const CTypeSettings *ts, const QString &name);
int typeEnumByName(const CTypeSettings *ts, const QString &name, int fallback);
int typeIntByName(const CTypeSettings *ts, const QString &name, int fallback);
QString typeStringByName(const CTypeSettings *ts, const QString &name, const QString &fallback);
char16_t cellSeparatorOf(const CTypeSettings *ts);
