// Keys to the screen: the running editor against vim in xterm, each on an
// X display of its own, timed from a key sent through XTest to the first
// changed pixel of the text area read back from the display.
//
// Our side is the program itself (this build's shell/zuno, or the one named
// by --zuno / ZN_BENCH_ZUNO, so that another tree's build can be timed with
// this one's bench), started on the file with a fresh profile: vi commands
// on (the first-start question answered), the caret's blink off
// ("blinkCursor"), a private session bus through which the bench asks for
// the line count until the whole file is read. vim is `vim -u NONE -i NONE
// -N -n` with hlsearch, incsearch, nowrap (our default layout does not wrap),
// number and cursorline (our line numbers and caret line), and ttimeout
// with a ttimeoutlen of 20 ms (without it vim waits a second after Esc for
// the rest of a key code, and the next key sent came within that second),
// in xterm at our font size, black on white: DejaVu Sans Mono for the
// narrow characters and Noto Sans Mono CJK JP for the wide ones (xterm
// gives every cell the width of its font's widest character, two columns
// with the CJK font alone), its cursor not blinking, its own empty HOME
// and a UTF-8 locale.
// Each program has its own Xvfb at 1280 x 1024, its window filling it.
//
// Example, another tree's build timed with this one's bench:
//   build/bench/bench_screen --zuno /path/to/other/build/shell/zuno
//
// The watched strip of each screen is what Ctrl+F changes (once, before the
// timing, and undone with Ctrl+B): the rows and columns of the text and its
// line numbers, without the command line, the status bar, the ruler and the
// menus, so that the character echoed on a command line or a position in a
// status bar does not count as the key's answer. The strip is read with
// XShmGetImage in a loop from the key's send until one pixel differs from
// the screen before it; each key is sent after its screen has been still
// for a while and after an idle gap, and the keys around it (the "/" before
// a search character, the Esc after it, the `k` after a `j`, the `i` before
// a typed character) are sent untimed, each followed by its still screen.
//
// Rows, on 1,000,000 short ASCII lines and on about 120 MB of long Japanese
// lines (UTF-8, 1,200 to 2,800 characters a line, "Zuno " now and then),
// both generated (bench/benchtexts.h):
//   "/" then a character, its match highlight (the character untimed Esc'd);
//   `l` and `h` in turn; `j` (then `k`, untimed); Ctrl+F page after page
//   (`gg` after the round); a character typed in insert mode (`i` before the
//   round; Esc and `u` after it).
// Each row runs in rounds taking turns (ours, vim, ours, vim ...), the same
// number of keys each round; it prints each side's median and 90th
// percentile in milliseconds and the ratio of the medians (ours / vim: below
// 1 is faster), and the machine's load average before and after each file.
// A timed key the screen did not answer within 3 s counts as missed (said
// beside the row). A key's time is half-way between the starts of the last
// read of the strip that saw no change and the first that saw it: the
// figures are within half a read and compare (printed with the strips) of
// the change's arrival on the display.
//
// The start ("--only start"), on 100,000 and on 1,000,000 short ASCII
// lines: each side's process is started on the file with a fresh profile,
// its window filling the screen from the first (ours by the saved window
// placement in its profile, xterm maximised), and `G` is sent through XTest
// as soon as a window of the program is mapped; the time runs from just
// before the process is made until the band of the screen that `G` changes
// shows the file's end as it does once `G` has been answered on a
// still screen (an untimed start of each side finds the band and its
// pixels first). It prints the medians and 90th percentiles of the window
// mapped, of the band's first paint and of the last line shown, and the
// ratio of the medians; starts take turns (ours, vim, ours ...).
//
// Usage: bench_screen [--zuno PATH] [--rounds N] [--keys N] [--starts N] [--gap MS]
//                     [--only ascii|japanese|start] [--mb MB] [--dir DIR] [--shots DIR]
//   --rounds  rounds of each row (3), --keys keys a side in each round (15)
//   --starts  starts a side in each round of the start rows (5)
//   --gap     idle time before each timed key, ms (100)
//   --mb      size of the Japanese file (120; ZN_BENCH_SCREEN_MB)
//   --dir     where the files are written (a temporary directory)
//   --shots   where to write each screen before and after the Ctrl+F that
//             finds the strip (<file>-<side>-before.ppm, -ctrl-f.ppm) and
//             the strip as the first timed key of each row first changed
//             it (<file>-<side>-row<n>.ppm), and the screens of the untimed
//             start before and after its G (start<lines>-<side>-start-*.ppm)
// It needs Xvfb, xterm, vim, dbus-daemon and the Noto CJK fonts
// (scripts/setup.sh installs them). Built with -DZN_BUILD_BENCH=ON as
// build/bench/bench_screen; run it on a machine as quiet as can be.

#include "benchstats.h"
#include "benchtexts.h"
#include "vimrun.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <sys/ipc.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The X headers come last: their macros (None, Bool, Status ...) would
// clash with Qt's.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void sleepMs(double ms)
{
    ::usleep(useconds_t(ms * 1000));
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? QString::fromLatin1(parts[0] + ' ' + parts[1] + ' ' + parts[2]) : QStringLiteral("?");
}

// A child process that ends with the bench (the kernel signals it when the
// bench dies, even of a signal) and is ended when its owner goes.
class CChild {
public:
    CChild()
    {
        m_p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_p.setStandardInputFile(QProcess::nullDevice());
    }
    ~CChild() { stop(); }
    QProcess &process() { return m_p; }
    bool start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        m_p.setProcessEnvironment(env);
        m_p.start(program, args);
        if (!m_p.waitForStarted(10000)) {
            std::fprintf(stderr, "%s did not start\n", qPrintable(program));
            return false;
        }
        return true;
    }
    bool running() const { return m_p.state() != QProcess::NotRunning; }
    void stop()
    {
        if (!running())
            return;
        m_p.terminate();
        if (!m_p.waitForFinished(5000)) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }

private:
    QProcess m_p;
};

// A line the child writes on its standard output (Xvfb's display number,
// dbus-daemon's address).
QString firstLine(QProcess &p, int timeoutMs)
{
    const auto t0 = Clock::now();
    while (!p.canReadLine() && msSince(t0) < timeoutMs && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(100);
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

// ---- the screen ----

struct SRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// One rectangle of the root window read through MIT-SHM.
class CScreenGrab {
public:
    CScreenGrab(Display *dpy, const SRect &r) : m_dpy(dpy), m_rect(r)
    {
        const int screen = DefaultScreen(dpy);
        m_image = XShmCreateImage(dpy,
                                  DefaultVisual(dpy, screen),
                                  unsigned(DefaultDepth(dpy, screen)),
                                  ZPixmap,
                                  nullptr,
                                  &m_shm,
                                  unsigned(r.w),
                                  unsigned(r.h));
        if (!m_image)
            return;
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(r.h), IPC_CREAT | 0600);
        m_shm.shmaddr = m_image->data = static_cast<char *>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        m_attached = XShmAttach(dpy, &m_shm) != 0;
        XSync(dpy, False);
        // Gone with the last detach, whatever ends the bench.
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
    }
    ~CScreenGrab()
    {
        if (m_attached) {
            XShmDetach(m_dpy, &m_shm);
            XSync(m_dpy, False);
        }
        if (m_image) {
            shmdt(m_shm.shmaddr);
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    CScreenGrab(const CScreenGrab &) = delete;
    CScreenGrab &operator=(const CScreenGrab &) = delete;

    bool valid() const { return m_attached; }
    const SRect &rect() const { return m_rect; }
    bool grab() { return XShmGetImage(m_dpy, DefaultRootWindow(m_dpy), m_image, m_rect.x, m_rect.y, AllPlanes) != 0; }
    size_t bytes() const { return size_t(m_image->bytes_per_line) * size_t(m_rect.h); }
    const char *data() const { return m_image->data; }
    int bytesPerLine() const { return m_image->bytes_per_line; }
    int bytesPerPixel() const { return m_image->bits_per_pixel / 8; }
    bool equals(const std::vector<char> &v) const
    {
        return v.size() == bytes() && std::memcmp(v.data(), data(), bytes()) == 0;
    }
    void copyTo(std::vector<char> &v) const { v.assign(data(), data() + bytes()); }

private:
    Display *m_dpy;
    SRect m_rect;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_shm{};
    bool m_attached = false;
};

// The image as a binary PPM (the screens a run saw, for --shots).
bool writePpm(const QString &path, const CScreenGrab &g)
{
    const SRect &r = g.rect();
    QByteArray out = QByteArray("P6\n") + QByteArray::number(r.w) + ' ' + QByteArray::number(r.h) + "\n255\n";
    out.reserve(out.size() + qsizetype(r.w) * r.h * 3);
    for (int y = 0; y < r.h; ++y) {
        const auto *row = reinterpret_cast<const unsigned char *>(g.data()) + size_t(y) * size_t(g.bytesPerLine());
        for (int x = 0; x < r.w; ++x) {
            // 24-bit depth in 32-bit pixels, blue in the lowest byte.
            const unsigned char *p = row + x * g.bytesPerPixel();
            out += char(p[2]);
            out += char(p[1]);
            out += char(p[0]);
        }
    }
    return writeFile(path, out);
}

// The rows and columns of the band that changed most between two images of
// the whole screen. Runs of changed rows that lie at most `gap` rows apart
// and share columns (at least half of the narrower run's) make one band:
// the lines of the text and their numbers, and not a mark beside the text
// (the view's overview of the document) or the status bar below it; the
// band of the most changed pixels is the text, to the screen's right edge
// (what a page changes there depends on the lines' lengths, the caret
// line's mark and the scroll bar's thumb). The gap is more than the
// blank rows between two lines on both sides (at most 11 pixels) and less
// than the rows between our text and our status bar (29).
SRect changedBand(const std::vector<char> &a, const std::vector<char> &b, int width, int height, int bytesPerLine,
                  int bytesPerPixel, int gap = 24)
{
    struct SBand {
        int y0, y1, x0, x1;
        long pixels;
    };
    // Runs of adjacent changed rows.
    std::vector<SBand> runs;
    for (int y = 0; y < height; ++y) {
        const char *ra = a.data() + size_t(y) * size_t(bytesPerLine);
        const char *rb = b.data() + size_t(y) * size_t(bytesPerLine);
        if (std::memcmp(ra, rb, size_t(width * bytesPerPixel)) == 0)
            continue;
        int x0 = width, x1 = -1;
        long n = 0;
        for (int x = 0; x < width; ++x)
            if (std::memcmp(ra + x * bytesPerPixel, rb + x * bytesPerPixel, size_t(bytesPerPixel)) != 0) {
                x0 = std::min(x0, x);
                x1 = x;
                ++n;
            }
        if (runs.empty() || runs.back().y1 != y - 1)
            runs.push_back({y, y, x0, x1, 0});
        SBand &run = runs.back();
        run.y1 = y;
        run.x0 = std::min(run.x0, x0);
        run.x1 = std::max(run.x1, x1);
        run.pixels += n;
    }
    std::vector<SBand> bands;
    for (const SBand &run : runs) {
        if (!bands.empty()) {
            SBand &band = bands.back();
            const int shared = std::min(band.x1, run.x1) - std::max(band.x0, run.x0) + 1;
            const int narrower = std::min(band.x1 - band.x0, run.x1 - run.x0) + 1;
            if (run.y0 - band.y1 - 1 <= gap && 2 * shared >= narrower) {
                band.y1 = run.y1;
                band.x0 = std::min(band.x0, run.x0);
                band.x1 = std::max(band.x1, run.x1);
                band.pixels += run.pixels;
                continue;
            }
        }
        bands.push_back(run);
    }
    if (bands.empty())
        return {};
    const SBand &best = *std::max_element(
        bands.begin(), bands.end(), [](const SBand &l, const SBand &r) { return l.pixels < r.pixels; });
    return {best.x0, best.y0, width - best.x0, best.y1 - best.y0 + 1};
}

// ---- keys ----

struct SKey {
    KeySym sym = 0;
    bool ctrl = false;
};

// Keys written as vi writes them: characters, "<Esc>", "<C-x>".
std::vector<SKey> keys(const char *text)
{
    std::vector<SKey> out;
    for (const char *p = text; *p;) {
        if (std::strncmp(p, "<Esc>", 5) == 0) {
            out.push_back({XK_Escape, false});
            p += 5;
        } else if (std::strncmp(p, "<C-", 3) == 0 && p[3] && p[4] == '>') {
            out.push_back({KeySym(p[3]), true});
            p += 5;
        } else {
            // Printable ASCII keysyms are the characters' own codes.
            out.push_back({KeySym(static_cast<unsigned char>(*p)), false});
            ++p;
        }
    }
    return out;
}

// ---- one side: a program on a display of its own ----

class CSide {
public:
    explicit CSide(const char *name) : m_name(name) {}
    virtual ~CSide()
    {
        m_grab.reset();
        m_startBand.reset();
        m_full.reset();
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    const char *name() const { return m_name; }

    // Xvfb on a free display (it picks the number and writes it).
    bool startDisplay()
    {
        if (!m_xvfb.start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"),
                           QStringLiteral("1"),
                           QStringLiteral("-screen"),
                           QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight),
                           QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"),
                           QStringLiteral("-noreset")},
                          QProcessEnvironment::systemEnvironment()))
            return false;
        const QString number = firstLine(m_xvfb.process(), 20000);
        if (number.isEmpty()) {
            std::fprintf(stderr, "Xvfb gave no display\n");
            return false;
        }
        m_display = QLatin1Char(':') + number;
        m_dpy = XOpenDisplay(m_display.toLatin1().constData());
        int ev, err, major, minor;
        if (!m_dpy || !XTestQueryExtension(m_dpy, &ev, &err, &major, &minor) || !XShmQueryExtension(m_dpy)) {
            std::fprintf(stderr, "display %s: no XTest or MIT-SHM\n", qPrintable(m_display));
            return false;
        }
        m_full = std::make_unique<CScreenGrab>(m_dpy, SRect{0, 0, kScreenWidth, kScreenHeight});
        return m_full->valid();
    }

    // Starts the program on the file and waits until it shows the whole of it.
    virtual bool open(const QString &file, qsizetype lines, const QString &work) = 0;

    // The program's top-level window fills the screen and takes the focus.
    // A program may still size its window after it maps it (xterm to its
    // rows and columns): the size must have held for half a second.
    bool takeWindow(int timeoutMs)
    {
        const auto t0 = Clock::now();
        auto held = Clock::now();
        bool filled = false;
        while (msSince(t0) < timeoutMs) {
            if (!m_window)
                m_window = largestWindow();
            XWindowAttributes a;
            if (m_window && XGetWindowAttributes(m_dpy, m_window, &a)) {
                if (a.x != 0 || a.y != 0 || a.width != kScreenWidth || a.height != kScreenHeight) {
                    XMoveResizeWindow(m_dpy, m_window, 0, 0, kScreenWidth, kScreenHeight);
                    XSync(m_dpy, False);
                    filled = false;
                } else if (!filled) {
                    filled = true;
                    held = Clock::now();
                } else if (msSince(held) >= 500) {
                    XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
                    XSync(m_dpy, False);
                    return true;
                }
            }
            sleepMs(50);
        }
        std::fprintf(stderr, "%s: no window filling the screen on %s\n", m_name, qPrintable(m_display));
        return false;
    }

    // Finds the strip: what Ctrl+F changes, then Ctrl+B back.
    bool calibrate(const QString &shots)
    {
        if (!waitStill(*m_full, 300, 20000))
            return false;
        if (!shots.isEmpty())
            writePpm(shots + QStringLiteral("-before.ppm"), *m_full);
        std::vector<char> before = m_still;
        send(keys("<C-f>")[0]);
        sleepMs(100);
        waitStill(*m_full, 300, 20000);
        if (!shots.isEmpty())
            writePpm(shots + QStringLiteral("-ctrl-f.ppm"), *m_full);
        const SRect r =
            changedBand(before, m_still, kScreenWidth, kScreenHeight, m_full->bytesPerLine(), m_full->bytesPerPixel());
        untimed(keys("<C-b>"));
        if (r.w <= 0 || r.h <= 0) {
            std::fprintf(stderr, "%s: Ctrl+F changed nothing on the screen\n", m_name);
            return false;
        }
        m_grab = std::make_unique<CScreenGrab>(m_dpy, r);
        if (!m_grab->valid())
            return false;
        const auto t0 = Clock::now();
        constexpr int kReads = 50;
        for (int i = 0; i < kReads; ++i) {
            m_grab->grab();
            m_grab->equals(m_still);
        }
        m_readMs = msSince(t0) / kReads;
        return waitStill(*m_grab, 100, 5000);
    }
    const SRect &strip() const { return m_grab->rect(); }
    double readMs() const { return m_readMs; }

    // ---- the start ----

    // Starts the program on the file with a fresh profile, its window filling
    // the screen from the start, and returns at once.
    virtual bool launch(const QString &file, const QString &work) = 0;
    // Waits until the program started last shows the whole of its file.
    virtual bool waitShown(qsizetype lines) = 0;
    // Ends the program started last.
    virtual void quit() = 0;

    // A start untimed: the band of the screen that `G` changes once the
    // whole file is shown (the text's rows, see changedBand) and its pixels
    // with the last line shown, what a timed start waits for.
    bool calibrateStart(const QString &file, qsizetype lines, const QString &work, const QString &shots)
    {
        m_window = 0;
        if (!launch(file, work) || !waitMapped(30000) || !waitShown(lines))
            return false;
        std::vector<char> before = m_still;
        if (!shots.isEmpty())
            writePpm(shots + QStringLiteral("-start-before.ppm"), *m_full);
        send(keys("G")[0]);
        sleepMs(100);
        if (!waitStill(*m_full, 500, 60000))
            return false;
        if (!shots.isEmpty())
            writePpm(shots + QStringLiteral("-start-G.ppm"), *m_full);
        const SRect r =
            changedBand(before, m_still, kScreenWidth, kScreenHeight, m_full->bytesPerLine(), m_full->bytesPerPixel());
        if (r.w <= 0 || r.h <= 0) {
            std::fprintf(stderr, "%s: G changed nothing on the screen\n", m_name);
            quit();
            return false;
        }
        m_startBand = std::make_unique<CScreenGrab>(m_dpy, r);
        const bool read = m_startBand->valid() && m_startBand->grab();
        if (read)
            m_startBand->copyTo(m_startShown);
        quit();
        return read;
    }
    const SRect &startBand() const { return m_startBand->rect(); }

    struct SStartTimes {
        double mapped = -1;   // the window mapped (and `G` sent)
        double painted = -1;  // the band first differs from the screen before the start
        double shown = -1;    // the band shows the last line as after calibrateStart
    };

    // A start timed from just before the program's process is made. `G` is
    // sent as soon as a window of the program is mapped (it waits in the
    // window's queue, or the terminal's, until the program reads it). The
    // band is read every millisecond; a change is timed half-way between the
    // read before it and the read with it. `shown` stays -1 when the band
    // did not show the last line within the limit.
    SStartTimes timeStart(const QString &file, const QString &work, double limitMs = 30000)
    {
        SStartTimes t;
        CScreenGrab &g = *m_startBand;
        g.grab();
        std::vector<char> blank;
        g.copyTo(blank);
        m_window = 0;
        const auto t0 = Clock::now();
        if (!launch(file, work))
            return t;
        double before = 0;
        for (;;) {
            const double start = msSince(t0);
            if (t.mapped < 0 && (m_window = largestWindow()) != 0) {
                t.mapped = start;
                XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
                send(keys("G")[0]);
            }
            g.grab();
            if (t.painted < 0 && !g.equals(blank))
                t.painted = (before + start) / 2;
            if (g.equals(m_startShown)) {
                t.shown = (before + start) / 2;
                break;
            }
            if (start > limitMs)
                break;
            before = start;
            sleepMs(1);
        }
        quit();
        return t;
    }

    // A window of the program mapped, and given the focus.
    bool waitMapped(int timeoutMs)
    {
        const auto t0 = Clock::now();
        while (!(m_window = largestWindow())) {
            if (msSince(t0) > timeoutMs) {
                std::fprintf(stderr, "%s: no window on %s\n", m_name, qPrintable(m_display));
                return false;
            }
            sleepMs(10);
        }
        XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
        XSync(m_dpy, False);
        return true;
    }

    // Sends the keys one by one, each followed by a still screen.
    void untimed(const std::vector<SKey> &ks)
    {
        for (const SKey &k : ks) {
            send(k);
            sleepMs(30);
            waitStill(m_grab ? *m_grab : *m_full, 60, 10000);
        }
    }

    // The time from the key's send to the first changed pixel of the strip,
    // after an idle gap and a still strip; -1 when nothing changed within
    // the limit; the strip as first changed is written to `shot`, if named.
    // The strip is read again and again: the change reached the
    // display after the start of the last read without it and before the
    // start of the first read with it, and is timed half-way between.
    double timeKey(const SKey &k, double gapMs, const QString &shot = QString(), double limitMs = 3000)
    {
        sleepMs(gapMs);
        waitStill(*m_grab, 60, 10000);
        const auto t0 = Clock::now();
        send(k);
        double ms = -1;
        double before = 0;  // the start of the last read that saw no change
        for (;;) {
            const double start = msSince(t0);
            m_grab->grab();
            if (!m_grab->equals(m_still)) {
                ms = (before + start) / 2;
                if (!shot.isEmpty())
                    writePpm(shot, *m_grab);
                break;
            }
            if (start > limitMs)
                break;
            before = start;
        }
        waitStill(*m_grab, 60, 10000);
        return ms;
    }

protected:
    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.remove(QStringLiteral("XAUTHORITY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    // The screen unchanged for stillMs; the last image is the one the next
    // key is measured against.
    bool waitStill(CScreenGrab &g, double stillMs, double limitMs)
    {
        const auto t0 = Clock::now();
        g.grab();
        g.copyTo(m_still);
        auto since = Clock::now();
        while (msSince(since) < stillMs) {
            if (msSince(t0) > limitMs) {
                std::fprintf(stderr, "%s: the screen did not settle within %.0f ms\n", m_name, limitMs);
                return false;
            }
            sleepMs(2);
            g.grab();
            if (!g.equals(m_still)) {
                g.copyTo(m_still);
                since = Clock::now();
            }
        }
        return true;
    }

    void send(const SKey &k)
    {
        const KeyCode code = XKeysymToKeycode(m_dpy, k.sym);
        const KeyCode ctrl = XKeysymToKeycode(m_dpy, XK_Control_L);
        const KeyCode shift = XKeysymToKeycode(m_dpy, XK_Shift_L);
        // A symbol on the key's second level (an upper-case letter) takes Shift.
        const bool shifted = XkbKeycodeToKeysym(m_dpy, code, 0, 0) != k.sym;
        if (k.ctrl)
            XTestFakeKeyEvent(m_dpy, ctrl, True, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_dpy, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_dpy, shift, False, CurrentTime);
        if (k.ctrl)
            XTestFakeKeyEvent(m_dpy, ctrl, False, CurrentTime);
        XFlush(m_dpy);
    }

    // The largest mapped top-level window (the program's main window; Qt's
    // and xterm's helper windows are a few pixels).
    Window largestWindow()
    {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window best = 0;
        long bestArea = 100 * 100;
        if (!XQueryTree(m_dpy, DefaultRootWindow(m_dpy), &root, &parent, &children, &n))
            return 0;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(m_dpy, children[i], &a) && a.map_state == IsViewable
                && long(a.width) * a.height > bestArea) {
                best = children[i];
                bestArea = long(a.width) * a.height;
            }
        }
        if (children)
            XFree(children);
        return best;
    }

    const char *m_name;
    CChild m_xvfb;
    QString m_display;
    Display *m_dpy = nullptr;
    Window m_window = 0;
    std::unique_ptr<CScreenGrab> m_full, m_grab, m_startBand;
    std::vector<char> m_still, m_startShown;
    double m_readMs = 0;
};

// The editor with a fresh profile and a private session bus.
class COurs : public CSide {
public:
    explicit COurs(QString program) : CSide("ours"), m_program(std::move(program)) {}

    bool open(const QString &file, qsizetype lines, const QString &work) override
    {
        return startEditor(file, work, false) && takeWindow(30000) && waitLoaded(lines);
    }
    bool launch(const QString &file, const QString &work) override { return startEditor(file, work, true); }
    bool waitShown(qsizetype lines) override { return waitLoaded(lines); }
    void quit() override { m_editor.stop(); }

private:
    // The profile: vi commands on (the first-start question answered), the
    // caret steady; with `fillScreen` the window starts at the screen's size
    // (the saved placement: there is no window manager to maximise it).
    bool startEditor(const QString &file, const QString &work, bool fillScreen)
    {
        const QString home = work + QStringLiteral("/zuno-home");
        QDir(home).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/cfg/Kelto"));
        QDir().mkpath(home + QStringLiteral("/run"));
        QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString profile = home + QStringLiteral("/cfg/Kelto/zuno4.conf");
        if (!writeFile(profile, "[Settings]\nvi=1\nblinkCursor=0\n"))
            return false;
        if (fillScreen) {
            QSettings s(profile, QSettings::IniFormat);
            for (const char *name : {"startWinPos", "startWinWidth", "startWinHeight"})
                s.setValue(QStringLiteral("Settings/") + QLatin1String(name), QStringLiteral("save"));
            // A window placement record: length, flags, show command (normal),
            // the minimised and maximised positions, the normal rectangle.
            const qint32 placement[11] = {44, 0, 1, -1, -1, -1, -1, 0, 0, kScreenWidth, kScreenHeight};
            QByteArray bytes(44, '\0');
            for (int i = 0; i < 11; ++i)
                qToLittleEndian<qint32>(placement[i], bytes.data() + 4 * i);
            s.setValue(QStringLiteral("SavedWindowPosSize"), bytes);
            s.sync();
            if (s.status() != QSettings::NoError)
                return false;
        }
        QProcessEnvironment env = displayEnvironment();
        if (!m_bus.running()) {
            if (!m_bus.start(QStringLiteral("dbus-daemon"),
                             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                             env))
                return false;
            m_address = firstLine(m_bus.process(), 10000);
            if (m_address.isEmpty()) {
                std::fprintf(stderr, "dbus-daemon gave no address\n");
                return false;
            }
        }
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/cfg"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_editor.process().setWorkingDirectory(home);
        m_editor.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_editor.process().setStandardOutputFile(QProcess::nullDevice());
        return m_editor.start(m_program, {QStringLiteral("-notray"), file}, env);
    }

    // The line count over D-Bus reaches the file's (the background read has
    // ended), then the screen is still.
    bool waitLoaded(qsizetype lines)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("bench_screen"));
        const auto t0 = Clock::now();
        qsizetype shown = -1;
        while (msSince(t0) < 300000) {
            if (!m_editor.running()) {
                std::fprintf(stderr, "the editor ended while it loaded\n");
                return false;
            }
            const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kelto.Zuno"),
                                                                     QStringLiteral("/Application"),
                                                                     QStringLiteral("org.kelto.Zuno.Application"),
                                                                     QStringLiteral("getLineCount"));
            const QDBusReply<int> reply = bus.call(call, QDBus::Block, 5000);
            if (reply.isValid()) {
                shown = reply.value();
                if (shown >= lines)
                    break;
            }
            sleepMs(100);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bench_screen"));
        if (shown < lines) {
            std::fprintf(stderr, "the editor showed %lld of %lld lines\n", (long long)shown, (long long)lines);
            return false;
        }
        return waitStill(*m_full, 1000, 60000);
    }

    QString m_program;
    QString m_address;
    CChild m_bus, m_editor;
};

// vim in xterm.
class CVim : public CSide {
public:
    CVim() : CSide("vim") {}

    bool open(const QString &file, qsizetype, const QString &work) override
    {
        const QString ready = prepareHome(work) + QStringLiteral("/ready");
        // -c runs after the file is read: the file written says it is shown.
        if (!startTerm({}, {QStringLiteral("-c"), QStringLiteral("call writefile([], '%1')").arg(ready)}, file)
            || !takeWindow(30000))
            return false;
        const auto t0 = Clock::now();
        while (!QFileInfo::exists(ready)) {
            if (!m_term.running() || msSince(t0) > 300000) {
                std::fprintf(stderr, "vim did not show the file\n");
                return false;
            }
            sleepMs(50);
        }
        return waitStill(*m_full, 1000, 60000);
    }
    // xterm maximised takes the whole screen when no window manager runs.
    bool launch(const QString &file, const QString &work) override
    {
        prepareHome(work);
        return startTerm({QStringLiteral("-maximized")}, {}, file);
    }
    bool waitShown(qsizetype) override { return waitStill(*m_full, 1000, 60000); }
    void quit() override { m_term.stop(); }

private:
    QString prepareHome(const QString &work)
    {
        m_home = work + QStringLiteral("/vim-home");
        QDir(m_home).removeRecursively();
        QDir().mkpath(m_home);
        return m_home;
    }

    bool startTerm(const QStringList &termArgs, const QStringList &vimArgs, const QString &file)
    {
        QProcessEnvironment env = displayEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        QStringList args = termArgs;
        args << QStringLiteral("-fa") << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("-fd")
             << QStringLiteral("Noto Sans Mono CJK JP") << QStringLiteral("-fs") << QStringLiteral("10")
             << QStringLiteral("-bg") << QStringLiteral("white") << QStringLiteral("-fg") << QStringLiteral("black")
             << QStringLiteral("-xrm") << QStringLiteral("XTerm*cursorBlink: false") << QStringLiteral("-e")
             << QStringLiteral("vim") << QStringLiteral("-u") << QStringLiteral("NONE") << QStringLiteral("-i")
             << QStringLiteral("NONE") << QStringLiteral("-N") << QStringLiteral("-n") << QStringLiteral("-c")
             << QStringLiteral("set hlsearch incsearch nowrap number cursorline ttimeout ttimeoutlen=20");
        args << vimArgs << file;
        m_term.process().setWorkingDirectory(m_home);
        return m_term.start(QStringLiteral("xterm"), args, env);
    }

    QString m_home;
    CChild m_term;
};

// ---- the rows ----

struct SRow {
    std::string name;
    std::vector<SKey> roundBefore;  // untimed, before each side's round
    std::vector<SKey> before;       // untimed, before each timed key
    std::vector<SKey> timed;        // the timed keys, taken in turn
    std::vector<SKey> after;        // untimed, after each timed key
    std::vector<SKey> roundAfter;   // untimed, after each side's round
};

std::vector<SRow> rowsFor(char searchChar)
{
    const char search[] = {searchChar, 0};
    return {
        {std::string("/ then '") + searchChar + "': highlight", {}, keys("/"), keys(search), keys("<Esc>"), {}},
        {"l / h: caret moved", {}, {}, keys("lh"), {}, {}},
        {"j: caret moved", {}, {}, keys("j"), keys("k"), {}},
        {"Ctrl+F: next page", {}, {}, keys("<C-f>"), {}, keys("gg")},
        {"insert mode: typed x", keys("i"), {}, keys("x"), {}, keys("<Esc>u")},
    };
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

struct SOptions {
    QString zuno;
    int rounds = 3;
    int keys = 15;
    int starts = 5;
    double gapMs = 100;
    double mb = 120;
    QString only;
    QString dir;
    QString shots;
};

// The generated files, each with the character its search row types.
struct SFile {
    const char *key;
    const char *label;
    char searchChar;
    QByteArray (*make)(const SOptions &o);
};

const SFile kFiles[] = {
    {"ascii", "short ASCII lines", 'a', [](const SOptions &) { return makeText(1000000); }},
    {"japanese", "long Japanese lines", 'u', [](const SOptions &o) { return makeJapaneseText(qsizetype(o.mb * 1e6)); }},
};

// Writes a generated file and says what it is, with the machine's load.
bool writeGenerated(const QString &path, const QByteArray &text, const char *label)
{
    if (!writeFile(path, text)) {
        std::fprintf(stderr, "%s not written\n", qPrintable(path));
        return false;
    }
    std::printf("\n%s: %lld lines, %.1f MB; load average before %s\n",
                label,
                (long long)text.count('\n'),
                double(text.size()) / 1e6,
                qPrintable(loadAverage()));
    std::fflush(stdout);
    return true;
}

bool runFile(const SOptions &o, const SFile &f, const QString &work)
{
    const QString path = work + QStringLiteral("/") + QLatin1String(f.key) + QStringLiteral(".txt");
    const QByteArray text = f.make(o);
    if (!writeGenerated(path, text, f.label))
        return false;
    const qsizetype lines = text.count('\n');

    COurs ours(o.zuno);
    CVim vim;
    CSide *sides[] = {&ours, &vim};
    for (CSide *s : sides) {
        const auto t0 = Clock::now();
        const QString shots = o.shots.isEmpty() ? QString()
                                                : o.shots + QLatin1Char('/') + QLatin1String(f.key) + QLatin1Char('-')
                                                      + QLatin1String(s->name());
        if (!s->startDisplay() || !s->open(path, lines, work) || !s->calibrate(shots)) {
            std::fprintf(stderr, "%s: not ready\n", s->name());
            return false;
        }
        const SRect &r = s->strip();
        std::printf("  %-4s ready in %.1f s; strip %dx%d at (%d,%d), read and compared in %.2f ms\n",
                    s->name(),
                    msSince(t0) / 1000,
                    r.w,
                    r.h,
                    r.x,
                    r.y,
                    s->readMs());
    }
    std::printf("  %-28s %9s %7s %9s %7s %9s\n", "", "ours ms", "", "vim ms", "", "ours/vim");
    std::printf("  %-28s %9s %7s %9s %7s %9s\n", "row", "median", "p90", "median", "p90", "(medians)");
    std::fflush(stdout);

    const std::vector<SRow> rows = rowsFor(f.searchChar);
    for (size_t n = 0; n < rows.size(); ++n) {
        const SRow &row = rows[n];
        std::vector<double> samples[2];
        int missed[2] = {0, 0};
        for (int r = 0; r < o.rounds; ++r)
            for (int e = 0; e < 2; ++e) {
                CSide &s = *sides[e];
                s.untimed(row.roundBefore);
                for (int k = 0; k < o.keys; ++k) {
                    s.untimed(row.before);
                    const QString shot = o.shots.isEmpty() || r > 0 || k > 0
                                             ? QString()
                                             : QStringLiteral("%1/%2-%3-row%4.ppm")
                                                   .arg(o.shots, QLatin1String(f.key), QLatin1String(s.name()))
                                                   .arg(n + 1);
                    const double ms = s.timeKey(row.timed[size_t(k) % row.timed.size()], o.gapMs, shot);
                    if (ms < 0)
                        ++missed[e];
                    else
                        samples[e].push_back(ms);
                    s.untimed(row.after);
                }
                s.untimed(row.roundAfter);
            }
        const double mo = median(samples[0]), mv = median(samples[1]);
        std::printf("  %-28s %9.2f %7.2f %9.2f %7.2f %9.2f",
                    row.name.c_str(),
                    mo,
                    percentile(samples[0], 0.9),
                    mv,
                    percentile(samples[1], 0.9),
                    mv > 0 ? mo / mv : 0.0);
        if (missed[0] || missed[1])
            std::printf("   missed: ours %d, vim %d", missed[0], missed[1]);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("  load average after %s\n", qPrintable(loadAverage()));
    QFile::remove(path);
    return true;
}

// The start on files of 100,000 and 1,000,000 short ASCII lines: each side
// is calibrated once (calibrateStart), then started again and again, taking
// turns, a fresh process and profile each time.
bool runStart(const SOptions &o, const QString &work)
{
    for (int count : {100000, 1000000}) {
        const QString path = work + QStringLiteral("/start%1.txt").arg(count);
        if (!writeGenerated(path, makeText(count), "the start, short ASCII lines"))
            return false;
        COurs ours(o.zuno);
        CVim vim;
        CSide *sides[] = {&ours, &vim};
        for (CSide *s : sides) {
            const QString shots = o.shots.isEmpty()
                                      ? QString()
                                      : o.shots + QStringLiteral("/start%1-").arg(count) + QLatin1String(s->name());
            if (!s->startDisplay() || !s->calibrateStart(path, count, work, shots)) {
                std::fprintf(stderr, "%s: not calibrated\n", s->name());
                return false;
            }
            const SRect &r = s->startBand();
            std::printf("  %-4s band %dx%d at (%d,%d)\n", s->name(), r.w, r.h, r.x, r.y);
        }
        std::vector<double> mapped[2], painted[2], shown[2];
        int missed[2] = {0, 0};
        for (int r = 0; r < o.rounds; ++r)
            for (int k = 0; k < o.starts; ++k)
                for (int e = 0; e < 2; ++e) {
                    const CSide::SStartTimes t = sides[e]->timeStart(path, work);
                    if (t.shown < 0) {
                        ++missed[e];
                        continue;
                    }
                    mapped[e].push_back(t.mapped);
                    painted[e].push_back(t.painted);
                    shown[e].push_back(t.shown);
                }
        std::printf("  %-28s %9s %7s %9s %7s %9s\n", "", "ours ms", "", "vim ms", "", "ours/vim");
        std::printf("  %-28s %9s %7s %9s %7s %9s\n", "from the start to", "median", "p90", "median", "p90", "(medians)");
        const auto row = [](const char *name, const std::vector<double> *v) {
            const double mo = median(v[0]), mv = median(v[1]);
            std::printf("  %-28s %9.1f %7.1f %9.1f %7.1f %9.2f\n",
                        name,
                        mo,
                        percentile(v[0], 0.9),
                        mv,
                        percentile(v[1], 0.9),
                        mv > 0 ? mo / mv : 0.0);
        };
        row("the window mapped, G sent", mapped);
        row("the band first painted", painted);
        row("G: the last line shown", shown);
        if (missed[0] || missed[1])
            std::printf("  starts that did not show the last line within 30 s: ours %d, vim %d\n", missed[0], missed[1]);
        std::printf("  load average after %s\n", qPrintable(loadAverage()));
        std::fflush(stdout);
        QFile::remove(path);
    }
    return true;
}

bool parseOptions(int argc, char **argv, SOptions &o)
{
    o.zuno = qEnvironmentVariable("ZN_BENCH_ZUNO", QStringLiteral(ZUNO_EXE));
    if (qEnvironmentVariableIsSet("ZN_BENCH_SCREEN_MB"))
        o.mb = qEnvironmentVariable("ZN_BENCH_SCREEN_MB").toDouble();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--zuno" && hasValue)
            o.zuno = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--rounds" && hasValue)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--keys" && hasValue)
            o.keys = std::max(1, std::atoi(argv[++i]));
        else if (a == "--starts" && hasValue)
            o.starts = std::max(1, std::atoi(argv[++i]));
        else if (a == "--gap" && hasValue)
            o.gapMs = std::atof(argv[++i]);
        else if (a == "--mb" && hasValue)
            o.mb = std::atof(argv[++i]);
        else if (a == "--only" && hasValue)
            o.only = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--dir" && hasValue)
            o.dir = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--shots" && hasValue)
            o.shots = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: bench_screen [--zuno PATH] [--rounds N] [--keys N] [--starts N] [--gap MS] "
                         "[--only ascii|japanese|start] [--mb MB] [--dir DIR] [--shots DIR]\n");
            return false;
        }
    }
    if (!QFileInfo(o.zuno).isExecutable()) {
        std::fprintf(stderr, "no editor at %s (--zuno or ZN_BENCH_ZUNO)\n", qPrintable(o.zuno));
        return false;
    }
    for (const char *tool : {"Xvfb", "xterm", "vim", "dbus-daemon"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is not installed (scripts/setup.sh installs it)\n", tool);
            return false;
        }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SOptions o;
    if (!parseOptions(argc, argv, o))
        return 2;
    QTemporaryDir temp;
    const QString work = o.dir.isEmpty() ? temp.path() : o.dir;
    QDir().mkpath(work);
    std::printf("keys to the screen: %s against vim in xterm, %d rounds of %d keys a side, gap %.0f ms\n",
                qPrintable(QFileInfo(o.zuno).absoluteFilePath()),
                o.rounds,
                o.keys,
                o.gapMs);
    bool ok = true;
    for (const SFile &f : kFiles)
        if (o.only.isEmpty() || o.only == QLatin1String(f.key))
            ok = runFile(o, f, work) && ok;
    if (o.only.isEmpty() || o.only == QLatin1String("start"))
        ok = runStart(o, work) && ok;
    return ok ? 0 : 1;
}
