#pragma once
// The grep dialogs: the modal dialog that collects a run's pattern, folder
// and options (CGrepDlg, with its folder-chain list CDirListBox and its
// volume list CDriveComboBox), and the modeless progress dialog of a running
// grep (CTermGrepDlg). The dialogs know nothing of the application: the
// caller fills the members before exec() and reads them after.

#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CGrepJob;
class CGrepDlg;

// The chain of folders from "/" to the shown folder, then its subfolders.
// Entries are "%02d" depth, a kind letter ("o" open, "c" closed) and the name.
class CDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CDirListBox(CGrepDlg *dialog, QWidget *parent = nullptr);
    void setDirectory(const QString &path);
    void openEntry(int n);
    QString directory() const { return m_shown; }
    const QStringList &entries() const { return m_entries; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    CGrepDlg *m_dialog;
    QStringList m_entries;
    QString m_shown;
};

// Mounted volumes: a type digit ("0" removable, "1" fixed, "2" remote,
// "3" optical, "4" RAM), the mount point, " " and the volume's name.
class CDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CDriveComboBox(CGrepDlg *dialog, QWidget *parent = nullptr);
    void fillDrives(const QString &path);
    static QString typeDigit(const QByteArray &fileSystem, const QString &mountPoint);
    const QStringList &entries() const { return m_entries; }

private:
    CGrepDlg *m_dialog;
    QStringList m_entries;
    bool m_filling = false;
};

class CGrepDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGrepDlg(QWidget *parent = nullptr);

    // ---- exchanged with the controls ----
    QString pattern;
    QString fileTypes;
    QString excludedTypes;  // noGrepExt
    QString folder;
    QString excludedFolders;  // noGrepDir
    int caseMode = 0;         // 0 case matters, 1 iclower, 2 ignorecase
    int charCode = 0;         // grepCharCode 0-6
    bool subfolders = true, regex = false, wholeWords = false, widthAlike = false, onlyFileName = false,
         fileNameTogether = false, firstMatched = false, notMatching = false, newOutputView = false, openedDocs = false,
         openMatched = false;
    bool outputToBar = false;  // disables the new-view box
    // ---- lists the caller fills ----
    QStringList searchHistory;  // newest first
    QStringList extGroups;      // the ","-separated groups of grepExtList
    QStringList dirHistory;
    QStringList favoriteDirs;  // the caller stores it back after exec()
    bool favoritesChanged = false;

    // Copies the members into the controls; exec() calls it first.
    void initControls();
    // Reads the controls into the members.
    void readControls();
    void setDirText(const QString &text);
    void setDirectory(const QString &path);
    CDirListBox *dirList() const { return m_dirList; }
    CDriveComboBox *driveList() const { return m_drives; }
    QComboBox *folderBox() const { return m_folder; }
    QComboBox *favoriteBox() const { return m_favorites; }
    QComboBox *patternBox() const { return m_pattern; }
    void addCurrentToFavorites();
    void chooseFavorite(int index);

public Q_SLOTS:
    int exec() override;
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyOpenDocsState();
    void changeFolder(const QString &path);

    QComboBox *m_pattern, *m_types, *m_folder, *m_favorites, *m_case, *m_code;
    QLineEdit *m_excluded, *m_excludedDirs;
    CDirListBox *m_dirList;
    CDriveComboBox *m_drives;
    QPushButton *m_addFavorite;
    QCheckBox *m_subdir, *m_regex, *m_words, *m_width, *m_onlyName, *m_together, *m_first, *m_notMatching, *m_newView,
        *m_openedDocs, *m_openMatched;
    bool m_initialised = false;
};

// "検索中...": the pattern and the folder being searched; Esc, Enter and
// "検索中止" ask the worker to stop.
class CTermGrepDlg : public QDialog {
    Q_OBJECT
public:
    CTermGrepDlg(CGrepJob *job, QWidget *parent);
    ~CTermGrepDlg() override;
    void setPattern(const QString &text);
    // The worker's progress message: the folder, shortened to 56 characters.
    void showFolder(const QString &folder);
    QString folderText() const;

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    CGrepJob *m_job;
    QLabel *m_pattern, *m_folder;
};
