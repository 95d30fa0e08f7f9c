/*
 * Keeps a document's bytes as an ordered list of pieces, each a range in a shared source, so that
 * an edit rearranges ranges instead of moving the bytes around them. A recorded edit changes the
 * list through the raw operations and pushes an item to the undo manager, whose undo and redo call
 * back into those same operations. m_starts holds the document offset of each piece and every
 * lookup searches it, so it must match m_pieces after each change. Searches and the QIODevice
 * writer pull blocks through readChunk, while the save-file writer walks the pieces itself.
 */
#include "views/binbuffer.h"

#include "engine/fileload.h"
#include "engine/guardedmap.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The number of match starts a search covers per window, and the most bytes that a block write
// moves at once.
constexpr qint64 kBlock = 1 << 20;

// Seconds and nanoseconds are joined into one number, so a change within the same second can still
// show as a different time.
qint64 mtimeNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

// ---------------------------------------------------------------- sources

CBinFileSource::~CBinFileSource()
{
    if (m_fd < 0)
        return;
    // The last descriptor of a file that a save replaced frees the file's
    // blocks when it is closed, which takes a good part of a second for a
    // large file: that close goes to a thread of its own.
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && st.st_nlink == 0 && st.st_size >= kBackgroundCloseSize) {
        // The thread captures the descriptor by value and needs nothing else of the object, which
        // is gone before the close ends.
        std::thread([fd = m_fd] { ::close(fd); }).detach();
        return;
    }
    ::close(m_fd);
}

std::shared_ptr<CBinFileSource> CBinFileSource::open(const QString &path, qint64 &size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Only a regular file has the fixed size and the reads at an offset that the pieces rely on.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<CBinFileSource> s(new CBinFileSource);
    s->m_fd = fd;
    s->m_path = path;
    // Size, time and inode are taken from the open descriptor, so they describe the very file that
    // later reads use. intact() compares against them.
    s->m_size = st.st_size;
    s->m_mtimeNs = mtimeNs(st);
    s->m_inode = st.st_ino;
    size = st.st_size;
    return s;
}

// The check asks the descriptor and not the path, so another file put under the same name does not
// count as a change. A failure sticks: even if the old size and time came back, earlier and later
// reads could stem from different contents.
bool CBinFileSource::intact()
{
    if (m_failed)
        return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || st.st_size != m_size || mtimeNs(st) != m_mtimeNs || st.st_ino != m_inode)
        m_failed = true;
    return !m_failed;
}

std::shared_ptr<const quint8> CBinFileSource::mapHead(qint64 n)
{
    if (n <= 0 || n > m_size || !intact())
        return nullptr;
    // Guarded: a file cut short while the head is read gives zeros there
    // (and is no longer intact), not a fault.
    std::shared_ptr<const CGuardedMapping> view = CGuardedMapping::map(m_fd, n);
    if (!view || view->size() < n)
        return nullptr;
    // The returned pointer shares ownership with the mapping object, so the mapping lives as long
    // as a holder of the bytes does.
    return std::shared_ptr<const quint8>(view, view->data());
}

// Reads past the cache. On false dst may be partly filled, which is why read() clears the whole
// range afterwards.
bool CBinFileSource::readDirect(qint64 off, quint8 *dst, qint64 n)
{
    if (!intact())
        return false;
    qint64 done = 0;
    while (done < n) {
        // pread may return fewer bytes than asked, so the loop goes on from done until the range
        // is full.
        const ssize_t r = ::pread(m_fd, dst + done, size_t(n - done), off_t(off + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // The file shrank (or broke) between the check and the read.
            m_failed = true;
            return false;
        }
        done += r;
    }
    return true;
}

// Gives either the full range or all zeros with false, never a mix of real and missing bytes.
bool CBinFileSource::read(qint64 off, quint8 *dst, qint64 n)
{
    if (n <= 0)
        return true;
    if (m_failed || off < 0 || off + n > m_size) {
        std::memset(dst, 0, size_t(n));
        return false;
    }
    // A read of a page or more goes straight to dst; putting it through the cache would copy it
    // twice and push out the pages that small reads reuse.
    if (n >= kPageSize) {
        if (readDirect(off, dst, n))
            return true;
        std::memset(dst, 0, size_t(n));
        return false;
    }
    qint64 done = 0;
    while (done < n) {
        const qint64 pos = off + done;
        const qint64 page = pos / kPageSize;
        auto it = m_pages.find(page);
        if (it == m_pages.end()) {
            const qint64 start = page * kPageSize;
            // The last page of the file is cut to what remains: with 70000 bytes, page 1 holds
            // 70000 - 65536 = 4464.
            std::vector<quint8> bytes(size_t(std::min(kPageSize, m_size - start)));
            if (!readDirect(start, bytes.data(), qint64(bytes.size()))) {
                std::memset(dst, 0, size_t(n));
                return false;
            }
            m_lru.push_front(page);
            it = m_pages.emplace(page, SPage{std::move(bytes), m_lru.begin()}).first;
            // The new page is already at the front of m_lru, so the one dropped from the back is
            // another page and the iterator to the new entry stays valid.
            if (m_pages.size() > kMaxPages) {
                m_pages.erase(m_lru.back());
                m_lru.pop_back();
            }
        } else if (it->second.pos != m_lru.begin()) {
            // Splicing moves the list node without copying it, so the position stored in the page
            // entry remains valid.
            m_lru.splice(m_lru.begin(), m_lru, it->second.pos);
        }
        // A read may cross pages: 10 bytes from offset 65530 take 6 from the end of page 0, then 4
        // from the start of page 1.
        const qint64 in = pos - page * kPageSize;
        const qint64 take = std::min(n - done, qint64(it->second.bytes.size()) - in);
        std::memcpy(dst + done, it->second.bytes.data() + in, size_t(take));
        done += take;
    }
    if (m_failed) {
        std::memset(dst, 0, size_t(n));
        return false;
    }
    return true;
}

// There is no range check here: off and n must come from a piece that append() has already filled.
bool CBinAddSource::read(qint64 off, quint8 *dst, qint64 n)
{
    if (n > 0)
        std::memcpy(dst, m_bytes.data() + off, size_t(n));
    return true;
}

// Returns where the new bytes start. Bytes are added at the end and never removed, so a piece's
// offset stays right even when the vector moves its storage; a pointer would not. p must not point
// into the vector itself.
qint64 CBinAddSource::append(const quint8 *p, qint64 n)
{
    const qint64 at = qint64(m_bytes.size());
    m_bytes.insert(m_bytes.end(), p, p + n);
    return at;
}

// The offset does not matter as all bytes are equal, so a fill piece can be split like any other.
bool CBinFillSource::read(qint64, quint8 *dst, qint64 n)
{
    if (n > 0)
        std::memset(dst, m_value, size_t(n));
    return true;
}

qint64 CBinPieces::size() const
{
    qint64 n = 0;
    for (const SBinPiece &p : pieces)
        n += p.len;
    return n;
}

// A source that cannot be read leaves zeros in its part, and the result does not tell.
std::vector<quint8> CBinPieces::bytes() const
{
    std::vector<quint8> out(static_cast<size_t>(size()));
    qint64 at = 0;
    for (const SBinPiece &p : pieces) {
        p.src->read(p.off, out.data() + at, p.len);
        at += p.len;
    }
    return out;
}

// ---------------------------------------------------------------- undo items

void CBBUndoItemResize::undo(CBinBuffer &buffer, quint32 &offset)
{
    // A growth is recorded with no bytes. Undo takes the pieces of the tail before cutting it, so
    // that redo can append the same ones. A shrink appends what the edit had kept.
    if (oldSize < newSize) {
        bytes = buffer.extract(oldSize, buffer.size());
        buffer.rawTruncate(oldSize);
    } else if (newSize < oldSize) {
        if (!bytes.empty())
            buffer.rawAppend(bytes);
    }
    offset = oldSize;
}

void CBBUndoItemResize::redo(CBinBuffer &buffer, quint32 &offset)
{
    // The mirror of undo. For a change from 5 to 2 it takes the last three bytes again and cuts
    // them; for a growth it appends what undo stored. Equal sizes change nothing but the reported
    // offset.
    if (newSize < oldSize) {
        bytes = buffer.extract(newSize, buffer.size());
        buffer.rawTruncate(newSize);
    } else if (oldSize < newSize) {
        if (!bytes.empty())
            buffer.rawAppend(bytes);
    }
    offset = newSize;
}

void CBBUndoItemInsert::undo(CBinBuffer &buffer, quint32 &o)
{
    // The same number of bytes that went in comes out. This holds because undo runs in reverse
    // order, so the buffer is just as the insertion left it.
    buffer.rawErase(offset, offset + bytes.size());
    o = offset;
}

void CBBUndoItemInsert::redo(CBinBuffer &buffer, quint32 &o)
{
    buffer.rawInsert(offset, bytes);
    o = offset;
}

void CBBUndoItemErase::undo(CBinBuffer &buffer, quint32 &offset)
{
    buffer.rawInsert(first, bytes);
    offset = first;
}

void CBBUndoItemErase::redo(CBinBuffer &buffer, quint32 &offset)
{
    buffer.rawErase(first, last);
    offset = first;
}

// The item holds one byte and swaps it with the one in the buffer, so the same step serves both
// directions and redo simply calls undo.
void CBBUndoItemReplace::undo(CBinBuffer &buffer, quint32 &o)
{
    const quint8 old = buffer.byteAt(offset);
    buffer.rawSetByte(offset, byte);
    byte = old;
    o = offset;
}

void CBBUndoItemReplace::redo(CBinBuffer &buffer, quint32 &o)
{
    undo(buffer, o);
}

void CBBUndoItemFill::undo(CBinBuffer &buffer, quint32 &offset)
{
    // The fill kept the length, so the filled range is erased and the old pieces go in at the same
    // start.
    buffer.rawErase(first, last);
    buffer.rawInsert(first, bytes);
    offset = first;
}

void CBBUndoItemFill::redo(CBinBuffer &buffer, quint32 &offset)
{
    bytes = buffer.extract(first, last);
    buffer.fillRaw(first, last, value);
    offset = first;
}

// ---------------------------------------------------------------- undo manager

void CBBUndoMgr::push(std::shared_ptr<CBBUndoItem> item, bool modifiedBefore)
{
    // A new edit after an undo drops the items that could have been redone, as they describe a
    // state that no longer follows. If the saved state lay among them, no remaining item is
    // flagged for it.
    if (index < items.size())
        items.erase(items.begin() + index, items.end());
    if (!modifiedBefore)
        item->flags |= CBBUndoItem::BeforeSaved;
    items.push_back(std::move(item));
    index = quint32(items.size());
}

bool CBBUndoMgr::undo(CBinBuffer &buffer, quint32 &offset)
{
    if (index == 0)
        return false;
    // The index moves back first, since it points one past the last edit in effect: at 2 of 3
    // items, undo runs item 1. Redo runs the item at the index and then counts it as in effect.
    --index;
    const std::shared_ptr<CBBUndoItem> item = items[index];
    item->undo(buffer, offset);
    // The result is the new modified state: undoing an item whose earlier state was the saved one
    // gives false.
    return !(item->flags & CBBUndoItem::BeforeSaved);
}

bool CBBUndoMgr::redo(CBinBuffer &buffer, quint32 &offset)
{
    if (index >= items.size())
        return false;
    const std::shared_ptr<CBBUndoItem> item = items[index];
    ++index;
    item->redo(buffer, offset);
    return !(item->flags & CBBUndoItem::AfterSaved);
}

// The saved state lies between two items and is marked on both sides. With 3 items and index 2,
// item 1 gets AfterSaved and item 2 BeforeSaved; item 0 loses any old mark. Undo or redo can then
// reach that state from either side.
void CBBUndoMgr::markSaved()
{
    for (quint32 i = 0; i < items.size(); ++i) {
        quint16 &f = items[i]->flags;
        f &= ~quint16(CBBUndoItem::BeforeSaved | CBBUndoItem::AfterSaved);
        if (i + 1 == index)
            f |= CBBUndoItem::AfterSaved;
        else if (i == index)
            f |= CBBUndoItem::BeforeSaved;
    }
}

// ---------------------------------------------------------------- buffer

CBinBuffer::CBinBuffer() : m_add(std::make_shared<CBinAddSource>()) {}

bool CBinBuffer::loadFile(const QString &path, qint64 &size)
{
    size = 0;
    std::shared_ptr<CBinFileSource> src = CBinFileSource::open(path, size);
    if (!src)
        return false;
    // A file that is too large also returns true, with the content left as it was, so the caller
    // must compare size with kMaxSize.
    if (size > kMaxSize)
        return true;
    m_pieces.clear();
    if (size > 0)
        m_pieces.push_back(SBinPiece{src, 0, size});
    m_size = size;
    rebuildStarts(0);
    m_file = src;
    // m_files holds weak pointers, so this list does not keep a file open once no piece, undo item
    // or other holder needs it.
    m_files.push_back(src);
    return true;
}

void CBinBuffer::appendRaw(const quint8 *p, qint64 n)
{
    if (n <= 0)
        return;
    const qint64 at = m_add->append(p, n);
    rawAppend(CBinPieces{{SBinPiece{m_add, at, n}}});
}

void CBinBuffer::fillRaw(quint32 first, quint32 last, quint8 value)
{
    last = std::min(last, size());
    if (first >= last)
        return;
    rawErase(first, last);
    // A fill of any length costs one piece, and its source starts at offset 0 of its own.
    rawInsert(first, CBinPieces{{SBinPiece{std::make_shared<CBinFillSource>(value), 0, qint64(last - first)}}});
}

// Entries before from must already be right, because each start is computed from the one before
// it.
void CBinBuffer::rebuildStarts(size_t from)
{
    m_starts.resize(m_pieces.size());
    for (size_t k = from; k < m_pieces.size(); ++k)
        m_starts[k] = k ? m_starts[k - 1] + m_pieces[k - 1].len : 0;
}

// Finds the last piece that starts at or before off. With starts 0, 5 and 8, offset 5 gives piece
// 1 and offset 7 does too. The list must not be empty and off must not be negative.
size_t CBinBuffer::pieceIndex(qint64 off) const
{
    auto it = std::upper_bound(m_starts.begin(), m_starts.end(), off);
    return size_t(it - m_starts.begin()) - 1;
}

size_t CBinBuffer::splitAt(qint64 off)
{
    // This also covers an empty buffer, for which pieceIndex has no answer.
    if (off >= m_size)
        return m_pieces.size();
    const size_t i = pieceIndex(off);
    if (m_starts[i] == off)
        return i;
    // Both halves name the same source and no byte moves. A piece of 8 bytes starting at 10, split
    // at 13, becomes 3 bytes and a tail of 5 whose source offset is 3 higher.
    const qint64 cut = off - m_starts[i];
    SBinPiece tail = m_pieces[i];
    tail.off += cut;
    tail.len -= cut;
    m_pieces[i].len = cut;
    m_pieces.insert(m_pieces.begin() + qsizetype(i) + 1, std::move(tail));
    // The new start goes in at once, so a second split can follow without rebuilding the table.
    m_starts.insert(m_starts.begin() + qsizetype(i) + 1, off);
    return i + 1;
}

void CBinBuffer::rawInsert(qint64 offset, const CBinPieces &run)
{
    const qint64 n = run.size();
    if (n <= 0)
        return;
    offset = std::clamp<qint64>(offset, 0, m_size);
    size_t i = splitAt(offset);
    // Typing runs extend the previous piece of the add buffer.
    if (i > 0 && run.pieces.size() == 1) {
        SBinPiece &prev = m_pieces[i - 1];
        const SBinPiece &p = run.pieces.front();
        // Joining needs the new bytes to follow the previous piece in the add source as well as in
        // the document. Typing in one place meets this; after typing elsewhere the source offsets
        // no longer meet and a new piece is made.
        if (prev.src == p.src && prev.off + prev.len == p.off && p.src == m_add) {
            prev.len += p.len;
            m_size += n;
            // The grown piece keeps its own start, so just the starts from i on have to move.
            rebuildStarts(i);
            return;
        }
    }
    std::vector<SBinPiece> add;
    add.reserve(run.pieces.size());
    for (const SBinPiece &p : run.pieces)
        if (p.len > 0)
            add.push_back(p);
    m_pieces.insert(m_pieces.begin() + qsizetype(i), add.begin(), add.end());
    m_size += n;
    rebuildStarts(i);
}

void CBinBuffer::rawErase(qint64 first, qint64 last)
{
    first = std::clamp<qint64>(first, 0, m_size);
    last = std::clamp<qint64>(last, first, m_size);
    if (first >= last)
        return;
    // The lower split comes first: a split at last adds a piece behind i, so i stays right. In the
    // other order, splitting at first would shift j by one.
    const size_t i = splitAt(first);
    const size_t j = splitAt(last);
    m_pieces.erase(m_pieces.begin() + qsizetype(i), m_pieces.begin() + qsizetype(j));
    m_size -= last - first;
    rebuildStarts(i);
}

// The old byte stays in its source and the new one is appended to the add source. The length is
// unchanged, so m_size and the starts of later bytes stay as they are.
void CBinBuffer::rawSetByte(qint64 offset, quint8 value)
{
    if (offset < 0 || offset >= m_size)
        return;
    const qint64 at = m_add->append(&value, 1);
    const size_t i = splitAt(offset);
    // This second split cuts off whatever follows the byte, leaving piece i exactly one byte long
    // and free to be replaced.
    splitAt(offset + 1);
    m_pieces[i] = SBinPiece{m_add, at, 1};
    // Overwriting a run of bytes keeps one piece.
    if (i > 0 && m_pieces[i - 1].src == m_add && m_pieces[i - 1].off + m_pieces[i - 1].len == at) {
        m_pieces[i - 1].len += 1;
        m_pieces.erase(m_pieces.begin() + qsizetype(i));
        rebuildStarts(i - 1);
    }
}

// Hands out the ranges without reading any byte. The result shares the sources and so keeps them
// alive, and it stays valid after the buffer is edited.
CBinPieces CBinBuffer::extract(qint64 first, qint64 last) const
{
    CBinPieces out;
    first = std::clamp<qint64>(first, 0, m_size);
    last = std::clamp<qint64>(last, first, m_size);
    if (first >= last)
        return out;
    for (size_t i = pieceIndex(first); i < m_pieces.size() && m_starts[i] < last; ++i) {
        // The first and last pieces are trimmed to the range. With a piece covering 10 to 20,
        // extracting 13 to 18 gives 5 bytes at 3 past the piece's source offset.
        const qint64 s = std::max(first, m_starts[i]);
        const qint64 e = std::min(last, m_starts[i] + m_pieces[i].len);
        out.pieces.push_back(SBinPiece{m_pieces[i].src, m_pieces[i].off + (s - m_starts[i]), e - s});
    }
    return out;
}

quint8 CBinBuffer::byteAt(quint32 offset) const
{
    if (offset >= m_size)
        return 0;
    const size_t i = pieceIndex(offset);
    return m_pieces[i].src->byteAt(m_pieces[i].off + (offset - m_starts[i]));
}

// The range must lie inside the data. Callers cut it first, since nothing here reports a read that
// runs off the end.
bool CBinBuffer::readChunk(qint64 off, quint8 *dst, qint64 n) const
{
    bool ok = true;
    if (n <= 0)
        return true;
    for (size_t i = pieceIndex(off); i < m_pieces.size() && n > 0; ++i) {
        const qint64 in = off - m_starts[i];
        const qint64 take = std::min(n, m_pieces[i].len - in);
        // The read comes before ok in the condition, so later pieces are still read after a
        // failure and all of dst gets filled.
        ok = m_pieces[i].src->read(m_pieces[i].off + in, dst, take) && ok;
        dst += take;
        off += take;
        n -= take;
    }
    return ok;
}

// The count includes zeros given for a failed source; sourceFailed() is what tells them from real
// bytes.
qint64 CBinBuffer::read(qint64 off, quint8 *dst, qint64 n) const
{
    if (off < 0 || off >= m_size || n <= 0)
        return 0;
    n = std::min(n, m_size - off);
    readChunk(off, dst, n);
    return n;
}

std::vector<quint8> CBinBuffer::bytes(qint64 first, qint64 last) const
{
    first = std::clamp<qint64>(first, 0, m_size);
    last = std::clamp<qint64>(last, first, m_size);
    std::vector<quint8> out(size_t(last - first));
    read(first, out.data(), qint64(out.size()));
    return out;
}

// Only files still held by something are asked. One that no piece or undo item refers to any more
// cannot harm the content.
bool CBinBuffer::sourceFailed() const
{
    for (const std::weak_ptr<CBinFileSource> &w : m_files)
        if (std::shared_ptr<CBinFileSource> f = w.lock(); f && f->failed())
            return true;
    return false;
}

// ---- edits ----

void CBinBuffer::resize(quint32 n, quint8 fill)
{
    const bool before = modified;
    const quint32 old = size();
    CBinPieces cut;
    // The pieces must be taken before the truncation. When growing, cut stays empty and undo
    // collects the tail later.
    if (n < old)
        cut = extract(n, old);
    undoMgr.push(std::make_shared<CBBUndoItemResize>(std::move(cut), old, n), before);
    if (n < old)
        rawTruncate(n);
    else if (n > old)
        rawAppend(CBinPieces{{SBinPiece{std::make_shared<CBinFillSource>(fill), 0, qint64(n - old)}}});
}

void CBinBuffer::insertByte(quint32 offset, quint8 value)
{
    insertBytes(offset, &value, &value + 1);
}

void CBinBuffer::insertBytes(quint32 offset, const quint8 *first, const quint8 *last)
{
    if (last <= first)
        return;
    const qint64 at = m_add->append(first, last - first);
    insertPieces(offset, CBinPieces{{SBinPiece{m_add, at, qint64(last - first)}}});
}

void CBinBuffer::insertPieces(quint32 offset, const CBinPieces &run)
{
    if (run.size() <= 0)
        return;
    const bool before = modified;
    // The item must store the clamped offset: an insertion at 9 into 5 bytes lands at 5, and undo
    // has to erase from there.
    offset = std::min(offset, size());
    rawInsert(offset, run);
    undoMgr.push(std::make_shared<CBBUndoItemInsert>(offset, run), before);
}

void CBinBuffer::replaceByte(quint32 offset, quint8 value)
{
    if (offset >= size())
        return;
    const bool before = modified;
    // The old byte is read before it is overwritten, as the item needs it for undo.
    const quint8 old = byteAt(offset);
    rawSetByte(offset, value);
    undoMgr.push(std::make_shared<CBBUndoItemReplace>(offset, old), before);
}

void CBinBuffer::fill(quint32 first, quint32 last, quint8 value)
{
    last = std::min(last, size());
    if (first >= last)
        return;
    const bool before = modified;
    auto item = std::make_shared<CBBUndoItemFill>(first, last, value);
    // The old bytes are kept as pieces before the fill replaces them, so a large range costs
    // little memory.
    item->bytes = extract(first, last);
    fillRaw(first, last, value);
    undoMgr.push(std::move(item), before);
}

void CBinBuffer::erase(quint32 first, quint32 last)
{
    if (!(first < last && first < size()))
        return;
    // The item stores the cut end, so redo erases the same range that was extracted.
    last = std::min(last, size());
    const bool before = modified;
    CBinPieces cut = extract(first, last);
    rawErase(first, last);
    undoMgr.push(std::make_shared<CBBUndoItemErase>(std::move(cut), first, last), before);
}

bool CBinBuffer::undo(quint32 &offset)
{
    modified = undoMgr.undo(*this, offset);
    return modified;
}

bool CBinBuffer::redo(quint32 &offset)
{
    modified = undoMgr.redo(*this, offset);
    return modified;
}

// ---- search ----

qint64 CBinBuffer::findForward(const std::vector<quint8> &pattern, qint64 from, qint64 to) const
{
    const qint64 m = qint64(pattern.size());
    // Turns to into one past the last start where the whole pattern fits: 5 bytes and a pattern of
    // 2 allow the starts 0 to 3, so to is 4. A pattern longer than the data leaves no start at
    // all.
    to = std::min(to, m_size - m + 1);
    if (m == 0 || from < 0 || from >= to)
        return -1;
    // The C library's memmem skips by pairs of bytes and runs well past a
    // plain skip table on bytes that rarely match.
    std::vector<quint8> buf(size_t(kBlock + m - 1));
    for (qint64 pos = from; pos < to;) {
        const qint64 starts = std::min(kBlock, to - pos);
        // Each window reads m - 1 bytes beyond its starts, so a match lying across two windows is
        // found and no start is tried twice.
        const qint64 len = starts + m - 1;
        readChunk(pos, buf.data(), len);
        if (const void *hit = ::memmem(buf.data(), size_t(len), pattern.data(), size_t(m)))
            return pos + (static_cast<const quint8 *>(hit) - buf.data());
        pos += starts;
    }
    return -1;
}

qint64 CBinBuffer::findBackward(const std::vector<quint8> &pattern, qint64 from, qint64 to) const
{
    const qint64 m = qint64(pattern.size());
    to = std::min(to, m_size - m + 1);
    from = std::max<qint64>(from, 0);
    if (m == 0 || from >= to)
        return -1;
    std::vector<quint8> buf(size_t(kBlock + m - 1));
    for (qint64 end = to; end > from;) {
        // Windows run from the end towards from, and the first one with a hit holds the answer,
        // since all later windows lie lower.
        const qint64 start = std::max(from, end - kBlock);
        const qint64 len = end - start + m - 1;
        readChunk(start, buf.data(), len);
        qint64 last = -1;
        for (qint64 at = 0; at + m <= len;) {
            const void *hit = ::memmem(buf.data() + at, size_t(len - at), pattern.data(), size_t(m));
            if (!hit)
                break;
            last = static_cast<const quint8 *>(hit) - buf.data();
            // Going on one byte after the hit, not after the whole match, lets overlapping matches
            // count: "aa" in "aaa" gives 1, not 0.
            at = last + 1;
        }
        if (last >= 0)
            return start + last;
        end = start;
    }
    return -1;
}

// ---- writing ----

template <class Out> bool CBinBuffer::stream(Out &&put) const
{
    // The buffer is no larger than the content, with a minimum of one byte for an empty document.
    std::vector<quint8> buf(size_t(std::min<qint64>(kBlock, std::max<qint64>(m_size, 1))));
    for (qint64 pos = 0; pos < m_size;) {
        const qint64 n = std::min<qint64>(qint64(buf.size()), m_size - pos);
        // A block with unreadable bytes is not passed on, so zeros do not stand in for them in the
        // output. Blocks before it have already gone out.
        if (!readChunk(pos, buf.data(), n))
            return false;
        if (!put(reinterpret_cast<const char *>(buf.data()), n))
            return false;
        pos += n;
    }
    return true;
}

bool CBinBuffer::writeTo(QIODevice &out) const
{
    return stream([&out](const char *p, qint64 n) { return out.write(p, n) == n; });
}

bool CBinBuffer::writeTo(ISaveFileWriter &out) const
{
    // Long runs of a file go file to file in the kernel; the rest is read
    // and written in blocks. A kernel copy starts where the new file is at a
    // page boundary (after an edit that kept the length, the old file is
    // then at one too): copying into the middle of pages is several times
    // slower.
    std::vector<quint8> buf;
    qint64 written = 0;
    auto copyBlocks = [&](const SBinPiece &p, qint64 from, qint64 to) {
        for (qint64 done = from; done < to;) {
            const qint64 n = std::min(kBlock, to - done);
            buf.resize(size_t(n));
            if (!p.src->read(p.off + done, buf.data(), n))
                return false;
            if (!out.write(reinterpret_cast<const char *>(buf.data()), n))
                return false;
            done += n;
            written += n;
        }
        return true;
    };
    constexpr qint64 kSystemPage = 4096;
    for (const SBinPiece &p : m_pieces) {
        auto *file = dynamic_cast<CBinFileSource *>(p.src.get());
        // The bytes up to the next page boundary of the output. With 10 written this is 4086; with
        // 4096 written the outer remainder makes it 0 instead of a full page.
        const qint64 head = std::min(p.len, (kSystemPage - written % kSystemPage) % kSystemPage);
        // The kernel copy is tried only if at least 64 KiB remain after the head. Just a file
        // source has a descriptor to copy from, hence the cast.
        if (file && p.len - head >= CBinFileSource::kPageSize && file->intact()) {
            if (!copyBlocks(p, 0, head))
                return false;
            if (out.copyFrom(file->descriptor(), p.off + head, p.len - head)) {
                // The copy does not pass through read(), so a file changed while it ran has to be
                // noticed here.
                if (!file->intact())
                    return false;
                written += p.len - head;
                continue;
            }
            // If copyFrom declines, the rest goes in blocks from head on, which relies on the
            // failed call having left nothing in the output.
            if (!copyBlocks(p, head, p.len))
                return false;
            continue;
        }
        if (!copyBlocks(p, 0, p.len))
            return false;
    }
    return true;
}

bool CBinBuffer::rebase(const QString &path)
{
    qint64 size = 0;
    std::shared_ptr<CBinFileSource> src = CBinFileSource::open(path, size);
    // A size other than the current one cannot be the saved content, and the buffer keeps its old
    // pieces. It also means that m_size needs no update below.
    if (!src || size != m_size)
        return false;
    m_pieces.clear();
    if (size > 0)
        m_pieces.push_back(SBinPiece{src, 0, size});
    rebuildStarts(0);
    m_file = src;
    // The former file stays listed, because undo items may still read from it and its failure must
    // still show in sourceFailed().
    m_files.push_back(src);
    return true;
}
