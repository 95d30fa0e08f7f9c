#pragma once
// The file side of an engine: loading a file, an address or bytes into it,
// the background read of a large file, saving, and what the last load found
// (the code it read in, a remote document, an incomplete text). CEditEngine
// derives from it and keeps the load state; engineIO() hands it out to code
// that holds an engine without seeing its definition.

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

class CEditEngine;
class IDelayedReadNotify;
class QDateTime;
struct SSaveOptions;

class CEngineIO {
public:
    CEngineIO(const CEngineIO &) = delete;
    CEngineIO &operator=(const CEngineIO &) = delete;

    // ---- loading (engine/fileload.cpp, engine/delayedread.cpp) ----
    // Reads a local file or an http(s) address into the engine after `line`
    // (0 = at the start). code 0 or 255 detects the code. With a notify
    // target a large file shows its first lines at once and the rest is read
    // in the background; null reads everything now.
    bool loadFile(IDelayedReadNotify *notify, int line, const QString &path, int code, bool keepFileInfo);
    bool loadFromMemory(IDelayedReadNotify *notify, int line, const char *first, qint64 size, int code,
                        bool keepFileInfo, const QDateTime *lastWrite);
    // Empties the engine (stopping a background read first) and loads the file.
    bool resetAndLoad(IDelayedReadNotify *notify, const QString &path, int code);
    // Stops a background read and waits for it; what was read so far stays
    // and the text is marked partial.
    void abortDelayedRead();
    // The same, but a partial text is told in the status bar only, never in
    // a box: for a view being destroyed, whose caller may be tearing windows
    // down.
    void abortDelayedReadQuietly();
    // Lets a background read finish and merges its text now.
    void finishDelayedRead();
    // Stops a background read and drops what it read (the text is about to
    // be replaced or the engine destroyed).
    void discardDelayedRead();
    // Stops a background read at once and drops what it read: the text
    // keeps its first lines only, marked partial and read-only as after an
    // abort, with no box (the program is ending; nothing of a read is
    // unsaved).
    void abandonDelayedRead();
    bool isDelayedReadRunning() const;
    // The number of lines the text had before the last background read
    // added its lines (0: no read has merged).
    int linesBeforeDelayedMerge() const;
    bool refreshReadOnlyFromFile(const QString &path);
    // The user accepted that a partly read text may be saved over the file.
    void confirmPartialText();
    // The next load reads everything at once (no background read).
    bool noDelayedRead() const;
    void setNoDelayedRead(bool on);
    // Marks a background read as running or done without a reader (a test
    // stands in for one).
    void setDelayedReadBusy(bool on);
    // Set by the background reader when it is told to stop.
    const std::atomic<bool> &delayedReadAbortFlag() const;

    // ---- saving (engine/filesave.cpp) ----
    bool saveFile(int first, int end, const QString &path, bool markSaved, const QString &comment = QString(),
                  const SSaveOptions *options = nullptr);
    bool saveWholeFile(const QString &path, bool markSaved, const QString &comment = QString(),
                       const SSaveOptions *options = nullptr);
    // Saves the whole text as saveWholeFile does, but returns once the save
    // has begun (false, with lastSaveError, when it cannot begin): the file
    // is opened, the text encoded and written, the file put in place and its
    // generation backup handed over on a thread of its own (a file that
    // cannot be opened is reported as a failed write is), and the window
    // runs on meanwhile. The save first takes a copy of the lines on its thread
    // (their characters shared, not copied); a change made before that
    // waits for the copy, any later one goes on at once. The file holds
    // exactly the text at the call; a change made meanwhile leaves the text
    // modified, and the undo step back to the saved text clears that.
    // `report` is called on this thread with the result once the file is on
    // the disk or the save failed (lastSaveError says why); characters the
    // code cannot hold are asked about then. Another save, a load and the
    // engine's end wait for it first. Off the user-interface thread, or without an
    // application, the save is made at once.
    bool startSaveWholeFile(const QString &path, bool markSaved, const QString &comment, const SSaveOptions *options,
                            std::function<void(bool ok)> report);
    // A save begun by startSaveWholeFile is still writing.
    bool backgroundSaveRunning() const;
    // Waits for a background save (the window paints meanwhile) and takes
    // its result now; its report is called.
    void finishBackgroundSave();
    // Whether a save keeps the file open afterwards.
    void setKeepFileOpen(bool on);
    // The file the engine keeps open since its load or save.
    bool holdsOpenFile() const;

    // ---- what the last load found ----
    // Read from an http(s) address.
    bool remoteDocument() const;
    // A background read was stopped: the text is incomplete.
    bool partialText() const;
    // The code the text was read in (kept bytes belong to it).
    quint8 sourceCharCode() const;
    void setSourceCharCode(quint8 code);
    // Bytes of the last load kept as U+DC00 + byte.
    qint64 invalidByteCount() const;

protected:
    CEngineIO() = default;
    ~CEngineIO() = default;
};

// The file side of an engine (engine/editengine.cpp).
CEngineIO &engineIO(CEditEngine &engine);
const CEngineIO &engineIO(const CEditEngine &engine);
