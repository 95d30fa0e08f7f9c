// The running window against vim on generated files of 100,000 and
// 1,000,000 lines. Our side is the application itself (main frame, document
// manager, child frame and text view, offscreen): the file is opened as the
// user opens it and every step is typed into the text view as keys, ex
// commands on its command line. vim runs on a copy of the same file in the
// same run: `vim -es -u NONE -i NONE`, each step in its own run (after the
// steps it follows), timed by vim's own clock (reltime) around the step;
// key steps go through :normal, many rounds of them in one run. The load
// row is the whole load on both sides: ours from the open to the last line
// read, vim's from before it reads the file (--cmd) to after.
//
// The key rows also give, in the column "key>paint", the time from a key to
// the end of the text view's paint it caused, keys sent one at a time with
// the event loop's turn after each (as a user types them), and the longest
// of those times; a key that caused no paint counts to the end of its turn.
//
// The typed search line `/alpha<CR>` is timed key by key: its row is the
// handling of each key (the key event until it returns), and the paint the
// event loop then does for <CR> is the row "paint after <CR>" (vim's
// figure is its run's time per key, as for the other key steps). The line
// is typed twice: the first time in the process (its row "the first time")
// also pays for what the process does once, the first search's code read in
// from the program's file and its first allocations; the row of the second
// is the one a user types all day. The row
// after it types `/alpha` and Esc fifty times more, each key followed by
// the event loop's paint, and gives the handling of a key with the window
// thread's processor time: after each paint the key's code and data are
// fetched again from memory, most of its time on a busy machine. The row
// after that replays the same fifty rounds as vim replays them (every key
// in one turn of the event loop, as keys queue up when they come faster
// than the window paints) and is the whole replay, its paint included.
//
// For each step it prints our time, our instructions (user space, all our
// threads: the machine may be busy, the count is not), vim's time, the ratio
// (vim / ours: above 1 means faster), the longest time the window went without
// handling a 10 ms timer during the step, and the longest time it went without
// handling an update request (posted every 10 ms from a thread of the bench):
// the time it could not have painted. A save paints while it waits for its
// threads but runs no timer, so the two differ there. The key bursts (n x1000,
// the typed characters: a thousand keys sent in one turn of the event loop, as
// keys queue up when they come faster than they are handled) also give the
// longest time between two paints of the text view itself, from the first key
// to the end of the step ("view paint"). At the end: our peak RSS beside vim's
// (bench/vimrun.h: vim's own peak from /usr/bin/time) after the load,
// :%s/a/b/g and :w, and over every step; and whether the file saved after the
// substitution holds vim's bytes, as is the file saved after :g/alpha/m0 (vim
// moves the lines one at a time, at a cost that grows with the square of the
// text: its run of that row is stopped after ZN_BENCH_VIM_MOVE_LIMIT seconds,
// 120 unless set, and the row then says so). The :w row ends when the save
// reports; the row after it is the time its generation backup goes on after
// that (the peak RSS after :w includes the backup). The :w after :g/alpha/m0
// is a row of its own with its backup, its peak RSS beside vim's run of the
// move and the save (vim times its :w itself in that run; when that run is
// stopped, vim's figures are those of its save of the moved text loaded from
// a file).
//
// The rows "key>paint, search key" and "key>paint, cursor key" time a key
// to the end of the paint it caused on a full screen (the main window at
// 1280 x 1024): each character of a search pattern typed after "/" (the
// incremental search shows the matches) and the caret moved a row down and
// up, on the generated file as generated (short ASCII lines) and on one of
// 20,000 long Japanese lines (every row full of Japanese); their "ours" is
// the same mean. Goals: 2 ms on short lines, 4 ms on Japanese.
// ZN_BENCH_KEY_PAINT_ONLY set: only those rows. ZN_BENCH_SEARCH_ONLY set:
// only the load and the typed search rows, no vim (a profiler's run).
//
// Each file size runs in a process of its own, started afresh as the user
// starts the editor on a file (and as each vim run starts): what the
// allocator kept from an earlier size does not count in the later one.
//
// Usage: bench_window [lines | saves | undo ...]   (default 100000 1000000 saves)

#include "edit/viengine.h"
#include "settings/globalsettings.h"
#include "textwin/cmdlinehost.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/profile.h"
#include "view/ui/znview.h"
#include "benchtexts.h"
#include "vimrun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <ctime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Instructions retired in user space by this process and the threads it
// starts after the counter opens (-1 where the kernel does not allow it).
class CInstructionCounter {
public:
    CInstructionCounter()
    {
        perf_event_attr a{};
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof(a);
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        a.inherit = 1;
        m_fd = int(::syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~CInstructionCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    long long read() const
    {
        long long v = -1;
        if (m_fd < 0 || ::read(m_fd, &v, sizeof(v)) != sizeof(v))
            return -1;
        return v;
    }

private:
    int m_fd = -1;
};

CInstructionCounter *g_counter = nullptr;

// The processor time of the calling thread.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The longest time between two ticks since the last reset.
class CLongestGap {
public:
    void reset()
    {
        m_last = Clock::now();
        m_longest = 0;
    }
    double longestMs()
    {
        tick();
        return m_longest * 1000;
    }
    void tick()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double>(now - m_last).count());
        m_last = now;
    }

private:
    Clock::time_point m_last = Clock::now();
    double m_longest = 0;
};

// The longest stretch without a turn of the event loop, from a 10 ms timer.
class CGapMeter : public CLongestGap {
public:
    CGapMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The longest stretch in which the window could not have painted: a thread
// posts an update request (the event a widget's repaint waits for) every
// 10 ms, the probe notes when each is handled.
class CPaintProbe : public QObject, public CLongestGap {
public:
    CPaintProbe()
        : m_thread([this] {
              while (!m_stop.load()) {
                  if (!m_pending.exchange(true))
                      QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest));
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~CPaintProbe() override
    {
        m_stop = true;
        m_thread.join();
        QCoreApplication::removePostedEvents(this);
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::UpdateRequest)
            return QObject::event(e);
        tick();
        m_pending = false;
        return true;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pending{false};
    std::thread m_thread;
};

// The longest stretch between two paints of the text view itself (its
// viewport's paint events), from the start of a step to its end: a key
// burst handled in one turn of the event loop leaves the probe above
// waiting for the whole burst, whatever the view paints meanwhile. It also
// notes when the last paint ended: the paint event is handed on from the
// filter itself (the view's own handling runs inside it), so the filter
// sees its end.
class CViewPaintMeter : public QObject, public CLongestGap {
public:
    void watch(QWidget *viewport)
    {
        if (m_viewport)
            m_viewport->removeEventFilter(this);
        m_viewport = viewport;
        if (viewport)
            viewport->installEventFilter(this);
    }
    // Paints ended so far, and when the last one did.
    int paints() const { return m_paints; }
    Clock::time_point lastPaintEnd() const { return m_lastEnd; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || m_inside)
            return false;
        tick();
        m_inside = true;
        QCoreApplication::sendEvent(watched, e);
        m_inside = false;
        m_lastEnd = Clock::now();
        ++m_paints;
        return true;
    }

private:
    QPointer<QWidget> m_viewport;
    bool m_inside = false;
    int m_paints = 0;
    Clock::time_point m_lastEnd = Clock::now();
};

// Answers the document's questions without a window: saves go ahead.
class CQuietUi : public IDocUi {
public:
    EDocAnswer ask(const QString &text) override
    {
        std::fprintf(stderr, "question: %s\n", qPrintable(text));
        return EDocAnswer::No;
    }
    void message(const QString &text) override { std::fprintf(stderr, "message: %s\n", qPrintable(text)); }
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
};

// Starts the peak resident size of this process afresh (Linux: writing 5
// to clear_refs); false where the kernel does not allow it.
bool resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A size line of /proc/self/status ("VmHWM:", "VmRSS:"), in KB; -1 where
// there is none.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

// The peak resident size since the last reset, in KB.
long peakRssKb()
{
    if (const long kb = statusKb("VmHWM:"); kb >= 0)
        return kb;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct SStep {
    std::string name;
    int keys = 1;  // the step's time is also shown per key
    double ours = 0;
    long long instructions = -1;
    double gapMs = 0;
    double paintGapMs = 0;
    double viewPaintGapMs = -1;  // key bursts: between the view's own paints
    double vim = -1;
    // Keys sent one at a time, each followed by the event loop's turn: from
    // the key to the end of the view's paint it caused (-1: not measured).
    double keyToPaintMs = -1;
    double keyToPaintLongestMs = -1;
};

class CWindowBench {
public:
    CWindowBench(CZnApp &app, const QString &dir, int lines) : m_app(app), m_dir(dir), m_lines(lines) {}

    void run()
    {
        // Our :w writes our file: vim starts from copies of the text as generated.
        m_file = m_dir + QStringLiteral("/w%1.txt").arg(m_lines);
        m_source = m_dir + QStringLiteral("/source%1.txt").arg(m_lines);
        m_savedFile = m_dir + QStringLiteral("/saved%1.txt").arg(m_lines);
        m_savedMovedFile = m_dir + QStringLiteral("/savedmoved%1.txt").arg(m_lines);
        {
            // Gone before our steps: the bench's copy of the text is not the
            // editor's memory.
            const QByteArray text = makeText(m_lines);
            m_size = text.size();
            writeFile(m_file, text);
            writeFile(m_source, text);
        }
        if (qEnvironmentVariableIsSet("ZN_BENCH_SEARCH_ONLY")) {
            runOurs();
            print();
            return;
        }
        if (!qEnvironmentVariableIsSet("ZN_BENCH_KEY_PAINT_ONLY")) {
            runOurs();
            runKeyPaint();
            runVim();
            print();
        } else {
            runKeyPaint();
        }
        printKeyPaint();
    }

private:
    void type(const QString &keys)
    {
        for (QChar ch : keys) {
            if (ch == QChar(u'\r'))
                QTest::keyClick(m_view, Qt::Key_Return);
            else if (ch == QChar(u'\x1b'))
                QTest::keyClick(m_view, Qt::Key_Escape);
            else if (ch.unicode() >= 0x80)
                QTest::sendKeyEvent(QTest::Click, m_view, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            else
                QTest::keyClicks(m_view, QString(ch));
        }
    }
    // The measured key of the typed search rounds, out of line: a profiler
    // singles it out by its name (callgrind --toggle-collect='*typeMeasured*').
    __attribute__((noipa)) void typeMeasured(QChar ch) { type(QString(ch)); }
    // The keys of the typed search line `/alpha<CR>` (its rows "first" and
    // the one after), each out of line for the same reason
    // ('*typeFirstLineKey*', '*typeLineKey*').
    __attribute__((noipa)) void typeFirstLineKey(QChar ch) { type(QString(ch)); }
    __attribute__((noipa)) void typeLineKey(QChar ch) { type(QString(ch)); }
    // Runs work, then lets the window finish what it queued.
    void step(const std::string &name, int keys, const std::function<void()> &work)
    {
        SStep s;
        s.name = name;
        s.keys = keys;
        QApplication::processEvents();
        m_gaps.reset();
        m_paints.reset();
        m_viewPaints.reset();
        const long long i0 = g_counter->read();
        const auto t0 = Clock::now();
        work();
        QApplication::processEvents();
        s.ours = secondsSince(t0);
        const long long i1 = g_counter->read();
        s.instructions = (i0 >= 0 && i1 >= 0) ? i1 - i0 : -1;
        s.gapMs = m_gaps.longestMs();
        s.paintGapMs = m_paints.longestMs();
        if (keys > 1)
            s.viewPaintGapMs = m_viewPaints.longestMs();
        m_steps.push_back(s);
        std::fprintf(stderr,
                     "  %-22s %9.3f s   (peak RSS so far %ld MB, now %ld MB)\n",
                     name.c_str(),
                     s.ours,
                     peakRssKb() / 1024,
                     statusKb("VmRSS:") / 1024);
    }

    // Keys sent one at a time, each followed by the event loop's turn (as
    // a user types them): `before` unmeasured, then each key of `keys`
    // measured from the key to the end of the view's paint it caused (to
    // the end of the turn when it caused none), `rounds` times. The mean
    // and the longest go on the row named `row`.
    void keyToPaint(const std::string &row, int rounds, const QString &before, const QString &keys,
                    const QString &after = QString())
    {
        double sum = 0, longest = 0;
        int count = 0;
        QApplication::processEvents();
        for (int r = 0; r < rounds; ++r) {
            if (!before.isEmpty()) {
                type(before);
                QApplication::processEvents();
            }
            for (QChar ch : keys) {
                const int paints = m_viewPaints.paints();
                const auto t0 = Clock::now();
                type(QString(ch));
                QApplication::processEvents();
                const auto end = m_viewPaints.paints() != paints ? m_viewPaints.lastPaintEnd() : Clock::now();
                const double ms = std::chrono::duration<double, std::milli>(end - t0).count();
                sum += ms;
                longest = std::max(longest, ms);
                ++count;
            }
            if (!after.isEmpty()) {
                type(after);
                QApplication::processEvents();
            }
        }
        for (SStep &s : m_steps)
            if (s.name == row) {
                s.keyToPaintMs = count ? sum / count : -1;
                s.keyToPaintLongestMs = longest;
            }
        std::fprintf(
            stderr, "  %-22s key to paint %.3f ms, longest %.3f ms\n", row.c_str(), sum / std::max(1, count), longest);
    }

    // A typed search line, key by key: the row of the keys is the handling
    // of each key alone (the key event sent until it returns, the
    // incremental search included); what the event loop does after a key
    // (the paint, at most once a frame) is left out of it, and the one
    // after <CR> (the whole view and the overview drawn again for the new
    // pattern) is a row of its own, "paint after <CR>".
    void typedSearchStep(const QString &keys, bool first)
    {
        SStep s;
        s.name = first ? "/alpha<CR> first (per key)" : "/alpha<CR> (per key)";
        s.keys = int(keys.size());
        s.instructions = 0;
        SStep paint;
        paint.name = first ? "paint after the first <CR>" : "paint after <CR>";
        QApplication::processEvents();
        m_gaps.reset();
        m_paints.reset();
        std::string each;
        for (QChar ch : keys) {
            const long long i0 = g_counter->read();
            const auto t0 = Clock::now();
            if (first)
                typeFirstLineKey(ch);
            else
                typeLineKey(ch);
            const double key = secondsSince(t0);
            s.ours += key;
            each += " " + std::to_string(int(key * 1e6));
            const long long i1 = g_counter->read();
            s.instructions = (s.instructions >= 0 && i0 >= 0 && i1 >= 0) ? s.instructions + (i1 - i0) : -1;
            const long long p0 = g_counter->read();
            const auto t1 = Clock::now();
            QApplication::processEvents();
            paint.ours = secondsSince(t1);
            const long long p1 = g_counter->read();
            paint.instructions = (p0 >= 0 && p1 >= 0) ? p1 - p0 : -1;
        }
        s.gapMs = m_gaps.longestMs();
        s.paintGapMs = m_paints.longestMs();
        paint.gapMs = s.gapMs;
        paint.paintGapMs = s.paintGapMs;
        m_steps.push_back(s);
        m_steps.push_back(paint);
        std::fprintf(stderr, "  %-22s %9.3f us (keys:%s us)\n", s.name.c_str(), s.ours * 1e6 / s.keys, each.c_str());
        std::fprintf(stderr, "  %-22s %9.3f s\n", paint.name.c_str(), paint.ours);
    }

    // The same search line typed again and again (`/alpha` and Esc, each
    // key followed by the event loop's paint, as keys come one by one): the
    // handling of a key when typing it is what the user does all day, and
    // the processor time of the window's thread beside the wall time (the
    // machine the bench runs on may be busy).
    void typedSearchRounds(int rounds)
    {
        SStep s;
        s.name = "/alpha<Esc> again (per key)";
        const QString keys = QStringLiteral("/alpha\x1b");
        s.keys = rounds * int(keys.size());
        s.instructions = 0;
        QApplication::processEvents();
        m_gaps.reset();
        m_paints.reset();
        double cpu = 0;
        for (int r = 0; r < rounds; ++r)
            for (QChar ch : keys) {
                const long long i0 = g_counter->read();
                const double c0 = threadCpuSeconds();
                const auto t0 = Clock::now();
                typeMeasured(ch);
                s.ours += secondsSince(t0);
                cpu += threadCpuSeconds() - c0;
                const long long i1 = g_counter->read();
                s.instructions = (s.instructions >= 0 && i0 >= 0 && i1 >= 0) ? s.instructions + (i1 - i0) : -1;
                QApplication::processEvents();
            }
        s.gapMs = m_gaps.longestMs();
        s.paintGapMs = m_paints.longestMs();
        m_steps.push_back(s);
        m_roundsCpuPerKey = cpu / s.keys;
        std::fprintf(stderr,
                     "  %-22s %9.3f us (processor %.3f us)\n",
                     s.name.c_str(),
                     s.ours * 1e6 / s.keys,
                     m_roundsCpuPerKey * 1e6);
    }

    // The same rounds replayed as vim's -s replays its keys: every key of
    // the fifty rounds sent in one turn of the event loop (as keys queue up
    // when they come faster than the window paints), then the paint that
    // shows the result; the row is the whole of it, paint included, a key.
    void typedSearchReplay(int rounds)
    {
        SStep s;
        s.name = "/alpha<Esc> replayed (per key)";
        QString keys;
        for (int r = 0; r < rounds; ++r)
            keys += QStringLiteral("/alpha\x1b");
        s.keys = int(keys.size());
        QApplication::processEvents();
        m_gaps.reset();
        m_paints.reset();
        m_viewPaints.reset();
        const long long i0 = g_counter->read();
        const double c0 = threadCpuSeconds();
        const auto t0 = Clock::now();
        type(keys);
        QApplication::processEvents();
        s.ours = secondsSince(t0);
        const double cpu = threadCpuSeconds() - c0;
        const long long i1 = g_counter->read();
        s.instructions = (i0 >= 0 && i1 >= 0) ? i1 - i0 : -1;
        s.gapMs = m_gaps.longestMs();
        s.paintGapMs = m_paints.longestMs();
        s.viewPaintGapMs = m_viewPaints.longestMs();
        m_steps.push_back(s);
        std::fprintf(stderr,
                     "  %-22s %9.3f us (processor %.3f us)\n",
                     s.name.c_str(),
                     s.ours * 1e6 / s.keys,
                     cpu * 1e6 / s.keys);
    }

    void runOurs()
    {
        CDocManager *mgr = CDocManager::instance();
        CZnDoc *doc = nullptr;
        m_rssReset = resetPeakRss();
        step("load (first screen)", 1, [&] {
            doc = mgr->openPath(m_file);
            if (!doc)
                return;
            CChildFrame *frame = mgr->framesOf(doc).front();
            m_view = frame->activeView()->textView();
            m_viewPaints.watch(m_view->viewport());
            m_view->setFocus();
            m_view->repaint();
        });
        if (!doc || !m_view) {
            std::fprintf(stderr, "the file did not open\n");
            return;
        }
        step("load (whole text)", 1, [&] {
            while (doc->delayedReadRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        // The row is the whole load, from the open to the last line read,
        // the span vim's clock gives for its load.
        m_steps.back().ours += m_steps[m_steps.size() - 2].ours;
        m_app.commandLineHost()->setMode(CViEngine::ModeCommand);
        step("G", 1, [&] { type(QStringLiteral("G")); });
        keyToPaint("G", 20, QStringLiteral("gg"), QStringLiteral("G"));
        type(QStringLiteral("gg"));
        typedSearchStep(QStringLiteral("/alpha\r"), true);
        type(QStringLiteral("gg"));
        typedSearchStep(QStringLiteral("/alpha\r"), false);
        keyToPaint("/alpha<CR> (per key)", 20, QStringLiteral("gg"), QStringLiteral("/alpha\r"));
        typedSearchRounds(50);
        typedSearchReplay(50);
        if (qEnvironmentVariableIsSet("ZN_BENCH_SEARCH_ONLY")) {
            doc->setModifiedFlag(false);
            mgr->closeAll(false);
            QApplication::processEvents();
            m_view = nullptr;
            return;
        }
        type(QStringLiteral("gg"));
        step("n x1000 (per key)", 1000, [&] {
            for (int i = 0; i < 1000; ++i)
                type(QStringLiteral("n"));
        });
        keyToPaint("n x1000 (per key)", 1, QString(), QString(300, QChar(u'n')));
        type(QStringLiteral("gg"));
        step("j x1000 (per key)", 1000, [&] {
            for (int i = 0; i < 1000; ++i)
                type(QStringLiteral("j"));
        });
        keyToPaint("j x1000 (per key)", 1, QString(), QString(300, QChar(u'j')));
        step(":%s/a/b/g", 1, [&] { type(QStringLiteral(":%s/a/b/g\r")); });
        m_rssBeforeSubstWrite = statusKb("VmRSS:");
        const long peakBeforeSubstWrite = peakRssKb();
        // ":w" writes the file in the background: the row ends when the
        // save reports, the window running meanwhile.
        const auto write = [&] {
            type(QStringLiteral(":w\r"));
            while (doc->backgroundSaveRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        };
        step(":w", 1, write);
        // :w reports once the file is on disk; its generation backup is
        // written after that on a thread of its own: the time until it is
        // written is a row of its own (the window meanwhile takes keys).
        step("  its backup (after :w)", 1, [&] {
            while (pendingGenerationBackups() > 0)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        m_rssSubstWrite = peakRssKb();
        // The peak of the save and its backup: known where it passed the
        // peak before them.
        m_rssSubstWriteOwn = m_rssSubstWrite > peakBeforeSubstWrite ? m_rssSubstWrite : -1;
        keepSaved(m_savedFile);
        step("u", 1, [&] { type(QStringLiteral("u")); });
        step(":g/alpha/s/text/TEXT/", 1, [&] { type(QStringLiteral(":g/alpha/s/text/TEXT/\r")); });
        type(QStringLiteral("u"));
        step(":g/beta/d", 1, [&] { type(QStringLiteral(":g/beta/d\r")); });
        type(QStringLiteral("u"));
        // The text is the generated one again: the moved lines are saved and
        // compared with vim's after the same command.
        step(":g/alpha/m0", 1, [&] { type(QStringLiteral(":g/alpha/m0\r")); });
        // The save of the reordered text: its backup compares it with the
        // log's newest text (the substituted one). Its own peak: the peak
        // is started afresh, the one before kept for the whole run.
        m_rssPeakBefore = peakRssKb();
        m_rssBeforeMovedWrite = statusKb("VmRSS:");
        m_rssMovedReset = m_rssReset && resetPeakRss();
        step(":w after :g/alpha/m0", 1, write);
        step("  its backup (after that :w)", 1, [&] {
            while (pendingGenerationBackups() > 0)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        });
        m_rssMovedWrite = peakRssKb();
        keepSaved(m_savedMovedFile);
        type(QStringLiteral("gg"));
        QString chars(1000, QChar(u'x'));
        step("i + 1000 chars (per key)", 1000, [&] {
            type(QStringLiteral("i"));
            type(chars);
            type(QStringLiteral("\x1b"));
        });
        keyToPaint(
            "i + 1000 chars (per key)", 1, QStringLiteral("i"), QString(300, QChar(u'x')), QStringLiteral("\x1b"));
        m_rssAll = std::max(m_rssPeakBefore, peakRssKb());
        doc->setModifiedFlag(false);
        mgr->closeAll(false);
        QApplication::processEvents();
        m_view = nullptr;
    }

    // Key to paint on a full screen of text, keys typed one at a time as a
    // user types them: each character of a search pattern typed after "/"
    // (the incremental search moves to the match and shows every match on
    // the screen), and the caret moved a row down and up inside the screen;
    // on the generated file of short ASCII lines (as it was generated) and
    // on one of long Japanese lines, every row of the screen full of
    // Japanese text. The main window fills a screen of 1280 x 1024 for these
    // rows. No vim row: vim does not paint here.
    void runKeyPaint()
    {
        const QSize size = m_app.mainFrame()->size();
        m_app.mainFrame()->resize(1280, 1024);
        const QString japanese = m_dir + QStringLiteral("/japanese%1.txt").arg(m_lines);
        writeFile(japanese, makeJapaneseText(kJapaneseLines));
        keyPaintFile(m_source, "ASCII", QStringLiteral("alpha"));
        keyPaintFile(japanese, "Japanese", QStringLiteral("文字列"));
        CDocManager::instance()->closeAll(false);
        QApplication::processEvents();
        m_view = nullptr;
        m_app.mainFrame()->resize(size);
        QFile::remove(japanese);
    }

    void printKeyPaint()
    {
        for (const SStep &s : m_steps)
            if (s.name.rfind("key>paint", 0) == 0)
                std::printf("%s: %.2f ms a key, longest %.2f ms (goal %s)\n",
                            s.name.c_str(),
                            s.keyToPaintMs,
                            s.keyToPaintLongestMs,
                            s.name.find("Japanese") != std::string::npos ? "4 ms" : "2 ms");
    }

    // Long lines of Japanese text (kanji, kana, punctuation), wider than
    // the window.
    static QByteArray makeJapaneseText(int lines)
    {
        static const char *const words[] = {"日本語の",
                                            "文章を",
                                            "表示する",
                                            "文字列",
                                            "検索は",
                                            "漢字と",
                                            "ひらがな",
                                            "カタカナ",
                                            "、",
                                            "。",
                                            "行の",
                                            "編集者",
                                            "画面に",
                                            "文字",
                                            "です",
                                            "ます",
                                            "全角",
                                            "記号"};
        const int count = int(sizeof words / sizeof *words);
        QByteArray t;
        uint32_t seed = 12345;
        for (int i = 0; i < lines; ++i) {
            int chars = 0;
            while (chars < 160) {
                seed = seed * 1103515245u + 12345u;
                const QByteArray w(words[(seed >> 16) % uint32_t(count)]);
                t += w;
                chars += int(QString::fromUtf8(w).size());
            }
            t += '\n';
        }
        return t;
    }

    void keyPaintFile(const QString &path, const std::string &label, const QString &pattern)
    {
        CDocManager *mgr = CDocManager::instance();
        CZnDoc *doc = mgr->openPath(path);
        if (!doc) {
            std::fprintf(stderr, "%s did not open\n", qPrintable(path));
            return;
        }
        m_view = mgr->framesOf(doc).front()->activeView()->textView();
        m_viewPaints.watch(m_view->viewport());
        m_view->setFocus();
        m_view->repaint();
        while (doc->delayedReadRunning())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m_app.commandLineHost()->setMode(CViEngine::ModeCommand);
        type(QStringLiteral("gg10j"));
        QApplication::processEvents();
        const std::string search = "key>paint, search key, " + label;
        const std::string cursor = "key>paint, cursor key, " + label;
        for (const std::string &name : {search, cursor}) {
            SStep s;
            s.name = name;
            m_steps.push_back(s);
        }
        keyToPaint(search, 20, QStringLiteral("/"), pattern, QStringLiteral("\x1b"));
        keyToPaint(cursor, 50, QString(), QStringLiteral("jk"));
        for (SStep &s : m_steps)
            if (s.name == search || s.name == cursor) {
                s.keys = s.name == search ? 20 * int(pattern.size()) : 100;
                s.ours = s.keyToPaintMs * 1e-3 * s.keys;
            }
    }

    // A copy of the file our :w wrote, compared with vim's after our
    // steps: the bench holds no text of its own while the editor's peak
    // resident size is measured.
    void keepSaved(const QString &copy)
    {
        QFile::remove(copy);
        QFile::copy(m_file, copy);
    }

    void runVim()
    {
        m_saved = readFile(m_savedFile);
        m_savedMoved = readFile(m_savedMovedFile);
        const QString copy = m_dir + QStringLiteral("/vim%1.txt").arg(m_lines);
        const QString stamp = m_dir + QStringLiteral("/vimclock.txt");
        auto set = [&](const std::string &name, double t) {
            for (SStep &s : m_steps)
                if (s.name == name)
                    s.vim = std::max(0.0, t);
        };
        // vim's own clock (reltime) around `timed`, after `before` (not
        // timed), in one run on a fresh copy; the best of two runs. peakKb:
        // the larger peak of the two.
        auto vimClock = [&](const QStringList &before, const QStringList &timed, long *peakKb = nullptr) {
            double best = -1;
            for (int i = 0; i < 2; ++i) {
                QFile::remove(copy);
                QFile::copy(m_source, copy);
                QFile::remove(stamp);
                const SVimRun r = runVimEx(
                    copy,
                    before + QStringList{QStringLiteral("let g:t = reltime()")} + timed
                        + QStringList{QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(stamp)});
                m_vimRssAll = std::max(m_vimRssAll, r.peakKb);
                if (peakKb)
                    *peakKb = std::max(*peakKb, r.peakKb);
                bool ok = false;
                const double t = readFile(stamp).trimmed().toDouble(&ok);
                if (ok && (best < 0 || t < best))
                    best = t;
            }
            return best;
        };
        {
            // The load by vim's clock: from before the file is read to after.
            double best = -1;
            for (int i = 0; i < 2; ++i) {
                QFile::remove(copy);
                QFile::copy(m_source, copy);
                QFile::remove(stamp);
                const SVimRun r =
                    runVimEx(copy,
                             {QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(stamp)},
                             QStringLiteral("qa!"),
                             0,
                             {QStringLiteral("let g:t = reltime()")});
                m_vimRssAll = std::max(m_vimRssAll, r.peakKb);
                bool ok = false;
                const double t = readFile(stamp).trimmed().toDouble(&ok);
                if (ok && (best < 0 || t < best))
                    best = t;
            }
            set("load (whole text)", best);
        }
        const QString subst = QStringLiteral("%s/a/b/g");
        set(":%s/a/b/g", vimClock({}, {subst}));
        set(":w", vimClock({subst}, {QStringLiteral("w")}, &m_vimRssSubstWrite));
        m_vimSaved = readFile(copy);
        // The key steps around many rounds in one run: a key's few
        // microseconds are far below the difference of two runs.
        auto vimTimed = [&](const QString &command) { return vimClock({}, {command}); };
        // G and gg in turn: a key of each.
        set("G", vimTimed(QStringLiteral("exe \"normal \" . repeat(\"Ggg\", 500)")) / 1000);
        set("/alpha<CR> (per key)",
            vimTimed(QStringLiteral("exe \"normal \" . repeat(\"/alpha\\<CR>\", 1000)")) / 1000);
        // Our rows are fifty rounds: vim's thousand rounds scaled to fifty.
        const double rounds = vimTimed(QStringLiteral("exe \"normal \" . repeat(\"/alpha\\<Esc>\", 1000)")) / 20;
        set("/alpha<Esc> again (per key)", rounds);
        set("/alpha<Esc> replayed (per key)", rounds);
        set("n x1000 (per key)", vimTimed(QStringLiteral("exe \"normal /alpha\\<CR>\" . repeat('n', 1000)")));
        set("j x1000 (per key)", vimTimed(QStringLiteral("exe \"normal \" . repeat('j', 1000)")));
        set("u", vimClock({subst}, {QStringLiteral("normal u")}));
        set(":g/alpha/s/text/TEXT/", vimTimed(QStringLiteral("g/alpha/s/text/TEXT/")));
        set(":g/beta/d", vimTimed(QStringLiteral("g/beta/d")));
        {
            // vim moves the lines one at a time, each move costing in
            // proportion to the text: on large files it runs for many
            // minutes, and is stopped at a limit (the row then says so).
            QFile::remove(copy);
            QFile::copy(m_source, copy);
            // The move and its :w, each timed by vim itself in the same run.
            const QString mTime = m_dir + QStringLiteral("/vimmtime.txt");
            const QString wTime = m_dir + QStringLiteral("/vimwtime.txt");
            QFile::remove(mTime);
            QFile::remove(wTime);
            const SVimRun move =
                runVimEx(copy,
                         {QStringLiteral("let g:t = reltime()"),
                          QStringLiteral("g/alpha/m0"),
                          QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(mTime),
                          QStringLiteral("let g:t = reltime()"),
                          QStringLiteral("w"),
                          QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(wTime)},
                         QStringLiteral("qa!"),
                         kVimMoveLimit);
            m_vimMoveTimedOut = move.timedOut;
            if (move.ok()) {
                m_vimSavedMoved = readFile(copy);
                set(":g/alpha/m0", readFile(mTime).trimmed().toDouble());
                set(":w after :g/alpha/m0", readFile(wTime).trimmed().toDouble());
                m_vimRssMove = move.peakKb;
                m_vimRssAll = std::max(m_vimRssAll, move.peakKb);
            } else if (!m_savedMoved.isEmpty()) {
                // vim did not get to its :w: it saves the moved text (ours,
                // as saved) loaded from a file instead, by its own clock.
                const QString moved = m_dir + QStringLiteral("/moved%1.txt").arg(m_lines);
                QFile f(moved);
                if (f.open(QIODevice::WriteOnly) && f.write(m_savedMoved) == m_savedMoved.size()) {
                    f.close();
                    QFile::remove(copy);
                    QFile::copy(moved, copy);
                    QFile::remove(wTime);
                    const SVimRun save =
                        runVimEx(copy,
                                 {QStringLiteral("let g:t = reltime()"),
                                  QStringLiteral("w"),
                                  QStringLiteral("call writefile([reltimestr(reltime(g:t))], '%1')").arg(wTime)});
                    set(":w after :g/alpha/m0", readFile(wTime).trimmed().toDouble());
                    m_vimMovedSavedOnly = true;
                    m_vimRssMove = save.peakKb;
                }
                QFile::remove(moved);
            }
        }
        set("i + 1000 chars (per key)", vimTimed(QStringLiteral("exe \"normal i\" . repeat('x', 1000)")));
    }

    void print()
    {
        std::printf("\n%d lines (%.1f MB)\n", m_lines, double(m_size) / 1e6);
        std::printf("%-26s %12s %16s %12s %8s %10s %10s %10s %10s %10s\n",
                    "step",
                    "ours",
                    "our instr.",
                    "vim",
                    "vim/ours",
                    "timer gap",
                    "paint gap",
                    "view paint",
                    "key>paint",
                    "longest");
        for (const SStep &s : m_steps) {
            const double per = s.keys > 1 ? 1e6 / s.keys : 1.0;
            const char *unit = s.keys > 1 ? "us" : "s";
            char ours[32], vim[32], ratio[16];
            std::snprintf(ours, sizeof ours, "%9.3f %s", s.ours * per, unit);
            if (s.name == ":g/alpha/m0" && m_vimMoveTimedOut) {
                std::snprintf(vim, sizeof vim, "> %.0f s", kVimMoveLimit);
                std::snprintf(ratio, sizeof ratio, "> %.0f", s.ours > 0 ? kVimMoveLimit / s.ours : 0.0);
            } else if (s.vim >= 0) {
                std::snprintf(vim, sizeof vim, "%9.3f %s", s.vim * per, unit);
                std::snprintf(ratio, sizeof ratio, "%8.2f", s.ours > 0 ? s.vim / s.ours : 0.0);
            } else {
                std::snprintf(vim, sizeof vim, "-");
                std::snprintf(ratio, sizeof ratio, "-");
            }
            char instructions[32];
            if (s.instructions >= 0)
                std::snprintf(instructions, sizeof instructions, "%lld", s.instructions / std::max(1, s.keys));
            else
                std::snprintf(instructions, sizeof instructions, "-");
            char viewPaint[16] = "-";
            if (s.viewPaintGapMs >= 0)
                std::snprintf(viewPaint, sizeof viewPaint, "%.0f", s.viewPaintGapMs);
            char keyPaint[16] = "-", keyPaintLongest[16] = "-";
            if (s.keyToPaintMs >= 0) {
                std::snprintf(keyPaint, sizeof keyPaint, "%.2f ms", s.keyToPaintMs);
                std::snprintf(keyPaintLongest, sizeof keyPaintLongest, "%.2f ms", s.keyToPaintLongestMs);
            }
            std::printf("%-26s %12s %16s %12s %8s %10.0f %10.0f %10s %10s %10s\n",
                        s.name.c_str(),
                        ours,
                        instructions,
                        vim,
                        ratio,
                        s.gapMs,
                        s.paintGapMs,
                        viewPaint,
                        keyPaint,
                        keyPaintLongest);
        }
        for (const SStep &first : m_steps)
            if (first.name == "/alpha<CR> first (per key)")
                std::printf("typed search, the first time in the process: %.1f us handling per key\n",
                            first.ours * 1e6 / std::max(1, first.keys));
        for (const SStep &key : m_steps)
            for (const SStep &paint : m_steps)
                if (key.name == "/alpha<CR> (per key)" && paint.name == "paint after <CR>")
                    std::printf("typed search: %.1f us handling per key (goal 50 us); paint after <CR> %.2f ms\n",
                                key.ours * 1e6 / std::max(1, key.keys),
                                paint.ours * 1e3);
        for (const SStep &again : m_steps)
            if (again.name == "/alpha<Esc> again (per key)")
                std::printf("typed again: %.1f us handling per key, %.1f us of the window thread's processor time\n",
                            again.ours * 1e6 / std::max(1, again.keys),
                            m_roundsCpuPerKey * 1e6);
        // vim's figures are those of its runs: load, :%s/a/b/g and :w in
        // one; the largest of all its runs.
        std::printf("peak RSS after load, :%%s/a/b/g and :w: ours %ld MB, vim %ld MB (ratio %.2f)%s\n",
                    m_rssSubstWrite / 1024,
                    m_vimRssSubstWrite / 1024,
                    m_vimRssSubstWrite > 0 ? double(m_rssSubstWrite) / double(m_vimRssSubstWrite) : 0.0,
                    m_rssReset ? "" : " (ours since the start of the bench)");
        if (m_rssSubstWriteOwn >= 0)
            std::printf("peak RSS of :w after :%%s/a/b/g and its backup: ours %ld MB, %ld MB before it\n",
                        m_rssSubstWriteOwn / 1024,
                        m_rssBeforeSubstWrite / 1024);
        else
            std::printf("peak RSS of :w after :%%s/a/b/g and its backup: ours below the peak before it, %ld MB "
                        "before it\n",
                        m_rssBeforeSubstWrite / 1024);
        // vim's figure is its run of :g/alpha/m0 and :w.
        std::printf("peak RSS of :w after :g/alpha/m0 and its backup: ours %ld MB%s, %ld MB before it; vim %s\n",
                    m_rssMovedWrite / 1024,
                    m_rssMovedReset ? "" : " (since an earlier step)",
                    m_rssBeforeMovedWrite / 1024,
                    m_vimRssMove > 0 ? qPrintable(
                        QStringLiteral("%1 MB (%2)")
                            .arg(m_vimRssMove / 1024)
                            .arg(m_vimMovedSavedOnly ? "the moved text loaded and saved" : "load, :g/alpha/m0 and :w"))
                                     : "not known");
        if (m_vimMovedSavedOnly)
            std::printf(":w after :g/alpha/m0: vim's time is its save of the moved text loaded from a file\n");
        std::printf("peak RSS over every step: ours %ld MB, vim %ld MB\n", m_rssAll / 1024, m_vimRssAll / 1024);
        std::printf("saved after :%%s/a/b/g: %s\n",
                    m_saved == m_vimSaved && !m_saved.isEmpty() ? "the same bytes as vim" : "DIFFERS from vim");
        if (m_vimMoveTimedOut)
            std::printf("saved after :g/alpha/m0: vim stopped at %.0f s, not compared\n", kVimMoveLimit);
        else
            std::printf("saved after :g/alpha/m0: %s\n",
                        m_savedMoved == m_vimSavedMoved && !m_savedMoved.isEmpty() ? "the same bytes as vim"
                                                                                   : "DIFFERS from vim");
    }

    CZnApp &m_app;
    QString m_dir;
    int m_lines;
    QString m_file, m_source;
    QString m_savedFile, m_savedMovedFile;  // copies of what our :w wrote
    qsizetype m_size = 0;
    CZnView *m_view = nullptr;
    CGapMeter m_gaps;
    CPaintProbe m_paints;
    CViewPaintMeter m_viewPaints;
    std::vector<SStep> m_steps;
    QByteArray m_saved, m_vimSaved;
    QByteArray m_savedMoved, m_vimSavedMoved;
    bool m_vimMoveTimedOut = false;
    static constexpr int kJapaneseLines = 20000;
    const double kVimMoveLimit = qEnvironmentVariableIsSet("ZN_BENCH_VIM_MOVE_LIMIT")
                                     ? qEnvironmentVariable("ZN_BENCH_VIM_MOVE_LIMIT").toDouble()
                                     : 120.0;
    bool m_rssReset = false;
    long m_rssSubstWrite = 0, m_rssAll = 0;
    long m_rssBeforeSubstWrite = 0, m_rssSubstWriteOwn = -1;
    long m_rssPeakBefore = 0, m_rssBeforeMovedWrite = 0, m_rssMovedWrite = 0;
    bool m_rssMovedReset = false;
    long m_vimRssMove = -1;
    bool m_vimMovedSavedOnly = false;
    double m_roundsCpuPerKey = 0;
    long m_vimRssSubstWrite = 0, m_vimRssAll = 0;
};

// ---- ten saves of a large file of long Japanese lines ----
//
// The window's answer while `:w` saves a large file in the background: a
// thread posts an event (of a type no wait of a save runs) whenever the
// last one was handled and a millisecond has passed, and the wait of each,
// from its posting to its handling, is a stretch the window left
// unanswered (a request of another process, over D-Bus, would have waited
// as long). For each step of the save the longest stretch over ten saves:
// the Return of `:w` (the save prepared), the writing on the save's own
// threads (the window free), the taking of the result (a queued call on
// the window's thread) and the generation backup after the save; and the
// longest of all. Each save follows an `x` at the start of the text, as
// the same keys in vim do; vim (one run, ten saves, its own clock around
// each :w) answers nothing while it saves: its longest save is its longest
// unanswered time. The two files are compared afterwards.
//
// Size: ZN_BENCH_SAVE_MB (125 unless set), saves: ZN_BENCH_SAVES (10).

constexpr QEvent::Type kProbeEvent = QEvent::Type(QEvent::User + 0x5a5);

// The stretches the window left unanswered, measured by a thread's events.
class CAnswerProbe : public QObject {
public:
    struct SStretch {
        Clock::time_point posted, handled;
        double workMs;  // the window thread's processor time since the last one was handled
    };
    CAnswerProbe()
        : m_thread([this] {
              while (!m_stop.load()) {
                  if (!m_pending.exchange(true)) {
                      m_posted = Clock::now().time_since_epoch().count();
                      QCoreApplication::postEvent(this, new QEvent(kProbeEvent));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~CAnswerProbe() override
    {
        m_stop = true;
        m_thread.join();
        QCoreApplication::removePostedEvents(this);
    }
    // The stretches handled since the last call.
    std::vector<SStretch> take() { return std::exchange(m_stretches, {}); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != kProbeEvent)
            return QObject::event(e);
        const Clock::time_point posted{Clock::duration(m_posted.load())};
        const double cpu = threadCpuSeconds();
        m_stretches.push_back({posted, Clock::now(), (cpu - m_lastCpu) * 1e3});
        m_lastCpu = cpu;
        m_pending = false;
        return true;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pending{false};
    std::atomic<Clock::rep> m_posted{0};
    std::vector<SStretch> m_stretches;
    double m_lastCpu = threadCpuSeconds();
    std::thread m_thread;
};

// Times the queued call on the application object that takes a save's
// result (the one after which the document no longer saves).
class CResultTimer : public QObject {
public:
    explicit CResultTimer(CZnDoc *doc) : m_doc(doc) { qApp->installEventFilter(this); }
    CResultTimer(const CResultTimer &) = delete;
    CResultTimer &operator=(const CResultTimer &) = delete;
    ~CResultTimer() override { qApp->removeEventFilter(this); }
    // When the last result was taken (begin, end).
    Clock::time_point begin, end;
    bool taken = false;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::MetaCall || watched != qApp || m_inside || !m_doc || !m_doc->backgroundSaveRunning())
            return false;
        m_inside = true;
        const auto t0 = Clock::now();
        QCoreApplication::sendEvent(watched, e);
        m_inside = false;
        if (!m_doc->backgroundSaveRunning()) {
            begin = t0;
            end = Clock::now();
            taken = true;
        }
        return true;
    }

private:
    QPointer<CZnDoc> m_doc;
    bool m_inside = false;
};

class CSaveWindowBench {
public:
    CSaveWindowBench(const QString &dir) : m_dir(dir) {}

    void run()
    {
        const double mb =
            qEnvironmentVariableIsSet("ZN_BENCH_SAVE_MB") ? qEnvironmentVariable("ZN_BENCH_SAVE_MB").toDouble() : 125.0;
        m_saves = qEnvironmentVariableIsSet("ZN_BENCH_SAVES") ? qEnvironmentVariableIntValue("ZN_BENCH_SAVES") : 10;
        m_file = m_dir + QStringLiteral("/japanese.txt");
        const QString vimFile = m_dir + QStringLiteral("/japanese-vim.txt");
        {
            const QByteArray text = makeJapaneseText(qsizetype(mb * 1e6));
            m_size = text.size();
            m_lines = int(text.count('\n'));
            writeFile(m_file, text);
            writeFile(vimFile, text);
        }
        if (!runOurs())
            return;
        runVim(vimFile);
        const bool same = readFile(m_file) == readFile(vimFile);
        print(same);
    }

private:
    // One step's longest stretch over every save, and the most processor
    // time the window's thread spent within one stretch of it (the work
    // that held the window; a busy machine stretches the wall time beyond
    // it).
    struct SStep {
        const char *name;
        double longestMs = 0;
        double workMs = 0;
        void note(double wall, double work)
        {
            longestMs = std::max(longestMs, wall);
            workMs = std::max(workMs, work);
        }
    };

    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    bool runOurs()
    {
        CDocManager *mgr = CDocManager::instance();
        CZnDoc *doc = mgr->openPath(m_file);
        if (!doc) {
            std::fprintf(stderr, "the file did not open\n");
            return false;
        }
        CZnView *view = mgr->framesOf(doc).front()->activeView()->textView();
        view->setFocus();
        while (doc->delayedReadRunning())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        qApp->processEvents();
        CZnApp *app = static_cast<CZnApp *>(qApp);
        app->commandLineHost()->setMode(CViEngine::ModeCommand);
        QTest::keyClicks(view, QStringLiteral("gg0"));
        saveAgainAndAgain(doc, view);
        doc->setModifiedFlag(false);
        mgr->closeAll(false);
        QApplication::processEvents();
        return true;
    }

    // The saves, each step's stretches told apart by when they were
    // handled: the Return of :w and the turn of the event loop after it,
    // the writing until the result is taken, the taking of the result and
    // the turn after it, the backup after that.
    void saveAgainAndAgain(CZnDoc *doc, CZnView *view)
    {
        CAnswerProbe probe;
        CResultTimer result(doc);
        for (int i = 0; i < m_saves; ++i) {
            QTest::keyClicks(view, QStringLiteral("x:w"));
            QApplication::processEvents();
            probe.take();
            result.taken = false;
            const auto k0 = Clock::now();
            const double c0 = threadCpuSeconds();
            QTest::keyClick(view, Qt::Key_Return);
            const double keyWork = (threadCpuSeconds() - c0) * 1e3;
            const auto k1 = Clock::now();
            QApplication::processEvents();
            const auto k2 = Clock::now();
            while (doc->backgroundSaveRunning())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const auto reported = Clock::now();
            QApplication::processEvents();
            const auto r2 = Clock::now();
            while (pendingGenerationBackups() > 0)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QApplication::processEvents();
            const auto b1 = Clock::now();
            const std::vector<CAnswerProbe::SStretch> all = probe.take();
            const Clock::time_point r0 = result.taken ? result.begin : reported;
            const Clock::time_point r1 = result.taken ? result.end : reported;
            // A step's own time on the window's thread is unanswered as a whole.
            SStep key{""}, writing{""}, taking{""}, backup{""};
            key.note(ms(k1 - k0), keyWork);
            taking.note(ms(r1 - r0), 0);
            for (const CAnswerProbe::SStretch &s : all) {
                const double wall = ms(s.handled - s.posted);
                SStep &step = s.handled <= k2 ? key : s.handled <= r0 ? writing : s.handled <= r2 ? taking : backup;
                step.note(wall, s.workMs);
            }
            SStep *steps[] = {&key, &writing, &taking, &backup};
            for (size_t j = 0; j < std::size(steps); ++j) {
                m_steps[j].note(steps[j]->longestMs, steps[j]->workMs);
                m_steps.back().note(steps[j]->longestMs, steps[j]->workMs);
            }
            m_ourSaves.push_back(std::chrono::duration<double>(reported - k0).count());
            m_ourBackups.push_back(std::chrono::duration<double>(b1 - reported).count());
            std::fprintf(stderr,
                         "  save %2d: %.3f s to the report, backup %.3f s more; longest unanswered (window thread "
                         "work): key %.1f (%.1f) ms, writing %.1f (%.1f) ms, result %.1f (%.1f) ms, backup %.1f "
                         "(%.1f) ms\n",
                         i + 1,
                         m_ourSaves.back(),
                         m_ourBackups.back(),
                         key.longestMs,
                         key.workMs,
                         writing.longestMs,
                         writing.workMs,
                         taking.longestMs,
                         taking.workMs,
                         backup.longestMs,
                         backup.workMs);
            if (doc->isModified())
                std::fprintf(stderr, "  the document is still modified after its save\n");
        }
    }

    void runVim(const QString &file)
    {
        const QString times = m_dir + QStringLiteral("/vimsaves.txt");
        const SVimRun r = runVimEx(
            file,
            {QStringLiteral("let g:times = [] | for i in range(%1) | exe 'normal gg0x' | let t = reltime() | w | "
                            "call add(g:times, reltimestr(reltime(t))) | endfor | call writefile(g:times, '%2')")
                 .arg(m_saves)
                 .arg(times)},
            QStringLiteral("qa!"),
            0,
            {QStringLiteral("set encoding=utf-8 fileencodings=utf-8")});
        if (!r.ok())
            return;
        for (const QByteArray &line : readFile(times).split('\n'))
            if (!line.trimmed().isEmpty())
                m_vimSaves.push_back(line.trimmed().toDouble());
    }

    static double median(std::vector<double> v)
    {
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    static double longest(const std::vector<double> &v)
    {
        return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
    }

    void print(bool same)
    {
        std::printf("\n%d saves of a %.1f MB file of long Japanese lines (UTF-8, %d lines)\n",
                    m_saves,
                    double(m_size) / 1e6,
                    m_lines);
        const double vimLongestMs = longest(m_vimSaves) * 1e3;
        std::printf("%-34s %12s %12s %8s %14s\n", "longest unanswered", "ours", "vim", "vim/ours", "window work");
        for (const SStep &s : m_steps) {
            const bool all = &s == &m_steps.back();
            char vim[32] = "-", ratio[16] = "-";
            if (all && vimLongestMs > 0) {
                std::snprintf(vim, sizeof vim, "%.1f ms", vimLongestMs);
                std::snprintf(ratio, sizeof ratio, "%.2f", s.longestMs > 0 ? vimLongestMs / s.longestMs : 0.0);
            }
            std::printf("%-34s %9.1f ms %12s %8s %11.1f ms\n", s.name, s.longestMs, vim, ratio, s.workMs);
        }
        std::printf("save, Return of :w to the report: ours median %.3f s (longest %.3f s), vim median %.3f s "
                    "(longest %.3f s), vim/ours %.2f\n",
                    median(m_ourSaves),
                    longest(m_ourSaves),
                    median(m_vimSaves),
                    longest(m_vimSaves),
                    median(m_ourSaves) > 0 ? median(m_vimSaves) / median(m_ourSaves) : 0.0);
        std::printf("its generation backup after the report: median %.3f s (longest %.3f s)\n",
                    median(m_ourBackups),
                    longest(m_ourBackups));
        std::printf("longest unanswered over the saves: %.1f ms (goal 50 ms)\n", m_steps.back().longestMs);
        std::printf("saved after the saves: %s\n", same ? "the same bytes as vim" : "DIFFERS from vim");
    }

    QString m_dir, m_file;
    qsizetype m_size = 0;
    int m_lines = 0;
    int m_saves = 10;
    std::vector<SStep> m_steps{{":w<CR> (the save prepared)"},
                               {"while it writes"},
                               {"the result taken"},
                               {"its backup (after the report)"},
                               {"every step"}};
    std::vector<double> m_ourSaves, m_ourBackups, m_vimSaves;
};

// ---- undo of a whole-file substitution on Japanese text ----
//
// `u` and Ctrl+R after a `:%s` that changes nearly every line of a file of
// Japanese text (UTF-8, the odd ASCII word), typed into the window (1280 x
// 1024) as keys, each step timed to the end of its paint (the event loop's
// turn after it, and the overview pane's paint a moment later); vim in the same run on a copy of the same file: `:%s`,
// then `normal u` and `normal <C-R>`, each timed by vim's own clock. The
// two take turns, a round of ours then a run of vim, and the rows are the
// medians and their ratio (ours / vim: below 1 means faster; the goal of
// `u` is 0.8). Each case has its own substitution: a character that stays
// as long, one that grows the line, an ASCII word; on long lines
// (benchtexts.h), on lines of about a screen row and on short ones. Our
// text after each step is checked: `u` gives back the loaded text,
// unmodified, Ctrl+R the substituted one.
//
// Size: ZN_BENCH_UNDO_MB (12 unless set), rounds: ZN_BENCH_UNDO_ROUNDS (7).
// ZN_BENCH_UNDO_ONLY set: our side alone, many rounds (a profiler's run);
// ZN_BENCH_UNDO_CASE=n: only the n-th case; ZN_BENCH_UNDO_SAVE set: `:w`
// (vim's too) between the substitution and its undo; ZN_BENCH_UNDO_PAINTS
// set: each step's paint events by widget, and a whole repaint of the view
// after the undo; ZN_BENCH_UNDO_WINDOW=WxH: the main window's size (1280x1024).

// Japanese lines of `least` characters and up to `spread` more (and the
// rest of a word), ASCII words among them, in UTF-8, about `bytes` long.
QByteArray makeShortJapaneseLines(qsizetype bytes, int least, int spread)
{
    static const char *const words[] = {"日本語の", "文章を", "表示する", "文字列", "検索は", "漢字と", "ひらがな",
                                        "カタカナ", "、",     "行の",     "編集者", "画面に", "Zuno ",  "置換",
                                        "保存",     "設定",   "入力",     "変換",   "速度",   "text ",  "時間"};
    std::minstd_rand random(4321);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1), extra(0, spread - 1);
    QByteArray t;
    t.reserve(bytes + 256);
    while (t.size() < bytes) {
        const int chars = least + extra(random);
        for (int n = 0; n < chars;) {
            const QByteArray w(words[word(random)]);
            t += w;
            n += int(QString::fromUtf8(w).size());
        }
        t += "。\n";
    }
    return t;
}

class CUndoWindowBench {
public:
    CUndoWindowBench(CZnApp &app, const QString &dir) : m_app(app), m_dir(dir) {}

    void run()
    {
        const double mb =
            qEnvironmentVariableIsSet("ZN_BENCH_UNDO_MB") ? qEnvironmentVariable("ZN_BENCH_UNDO_MB").toDouble() : 12.0;
        m_oursOnly = qEnvironmentVariableIsSet("ZN_BENCH_UNDO_ONLY");
        m_saveBetween = qEnvironmentVariableIsSet("ZN_BENCH_UNDO_SAVE");
        m_rounds = qEnvironmentVariableIsSet("ZN_BENCH_UNDO_ROUNDS")
                       ? std::max(1, qEnvironmentVariableIntValue("ZN_BENCH_UNDO_ROUNDS"))
                       : (m_oursOnly ? 20 : 7);
        const qsizetype bytes = qsizetype(mb * 1e6);
        const QString longLines = m_dir + QStringLiteral("/undo-long.txt");
        const QString shortLines = m_dir + QStringLiteral("/undo-short.txt");
        const QString rowLines = m_dir + QStringLiteral("/undo-rows.txt");
        writeFile(longLines, makeJapaneseText(bytes));
        writeFile(shortLines, makeShortJapaneseLines(bytes, 20, 50));
        writeFile(rowLines, makeShortJapaneseLines(bytes, 150, 30));
        std::vector<SCase> cases{{"long lines, 日 -> 曜", longLines, QStringLiteral("%s/日/曜/g")},
                                 {"long lines, の -> のの", longLines, QStringLiteral("%s/の/のの/g")},
                                 {"long lines, Zuno -> ZUNO", longLines, QStringLiteral("%s/Zuno/ZUNO/g")},
                                 {"lines of a row, の -> ノ", rowLines, QStringLiteral("%s/の/ノ/g")},
                                 {"lines of a row, 文字 -> 文字列", rowLines, QStringLiteral("%s/文字/文字列/g")},
                                 {"short lines, 、 -> ，", shortLines, QStringLiteral("%s/、/，/g")}};
        // A full screen, as the user has it (ZN_BENCH_UNDO_WINDOW: width x height).
        const QSize size = m_app.mainFrame()->size();
        const QStringList wh = qEnvironmentVariable("ZN_BENCH_UNDO_WINDOW", QStringLiteral("1280x1024")).split(u'x');
        m_app.mainFrame()->resize(wh.value(0).toInt(), wh.value(1).toInt());
        // ZN_BENCH_UNDO_CASE: only the case of that number (from 1).
        const int only = qEnvironmentVariableIntValue("ZN_BENCH_UNDO_CASE");
        if (only >= 1 && only <= int(cases.size()))
            cases = {cases[size_t(only - 1)]};
        for (SCase &c : cases)
            runCase(c);
        m_app.mainFrame()->resize(size);
        print(cases);
    }

private:
    struct SCase {
        SCase(const char *n, const QString &f, const QString &c) : name(n), file(f), command(c) {}
        const char *name;
        QString file;
        QString command;  // without the colon
        // Ours: each step to the end of the turn after it, and its key alone
        // (the key event until it returns, without the paint).
        std::vector<double> ourSubst, ourUndo, ourRedo, vimSubst, vimUndo, vimRedo;
        std::vector<double> ourSubstKey, ourUndoKey, ourRedoKey;
        int lines = 0;
        int changed = 0;  // lines the substitution changed
        qsizetype size = 0;
        bool faults = false;
    };

    void type(const QString &keys)
    {
        for (QChar ch : keys) {
            if (ch == QChar(u'\r'))
                QTest::keyClick(m_view, Qt::Key_Return);
            else if (ch.unicode() >= 0x80)
                QTest::sendKeyEvent(QTest::Click, m_view, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            else
                QTest::keyClicks(m_view, QString(ch));
        }
    }
    // Out of line, so that a profiler singles them out by name.
    __attribute__((noipa)) void typeUndo() { type(QStringLiteral("u")); }
    __attribute__((noipa)) void typeRedo() { QTest::keyClick(m_view, Qt::Key_R, Qt::ControlModifier); }
    // The paint events of a step: when the last one ended, and (shown with
    // ZN_BENCH_UNDO_PAINTS set) their time by the kind of widget and of its
    // parent.
    struct SPaintCounter : QObject {
        std::map<std::string, std::pair<int, double>> counts;
        Clock::time_point lastEnd{};
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::Paint || inside)
                return false;
            inside = true;
            const auto t0 = Clock::now();
            QCoreApplication::sendEvent(o, e);
            lastEnd = Clock::now();
            auto &c = counts[std::string(o->metaObject()->className()) + " in "
                             + (o->parent() ? o->parent()->metaObject()->className() : "-")];
            c.first++;
            c.second += std::chrono::duration<double, std::milli>(lastEnd - t0).count();
            inside = false;
            return true;
        }
        bool inside = false;
    };
    // A step from its key to the end of its last paint: the turn of the
    // event loop after the key, and the paints the window holds back for a
    // moment after it (the overview pane and the scroll bars paint a turn
    // after the text) if they come within a few milliseconds.
    double timed(const std::function<void()> &work, std::vector<double> *key = nullptr)
    {
        QApplication::processEvents();
        SPaintCounter pc;
        qApp->installEventFilter(&pc);
        const auto t0 = Clock::now();
        work();
        if (key)
            key->push_back(secondsSince(t0));
        QApplication::processEvents();
        const auto turnEnd = Clock::now();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        qApp->removeEventFilter(&pc);
        const double t = std::chrono::duration<double>(std::max(turnEnd, pc.lastEnd) - t0).count();
        if (qEnvironmentVariableIsSet("ZN_BENCH_UNDO_PAINTS"))
            for (auto &[k, v] : pc.counts)
                std::fprintf(stderr, "    paint %s x%d %.2f ms\n", k.c_str(), v.first, v.second);
        return t;
    }

    // Every line of the text, hashed in order, with their count.
    QByteArray textDigest(CEditEngine *e) const
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (int n = 1; n <= e->lineCount(); ++n) {
            int len = 0;
            const QChar *t = e->getLineText(n, len);
            h.addData(QByteArrayView(reinterpret_cast<const char *>(t), qsizetype(len) * 2));
            h.addData(QByteArrayView("|", 1));
        }
        return h.result();
    }

    void runCase(SCase &c)
    {
        // Our :w writes our copy: vim starts from the text as generated.
        const QString ours = m_dir + QStringLiteral("/undo-ours.txt");
        QFile::remove(ours);
        QFile::copy(c.file, ours);
        CDocManager *mgr = CDocManager::instance();
        CZnDoc *doc = mgr->openPath(ours);
        if (!doc) {
            std::fprintf(stderr, "%s did not open\n", qPrintable(c.file));
            c.faults = true;
            return;
        }
        m_view = mgr->framesOf(doc).front()->activeView()->textView();
        m_view->setFocus();
        while (doc->delayedReadRunning())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
        m_app.commandLineHost()->setMode(CViEngine::ModeCommand);
        CEditEngine *e = doc->engine();
        c.lines = e->lineCount();
        c.size = QFileInfo(c.file).size();
        const QByteArray loaded = textDigest(e);
        std::vector<QString> before(size_t(c.lines));
        for (int n = 1; n <= c.lines; ++n)
            before[size_t(n - 1)] = e->lineString(n);
        QByteArray substituted;
        for (int r = 0; r < m_rounds; ++r) {
            // A profiler's run substitutes once and then undoes and redoes
            // it round after round.
            const bool substitute = r == 0 || !m_oursOnly;
            if (substitute) {
                type(QStringLiteral("gg"));
                c.ourSubst.push_back(
                    timed([&] { type(QStringLiteral(":") + c.command + QStringLiteral("\r")); }, &c.ourSubstKey));
            }
            if (m_saveBetween && substitute) {
                // The substitution saved before its undo: the undo leaves
                // the saved text.
                type(QStringLiteral(":w\r"));
                while (doc->backgroundSaveRunning() || pendingGenerationBackups() > 0)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                QApplication::processEvents();
            }
            if (r == 0) {
                substituted = textDigest(e);
                for (int n = 1; n <= c.lines; ++n)
                    c.changed += e->lineString(n) != before[size_t(n - 1)];
                before.clear();
            }
            c.ourUndo.push_back(timed([&] { typeUndo(); }, &c.ourUndoKey));
            // A profiler's run checks its first round only.
            const bool check = !m_oursOnly || r == 0;
            if (check && (textDigest(e) != loaded || doc->isModified() != m_saveBetween)) {
                std::fprintf(stderr,
                             "%s: u did not give back the loaded text%s\n",
                             c.name,
                             doc->isModified() != m_saveBetween ? " (the modified flag is wrong)" : "");
                c.faults = true;
            }
            if (qEnvironmentVariableIsSet("ZN_BENCH_UNDO_PAINTS")) {
                // Beside the paint of the undo: the view painted whole for no change.
                const double full = timed([&] { m_view->viewport()->repaint(); });
                std::fprintf(stderr, "    a whole repaint of the view: %.2f ms\n", full * 1e3);
            }
            c.ourRedo.push_back(timed([&] { typeRedo(); }, &c.ourRedoKey));
            if (check && (textDigest(e) != substituted || doc->isModified() == m_saveBetween)) {
                std::fprintf(stderr, "%s: Ctrl+R did not give the substituted text\n", c.name);
                c.faults = true;
            }
            // Back to the loaded text for the next round (the next :%s drops the redo).
            if (!m_oursOnly || r + 1 == m_rounds) {
                type(QStringLiteral("u"));
                QApplication::processEvents();
            }
            std::fprintf(stderr,
                         "  %s round %d: :%s %.3f s, u %.3f s, Ctrl+R %.3f s\n",
                         c.name,
                         r + 1,
                         qPrintable(c.command),
                         substitute ? c.ourSubst.back() : 0.0,
                         c.ourUndo.back(),
                         c.ourRedo.back());
            if (!m_oursOnly)
                runVim(c);
        }
        doc->setModifiedFlag(false);
        mgr->closeAll(false);
        QApplication::processEvents();
        m_view = nullptr;
    }

    // One run of vim: the substitution, its undo and its redo, each by its own clock.
    void runVim(SCase &c)
    {
        const QString copy = m_dir + QStringLiteral("/undo-vim.txt");
        const QString stamp = m_dir + QStringLiteral("/undo-vimclock.txt");
        QFile::remove(copy);
        QFile::copy(c.file, copy);
        QFile::remove(stamp);
        const SVimRun r = runVimEx(
            copy,
            // vim takes ten commands at most: the timed steps are joined by |.
            {QStringLiteral("let g:t = reltime()"),
             c.command + (m_saveBetween ? QStringLiteral(" | w") : QString()),
             QStringLiteral("let g:s = reltimestr(reltime(g:t)) | let g:t = reltime() | exe \"normal u\" | "
                            "let g:u = reltimestr(reltime(g:t))"),
             QStringLiteral("let g:t = reltime() | exe \"normal \\<C-R>\" | let g:r = reltimestr(reltime(g:t))"),
             QStringLiteral("call writefile([g:s, g:u, g:r], '%1')").arg(stamp)},
            QStringLiteral("qa!"),
            0,
            {QStringLiteral("set encoding=utf-8 fileencodings=utf-8")});
        const QList<QByteArray> t = readFile(stamp).split('\n');
        if (!r.ok() || t.size() < 3) {
            std::fprintf(stderr, "  vim did not report its times\n");
            return;
        }
        c.vimSubst.push_back(t[0].trimmed().toDouble());
        c.vimUndo.push_back(t[1].trimmed().toDouble());
        c.vimRedo.push_back(t[2].trimmed().toDouble());
        std::fprintf(stderr,
                     "  %s vim: :%s %.3f s, u %.3f s, Ctrl+R %.3f s\n",
                     c.name,
                     qPrintable(c.command),
                     c.vimSubst.back(),
                     c.vimUndo.back(),
                     c.vimRedo.back());
    }

    static double medianOf(std::vector<double> v)
    {
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    void print(const std::vector<SCase> &cases) const
    {
        std::printf("\nundo of a whole-file substitution, %d rounds taking turns with vim (medians)\n", m_rounds);
        std::printf("%-30s %-8s %10s %10s %9s %10s %10s %10s\n",
                    "case",
                    "step",
                    "ours",
                    "vim",
                    "ours/vim",
                    "ours min",
                    "ours max",
                    "our key");
        for (const SCase &c : cases) {
            std::printf("%s: %d lines, %.1f MB, %d lines changed%s\n",
                        c.name,
                        c.lines,
                        double(c.size) / 1e6,
                        c.changed,
                        c.faults ? "  THE TEXT OR THE MODIFIED FLAG WAS WRONG" : "");
            struct SRow {
                const char *step;
                const std::vector<double> &ours, &key, &vim;
            };
            const SRow rows[] = {{":%s", c.ourSubst, c.ourSubstKey, c.vimSubst},
                                 {"u", c.ourUndo, c.ourUndoKey, c.vimUndo},
                                 {"Ctrl+R", c.ourRedo, c.ourRedoKey, c.vimRedo}};
            for (const SRow &row : rows) {
                if (row.ours.empty())
                    continue;
                const double ours = medianOf(row.ours), vim = medianOf(row.vim);
                char vimText[32] = "-", ratio[16] = "-";
                if (vim > 0) {
                    std::snprintf(vimText, sizeof vimText, "%.2f ms", vim * 1e3);
                    std::snprintf(ratio, sizeof ratio, "%.2f", ours / vim);
                }
                std::printf("%-30s %-8s %7.2f ms %10s %9s %7.2f ms %7.2f ms %7.2f ms\n",
                            "",
                            row.step,
                            ours * 1e3,
                            vimText,
                            ratio,
                            *std::min_element(row.ours.begin(), row.ours.end()) * 1e3,
                            *std::max_element(row.ours.begin(), row.ours.end()) * 1e3,
                            medianOf(row.key) * 1e3);
            }
        }
    }

    CZnApp &m_app;
    QString m_dir;
    CZnView *m_view = nullptr;
    int m_rounds = 7;
    bool m_oursOnly = false;
    bool m_saveBetween = false;  // :w between the substitution and its undo
};

}  // namespace

int main(int argc, char **argv)
{
    CInstructionCounter counter;
    g_counter = &counter;
    // A size, "saves" for the saves of a large Japanese file, or "undo" for
    // the undo of a whole-file substitution on Japanese text.
    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i)
        runs.push_back(argv[i] == std::string("saves") || argv[i] == std::string("undo")
                           ? std::string(argv[i])
                           : std::to_string(std::max(1, std::atoi(argv[i]))));
    if (runs.empty())
        runs = {"100000", "1000000", "saves"};
    if (runs.size() > 1) {
        // One process a run, one after the other.
        int failed = 0;
        for (const std::string &arg : runs) {
            std::fflush(stdout);
            std::fflush(stderr);
            const pid_t pid = fork();
            if (pid == 0) {
                char self[] = "/proc/self/exe";
                char *childArgv[] = {argv[0], const_cast<char *>(arg.c_str()), nullptr};
                execv(self, childArgv);
                _exit(127);
            }
            int status = 0;
            if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++failed;
        }
        return failed ? 1 : 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    CProfileStore::instance().useFiles(dir.filePath("profile.ini"), dir.filePath("registry.ini"));
    int zargc = 1;
    char arg0[] = "bench_window";
    char *zargv[] = {arg0, nullptr};
    CZnApp app(zargc, zargv);
    if (!app.initHeadless(true))
        return 1;
    installDocumentLayer(&app, app.mainFrame());
    app.mainFrame()->resize(1000, 700);
    app.mainFrame()->show();
    CQuietUi ui;
    setDocUi(&ui);
    CGlobalSettings *gs = globalSettingsInstance();
    gs->bools[GB::vi] = 1;
    gs->bools[GB::incSearch] = 1;
    QApplication::processEvents();
    if (runs.front() == "saves")
        CSaveWindowBench(dir.path()).run();
    else if (runs.front() == "undo")
        CUndoWindowBench(app, dir.path()).run();
    else
        CWindowBench(app, dir.path(), std::atoi(runs.front().c_str())).run();
    return 0;
}
