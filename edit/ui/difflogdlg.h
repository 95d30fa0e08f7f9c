#pragma once
// The dialogs of generation backups: the revision list of one log
// ("diffLog": compare with, open or restore a revision, delete revisions),
// the date range of a backup history and the tag of a backup.

#include <QDate>
#include <QDialog>
#include <QString>

#include <vector>

class QDateEdit;
class QLineEdit;
class QTreeWidget;

class CDiffLogDlg : public QDialog {
    Q_OBJECT
public:
    // The result codes besides Rejected (0).
    enum { ResultDiff = 1, ResultOpen = 2, ResultGet = 3 };
    enum { IdOpen = 1, IdDiff = 3, IdGet = 4 };
    explicit CDiffLogDlg(const QString &logPath, QWidget *parent = nullptr);

    // Reads the log into the list (messages for a damaged or old log).
    int exec() override;
    // The selected revision's date when the dialog ended with a result.
    QString selectedDate() const { return m_selectedDate; }

    QTreeWidget *list() const { return m_list; }
    QWidget *button(int id) const;
    // Deletes the selected row's revision after asking (Delete or X).
    void deleteSelected();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void finish(int result);
    void selectRow(int row);

    QString m_logPath;
    QString m_selectedDate;
    QTreeWidget *m_list = nullptr;
};

// "世代バックアップ履歴": the period of a backup history.
class CDiffLogHistDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdFrom = 1043, IdTo = 1044 };
    explicit CDiffLogHistDlg(QWidget *parent = nullptr);
    QDate from, to;
    int exec() override;
    QDateEdit *dateEdit(int id) const;

private:
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

// "世代ﾊﾞｯｸｱｯﾌﾟ Tag 指定": the tag of a backup.
class CDiffLogTagDlg : public QDialog {
    Q_OBJECT
public:
    enum { IdTag = 1044 };
    explicit CDiffLogTagDlg(QWidget *parent = nullptr);
    QString tag;
    int exec() override;
    QLineEdit *tagEdit() const { return m_tag; }

private:
    QLineEdit *m_tag = nullptr;
};
