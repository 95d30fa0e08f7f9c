#include "search/grepoutput.h"

#include "engine/delayedread.h"  // adviseHugePages

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <sys/mman.h>

CGrepOutput grepResults;

namespace {

// A first block of 128 KB; each new one as large as the text not yet taken,
// up to 8 MB: a taker that copies slowly then holds a few blocks at once,
// and the spares still hold the ones it let go of.
constexpr qsizetype kFirstBlock = qsizetype(1) << 16;
constexpr qsizetype kLargestBlock = qsizetype(1) << 22;
// Blocks from this size on lie in whole huge pages.
constexpr qsizetype kHugePage = qsizetype(2) << 20;
constexpr qsizetype kHugeBlock = 2 * kHugePage / qsizetype(sizeof(QChar));

// The units a block holds from its start without moving (its capacity
// counts the free units before its start too).
qsizetype roomOf(const QString &block)
{
    return block.capacity() - block.data_ptr().freeSpaceAtBegin();
}

// A new empty block for at least want units; returns how many it is filled
// with. A large one is advised to take huge pages before anything touches
// it, its front moved to the first huge-page boundary (Qt keeps the units
// before it as free space and never touches them) and its usable units end
// on a boundary too, so none of its text lies in small pages.
qsizetype beginBlock(QString &block, qsizetype want)
{
    if (want < kHugeBlock) {
        block.reserve(want);
        return want;
    }
    // Whole pages, and less than a page before the first boundary.
    const qsizetype unitsPerPage = kHugePage / qsizetype(sizeof(QChar));
    const qsizetype whole = (want + unitsPerPage - 1) / unitsPerPage * unitsPerPage;
    block.reserve(whole + unitsPerPage);
    const auto at = quintptr(block.constData());
    adviseHugePages(block.constData(), block.capacity() * qsizetype(sizeof(QChar)));
    const auto aligned = (at + quintptr(kHugePage) - 1) & ~quintptr(kHugePage - 1);
    block.resize(unitsPerPage);
    block.remove(0, qsizetype(aligned - at) / qsizetype(sizeof(QChar)));
    block.resize(0);
    if (quintptr(block.constData()) != aligned)
        return want;  // the units were moved instead: filled as they lie
    return std::min(roomOf(block), whole);
}

// The spare blocks kept at most, and the units they may hold together
// (the oldest go first): enough for the blocks a run has in flight between
// two takes, not a second copy of a large listing.
constexpr size_t kSpareBlocks = 32;
constexpr qsizetype kSpareUnits = qsizetype(1) << 26;

// Gives the whole pages inside a spare block's units back lazily: the
// system may take them when it needs memory (they read as zeros then);
// until it does, they stay and writing into them costs no fault.
void releaseLazily(const QString &block)
{
#ifdef MADV_FREE
    constexpr quintptr page = 4096;
    const auto at = quintptr(block.constData());
    const quintptr first = (at + page - 1) & ~(page - 1);
    const quintptr last = (at + quintptr(roomOf(block)) * sizeof(QChar)) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), size_t(last - first), MADV_FREE);
#else
    Q_UNUSED(block);
#endif
}

}  // namespace

// Under the lock: begins the next block in the smallest spare one that holds
// want units and that no taker holds any more.
bool CGrepOutput::reuseSpare(qsizetype want)
{
    auto best = m_spares.end();
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it)
        if (roomOf(it->block) >= want && it->block.isDetached()
            && (best == m_spares.end() || roomOf(it->block) < roomOf(best->block)))
            best = it;
    if (best == m_spares.end())
        return false;
    // The last taker's reads of the block happen before it is written again.
    std::atomic_thread_fence(std::memory_order_acquire);
    m_blocks.push_back(std::move(best->block));
    m_spares.erase(best);
    QString &block = m_blocks.back();
    block.resize(0);  // not shared: the units stay where they are
    m_limit = roomOf(block);
    return true;
}

// Under the lock: keeps a share of each block just taken, and, once a take
// finds nothing new, gives back the pages of the spare blocks no taker holds
// any more; the oldest spares beyond the number kept go to dropped (freed
// after the lock).
void CGrepOutput::keepSpares(const std::vector<QString> &taken, std::vector<SSpare> &dropped)
{
    // Only once nothing more was written: while a run goes on, the advice
    // would cost a flush of every thread's address cache at each take.
    for (SSpare &s : m_spares)
        if (taken.empty() && !s.released && s.block.isDetached()) {
            std::atomic_thread_fence(std::memory_order_acquire);
            releaseLazily(s.block);
            s.released = true;
        }
    for (const QString &b : taken)
        m_spares.push_back({b});
    // The newest spares that fit within both bounds stay.
    auto keep = m_spares.end();
    qsizetype units = 0;
    while (keep != m_spares.begin() && size_t(m_spares.end() - keep) < kSpareBlocks) {
        units += roomOf((keep - 1)->block);
        if (units > kSpareUnits)
            break;
        --keep;
    }
    std::move(m_spares.begin(), keep, std::back_inserter(dropped));
    m_spares.erase(m_spares.begin(), keep);
}

void CGrepOutput::append(const QChar *text, qsizetype length)
{
    if (!text || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_blocks.empty() || m_blocks.back().size() + length > m_limit) {
        const qsizetype want = std::max(length, std::clamp(m_written, kFirstBlock, kLargestBlock));
        if (!reuseSpare(want)) {
            m_blocks.emplace_back();
            m_limit = beginBlock(m_blocks.back(), want);
        }
    }
    m_blocks.back().append(text, length);
    m_written += length;
}

std::vector<QString> CGrepOutput::takeBlocks()
{
    std::vector<QString> taken;
    std::vector<SSpare> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_blocks);
        m_limit = 0;
        m_written = 0;
        keepSpares(taken, dropped);
    }
    return taken;
}

void CGrepOutput::takeEachBlock(const std::function<void(const QString &)> &take)
{
    for (QString &block : takeBlocks()) {
        take(block);
        block = QString();
    }
}

QString CGrepOutput::takeAll()
{
    std::vector<QString> blocks = takeBlocks();
    if (blocks.size() == 1)
        return std::move(blocks.front());
    qsizetype total = 0;
    for (const QString &b : blocks)
        total += b.size();
    QString out;
    out.reserve(total);
    for (const QString &b : blocks)
        out += b;
    return out;
}

bool CGrepOutput::isEmpty() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_blocks.empty();
}

void CGrepOutput::clear()
{
    // What is dropped is freed after the lock, as the taker of blocks frees them.
    takeBlocks();
}
