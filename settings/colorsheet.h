#pragma once
// Rules of the colour settings sheet of a file type, without widgets: the
// element colours and display toggles of its first page, the rule texts its
// comment and highlight pages make from their fields and read back, what the
// sheet carries over to other types, and what OK writes into the type.
//
// Pages: 0 element colours, 1 line comments, 2 block comments, 3 syntax
// highlight. Rule-list kinds of the type (setItemList): 0 highlight,
// 1 line comment, 2 block comment.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CTypeSettings;

enum ColorSheetPage : int {
    ColorPageColors = 0,
    ColorPageLineComment = 1,
    ColorPageBlockComment = 2,
    ColorPageHighlight = 3,
    ColorPageCount = 4,
};

// The type's rule-list kind of a rule page (-1 for the colour page).
int ruleKindOfPage(int page);

struct SColorElementDef {
    int id;                 // control id
    const char16_t *label;  // label text
    int setting;            // TI:: index (buttons) or TB:: index (toggles)
};
constexpr int kColorButtonCount = 36;
constexpr int kColorToggleCount = 9;
extern const SColorElementDef colorButtonTable[kColorButtonCount];
extern const SColorElementDef colorToggleTable[kColorToggleCount];

// Where OK carries the changes (the sheet's combo box, in its order).
enum ColorApplyScope : int { ColorScopeType = 0, ColorScopeOpenTypes = 1, ColorScopeAllTypes = 2 };
extern const char16_t *const colorScopeTexts[3];

// The colour as a rule text writes it: the first name of the colour-name
// table with that value, else "0x%08x" above 0xFFFFFF, else "#rrggbb".
QString ruleColorText(uint32_t color);

// The fields of a rule page.
struct SColorRuleFields {
    uint32_t color = 0;
    int column = 0;      // line comments: the column (0: anywhere)
    QString text;        // comment text, opening text, or the keyword file / expression
    QString endText;     // block comments: the closing text
    bool regex = false;  // line comments: "正規表現"; highlight: the expression radio
    bool ignoreCase = false;
    bool bold = false;
    uint8_t contexts = 0;  // CTX_* bits
};

// The rule text made from a page's fields: colour "," flags "," texts.
// Only the context letters the page offers are written.
QString ruleTextFromFields(int page, const SColorRuleFields &fields);
// The fields a rule text of that page gives back ("Edit↑"): parsed by the
// page's rule class, so a rule without context letters reads as ordinary
// text only.
SColorRuleFields fieldsFromRuleText(int page, const QString &text);

// Context bits a page's check boxes can set.
uint8_t pageContextMask(int page);

// What the user changed on the colour page, in the order of the changes:
// the colour settings of picked buttons and the toggles clicked.
class CColorChanges {
public:
    void colorPicked(int setting);
    void toggleClicked(int setting);
    const std::vector<int> &pickedColors() const { return m_colors; }
    const std::vector<int> &clickedToggles() const { return m_toggles; }
    bool isEmpty() const { return m_colors.empty() && m_toggles.empty(); }
    // Copies into `to` the picked colours and clicked toggles as `from` has them.
    void copyChangesTo(const CTypeSettings &from, CTypeSettings &to) const;

private:
    std::vector<int> m_colors;
    std::vector<int> m_toggles;
};

// What the sheet hands back when it closes with OK.
struct SColorSheetResult {
    std::array<uint32_t, kColorButtonCount> colors{};  // in colorButtonTable order
    std::array<bool, kColorToggleCount> toggles{};     // in colorToggleTable order
    bool embededTag = false;
    // The rule texts of each rule page that was opened (by page - 1).
    std::optional<QStringList> ruleTexts[3];
    int scope = ColorScopeType;
    CColorChanges changes;
};

// Writes an accepted sheet into the type: colours, toggles, "embededTag" and
// the rule lists of the opened pages; then carries the changes over to each
// of `targets` (the type itself skipped) and saves them. The caller saves the
// type and re-applies settings. Returns the types changed besides `ts`.
std::vector<CTypeSettings *> applyColorSheetResult(CTypeSettings &ts, const SColorSheetResult &result,
                                                   const std::vector<CTypeSettings *> &targets, bool saveTargets);

// The arguments that start another editor on a keyword file ("Edit(&v)"):
// a new instance without tray icon on the file made absolute against the
// program folder. Empty when the name is empty.
QStringList keywordEditArguments(const QString &keywordFile);

// Help topic of a page.
QString colorPageHelpTopic(int page);
