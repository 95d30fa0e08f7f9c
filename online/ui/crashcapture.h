#pragma once
// Crash capture in the running editor: the crash files, the dialog and the
// report. The application's event guard hands a failure to handleCrash; a
// record a fatal signal left is offered by checkCrashLog. What the capture
// needs of the application is ICrashHost.

#include "online/crashreport.h"

#include <QString>

#include <atomic>
#include <vector>

class CCmdHistory;
class CGlobalValues;
class QWidget;
struct SCrashDialogValues;

class ICrashHost {
public:
    virtual ~ICrashHost() = default;
    // The open documents as the crash file writes them.
    virtual std::vector<SCrashDocument> crashDocuments() const = 0;
    // The most recent keys and commands.
    virtual CCmdHistory &crashCommandHistory() = 0;
    // The commands executed since the count was last reset (the report
    // sends it; a handled crash resets it).
    virtual int &executedCommandCount() = 0;
    virtual const CGlobalValues *crashSettings() const = 0;
    // The user's own data folder, where the crash files go when no home
    // folder is set.
    virtual QString crashDataDir() const = 0;
    // The main window: the parent of the dialog a fatal signal's record
    // brings at start-up.
    virtual QWidget *crashWindow() const = 0;
    // The crash dialog (true: the report is to be sent, values as the user
    // left them) and the crash messages; tests answer instead.
    virtual bool crashDialog(SCrashDialogValues &values, QWidget *parent) = 0;
    virtual void crashMessage(const QString &text) = 0;
};

class CCrashCapture {
public:
    explicit CCrashCapture(ICrashHost &host) : m_host(host) {}

    // Writes the crash files into the crash folder, shows the dialog, sends
    // the report when asked and resets the executed-command count.
    void handleCrash(SCrashDetails details);
    // POSTs the report to the web services' host (https, or a loopback
    // address for tests) and thanks the user; the status received (0: none).
    int sendCrashReport(const SCrashDialogValues &values);
    // At start-up (and ":crashdlg"): a record left by a fatal signal offers
    // the dialog once.
    void checkCrashLog();
    // ":crash" after its question: the marker code enters the command
    // history and an exception goes through the event guard.
    void crashByCommand();
    QString crashFolderPath() const;
    // Set once a crash was handled; the exit code the loop ends with. Tests
    // keep the loop (an ended loop stops every later nested loop).
    std::atomic<bool> crashHandled{false};
    std::atomic<bool> crashEndsEventLoop{true};
    static constexpr int kCrashExitCode = 3;

private:
    // Fills the crash dialog from the details and the stored name and mail,
    // runs it and sends the report when asked.
    void runCrashDialog(const SCrashDetails &details, QWidget *parent);

    ICrashHost &m_host;
    bool m_handlingCrash = false;
};
