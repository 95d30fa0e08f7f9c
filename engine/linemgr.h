#pragma once
// The line table of a text engine: line records addressed by 1-based line
// numbers. It knows nothing of undo, marks or notification; the engine wraps
// every operation and adds those.
//
// The records lie in pages: runs of records in blocks of memory, with the
// number of lines before each page kept beside them. Finding a line is a
// binary search over the pages (or none, when it is in the page found last
// or the next one, as for a walk from line to line); inserting or removing a
// line moves only the records after it within its page and renumbers the
// pages after it, so an edit anywhere costs about the same in a long text as
// in a short one. A page holds up to PageLines records; a page made larger
// at once (a loader's run, a reserved table) is cut into pages of that size,
// without copying, when it is first edited inside.

#include "engine/linebits.h"

#include <QString>
#include <algorithm>
#include <QtGlobal>
#include <atomic>
#include <vector>

class CTypeSettings;
struct STextPos;

// Per-line flag word.
namespace LineFlags {
constexpr quint32 ColorStateMask = 0x000003FFu;  // bits 0-9
constexpr quint32 HeadingLevelShift = 10;
constexpr quint32 HeadingLevelMask = 0x00007C00u;  // bits 10-14
constexpr quint32 ColorSubStateShift = 15;
constexpr quint32 ColorSubStateMask = 0x00078000u;  // bits 15-18
constexpr quint32 DiffMarkShift = 19;
constexpr quint32 DiffMarkMask = 0x00380000u;      // bits 19-21
constexpr quint32 GlobalCmdMark = 0x00400000u;     // bit 22
constexpr quint32 ChangedSinceLoad = 0x00800000u;  // bit 23
constexpr quint32 ChangedSinceSave = 0x01000000u;  // bit 24
constexpr quint32 ChangeMarks = ChangedSinceLoad | ChangedSinceSave;
constexpr quint32 CsvRow = 0x02000000u;      // bit 25
constexpr quint32 CsvHeader = 0x04000000u;   // bit 26
constexpr quint32 UnusedMask = 0xF8000000u;  // bits 27-31, kept by a reset
constexpr quint32 Default = 0x7D00u;         // colour state 256, heading level 31
constexpr int ColorStateUnknown = 256;
constexpr int HeadingLevelUnknown = 31;
constexpr int HeadingLevelNone = 30;
}  // namespace LineFlags

// The flag word of a line, with its fields.
struct SLineFlags {
    quint32 flags = LineFlags::Default;

    void resetFlags() { flags = (flags & LineFlags::UnusedMask) | LineFlags::Default; }

    int colorState() const { return int(flags & LineFlags::ColorStateMask); }
    void setColorState(int v)
    {
        flags = (flags & ~LineFlags::ColorStateMask) | (quint32(v) & LineFlags::ColorStateMask);
    }
    int headingLevel() const { return int((flags & LineFlags::HeadingLevelMask) >> LineFlags::HeadingLevelShift); }
    void setHeadingLevel(int v)
    {
        flags = (flags & ~LineFlags::HeadingLevelMask)
                | ((quint32(v) << LineFlags::HeadingLevelShift) & LineFlags::HeadingLevelMask);
    }
    int colorSubState() const { return int((flags & LineFlags::ColorSubStateMask) >> LineFlags::ColorSubStateShift); }
    void setColorSubState(int v)
    {
        flags = (flags & ~LineFlags::ColorSubStateMask)
                | ((quint32(v) << LineFlags::ColorSubStateShift) & LineFlags::ColorSubStateMask);
    }
    int diffMark() const { return int((flags & LineFlags::DiffMarkMask) >> LineFlags::DiffMarkShift); }
    void setDiffMark(int v)
    {
        flags =
            (flags & ~LineFlags::DiffMarkMask) | ((quint32(v) << LineFlags::DiffMarkShift) & LineFlags::DiffMarkMask);
    }
    bool flag(quint32 bit) const { return (flags & bit) != 0; }
    void setFlag(quint32 bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }
    bool changedSinceLoad() const { return flag(LineFlags::ChangedSinceLoad); }
    bool changedSinceSave() const { return flag(LineFlags::ChangedSinceSave); }
};

// A line held outside the table (what undo keeps of lines taken out, the
// other text of a rewritten line) and the table's own texts: its flag word
// and its UTF-16 text (newline included), 16 bytes. The text is either a
// shared string (length 0) or characters borrowed from a buffer the engine
// owns (length > 0), which is never freed through it. A shared string is a
// block of the table's own: a reference count and the length stand just
// before the characters `text` points at, so no string object stands
// beside it and copying adds a reference. An empty SLineText holds nothing.
//
// A long shared text may have room on both sides of its characters, so that
// an edit held by one holder alone moves the shorter side of the line (the
// part before the edit or the part after it) instead of copying the line:
// an edit near either end of a line of millions of units costs as much as
// on a short line. The head then moves with the characters; it stands at
// the last suitably aligned address before them.
struct SLineText : SLineFlags {
    qint32 length = 0;
    const QChar *text = nullptr;

    SLineText() = default;
    SLineText(const SLineText &other);
    SLineText &operator=(const SLineText &other);
    SLineText(SLineText &&other) noexcept;
    SLineText &operator=(SLineText &&other) noexcept;
    ~SLineText() { releaseShared(); }

    bool isShared() const { return length == 0 && text != nullptr; }
    // Length of the text in UTF-16 units.
    int textLength() const { return length != 0 ? length : (text ? sharedLength(text) : 0); }
    // The text as a string (a copy of the characters).
    QString toString() const;
    // Take a copy of a string as shared text (an empty one leaves the record without text).
    void setShared(const QString &s);
    void setShared(const QChar *chars, int len);
    // Removes count units at offset (count below the length): a shared text
    // held by this record alone is edited where it lies, any other text is
    // copied once into a shared text of its own.
    void removeUnits(int offset, int count);
    // Inserts count units at offset (0 … length) the same way: where the
    // block has room on the shorter side, nothing else moves.
    void insertUnits(int offset, const QChar *chars, int count);
    // Writes count units over as many at offset (offset + count within the
    // length) the same way: in place, nothing else moves.
    void overwriteUnits(int offset, const QChar *chars, int count);
    // Gives borrowed text of at least `least` units a shared text of its own
    // with room on both sides (a line that will be edited pays its copy now
    // instead of on its first edit). False when nothing was done.
    bool ownIfLong(int least);
    // Take borrowed characters (length 0 leaves the record without text).
    void setBorrowed(const QChar *chars, int len);
    void clearText();

private:
    // What stands before the characters of a shared text.
    struct SSharedHead {
        std::atomic<int> refs;
        qint32 length;
        qint32 room;  // units from the first character to the end of the block
        qint32 lead;  // units from the start of the block to the head
    };
    static const SSharedHead *headOf(const QChar *chars)
    {
        const quintptr at =
            (reinterpret_cast<quintptr>(chars) - sizeof(SSharedHead)) & ~quintptr(alignof(SSharedHead) - 1);
        return reinterpret_cast<const SSharedHead *>(at);
    }
    // insertUnits into a new block of the text with count units put in at
    // offset, with room on both sides when the line is long.
    void growInto(int offset, const QChar *chars, int count);
    // A new block for len units with `before` and `after` units of room;
    // the characters are not written.
    static QChar *makeBlock(int len, int before, int after);
    // The start of the block of this record's shared text.
    const char *blockStart() const;
    // Writes the head of this record's sole block (which starts at `start`)
    // before `chars`, its new first character.
    void placeHead(QChar *chars, int len, int room, const char *start);
    static int sharedLength(const QChar *chars) { return headOf(chars)->length; }
    void releaseShared()
    {
        if (isShared())
            releaseHead(headOf(text));
    }
    static void releaseHead(const SSharedHead *head);
};

// One line in the table: its flag word and where its text is, 8 bytes, so
// that a file of very short lines costs little more than its text. Most
// lines of a loaded file borrow a run of a decoded buffer: the record holds
// the offset of the text from its page's origin and its length. Any other
// text (a line given a text of its own by an edit, a long line, characters
// far from the origin) is an SLineText in the table's side list, which the
// record names. Which form a line has is the table's business: the text is
// read through the table (getLineText() and the like). An all-zero record
// is a valid empty one, and records move as plain bytes.
struct SLineRecord : SLineFlags {
    quint32 ref = 0;  // 0: no text; see CLineMgrImpl
};

class CLineMgrImpl {
public:
    static constexpr int GrowStep = 341;
    // The most records an edited page holds.
    static constexpr int PageLines = 2048;

    explicit CLineMgrImpl(int capacity = GrowStep);
    virtual ~CLineMgrImpl();
    CLineMgrImpl(const CLineMgrImpl &) = delete;
    CLineMgrImpl &operator=(const CLineMgrImpl &) = delete;

    // ---- state ----
    bool endsWithNewline = true;  // the last line ends with a newline; true when empty
    int nLines = 0;
    // Records allocated for lines over all pages (allocSize - gapSize =
    // nLines). The free ones are described as one gap after the last line.
    int allocSize = 0;
    int gapBegin = 0;  // = nLines
    int gapSize = 0;   // free records

    int lineCount() const { return nLines; }
    // Lines that end with a newline.
    int completeLineCount() const { return endsWithNewline ? nLines : nLines - 1; }

    // ---- building ----
    void reset(int capacity = GrowStep);
    // Room for `extra` more lines after the last one (0: the growth an
    // append would make).
    void grow(int extra = 0);
    bool appendText(const QString &text, bool unmarked = false);
    bool appendChars(const QChar *chars, int length);
    bool insertLine(int index, const QString &text);
    // insertLine of the length units at chars, copied.
    bool insertLineCopy(int index, const QChar *chars, int length);
    // insertLine of the text t holds, taken (no copy), changed since load
    // and save: before 0-based index (nLines appends after a last line with
    // a line end). False (nothing done, t kept) for an empty text, an index
    // out of range, or a line before others without a line end.
    bool insertLineText(int index, SLineText &&t);
    bool insertChars(int index, const QChar *chars, int length);
    bool removeLine(int line, QString &removed);
    bool setLineText(int line, const QString &text, QString &old);
    // The same without copying the old text out (old may be null).
    bool setLineText(int line, const QString &text, QString *old);
    // Removes count units at offset from a line, as setLineText with the
    // rest would: the line keeps at least one unit and, unless it is the
    // last, its line end. A line's own string is edited where it lies (no
    // copy of a long line per key); borrowed characters are copied once.
    bool removeUnits(int line, int offset, int count);
    // Inserts count units without a line end at offset, within the line's
    // content or at the end of a last line without a line end, the same way.
    bool insertUnits(int line, int offset, const QChar *chars, int count);
    // Writes count units without a line end over as many of the line's
    // content at offset, the same way: a replacement of as many units as it
    // takes costs what it writes, also in the middle of a long line.
    bool overwriteUnits(int line, int offset, const QChar *chars, int count);
    // Keeps the first `offset` units of a line (0 < offset <= its length)
    // where they lie and puts count units after them in place of the rest:
    // a line split or joined near the end of a long line costs what moves,
    // not a copy of its start. The new end carries the line end unless the
    // line is the last.
    bool replaceLineEnd(int line, int offset, const QChar *chars, int count);
    // Moves every line of `other` after the last one: its pages join this
    // table's as they are (no record is copied) and other is left empty.
    bool appendAll(CLineMgrImpl &other);
    // Copies lines first … last (1-based) of `source` after the last line,
    // walking its pages (no search for each line): a borrowed text is
    // borrowed from where the source's lies, a text of its own is shared
    // and gains a reference, and the flags go along. `source` is only read,
    // and may be read beside other readers; the characters it borrows must
    // outlive the copy. False (nothing done) for an empty range, for the
    // table itself, or when the last line here has no line end.
    bool appendCopyOf(const CLineMgrImpl &source, int first, int last);
    // A loader's lines after the last one: `count` lines whose texts follow
    // one another from `text` on, lengths[i] units each (line end included),
    // borrowed, with the given flags; the last line decides endsWithNewline.
    // The records go in pages of their own, whose origin is `text`: a line
    // costs its record alone. The characters must stay where they are as
    // long as the table uses them. False (nothing done) for a count below 1,
    // a length below 1, or when the last line has no newline.
    bool appendBorrowedRun(const QChar *text, const qint32 *lengths, int count, quint32 flags);
    // The same run put before 0-based line index `index` (0 … nLines; nLines
    // appends as above): the page holding the index is parted there, without
    // moving a record, and the run's pages go between the parts, so that a
    // million lines cost their records and not a record move each. Inside
    // the table every line of the run ends with its line end (false,
    // nothing done, when the last one does not).
    bool insertBorrowedRun(int index, const QChar *text, const qint32 *lengths, int count, quint32 flags);
    // Removes lines first … first + count - 1 in one step: whole pages go,
    // only the records after the run within its last page move.
    bool removeRun(int first, int count);
    // The same for the lines of `size` units at `text`, cut after each line
    // end (CR LF is one, a lone CR ends a line too), without a table of
    // their lengths. False (nothing done) for no text or when the last line
    // has no newline.
    bool appendBorrowedText(const QChar *text, qsizetype size, quint32 flags);
    // The same lines put before 0-based line index `index` as
    // insertBorrowedRun() puts a run; the number of lines put in is the
    // growth of lineCount().
    bool insertBorrowedText(int index, const QChar *text, qsizetype size, quint32 flags);
    // A line whose text is exactly the borrowed characters [chars, chars +
    // length) gets a text of its own with room for edits (a long line that
    // fills a buffer alone, whose buffer can then go). False otherwise.
    bool ownBorrowedLine(int line, const QChar *chars, int length);
    // Exchanges the text of a line with the text held by `other` (its flags
    // stay as they are): the line gets other's text, other the line's old
    // one. The line's heading level is forgotten and its change marks set,
    // as for setLineText. Returns the line's record, and its flags before the
    // exchange in flagsBefore when given; null (nothing done) for a line out
    // of range, an empty text, or a text without a line end for a line that
    // is not the last. endKnown: the caller knows that other's text ends
    // with a line end unless the line is the last (a text the line had
    // before, or one built on its own tail), and no character of it is read
    // but for the last line (the text of a line far away is not fetched for
    // the check).
    SLineRecord *exchangeText(int line, SLineText &other, quint32 *flagsBefore = nullptr, bool endKnown = false);
    // Room for `more` texts that lie too far from their page's origin,
    // made in one step (in large pages where it is large).
    void reserveSideTexts(size_t more);
    // Takes lines out (ascending, none repeated, all in range), moving their
    // texts and flags, in order, to the end of `taken`.
    bool takeLines(const std::vector<int> &lines, std::vector<SLineText> &taken);
    // Puts lines back as the given lines (ascending numbers in the table
    // after), in order; the entries are left empty.
    bool putLines(const std::vector<int> &lines, std::vector<SLineText> &records);

    // Calls f(chars, length) with the text of each line first … end - 1
    // (1-based) in order, walking the pages without a search per line.
    template <typename F> void forLineTexts(int first, int end, F f) const
    {
        first = std::max(first, 1);
        end = std::min(end, nLines + 1);
        if (end <= first)
            return;
        int offset = 0;
        int p = locate(first - 1, offset);
        for (int left = end - first; left > 0; ++p, offset = 0) {
            const SPage &page = m_pages[size_t(p)];
            for (; offset < page.count && left > 0; ++offset, --left) {
                int length = 0;
                const QChar *chars = textOf(page.base, page.recs[offset], length);
                f(chars, length);
            }
        }
    }

    // ---- reordering (permutations hold 1-based line numbers) ----
    // False (nothing moved) unless the permutation reorders [first, end).
    bool permuteLines(int first, int end, const std::vector<int> &permutation, bool inverse);
    // Column measuring for a sort key column: returns how many characters of
    // [first, last) lie wholly before the given 1-based display column.
    using ColumnIndexProc = int (*)(const CTypeSettings *ts, const QChar *first, const QChar *last, int column);
    void sortLines(std::vector<int> &permutation, const CTypeSettings *ts, bool ascending, int first, int end,
                   CLineBits &changedSinceLoad, CLineBits &changedSinceSave, int keyColumn);
    void reverseLines(std::vector<int> &permutation, int first, int end, CLineBits &changedSinceLoad,
                      CLineBits &changedSinceSave);
    bool trimTrailingBlanks();

    // ---- access ----
    SLineRecord *lineRecord(int line);
    const SLineRecord *lineRecord(int line) const;
    SLineRecord &lineRecordUnchecked(int line) { return *recordAt(line - 1); }
    const SLineRecord &lineRecordUnchecked(int line) const { return *recordAt(line - 1); }
    bool findRecord(int line, SLineRecord *&record);
    // A copy of a line's text and flags (a shared text gains a reference).
    bool copyRecord(int line, SLineText &record) const;
    const QChar *getLineText(int line, int &length) const
    {
        if (line < 1 || line > nLines) {
            length = 0;
            return nullptr;
        }
        int offset = 0;
        const SPage &page = m_pages[size_t(locate(line - 1, offset))];
        return textOf(page.base, page.recs[offset], length);
    }
    int lineLength(int line) const;
    QString lineString(int line) const;

    // ---- change marks (bits 23 and 24) ----
    bool isLineChanged(int line) const;
    bool getChangeMarks(int line, bool &sinceLoad, bool &sinceSave) const;
    bool setChangeMarks(int line, bool sinceLoad, bool sinceSave);
    void saveChangeMarks(int first, int last, CLineBits &sinceLoad, CLineBits &sinceSave) const;
    void getUnsavedMarks(int first, int end, CLineBits &sinceSave) const;
    void getUnsavedMarksOfSpan(const STextPos &from, const STextPos &to, CLineBits &sinceSave) const;
    void restoreChangeMarks(int line, const CLineBits &sinceLoad, const CLineBits &sinceSave);
    void restoreChangedSinceLoad(int line, const CLineBits &sinceLoad);
    void restoreChangedSinceSave(int line, const CLineBits &sinceSave);
    void clearChangeMarks();
    void markAllLinesSaved();

    // The pages agree with the line count and their numbering, and every
    // record's text is where it says.
    bool isConsistent() const;
    // Lines whose text is kept in the side list, those among them with a
    // text of their own, and the bytes of the side list and of those texts
    // (characters and head, without the allocator's share).
    struct SUse {
        qint64 sideLines = 0;
        qint64 ownLines = 0;
        qint64 sideBytes = 0;
        qint64 ownBytes = 0;
    };
    SUse use() const;
    int pageCount() const { return int(m_pages.size()); }
    void describe(QString &out) const;

    // Whole-table walk for helpers that need every record (flags resets).
    template <typename F> void forEachRecord(F f)
    {
        for (SPage &p : m_pages)
            for (int i = 0; i < p.count; ++i)
                f(p.recs[i]);
    }

    // Column measurer used by sortLines for key columns above 1; installed by
    // the engine from the application services (null: one column per unit).
    static void setColumnIndexProc(ColumnIndexProc proc);

private:
    struct SBlock;
    // A run of records: `count` lines at `recs`, room for `room` there, in a
    // block that other pages cut from the same run may share. `base` is the
    // origin of the texts its records hold by offset (null: none does).
    struct SPage {
        SLineRecord *recs = nullptr;
        int count = 0;
        int room = 0;
        SBlock *block = nullptr;
        const QChar *base = nullptr;
    };
    // A record out of its page, with the origin its offset counts from.
    struct SLoose {
        SLineRecord rec;
        const QChar *base;
    };

    // How a record's `ref` names its text. With the top bit: the index of
    // an SLineText in m_side. Without it, and not 0: the text lies at
    // (ref >> LengthBits) units from its page's origin and is (ref &
    // LengthMask) units long.
    static constexpr quint32 SideBit = 0x80000000u;
    static constexpr int LengthBits = 10;
    static constexpr quint32 LengthMask = (1u << LengthBits) - 1;
    static constexpr qint64 OffsetLimit = qint64(1) << (31 - LengthBits);

    const QChar *textOf(const QChar *base, SLineRecord r, int &length) const
    {
        if (r.ref & SideBit) {
            const SLineText &t = m_side[r.ref & ~SideBit];
            length = t.textLength();
            return t.text;
        }
        length = int(r.ref & LengthMask);
        return r.ref ? base + (r.ref >> LengthBits) : nullptr;
    }
    // The offset form of borrowed characters in a page, or 0 when they do
    // not fit it (a page without origin takes `chars` as its origin).
    static quint32 offsetRef(SPage &page, const QChar *chars, int length);
    // Drops a record's text (its side entry goes back to the free list).
    void dropText(SLineRecord &r);
    // Gives a record borrowed characters, by offset where they fit.
    void setBorrowedText(SPage &page, SLineRecord &r, const QChar *chars, int length);
    // Gives a record the text of `t` (moved; t is left empty).
    void setText(SPage &page, SLineRecord &r, SLineText &&t);
    // The record's text as an SLineText of the side list, made one if it
    // was held by offset.
    SLineText &sideText(const SPage &page, SLineRecord &r);
    // Takes a record's text and flags out into an SLineText (its offset
    // counting from `base`); the record is left without text.
    SLineText takeText(const QChar *base, SLineRecord &r);
    quint32 newSide(SLineText &&t);
    // An edit of units [offset, offset + count) of a line in range: when
    // check(text, length) of its text holds, edit() of its own text, and
    // the line is marked changed.
    template <typename Check, typename Edit> bool editUnits(int line, int offset, int count, Check check, Edit edit);
    // A record moved into `page` from where its offset counted from `base`.
    void place(SPage &page, SLineRecord *at, const SLoose &loose);
    // Makes the offsets of `count` records at `at`, counted from `from`, count from the page's origin.
    void rebase(SPage &page, SLineRecord *at, int count, const QChar *from);

    // The page holding 0-based line index `index` (below nLines) and the
    // index's offset in it. The page found last is tried in place (a key's
    // work reads the same line many times); locateFrom() does the rest.
    int locate(int index, int &offset) const
    {
        const int p = m_hint.load(std::memory_order_relaxed);
        if (size_t(p) < m_pages.size()) {
            const int first = m_first[size_t(p)];
            if (index >= first && index < first + m_pages[size_t(p)].count) {
                offset = index - first;
                return p;
            }
        }
        return locateFrom(index, offset);
    }
    int locateFrom(int index, int &offset) const;
    SLineRecord *recordAt(int index) const
    {
        int offset = 0;
        const int p = locate(index, offset);
        return m_pages[size_t(p)].recs + offset;
    }
    // The record of 0-based line index `index` (below nLines); its page is set in `page`.
    SLineRecord &recordIn(int index, int &page);
    // `count` raw records made lines at 0-based index `index` (at most
    // nLines), contiguous; the caller constructs or moves records into them.
    // Its page is set in `page`.
    SLineRecord *openRun(int index, int count, int &page);
    // Removes `count` lines from 0-based index `index`: their records are
    // moved to `out` with their pages' origins, or dropped when out is null.
    void closeRun(int index, int count, SLoose *out);
    // Moves the records of lines [first, end) (1-based) to `out` (`back`
    // false) or from `out` back (`back` true).
    void copyRange(int first, int end, SLoose *out, bool back);
    SPage newPage(int room);
    void dropPage(int p);
    void cutPage(int p);
    void splitPage(int p);
    void relocatePage(int p, int room);
    void mergeSmallPage(int p);
    void renumberFrom(int p);
    void freeAll();
    // Where the pages of a run put before 0-based line index `index` go:
    // after the last page (empty last pages dropped) for index nLines, else
    // before the page holding the index, which is parted there first (the
    // parts share its block; no record moves).
    int runPlace(int index);
    // The pages of a run of `count` lines placed at page position `at`.
    void placeRun(int at, const std::vector<SPage> &run, int count);
    static void releaseBlock(SBlock *block);
    // Calls f(page, record, i) for the records of lines [first, end) (1-based) in order.
    template <typename F> void forRange(int first, int end, F f);
    // Makes line first + i the record aside[source(i)] for lines [first,
    // end) (a new order of the same lines). Each page the lines land in
    // takes the lowest text of its records for its origin where all of them
    // then fit in offsets: lines gathered from far apart in the loaded text
    // need no side entries.
    template <typename S> void placeRange(int first, int end, const std::vector<SLoose> &aside, S source);
    void syncCounts()
    {
        gapBegin = nLines;
        gapSize = allocSize - nLines;
    }

    std::vector<SPage> m_pages;
    std::vector<int> m_first;  // lines before each page
    // Texts records name by index: lines with a text of their own and
    // borrowed texts that do not fit their page's offsets.
    std::vector<SLineText> m_side;
    std::vector<quint32> m_freeSide;
    mutable std::atomic<int> m_hint{0};
};

// Fills `out` with "line-1\n" … "line-n\n" after emptying it.
void makeLineTexts(std::vector<QString> &out, int n);
