#pragma once
// Settings of one file type: font, tab width, colours, printing, wrapping,
// outline and completion help, cell (CSV) mode, the three colouring rule
// lists and the outline heading rules. Addressed by index inside the program
// and by name from scripts and settings files. Its bases hold the parts
// most code reads: the values (STypeValues, settings/typevalues.h), the
// layout helpers (STypeLayout, settings/typelayout.h), the rules (CTypeRules,
// settings/typerules.h) and the help tables (STypeHelp, settings/typehelp.h);
// this class adds names, defaults, the help files and storage.

#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/namedtable.h"
#include "settings/typehelp.h"
#include "settings/typeindex.h"
#include "settings/typerules.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QSettings;
class QLibrary;

extern const SNamedBool typeBoolTable[TB::COUNT];
extern const SNamedInt typeIntTable[TI::COUNT];
extern const char *const typeStringNames[TS::COUNT];
extern const SNamedEnum typeEnumTable[TE::COUNT];

// Name of the pseudo type of the settings dialog, never saved.
extern const QString currentDocTypeName;  // "現文書"

// Settings that start programs, load libraries or run scripts (the home
// folder too: it stands for the script folders while they are empty).
bool isPrivilegedTypeString(int index);
bool isPrivilegedGlobalString(int index);
// A setting by name that a script changes only with the privileged-setting
// capability, whichever way it writes it (:set, :typeset, the settings
// built-ins): the privileged strings above, the capability policies
// themselves, and where and under which extension generation backups are
// written (else a script would aim the user's next save at a folder and a
// name of its choosing).
bool isPrivilegedSettingName(const QString &name);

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

class CTypeSettings : public CNamedSettingsAccess<CTypeSettings>, public CTypeRules, public STypeHelp {
public:
    CTypeSettings(const QString &name, CGlobalSettings *global);
    ~CTypeSettings();
    CTypeSettings(const CTypeSettings &) = delete;
    CTypeSettings &operator=(const CTypeSettings &) = delete;
    static CTypeSettings *cloneAs(const CTypeSettings &other, const QString &name);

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

    // Help and completion data beyond STypeHelp.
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

// Privileged entries of a parsed section whose values differ from the type's
// current values ("name = value" each).
QStringList privilegedChanges(const CTypeSettings &ts, const QMap<QString, QString> &map);
// Replaces the privileged entries of a parsed section by the type's current values.
void keepPrivileged(const CTypeSettings &ts, QMap<QString, QString> &map);

// Folder the outline parser libraries are loaded from (program folder + "plugins/").
QString outlinePluginDir();
