// The fatal-signal half of crash capture. The handler runs on its own stack
// and uses nothing but open, write, close and the state prepared when the
// handlers were installed: the two file paths, the local time offset and a
// warmed-up backtrace (its first call loads the unwinder, which must not
// happen inside the handler).

#include "edit/cmdhistory.h"
#include "engine/guardedmap.h"
#include "engine/narrowtext.h"
#include "online/programinfo.h"
#include "online/crashreport.h"

#include <QDir>
#include <QFile>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// This bounds the return addresses in the record; the frame array gets two extra slots because the
// first two frames are dropped.
constexpr int kMaxFrames = 20;

// Both paths sit in fixed buffers filled at installation, so the handler can open its files
// without allocating or converting text.
char g_recordPath[4096];
char g_logPath[4096];
long g_gmtOffset = 0;
void *g_altStack = nullptr;
// Set on the first fatal signal and not cleared: a further one raised while the record is being
// written skips the writing and goes straight to the default action.
volatile sig_atomic_t g_entered = 0;
// Borrowed and read inside the handler, so whoever registers a history has to pass null before
// destroying it.
const CCmdHistory *g_history = nullptr;
bool g_installed = false;

// A small text buffer filled without the C library's formatting.
struct SBuf {
    char text[2048];
    size_t n = 0;
    void put(const char *s)
    {
        // Text beyond the 2048 bytes is dropped silently. No terminating zero is written; n alone
        // gives the length.
        while (*s && n < sizeof text)
            text[n++] = *s++;
    }
    void putChar(char c)
    {
        if (n < sizeof text)
            text[n++] = c;
    }
    // Digits come out lowest first, are padded with zeros up to width and are then emitted in
    // reverse: putDec(7, 2) stores '7', '0' and writes "07". The loop tests at its end so that 0
    // still gives one digit. The width must not exceed the 24 slots; callers here pass at most 4.
    void putDec(unsigned long v, int width = 0)
    {
        char digits[24];
        int k = 0;
        do {
            digits[k++] = char('0' + v % 10);
            v /= 10;
        } while (v && k < 24);
        while (k < width)
            digits[k++] = '0';
        while (k)
            putChar(digits[--k]);
    }
    void putHex(unsigned long long v)
    {
        static const char hex[] = "0123456789abcdef";
        char digits[20];
        int k = 0;
        do {
            digits[k++] = hex[v & 15];
            v >>= 4;
        } while (v);
        while (k)
            putChar(digits[--k]);
    }
    void entry(const char *key, unsigned long long v)
    {
        put(key);
        putChar('=');
        putHex(v);
        putChar('\n');
    }
};

void writeAllTo(int fd, const char *p, size_t n)
{
    // One write may take only part of the data, so the loop continues from where it stopped; an
    // error or a zero result abandons the rest.
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

// Days since 1970-01-01 to year, month and day (proleptic Gregorian).
void civilFromDays(long z, long &y, unsigned &m, unsigned &d)
{
    // Moves day 0 to 0000-03-01, which puts a leap day at the end of its year. For 1970-01-01 (z =
    // 0) this gives era 4, doe 135080, yoe 369 and doy 306, hence mp 10, day 1, month 1, and year
    // 1969 raised to 1970 by the last step.
    z += 719468;
    // Plain division rounds toward zero; the adjustment makes days before the shifted origin fall
    // into the era below.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = long(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

void appendLogLine()
{
    const long t = long(::time(nullptr)) + g_gmtOffset;
    long days = t / 86400, secs = t % 86400;
    // A negative time leaves a negative remainder: t = -1 gives day 0 and second -1, corrected
    // here to day -1 and second 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    long y = 0;
    unsigned mo = 0, d = 0;
    civilFromDays(days, y, mo, d);
    SBuf b;
    b.putDec(unsigned(y), 4);
    b.putChar('/');
    b.putDec(mo, 2);
    b.putChar('/');
    b.putDec(d, 2);
    b.putChar(' ');
    b.putDec(unsigned(secs / 3600), 2);
    b.putChar(':');
    b.putDec(unsigned(secs / 60 % 60), 2);
    b.putChar(':');
    b.putDec(unsigned(secs % 60), 2);
    b.putChar(' ');
    for (const char16_t *v = ZnApp::kVersionStamp; *v; ++v)
        b.putChar(char(*v));
    b.put("\r\n");
    // The log is UTF-16LE; the line is ASCII.
    char wide[sizeof b.text * 2];
    // An ASCII character in UTF-16LE is its own byte followed by a zero byte, so no converter is
    // needed; wide is sized for a full buffer.
    for (size_t i = 0; i < b.n; ++i) {
        wide[2 * i] = b.text[i];
        wide[2 * i + 1] = 0;
    }
    const int fd = ::open(g_logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAllTo(fd, wide, b.n * 2);
    ::close(fd);
}

void writeRecord(int sig, const siginfo_t *info, const void *context)
{
    SBuf b;
    b.put("signal=");
    b.putDec(unsigned(sig));
    b.putChar('\n');
    unsigned long long address = reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr);
#if defined(__x86_64__)
    if (context) {
        const auto *uc = static_cast<const ucontext_t *>(context);
        const greg_t *g = uc->uc_mcontext.gregs;
        // On x86-64 the recorded address is the instruction that was executing, not the memory it
        // touched; si_addr stays only where no registers are available.
        address = static_cast<unsigned long long>(g[REG_RIP]);
        b.entry("a", static_cast<unsigned long long>(g[REG_RAX]));
        b.entry("b", static_cast<unsigned long long>(g[REG_RBX]));
        b.entry("c", static_cast<unsigned long long>(g[REG_RCX]));
        b.entry("d", static_cast<unsigned long long>(g[REG_RDX]));
        b.entry("si", static_cast<unsigned long long>(g[REG_RSI]));
        b.entry("di", static_cast<unsigned long long>(g[REG_RDI]));
        b.entry("bp", static_cast<unsigned long long>(g[REG_RBP]));
        b.entry("sp", static_cast<unsigned long long>(g[REG_RSP]));
    }
#else
    (void)context;
#endif
    b.entry("address", address);
    void *frames[kMaxFrames + 2];
    const int n = ::backtrace(frames, kMaxFrames + 2);
    // The first two frames are this handler and the signal trampoline.
    for (int i = 2; i < n; ++i)
        b.entry("ret", reinterpret_cast<unsigned long long>(frames[i]));
    // The mask wraps the index within 256 slots: with next = 2 and take = 5 the slots read are
    // 253, 254, 255, 0 and 1.
    if (const CCmdHistory *h = g_history) {
        // The last 20 codes, oldest first (plain reads of the ring).
        const int count = h->count, next = h->next;
        const int take = count < 20 ? count : 20;
        for (int i = take; i > 0; --i)
            b.entry("cmd", h->codes[size_t((next - i) & 0xFF)]);
    }
    // Truncation leaves just the latest crash in the record, while the log is opened for appending
    // and keeps its earlier lines.
    const int fd = ::open(g_recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAllTo(fd, b.text, b.n);
    ::close(fd);
}

// The two fault answerers come first because their faults are expected: when either one handles
// the signal, returning resumes the interrupted code. Everything else is recorded once and then
// passed on to the default action.
void onFatalSignal(int sig, siginfo_t *info, void *context)
{
    // A read of a one-byte text's view that is not filled yet is no crash,
    // nor is a read of a mapped file that another program cut short.
    if (CNarrowText::answerFault(sig, info, context) || CGuardedMapping::answerFault(sig, info, context))
        return;
    if (!g_entered) {
        g_entered = 1;
        writeRecord(sig, info, context);
        appendLogLine();
    }
    // The default action ends the process as the signal would have.
    struct sigaction dfl {};
    // The signal is blocked while its own handler runs, so the one raised below stays pending
    // until this function returns and then meets the default action.
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void copyPath(char *dest, size_t size, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // A path longer than the buffer is cut, leaving room for the terminating zero.
    const size_t n = std::min(size - 1, size_t(bytes.size()));
    std::memcpy(dest, bytes.constData(), n);
    dest[n] = 0;
}

}  // namespace

void installFatalSignalHandlers(const QString &folder)
{
    const QDir dir(folder);
    copyPath(g_recordPath, sizeof g_recordPath, dir.filePath(crashRecordName()));
    copyPath(g_logPath, sizeof g_logPath, dir.filePath(crashLogName()));
    const time_t now = ::time(nullptr);
    struct tm local {};
    // The offset is worked out now because localtime_r may take locks and read time zone data,
    // which a signal handler must not do. On failure the previous offset stays.
    if (::localtime_r(&now, &local))
        g_gmtOffset = local.tm_gmtoff;
    // A repeated call has refreshed the paths and the offset by this point; the stack and handlers
    // are set up once.
    if (g_installed)
        return;
    void *warm[2];
    ::backtrace(warm, 2);
    // A separate stack lets the handler run even when the fault is an overflow of the normal one.
    // It applies to the calling thread. If the allocation fails, the handlers are still installed
    // and run on the normal stack.
    const size_t stackSize = std::max<size_t>(size_t(SIGSTKSZ) * 4, 65536);
    g_altStack = std::malloc(stackSize);
    if (g_altStack) {
        stack_t ss{};
        ss.ss_sp = g_altStack;
        ss.ss_size = stackSize;
        ::sigaltstack(&ss, nullptr);
    }
    struct sigaction sa {};
    sa.sa_sigaction = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const int sig : kFatalSignals)
        ::sigaction(sig, &sa, nullptr);
    g_installed = true;
}

void setCrashCommandHistory(const CCmdHistory *history)
{
    g_history = history;
}

void removeFatalSignalHandlers()
{
    if (!g_installed)
        return;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (const int sig : kFatalSignals)
        ::sigaction(sig, &dfl, nullptr);
    // These two calls follow the loop, since the loop puts SIGSEGV and SIGBUS back to their
    // defaults and would overwrite a handler installed before it.
    CNarrowText::restoreFaultHandler();
    CGuardedMapping::restoreFaultHandler();
    g_installed = false;
}
