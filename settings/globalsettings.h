#pragma once
// Settings of the editor that do not depend on a file type: named booleans,
// integers, strings and enumerated values, each with a built-in default,
// reached by table index inside the program and by name from scripts,
// settings files and the profile.

#include "settings/globalindex.h"
#include "settings/namedaccess.h"
#include "settings/namedtable.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>

class CSettingsStore;

// The constant tables, in index order.
extern const SNamedBool globalBoolTable[GB::COUNT];
extern const SNamedInt globalIntTable[GI::COUNT];
extern const SNamedString globalStringTable[GS::COUNT];
extern const SNamedEnum globalEnumTable[GE::COUNT];

// A value 0x01000000 + n stands for system colour n.
constexpr uint32_t SYS_COLOR_BASE = 0x01000000u;
enum { SYS_COLOR_WINDOW = 5, SYS_COLOR_WINDOWTEXT = 8, SYS_COLOR_HIGHLIGHT = 13, SYS_COLOR_HIGHLIGHTTEXT = 14 };

// Answers of the first-start question ("viコマンドを使用しますか？").
enum class EYesNoCancel { Yes, No, Cancel };
using FirstStartQuestion = std::function<EYesNoCancel(const QString &question)>;

class CGlobalSettings : public CNamedSettingsAccess<CGlobalSettings> {
public:
    CGlobalSettings();
    ~CGlobalSettings();
    CGlobalSettings(const CGlobalSettings &) = delete;
    CGlobalSettings &operator=(const CGlobalSettings &) = delete;

    // Values, read and written directly by index.
    std::map<QString, QString> dirAlias;
    uint8_t bools[GB::COUNT] = {};
    int32_t ints[GI::COUNT] = {};
    QString strings[GS::COUNT];
    uint8_t enums[GE::COUNT] = {};
    QStringList seqNumPrefixList;
    QStringList seqNumPostfixList;

    // Access by index.
    QString getStringByIndex(int n) const;
    void setStringByIndex(int n, const QString &text);
    int getEnum(int n) const;
    void setEnum(int n, int value);
    QString enumValueName(int n) const;
    void setEnumByValueName(int n, const QString &text);
    void enumValueNames(int n, QStringList &list) const;

    // Access by name (exact, first table entry that matches).
    static int boolIndex(const QString &name);
    static int intIndex(const QString &name);
    static int stringIndex(const QString &name);
    static int enumIndex(const QString &name);
    // getBoolByName … setEnumByName: CNamedSettingsAccess.
    using CNamedSettingsAccess::getStringByName;
    void getStringByName(QString &out, const QString &name) const { out = getStringByName(name); }

    // Directory aliases.
    bool lookupDirAlias(const QString &name, QString &out) const;
    void setDirAlias(const QString &name, const QString &folder);
    int matchDirAlias(const QString &prefix, QString &out) const;
    void parseDirAliases(const QString &text);
    void formatDirAliases(QString &out) const;

    // Global abbreviation table (filled by the ex command "ab").
    bool lookupAbbreviation(const QString &word, QString &out) const;
    void setAbbreviation(const QString &word, const QString &expansion);
    bool removeAbbreviation(const QString &word);
    const std::map<QString, QString> &abbreviations() const { return m_abbrevs; }
    int abbreviationCount() const { return int(m_abbrevs.size()); }

    // Derived values and tests.
    bool isBinaryExt(const QString &ext) const;
    void tagsFileList(QStringList &list, const QString &projectFolder = QString()) const;
    bool ignoreCaseFor(const QString &pattern) const;
    bool isProjectType(const QString &typeName) const;
    int kinsokuClassOf(char16_t ch) const;
    void parseSeqNumLists();
    void parseWikiLinkTag();

    // Generation-backup log of a document (folder created when missing).
    QString diffLogDirOf(const QString &docPath) const;
    bool diffLogPathOf(const QString &docPath, QString &out) const;
    QString diffLogPathOf(const QString &docPath) const;

    // Storage.
    void loadFromRegistry();
    void saveToRegistry() const;
    void writeSection(QString &out) const;  // appends the "[GlobalSettings]" section text
    void loadFromSection(const QMap<QString, QString> &map);
    void resetToDefaults();

    // The store this object reads and writes (null: the process-wide store).
    void setStore(CSettingsStore *store) { m_store = store; }
    CSettingsStore *store() const;
    // Asked once, at the first start, whether the vi command layer is used.
    void setFirstStartQuestion(FirstStartQuestion question) { m_firstStartQuestion = std::move(question); }

private:
    CSettingsStore *m_store = nullptr;
    FirstStartQuestion m_firstStartQuestion;
    std::map<QString, QString> m_abbrevs;
};

CGlobalSettings *globalSettingsInstance();

// True when the text holds an ASCII lower-case letter and no upper-case one.
bool hasLowerNoUpper(const QString &text);

// Labels the settings dialog shows for some enumerated values, and the
// descriptions shared by the short-text items of the type settings.
extern const QString cursorShapeLabels;  // "アイビーム,アンダーライン,文字下半分,文字全体"
extern const QString cellSeparatorLabels;  // "CSV（カンマ区切り）,TSV（タブ区切り）,DSV（指定文字区切り）"
extern const QString shortTextDescription;
extern const QString shortTextSelDescription;
