#pragma once
// CBinBuffer: the bytes of a binary document, their undo history and the
// modified flag.
//
// Storage. A file of up to 1 GiB is never read whole: the bytes are a list
// of pieces, each a range of one source. Sources are the file the document
// was opened from (read on demand in 64 KiB pages through a small LRU
// cache), an append-only add buffer for typed and pasted bytes, and
// constant fills (a grown tail). Undo items keep the pieces they took out of
// the list, never copies of the bytes, so cutting the tail of a 1 GiB file
// costs a few pieces. A source is shared: a file that has been replaced by a
// save stays readable through its open descriptor while an undo item still
// names it.
//
// A file changed or shrunk in place by another program is noticed before
// every page read (fstat of our descriptor): its pieces then read as zero
// bytes, sourceFailed() turns true, and the document refuses to save.
//
// Contract of the edits (offsets are byte offsets, size is the byte count):
// - resize(n, fill): one item, also when n equals the size;
// - insertByte/insertBytes: the offset is clamped to the size, one item;
// - replaceByte past the end and erase of an empty or out-of-range start do
//   nothing and record nothing; erase's last must not exceed the size;
// - every edit passes the modified flag it found to CBBUndoMgr::push; the
//   edits do not set the flag (the document does, through the view).
// Each undo item carries two bits: bit 0 the state before it is the saved
// one, bit 1 the state after it is. markSaved rewrites them.

#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;

// One source of bytes. read() fills [dst, dst + n) from offset off; false
// (and zeros) when the bytes cannot be had.
class CBinSource {
public:
    virtual ~CBinSource() = default;
    virtual bool read(qint64 off, quint8 *dst, qint64 n) = 0;
    // The byte at off (0 when it cannot be read).
    quint8 byteAt(qint64 off)
    {
        quint8 b = 0;
        read(off, &b, 1);
        return b;
    }
};

// A file read on demand. The descriptor stays open for the life of the
// source; a large file no longer linked in any folder is closed in the
// background (closing it frees its blocks).
class CBinFileSource : public CBinSource {
public:
    static constexpr qint64 kPageSize = 64 * 1024;
    static constexpr size_t kMaxPages = 64;
    static constexpr qint64 kBackgroundCloseSize = qint64(64) << 20;

    ~CBinFileSource() override;
    // Null when the file cannot be opened; size receives its size.
    static std::shared_ptr<CBinFileSource> open(const QString &path, qint64 &size);
    bool read(qint64 off, quint8 *dst, qint64 n) override;
    // True while the file still has the size and time it had when opened.
    bool intact();
    bool failed() const { return m_failed; }
    qint64 size() const { return m_size; }
    int descriptor() const { return m_fd; }
    const QString &path() const { return m_path; }
    // The first n bytes of the file (n at most its size) where they lie: a
    // read-only mapping, unmapped when the last holder lets it go, so that a
    // look at the head touches only the pages it reads. Null when the file
    // cannot be mapped or is no longer intact. The file may still be cut
    // short while the head is read: the missing bytes read as zeros, and
    // intact() is false after.
    std::shared_ptr<const quint8> mapHead(qint64 n);

private:
    CBinFileSource() = default;
    bool readDirect(qint64 off, quint8 *dst, qint64 n);
    int m_fd = -1;
    QString m_path;
    qint64 m_size = 0;
    qint64 m_mtimeNs = 0;
    quint64 m_inode = 0;
    bool m_failed = false;
    // Page cache: page index -> bytes, most recent first in m_lru.
    std::list<qint64> m_lru;
    struct SPage {
        std::vector<quint8> bytes;
        std::list<qint64>::iterator pos;
    };
    std::unordered_map<qint64, SPage> m_pages;
};

// Bytes typed or pasted: append-only.
class CBinAddSource : public CBinSource {
public:
    bool read(qint64 off, quint8 *dst, qint64 n) override;
    qint64 append(const quint8 *p, qint64 n);
    qint64 size() const { return qint64(m_bytes.size()); }

private:
    std::vector<quint8> m_bytes;
};

// n bytes of one value (a grown tail).
class CBinFillSource : public CBinSource {
public:
    explicit CBinFillSource(quint8 v) : m_value(v) {}
    bool read(qint64 off, quint8 *dst, qint64 n) override;

private:
    quint8 m_value;
};

struct SBinPiece {
    std::shared_ptr<CBinSource> src;
    qint64 off = 0;
    qint64 len = 0;
};

// A run of bytes held as pieces (what undo items keep).
class CBinPieces {
public:
    std::vector<SBinPiece> pieces;
    qint64 size() const;
    bool empty() const { return pieces.empty(); }
    void clear() { pieces.clear(); }
    // The bytes, for small runs (tests, registers).
    std::vector<quint8> bytes() const;
};

class CBinBuffer;

class CBBUndoItem {
public:
    enum : quint8 { Resize = 1, Insert = 2, Erase = 3, Replace = 4 };
    enum : quint16 { BeforeSaved = 1, AfterSaved = 2 };
    explicit CBBUndoItem(quint8 t) : type(t) {}
    virtual ~CBBUndoItem() = default;
    virtual void undo(CBinBuffer &buffer, quint32 &offset) = 0;
    virtual void redo(CBinBuffer &buffer, quint32 &offset) = 0;
    quint8 type;
    quint16 flags = 0;
};

class CBBUndoItemResize : public CBBUndoItem {
public:
    CBBUndoItemResize(CBinPieces b, quint32 o, quint32 n)
        : CBBUndoItem(Resize), bytes(std::move(b)), oldSize(o), newSize(n)
    {
    }
    void undo(CBinBuffer &buffer, quint32 &offset) override;
    void redo(CBinBuffer &buffer, quint32 &offset) override;
    CBinPieces bytes;
    quint32 oldSize, newSize;
};

class CBBUndoItemInsert : public CBBUndoItem {
public:
    CBBUndoItemInsert(quint32 o, CBinPieces b) : CBBUndoItem(Insert), offset(o), bytes(std::move(b)) {}
    void undo(CBinBuffer &buffer, quint32 &offset) override;
    void redo(CBinBuffer &buffer, quint32 &offset) override;
    quint32 offset;
    CBinPieces bytes;
};

class CBBUndoItemErase : public CBBUndoItem {
public:
    CBBUndoItemErase(CBinPieces b, quint32 f, quint32 l) : CBBUndoItem(Erase), bytes(std::move(b)), first(f), last(l) {}
    void undo(CBinBuffer &buffer, quint32 &offset) override;
    void redo(CBinBuffer &buffer, quint32 &offset) override;
    CBinPieces bytes;
    quint32 first, last;
};

class CBBUndoItemReplace : public CBBUndoItem {
public:
    CBBUndoItemReplace(quint32 o, quint8 b) : CBBUndoItem(Replace), offset(o), byte(b) {}
    void undo(CBinBuffer &buffer, quint32 &offset) override;
    void redo(CBinBuffer &buffer, quint32 &offset) override;
    quint32 offset;
    quint8 byte;
};

// The range fill of the ex command: one step, the old bytes kept as pieces.
class CBBUndoItemFill : public CBBUndoItem {
public:
    enum : quint8 { Fill = 5 };
    CBBUndoItemFill(quint32 f, quint32 l, quint8 v) : CBBUndoItem(Fill), first(f), last(l), value(v) {}
    void undo(CBinBuffer &buffer, quint32 &offset) override;
    void redo(CBinBuffer &buffer, quint32 &offset) override;
    quint32 first, last;
    quint8 value;
    CBinPieces bytes;
};

class CBBUndoMgr {
public:
    void push(std::shared_ptr<CBBUndoItem> item, bool modifiedBefore);
    // The new modified state; false and nothing done when there is nothing.
    bool undo(CBinBuffer &buffer, quint32 &offset);
    bool redo(CBinBuffer &buffer, quint32 &offset);
    void markSaved();
    bool canUndo() const { return index > 0; }
    bool canRedo() const { return index < items.size(); }

    quint32 index = 0;
    std::vector<std::shared_ptr<CBBUndoItem>> items;
};

class CBinBuffer {
public:
    // The largest size the buffer takes (open limit and resize limit).
    static constexpr qint64 kMaxSize = 0x40000000;

    CBinBuffer();
    CBinBuffer(const CBinBuffer &) = delete;
    CBinBuffer &operator=(const CBinBuffer &) = delete;

    // ---- content without undo ----
    // Opens the file as the whole content (nothing recorded); false when it
    // cannot be opened. size receives the file's size (also when too large).
    bool loadFile(const QString &path, qint64 &size);
    // Appends bytes without recording (tests, new documents).
    void appendRaw(const quint8 *p, qint64 n);
    // Every byte of [first, last) becomes value, not recorded.
    void fillRaw(quint32 first, quint32 last, quint8 value);

    // ---- edits (recorded) ----
    void resize(quint32 n, quint8 fill);
    void insertByte(quint32 offset, quint8 value);
    void insertBytes(quint32 offset, const quint8 *first, const quint8 *last);
    void insertPieces(quint32 offset, const CBinPieces &run);
    void replaceByte(quint32 offset, quint8 value);
    // Every byte of [first, last) (cut to the size) becomes value: one item.
    void fill(quint32 first, quint32 last, quint8 value);
    void erase(quint32 first, quint32 last);
    bool undo(quint32 &offset);
    bool redo(quint32 &offset);
    void markSaved() { undoMgr.markSaved(); }
    bool canUndo() const { return undoMgr.canUndo(); }
    bool canRedo() const { return undoMgr.canRedo(); }

    // ---- reading ----
    quint32 size() const { return quint32(m_size); }
    quint8 byteAt(quint32 offset) const;
    // Copies [off, off + n) cut to the size; the count copied.
    qint64 read(qint64 off, quint8 *dst, qint64 n) const;
    std::vector<quint8> bytes(qint64 first, qint64 last) const;
    CBinPieces extract(qint64 first, qint64 last) const;
    // True once a read from a file failed because it changed under us.
    bool sourceFailed() const;
    // The file that the content was loaded from or last saved to (null for
    // a new buffer).
    std::shared_ptr<CBinFileSource> fileSource() const { return m_file; }

    // ---- search ----
    // First match start in [from, to) whose match lies inside the data; -1.
    qint64 findForward(const std::vector<quint8> &pattern, qint64 from, qint64 to) const;
    // Last match start in [from, to); -1.
    qint64 findBackward(const std::vector<quint8> &pattern, qint64 from, qint64 to) const;

    // ---- writing ----
    // Streams the bytes in 1 MiB blocks; false on a write or read failure.
    bool writeTo(QIODevice &out) const;
    bool writeTo(class ISaveFileWriter &out) const;
    // After a successful save to path: the content becomes one piece of the
    // new file (undo items keep their own sources).
    bool rebase(const QString &path);
    // Number of pieces (tests and diagnostics).
    size_t pieceCount() const { return m_pieces.size(); }

    bool modified = false;
    CBBUndoMgr undoMgr;

    // Raw piece operations for the undo items.
    void rawInsert(qint64 offset, const CBinPieces &run);
    void rawErase(qint64 first, qint64 last);
    void rawAppend(const CBinPieces &run) { rawInsert(m_size, run); }
    void rawTruncate(qint64 n) { rawErase(n, m_size); }
    void rawSetByte(qint64 offset, quint8 value);

private:
    // Index of the piece that starts at off, splitting one when needed
    // (m_pieces.size() when off is the size).
    size_t splitAt(qint64 off);
    // Index of the piece holding off (off < size).
    size_t pieceIndex(qint64 off) const;
    void rebuildStarts(size_t from);
    bool readChunk(qint64 off, quint8 *dst, qint64 n) const;
    template <class Out> bool stream(Out &&put) const;

    std::vector<SBinPiece> m_pieces;
    std::vector<qint64> m_starts;
    qint64 m_size = 0;
    std::shared_ptr<CBinAddSource> m_add;
    std::shared_ptr<CBinFileSource> m_file;
    std::vector<std::weak_ptr<CBinFileSource>> m_files;  // every file ever used
};

// The built-in "binBuffer" suite (run by no command; tests call it).
bool binBufferTest();
