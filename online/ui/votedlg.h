#pragma once
// The questionnaires ("vote"): one dialog with two modes, the list of the
// questionnaires of the web services' host and the answers of one of them
// with their counts, percentages and summary; voting for an answer and
// adding an answer. Each mode keeps its own sort column and direction.
// Ctrl+1/2/3 sort by a column (reversing each time), Ctrl with 'C' or any
// later key copies the list (column 2, tab, column 1, CR LF per row).

#include "online/ui/tipsdlg.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CVoteDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVoteDlg(QWidget *parent = nullptr);

    bool answerMode() const { return m_answerMode; }
    int questionnaire() const { return m_voteNo; }
    void refresh();
    void onJump();
    void onNewItem();
    void sortByColumn(int column, bool reverse);
    QString copyText() const;
    void copyToClipboard();
    QTreeWidget *list() const { return m_list; }
    QPlainTextEdit *infoEdit() const { return m_info; }
    QPushButton *jumpButton() const { return m_jump; }
    QPushButton *newItemButton() const { return m_newItem; }
    QPushButton *closeButton() const { return m_close; }
    const SListSort &currentSort() const { return m_sort; }

    // The new-answer dialog's text; false for Cancel (tests replace it).
    static std::function<bool(QWidget *parent, QString &text)> askNewItem;

    // "閉じる" in the list, "&Back" to the list from the answers (also Escape).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadQuestionnaires();
    void loadItems(QString &summary);
    void vote();
    void applySort();
    void setColumns(bool answers);
    bool ctrlKey(QKeyEvent *e);

    bool m_answerMode = false;
    int m_voteNo = -1;
    int m_listRow = -1;
    SListSort m_sort, m_savedListSort, m_savedAnswerSort{0, false};
    QString m_title;
    QTreeWidget *m_list = nullptr;
    QPlainTextEdit *m_info = nullptr;
    QPushButton *m_jump = nullptr, *m_newItem = nullptr, *m_reload = nullptr, *m_close = nullptr;
};

class CNewItemDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewItemDlg(QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }

private:
    QLineEdit *m_edit;
};
