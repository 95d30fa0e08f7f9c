#pragma once
// What is kept when the editor fails: the text of every open document, a
// line in the crash log, and the details of the failure for the crash
// dialog and its report.
//
// Two kinds of failure are caught:
// - an exception out of an event handler: the application's event guard
//   writes the crash files at once (the documents are still intact enough
//   to read), fills the dialog and ends the program;
// - a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): the handler
//   may only write, so it appends the log line and leaves a small record
//   file ("zunocrsh.rec") with the signal, the fault address, the registers
//   and the return addresses; the next start offers the dialog from it.
//
// Every file is created for the user alone (mode 0600). Texts are UTF-16LE
// without a byte-order mark.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class CEngineText;

// Names of the crash files inside the crash folder.
QString crashFileName();    // "zunocrsh.out"
QString crashLogName();     // "zunocrsh.log"
QString crashRecordName();  // "zunocrsh.rec"

// Where the crash files go: homeDir when it is an existing folder, else the
// user's own data folder (made when missing; the program's folder is shared
// by every user and seldom writable), else the user's home folder. No
// trailing separator.
QString crashFolder(const QString &homeDir, const QString &dataDir);

// One open document as the crash file writes it.
struct SCrashDocument {
    QString name;                       // its path, its title without one
    const CEngineText *text = nullptr;  // a text document's lines
    QStringList projectLines;           // a project document's file lines
    bool project = false;
};

// "■ name" CR LF, then every line led by a blank: a text document's lines
// with their own line ends, a project's lines each ended by CR LF. False
// when the file cannot be created.
bool writeCrashFile(const QString &path, const std::vector<SCrashDocument> &documents);

// "yyyy/MM/dd hh:mm:ss 4.02.001 Dev" CR LF.
QString crashLogLine(const QDateTime &localTime);
// Appends that line (UTF-16LE); false when the log cannot be opened.
bool appendCrashLogLine(const QString &path, const QDateTime &localTime);

// The name of an exception's type as the source spells it (the compiler's
// name demangled); "unknown exception" without a name.
QString demangledTypeName(const char *name);
// The return addresses of the caller's call chain as "/%x", at most 20.
QString callHistoryHere();

// The last codes of the command history, oldest first, each "%04x ".
QString formatCommandHistory(const std::vector<uint32_t> &oldestFirst);

// "major.minor.patch text" of the running system (the kernel's release and
// the distribution's name).
QString osVersionText();

// The register set of a failure, in the dialog's order after the address.
struct SCrashRegisters {
    quint64 address = 0;  // where it failed
    quint64 a = 0, b = 0, c = 0, d = 0, si = 0, di = 0, bp = 0, sp = 0;
};
QString formatCrashAddress(const SCrashRegisters &r);

// Everything the dialog shows and the report sends.
struct SCrashDetails {
    QString crashFile, logFile;
    QString exceptionCode;  // an exception's type, or a signal's number as "%08x"
    QString address;        // an exception's message, or formatCrashAddress
    QString commandHistory;
    QString osVersion;
    QString callHistory;  // return addresses as "/%x"
};

struct SCrashReportForm {
    bool sendNameMail = true;
    QString userName, userMail;
    QString osVersion;
    int executedCommands = 0;
    QString exceptionCode, address, commandHistory, description, callHistory;
};
// The report's form body: act, build, userName and userMail (only when
// sent), os, nc, ecode, adr, command, detail (only when not empty),
// funcCallHist, in that order, every value percent-encoded as UTF-8.
QByteArray buildCrashReportForm(const SCrashReportForm &form);
// The report's path on the web services' host.
QString crashReportPath();  // "/zuno/zunoCrash.php"

// ---- fatal signals ----

// Installs the handlers on an alternate stack. The record and the log go to
// `folder`; from then on the handler touches nothing else. Calling it again
// moves the files to another folder.
void installFatalSignalHandlers(const QString &folder);
// Restores the default actions.
void removeFatalSignalHandlers();
// The command history the handler copies into the record (its last 20
// codes); it must outlive the handlers. Null: none.
class CCmdHistory;
void setCrashCommandHistory(const CCmdHistory *history);

// A record left by the signal handler.
struct SCrashRecord {
    int signal = 0;
    SCrashRegisters registers;
    std::vector<quint64> returnAddresses;
    std::vector<uint32_t> commands;  // oldest first
};
// Reads a record file; false when there is none or it is not one.
bool readCrashRecord(const QString &path, SCrashRecord &out);
// The dialog's details from a record.
SCrashDetails crashDetailsFromRecord(const SCrashRecord &record);
