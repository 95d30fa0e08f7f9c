#include "engine/delayedread.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/fileload.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace {

QString secondsText(const char *format, const QElapsedTimer &clock)
{
    return QString::asprintf(format, double(clock.elapsed()) / 1000.0);
}

// Moves what the thread read into the engine. The thread has stopped (or
// has handed over its results and stops). Runs on the engine's thread.
void mergeInto(CEditEngine &engine, SDelayedReadParam &p, bool report)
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
        engine.chunkBuffers.push_back(std::move(b));
    p.buffers.clear();
    if (p.store && p.store->lineCount() > 0)
        engine.appendAllLines(*p.store);
    {
        QMutexLocker guard(&engine.lock);
        engine.lineMgr->clearChangeMarks();
    }
    if (engine.newlineCode == NewlineUnknown)
        engine.newlineCode = effectiveNewlineCode(p.newlineCode);
    engine.invalidByteCount += p.invalid;
    if (p.keepForms && p.decoder)
        engine.codecForms.append(p.decoder->forms());
    p.store.reset();
    engine.delayedRead.reset();
    engine.delayedReadBusy = false;
    if (!report)
        return;
    if (complete) {
        if (p.notify) {
            p.notify->delayedReadDone(&engine);
            p.notify->postStatusText(secondsText("遅延リード終了しました。(%6.2g sec)", p.clock));
            if (engine.invalidByteCount > 0)
                p.notify->postStatusText(invalidBytesMessage(engine.invalidByteCount, p.code));
        }
    } else {
        // The file was not read to its end: saving this text over the file
        // would cut it. It stays read-only until the user says otherwise.
        engine.partialText = true;
        engine.readOnly = true;
        if (p.notify)
            p.notify->postStatusText(secondsText("遅延リードを中断しました。(%6.2g sec)", p.clock));
        appServices().showMessage(p.shrunk ? fileShrankMessage() : partialTextMessage());
    }
}

void waitForThread(SDelayedReadParam &p)
{
    std::unique_lock<std::mutex> guard(p.mutex);
    p.finished.wait(guard, [&] { return !p.running; });
}

} // namespace

int delayedReadThreadProc(std::shared_ptr<SDelayedReadParam> param)
{
    SDelayedReadParam &p = *param;
    if (p.notify)
        p.notify->postStatusText(QStringLiteral("遅延リード実行中..."));
    // The line table is made here, not on the loading thread: for a large
    // file it is big, and the first lines must show at once.
    p.store = std::make_unique<CLineMgrImpl>(p.estimatedLines);
    SNewlineScanner scan{p.data, p.restEnd, p.code};
    const qint64 chunk = ((p.restEnd - p.restStart) / 30) & ~qint64(1);
    qint64 pos = p.restStart;
    bool aborted = false;
    bool shrunk = false;
    for (int i = 1; i <= 30; ++i) {
        if (p.abort.load()) {
            aborted = true;
            break;
        }
        // Mapped bytes beyond a file that another program has cut short
        // cannot be read; the read stops before touching them.
        if (p.file && fileShrankBelow(p.file->handle(), p.restEnd)) {
            shrunk = true;
            break;
        }
        qint64 boundary;
        if (i < 30) {
            boundary = scan.boundaryBefore(pos, p.restStart + i * chunk);
            if (boundary < 0)
                continue;
        } else {
            boundary = p.restEnd;
        }
        if (boundary > pos || i == 30) {
            QString buffer;
            p.decoder->decode(reinterpret_cast<const char *>(p.data + pos),
                              reinterpret_cast<const char *>(p.data + boundary), buffer, i == 30);
            if (buffer.capacity() > buffer.size() + buffer.size() / 4)
                buffer.squeeze();
            const QChar *t = buffer.constData();
            const QChar *end = t + buffer.size();
            while (t < end) {
                const qsizetype len = lineLengthAt(t, end);
                if (p.newlineCode == NewlineUnknown && len > 0) {
                    const QChar last = t[len - 1];
                    if (last == QLatin1Char('\n'))
                        p.newlineCode = len >= 2 && t[len - 2] == QLatin1Char('\r') ? NewlineCrLf : NewlineLf;
                    else if (last == QLatin1Char('\r'))
                        p.newlineCode = NewlineCr;
                }
                growLineTable(*p.store);
                p.store->appendChars(t, int(len));
                t += len;
            }
            if (!buffer.isEmpty())
                p.buffers.push_back(std::move(buffer));
            if (p.file)
                releaseMappedPages(p.data, pos, boundary);
            pos = boundary;
        }
        if (p.notify)
            p.notify->postStatusText(QString::asprintf("遅延リード実行中...(%d%%)", 100 * i / 30));
    }
    p.invalid = p.decoder->invalidCount();
    if (p.file) {
        p.file->unmap(const_cast<uchar *>(p.data));
        p.file->close();
    }
    p.ownedBytes = QByteArray();
    p.data = nullptr;
    p.converted = !aborted && !shrunk;
    p.shrunk = shrunk;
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
    std::thread([param]() mutable {
        // Below the user-interface thread, but not so far below that a busy
        // machine stretches the read several times over (nice 10 did; and
        // SCHED_IDLE would starve it while any other program runs).
        setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 5);
        delayedReadThreadProc(std::move(param));
    }).detach();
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
    QMetaObject::invokeMethod(m_context, [f = m_status, text] { f(text); }, Qt::QueuedConnection);
}

void CQueuedDelayedReadNotify::postMerge(std::function<void()> merge)
{
    QMetaObject::invokeMethod(m_context, [merge = std::move(merge)] { merge(); }, Qt::QueuedConnection);
}

void CQueuedDelayedReadNotify::delayedReadDone(CEditEngine *engine)
{
    if (m_done)
        m_done(engine);
}

void CEditEngine::abortDelayedRead()
{
    std::shared_ptr<SDelayedReadParam> job = delayedRead;
    if (!job)
        return;
    delayedReadAbort = true;
    job->abort = true;
    waitForThread(*job);
    mergeInto(*this, *job, true);
}

void CEditEngine::finishDelayedRead()
{
    std::shared_ptr<SDelayedReadParam> job = delayedRead;
    if (!job)
        return;
    waitForThread(*job);
    mergeInto(*this, *job, true);
}

void CEditEngine::discardDelayedRead()
{
    std::shared_ptr<SDelayedReadParam> job = delayedRead;
    if (!job)
        return;
    job->abort = true;
    waitForThread(*job);
    {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->merged = true;
        job->engine = nullptr;
    }
    job->buffers.clear();
    job->store.reset();
    delayedRead.reset();
    delayedReadBusy = false;
}
