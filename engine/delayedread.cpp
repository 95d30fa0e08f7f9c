#include "engine/delayedread.h"

#include "engine/failwhole.h"

#include "engine/appservices.h"
#include "engine/chunkdecode.h"
#include "engine/editengine.h"
#include "engine/loadstate.h"
#include "engine/fileload.h"
#include "engine/guardedmap.h"
#include "engine/uithreadcall.h"

#include <QMutexLocker>
#include <QObject>

#include <climits>
#include <thread>

namespace {

QString secondsText(const char *format, const QElapsedTimer &clock)
{
    return QString::asprintf(format, double(clock.elapsed()) / 1000.0);
}

// Moves what the thread read into the engine. The thread has stopped (or
// has handed over its results and stops). Runs on the engine's thread.
void mergeInto(CEditEngine &engine, SDelayedReadParam &p, bool box)
{
    bool complete;
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        if (p.merged)
            return;
        p.merged = true;
        complete = p.converted;
    }
    for (QString &b : p.buffers)
        loadState(engine).chunkBuffers.push_back(std::move(b));
    p.buffers.clear();
    for (std::shared_ptr<const CNarrowText> &b : p.narrowBuffers)
        loadState(engine).narrowBuffers.push_back(std::move(b));
    p.narrowBuffers.clear();
    // The lines read in the background come without change marks; those
    // of the lines before them are cleared.
    const int before = engine.lineCount();
    loadState(engine).linesBeforeMerge = before;
    {
        QMutexLocker guard(&loadState(engine).lock);
        for (int line = 1; line <= before; ++line)
            engine.lineTable().setChangeMarks(line, false, false);
    }
    if (p.store && p.store->lineCount() > 0)
        engine.appendAllLines(*p.store, &p.directives);
    {
        // A first line joined to the last one before it was set anew.
        QMutexLocker guard(&loadState(engine).lock);
        if (before > 0)
            engine.lineTable().setChangeMarks(before, false, false);
    }
    if (engine.newlineCode() == NewlineUnknown)
        engine.setNewlineCode(effectiveNewlineCode(p.newlineCode));
    loadState(engine).invalidByteCount += p.invalid;
    if (p.keepForms && p.decoder)
        loadState(engine).codecForms.append(p.decoder->forms());
    p.store.reset();
    loadState(engine).delayedRead.reset();
    loadState(engine).delayedReadBusy = false;
    if (complete) {
        if (p.notify) {
            p.notify->delayedReadDone(&engine);
            p.notify->postStatusText(secondsText("遅延リード終了しました。(%6.2g sec)", p.clock));
            if (const QString hint = loadHintMessage(p.looksBinary, loadState(engine).invalidByteCount, p.code);
                !hint.isEmpty())
                p.notify->postStatusText(hint);
        }
    } else {
        // The file was not read to its end: saving this text over the file
        // would cut it. It stays read-only until the user says otherwise.
        loadState(engine).partialText = true;
        loadState(engine).partialMessage =
            p.outOfMemory ? loadOutOfMemoryMessage()
            : p.shrunk    ? fileShrankMessage()
            : p.changed   ? fileChangedMessage()
                          : QString();
        engine.setReadOnly(true);
        if (p.notify)
            p.notify->postStatusText(secondsText("遅延リードを中断しました。(%6.2g sec)", p.clock));
        // A view or the program going away says it in the status bar only:
        // a box's loop there would reach windows half destroyed. A save of
        // the partial text still says why it is refused.
        if (p.outOfMemory)
            logOutOfMemory(loadOutOfMemoryMessage());
        if (box)
            appServices().showMessage(loadState(engine).partialMessage.isEmpty() ? partialTextMessage()
                                                                                 : loadState(engine).partialMessage);
    }
}

void waitForThread(SDelayedReadParam &p)
{
    std::unique_lock<std::mutex> guard(p.mutex);
    p.finished.wait(guard, [&] { return !p.running; });
}

}  // namespace

int delayedReadThreadProc(std::shared_ptr<SDelayedReadParam> param)
{
    SDelayedReadParam &p = *param;
    if (p.notify)
        p.notify->postStatusText(QStringLiteral("遅延リード実行中..."));
    // The rest is decoded on several threads, each putting its chunk's lines
    // in a table of their own at once; the tables join one here, not on the
    // loading thread, which the merge takes over whole.
    bool aborted = false;
    bool shrunk = false;
    bool changed = false;
    qsizetype chunkInvalid = 0;
    try {
        const int fd = p.file ? p.file->handle() : -1;
        // The rest in chunks cut after line ends, of the read at once's size:
        // smaller ones would cost more page faults (a chunk's text gets
        // whole huge pages only from a few megabytes on) for no gain. The
        // progress goes in 30 steps of the bytes, told as chunks complete.
        const qint64 rest = p.restEnd - p.restStart;
        const qint64 chunkBytes = std::max<qint64>(2, p.chunkBytes);
        CChunkDecoder chunks(p.data,
                             p.restStart,
                             p.restEnd,
                             p.code,
                             chunkBytes,
                             0,
                             fd,
                             &p.abort,
                             p.decoder.get(),
                             p.file != nullptr,
                             LineFlags::Default);
        const int count = chunks.chunkCount();
        qint64 lines = 0;
        int usable = 0;
        int lastStep = 0;
        for (int i = 0; i < count; ++i) {
            // Each step first checks the stop flag and the file: an abort
            // keeps what the steps before it converted.
            if (p.abort.load()) {
                aborted = true;
                break;
            }
            if (fd >= 0 && fileShrankBelow(fd, p.restEnd)) {
                shrunk = true;
                break;
            }
            SDecodedChunk &c = chunks.wait(i);
            if (!c.decoded) {
                chunks.join();
                if (const std::exception_ptr failure = chunks.error())
                    std::rethrow_exception(failure);
                shrunk = c.shrunk;
                aborted = !shrunk;
                break;
            }
            lines += c.lineCount();
            usable = i + 1;
            const int step = int(30 * (c.to - p.restStart) / std::max<qint64>(1, rest));
            if (p.notify && step > lastStep) {
                lastStep = step;
                p.notify->postStatusText(QString::asprintf("遅延リード実行中...(%d%%)", 100 * step / 30));
            }
        }
        chunks.join();
        // The first lines and the chunks' bounds were read through the
        // mapping: a file cut short or written over since it was mapped
        // leaves a text that must not go back over it.
        if (!aborted && !shrunk && p.mapping && p.mapping->damaged()) {
            shrunk = p.mapping->shrank();
            changed = !shrunk;
        }
        if (aborted && p.abandon.load())
            usable = 0;
        // The lines come without change marks (the merge clears those of
        // the lines before them), and the directive index comes along from
        // the workers.
        p.store = std::make_unique<CLineMgrImpl>(1);
        p.buffers.reserve(size_t(usable));
        qint32 first = 0;
        for (int i = 0; i < usable; ++i) {
            SDecodedChunk &c = chunks.wait(i);
            if (p.newlineCode == NewlineUnknown)
                p.newlineCode = newlineCodeOfFirstLine(c.text);
            for (const qint32 d : c.directives)
                p.directives.push_back(first + d);
            first += qint32(c.lineCount());
            chunkInvalid += c.invalid;
            if (p.keepForms && !c.forms.isEmpty())
                p.decoder->forms().append(c.forms);
        }
        if (lines > 0 && lines < INT_MAX / 2)
            chunks.fillRecords(usable, *p.store, LineFlags::Default);
        for (int i = 0; i < usable; ++i) {
            SDecodedChunk &c = chunks.wait(i);
            if (!c.text.isEmpty())
                p.buffers.push_back(std::move(c.text));
            if (c.narrow)
                p.narrowBuffers.push_back(std::move(c.narrow));
        }
    } catch (...) {
        // Memory ran out (or no thread could start): the text keeps what
        // was read before the rest, marked as cut short.
        p.outOfMemory = true;
        shrunk = false;
        changed = false;
        p.store.reset();
        p.buffers.clear();
        p.narrowBuffers.clear();
        p.directives.clear();
        chunkInvalid = 0;
    }
    p.invalid = p.decoder->invalidCount() + chunkInvalid;
    p.mapping.reset();
    if (p.file)
        p.file->close();
    p.ownedBytes = QByteArray();
    p.data = nullptr;
    p.converted = !aborted && !shrunk && !changed && !p.outOfMemory;
    p.shrunk = shrunk;
    p.changed = changed;
    if (!aborted && p.notify) {
        std::shared_ptr<SDelayedReadParam> keep = param;
        p.notify->postMerge([keep] {
            CEditEngine *engine;
            {
                std::lock_guard<std::mutex> guard(keep->mutex);
                engine = keep->merged ? nullptr : keep->engine;
            }
            if (!engine)
                return;
            waitForThread(*keep);
            mergeInto(*engine, *keep, true);
        });
    }
    {
        std::lock_guard<std::mutex> guard(p.mutex);
        p.running = false;
    }
    p.finished.notify_all();
    return 0;
}

void startDelayedRead(std::shared_ptr<SDelayedReadParam> param)
{
    // The thread and the decoding workers it starts run at the priority of
    // the thread that started the load, as the workers of a read at once do:
    // the user-interface thread, which sleeps while they work, still gets
    // its turn as soon as it wakes. A lower priority (nice 5 did) let other
    // programs on a busy machine stretch the read one and a half to two times.
    std::thread([param]() mutable { delayedReadThreadProc(std::move(param)); }).detach();
}

CQueuedDelayedReadNotify::CQueuedDelayedReadNotify(QObject *context, std::function<void(const QString &)> status,
                                                   std::function<void(CEditEngine *)> done)
    : m_context(context), m_status(std::move(status)), m_done(std::move(done))
{
}

void CQueuedDelayedReadNotify::postStatusText(const QString &text)
{
    if (!m_status)
        return;
    postTo(m_context, [f = m_status, text] { f(text); });
}

void CQueuedDelayedReadNotify::postMerge(std::function<void()> merge)
{
    postTo(m_context, std::move(merge));
}

void CQueuedDelayedReadNotify::delayedReadDone(CEditEngine *engine)
{
    if (m_done)
        m_done(engine);
}

void CEditEngine::doAbortDelayedRead(bool box)
{
    std::shared_ptr<SDelayedReadParam> job = m_load.delayedRead;
    if (!job)
        return;
    m_load.delayedReadAbort = true;
    job->abort = true;
    waitForThread(*job);
    mergeInto(*this, *job, box);
}

void CEditEngine::doFinishDelayedRead()
{
    std::shared_ptr<SDelayedReadParam> job = m_load.delayedRead;
    if (!job)
        return;
    waitForThread(*job);
    mergeInto(*this, *job, true);
}

void CEditEngine::doAbandonDelayedRead()
{
    if (!m_load.delayedRead)
        return;
    m_load.delayedReadAbort = true;
    doDiscardDelayedRead();
    // Only the first lines are there: no save may put them over the file.
    m_load.partialText = true;
    setReadOnly(true);
}

void CEditEngine::doDiscardDelayedRead()
{
    std::shared_ptr<SDelayedReadParam> job = m_load.delayedRead;
    if (!job)
        return;
    job->abandon = true;
    job->abort = true;
    waitForThread(*job);
    {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->merged = true;
        job->engine = nullptr;
    }
    job->buffers.clear();
    job->narrowBuffers.clear();
    job->store.reset();
    m_load.delayedRead.reset();
    m_load.delayedReadBusy = false;
}

// ---- the file side of the engine: the background read ----

void CEngineIO::abortDelayedRead()
{
    static_cast<CEditEngine &>(*this).doAbortDelayedRead(true);
}

void CEngineIO::abortDelayedReadQuietly()
{
    static_cast<CEditEngine &>(*this).doAbortDelayedRead(false);
}

void CEngineIO::finishDelayedRead()
{
    static_cast<CEditEngine &>(*this).doFinishDelayedRead();
}

void CEngineIO::abandonDelayedRead()
{
    static_cast<CEditEngine &>(*this).doAbandonDelayedRead();
}

void CEngineIO::discardDelayedRead()
{
    static_cast<CEditEngine &>(*this).doDiscardDelayedRead();
}

bool CEngineIO::isDelayedReadRunning() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).delayedReadBusy.load();
}

int CEngineIO::linesBeforeDelayedMerge() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).linesBeforeMerge;
}

bool CEngineIO::noDelayedRead() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).noDelayedRead;
}

void CEngineIO::setNoDelayedRead(bool on)
{
    loadState(static_cast<CEditEngine &>(*this)).noDelayedRead = on;
}

void CEngineIO::setDelayedReadBusy(bool on)
{
    loadState(static_cast<CEditEngine &>(*this)).delayedReadBusy = on;
}

const std::atomic<bool> &CEngineIO::delayedReadAbortFlag() const
{
    return loadState(static_cast<const CEditEngine &>(*this)).delayedReadAbort;
}
