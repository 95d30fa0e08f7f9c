#pragma once
// The text of one text document. Every other part of the program reads and
// changes document text only through this class: line access, positions,
// the three editing layers (line-level operations, raw primitives, the change
// API with undo), the change signal, the per-line flag accessors and marks.
// Its narrower sides are its bases: CEngineState (engine/enginestate.h, the
// document state), CEngineLines (engine/enginelines.h, reading lines and
// positions), CEngineText (engine/enginetext.h, the per-line flags and the
// line iterator), CEngineEdit (engine/engineedit.h, the change API and undo),
// CEngineCsv (engine/enginecsv.h, the table blocks of the cell view mode),
// CEngineIO (engine/engineio.h, loading and saving) and CEngineDiff
// (engine/enginediff.h, the comparison and its results); code that needs
// no more takes one of those.
//
// Positions are STextPos {line from 1, offset in UTF-16 units}; a line's text
// includes its newline (CR LF, LF or CR) and only the last line may lack one.
//
// The engine belongs to the user-interface thread. A background reader fills
// a line table of its own and hands it over with appendAllLines(), which
// takes `lock`; readers on the user-interface thread do not take the lock, so
// the hand-over is done on that thread (or while nothing reads the engine).

#include "engine/conddirective.h"
#include "engine/enginediff.h"
#include "engine/engineattachment.h"
#include "engine/enginecsv.h"
#include "engine/engineio.h"
#include "engine/engineloadstate.h"
#include "engine/enginesignals.h"
#include "engine/linemgr.h"
#include "engine/marks.h"
#include "engine/outlineitem.h"
#include "engine/textchange.h"
#include "engine/textpos.h"
#include "engine/undo.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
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
struct SSaveOptions;
struct SSaveRun;
struct SImageEntry;

// Newline codes (NewlineCrLf …) and character codes (CharCodeSjis …).
#include "engine/charcode.h"

class CEditEngine;

class CEditEngine : public CEngineCsv, public CEngineIO, public CEngineDiff {
public:
    using TextChangedSignal = EngineTextChangedSignal;
    using ChangeSignal = EngineChangeSignal;
    using ChangeStartingSignal = EngineChangeStartingSignal;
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


    // ---- layer 1: line-level operations (no undo) ----
    // appendString(), appendMultiline() and appendText() are CEngineEdit's.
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
    bool insertLine(int index, const QString &text);
    // insertLine of the length units at chars, copied.
    bool insertLineCopy(int index, const QChar *chars, int length);
    bool insertChars(int index, const QChar *chars, int length);
    bool setLineText(int line, const QString &text, QString &old);
    bool setLineText(int line, const QString &text, QString *old);
    bool removeLine(int line, QString &removed);
    // A run of lines put in before line `line` (1 … lineCount() + 1) as one
    // change, however many they are: the `size` units at `chars` cut after
    // each line end, borrowed (the characters must stay while any line or
    // undo record uses them: keepLineText()). Inside the text they end with
    // a line end. Change marks as insertLine() gives, none when `unmarked`.
    // False (nothing done) where the table refuses the run.
    bool insertLineRun(int line, const QChar *chars, qsizetype size, bool unmarked = false);
    // Lines first … first + count - 1 removed as one change.
    bool removeLineRun(int first, int count);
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
    // Marks on lines [first, end) follow a reordering of them: place
    // first + i got the old line permutation[i] (inverse: the other way).
    void moveMarksForOrder(int first, int end, const std::vector<int> &permutation, bool inverse);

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
    // the stretch. The raw side of CUndoItemRewriteLines; hook, when given,
    // is told of each line as it is exchanged.
    void exchangeRewrites(CUndoItemRewriteLines &item, bool backwards,
                          const CUndoItemRewriteLines::LineHook &hook = {});
    // A buffer kept for lines to borrow from (an edit's new texts) that no
    // line borrows from any longer (its undo item was dropped while undone):
    // the engine lets go of it, and it goes once no copy of the text holds it.
    void dropBorrowedBuffer(const QString &buffer);
    // The raw sides of CUndoItemRemoveLines: takes the lines out (their
    // records go to `records`), or puts the records back as those lines,
    // and moves marks as the per-line deletions and their undoing would.
    void takeLines(const std::vector<int> &lines, std::vector<SLineText> &records, SavedMarkList &removedMarks);
    void putLinesBack(const std::vector<int> &lines, std::vector<SLineText> &records,
                      const SavedMarkList &removedMarks);
    // The change marks of lines first … last, for the undo item of a raw
    // replacement of them.
    void saveChangeMarksOf(int first, int last, CLineBits &v23, CLineBits &v24) const;

    // ---- marks (the local marks and their letters: CEngineState) ----
    // Moves local marks, this engine's global marks and history entries after
    // an insertion or deletion of from … to; a deletion records removed marks
    // in `saved`, an insertion puts the records of `saved` back.
    // For a deletion, `fromAfter` is where `from` lies in the lines after it
    // (null: at from itself).
    void adjustMarks(const STextPos &from, const STextPos &to, SavedMarkList *saved, bool deletion,
                     bool keepAtStart = false, const STextPos *fromAfter = nullptr);

    // ---- directive index upkeep ----
    void noteLineInserted(int line);
    void noteLineReplaced(int line);
    // The same for a line whose new text is known.
    void noteLineReplaced(int line, const QChar *text, int length);
    // The same for a line whose new text is known to be a conditional
    // directive or not; whether the line was one before.
    bool noteLineReplaced(int line, bool isDirective);
    void noteLineRemoved(int line);

    // ---- state ----
    IProjectDocLink *projectDoc() const { return m_projectDoc; }
    void setProjectDoc(IProjectDocLink *link) { m_projectDoc = link; }
    // The process-wide mark tables (global marks, the position history) have
    // named this engine; only such an engine looks through them when it ends,
    // so that engines made and dropped on other threads never touch them.
    bool inMarkTables() const { return m_inMarkTables; }
    void noteInMarkTables() { m_inMarkTables = true; }
    // A global mark has been set on or bound to this engine: only then do
    // its edits look through the global mark table.
    void noteInGlobalMarks() { m_inGlobalMarks = m_inMarkTables = true; }
    // A change that stays within one line, made through the change API
    // (position, units removed, units inserted), as it happens; quiet while
    // a CBatchScope is open.
    TextChangedSignal &textChangedSignal() { return m_textChangedSignal; }
    // Every change of the text, whatever made it, once per operation.
    ChangeSignal &changeSignal() { return m_changeSignal; }
    // Before an operation changes the text (once per operation, the text
    // still as it was); a listener reads the text and never changes it.
    ChangeStartingSignal &changeStartingSignal() { return m_changeStartingSignal; }
    // Grows with every change of the lines as it is made (the change event
    // tells those of an operation at once): what was read from the text at
    // one value still holds while the value stays. The values come from one
    // count for every engine of the process, so that no two engines (one
    // made where another was freed among them) ever show the same value,
    // and none is 0.
    quint64 lineChangeSerial() const { return m_lineChangeSerial; }
    // Whether logical line `line` as it stood at change count `serial` is
    // still there with the same text, and its number now (`line` set to it):
    // true when `serial` is the count now, or when one operation (its lines
    // changed as one range, see changeSignal) lies between it and now and
    // the line lies outside what that operation changed. False when the
    // line changed or more than one operation lies between (not known).
    bool lineKeptSince(quint64 serial, int &line) const;

    // ---- what higher layers keep with the engine ----
    // The attachment of type T, made on first use.
    template <class T> T &attachment() { return ::attachment<T>(*this); }
    // The attachment of type T; null when none was made.
    template <class T> T *findAttachment() const { return ::findAttachment<T>(*this); }

private:
    friend class CEngineEdit::CChangeScope;
    friend class CEngineEdit::CBatchScope;
    friend class CUndoMgr;           // records a change: the text is modified
    friend class CEngineLoadAccess;  // the loader and the save reach the load state
    friend class CEngineState;       // isEditable() reads the load state
    friend class CEngineEdit;        // its changes are made here
    friend class CEngineIO;          // its loads and saves are made here
    friend IEngineAttachment *findEngineAttachment(const CEditEngine &, const std::type_info &);
    friend IEngineAttachment &addEngineAttachment(CEditEngine &, std::unique_ptr<IEngineAttachment>);
    // Line-range operations (engine/linerange.h) that set the last edit
    // position or the modified flag, or move a start off the middle of a
    // CR LF as the engine's own insertion does.
    friend bool shiftLines(CEditEngine &engine, int first, int last, bool unindent);
    friend bool insertFromEngine(CEditEngine &engine, STextPos &pos, const CEditEngine &source);
    friend void assignText(CEditEngine &engine, const CEditEngine &source);
    // The image lines (engine/imagelines.h) fill and read the entries.
    friend void rebuildImageCache(CEditEngine &engine);
    friend SImageEntry *findImageEntry(CEditEngine &engine, int line);
    std::vector<SImageEntry> imageEntries;  // sorted by line
    IProjectDocLink *m_projectDoc = nullptr;
    TextChangedSignal m_textChangedSignal;
    ChangeSignal m_changeSignal;
    ChangeStartingSignal m_changeStartingSignal;
    quint64 m_lineChangeSerial = nextLineChangeSerial();
    // The last operation's change of the lines: the change counts before and
    // after it, and its range as the change signal told it.
    struct SLastLineChange {
        quint64 before = 0, after = 0;
        int first = 0, oldEnd = 0, newEnd = 0;
    } m_lastLineChange;
    SEngineLoadState m_load;
    bool m_inMarkTables = false;
    bool m_inGlobalMarks = false;
    std::unique_ptr<CUndoMgr> undoMgr;
    // Declared last: destroyed first, while the engine is still whole.
    std::vector<std::unique_ptr<IEngineAttachment>> m_attachments;
    // The loads, background reads and saves of CEngineIO (fileload.cpp,
    // delayedread.cpp, filesave.cpp).
    bool doLoadFile(IDelayedReadNotify *notify, int line, const QString &path, int code, bool keepFileInfo);
    bool doLoadFromMemory(IDelayedReadNotify *notify, int line, const char *first, qint64 size, int code,
                          bool keepFileInfo, const QDateTime *lastWrite);
    bool doResetAndLoad(IDelayedReadNotify *notify, const QString &path, int code);
    void doAbortDelayedRead(bool box);
    void doFinishDelayedRead();
    void doDiscardDelayedRead();
    void doAbandonDelayedRead();
    bool doRefreshReadOnlyFromFile(const QString &path);
    void doConfirmPartialText();
    bool doSaveFile(int first, int end, const QString &path, bool markSaved, const QString &comment,
                    const SSaveOptions *options);
    bool doSaveWholeFile(const QString &path, bool markSaved, const QString &comment, const SSaveOptions *options);
    bool doStartSaveWholeFile(const QString &path, bool markSaved, const QString &comment, const SSaveOptions *options,
                              std::function<void(bool ok)> report);
    // Waits for a save writing in the background and takes its result
    // (report: its caller is told).
    void doFinishBackgroundSave(bool report);
    // Frees the lines from a background save that still reads them: its
    // copy of them is taken (or waited for) and its writing goes over to it;
    // the text may change from then on. Nothing to do once the save has
    // read them all.
    void waitForBackgroundCopy();
    // The steps of a save around its writing (filesave.cpp).
    std::unique_ptr<SSaveRun> prepareSave(int first, int end, const QString &path, bool markSaved,
                                          const QString &comment, const SSaveOptions *options, bool background = false);
    bool finishSave(SSaveRun &run, bool pump);
    void reopenAfterSave(SSaveRun &run);
    // The change API, the undo steps and the changes of many places of
    // CEngineEdit.
    bool doReplaceTextInBatch(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd);
    bool doRewriteLines(const std::vector<SLineRewrite> &rewrites, const QString &texts);
    bool doRewriteWholeLines(const std::vector<SLineRewrite> &rewrites, QString &lines);
    bool doRemoveLines(const std::vector<int> &lines);
    bool doClearText();
    bool doInsertText(STextPos &pos, const QString &text, int kind, bool unmarked);
    bool doDeleteText(const STextPos &from, const STextPos &to, bool keepCursor);
    bool doReplaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                       QString *removed, int kind);
    bool doUndo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause);
    bool doRedo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause);
    bool doRollBackOperation(quint64 op);
    // replaceText(), with or without the single-line signal.
    bool replaceTextTold(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                         QString *removed, int kind, bool lineSignal);
    // Lines [first, first + removed) became [first, first + inserted).
    void recordLineChange(int first, int removed, int inserted);
    // The next value of the count lineChangeSerial() takes its values from.
    static quint64 nextLineChangeSerial();
    void afterAppend(int before);
    void afterLineInsert(int before, int index);
    void flushChange();
    struct SPendingChange {
        bool any = false;
        int first = 0;
        int oldEnd = 0;  // end of the changed lines in the text before
        int newEnd = 0;  // and in the text now
        int ranges = 0;  // noteChangedRange calls
        quint64 serialBefore = 0;  // the change count before the first change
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
                         bool images, const CUndoItemRewriteLines::LineHook &hook = {});
    int m_rawDepth = 0;
    bool setLineInternal(int line, const QString &text);
    // What follows a change of one line's text that keeps the line count:
    // line levels, listeners and the pending change.
    void lineReplaced(int line);
    // The line keeps its first `offset` units in place and ends with the
    // count units at chars instead of the rest (CLineMgrImpl::replaceLineEnd).
    bool replaceLineEnd(int line, int offset, const QChar *chars, int count);
    void normalizeStart(STextPos &pos) const;
    void normalizeEnd(STextPos &pos) const;
    void reserveLines(int count);
    // firstEnd: where the text's first line end ends (-1 without one).
    bool insertNaive(STextPos &pos, const QString &text, bool unmarked, int firstEnd);
    // insertNaive's split of a line at pos (inside its content, nearer its
    // start than its end) by `count` whole lines of text (the first
    // firstLength units long, wholeUnits in all, at chars) and lastPart:
    // the line's own text goes on as the last line, losing only its start,
    // so that an Enter near the start of a long line costs the start and
    // not the rest of the line. False (nothing done) where it cannot.
    bool splitKeepingTail(STextPos &pos, const QChar *chars, int firstLength, qsizetype wholeUnits, int count,
                          const QString &lastPart, const QString &text);
    // Puts `count` whole lines, the `units` units at `at` (characters of
    // `text`), in before line `line` (or after the last line: append,
    // marked unless `unmarked`): one run borrowing a kept copy of the text
    // when they are many, else line by line.
    void putPieces(int line, const QChar *at, qsizetype units, int count, const QString &text, bool append = false,
                   bool unmarked = false);
    // Removes lines first … first + count - 1: one run when they are many.
    void dropLines(int first, int count);
    // Characters that lines may borrow for as long as the engine lives: the
    // characters of a kept buffer of the same text, or a copy of `text`
    // kept from now on.
    const QChar *keepLineText(const QString &text);
    bool deleteNaive(const STextPos &from, const STextPos &to, QString *removed);
    // scanContent false: the line's content is known to hold no line end
    // (only its end and the next line's start are read).
    bool lineBreaksSplit(int line, bool scanContent = true) const;
    // contentKnown: the content of every line concerned is known to hold no
    // line end (an edit within one line that added none), so that only the
    // line ends are read and a long line costs no more than a short one.
    bool canonicalizeLines(int first, int last, std::initializer_list<STextPos *> positions, bool contentKnown = false);
};
