#pragma once
// The online services in the running editor: the information check and the
// start page, the message board, the tips and the questionnaires, the
// release check and the update to a named build, and the services' web
// pages. COnlineServices keeps their state and runs their commands; what it
// needs of the application is IOnlineHost, which the application implements.

#include "online/autoupdate.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CCommandMap;
class CGlobalValues;
class CInfoCheck;
class QWidget;

class IOnlineHost {
public:
    virtual ~IOnlineHost() = default;
    // The main window: the dialogs' parent (null before it exists).
    virtual QWidget *onlineWindow() const = 0;
    virtual CGlobalValues *onlineSettings() const = 0;
    // The program's folder with its trailing '/'.
    virtual QString onlineProgramDir() const = 0;
    // Opens a web address as a document of the editor ("openWebByZuno").
    virtual void openWebDocument(const QString &url) = 0;
    // Brings an open start page to the front; false when none is open.
    virtual bool activateStartPage() = 0;
    // Opens the start page's window.
    virtual void openStartPage() = 0;
    // Runs the main window's command once the running one returned (the
    // update's exit).
    virtual void postFrameCommand(int id) = 0;
    // Posts the automatic release check to the main window.
    virtual void postReleaseCheck() = 0;
};

class COnlineServices : public QObject {
    Q_OBJECT
public:
    explicit COnlineServices(IOnlineHost &host, QObject *parent = nullptr);

    // ---- release check, update and the services' web pages ----
    // The release check (automatic: silent unless a newer build is offered).
    void checkForNewBuild(bool automatic);
    void startReleaseCheck(bool automatic);
    // The start-up information check succeeded: a pending release check is
    // posted to the main frame.
    void onInformationCheckSucceeded();
    bool releaseCheckPending = false;

    // ---- start page and the web services' dialogs ----
    // 33685: activates the start page, or opens it once the information
    // check succeeded (starting the check first when needed).
    void OnStartPage();
    void startInfoCheck();
    CInfoCheck *infoCheck();
    // 33127: the one modeless message board (brought to the top when open).
    void OnBulletinBoard();
    QPointer<QWidget> boardDialog;
    void OnOnePointTips();  // 33220
    void OnVote();          // 33128

    void OnCheckNewBuild();  // 33372
    void upgradeToBuild();   // 33386
    void autoUpdate(const QString &candidate);
    // Opens a web page in the editor ("openWebByZuno") or the browser.
    void openUrl(const QString &url);
    void OnOpenReportPage();   // 33242
    void OnOpenLibraryPage();  // 33368

private:
    SUpdateEnvironment updateEnvironment() const;
    void openServicePage(const QString &path);
    QWidget *mainFrame() const { return m_host.onlineWindow(); }

    IOnlineHost &m_host;
    CInfoCheck *m_infoCheck = nullptr;
};

// The services' commands on the application's table: the start page, the
// board, the tips, the questionnaires, the release check, the update to a
// named build and the two web pages.
void bindOnlineCommands(CCommandMap &map, COnlineServices &services);
