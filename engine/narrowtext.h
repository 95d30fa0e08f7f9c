#pragma once
// Decoded text of a large load whose characters all lie below U+0100, held
// in one byte a character, with a UTF-16 view of it at a fixed address for
// the line table and its readers.
//
// The view is reserved address space that costs no memory until it is
// read. The first read of a stretch of it (a granule) faults; the fault is
// answered in the reading thread, which fills the granule from the bytes
// and lets the read go on. At most kFilledGranules granules of all buffers
// stay filled at once: filling one more empties the oldest, and a later
// read of that one fills it again. The view's contents never change, and
// its addresses stay valid as long as the buffer lives, whichever granules
// are filled: a pointer into it is as good as a pointer into any decoded
// text, held across reads of other text, and read from any thread.
//
// What the view cannot do:
// - be written (a write to it is a fault like any other);
// - be handed to a system call: the kernel takes an empty granule for a bad
//   address (EFAULT) instead of faulting, so text for the system is copied
//   out first, as the encoders do anyway.
// A fault that is not a read of a view goes on to the handler that was
// there before (the crash handler, or the default action).

#include <QChar>
#include <QStringView>
#include <QtGlobal>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

class CNarrowText {
public:
    // Bytes of a granule of a view (128 Ki characters).
    static constexpr qsizetype kGranuleBytes = qsizetype(256) << 10;
    static constexpr int kFilledGranules = 32;  // 8 MB of views at most

    // The characters [wide, wide + length) held in one byte each; null when
    // one of them is above U+00FF, the length is 0, or the system gives no
    // address space for the view.
    static std::shared_ptr<CNarrowText> make(const QChar *wide, qsizetype length);
    // Takes `length` bytes of ISO 8859-1 text (moved out of `bytes` unless
    // the result is null: no view could be made).
    static std::shared_ptr<CNarrowText> adopt(std::unique_ptr<char[]> &bytes, qsizetype length, bool ascii);
    // All of the bytes below 0x80.
    static bool allAscii(const char *bytes, qsizetype length);
    ~CNarrowText();
    CNarrowText(const CNarrowText &) = delete;
    CNarrowText &operator=(const CNarrowText &) = delete;

    // The text as UTF-16 units, read-only.
    const QChar *view() const { return m_view; }
    qsizetype length() const { return m_length; }
    // The same characters in ISO 8859-1, one byte each.
    const char *bytes() const { return m_bytes.get(); }
    // All of them below U+0080.
    bool isAscii() const { return m_ascii; }

    // The byte of the unit at `unit` when it lies in the view of a live
    // buffer (a reader that can take bytes goes there and fills nothing),
    // else null.
    // Each thread remembers the last buffer it found (a walk over lines
    // asks of one buffer after another), so the usual answer costs a
    // comparison.
    static const char *bytesOf(const QChar *unit);
    // The units [units, units + count) to read: themselves, or when they lie
    // in a view, a copy made from the bytes in `scratch` (so that a reader of
    // much text fills no granule). The copy lasts until scratch is used again.
    static QStringView readable(const QChar *units, qsizetype count, std::vector<char16_t> &scratch);
    // bytesOf(), with the units of the buffer from `unit` on in `available`
    // and those before it in `offset`.
    static const char *bytesAt(const QChar *unit, qsizetype &available, qsizetype *offset = nullptr);
    // The length of a line without its line end: read from the bytes when
    // its end lies in a view (as a walk over lines asks of each).
    static int lengthWithoutLineEnd(const QChar *line, int length);
    // Appends the units to `out`, made from the bytes when they lie in a view.
    static void appendTo(std::u16string &out, const QChar *units, qsizetype count);

    // Whether a decoded text of this many units is held in one byte (when
    // its characters allow): only large loads are, so that a text of usual
    // size reads its units at once, without a fault per granule.
    static bool wanted(qsizetype loadBytes) { return loadBytes >= leastLoadBytes(); }
    static qint64 leastLoadBytes();
    // Tests hold small texts in one byte too.
    static void setLeastLoadBytes(qint64 bytes);

    // Fills the granule of a view that the fault at info->si_addr read, and
    // true; false for any other fault. The crash handler asks first.
    static bool answerFault(int sig, siginfo_t *info, void *context);
    // Puts the handler back after someone else set the signal's default.
    static void restoreFaultHandler();

    // Granules filled now, over all buffers (for tests and the memory bench).
    static int filledGranules();
    // Changes whenever a buffer goes (a copy made of a view's units is
    // good while this stays as it was).
    static quint64 generation();

private:
    CNarrowText() = default;
    // The buffer whose view holds the address (under the lock), or null.
    static CNarrowText *bufferAt(const void *address);
    bool fill(qsizetype granule, int slot);
    void empty(qsizetype granule);

    QChar *m_view = nullptr;
    qsizetype m_viewBytes = 0;
    qsizetype m_length = 0;
    std::unique_ptr<char[]> m_bytes;
    std::unique_ptr<quint8[]> m_filled;  // per granule
    bool m_ascii = false;
};

// A reader's copy of the units around those it read last, for a walk over
// lines (forwards or backwards) that may meet text held in one byte: a line
// in a view is read from a copy of a block of units made from the bytes,
// which the lines after it (or before it) then read too, so that the walk
// fills no granule and widens each unit once. Units outside any view are
// read where they are.
class CUnitWindow {
public:
    static constexpr qsizetype kBlockUnits = 16384;

    // The units [units, units + count) to read; valid until the next call.
    const QChar *read(const QChar *units, qsizetype count);

private:
    const QChar *m_from = nullptr;  // the view's units copied
    qsizetype m_count = 0;
    quint64 m_generation = 0;
    std::vector<char16_t> m_units;
};
