#pragma once
// The catalogue the settings dialog is built from: every global setting and
// every setting of a file type in display order, under their section
// headings, each with its label, kind, value labels or numeric range and the
// explanation shown under the list. The array ends with a record whose
// source is SrcEnd.

#include <QString>

#include <cstdint>
#include <vector>

enum ESettingsSource : uint8_t { SrcEnd = 0, SrcGlobal = 1, SrcType = 2, SrcHeading = 3, SrcSpecial = 4 };

enum ESettingsKind : uint8_t {
    KindBool = 1,
    KindInt = 2,
    KindText = 3,
    KindEnum = 5,
    KindFile = 100,
    KindFolder = 101,
    KindFont = 102,
    KindColor = 103,
};

// Heading kinds (the kind field of a heading record).
enum : uint8_t { HeadingGlobal = 0, HeadingType = 1 };

struct SSettingsItem {
    uint8_t level = 0;  // 0 top heading, 1 section heading, 2 item
    uint8_t source = SrcEnd;
    uint8_t kind = 0;
    // Index into the table of that source and kind (colours in the integer
    // table; file, folder and font names in the string table); for a heading
    // its section number (1-18 global, 101-110 type, 0 for the top headings).
    uint8_t index = 0;
    QString label;
    // Booleans and enumerations: comma list of value labels (escape format
    // of parseEscapedField); for a boolean the label when off, then on.
    QString values;
    // Integers: range, when hasRange.
    bool hasRange = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    QString description;
    // The setting's name (empty for headings; "ignorecase" for the special item).
    QString name;
};

// The catalogue, built on first use (value labels of the cursor shapes and
// the cell separator and the short-text descriptions come from the settings
// core). The last record is the end record.
const std::vector<SSettingsItem> &settingsCatalogue();

// Index of the "Type Settings" top heading in the catalogue.
int typeSettingsHeadingIndex();
// Index of the first record of the setting called name (source global or
// type), or -1.
int catalogueIndexOf(int source, const QString &name);

// The special item: one choice of three over the booleans ignorecase and iclower.
int caseModeOf(bool ignorecase, bool iclower);
void setCaseMode(int value, bool &ignorecase, bool &iclower);
