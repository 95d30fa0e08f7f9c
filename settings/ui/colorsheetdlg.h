#pragma once
// "カラー設定": the colour settings sheet of one file type with its four
// pages (element colours and display toggles, line comments, block comments,
// syntax highlight), the colour button and the colour-name list with
// swatches. Colour changes show at once through `reapply` (live preview);
// closing always gives the type back what it had when the sheet opened, and
// the caller writes an accepted result (see settings/colorsheet.h).

#include "settings/colorsheet.h"
#include "settings/typecolorrecord.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

class CTypeRules;
class CTypeSettings;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;

// How a COLORREF of the settings is drawn (the view's palette for system
// colours once the application sets it).
using ColorRefConverter = std::function<QColor(uint32_t)>;
void setColorRefConverter(ColorRefConverter fn);
QColor colorRefToQColor(uint32_t ref);

// A push button that shows its colour; `changed` is set when the user picks one.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget *parent = nullptr);
    uint32_t color() const { return m_color; }
    void setColor(uint32_t color) { m_color = color, update(); }
    bool changed() const { return m_changed; }
    // A colour the user picked: taken, marked changed and redrawn.
    void takePickedColor(uint32_t color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    uint32_t m_color = 0;
    bool m_changed = false;
};

// A list whose third column shows the colour named in the second one.
class CColorListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CColorListCtrl(QWidget *parent = nullptr);
    void setSwatches(bool on);
    bool swatches() const { return m_swatches; }

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool m_swatches = false;
};

// The colour-name picker (mode 0): every name of the colour-name table with
// its swatch; true and the colour when a name was chosen.
bool pickColorByName(QWidget *parent, uint32_t &color);

// Replaces both pickers (tests): true and the colour chosen.
using ColorPickFn = std::function<bool(QWidget *parent, int mode, uint32_t &color)>;
void setColorPickHook(ColorPickFn fn);
// Runs the picker of the mode (0 by name, 1 the colour dialog) for the
// button; a new colour marks it changed. True when a colour was taken.
bool pickColor(CColorButton *button, int mode);

// Starts a program (the "Edit(&v)" button); replaceable by tests.
using StartProgramFn = std::function<bool(const QString &program, const QStringList &arguments)>;
void setStartProgramHook(StartProgramFn fn);

class CColorPropertySheet;

// Page 1 "カラー".
class CColorPropertyPage1 : public QWidget {
    Q_OBJECT
public:
    CColorPropertyPage1(CColorPropertySheet *sheet);
    CColorButton *button(int i) const { return m_buttons[i]; }
    CColorButton *buttonFor(int setting) const;
    QCheckBox *toggle(int i) const { return m_toggles[i]; }
    QCheckBox *toggleFor(int setting) const;
    QRadioButton *byNameRadio() const { return m_byName; }
    QRadioButton *dialogRadio() const { return m_byDialog; }
    QComboBox *scopeBox() const { return m_scope; }
    int pickMode() const;
    const CColorChanges &changes() const { return m_changes; }
    // Every button's colour into the type, then settings re-applied.
    void storeColors();
    void loadColors();
    void clickButton(int i);

private:
    CColorPropertySheet *m_sheet;
    CColorButton *m_buttons[kColorButtonCount] = {};
    QCheckBox *m_toggles[kColorToggleCount] = {};
    QRadioButton *m_byName = nullptr;
    QRadioButton *m_byDialog = nullptr;
    QComboBox *m_scope = nullptr;
    CColorChanges m_changes;
};

// Pages 2 to 4: a rule list and the fields of one rule.
class CColorRulePage : public QWidget {
    Q_OBJECT
public:
    CColorRulePage(CColorPropertySheet *sheet, int page);
    int page() const { return m_page; }
    QListWidget *ruleList() const { return m_list; }
    QStringList ruleTexts() const;
    enum { EditUp, Add, Delete, Up, Down, ButtonCount };
    QPushButton *button(int n) const { return m_buttons[n]; }
    CColorButton *colorButton() const { return m_color; }
    // Context check of a CTX_* bit (null when the page has none for it).
    QCheckBox *contextCheck(uint8_t bit) const;
    QCheckBox *ignoreCaseCheck() const { return m_ignoreCase; }
    QCheckBox *boldCheck() const { return m_bold; }
    QCheckBox *regexCheck() const { return m_regexCheck; }
    QCheckBox *embeddedCheck() const { return m_embedded; }
    QLineEdit *textEdit() const { return m_text; }
    QLineEdit *secondEdit() const { return m_second; }
    QRadioButton *keywordRadio() const { return m_keywordRadio; }
    QRadioButton *regexRadio() const { return m_regexRadio; }
    QPushButton *editorButton() const { return m_editor; }
    QRadioButton *byNameRadio() const { return m_byName; }
    int editingRow() const { return m_editRow; }

    SColorRuleFields fields() const;
    void setFields(const SColorRuleFields &f);

    void doAdd();
    void doDelete();
    void doMove(int delta);
    void doEdit();
    void doEditor();
    void pickRuleColor();
    void setEmbedded(bool on);

private:
    void applyList();
    void fieldChanged();
    void selectionChanged();
    void browseKeywordFile();

    CColorPropertySheet *m_sheet;
    int m_page;
    QListWidget *m_list = nullptr;
    QPushButton *m_buttons[ButtonCount] = {};
    CColorButton *m_color = nullptr;
    QRadioButton *m_byName = nullptr;
    QRadioButton *m_byDialog = nullptr;
    QCheckBox *m_contexts[8] = {};
    QCheckBox *m_ignoreCase = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_regexCheck = nullptr;  // line comments
    QCheckBox *m_embedded = nullptr;
    QLineEdit *m_text = nullptr;    // comment text, opening text, or the keyword file
    QLineEdit *m_second = nullptr;  // column, closing text, or the expression
    QRadioButton *m_keywordRadio = nullptr;
    QRadioButton *m_regexRadio = nullptr;
    QPushButton *m_editor = nullptr;
    int m_editRow = -1;
    bool m_loading = false;
};

class CColorPropertyPage2 : public CColorRulePage {
    Q_OBJECT
public:
    explicit CColorPropertyPage2(CColorPropertySheet *sheet) : CColorRulePage(sheet, ColorPageLineComment) {}
};
class CColorPropertyPage3 : public CColorRulePage {
    Q_OBJECT
public:
    explicit CColorPropertyPage3(CColorPropertySheet *sheet) : CColorRulePage(sheet, ColorPageBlockComment) {}
};
class CColorPropertyPage4 : public CColorRulePage {
    Q_OBJECT
public:
    explicit CColorPropertyPage4(CColorPropertySheet *sheet) : CColorRulePage(sheet, ColorPageHighlight) {}
};

class CColorPropertySheet : public QDialog {
    Q_OBJECT
public:
    CColorPropertySheet(CTypeSettings &ts, QWidget *parent = nullptr);

    // Set by the caller: re-applying settings to every document (live
    // preview), and showing a help topic.
    std::function<void()> reapply;
    std::function<void(const QString &topic)> showHelp;

    CTypeRules &type() const { return m_ts; }
    QTabWidget *tabs() const { return m_tabs; }
    CColorPropertyPage1 *page1() const { return m_page1; }
    // A rule page (1-3); created when first shown, null before.
    CColorRulePage *rulePage(int page) const { return m_rulePages[page - 1]; }
    void setActivePage(int page);
    int activePage() const;
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool on);

    // What an accepted sheet hands to its caller (after it closed).
    SColorSheetResult result() const;

    // The page the sheet opens on: the one active when a sheet last closed.
    static int &lastPage();

    void done(int r) override;
    void runReapply();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void ensurePage(int index);

    CTypeRules &m_ts;
    STypeColorRecord m_saved;
    QTabWidget *m_tabs = nullptr;
    CColorPropertyPage1 *m_page1 = nullptr;
    CColorRulePage *m_rulePages[3] = {};
    std::optional<QStringList> m_collected[3];
    bool m_embedded = false;
    bool m_closed = false;
};
