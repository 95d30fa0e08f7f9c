#pragma once
// Loading documents into a text engine and saving them: the seams the
// loader and saver talk through (the main frame's notifications, the HTTP
// fetch, the file writer, the generation-backup writer) and the line
// splitting shared by every way of reading.

#include "engine/charcode.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class CEditEngine;
class CTextDecoder;
class QObject;

// What a load that reads in the background tells the main frame. The
// application implements it on its main window; tests fake it.
class IDelayedReadNotify {
public:
    virtual ~IDelayedReadNotify() = default;
    // A text for status pane 0. Called from the reading thread too: the
    // implementation queues the text (it is passed by value) to the
    // user-interface thread and never waits for that thread, which may be
    // waiting for the reader (abortDelayedRead, a save).
    virtual void postStatusText(const QString &text) = 0;
    // Called from the reading thread once the rest of the text is converted.
    // The implementation runs `merge` on the user-interface thread (queued,
    // not waited for). `merge` moves the text into the engine, then calls
    // delayedReadDone(); it does nothing when the engine was reset or
    // destroyed in between.
    virtual void postMerge(std::function<void()> merge) = 0;
    // On the user-interface thread after the merge: redraw every view of the
    // documents whose engine this is.
    virtual void delayedReadDone(CEditEngine *engine) = 0;
};

// The notify target as the application builds it on a QObject of the
// user-interface thread (the main frame): status texts and merges are
// queued to that object's thread, the completion is passed on.
class CQueuedDelayedReadNotify : public IDelayedReadNotify {
public:
    CQueuedDelayedReadNotify(QObject *context, std::function<void(const QString &)> status,
                             std::function<void(CEditEngine *)> done);
    void postStatusText(const QString &text) override;
    void postMerge(std::function<void()> merge) override;
    void delayedReadDone(CEditEngine *engine) override;

private:
    QObject *m_context;
    std::function<void(const QString &)> m_status;
    std::function<void(CEditEngine *)> m_done;
};

// Fetches an http or https address. The application installs a network
// implementation (engine/ui); without one remote loading fails.
class IHttpFetcher {
public:
    struct SResult {
        bool ok = false;  // status 200 and the whole body read
        int status = 0;   // HTTP status, 0 when no answer came
        QByteArray body;
        QString error;  // what went wrong, for the user
    };
    virtual ~IHttpFetcher() = default;
    virtual SResult fetch(const QString &url, int timeoutMs, qint64 maxBytes) = 0;
};
IHttpFetcher *httpFetcher();
// Installs the fetcher (null: none); the caller keeps it alive.
void setHttpFetcher(IHttpFetcher *fetcher);

// Limits of a remote load.
constexpr int kHttpTimeoutMs = 30000;
constexpr qint64 kHttpMaxBytes = qint64(256) << 20;
// The most read from a file whose size reads as 0 (a system file): the same
// bound as a remote load.
constexpr qint64 kUnsizedFileMaxBytes = kHttpMaxBytes;

// Options of one save beyond the basic arguments.
struct SSaveOptions {
    // Write even when some characters cannot be held by the target code
    // (they become '?').
    bool allowUnmappable = false;
    // Asked, when set, before such a save with the count and the message;
    // true writes anyway.
    std::function<bool(qint64 count, const QString &message)> confirmUnmappable;
};

// The file layer of a save: a temporary file in the target's folder that
// replaces the target atomically on commit, keeping its permissions, owner
// and group; where that cannot be done without changing them (or the folder
// cannot be written, or the file has other hard links) the target is
// written in place, its old contents copied aside and put back when the
// write fails. Errors carry the system's reason.
class ISaveFileWriter {
public:
    virtual ~ISaveFileWriter() = default;
    virtual bool open(const QString &path) = 0;
    virtual bool write(const char *data, qint64 size) = 0;
    virtual bool commit() = 0;  // replaces the target
    virtual void cancel() = 0;  // drops the temporary file
    virtual QString errorString() const = 0;
    // Copies n bytes of another open file from its offset off into the
    // temporary file after what was written (the kernel copies, no bytes pass
    // through the program); false when the writer cannot, and then nothing
    // was written.
    virtual bool copyFrom(int fd, qint64 off, qint64 n)
    {
        (void)fd;
        (void)off;
        (void)n;
        return false;
    }
    // Whether commit waits until the new file (and the rename) reached the
    // disk; on by default. Off, the file is written and closed as any copy
    // tool does and the system writes it back in its own time.
    virtual void setSyncOnCommit(bool sync) { (void)sync; }
    // Sends what was written to the disk now, ahead of commit (which then
    // has little left to wait for) where commit would wait for it; false,
    // with the reason in errorString, when that fails. Nothing by default.
    virtual bool syncWritten() { return true; }
    // Between open and commit: gives the file about to be replaced a second,
    // hidden name in its folder (kept receives it; empty when there is no
    // old file), so that its bytes outlive the commit. False when the writer
    // cannot (it writes in place, or the folder takes no link): the caller
    // then reads the old file before the commit. The caller removes the
    // kept name when it is done with it.
    virtual bool keepTargetAside(QString &kept)
    {
        kept.clear();
        return false;
    }
};
std::unique_ptr<ISaveFileWriter> makeSaveFileWriter();
// Replaces the writer factory (tests inject write errors); null restores it.
void setSaveFileWriterFactory(std::function<std::unique_ptr<ISaveFileWriter>()> factory);

// Checks of the standard writer that tests replace (a test run as root can
// write every folder and give files to anyone). Empty members use the system.
struct SSaveFileChecks {
    std::function<bool(const QString &folder)> folderWritable;
    // After the temporary file was given the old file's owner and group.
    std::function<bool(int tempFd, const struct stat &old)> ownerKept;
    // Called before an in-place write with the target's descriptor; true
    // makes the write fail there (after the caller may have damaged the file).
    std::function<bool(int targetFd)> failInPlaceWrite;
};
void setSaveFileChecks(SSaveFileChecks checks);

// Prepares a generation backup before a save: (engine, log path, first line,
// last line, path, time, comment) → the step that finishes it once the save
// is over, called with true when the file was written (the backup is then
// put in place) and false when the save failed (it is dropped). Null:
// nothing was prepared. None installed: no backup.
// The preparation runs on a thread of its own while the save encodes and
// writes the file: it only reads the engine (nothing changes it meanwhile,
// see setSaveWaitPump; a save in the background hands it its copy of the
// lines) and the file still holding the old text, and leaves anything it has
// to tell the user to the finishing step. That step runs on a thread of the
// save too, after the file is in place: what it tells goes to the
// user-interface thread.
using GenerationBackupFinish = std::function<void(bool saved)>;
using GenerationBackupWriter =
    std::function<GenerationBackupFinish(CEditEngine &engine, const QString &logPath, int first, int last,
                                         const QString &path, const QDateTime &time, const QString &comment)>;
void setGenerationBackupWriter(GenerationBackupWriter writer);

// A save encodes and writes the text, prepares its generation backup and
// waits for the disk on threads of its own; the calling (user-interface)
// thread waits for them and meanwhile calls the installed pump every few
// milliseconds. The pump lets the window paint and runs nothing else: no
// input, timer, queued call or request of another process, which all wait
// until the save is over. The text therefore cannot change (nor be saved
// again) while the threads read it. None installed: the caller only waits.
void setSaveWaitPump(std::function<void()> pump);

// Saves under way in this process: one that waits (from its preparation to
// its result, with the questions asked then) and one writing in the
// background until its result is taken. Read on the user-interface thread
// (the automatic save skips its turn while this is above 0).
int savesInProgress();

// ---- what a save that never ended left behind ----
// The temporary files of a save carry the id of their process (the writer's
// names: ".<name>.zn-<kind>-<pid>-XXXXXX" beside the file, or
// "zuno-<kind>-<pid>-<save>-XXXXXX" in the temporary folder). Those of a
// process that no longer runs are leftovers: the next save of the same file
// removes them before it writes (so that the file is never left with a
// second, hidden name), after writing back the old bytes of an in-place
// write that was cut off. A save in progress is also listed in the journal
// folder, when one is set, so that a later start can do the same for every
// file a dead process was saving: removeSaveLeftovers, which returns how many
// files it removed.
void setSaveJournalFolder(const QString &folder);
int removeSaveLeftovers();

// ---- generation backups after the save ----
// Where the writer can keep the old file aside, a save that keeps a backup
// reports success once its own file is written, and the backup is written
// afterwards on a thread of its own from a frozen copy of the saved lines
// (sharing their characters: later edits of the document copy what they
// change) and the kept old file, which is removed when the backup is over,
// written or not. Backups run one at a time in the order of their saves,
// so that each reads the log its predecessor wrote. A kept file is named
// ".<name>.zn-prev-<process id>-<6 characters>" beside the file; one left
// by a process that no longer runs (a crash) is removed by the next save of
// the same file: its revision is not written.
struct SGenerationBackupJob {
    std::shared_ptr<const CEditEngine> text;  // exactly the saved lines
    QString oldFile;                          // the kept old file; empty when the save created the file
    QString logPath;
    QString path;  // the saved file
    QDateTime time;
    QString comment;
};
// Writes one backup on the backup thread. `cancel` turns true when the
// application quits without waiting for it: the log must stay as it was.
// What the user has to be told goes to the user-interface thread itself.
using GenerationBackupTask = std::function<void(const SGenerationBackupJob &job, const std::atomic<bool> &cancel)>;
// None installed: backups are written before the save reports, through the
// writer of setGenerationBackupWriter.
void setGenerationBackupTask(GenerationBackupTask task);
// Backups queued or running.
int pendingGenerationBackups();
// Waits for every backup queued so far, telling the status bar and letting
// the window paint (no input runs meanwhile). Escape ends the wait early
// (false): a backup left running goes on, unless `quitting`, when it is
// cancelled and the log keeps its former content. At once on the backup
// thread itself or with nothing pending (true).
bool waitForGenerationBackups(bool quitting = false);

// The character code a load reads bytes in: `code` itself when it is a
// concrete one (bomLength receives the length of a mark it begins with), else
// the code detected from the bytes as the application's settings ask
// (followDecl: an encoding declaration on the first line decides); a text
// that fits none is read as UTF-16LE. mappedFile as for detectCharCode.
int loadCharCode(int code, const char *first, const char *last, bool followDecl, int &bomLength,
                 bool mappedFile = false);

// ---- reading a file's text without holding it ----

// The text of a file as loadFile reads it into a document without a type
// (the code detected, a byte-order mark left out, bytes that cannot be read
// kept as U+DC00 + byte, lines cut after LF, CR LF and a lone CR), handed
// out line by line from pieces of whole lines of about a megabyte: the text
// is never held whole. Each pass reads the file again from its start. For
// the side of a comparison that need not stay in memory (the file a save
// replaces).
class CFileTextReader {
public:
    CFileTextReader();
    ~CFileTextReader();
    CFileTextReader(const CFileTextReader &) = delete;
    CFileTextReader &operator=(const CFileTextReader &) = delete;

    // False where loadFile would fail, with the message it shows (a file
    // that cannot be opened, is not a regular file or is locked by another
    // program, a mapping that fails).
    bool open(const QString &path);
    // Starts a pass at the first line; false when the file is not open.
    bool rewind();
    // The next line with its line end (the last line may have none); false
    // after the last line. The view is valid until the next call. The end of
    // the first pass shows the load's hint (invalid bytes, a binary-looking
    // file) as a load does.
    bool nextLine(QStringView &line);
    // The lines of the next piece (at least one), as nextLine gives them;
    // false after the last line. Valid until the next call.
    bool nextLines(std::vector<QStringView> &lines);
    int code() const { return m_code; }

    // The bytes read from the file at a time (a longer line is read whole):
    // a piece and its decoded text stand beside the tables of the comparison
    // that reads it, so it is kept small.
    static constexpr qint64 kPieceBytes = qint64(1) << 18;

private:
    bool readPiece();
    bool readAt(qint64 pos, qint64 n, char *out);

    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_unsized;  // the whole text of a file that tells no size
    bool m_fromMemory = false;
    int m_code = 0;
    int m_bomLength = 0;
    bool m_looksBinary = false;
    bool m_hintShown = false;
    // The pass.
    std::unique_ptr<CTextDecoder> m_decoder;
    qint64 m_pos = 0;  // the byte after the pieces read
    bool m_atEnd = true;
    QByteArray m_bytes;
    QString m_text;  // the decoded piece
    qsizetype m_at = 0;
};

// ---- line splitting ----
// A line ends after LF, after CR LF, or after a CR not followed by LF,
// whatever the file's size or the path that reads it.

// Length of the line that starts at `p`, including its newline; the rest
// of the text when it holds no newline.
qsizetype lineLengthAt(const QChar *p, const QChar *end);
// The newline code the first line of a text ends with (NewlineUnknown when
// it ends with none).
quint8 newlineCodeOfFirstLine(const QString &text);

// Byte-level scanning over the undecoded file: units of one byte, or of
// two bytes for UTF-16 (code 4 little-endian, 5 big-endian).
struct SNewlineScanner {
    const uchar *data = nullptr;
    qint64 size = 0;
    int code = 0;

    int unitSize() const { return code == CharCodeUtf16Le || code == CharCodeUtf16Be ? 2 : 1; }
    // The unit at a byte position (which must hold a whole unit).
    unsigned unitAt(qint64 pos) const;
    // The position after the newline that ends the line starting at `pos`,
    // or `size` (rounded down to whole units) when none does.
    qint64 lineEnd(qint64 pos) const;
    // The position after the `count`-th line end from `pos`, or the end.
    qint64 afterLines(qint64 pos, int count, int *found = nullptr) const;
    // The last line boundary in (from, aim] (aim rounded to a unit), a CR LF
    // pair never cut; -1 when none lies there.
    qint64 boundaryBefore(qint64 from, qint64 aim) const;
};

// Whether bytes read as text in `code` (after any byte-order mark) look like
// a binary file rather than text: text never holds a NUL character, so the
// first 64 KB hold a zero byte (a zero unit in UTF-16).
bool bytesLookBinary(const char *first, const char *last, int code);
// Message texts the user sees.
QString invalidBytesMessage(qint64 count, int code);
// A file that looks binary: the hint and the way to the binary view.
QString binaryLookingMessage();
// What a load tells in the status bar: the count of invalid bytes, then the
// hint that the file looks binary; empty when there is neither.
QString loadHintMessage(bool looksBinary, qint64 invalid, int code);
QString unmappableMessage(qint64 count, int code);
// Characters the file held in two byte forms: the save writes one of them.
QString ambiguousFormsMessage(qint64 count, int code);
QString partialTextMessage();
// A FIFO, a device or a socket named as a file to open.
QString notRegularFileMessage(const QString &path);
// A document whose file another program cut short, or wrote over, while it
// was read: it keeps what was read and is write-protected.
QString fileShrankMessage();
QString fileChangedMessage();
// A reader that reads no further because the file changed as it was read.
QString fileChangedWhileReadMessage(const QString &path);
QString charCodeDisplayName(int code);
