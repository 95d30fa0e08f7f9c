#pragma once
// The find and replace dialogs of the text view. They collect the search
// text and options and know nothing of views or the application: the caller
// fills the members before exec(), gives the buttons their actions (one
// object per dialog, see IFindDlgActions and IReplaceDlgActions), and reads
// the members after. Every button first reads the controls into the members;
// with an empty pattern a button does nothing.

#include <QDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

// The flags word of the search pattern for the dialogs' options: ignoreCase
// as the global case rule gives it for the text; keepGroups when replacing.
uint32_t findDialogFlags(bool ignoreCase, bool regex, bool wholeWords, bool widthAlike, bool keepGroups);

// What the find dialog's buttons and options do; each is called after the
// dialog has read its controls into its members. Unimplemented: nothing.
class IFindDlgActions {
public:
    virtual ~IFindDlgActions() = default;
    virtual void findNext() {}           // "次を検索" (and "検索・閉じる" before closing)
    virtual void highlight() {}          // "ﾏｯﾁ強調" before closing
    virtual void wordSearchChanged() {}  // the whole-words box was clicked
    virtual void wrapModeChanged() {}    // a wrap choice was clicked
};

// What the replace dialog's buttons do. The search and replace actions are
// called only with a non-empty pattern. Unimplemented: nothing.
class IReplaceDlgActions {
public:
    virtual ~IReplaceDlgActions() = default;
    virtual void search(bool down) { (void)down; }
    virtual void replaceAndFind() {}
    virtual void replaceAll() {}
    virtual void nextDocument() {}
    virtual void undo() {}
    virtual void redo() {}
};

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindDlg(QWidget *parent = nullptr);

    // ---- exchanged with the controls ----
    QString pattern;
    int caseMode = 0;  // 0 case matters, 1 iclower, 2 ignorecase
    bool regex = false, wholeWords = false, widthAlike = false, centre = false;
    int direction = 1;          // 0 up, 1 down
    int wrapMode = 0;           // 0 loop, 1 confirm, 2 stop (wrapScan2)
    QStringList searchHistory;  // newest first

    // The buttons' actions (not owned; may be null).
    void setActions(IFindDlgActions *actions) { m_actions = actions; }

    // Copies the members into the controls (exec() does it first).
    void loadControls();
    // Reads the controls into the members.
    void readControls();

    QComboBox *patternBox() const { return m_pattern; }
    QPushButton *button(int id) const;
    int exec() override;
    // Esc: reads the controls and closes.
    void reject() override;

private:
    void press(int id);
    QComboBox *m_pattern, *m_case;
    QCheckBox *m_regex, *m_words, *m_width, *m_centre;
    QButtonGroup *m_direction, *m_wrap;
    QPushButton *m_next, *m_findClose, *m_highlight, *m_cancel;
    IFindDlgActions *m_actions = nullptr;
};

class CReplaceDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReplaceDlg(QWidget *parent = nullptr);

    // ---- exchanged with the controls ----
    QString pattern;
    QString replacement;
    int caseMode = 0;
    bool regex = false, wholeWords = false, widthAlike = false;
    int replaceMode = 0;         // 0 as typed, 1 template, 2 expression (repStr)
    int range = 0;               // 0 file, 1 selection, 2 open files
    QStringList searchHistory;   // newest first
    QStringList replaceHistory;  // newest first

    // The buttons' actions (not owned; may be null).
    void setActions(IReplaceDlgActions *actions) { m_actions = actions; }

    void loadControls();
    void readControls();

    QComboBox *patternBox() const { return m_pattern; }
    QComboBox *replacementBox() const { return m_replacement; }
    QPushButton *button(int id) const;
    int exec() override;
    // Esc: reads the controls and closes.
    void reject() override;

private:
    void press(int id);
    QComboBox *m_pattern, *m_replacement, *m_case, *m_mode;
    QCheckBox *m_regex, *m_words, *m_width;
    QButtonGroup *m_range;
    QList<QPushButton *> m_buttons;
    IReplaceDlgActions *m_actions = nullptr;
};
