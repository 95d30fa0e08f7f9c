#pragma once
// The state of one background read: created by the loader, shared between
// the engine, the reading thread and the queued merge. The reading thread
// never touches the engine; it fills a private line table and buffers of its
// own, and the merge moves them into the engine on the user-interface
// thread (or in abortDelayedRead / finishDelayedRead, after the thread
// has stopped).

#include "engine/codec.h"
#include "engine/linemgr.h"

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CGuardedMapping;
class CNarrowText;

class CEditEngine;
class IDelayedReadNotify;

struct SDelayedReadParam {
    IDelayedReadNotify *notify = nullptr;
    std::unique_ptr<CLineMgrImpl> store;  // lines read by the thread
    int headroomLines = 0;                // room in the store for the lines the engine has
    CEditEngine *engine = nullptr;        // the engine being filled (read by the merge only)
    qint64 restStart = 0;                 // first byte not yet converted
    qint64 restEnd = 0;                   // end of the bytes
    qint64 chunkBytes = 4 << 20;          // the most bytes one worker decodes at a time
    int code = 0;
    QElapsedTimer clock;  // started with the load

    const uchar *data = nullptr;  // the bytes (mapped file or ownedBytes)
    std::unique_ptr<QFile> file;  // the file read from, closed by the thread
    std::unique_ptr<CGuardedMapping> mapping;  // of the file: data, released by the thread
    QByteArray ownedBytes;        // copy of the bytes of a load from memory
    std::unique_ptr<CTextDecoder> decoder;
    std::vector<QString> buffers;                                   // converted chunks the lines borrow from
    std::vector<std::shared_ptr<const CNarrowText>> narrowBuffers;  // the one-byte texts of some
    std::vector<qint32> directives;  // lines of the store (0-based) that are conditional directives
    quint8 newlineCode = 255;        // decided by the thread when still unknown
    qint64 invalid = 0;              // bytes kept as U+DC00 + byte
    bool keepForms = false;          // the decoder's forms go to the engine
    bool looksBinary = false;        // the hint towards the binary view follows the read

    std::atomic<bool> abort{false};
    // Set with abort when what was read is not wanted either: the thread
    // stops without putting its lines together.
    std::atomic<bool> abandon{false};
    bool converted = false;  // the whole rest was converted
    bool shrunk = false;     // stopped: the file became shorter
    bool changed = false;    // the file was written over while it was read
    bool outOfMemory = false;  // stopped: memory ran out (what was read before the rest stays)
    bool running = true;     // the thread has not finished
    bool merged = false;
    std::mutex mutex;
    std::condition_variable finished;
};

// The reading thread's body: converts the rest on several threads, posting progress.
int delayedReadThreadProc(std::shared_ptr<SDelayedReadParam> param);
// Tells the system that mapped bytes [from, to) are converted and their
// pages need not stay in memory (they are read again from the file if used).
void releaseMappedPages(const uchar *base, qint64 from, qint64 to);
// Asks for huge pages for the whole 2 MB pages inside a large buffer about
// to be filled at once (a load's text, the line table): one fault per huge
// page instead of one per small page. A kernel that gives no transparent
// huge pages on request ignores it.
void adviseHugePages(const void *data, qint64 bytes);
// True when the open file is now shorter than `size` bytes.
bool fileShrankBelow(int fd, qint64 size);
// Makes room for one more line, doubling the table when it is full.
void growLineTable(CLineMgrImpl &table);
// Starts the thread (idle priority) for a prepared parameter record.
void startDelayedRead(std::shared_ptr<SDelayedReadParam> param);
