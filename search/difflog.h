#pragma once
// Reading generation-backup logs ("diff logs"): a UTF-16LE text file that
// starts with "# diffLog ver 0.3 charset=UTF16", then one block per revision,
// oldest first (a header "# <yyyy/mm/dd hh:mm:ss> <number>", "## " comment
// lines, "# Tag=" lines and the normal-diff hunks that turn the next revision
// back into this one), then "# latest" and the newest text whole.
//
// Rebuilding an older revision starts from the newest text and applies the
// blocks of the newer revisions one after another, newest first.

#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

class CDiffLogHunks;
class CDiffLogLines;
class CEditEngine;

// One revision header of a log.
struct SDiffLogHeader {
    int lineIndex = 0;  // index of the header line in the log's lines
    QString date;       // "yyyy/mm/dd hh:mm:ss" (19 units)
    QString number;     // "1.6"; empty in old (0.2) logs
    // Texts after "# Tag=" of the revision's tag lines. A tag written with a
    // new revision stands in double quotes, one added later without; both
    // are kept here without them so that either is found the same way.
    QStringList tags;
    // The text of the revision's last "## " line, trimmed.
    QString comment;
};

// A log read into memory: its lines with their own line ends.
class CDiffLogReader {
public:
    // False when the file cannot be read or does not begin with "# diffLog".
    bool open(const QString &logPath);
    // The same for text already in memory (tests, callers holding the file).
    bool openText(const QString &text);

    const std::vector<SDiffLogHeader> &headers() const { return m_headers; }
    // The log's lines with their own line ends.
    const QStringList &lines() const { return m_lines; }
    bool isOldFormat() const { return m_oldFormat; }
    // The newest text (every line after "# latest"), line ends kept.
    QStringList newestLines() const;

    // Applies the hunks of the block that begins after line `from` to
    // `lines` (the text of the next revision, becoming this one). Returns
    // false when the block runs to the end of the log without a following
    // header or "# latest".
    bool applyRevisionHunks(QStringList &lines, int from) const;

    // Rebuilds the revision whose header is headers()[index] by applying the
    // blocks of every later revision to the newest text.
    bool rebuild(int index, QStringList &lines) const;

private:
    QStringList m_lines;
    std::vector<SDiffLogHeader> m_headers;
    int m_latest = -1;  // index of the "# latest" line, -1 when missing
    bool m_oldFormat = false;
};

enum class EDiffLogState { Ok, Unreadable, NotALog, OldFormat };
// The revisions of a log, oldest first; nothing unless Ok.
EDiffLogState readLogRevisions(const QString &logPath, std::vector<SDiffLogHeader> &revisions);

// Compares two revision numbers part by part as numbers ("1.10" > "1.9").
int compareRevisionNumbers(const QString &a, const QString &b);

// Loads into `engine` the revision selected by date (the oldest revision
// dated at or after `date`) or by number (the oldest revision numbered at or
// above `number`); an empty selector is not used. With no revision selected
// besides the newest, the engine holds the newest text.
bool loadRevisionText(CEditEngine &engine, const QString &logPath, const QString &date, const QString &number);

// Loads into `engine` the revision current at a date (byDate: the last one
// dated at or before `dateOrTag`, the oldest when none is) or the revision
// carrying the tag `dateOrTag`. `revisionDate` receives its date. False when
// nothing is selected, when the newest revision itself is the one current at
// the date (there is nothing older to restore), or the log cannot be read.
bool loadRevisionAsOf(CEditEngine &engine, const QString &logPath, bool byDate, const QString &dateOrTag,
                      QString &revisionDate);

// Replaces the whole text of `engine` with `lines` (line ends kept), without
// touching its undo history. For fresh engines that receive a rebuilt text.
void fillEngineWithLines(CEditEngine &engine, const QStringList &lines);

// ---- writing ----

class QDate;
class QDateTime;

// Reads a log file's text (UTF-16LE); false when it cannot be read.
bool readDiffLogText(const QString &logPath, QString &text);
// Writes text as UTF-16LE into a new file; false on any failure.
bool writeDiffLogText(const QString &path, const QString &text);

// A revision being added to a log. prepare() writes the new log into
// "<log>.tmp" and leaves the log itself alone; commit() puts it in place
// (a file at the log path that is not a log is first kept under a free
// ".bak" name), discard() removes it. A destroyed write that was not
// committed is discarded.
class CDiffLogWrite {
public:
    CDiffLogWrite() = default;
    ~CDiffLogWrite();
    CDiffLogWrite(const CDiffLogWrite &) = delete;
    CDiffLogWrite &operator=(const CDiffLogWrite &) = delete;

    // The new text is lines first..last of the engine. False when nothing is
    // to be written (no difference, no comment or tag) or on failure (error()
    // is then set).
    bool prepare(const CEditEngine &engine, const QString &logPath, int first, int last, const QString &docPath,
                 const QDateTime &time, const QString &comment, const QString &tag);
    bool commit();
    void discard();
    const QString &error() const { return m_error; }
    // While the flag is set, prepare() stops writing and fails.
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

private:
    // Writes the new log: the head (the older revisions read again from
    // `log`, up to `headLimit` units; a new log's first line when null) and
    // `headTail` after it, the hunks that close the last revision, the new
    // revision's header and the newest text.
    bool finishPrepare(CDiffLogLines *log, qsizetype headLimit, const QString &headTail, const CDiffLogHunks *hunks,
                       const QString &header, const CEditEngine &latest);

    QString m_logPath;
    QString m_tmpPath;
    bool m_notALog = false;
    bool m_pending = false;
    QString m_error;
    const std::atomic<bool> *m_cancel = nullptr;
};

// prepare() and commit() at once.
bool writeDiffLog(const CEditEngine &engine, const QString &logPath, int first, int last, const QString &docPath,
                  const QDateTime &time, const QString &comment, const QString &tag);
// A revision of the file as it is on disk (code detected), dated with its
// modification time; false when the file cannot be read.
bool backupFileRevision(const QString &docPath, const QString &logPath, const QString &tag);

// The revision number after `last` ("1.9" → "1.10"; empty → "1.1").
QString nextRevisionNumber(const QString &last);
// The date of a new revision: the later of `time` and one second after
// `lastDate` ("yyyy/MM/dd HH:mm:ss"; an unreadable one is ignored).
QString nextRevisionDate(const QDateTime &time, const QString &lastDate);

// Removes the revision with that date (neither the oldest nor the newest).
bool deleteRevision(const QString &logPath, const QString &date);
bool deleteOldestRevision(const QString &logPath);

// Rows "yyyy/mm/dd hh:mm:ss name" (with the revision number in front and
// comments and tags after tabs) of the revisions dated from..to (days,
// "yyyy/MM/dd", inclusive); false when the log cannot be read or is not one.
bool listRevisionsInRange(QStringList &rows, const QString &from, const QString &to, const QString &logPath,
                          const QString &fileName);
// Over every "*.<ext>" file of a folder, rows sorted by their text from
// column 8 on.
void listDirectoryRevisions(QStringList &rows, const QString &from, const QString &to, const QString &folder,
                            const QString &ext);
// The history listing of the logs in a folder with revisions dated in the
// last `days` days up to `today` (2 days for 0 or less): a heading line and
// one line per revision.
QString diffLogHistoryText(const QString &folder, const QString &ext, const QDate &today, int days);
// One label ("%-8s%s" of number and date) per line of the newest text: the
// revision that last brought the line in.
bool collectLineRevisions(const QString &logPath, QStringList &labels, QStringList &newestLines);

// Installs the saver's generation-backup steps: a save that keeps a backup
// writes its revision after the file was written, on the backup thread (see
// setGenerationBackupTask), or, where the old file cannot be kept aside,
// prepares it before the file is written and puts it in place only after
// the file was. A failed backup never fails the save and is shown in the
// status bar. Reading or changing a log first waits for the backups queued
// before.
void installDiffLogBackupWriter();
// The step that writes a backup after its save, on the backup thread: the
// revision a backup before the save would have written, from the saved lines
// and the kept old file; a failure goes to the status bar.
struct SGenerationBackupJob;
void writeGenerationBackupAfterSave(const SGenerationBackupJob &job, const std::atomic<bool> &cancel);
