#pragma once
// Settings of the editor that do not depend on a file type: named booleans,
// integers, strings and enumerated values, each with a built-in default,
// reached by table index inside the program and by name from scripts,
// settings files and the profile.

#include "settings/globalvalues.h"
#include "settings/namedaccess.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class CSettingsStore;

// A value 0x01000000 + n stands for system colour n.
constexpr uint32_t SYS_COLOR_BASE = 0x01000000u;
enum { SYS_COLOR_WINDOW = 5, SYS_COLOR_WINDOWTEXT = 8, SYS_COLOR_HIGHLIGHT = 13, SYS_COLOR_HIGHLIGHTTEXT = 14 };

// Answers of the first-start question ("viコマンドを使用しますか？").
enum class EYesNoCancel { Yes, No, Cancel };
using FirstStartQuestion = std::function<EYesNoCancel(const QString &question)>;

class CGlobalSettings : public CGlobalValues, public CNamedSettingsAccess<CGlobalSettings> {
public:
    CGlobalSettings();
    ~CGlobalSettings();
    CGlobalSettings(const CGlobalSettings &) = delete;
    CGlobalSettings &operator=(const CGlobalSettings &) = delete;

    // The values by index, the directory aliases, the abbreviations and the
    // tests derived from them: CGlobalValues. The lists split from
    // seqNumPrefix and seqNumPostfix:
    QStringList seqNumPrefixList;
    QStringList seqNumPostfixList;

    // Names of enumerated values, by index.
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

    // Directory aliases as the settings text holds them.
    void parseDirAliases(const QString &text);
    void formatDirAliases(QString &out) const;

    // Derived values.
    int kinsokuClassOf(char16_t ch) const;
    void parseSeqNumLists();
    void parseWikiLinkTag();

    // Storage.
    void loadFromRegistry();
    // saveToRegistry: CGlobalValues.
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
};

CGlobalSettings *globalSettingsInstance();

// Labels the settings dialog shows for some enumerated values, and the
// descriptions shared by the short-text items of the type settings.
extern const QString cursorShapeLabels;  // "アイビーム,アンダーライン,文字下半分,文字全体"
extern const QString cellSeparatorLabels;  // "CSV（カンマ区切り）,TSV（タブ区切り）,DSV（指定文字区切り）"
extern const QString shortTextDescription;
extern const QString shortTextSelDescription;
