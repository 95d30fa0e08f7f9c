#pragma once
// The tips board ("One Point Tips"): the list of tips of the web services'
// host (newest at the top), a tip's details with its comments, grading and
// commenting, and posting a new tip. Posts that fail keep what was typed.

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Sorting of a list dialog's rows by a clicked column: the same column
// again reverses, a new one starts ascending (descendingFirst for the
// columns that start with the largest).
struct SListSort {
    int column = -1;
    bool descending = false;
    void click(int c, bool descendingFirst)
    {
        if (c == column) {
            descending = !descending;
        } else {
            column = c;
            descending = descendingFirst;
        }
    }
};

class CTipsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTipsDlg(QWidget *parent = nullptr);
    void loadTips();
    void onDetails();
    void onNewTip();
    void sortByColumn(int column);
    QTreeWidget *list() const { return m_list; }

    // Runs the details and new-tip dialogs (tests replace it); the
    // dialog's result code.
    static std::function<int(QDialog *)> execDialog;

private:
    void applySort();
    QTreeWidget *m_list = nullptr;
    SListSort m_sort;
};

class CTipDetailsDlg : public QDialog {
    Q_OBJECT
public:
    CTipDetailsDlg(int tipNo, QWidget *parent = nullptr);
    void setTip(const QString &score, const QString &by, const QString &tipClass, const QString &headline,
                const QString &details, const QString &nickname);
    void loadComments();
    void onVote();
    void onPost();
    int grade() const;  // 0 S … 4 D
    void setGrade(int index);
    QTreeWidget *comments() const { return m_comments; }
    QLineEdit *commentEdit() const { return m_comment; }
    QLineEdit *byEdit() const { return m_by; }
    QPlainTextEdit *detailsEdit() const { return m_details; }

private:
    int m_tipNo;
    QLineEdit *m_score, *m_author, *m_class, *m_headline, *m_by, *m_comment;
    QPlainTextEdit *m_details;
    QButtonGroup *m_grades;
    QTreeWidget *m_comments;
};

class CTipPostDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTipPostDlg(QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *classEdit() const { return m_class; }
    QLineEdit *headlineEdit() const { return m_headline; }
    QPlainTextEdit *detailsEdit() const { return m_details; }
    // "&Post": every field filled and the question answered Yes.
    void onPost();

private:
    QLineEdit *m_name, *m_class, *m_headline;
    QPlainTextEdit *m_details;
};
