#pragma once
// The editor's variants of the file dialog, each a non-native QFileDialog
// with its own controls below the standard ones:
//
// CZFileDialog, the Save As dialog: character code ("SJIS" … "UTF-8") with
// "&BOM" (enabled for the Unicode codes only), the newline group
// ("改行ｺｰﾄﾞ変更" enables the three newline radios and "ﾊﾞｯﾌｧも変更"), the
// generation-backup comment and the recent and favourite directory lists.
// Picking a directory from a list moves the dialog there and keeps the file
// name the user typed. The members are set before exec() and read after it
// (the controls are read into them when the dialog closes, also on Cancel).
//
// CFileOpenDlg, the Open dialog: the two directory lists and the check box
// "設定によらず、バイナリモードでオープン(&B)".

#include <QFileDialog>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The two directory lists under a file dialog; choosing an entry moves
// the dialog to it.
class CDirListsRow {
public:
    void build(QFileDialog *dlg, const QStringList &recent, const QStringList &favourite);
    QComboBox *recentList() const { return m_recent; }
    QComboBox *favouriteList() const { return m_favourite; }

private:
    void moveTo(QFileDialog *dlg, QComboBox *list, int index);
    QComboBox *m_recent = nullptr;
    QComboBox *m_favourite = nullptr;
};

class CZFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // open false: a save dialog. The directory lists are filled from
    // the given entries, in order.
    CZFileDialog(bool open, const QString &defaultExt, const QString &fileName, const QString &filter,
                 QWidget *parent = nullptr, const QStringList &recentDirs = {}, const QStringList &favouriteDirs = {});

    // 0 SJIS, 1 EUC, 2 JIS, 3 UTF-16 LE, 4 UTF-16 BE, 5 UTF-8.
    int codeIndex = 0;
    // 0 CR LF, 1 LF, 2 CR.
    int newlineIndex = 0;
    bool changeNewline = false;
    bool bom = false;
    QString backupComment;
    // "ﾊﾞｯﾌｧも変更" (the global "updateNewlineInBuffer") as shown and as
    // left.
    bool updateNewlineInBuffer = false;

    int exec() override;

    QComboBox *codeList() const { return m_code; }
    QCheckBox *bomCheck() const { return m_bom; }
    QCheckBox *changeNewlineCheck() const { return m_change; }
    QCheckBox *bufferCheck() const { return m_buffer; }
    QButtonGroup *newlineGroup() const { return m_newline; }
    QLineEdit *commentEdit() const { return m_comment; }
    QComboBox *recentList() const { return m_dirs.recentList(); }
    QComboBox *favouriteList() const { return m_dirs.favouriteList(); }
    // The standard dialog's file-name box.
    QLineEdit *fileNameBox() const;

    // Puts the members into the controls (exec() does it first).
    void initControls();
    // Reads the controls into the members (exec() does it last).
    void readControls();

private:
    void updateEnabled();

    QComboBox *m_code;
    QCheckBox *m_bom;
    QCheckBox *m_change;
    QCheckBox *m_buffer;
    QButtonGroup *m_newline;
    QLineEdit *m_comment;
    CDirListsRow m_dirs;
};

class CFileOpenDlg : public QFileDialog {
    Q_OBJECT
public:
    CFileOpenDlg(const QString &title, const QString &filter, QWidget *parent = nullptr,
                 const QStringList &recentDirs = {}, const QStringList &favouriteDirs = {});

    bool binaryMode = false;

    int exec() override;

    QCheckBox *binaryCheck() const { return m_binary; }
    QComboBox *recentList() const { return m_dirs.recentList(); }
    QComboBox *favouriteList() const { return m_dirs.favouriteList(); }

private:
    QCheckBox *m_binary;
    CDirListsRow m_dirs;
};
