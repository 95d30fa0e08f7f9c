#pragma once
// The values of the global settings, read and written by table index
// (settings/globalindex.h), the directory aliases, the global abbreviations,
// and the tests and paths derived from the values. A non-virtual base of
// CGlobalSettings, which adds names, defaults and storage, and only ever
// made as part of one; globalValues() is the process-wide one.

#include "engine/effectgate.h"
#include "settings/globalindex.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>

class CGlobalValues {
public:
    // Values, read and written directly by index.
    std::map<QString, QString> dirAlias;
    uint8_t bools[GB::COUNT] = {};
    int32_t ints[GI::COUNT] = {};
    QString strings[GS::COUNT];
    uint8_t enums[GE::COUNT] = {};

    // Access by index, bounds checked.
    QString getStringByIndex(int n) const;
    void setStringByIndex(int n, const QString &text);
    int getEnum(int n) const;
    void setEnum(int n, int value);

    // Directory aliases.
    bool lookupDirAlias(const QString &name, QString &out) const;
    void setDirAlias(const QString &name, const QString &folder);
    int matchDirAlias(const QString &prefix, QString &out) const;

    // Global abbreviation table (filled by the ex command "ab"). Each entry
    // keeps the judge that was installed when it was made (its provenance,
    // engine/plantedkeys.h): the keys an expansion runs after its Esc run
    // under it.
    bool lookupAbbreviation(const QString &word, QString &out) const;
    EffectJudgeRef abbreviationJudge(const QString &word) const;
    void setAbbreviation(const QString &word, const QString &expansion);
    bool removeAbbreviation(const QString &word);
    const std::map<QString, QString> &abbreviations() const { return m_abbrevs; }
    int abbreviationCount() const { return int(m_abbrevs.size()); }

    // Derived values and tests.
    bool isBinaryExt(const QString &ext) const;
    void tagsFileList(QStringList &list, const QString &projectFolder = QString()) const;
    bool ignoreCaseFor(const QString &pattern) const;
    bool isProjectType(const QString &typeName) const;

    // Generation-backup log of a document (folder created when missing).
    QString diffLogDirOf(const QString &docPath) const;
    bool diffLogPathOf(const QString &docPath, QString &out) const;
    QString diffLogPathOf(const QString &docPath) const;

    // Writes the settings these values belong to into their store.
    void saveToRegistry() const;

protected:
    CGlobalValues() = default;
    ~CGlobalValues() = default;
    CGlobalValues(const CGlobalValues &) = default;
    CGlobalValues &operator=(const CGlobalValues &) = default;

private:
    std::map<QString, QString> m_abbrevs;
    std::map<QString, EffectJudgeRef> m_abbrevJudges;
};

// The values of the process-wide global settings (null before they exist).
CGlobalValues *globalValues();

// A process-wide value by table index, or the table's default before the
// settings exist.
bool globalBoolOrDefault(int index);
int globalIntOrDefault(int index);
int globalEnumOrDefault(int index);
QString globalStringOrDefault(int index);

// True when the text holds an ASCII lower-case letter and no upper-case one.
bool hasLowerNoUpper(const QString &text);
