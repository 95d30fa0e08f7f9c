#include "engine/narrowtext.h"

#include "engine/faultchain.h"
#include "engine/lineend.h"

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cstring>
#include <vector>

#include <sched.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kGranuleUnits = CNarrowText::kGranuleBytes / qsizetype(sizeof(QChar));

// One lock over the buffers' list and the ring of filled granules. The
// fault handler takes it too: nothing done under it reads a view (or
// allocates, in the handler), so a thread never faults while holding it.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

// Held for a granule's fill at most.
struct SGuard : CFaultLockGuard {
    SGuard() : CFaultLockGuard(g_lock) {}
};

// The live buffers, by the address of their views.
std::vector<CNarrowText *> &buffers()
{
    static std::vector<CNarrowText *> list;
    return list;
}

// The filled granules, oldest first from g_ringNext on.
struct SFilled {
    CNarrowText *text = nullptr;
    qsizetype granule = 0;
};
SFilled g_ring[CNarrowText::kFilledGranules];
int g_ringNext = 0;
int g_filledCount = 0;

// The slots the filled granules' pages are: one file in memory of
// kFilledGranules granules, written through one mapping of it and mapped
// read-only where a granule is filled. Its pages are made once and used
// again, so a fill costs its characters and two mappings, not fresh pages.
int g_slotFile = -1;
char *g_slots = nullptr;

bool makeSlots()
{
    if (g_slots)
        return true;
    const qsizetype bytes = qsizetype(CNarrowText::kFilledGranules) * CNarrowText::kGranuleBytes;
    const int fd = ::memfd_create("zuno-text", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void *at = ::ftruncate(fd, off_t(bytes)) == 0
                   ? ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0)
                   : MAP_FAILED;
    if (at == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    g_slotFile = fd;
    g_slots = static_cast<char *>(at);
    return true;
}

// count bytes of ISO 8859-1 as UTF-16 units at `to`.
void widenBytes(const char *from, qsizetype count, char *to)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(from);
    char16_t *out = reinterpret_cast<char16_t *>(to);
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < count; ++i)
        out[i] = in[i];
}

// The units ORed together, in steps, so that a text with a unit above
// `most` is told soon after its first.
template <typename T> T unitsOr(const T *units, qsizetype length, T most)
{
    T all = 0;
    for (qsizetype at = 0; at < length && all <= most; at += 4096) {
        const qsizetype end = std::min(length, at + 4096);
        for (qsizetype i = at; i < end; ++i)
            all |= units[i];
    }
    return all;
}

// Buffers alive, and how many have gone (for the threads' remembered finds).
std::atomic<int> g_liveBuffers{0};
std::atomic<quint64> g_generation{1};

std::atomic<qint64> g_leastLoadBytes{qint64(64) << 20};

struct sigaction g_previous {};
bool g_handlerSet = false;

bool isWriteFault(void *context)
{
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code: the access was a write.
    const auto *uc = static_cast<const ucontext_t *>(context);
    return context && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)context;
    return false;
#endif
}

void onFault(int sig, siginfo_t *info, void *context)
{
    if (CNarrowText::answerFault(sig, info, context))
        return;
    // Not ours: on to the handler before, or the default action.
    passFaultOn(g_previous, sig, info, context);
}

}  // namespace

std::shared_ptr<CNarrowText> CNarrowText::make(const QChar *wide, qsizetype length)
{
    if (!wide || length <= 0)
        return nullptr;
    const char16_t *units = reinterpret_cast<const char16_t *>(wide);
    const char16_t all = unitsOr(units, length, char16_t(0xFF));
    if (all > 0xFF)
        return nullptr;
    std::unique_ptr<char[]> bytes(new char[size_t(length)]);
    for (qsizetype i = 0; i < length; ++i)
        bytes[size_t(i)] = char(units[i]);
    return adopt(bytes, length, all < 0x80);
}

bool CNarrowText::allAscii(const char *bytes, qsizetype length)
{
    return unitsOr(reinterpret_cast<const unsigned char *>(bytes), length, (unsigned char)0x7F) <= 0x7F;
}

CNarrowText *CNarrowText::bufferAt(const void *address)
{
    const std::vector<CNarrowText *> &list = buffers();
    const auto after = std::upper_bound(list.begin(), list.end(), address, [](const void *a, const CNarrowText *t) {
        return std::less<const void *>()(a, t->view());
    });
    if (after == list.begin())
        return nullptr;
    CNarrowText *t = *std::prev(after);
    const char *begin = reinterpret_cast<const char *>(t->m_view);
    const char *at = static_cast<const char *>(address);
    return at >= begin && at < begin + t->m_viewBytes ? t : nullptr;
}

std::shared_ptr<CNarrowText> CNarrowText::adopt(std::unique_ptr<char[]> &bytes, qsizetype length, bool ascii)
{
    if (!bytes || length <= 0)
        return nullptr;
    std::shared_ptr<CNarrowText> t(new CNarrowText);
    t->m_length = length;
    t->m_ascii = ascii;
    const qsizetype granules = (length + kGranuleUnits - 1) / kGranuleUnits;
    t->m_viewBytes = granules * kGranuleBytes;
    void *view = ::mmap(nullptr, size_t(t->m_viewBytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (view == MAP_FAILED)
        return nullptr;
    t->m_bytes = std::move(bytes);
    t->m_view = static_cast<QChar *>(view);
    t->m_filled.reset(new quint8[size_t(granules)]());
    {
        SGuard g;
        if (!makeSlots()) {
            ::munmap(view, size_t(t->m_viewBytes));
            t->m_view = nullptr;
            bytes = std::move(t->m_bytes);
            return nullptr;
        }
        if (!g_handlerSet) {
            installFaultHandler(SIGSEGV, onFault, g_previous, true);
            g_handlerSet = true;
        }
        g_liveBuffers.fetch_add(1, std::memory_order_relaxed);
        std::vector<CNarrowText *> &list = buffers();
        list.insert(std::upper_bound(list.begin(),
                                     list.end(),
                                     t.get(),
                                     [](const CNarrowText *a, const CNarrowText *b) {
                                         return std::less<const QChar *>()(a->view(), b->view());
                                     }),
                    t.get());
    }
    return t;
}

CNarrowText::~CNarrowText()
{
    if (!m_view)
        return;
    {
        SGuard g;
        std::vector<CNarrowText *> &list = buffers();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        g_generation.fetch_add(1, std::memory_order_release);
        g_liveBuffers.fetch_sub(1, std::memory_order_relaxed);
        for (SFilled &f : g_ring)
            if (f.text == this) {
                f.text = nullptr;
                --g_filledCount;
            }
    }
    ::munmap(m_view, size_t(m_viewBytes));
}

bool CNarrowText::fill(qsizetype granule, int slot)
{
    // The slot's pages are written through the writable mapping of all the
    // slots, and then mapped over the granule's place in one step: another
    // thread reads the granule either empty (and waits for the lock in its
    // own fault) or whole.
    const qsizetype from = granule * kGranuleUnits;
    widenBytes(m_bytes.get() + from, std::min(kGranuleUnits, m_length - from), g_slots + slot * kGranuleBytes);
    char *place = reinterpret_cast<char *>(m_view) + granule * kGranuleBytes;
    if (::mmap(place,
               size_t(kGranuleBytes),
               PROT_READ,
               MAP_SHARED | MAP_FIXED | MAP_POPULATE,
               g_slotFile,
               off_t(slot) * off_t(kGranuleBytes))
        == MAP_FAILED)
        return false;
    m_filled[size_t(granule)] = 1;
    return true;
}

void CNarrowText::empty(qsizetype granule)
{
    // Fresh address space without access in its place: the next read
    // faults and fills again.
    char *place = reinterpret_cast<char *>(m_view) + granule * kGranuleBytes;
    ::mmap(place, size_t(kGranuleBytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    m_filled[size_t(granule)] = 0;
}

bool CNarrowText::answerFault(int sig, siginfo_t *info, void *context)
{
    if (sig != SIGSEGV || !info || isWriteFault(context))
        return false;
    SGuard g;
    CNarrowText *t = bufferAt(info->si_addr);
    if (!t)
        return false;
    const qsizetype granule =
        (static_cast<const char *>(info->si_addr) - reinterpret_cast<const char *>(t->m_view)) / kGranuleBytes;
    if (t->m_filled[size_t(granule)])
        return true;  // another thread filled it meanwhile: the read goes on
    // The oldest slot is taken: its granule goes back to empty first, so
    // that no one reads it while the slot is written.
    const int slot = g_ringNext;
    SFilled &owner = g_ring[slot];
    if (owner.text) {
        owner.text->empty(owner.granule);
        owner.text = nullptr;
        --g_filledCount;
    }
    if (!t->fill(granule, slot))
        return false;
    owner = {t, granule};
    ++g_filledCount;
    g_ringNext = (g_ringNext + 1) % kFilledGranules;
    return true;
}

void CNarrowText::restoreFaultHandler()
{
    SGuard g;
    if (g_handlerSet)
        reinstallFaultHandler(SIGSEGV, onFault, g_previous);
}

const char *CNarrowText::bytesOf(const QChar *unit)
{
    qsizetype available = 0;
    return bytesAt(unit, available);
}

const char *CNarrowText::bytesAt(const QChar *unit, qsizetype &available, qsizetype *offset)
{
    // The last buffer this thread found, good while no buffer has gone
    // since (a new one may have the address space of one that went).
    struct SFound {
        quint64 generation = 0;
        const QChar *view = nullptr;
        qsizetype length = 0;
        const char *bytes = nullptr;
    };
    thread_local SFound found;
    available = 0;
    if (g_liveBuffers.load(std::memory_order_relaxed) == 0)
        return nullptr;
    if (!found.view || found.generation != g_generation.load(std::memory_order_acquire)
        || !std::less_equal<const QChar *>()(found.view, unit) || unit - found.view >= found.length) {
        SGuard g;
        const CNarrowText *t = bufferAt(unit);
        if (!t || unit - t->m_view >= t->m_length)
            return nullptr;
        found = {g_generation.load(std::memory_order_relaxed), t->m_view, t->m_length, t->m_bytes.get()};
    }
    const qsizetype at = unit - found.view;
    available = found.length - at;
    if (offset)
        *offset = at;
    return found.bytes + at;
}

int CNarrowText::lengthWithoutLineEnd(const QChar *line, int length)
{
    const int tail = std::min(length, 2);
    qsizetype available = 0;
    const char *bytes = tail > 0 ? bytesAt(line + length - tail, available) : nullptr;
    if (!bytes || available < tail)
        return ::lengthWithoutLineEnd(line, length);
    const char16_t end[2] = {char16_t(quint8(bytes[0])), tail > 1 ? char16_t(quint8(bytes[1])) : u'\0'};
    return length - tail + ::lengthWithoutLineEnd(end, tail);
}

void CNarrowText::appendTo(std::u16string &out, const QChar *units, qsizetype count)
{
    // A stretch may run from one buffer into memory that follows it: each
    // part is read as what it is.
    while (count > 0) {
        qsizetype available = 0;
        const char *bytes = bytesAt(units, available);
        if (!bytes) {
            out.append(reinterpret_cast<const char16_t *>(units), size_t(count));
            return;
        }
        const qsizetype part = std::min(count, available);
        // Through a small block: a string made longer is first filled with zeros.
        char16_t block[512];
        for (qsizetype at = 0; at < part; at += qsizetype(std::size(block))) {
            const qsizetype n = std::min(part - at, qsizetype(std::size(block)));
            widenBytes(bytes + at, n, reinterpret_cast<char *>(block));
            out.append(block, size_t(n));
        }
        units += part;
        count -= part;
    }
}

QStringView CNarrowText::readable(const QChar *units, qsizetype count, std::vector<char16_t> &scratch)
{
    qsizetype available = 0;
    const char *bytes = count > 0 ? bytesAt(units, available) : nullptr;
    if (!bytes)
        return QStringView(units, count);
    scratch.resize(size_t(count));
    char *to = reinterpret_cast<char *>(scratch.data());
    for (qsizetype done = 0;;) {
        const qsizetype part = std::min(count - done, available);
        widenBytes(bytes, part, to + done * qsizetype(sizeof(char16_t)));
        done += part;
        if (done == count)
            break;
        // The rest lies past the buffer's end.
        bytes = bytesAt(units + done, available);
        if (!bytes) {
            std::memcpy(to + done * qsizetype(sizeof(char16_t)), units + done, size_t(count - done) * sizeof(QChar));
            break;
        }
    }
    return QStringView(scratch.data(), count);
}

qint64 CNarrowText::leastLoadBytes()
{
    return g_leastLoadBytes.load(std::memory_order_relaxed);
}

void CNarrowText::setLeastLoadBytes(qint64 bytes)
{
    g_leastLoadBytes.store(std::max<qint64>(1, bytes), std::memory_order_relaxed);
}

int CNarrowText::filledGranules()
{
    SGuard g;
    return g_filledCount;
}

quint64 CNarrowText::generation()
{
    return g_generation.load(std::memory_order_acquire);
}

const QChar *CUnitWindow::read(const QChar *units, qsizetype count)
{
    const quint64 generation = CNarrowText::generation();
    if (m_from && generation == m_generation && std::less_equal<const QChar *>()(m_from, units)
        && units - m_from + count <= m_count)
        return reinterpret_cast<const QChar *>(m_units.data()) + (units - m_from);
    qsizetype available = 0, offset = 0;
    const char *bytes = count > 0 ? CNarrowText::bytesAt(units, available, &offset) : nullptr;
    if (!bytes || available < count)
        return units;
    // The block of the view that holds the units, from a multiple of the
    // block's size, so that a walk either way finds its next lines in it;
    // longer when the units are.
    const qsizetype before = offset % kBlockUnits;
    const qsizetype length = before + std::max(count, std::min(available, kBlockUnits - before));
    m_units.resize(size_t(length));
    widenBytes(bytes - before, length, reinterpret_cast<char *>(m_units.data()));
    m_from = units - before;
    m_count = length;
    m_generation = generation;
    return reinterpret_cast<const QChar *>(m_units.data()) + before;
}
