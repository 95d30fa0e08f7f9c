#pragma once
// The settings dialog (every global setting and the settings of one file
// type in one searchable property list, with the scope the result applies
// to), the display-font size dialog and the file dialog of a settings export.

#include <QDialog>
#include <QFileDialog>

#include <functional>
#include <memory>
#include <vector>

class CGlobalSettings;
class CPropListCtrl;
class CTypeSettings;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QCheckBox;
class QRadioButton;

// What the dialog remembers between its openings in one process.
struct SSettingsDlgMemory {
    bool used = false;
    std::vector<bool> expanded;
    int selectedRow = -1;
    int scroll = 0;
    int lastRecord = -1;
};
SSettingsDlgMemory &settingsDlgMemory();

// Scopes of the type dialog's result.
enum ESettingsScope { ScopeType = 0, ScopeDocument = 1, ScopeOpenTypes = 2, ScopeAllTypes = 3 };

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(QWidget *parent = nullptr);
    ~CSettingsDlg() override;

    // ---- set by the caller before exec() ----
    CGlobalSettings *global = nullptr;
    CTypeSettings *type = nullptr;
    int section = 0;  // 1-18 global, 101-110 type sections, 19: list row 19; 0 none
    bool docHasOwnSettings = false;
    bool hasDocument = false;
    int recordToSelect = -1;
    // "ﾒｲﾝﾌﾚｰﾑ位置・ｻｲｽﾞ保存(&S)".
    std::function<void()> saveFramePlacement;

    // Builds the list (exec() does it when not done yet).
    void prepare();

    // ---- results ----
    int scope() const;
    int lastRecord() const { return m_lastRecord; }
    // The settings the values were written to: the given type, or for scope 1
    // without settings of the document's own, the copy named "現文書" (the
    // caller takes it).
    CTypeSettings *writtenType() const { return m_written; }
    std::unique_ptr<CTypeSettings> takeDocumentCopy();

    CPropListCtrl *list() const { return m_list; }
    QLineEdit *searchEdit() const { return m_search; }
    QComboBox *scopeBox() const { return m_scope; }
    QPlainTextEdit *descriptionEdit() const { return m_description; }

    int exec() override;
    void accept() override;
    void done(int result) override;

private:
    void remember();
    CPropListCtrl *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_scope = nullptr;
    QPlainTextEdit *m_description = nullptr;
    bool m_prepared = false;
    int m_lastRecord = -1;
    CTypeSettings *m_written = nullptr;
    std::unique_ptr<CTypeSettings> m_docCopy;
};

// "表示ﾌｫﾝﾄ": the display font size of a type, 1 to 99 points.
class CFontDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFontDlg(int size, QWidget *parent = nullptr);
    int fontSize() const;
    QSpinBox *spin() const { return m_spin; }

private:
    QSpinBox *m_spin = nullptr;
};

// Runs the font size dialog; true and the size on OK.
using FontSizeDialogFn = std::function<bool(QWidget *parent, int &size)>;
void setFontSizeDialog(FontSizeDialogFn fn);
bool runFontSizeDialog(QWidget *parent, int &size);

// The save dialog of a settings export: what to write besides the file name.
class CSettingsSaveDlg : public QFileDialog {
    Q_OBJECT
public:
    explicit CSettingsSaveDlg(QWidget *parent = nullptr, int typeChoice = 3);
    bool saveGlobal() const;
    bool saveTypeMap() const;
    bool saveKeys() const;
    bool saveMenus() const;
    // 0 none, 1 the current type, 2 every open type, 3 every type.
    int typeChoice() const;

    QCheckBox *globalBox() const { return m_global; }
    QCheckBox *typeMapBox() const { return m_typeMap; }
    QCheckBox *keysBox() const { return m_keys; }
    QCheckBox *menusBox() const { return m_menus; }
    QRadioButton *choiceButton(int n) const { return m_choice[n]; }

private:
    QCheckBox *m_global = nullptr, *m_typeMap = nullptr, *m_keys = nullptr, *m_menus = nullptr;
    QRadioButton *m_choice[4] = {};
};
