#pragma once
// The dialogs of projects: properties, new project, the project chooser and
// the restore of member files from their generation backups.

#include <QDate>
#include <QDialog>
#include <QTime>
#include <QStringList>

#include <functional>

class CProjectDoc;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QTimeEdit;
class QLineEdit;
class QListWidget;

// The settings a project's properties and a new project share.
struct SProjectSettingsFields {
    QString extList;
    bool autoOpen = false;
    bool dispTreeAllFiles = false;
    QString todoKeyWord;
    bool autoUpdateTags = false;
    bool autoUpdateDefineList = false;
    int autoLoadVizInfo = 2;
};

class CPrjPropDlg : public QDialog {
    Q_OBJECT
public:
    // newProject adds the name, the location and the folder switch.
    explicit CPrjPropDlg(QWidget *parent = nullptr, bool newProject = false);

    void setFields(const SProjectSettingsFields &f);
    SProjectSettingsFields fields() const;
    // New project only.
    QString projectName() const;
    QString location() const;
    bool createFolder() const;
    void setLocation(const QString &location);
    void setProjectName(const QString &name);
    // The folder chooser behind 参照(&R)...; empty keeps the location.
    std::function<QString(const QString &start)> chooseFolder;
    std::function<void(const QString &text)> message;

    void accept() override;

    QLineEdit *extEdit = nullptr;
    QCheckBox *autoOpenCheck = nullptr;
    QCheckBox *treeAllCheck = nullptr;
    QLineEdit *keywordEdit = nullptr;
    QCheckBox *tagsCheck = nullptr;
    QCheckBox *defineCheck = nullptr;
    QButtonGroup *vizGroup = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *locationEdit = nullptr;
    QCheckBox *folderCheck = nullptr;
};

// Applies the dialog's fields to a project (properties).
void applyProjectSettings(CProjectDoc &doc, const SProjectSettingsFields &f);
SProjectSettingsFields projectSettingsOf(const CProjectDoc &doc);

class CSelProjectDlg : public QDialog {
    Q_OBJECT
public:
    CSelProjectDlg(const QStringList &names, QWidget *parent = nullptr);
    // The chosen row; -1 when none.
    int chosen() const { return m_chosen; }
    void accept() override;

private:
    QListWidget *m_list = nullptr;
    int m_chosen = -1;
};

// "ﾌﾟﾛｼﾞｪｸﾄ ﾒﾝﾊﾞﾌｧｲﾙ復元": the generation to restore the members to, by tag
// or by date and time. Typing a tag chooses the tag mode.
class CRestoreDlg : public QDialog {
    Q_OBJECT
public:
    enum EMode { ModeNone = -1, ModeTag = 0, ModeDate = 1 };
    explicit CRestoreDlg(QWidget *parent = nullptr);

    // The fields (set before the dialog runs, read after).
    void setFields(EMode mode, const QDate &date, const QTime &time, const QString &tag);
    EMode mode() const;
    QDate date() const;
    QTime time() const;
    QString tag() const;
    // The restore point: "yyyy/MM/dd HH:mm:ss" in date mode, else the tag.
    QString restorePoint() const;

    QDateEdit *dateEdit = nullptr;
    QTimeEdit *timeEdit = nullptr;
    QLineEdit *tagEdit = nullptr;
    QButtonGroup *modeGroup = nullptr;
};
