#pragma once
// Grep: one search pattern over a folder tree (or over copies of the open
// documents' lines), each matching line written to the grep output as a
// reference "path(line):text". A run goes on in one worker thread at idle
// priority; the worker reads files through one reader, touches no window and
// no document, and reaches the user-interface thread only through IGrepHost
// (the main frame's messages) and its output (search/grepoutput.h).
//
// Contract of the walk (Linux): a folder's entries in name order (code-unit
// order), pattern by pattern of the file types, then its subfolders depth
// first; "*" and "*.*" match every name, dotless ones too; symbolic links are
// never followed and only regular files are opened, so a link loop cannot make
// the walk endless and a FIFO or device never blocks the worker.
//
// Results never depend on the reader's block size: blocks are cut after the
// last line end (UTF-16 line ends only at even offsets), and a line longer
// than the block doubles the block until it fits.

#include "engine/charcode.h"
#include "search/searchpattern.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

class CGrepOutput;

// What the worker asks of the user-interface thread.
class IGrepHost {
public:
    virtual ~IGrepHost() = default;
    // The progress dialog shows the folder being entered.
    virtual void grepProgress(const QString &folder) = 0;
    // Opens (or activates) a file with a result; returns when it is open.
    virtual void grepOpenDocument(const QString &path) = 0;
    // The worker ends: close the progress dialog when it still exists.
    virtual void grepCloseProgress() = 0;
    // Posted last: the run's completion handler runs on the user-interface thread.
    virtual void grepDone() = 0;
};

// The settings a run reads, copied on the user-interface thread at its start.
struct SGrepOptions {
    bool subfolders = true;         // grepSubdir
    bool onlyFileName = false;      // grepOnlyFileName
    bool fileNameTogether = false;  // grepFileNameTogether
    bool openMatchedFiles = false;  // openMatchedFiles
    bool ansiKanaSjis = false;      // ANSIKanaSJIS (detection)
    int charCode = 0;               // grepCharCode 0-6
    QString excludedFolders;        // noGrepDir
};

// The lines of one open document, copied before the worker starts.
struct SGrepDocument {
    QString name;       // the path, or "* " and the title
    QStringList lines;  // each with its own line end
};

// A plain pattern's bytes in each character code whose files grep searches
// in their own bytes (see grepFile); made once per pattern.
struct SGrepNeedles {
    QString pattern;
    uint32_t flags = 0;
    bool ready = false;
    QByteArray bytes[7];
    bool usable[7] = {};
    int rare1[7] = {};  // the offsets of two of its rarest bytes
    int rare2[7] = {};
};

class CGrepJob {
public:
    std::atomic<bool> busy{false};
    bool openDocumentsOnly = false;
    bool printNotMatching = false;
    bool firstMatchOnly = false;
    std::atomic<bool> workerRunning{false};
    std::atomic<bool> dialogGone{false};
    std::atomic<bool> abortRequested{false};
    QString pattern;
    QString folder;
    QString fileTypes;
    QString excludedTypes;
    QString lastFile;
    int matchCount = 0;
    QStringList extensions;
    // Folders and files that could not be opened or read, in the order met
    // (named in the summary).
    QStringList unreadable;
    // The file being searched is binary from the line being searched on
    // (judged as it is read, see firstBinaryByte): its results from there
    // are one "Binary file … matches" line, and its search ends there.
    bool binaryFile = false;
    bool binaryReported = false;
    CSearchPattern searchPattern;
    int compileFlags = 0;
    qint64 startTime = 0;

    SGrepOptions options;
    std::vector<SGrepDocument> documents;
    IGrepHost *host = nullptr;
    CGrepOutput *output = nullptr;  // null: grepResults
    int blockSize = 1 << 18;        // the reader's first capacity in bytes (a large file: fewer reads)
    // Plain patterns are looked for in the bytes of Shift_JIS, EUC-JP and
    // UTF-8 files before any decoding, where that finds the same lines; off,
    // every block is decoded first (tests compare the two).
    bool scanBytes = true;
    SGrepNeedles needles;

    // Appends text to the output after the results gathered so far.
    void queue(const QString &text) const;
    // Results are gathered here and reach the output a file at a time.
    mutable QString pending;
    // While set, results stay in pending however many there are (the file's
    // character code is not known yet: they may be taken back).
    bool holdOutput = false;
    void flushOutput() const;
};

// Bytes whose growth does not clear them (blocks are read over them at once).
class CByteBlock {
public:
    char *data() { return m_data.get(); }
    const char *data() const { return m_data.get(); }
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    // Keeps the first bytes; new ones are left as they are.
    void resize(int n);
    void eraseFront(int n);
    char back() const { return m_data[size_t(m_size - 1)]; }
    void popBack() { --m_size; }

private:
    std::unique_ptr<char[]> m_data;
    int m_size = 0;
    int m_allocated = 0;
};

// Reads one file in blocks that keep the bytes after the last line end for
// the next read. Its capacity only grows.
class CGrepFileReader {
public:
    explicit CGrepFileReader(int capacity = 4096);
    ~CGrepFileReader();
    // Opens a regular file without blocking; false for anything else.
    bool open(const QString &path);
    // The same for a name in an open folder (a link is not followed).
    bool openAt(int folderFd, const char *name);
    void close();
    // Reads behind the first kept bytes of the buffer: false on a read error.
    bool read(int kept);
    const char *data() const { return buffer.data(); }
    int size() const { return buffer.size(); }
    void grow() { capacity *= 2; }
    // Drops the first n bytes (the searched part).
    void consume(int n);
    // Reads the open file again from its first byte; false when it cannot.
    bool rewind();
    // The offset in the file of the buffer's first byte.
    qint64 bufferOffset() const { return offset - buffer.size() - (endMarkDropped ? 1 : 0); }

    int fd = -1;
    bool atEnd = false;
    // The last read dropped the file's final 0x1A (it is still in memory just
    // after the data, for character-code detection).
    bool endMarkDropped = false;
    qint64 fileSize = 0;  // when the file was opened
    qint64 offset = 0;    // bytes read so far
    int capacity;
    CByteBlock buffer;
    std::vector<char> head;  // the bytes character-code detection looks at
};

// The offset just after the last line end of a block in the given character
// code (UTF-16 units at even offsets only), or 0 when the block has none. A CR
// that is the block's last unit does not count when more may follow (it may
// be the first half of a CR LF).
int lastLineBoundary(const char *data, int length, int code, bool atEnd);

// The offset of the first byte of [data, data + length) that no text in the
// given code holds, or -1: a NUL byte in a byte code; in UTF-16 (units at
// even offsets) a NUL or a control unit other than the tab, the line and page
// ends, the escape and the end-of-file mark. A file with a byte-order mark is
// text whatever it holds; any other file is binary from the line that holds
// such a byte on.
int firstBinaryByte(const char *data, int length, int code);
// Whether bytes that begin a file are binary by that rule.
bool looksBinary(const char *head, int length, int code, int bomLength);
// The code the text among a binary file's first bytes (up to 128 KB of
// them) reads in: the one their statistics decide on without their NUL bytes (runs of which would
// make them UTF-16; decidedCharCode) when that code reads them without a
// fault; else UTF-8, in which no other byte joins an ASCII one (so ASCII
// words are found among any bytes), also when the statistics decide
// nothing.
int binaryTextCode(const char *head, int n);
// The code the text of a file's first bytes reads in, for showing them: the
// detected code, or binaryTextCode when they look binary in it.
int dataTextCode(const char *head, int n, const SCharCodeDetectSettings &detect);

// A literal that every match of a regular expression holds (of several, the
// one with the rarest character), each match inside one line, so that a file's bytes can be searched for it before
// anything is decoded; empty when the expression has none or is not plain
// enough to tell (anything but literal characters, groups of alternatives,
// bracket sets of letters, digits and "_", and repeats).
QString grepRequiredLiteral(const QString &pattern);

// What a run starts from (the user-interface thread fills it in).
struct SGrepStart {
    QString pattern;
    QString folder;
    QString fileTypes;
    QString excludedTypes;
    bool openDocumentsOnly = false;
    bool printNotMatching = false;  // grepPrNotMatchLine
    bool firstMatchOnly = false;    // grepPrFirstMatched
    uint32_t flags = 0;             // the search pattern's flags word
};

// Readies the job for a run: false (nothing changes) while a run is going on
// or for an empty pattern; false with error set when the pattern does not
// compile ("\r\n" ended, for the output). Sets busy on success.
bool prepareGrepRun(CGrepJob &job, const SGrepStart &start, QString &error);
// The header and summary lines of a run.
QString grepHeaderText(const CGrepJob &job);
QString grepSummaryText(const CGrepJob &job, double seconds);

// A folder open for the walk: files and subfolders are opened relative to
// its descriptor, and its regular files and folders (links and other kinds
// left out) are listed once, each list in name order.
struct SGrepFolder {
    struct SEntry {
        QString name;
        QByteArray native;
    };
    QString path;    // as given
    QString prefix;  // path (without a final separator) and "/"; the root "/" alone
    int fd = -1;
    std::vector<SEntry> files;
    std::vector<SEntry> folders;
    bool listed = true;  // false when open but its entries could not be read

    SGrepFolder() = default;
    SGrepFolder(const SGrepFolder &) = delete;
    SGrepFolder &operator=(const SGrepFolder &) = delete;
    ~SGrepFolder();
    // Opens native (relative to parentFd) as the folder path names; false
    // (and no entries) when it cannot be opened.
    bool open(int parentFd, const QByteArray &native, const QString &path, bool followLink);
};

// A folder by its path (parentFd < 0; a link is followed) or by its name in
// an open folder (never through a link).
int grepFolder(CGrepJob &job, const QString &path, CGrepFileReader &reader, int depth = 0, int parentFd = -1,
               const QByteArray &name = QByteArray());
int grepFolderPattern(CGrepJob &job, const SGrepFolder &folder, const QString *pattern, CGrepFileReader &reader,
                      int depth);
// A file by its path, or by its name in the open folder folderFd.
int grepFile(CGrepJob &job, const QString &path, CGrepFileReader &reader, int folderFd = -1,
             const QByteArray &name = QByteArray());
// The worker's half of the open-documents mode: searches the copied lines.
int grepDocuments(CGrepJob &job);
void outputGrepMatch(CGrepJob &job, const QString &name, int line, const QChar *text, int length);
// Appends text to grepOutputQueue (any thread).
void queueGrepOutput(const QString &text);
// The worker's entry point: searches, then tells the host.
void grepThreadProc(CGrepJob *job);

// The name of a grepCharCode value ("自動", "SJIS", ...).
QString grepCharCodeName(int code);
// File-type presets: false for the group "*.*"; else true (out = group) when
// a ";"-separated pattern of the group matches the name.
bool extGroupMatches(QString &out, const QString &name, const QString &group);
// The first ","-separated group of extList that matches the file's name; out
// is left unchanged when none does.
bool grepExtGroupFor(QString &out, const QString &path, const QString &extList);
// A file-type pattern: "*" and "*.*" match every name.
bool grepNameMatches(const QString &name, const QString &pattern);
