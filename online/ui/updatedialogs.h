#pragma once
// The release check's dialogs: "自動更新" (a newer build is offered) and
// "指定ビルドへ自動更新" (the user names a build).

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CAutoUpdateDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 204, IDC_VERSION = 1126, IDC_DOWNLOAD_PAGE = 1125, IDC_AUTO_CHECK = 1128 };
    explicit CAutoUpdateDlg(QWidget *parent = nullptr);

    // Data exchange: the display version and the check box.
    QString version;
    int autoCheck = 0;
    // Opens the download page (the dialog stays open).
    std::function<void()> openDownloadPage;
    // The check box was clicked: sets "checkReleaseFreq" (1 or 0) and saves
    // the global settings.
    std::function<void(bool checked)> autoCheckChanged;

    int exec() override;
    QLineEdit *versionEdit() const { return m_version; }
    QCheckBox *autoCheckBox() const { return m_check; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *pageButton() const { return m_page; }

private:
    QLineEdit *m_version = nullptr;
    QCheckBox *m_check = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_page = nullptr;
};

class CUPGradeDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 208, IDC_BUILD = 1126 };
    explicit CUPGradeDlg(QWidget *parent = nullptr);

    QString build;  // data exchange of the edit
    int exec() override;
    QLineEdit *buildEdit() const { return m_edit; }

private:
    QLineEdit *m_edit = nullptr;
};
