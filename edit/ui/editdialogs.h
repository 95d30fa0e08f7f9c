#pragma once
// Small modal dialogs of the edit commands: the texts for the start and the
// end of lines (CInputBegEndDlg), the clipboard history (CCbHistDlg) and the
// vi registers (CYankBufDlg).

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

// "行頭・行末文字列挿入": the begin and end texts, both empty at start.
class CInputBegEndDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputBegEndDlg(QWidget *parent = nullptr);
    QString beginText() const;
    QString endText() const;
    QLineEdit *beginEdit() const { return m_begin; }
    QLineEdit *endEdit() const { return m_end; }

private:
    QLineEdit *m_begin;
    QLineEdit *m_end;
};

class QListWidget;
class QTreeWidget;
class CViEngine;

// "ｸﾘｯﾌﾟﾎﾞｰﾄﾞ履歴": picks an earlier clipboard text (newest first) to insert
// at the caret ("ｶｰｿﾙ位置に挿入") or to put back on the clipboard
// ("CB内容更新(&U)"). Ctrl+J / Ctrl+N and Ctrl+K / Ctrl+P move the choice.
class CCbHistDlg : public QDialog {
    Q_OBJECT
public:
    CCbHistDlg(const QStringList &history, QWidget *parent = nullptr);
    bool insertAtCursor = true;
    int chosenIndex = -1;
    QString chosenText;
    QListWidget *list() const { return m_list; }
    void accept() override;
    // "CB内容更新(&U)".
    void updateClipboard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_history;
    QListWidget *m_list;
};

// "yank buffer": the vi registers (the unnamed one, '0'-'9', 'a'-'z') with
// their kind and text; "直前 &Paste" / "直後 past&e" put the focused one
// before or after the cursor. Letter and digit keys pick their register.
class CYankBufDlg : public QDialog {
    Q_OBJECT
public:
    // clipboardText: the clipboard's text, shown in the first row when the
    // global "commonCbYb" is on.
    CYankBufDlg(CViEngine *vi, const QString &clipboardText, QWidget *parent = nullptr);
    QTreeWidget *list() const { return m_list; }
    // The register name of a row (0 for the unnamed one).
    static char16_t registerOfRow(int row);
    // A register's text as the list shows it: quoted, control characters
    // as '^' and the character + 0x40.
    static QString displayText(const QString &text);
    void put(bool after);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectRow(int row);
    CViEngine *m_vi;
    QTreeWidget *m_list;
};
