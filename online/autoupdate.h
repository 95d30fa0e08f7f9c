#pragma once
// The release check and the update download, decided without windows: the
// application supplies its dialogs, message boxes and the updater's start
// through IUpdateHost (tests fake it).
//
// Safety beyond the plain flow: a build goes into a URL and a file name only
// as 1 to 8 hexadecimal digits; archives are taken only from an https base
// (or a loopback http one); each archive's SHA-256 comes from the release
// reply ("sha256 = " line) or, for a build the user names, from
// "/dist4/<archive>.sha256"; without a digest nothing is downloaded, and a
// download that does not match it is deleted before the updater could see
// it. The updater checks the digest again.

#include "online/releasecheck.h"

#include <QString>
#include <QUrl>

class CWebExchange;

class IUpdateHost {
public:
    virtual ~IUpdateHost() = default;
    virtual void showMessage(const QString &text) = 0;
    // CAutoUpdateDlg with the display version; true for "自動更新(&A)".
    virtual bool askAutoUpdate(const QString &displayVersion) = 0;
    // CUPGradeDlg pre-filled with text; true for OK (text holds the entry).
    virtual bool askBuild(QString &text) = 0;
    // Starts the updater on the archive (chosenBuild: a build the user
    // named, not the release check's); true when it runs.
    virtual bool launchUpdater(const QString &archivePath, const QString &sha256, bool chosenBuild) = 0;
    // Posts the exit command, so that the updater can replace the files.
    virtual void exitForUpdate() = 0;
};

struct SUpdateEnvironment {
    QString programDir;   // the folder of the running program, no final "/"
    QString versionText;  // "4.02.001 Dev"
    int checkReleaseFreq = 1;
    qint64 maxArchiveBytes = qint64(512) * 1024 * 1024;
};

// The release check, manual or automatic.
void checkForNewBuild(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env, bool automatic);
// Command 33386: update (or downgrade) to a build the user names.
void upgradeToBuild(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env);
// Downloads, checks and hands the archive of a candidate build to the
// updater; sha256 empty fetches the build's ".sha256" file. chosenBuild: the
// user named the build (otherwise the release check found it).
void autoUpdate(CWebExchange &web, IUpdateHost &host, const SUpdateEnvironment &env, const QString &candidate,
                const QString &sha256, bool chosenBuild = false);

enum class EDownloadResult { Written, Failed, FolderNotWritable };
// GET "/dist4/" + name into dir/name (replacing it): fails on a status other
// than 200, a transport error, a body beginning with "<br", a body larger
// than maxBytes or different from its Content-Length; the partial file is
// deleted on failure.
EDownloadResult downloadUpdateArchive(CWebExchange &web, const QString &dir, const QString &name, qint64 maxBytes);

// Messages of the flow.
extern const char16_t *const kMsgServerUnreachable;
extern const char16_t *const kMsgDownloadFailed;
extern const char16_t *const kMsgUpdaterNotStarted;
extern const char16_t *const kMsgNoDigest;
extern const char16_t *const kMsgDigestMismatch;
extern const char16_t *const kMsgUntrustedBase;
extern const char16_t *const kMsgBadBuild;
extern const char16_t *const kMsgFolderNotWritable;
