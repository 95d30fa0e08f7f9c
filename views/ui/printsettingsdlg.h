#pragma once
// The print settings dialog ("印刷設定"): the print settings of a file type
// edited in one modal dialog, stored either in the type or in a private copy
// of it for the current document only ("現文書").

#include <QDialog>
#include <QString>

class CTypeSettings;
class CEditEngine;
class QButtonGroup;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The values the dialog edits, one per control.
struct SPrintSettingsValues {
    int orientation = -1;  // 0 portrait, 1 landscape
    int columns = -1;      // 0 one column, 1 two columns
    int sizeChoice = -1;   // 0 font size, 1 line count, 2 character count
    int fontSize = 0, lineCount = 0, charCount = 0;
    int topMargin = 0, headerLines = 0, bottomMargin = 0, footerLines = 0, lineSpace = 0;
    int leftMargin = 0, centerGap = 0, rightMargin = 0;
    QString header, footer, japaneseFace, englishFace;
    bool lineNumber = false, lgcNumber = false, layout = false, newPage = false, colour = false, ansiFont = false,
         dankanLine = false, connectKeisen = false, fillBg = false, matchedBg = false;
    int applyTo = -1;  // 0 the type, 1 the current document only
    QString typeName;
    bool hasPrivateSettings = false;

    void load(const CTypeSettings &ts);
    void store(CTypeSettings &ts) const;
};

class CPrintSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPrintSettingsDlg(QWidget *parent = nullptr);

    SPrintSettingsValues values;

    // Copies the values into the controls (OnInitDialog) and back (OnOK).
    void OnInitDialog();
    void DoDataExchange(bool save);
    void updateSizeControls();
    // Opens the token menu of the header (0) or footer (1) edit.
    void showTokenMenu(int target);
    // Replaces the selection of the target edit with a token.
    void insertToken(const QString &token);

    QLineEdit *headerEdit() const { return m_header; }
    QLineEdit *footerEdit() const { return m_footer; }
    QComboBox *applyCombo() const { return m_apply; }

public Q_SLOTS:
    void accept() override;

private:
    QButtonGroup *m_orientation = nullptr, *m_columns = nullptr, *m_size = nullptr;
    QSpinBox *m_fontSize = nullptr, *m_lineCount = nullptr, *m_charCount = nullptr;
    QSpinBox *m_top = nullptr, *m_headerLines = nullptr, *m_bottom = nullptr, *m_footerLines = nullptr;
    QSpinBox *m_lineSpace = nullptr, *m_left = nullptr, *m_gap = nullptr, *m_right = nullptr;
    QLineEdit *m_header = nullptr, *m_footer = nullptr;
    QToolButton *m_headerMenu = nullptr, *m_footerMenu = nullptr;
    QComboBox *m_jFace = nullptr, *m_eFace = nullptr, *m_apply = nullptr;
    QCheckBox *m_lineNumber = nullptr, *m_lgcNumber = nullptr, *m_layout = nullptr, *m_newPage = nullptr,
              *m_colour = nullptr, *m_ansiFont = nullptr, *m_dankan = nullptr, *m_connect = nullptr,
              *m_fillBg = nullptr, *m_matchedBg = nullptr;
    int m_target = 0;
};

// The command: runs the dialog on the engine's type settings and stores the
// result in the type (saved) or in a private copy for this document.
// orientationChanged tells the caller to reopen an open preview. False on
// Cancel. The asker runs the dialog (tests answer it without windows).
bool runPrintSettings(CEditEngine &engine, QWidget *parent, bool *orientationChanged = nullptr,
                      const std::function<bool(CPrintSettingsDlg &)> &asker = {});
