#pragma once
// The text of one text document. Every other part of the program reads and
// changes document text only through this class: line access, positions,
// the three editing layers (line-level operations, raw primitives, the change
// API with undo), the change signal, the per-line flag accessors and marks.
// Its narrower sides are its bases: CEngineState (engine/enginestate.h, the
// document state), CEngineText (engine/enginetext.h, reading and per-line
// flags) and CEngineEdit (engine/engineedit.h, the change API and undo);
// code that needs no more takes one of those.
//
// Positions are STextPos {line from 1, offset in UTF-16 units}; a line's text
// includes its newline (CR LF, LF or CR) and only the last line may lack one.
//
// The engine belongs to the user-interface thread. A background reader fills
// a line table of its own and hands it over with appendAllLines(), which
// takes `lock`; readers on the user-interface thread do not take the lock, so
// the hand-over is done on that thread (or while nothing reads the engine).

#include "engine/codec.h"
#include "engine/conddirective.h"
#include "engine/csvblock.h"
#include "engine/diffmatch.h"
#include "engine/engineattachment.h"
#include "engine/engineedit.h"
#include "engine/linemgr.h"
#include "engine/marks.h"
#include "engine/outlineitem.h"
#include "engine/textchange.h"
#include "engine/textpos.h"
#include "engine/undo.h"

#include <boost/signals2/signal.hpp>

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class CTypeSettings;
class CSearchPattern;
class IProjectDocLink;
class IDelayedReadNotify;
struct SDelayedReadParam;
struct SSaveOptions;
struct SImageEntry;

// Newline codes (NewlineCrLf …) and character codes (CharCodeSjis …).
#include "engine/charcode.h"

class CEditEngine;

// What a load leaves in the engine and a save reads back: the decoded text
// the loaded lines borrow from, the file kept open, the background read's
// job, and what the read found. The loader and the save (fileload.cpp,
// delayedread.cpp, filesave.cpp) reach it through CEngineLoadAccess
// (engine/loadstate.h); the engine hands it to no one else.
struct SEngineLoadState {
    QString firstBuffer;                // decoded text the first lines borrow from
    std::vector<QString> chunkBuffers;  // decoded chunks later lines borrow from
    std::unique_ptr<QFile> fileHandle;
    bool keepFileOpen = true;
    bool noDelayedRead = false;
    std::atomic<bool> delayedReadBusy{false};
    std::atomic<bool> delayedReadAbort{false};
    std::shared_ptr<SDelayedReadParam> delayedRead;
    // Taken by the merge of a background read.
    QMutex lock;
    bool remoteDocument = false;              // read from an http(s) address
    bool partialText = false;                 // a background read was stopped: the text is incomplete
    quint8 sourceCharCode = CharCodeUnknown;  // code the text was read in (kept bytes belong to it)
    qint64 invalidByteCount = 0;              // bytes of the last load kept as U+DC00 + byte
    CCodecForms codecForms;                   // byte forms the text was read in (written back by a save)
    // The bytes of a JIS file as read: its escapes (ESC $ @, ESC ( J, empty
    // runs, bytes inside runs) are not all notes of the codec, so a save of
    // the same text writes these bytes back.
    QByteArray jisReadBytes;
};

class CEditEngine : public CEngineEdit {
public:
    using TextChangedSignal = boost::signals2::signal<void(const STextPos &, int, int)>;
    using ChangeSignal = boost::signals2::signal<void(const STextChange &)>;
    struct SShareSettingsWith {};
    static constexpr SShareSettingsWith shareSettingsWith{};

    // Empty text with the type settings named "Default".
    CEditEngine();
    // Empty text with the given settings (not owned); null: the default settings.
    explicit CEditEngine(CTypeSettings *ts);
    // The text cut after every LF into lines.
    CEditEngine(const QChar *text, int length, CTypeSettings *ts = nullptr);
    // Empty text sharing another engine's type settings (not owned).
    CEditEngine(SShareSettingsWith, const CEditEngine &other);
    ~CEditEngine();
    CEditEngine(const CEditEngine &) = delete;
    CEditEngine &operator=(const CEditEngine &) = delete;

    // A temporary engine with the given settings (not owned; null = default type).
    static std::unique_ptr<CEditEngine> constructWithSettings(CTypeSettings *ts);

    // ---- saved state and undo records (reading, per-line flags and the
    // document state are the bases') ----
    // The text counts as saved as it stands: not modified, and undo or redo
    // that comes back here finds it unmodified again.
    void markUnmodified();
    CUndoMgr *undoManager() { return undoMgr.get(); }

    // ---- comparison with another engine (search/doccompare.cpp) ----
    // Frees both engines' match lists, diffs this text (first) against the
    // other's and keeps the runs here; false when there were too many
    // differences (the kept list is then null).
    bool compareWith(int options, CEditEngine &other, bool &tooMany);
    // The normal-diff listing of the kept runs; the number of differences,
    // -1 when Escape stopped it.
    int listDifferences(const CEditEngine &other, const std::function<void(QStringView)> &sink) const;
    // Resets both engines' diff marks and marks both from the kept runs;
    // refine: -1 the "diffBlockAutoDiff" setting, 0 none, 1 char, 2 word.
    void markDifferences(int options, CEditEngine &other, int refine = -1);
    void clearDiffCharRanges() { m_diffCharRanges.clear(); }
    // Runs of the last comparison run on this engine (line1: this engine).
    const SDiffMatch *diffMatchList() const { return m_diffMatchList; }
    // Frees the runs of the last comparison.
    void freeDiffMatches();
    // Differing character ranges of changed lines.
    const DiffCharRangeMap &diffCharRanges() const { return m_diffCharRanges; }
    void setDiffCharRanges(int line, std::vector<SDiffCharRange> ranges) { m_diffCharRanges[line] = std::move(ranges); }
    void addDiffCharRange(int line, int from, int to) { m_diffCharRanges[line].push_back({from, to}); }

    // ---- whole-text changes ----
    bool clearText();
    void setTypeSettings(CTypeSettings *ts, bool owned);

    // ---- layer 1: line-level operations (no undo) ----
    bool appendString(const QString &text, bool unmarked = false);
    bool appendLineText(const QString &text) { return appendString(text, false); }
    bool appendMultiline(const QString &text, bool unmarked = false);
    bool appendChars(const QChar *chars, int length);
    // Lines one after another at `chars` (their lengths, each line with its
    // line end but perhaps the last) appended as appendChars() of each in
    // turn would; the lines borrow the characters.
    void appendBorrowedLines(const QChar *chars, const std::vector<qint32> &lengths);
    // Appends the lines `fill` puts in an empty table (borrowed text, every
    // line but the last ending with a line end) after a last line that ends
    // with one, the table's pages taken over whole, with the change and the
    // directive index that appendBorrowedLines() would give; `directives`
    // holds the new lines (0-based among them) that are conditional
    // directives, ascending. False (nothing done) when fill puts no line in
    // or the last line has no line end.
    bool appendFilledLines(const std::function<void(CLineMgrImpl &)> &fill, const std::vector<qint32> &directives);
    // Appends length units at the end of the text, cut into lines after each
    // LF, as one edit of the change event; an empty run changes nothing.
    bool appendText(const QChar *text, int length);
    bool insertLine(int index, const QString &text);
    bool insertChars(int index, const QChar *chars, int length);
    bool setLineText(int line, const QString &text, QString &old);
    bool setLineText(int line, const QString &text, QString *old);
    bool removeLine(int line, QString &removed);
    // Moves every line of another table to the end under the engine's lock
    // (the merge of a background reader); the other table is reset.
    // `directives`, when given, holds the other table's lines (0-based)
    // that are conditional directives, ascending, so that they need not be
    // looked for again.
    bool appendAllLines(CLineMgrImpl &other, const std::vector<qint32> *directives = nullptr);
    // Reorders lines [first, end) (1-based permutation), keeping the engine's
    // indexes current; used by line-order undo items and line sorting.
    void permuteLines(int first, int end, const std::vector<int> &permutation, bool inverse);
    // The line table already holds lines [first, end) in the permutation's
    // order: the engine's indexes follow them.
    void linesPermuted(int first, int end, const std::vector<int> &permutation, bool inverse);

    // ---- layer 2: raw primitives (no undo, no single-line signal, no modified) ----
    // After each primitive the lines touched are in their canonical split
    // (cut after every CR LF, LF and lone CR). The optional outputs give where
    // the start of the change lies in the lines after it (it differs from the
    // given start only where a CR and an LF met and were joined).
    bool insertRaw(STextPos &pos, const QString &text, bool unmarked = false, STextPos *startAfter = nullptr);
    bool deleteRaw(const STextPos &from, const STextPos &to, QString *removed = nullptr, STextPos *fromAfter = nullptr);
    bool insertAndUpdate(STextPos &pos, const QString &text, bool unmarked = false, STextPos *startAfter = nullptr);
    bool deleteAndUpdate(const STextPos &from, const STextPos &to, QString *removed = nullptr,
                         STextPos *fromAfter = nullptr);
    bool replaceRaw(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                    QString *removed = nullptr, SavedMarkList *savedMarks = nullptr, STextPos *startAfter = nullptr);
    bool replaceRawWithWidths(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                              QString *removed = nullptr, SavedMarkList *savedMarks = nullptr,
                              STextPos *startAfter = nullptr);
    // A replacement inside one line that takes and puts in no line end, done
    // in one piece; false (nothing changed) for any other replacement.
    bool replaceWithinLine(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                           QString *removed, SavedMarkList *savedMarks);
    // Exchanges the text of each entry's line with the text the entry
    // holds, where the stretch from … to of the line became from … newTo
    // (backwards: from … newTo became from … to); marks on the line follow
    // the stretch. The raw side of CUndoItemRewriteLines.
    void exchangeRewrites(std::vector<CUndoItemRewriteLines::SEntry> &entries, bool backwards);
    // The raw sides of CUndoItemRemoveLines: takes the lines out (their
    // records go to `records`), or puts the records back as those lines,
    // and moves marks as the per-line deletions and their undoing would.
    void takeLines(const std::vector<int> &lines, std::vector<SLineText> &records, SavedMarkList &removedMarks);
    void putLinesBack(const std::vector<int> &lines, std::vector<SLineText> &records,
                      const SavedMarkList &removedMarks);
    // The change marks of lines first … last, for the undo item of a raw
    // replacement of them.
    void saveChangeMarksOf(int first, int last, CLineBits &v23, CLineBits &v24) const;

    // ---- layer 3: the change API (undo, marks, single-line signal, modified) ----
    // insertText(), deleteText() and replaceText() are CEngineEdit's.
    // replaceText() as one of many replacements of one operation (a replace
    // over a range): the same undo item, marks and modified flag, but no
    // single-line signal; the operation's change event tells them all.
    bool replaceTextInBatch(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd);
    // Rewrites inside many lines as one edit with one undo item; the text
    // is as after a replaceText() of each rewrite in turn, as are marks,
    // change marks and the modified flag. The change event tells the batch
    // once; the single-line signal is told only for a batch of one line.
    // The rewrites are in ascending line order, one per line, each inside
    // the line's content with a text of no line end, and none leaves a line
    // empty; a rewrite that neither removes nor inserts anything is passed
    // over. The new lines borrow from one buffer the engine keeps. False,
    // with nothing changed, when a rewrite breaks these rules.
    bool rewriteLines(const std::vector<SLineRewrite> &rewrites, const QString &texts);
    // The same with the new lines built by the caller, which saves a copy:
    // a rewrite's textBegin and textLength give the whole new line in
    // `lines` (with the old line's end), which must hold the old line's
    // units before `from` and from `to` on unchanged around a stretch of no
    // line end. The new lines borrow from `lines`, which the engine takes
    // when it changes anything.
    bool rewriteWholeLines(const std::vector<SLineRewrite> &rewrites, QString &lines);
    // Removes whole lines, each with its line end, as one edit with one undo
    // item; text, marks, change marks and the modified flag are as after a
    // deleteText() of each line (from its start to the start of the next) in
    // turn. The lines are in ascending order and none is the last line.
    // False, with nothing changed, for other lines, and where the per-line
    // deletions would do more than take lines out: a line end that a
    // removal would join to the one before it (CR, then LF), or table
    // blocks or inline images to follow.
    bool removeLines(const std::vector<int> &lines);

    // ---- undo (the steps and groups are CEngineEdit's) ----
    // A change is being gathered (a CChangeScope is open): its listeners have
    // not heard of it yet.
    bool changeOpen() const { return m_changeDepth > 0; }
    // A change recorded and not yet told to the listeners (a step that
    // pauses between its records has told what it did so far, though its
    // scope is still open).
    bool changeUntold() const { return m_pending.any; }
    bool getUndoRange(STextPos &from, STextPos &to) const;
    bool getRedoRange(STextPos &from, STextPos &to) const;

    // ---- marks (the local marks and their letters: CEngineState) ----
    // Moves local marks, this engine's global marks and history entries after
    // an insertion or deletion of from … to; a deletion records removed marks
    // in `saved`, an insertion puts the records of `saved` back.
    // For a deletion, `fromAfter` is where `from` lies in the lines after it
    // (null: at from itself).
    void adjustMarks(const STextPos &from, const STextPos &to, SavedMarkList *saved, bool deletion,
                     bool keepAtStart = false, const STextPos *fromAfter = nullptr);

    // ---- table blocks of the cell view mode (csvblocks.cpp) ----
    // Empties the blocks and walks every line: a line of at least two cells
    // is a cell line (bit 25), one whose first cell's text begins with the
    // header text a header row (bit 26) that starts a block; other cell lines
    // extend the current block or open the first one. Widths are raw widths,
    // or the widths of the unquoted texts with displayWidths. separator 0:
    // the type's; header null: the type's "CSVHeaderStartChar".
    void rebuildCsvBlocks(char16_t separator = 0, bool displayWidths = false, const QString *header = nullptr);
    int getCsvBlockCount() const { return int(m_csvBlocks.size()); }
    const SCsvBlock *csvBlock(int index) const
    {
        return index >= 0 && index < int(m_csvBlocks.size()) ? &m_csvBlocks[size_t(index)] : nullptr;
    }
    // Index of the last block whose first line is at or before the line; 0
    // before the first block and without blocks (callers check the range).
    int findCsvBlockIndex(int line) const;
    // The block at findCsvBlockIndex(line) (null without blocks).
    const SCsvBlock *&csvBlockOfLine(const SCsvBlock *&out, int line) const;
    // The block that holds the line (between its first and last line); null when none.
    const SCsvBlock *csvBlockHolding(int line) const;
    // Whether the line holds at least two cells; isHeader when its first
    // cell's text begins with the header text (never when that is empty).
    bool isCsvLine(int line, bool &isHeader) const;
    // In the cell view mode: whether the display column is a separator
    // column of the block that holds the line.
    bool isCsvColumnBoundary(int line, int column) const;
    // The display columns (in offset, 1-based) where the cell at pos starts
    // and ends under its block's widths; false for a line of fewer than two cells.
    bool getCsvCellSpan(const STextPos &pos, STextPos &start, STextPos &end) const;
    // Raises the widths of the line's block to the raw widths of its cells.
    void widenCsvColumns(int line, char16_t separator = 0);
    // Measures the block of the line again; false for a block longer than
    // "CSVAutoReductionRecLimit" lines (left alone) or no block.
    bool recomputeCsvBlock(int line);
    // The cell commands over [from, to] (a lone position: the cell there),
    // each with undo; with group one undo group for all. Quoting doubles the
    // quote inside; unquoting undoubles and leaves quoted a cell that would
    // read differently bare. None changes a cell's text.
    bool quoteCells(const STextPos &from, const STextPos &to, QChar quote, bool group);
    bool unquoteCells(const STextPos &from, const STextPos &to, bool group);
    // Appends the underline mark (a backslash) to each cell that lacks it (inside quotes).
    bool setCellUnderlines(const STextPos &from, const STextPos &to, bool group);
    // Removes the underline mark of each cell.
    bool eraseCellUnderlines(const STextPos &from, const STextPos &to, bool group);
    // Moves count columns starting at the 1-based column one place right or
    // left in every line of the block that is exactly firstLine … lastLine,
    // in one undo group; widths follow. False when nothing could move.
    bool moveCsvColumn(int firstLine, int lastLine, int column, bool right, int count);
    // The type's cell separator, header text and cell view mode.
    char16_t csvSeparator() const;
    QString csvHeaderText() const;
    bool csvMode() const;
    const std::vector<SCsvBlock> &csvBlocks() const { return m_csvBlocks; }
    // The blocks describe the text (false after a change they did not follow).
    bool csvBlocksValid() const { return m_csvBlocksValid; }
    // Drops the blocks: they no longer describe the text.
    void dropCsvBlocks()
    {
        m_csvBlocks.clear();
        m_csvBlocksValid = false;
    }

    // ---- directive index upkeep ----
    void noteLineInserted(int line);
    void noteLineReplaced(int line);
    void noteLineRemoved(int line);

    // ---- state ----
    IProjectDocLink *projectDoc() const { return m_projectDoc; }
    void setProjectDoc(IProjectDocLink *link) { m_projectDoc = link; }
    // The process-wide mark tables (global marks, the position history) have
    // named this engine; only such an engine looks through them when it ends,
    // so that engines made and dropped on other threads never touch them.
    bool inMarkTables() const { return m_inMarkTables; }
    void noteInMarkTables() { m_inMarkTables = true; }
    // Matching brackets found so far (the view's bracket search keeps them
    // here; every line-level change drops them).
    const std::vector<std::pair<STextPos, STextPos>> &bracketPairs() const { return m_bracketPairs; }
    void addBracketPair(const STextPos &open, const STextPos &close) { m_bracketPairs.emplace_back(open, close); }
    void clearBracketPairs() { m_bracketPairs.clear(); }
    // The conditional directives of the text, ascending, with the colouring
    // state the walk over them left at each.
    const std::vector<SDirectiveEntry> &directiveLines() const { return m_directiveLines; }
    void setDirectiveState(std::size_t index, int state) { m_directiveLines[index].state = state; }
    // The next load reads everything at once (no background read).
    bool noDelayedRead() const { return m_load.noDelayedRead; }
    void setNoDelayedRead(bool on) { m_load.noDelayedRead = on; }
    // Marks a background read as running or done without a reader (a test
    // stands in for one).
    void setDelayedReadBusy(bool on) { m_load.delayedReadBusy = on; }
    // Whether a save keeps the file open afterwards.
    void setKeepFileOpen(bool on) { m_load.keepFileOpen = on; }
    // The file the engine keeps open since its load or save.
    bool holdsOpenFile() const;
    // A change that stays within one line, made through the change API
    // (position, units removed, units inserted), as it happens; quiet while
    // a CBatchScope is open.
    TextChangedSignal &textChangedSignal() { return m_textChangedSignal; }
    // Every change of the text, whatever made it, once per operation.
    ChangeSignal &changeSignal() { return m_changeSignal; }

    // ---- what higher layers keep with the engine ----
    // The attachment of type T, made on first use.
    template <class T> T &attachment()
    {
        if (T *found = findAttachment<T>())
            return *found;
        m_attachments.push_back(std::make_unique<T>());
        return static_cast<T &>(*m_attachments.back());
    }
    // The attachment of type T; null when none was made.
    template <class T> T *findAttachment() const
    {
        for (const auto &a : m_attachments) {
            const IEngineAttachment &each = *a;
            if (typeid(each) == typeid(T))
                return static_cast<T *>(a.get());
        }
        return nullptr;
    }

    // Gathers the line changes made while it lives into one change event
    // with the given reason (an enclosing scope's reason wins).
    class CChangeScope {
    public:
        CChangeScope(CEditEngine &engine, ETextChangeReason reason);
        ~CChangeScope();
        CChangeScope(const CChangeScope &) = delete;
        CChangeScope &operator=(const CChangeScope &) = delete;

    private:
        CEditEngine &m_engine;
    };
    // Keeps the single-line signal quiet while it lives: the edits made
    // meanwhile are one batch (the lines of a :g run), and the change events
    // that tell them say so (STextChange::batch). With a CChangeScope around
    // it the listeners hear the whole batch once.
    class CBatchScope {
    public:
        explicit CBatchScope(CEditEngine &engine);
        ~CBatchScope();
        CBatchScope(const CBatchScope &) = delete;
        CBatchScope &operator=(const CBatchScope &) = delete;

    private:
        CEditEngine &m_engine;
    };
    // The changed text of the operation in progress, when the operation
    // knows it better than by whole lines.
    void noteChangedRange(const STextPos &from, const STextPos &to);

    // ---- loading and saving (fileload.cpp, delayedread.cpp, filesave.cpp) ----
    // Reads a local file or an http(s) address into the engine after `line`
    // (0 = at the start). code 0 or 255 detects the code. With a notify
    // target a large file shows its first lines at once and the rest is read
    // in the background; null reads everything now.
    bool loadFile(IDelayedReadNotify *notify, int line, const QString &path, int code, bool keepFileInfo);
    bool loadFromMemory(IDelayedReadNotify *notify, int line, const char *first, qint64 size, int code,
                        bool keepFileInfo, const QDateTime *lastWrite);
    // Empties the engine (stopping a background read first) and loads the file.
    bool resetAndLoad(IDelayedReadNotify *notify, const QString &path, int code);
    // Stops a background read and waits for it; what was read so far stays
    // and the text is marked partial.
    void abortDelayedRead();
    // Lets a background read finish and merges its text now.
    void finishDelayedRead();
    // Stops a background read and drops what it read (the text is about to
    // be replaced or the engine destroyed).
    void discardDelayedRead();
    bool isDelayedReadRunning() const { return m_load.delayedReadBusy.load(); }
    bool refreshReadOnlyFromFile(const QString &path);
    // The user accepted that a partly read text may be saved over the file.
    void confirmPartialText();
    bool saveFile(int first, int end, const QString &path, bool markSaved, const QString &comment = QString(),
                  const SSaveOptions *options = nullptr);
    bool saveWholeFile(const QString &path, bool markSaved, const QString &comment = QString(),
                       const SSaveOptions *options = nullptr);
    // Read from an http(s) address.
    bool remoteDocument() const { return m_load.remoteDocument; }
    // A background read was stopped: the text is incomplete.
    bool partialText() const { return m_load.partialText; }
    // The code the text was read in (kept bytes belong to it).
    quint8 sourceCharCode() const { return m_load.sourceCharCode; }
    void setSourceCharCode(quint8 code) { m_load.sourceCharCode = code; }
    // Bytes of the last load kept as U+DC00 + byte.
    qint64 invalidByteCount() const { return m_load.invalidByteCount; }
    // Set by the background reader when it is told to stop.
    const std::atomic<bool> &delayedReadAbortFlag() const { return m_load.delayedReadAbort; }

private:
    friend class CUndoMgr;           // records a change: the text is modified
    friend class CEngineLoadAccess;  // the loader and the save reach the load state
    friend class CEngineState;       // isEditable() reads the load state
    friend class CEngineEdit;        // its changes are made here
    // Line-range operations (engine/linerange.h) that set the last edit
    // position or the modified flag, or move a start off the middle of a
    // CR LF as the engine's own insertion does.
    friend bool shiftLines(CEditEngine &engine, int first, int last, bool unindent);
    friend bool insertFromEngine(CEditEngine &engine, STextPos &pos, const CEditEngine &source);
    friend void assignText(CEditEngine &engine, const CEditEngine &source);
    // The image lines (engine/imagelines.h) fill and read the entries.
    friend void rebuildImageCache(CEditEngine &engine);
    friend SImageEntry *findImageEntry(CEditEngine &engine, int line);
    SDiffMatch *m_diffMatchList = nullptr;
    DiffCharRangeMap m_diffCharRanges;
    std::vector<SImageEntry> imageEntries;  // sorted by line
    std::vector<SCsvBlock> m_csvBlocks;
    bool m_csvBlocksValid = false;
    IProjectDocLink *m_projectDoc = nullptr;
    std::vector<std::pair<STextPos, STextPos>> m_bracketPairs;
    std::vector<SDirectiveEntry> m_directiveLines;
    bool csvWidthsFrozen = false;
    TextChangedSignal m_textChangedSignal;
    ChangeSignal m_changeSignal;
    SEngineLoadState m_load;
    bool m_inMarkTables = false;
    std::unique_ptr<CUndoMgr> undoMgr;
    // Declared last: destroyed first, while the engine is still whole.
    std::vector<std::unique_ptr<IEngineAttachment>> m_attachments;
    // The change API and the undo steps of CEngineEdit.
    bool doInsertText(STextPos &pos, const QString &text, int kind, bool unmarked);
    bool doDeleteText(const STextPos &from, const STextPos &to, bool keepCursor);
    bool doReplaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                       QString *removed, int kind);
    bool doUndo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause);
    bool doRedo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause);
    // replaceText(), with or without the single-line signal.
    bool replaceTextTold(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                         QString *removed, int kind, bool lineSignal);
    // Lines [first, first + removed) became [first, first + inserted).
    void recordLineChange(int first, int removed, int inserted);
    void afterAppend(int before);
    void afterLineInsert(int before, int index);
    void flushChange();
    struct SPendingChange {
        bool any = false;
        int first = 0;
        int oldEnd = 0;  // end of the changed lines in the text before
        int newEnd = 0;  // and in the text now
        int ranges = 0;  // noteChangedRange calls
        STextPos from, to;
        ETextChangeReason reason = ETextChangeReason::Edit;
        bool batch = false;
    };
    SPendingChange m_pending;
    int m_changeDepth = 0;
    int m_batchDepth = 0;
    // A pause between the records of an undo or redo step; false when the
    // text changed meanwhile (the step stops).
    bool pauseInStep(const std::function<void()> &pause);
    bool m_stepPaused = false;
    // The single-line signal, unless a batch keeps it quiet.
    void tellLineChange(const STextPos &start, int removed, int inserted);

    void initCommon();
    void lineLevelChanged()
    {
        ++m_changeCount;
        m_bracketPairs.clear();
    }
    // Upkeep of derived per-line data (CSV table blocks, inline images) after
    // a raw change; the owners of those caches fill these in.
    void afterRawInsert(const STextPos &from, const STextPos &to);
    void afterRawDelete(const STextPos &from, const STextPos &to);
    void afterRawReplace(const STextPos &from, const STextPos &newEnd);
    // Lines first … oldLast became first … newLast: the image entries follow
    // (while the type shows images).
    void updateImagesAfterEdit(int first, int oldLast, int newLast);
    // The same for a type known to show images.
    void updateImageLines(int first, int oldLast, int newLast);
    bool imagesShown() const;
    // The lines that hold a local mark, a global mark or a history entry of
    // this engine, ascending (see anyMarkOnLine).
    std::vector<int> linesWithMarks() const;
    // Marks after lines were taken out (ascending line numbers of the text
    // before): those on the lines go (local and global ones into `saved`),
    // the others move up; back: the lines were put back, marks move down
    // and the saved ones return.
    void moveMarksForLines(const std::vector<int> &lines, SavedMarkList &saved, bool back);
    // One entry of exchangeRewrites().
    void exchangeRewrite(CUndoItemRewriteLines::SEntry &entry, bool backwards, const std::vector<int> &markLines,
                         bool images);
    // Lines first … oldLast became first … newLast: line bits, blocks and
    // widths follow (in the cell view mode).
    void updateCsvAfterEdit(int first, int oldLast, int newLast, bool deletion);
    // Parses a line: cell count (up to 2) and whether its first cell's text
    // begins with the header text; sets or clears bits 25 and 26.
    bool classifyCsvLine(int line, char16_t separator, const QString &header);
    void measureCsvBlock(SCsvBlock &block, char16_t separator, bool displayWidths) const;
    int csvLastCellLine(int from, int downTo) const;
    bool editCells(const STextPos &from, const STextPos &to, bool group, int kind, QChar quote);
    int m_rawDepth = 0;
    bool setLineInternal(int line, const QString &text);
    void normalizeStart(STextPos &pos) const;
    void normalizeEnd(STextPos &pos) const;
    void reserveLines(int count);
    bool insertNaive(STextPos &pos, const QString &text, bool unmarked);
    bool deleteNaive(const STextPos &from, const STextPos &to, QString *removed);
    // scanContent false: the line's content is known to hold no line end
    // (only its end and the next line's start are read).
    bool lineBreaksSplit(int line, bool scanContent = true) const;
    // contentKnown: the content of every line concerned is known to hold no
    // line end (an edit within one line that added none), so that only the
    // line ends are read and a long line costs no more than a short one.
    bool canonicalizeLines(int first, int last, std::initializer_list<STextPos *> positions, bool contentKnown = false);
};
