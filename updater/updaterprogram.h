#pragma once
// The updater program's steps: it checks and decompresses the update
// archive the editor downloaded into its program folder, installs the files
// (see updater/updatearchive.h), removes the archive and offers to start the
// editor again.
//
// Command line: znupdate <archive.za.gz> [--sha256 <64 hex digits>]
//               [--wait-pid <pid>] [--max-mib <n>] [--chosen-build]
// The archive path comes first. The digest is required: without it, or when
// it does not match, nothing is installed. --wait-pid names the editor's
// process, which must have exited before a file is replaced; --max-mib bounds
// the decompressed size (default 512); --chosen-build says that the user
// named the build (the closing question then speaks of the chosen version,
// otherwise of the latest).
// Exit code: 0 after a successful update, 1 otherwise.

#include "updater/updatearchive.h"

#include <QString>
#include <QStringList>

class IUpdaterUi;

struct SUpdaterArguments {
    QString archivePath;
    QString sha256;
    qint64 waitPid = 0;
    qint64 maxPlainBytes = kDefaultPlainArchiveLimit;
    bool chosenBuild = false;
};
// args without the program name; false when no archive is named.
bool parseUpdaterArguments(const QStringList &args, SUpdaterArguments &out);

// The process services the updater uses (tests fake them).
class IUpdaterSystem {
public:
    virtual ~IUpdaterSystem() = default;
    virtual bool processRunning(qint64 pid) = 0;
    virtual void sleepMs(int ms) = 0;
    // Starts a program by its absolute path, without waiting for it.
    virtual bool startProgram(const QString &absolutePath) = 0;
};

class CUpdaterSystem : public IUpdaterSystem {
public:
    bool processRunning(qint64 pid) override;
    void sleepMs(int ms) override;
    bool startProgram(const QString &absolutePath) override;
};

// How long the updater waits for the editor before asking whether to wait on.
inline constexpr int kWaitForEditorMs = 30000;

int runUpdater(const QStringList &args, IUpdaterUi &ui, IUpdaterSystem &system);
