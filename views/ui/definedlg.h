#pragma once
// The define dialog: the rows of a table of preprocessor symbols (the
// editor's own or a project's), edited in place and stored back on OK.
//
// A row is "define" or "undef", the symbol and its value. On OK the table
// is emptied and the rows stored in list order: a "define" row with a value
// that starts with an ASCII digit gets that number, any other value is kept
// as text, an empty value defines the symbol without one; "undef" rows
// store the symbol as undefined. Rows with the same symbol end as one
// record (the last row wins).
//
// Grep and the jump to the definition end the dialog with OK without storing
// the rows; the caller runs them with the selected symbol.

#include <QDialog>

#include <functional>

class CProjectDoc;
class CSimpleDefineMap;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CDefineDlg : public QDialog {
    Q_OBJECT
public:
    enum EAction { ActionNone = 0, ActionGrep = 1, ActionJump = 2 };
    enum EColumn { ColDefine = 0, ColSymbol = 1, ColValue = 2 };

    // table may be null (an empty list; OK stores nothing). An empty project
    // name means the editor's own table.
    CDefineDlg(CSimpleDefineMap *table, const QString &projectName, QWidget *parent = nullptr);

    // The button handlers.
    void onAdd();
    void onClear();
    void loadSelection();
    void onDelete();
    void onDeleteAll();
    void onGrep();
    void onJumpToDefinition();
    // A click on a column header: the same column again reverses the order.
    void sortByColumn(int column);
    void accept() override;

    EAction action() const { return m_action; }
    QString actionSymbol() const { return m_actionSymbol; }
    int editedRow() const { return m_edited; }
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    // The question before every row is deleted (true: Yes).
    std::function<bool(const QString &text)> confirm;

    QTreeWidget *list = nullptr;
    QLineEdit *symbolEdit = nullptr;
    QLineEdit *valueEdit = nullptr;
    QCheckBox *defineCheck = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *grepButton = nullptr;
    QPushButton *jumpButton = nullptr;

private:
    void sortRows();
    void updateSelectionButtons();
    int firstSelectedRow() const;
    void finishWithAction(EAction action);

    CSimpleDefineMap *m_table;
    EAction m_action = ActionNone;
    QString m_actionSymbol;
    int m_sortColumn = ColSymbol;
    bool m_ascending = true;
    int m_edited = -1;
};

// What the define dialog asks of the application: settings applied again to
// every text document, the grep dialog and the tag jump for a symbol. run
// shows the dialog (exec when not set; tests drive it).
struct SDefineDialogHooks {
    std::function<void()> reapplySettings;
    std::function<void(const QString &symbol)> openGrep;
    std::function<void(const QString &symbol)> jumpToTag;
    std::function<int(CDefineDlg &dlg)> run;
};
SDefineDialogHooks &defineDialogHooks();

// Runs the define dialog on a table, for a project or (null) the editor
// itself. On OK the project turns modified, the settings are applied again
// and a chosen grep or jump runs. False when the dialog was cancelled.
bool showDefineDialog(CSimpleDefineMap *table, CProjectDoc *project, QWidget *parent = nullptr);

// The editor's own table: what text documents outside any project use.
CSimpleDefineMap &editorDefineTable();
