#include "search/grepoutput.h"

#include "engine/delayedread.h"  // adviseHugePages

#include <algorithm>
#include <cstdint>

CGrepOutput grepResults;

namespace {

// A first block of 128 KB; each new one as large as the text not yet taken,
// up to 64 MB.
constexpr qsizetype kFirstBlock = qsizetype(1) << 16;
constexpr qsizetype kLargestBlock = qsizetype(1) << 25;
// Blocks from this size on lie in whole huge pages.
constexpr qsizetype kHugePage = qsizetype(2) << 20;
constexpr qsizetype kHugeBlock = 2 * kHugePage / qsizetype(sizeof(QChar));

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
    const qsizetype unitsPerPage = kHugePage / qsizetype(sizeof(QChar));
    block.reserve(want + 2 * unitsPerPage);
    const auto at = quintptr(block.constData());
    adviseHugePages(block.constData(), block.capacity() * qsizetype(sizeof(QChar)));
    const auto aligned = (at + quintptr(kHugePage) - 1) & ~quintptr(kHugePage - 1);
    block.resize(unitsPerPage);
    block.remove(0, qsizetype(aligned - at) / qsizetype(sizeof(QChar)));
    block.resize(0);
    if (quintptr(block.constData()) != aligned)
        return want;  // the units were moved instead: filled as they lie
    return std::min(block.capacity(), (want + unitsPerPage - 1) / unitsPerPage * unitsPerPage);
}

}  // namespace

void CGrepOutput::append(const QChar *text, qsizetype length)
{
    if (!text || length <= 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_blocks.empty() || m_blocks.back().size() + length > m_limit) {
        const qsizetype want = std::max(length, std::clamp(m_written, kFirstBlock, kLargestBlock));
        m_blocks.emplace_back();
        m_limit = beginBlock(m_blocks.back(), want);
    }
    m_blocks.back().append(text, length);
    m_written += length;
}

std::vector<QString> CGrepOutput::takeBlocks()
{
    std::vector<QString> taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_blocks);
        m_limit = 0;
        m_written = 0;
    }
    return taken;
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
    std::vector<QString> dropped;
    std::lock_guard<std::mutex> guard(m_lock);
    dropped.swap(m_blocks);
    m_limit = 0;
    m_written = 0;
}
