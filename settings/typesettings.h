#pragma once
// Settings of one file type: font, tab width, colours, printing, wrapping,
// outline and completion help, cell (CSV) mode, the three colouring rule
// lists and the outline heading rules. Addressed by index inside the program
// and by name from scripts and settings files.

#include "engine/profile.h"
#include "settings/displaymetrics.h"
#include "settings/globalsettings.h"
#include "settings/namedtable.h"
#include "settings/typeindex.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CStgText;
class CRulePattern;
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

// One outline heading rule.
struct SOutlineHeading {
    uint8_t level = 1;
    uint8_t icon = 1;
    uint8_t kind = 1;  // 1 literal prefix, 2 sequence-number pattern, 3 regular expression
    QString pattern;
    QString headingTemplate;
    std::unique_ptr<CRulePattern> compiled;

    SOutlineHeading();
    SOutlineHeading(int level, int kind, const QString &pattern, const QString &headingTemplate, int icon = 1);
    SOutlineHeading(const SOutlineHeading &other);  // copies the first five fields
    SOutlineHeading &operator=(const SOutlineHeading &other);
    SOutlineHeading(SOutlineHeading &&) noexcept;
    SOutlineHeading &operator=(SOutlineHeading &&) noexcept;
    ~SOutlineHeading();

    // "%d:%s\t%s\t%d" form; parse returns false for a text that does not parse.
    QString toText() const;
    static bool parse(const QString &text, SOutlineHeading &out);
};

// Result of matching a heading rule against a line.
struct SOutlineMatch {
    const char16_t *matchEnd = nullptr;     // end of the heading marker
    const char16_t *afterBlanks = nullptr;  // after the blanks that follow it
    const char16_t *numberStart = nullptr;  // kind 2: the sequence number
    const char16_t *numberEnd = nullptr;
    int ruleIndex = -1;
    const SOutlineHeading *rule = nullptr;
};

// Working record of the colour dialog.
struct STypeColorRecord {
    int32_t ints[TI::COUNT] = {};
    QStringList ruleTexts[3];
};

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

class CTypeSettings : public CNamedSettingsAccess<CTypeSettings> {
public:
    CTypeSettings(const QString &name, CGlobalSettings *global);
    ~CTypeSettings();
    CTypeSettings(const CTypeSettings &) = delete;
    CTypeSettings &operator=(const CTypeSettings &) = delete;
    static CTypeSettings *cloneAs(const CTypeSettings &other, const QString &name);

    QString name;
    CGlobalSettings *global = nullptr;
    char16_t cellSeparatorOverride = 0;
    uint8_t bools[TB::COUNT] = {};
    int32_t ints[TI::COUNT] = {};
    QString strings[TS::COUNT];
    uint8_t enums[TE::COUNT] = {};
    std::vector<std::unique_ptr<CStgText>> ruleLists[3];
    QStringList indentWordList;
    std::vector<int> tabStops;
    std::vector<int> vertKeisenCols;
    std::vector<SOutlineHeading> outlineHeadings;
    int fontHeight = 0;
    int charWidth = 0;
    int lineHeight = 0;
    SFontSpec font;
    std::map<QString, QString> funcArgsMap, tagHelpMap, cssHelpMap, abbrevMap;

    const QString &typeName() const { return name; }

    // Access by index.
    QString getStringByIndex(int n) const;
    void getStringByIndex(QString &out, int n) const { out = getStringByIndex(n); }
    void setStringByIndex(int n, const QString &text);
    int getEnum(int n) const;
    void setEnum(int n, int value);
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

    // Colouring rules (context 0 = any).
    bool matchLineComment(const char16_t *lineStart, const char16_t *pos, const char16_t *end, int column,
                          uint32_t &color, int &length, int context) const;
    int matchBlockCommentBegin(const char16_t *pos, const char16_t *end, int &length, uint32_t &color,
                               int context) const;
    uint32_t blockCommentColor(int n) const;
    bool matchBlockCommentEnd(const char16_t *pos, const char16_t *end, int &length) const;
    bool matchBlockCommentEndOf(const char16_t *pos, const char16_t *end, int &length, int n) const;
    const char16_t *findBlockCommentEnd(const char16_t *first, const char16_t *last, int n) const;
    bool matchHighlight(const char16_t *pos, const char16_t *end, int column, int &length, uint32_t &color, bool &bold,
                        int context, const char16_t *lineStart = nullptr) const;
    void setItemList(int n, const QStringList &texts);
    QStringList itemTexts(int n) const;
    void copyColorsTo(STypeColorRecord &record) const;
    void takeColorsFrom(const STypeColorRecord &record);

    // Outline headings.
    void compileOutlineHeadings();
    const SOutlineHeading *matchOutlineHeading(const char16_t *line, const char16_t *end, SOutlineMatch &result,
                                               int skipRegex) const;
    int outlineHeadingLevel(const char16_t *line, const char16_t *end) const;
    int headingLevel(const char16_t *first, const char16_t *last) const { return outlineHeadingLevel(first, last); }
    // Level of the heading (0 for none); marker and heading text of the line.
    int parseOutlineHeading(const char16_t *line, const char16_t *end, QString &marker, QString &heading) const;

    // Layout helpers (1-based display columns).
    int nextTabStop(int column) const;
    int columnAfter(const char16_t *text, int count, int startColumn) const;
    int indexAtColumn(const char16_t *first, const char16_t *last, int &column, int startColumn) const;
    char16_t cellSeparator() const;
    bool isIndentWord(const QString &word) const;
    void parseIndentWords();
    void parseTabPositions();
    void parseVertKeisenCols();

    // Fonts and metrics.
    void setDpi(int resolution);
    void createFont();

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
