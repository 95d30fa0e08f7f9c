#pragma once
// The layout lines of one view: document (logical) lines cut into wrapped
// segments with hanging indents, folds, comparison spacer lines and image
// rows, the conversions between logical and layout positions, display
// columns, box text, and every edit of the view, which the manager forwards
// to the engine. Whatever changes the engine's text (this manager, another
// one over the same engine, or the engine's own callers), the manager
// repairs the layout lines of the changed logical lines from the engine's
// change event.
//
// Outside layout mode no table is kept and layout lines are logical lines.
// Positions handed to and from the manager are layout positions (SLayoutPos:
// a layout line from 1 and an offset in the segment); logical positions are
// STextPos.

#include "view/columnindex.h"
#include "search/enginesearch.h"
#include "view/layoutparams.h"
#include "view/layouttable.h"

#include "engine/changesignal.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CEditEngine;
class CEngineCsv;
class CEngineEdit;
class CEngineLines;
class CEngineText;
struct STextChange;
class CTypeSettings;
class CSearchPattern;
struct SLayoutPos;
struct STextPos;

// Offset that marks the end of a line; survives the conversions.
constexpr int kLineEndOffset = 0x7FFFFFFF;

// One run of equal lines of a comparison: `count` lines from line1 of the
// first document equal the lines from line2 of the second.
struct SViewMatchRun {
    int line1 = 0;
    int line2 = 0;
    int count = 0;
};

// The table block of a line in the cell view mode: the display width of
// each cell column and whether the line is the block's header line.
struct SCsvLineInfo {
    std::vector<int> widths;
    bool header = false;
};

// Whether a cell's text (quotes removed) reads as a number.
bool isNumericCellText(const QChar *first, const QChar *last);

// Lays out one segment: the number of units of the segment that starts at
// text (the rest of the logical line, newline included), at least 1 while
// text is left. indent is the start column in and, for a first segment, the
// hanging indent out.
int layoutSegmentLength(int width, const QChar *text, int length, int &indent, bool firstSegment,
                        const SLayoutParams &params);

class CViewLineMgr {
public:
    using iterator = CLayoutTable::iterator;

    explicit CViewLineMgr(CEditEngine *engine);
    ~CViewLineMgr();
    CViewLineMgr(const CViewLineMgr &) = delete;
    CViewLineMgr &operator=(const CViewLineMgr &) = delete;

    // ---- engine pass-throughs ----
    CEditEngine *getEngine() const { return engine; }
    // The engine's lines (null without an engine).
    const CEngineLines *engineLines() const;
    // The engine's reading side (null without an engine).
    const CEngineText *engineText() const;
    // The engine's change side (null without an engine).
    CEngineEdit *engineEdit() const;
    // The engine's change side with its table blocks (null without an engine).
    CEngineCsv *engineCsv() const;
    CTypeSettings *getTypeSettings() const;
    bool endsWithNewline() const;
    bool isModified() const;
    bool canUndo() const;
    bool canRedo() const;
    void beginUndoGroup();
    void endUndoGroup();

    // ---- settings the layout reads ----
    const SLayoutParams &params() const { return m_params; }
    // Fixes the settings (tests, tools); the type settings are no longer read.
    void setLayoutParams(const SLayoutParams &p);
    // Reads the settings from the engine's type settings again.
    void refreshParams();
    // The type's "layout" setting as it is now.
    int layoutKind() const;

    // ---- mode and table ----
    bool isLayoutMode() const { return layoutMode; }
    int getWrapWidth() const { return wrapWidth; }
    CLayoutTable &table() { return lines; }
    const CLayoutTable &table() const { return lines; }

    // ---- counts and ends ----
    int lineCount() const;
    int displayLineCount() const;
    int lastLine() const;
    int lastTextLine() const;
    SLayoutPos endPos() const;
    SLayoutPos textEndPos() const;

    // ---- line text (layout line n) ----
    bool getLine(int n, const QChar *&text, int &length) const;
    const QChar *getLineText(int n, int &length) const;
    QString getLineString(int n) const;
    bool getLineSegment(int n, const QChar *&text, int &length, int &rest) const;
    bool getLineSegmentAndIndent(int n, const QChar *&text, int &length, int &rest, int &indent) const;
    bool getLineAndIndent(int n, const QChar *&text, int &length, int &indent) const;
    bool getLineTrimmed(int n, const QChar *&text, int &length, const QChar *&contentEnd) const;
    bool getLineTrimmedAndIndent(int n, const QChar *&text, int &length, const QChar *&contentEnd, int &indent) const;
    // The text and the length of its content: every trailing CR and LF left
    // out (contentEnd above leaves out one line end only).
    bool getLineContent(int n, const QChar *&text, int &content) const;
    bool getLineWithFlags(int n, const QChar *&text, int &length, int &rest, const QChar *&contentEnd,
                          int &flags) const;
    bool getLineWithFlagsAndIndent(int n, const QChar *&text, int &length, int &rest, const QChar *&contentEnd,
                                   int &flags, int &indent) const;
    bool getLineDetails(int n, const QChar *&text, int &length, const QChar *&lineStart, const QChar *&lineEnd,
                        const QChar *&contentEnd, int &flags, int &indent) const;
    // As getLineDetails without the ends, for which the line's last units
    // are read: nothing of the text itself is read.
    bool getLineSpan(int n, const QChar *&text, int &length, const QChar *&lineStart, int &flags, int &indent) const;

    // ---- record queries ----
    bool getRecord(int n, SLayoutLine &out) const;
    int lineFlags(int n) const;
    int lineIndent(int n) const;
    int lineLength(int n) const;
    bool isNonTextLine(int n) const;
    int logicalLineOf(int n) const;
    int layoutLineOf(int logicalLine) const;
    int nearestLogicalLine(int n, int direction) const;
    int firstSegmentOf(int n) const;
    int lastSegmentOf(int n) const;
    bool isSegmentStart(int n) const;
    bool isSegmentEnd(int n) const;
    int continuationCount(int n) const;
    bool isFoldedAt(int n) const;
    QChar markCharAtLine(int n, bool lettersOnly) const;
    bool isLineMarked(int n) const;
    void setLineMarked(int n, bool on);
    bool isLineChanged(int n) const;
    // Index of the segment of layout line n within its logical line (0 for a
    // first segment and outside layout mode).
    int segmentIndexOf(int n) const;

    // ---- positions ----
    // A logical position as a layout position, and back; outside layout mode
    // the numbers stay. A position at or past the end of the text becomes the
    // other side's end; a logical line hidden in a fold becomes the start of
    // the layout line after the fold; a spacer or image line reads as the
    // next text line. kLineEndOffset survives both ways.
    SLayoutPos toLayout(const STextPos &pos) const;
    STextPos toLogical(const SLayoutPos &pos) const;
    bool getText(const SLayoutPos &from, const SLayoutPos &to, QString &out, int *lineCountOut = nullptr,
                 bool raw = false, bool crlf = false) const;

    // ---- table maintenance ----
    bool rebuild(bool mode, int width, bool discardFolds = false, bool force = false);
    void clear();
    bool appendRecord(const SLayoutLine &rec);
    bool insertRecord(int index, const SLayoutLine &rec);
    iterator insertRecordAt(iterator it, const SLayoutLine &rec);
    iterator eraseRecordAt(iterator it);
    bool eraseLines(int n, int count);
    void shiftLogicalLines(int n, int delta);
    iterator iteratorAt(int n);
    iterator begin() { return lines.begin(); }
    iterator end() { return lines.end(); }

    // ---- display columns ----
    int textOffsetToColumn(int n, const QChar *text, const QChar *end, int offset, bool countQuotes, int startColumn,
                           int *columnOut = nullptr) const;
    int offsetToColumn(int n, int offset, bool countQuotes = false, int *columnOut = nullptr) const;
    int textColumnToOffset(int n, const QChar *text, const QChar *end, int &column, int startColumn) const;
    int columnToOffset(int n, int &column) const;
    // For a paint: the offset in text (layout line n, length units, starting
    // at column startColumn + 1) of the first unit that ends after `column`,
    // which becomes that unit's column (as indexAtColumnText counts); a long
    // line is not walked from its start each time.
    int paintIndexAtColumn(int n, const QChar *text, int length, int &column, int startColumn) const;
    // The first unit at or after `from` of text (layout line n, length
    // units) for which is() holds (a unit of the given CColumnIndex mark), or
    // length; on a long line only the blocks holding such units are read.
    // forPaint: the paint's index, not the cursor's.
    int nextMarkedUnit(int n, const QChar *text, int length, int from, quint8 mark, bool (*is)(char16_t),
                       bool forPaint = false) const;
    // Units read so far to index the columns of long lines for paints.
    qint64 paintIndexUnitsRead() const { return m_paintColumns.unitsRead(); }
    // The text of a box selection: for each layout line first..last the part
    // from column left to column right (both included), each followed by CR LF.
    bool getBoxText(QString &out, int first, int last, int left, int right) const;

    // ---- edits ----
    bool insertText(SLayoutPos &pos, const QString &text, int kind = 0, bool unmarked = false);
    bool insertDocument(SLayoutPos &pos, const CEditEngine &other);
    bool deleteText(SLayoutPos &from, const SLayoutPos &to, bool keepCursor = false);
    bool replaceText(const SLayoutPos &from, const SLayoutPos &to, SLayoutPos &newEnd, const QString &text,
                     QString *removed = nullptr, int kind = 0);
    bool openLineBelow(int n);
    bool openLineAbove(int n);
    // pause: see CEditEngine::undo.
    bool undo(SLayoutPos &cursor, const std::function<void()> &pause = {});
    bool redo(SLayoutPos &cursor, const std::function<void()> &pause = {});
    // One undo or redo step of the engine with the relayout of what it changed.
    bool applyUndoStep(SLayoutPos &cursor, bool redoStep, const std::function<void()> &pause = {});
    // Appends at the end of the document and brings the layout lines of the
    // appended text up to date.
    bool appendText(const QString &text);

    // Writes the logical lines under layout lines [first, end) to a file.
    bool saveRange(int first, int end, const QString &path, bool markSaved);

    // ---- line-range operations (viewlinemgr_range.cpp) ----
    // Layout lines and positions are converted to logical ones, the engine's
    // range operation runs and the layout lines it touched are laid out again.
    // Replaces every match between two layout positions; count grows by the
    // number of replacements.
    bool replaceInRange(const SLayoutPos &from, const SLayoutPos &to, CSearchPattern *pattern,
                        const QString &replacement, ReplaceTemplateProc templateProc,
                        ReplaceExpressionProc expressionProc, void *value, int *count);
    // Indents or unindents the logical lines under layout lines first … last
    // (a fold head takes its hidden lines along); lastLogical: the last
    // logical line shifted.
    bool shiftLines(int first, int last, bool unindent, int *lastLogical = nullptr);
    // Reorders the logical lines under layout lines [first, end).
    void reverseLines(int first, int end);
    bool sortLines(bool ascending, int first, int end, int keyColumn = 0);
    // Puts lines [first, end) in a new order as one edit (::reorderLines);
    // not in layout mode, where it changes nothing and gives false.
    bool reorderLines(int first, int end, std::vector<int> order, const std::vector<bool> &changed);
    // Resolves the #if block whose #if line is under layout line n.
    bool resolveIfBlock(int n, bool &changed);
    // The :g / :v marks of the logical lines under layout lines first … last.
    bool markMatchingLines(bool wanted, const QChar *pattern, int length, int first, int last, CSearchPattern *regex);
    bool markLinesContaining(bool wanted, const QStringList &words, int first, int last);
    bool matchRegexInRange(const SLayoutPos &from, const SLayoutPos &to, const QChar *pattern, int length,
                           quint32 flags, CSearchPattern *cache);

    // ---- cells of separated values (separator 0: the type's) ----
    bool splitCell(const SLayoutPos &pos, char16_t separator = 0);
    void splitCellsInColumn(int first, int last, int column, char16_t separator = 0);
    bool swapCell(SLayoutPos &pos, bool towardsNext);

    // ---- folds ----
    bool foldLines(int head, int last);
    bool unfoldAt(int n);
    void unfoldRange(int first, int end);
    bool insertHiddenLines(int logicalLine, int layoutLine);
    void saveFoldState(std::vector<int> &out, int first, int end) const;
    int foldToHeadAbove(int a, int b);

    // ---- comparison spacers ----
    // Aligns this manager with the other over both whole documents by the
    // match runs of their comparison (this document is the first).
    void alignWith(int linkKind, CViewLineMgr *other, const std::vector<SViewMatchRun> &runs);
    void clearSpacersAndMarks(int firstLogical, int endLogical);
    void clearDiffMarks(int first, int end);

    // Called after the relayout of an edit made through this manager while a
    // partner is linked, reDiff is set, no batch edit runs and the global
    // "editAtDiff" is "reDiff"; the comparison code installs it to compare
    // again and re-align. Under "clear" and "incDiff" the relaid lines stay
    // without spacers and nothing is compared.
    std::function<void(CViewLineMgr &)> reDiffHandler;
    // Set while a command edits many places at once (a substitution over a
    // range): the comparison runs again once afterwards, not per edit.
    static inline bool batchEdit = false;
    // Display height in pixels of the image shown under a logical line (0:
    // none); consulted while the type's "dispImage" is on. Unset, the
    // engine's image entry of the line answers.
    std::function<int(int logicalLine)> imageHeightProvider;
    // The table block of a logical line in the cell view mode; false when the
    // line holds no cells. The engine's table blocks answer it.
    std::function<bool(int logicalLine, SCsvLineInfo &info)> csvLineInfo;
    // The cell layout of layout line n when the cell view mode applies to it.
    bool csvInfoOf(int n, SCsvLineInfo &info) const;
    // The offsets where the cells of a logical line start (0 first; the
    // type's cell separator, none inside double quotes; {0} for a line
    // outside the text), at least as far as the first after unit `past`
    // (all of them for -1). The line is read only that far, and the last
    // line asked about is kept until the text or the separator changes, so
    // that Tab over the cells of a long line reads the line once and not at
    // each key, and one near its start reads only its start.
    const std::vector<int> &cellStartsOf(int logicalLine, int past = -1) const;

    // ---- fields ----
    bool layoutMode = false;
    int wrapWidth = 0;
    CEditEngine *engine = nullptr;
    // The same engine through its side of lines, flags, changes and table
    // blocks (null without an engine).
    CEngineCsv *m_text = nullptr;
    CLayoutTable lines;
    bool reDiff = true;
    int foldAnchorHead = 0;
    int foldAnchorCount = 0;
    int lastRequestedWidth = 0;
    CViewLineMgr *partner = nullptr;
    CViewLineMgr *secondPartner = nullptr;
    // Continuation segments of a wrapped line keep the line's indentation
    // (off: they start at the left edge). Read by the next rebuild.
    bool hangingIndent = true;

    // ---- changes made elsewhere ----
    // An edit, undo or redo not made through this manager (another pane of
    // a split window, or the engine's own callers) is told to the owner
    // through this handler: logical lines [first, first + oldLines] became
    // [first, first + newLines] (oldLines -1: lines were only inserted,
    // newLines -1: only removed). Phase 0 comes before the repair (the table
    // still has the old numbering), phase 1 after it. Loads and merges of a
    // background read are repaired without it.
    std::function<void(int phase, int firstLogical, int newLines, int oldLines)> foreignEditHandler;
    // Grows with every change of the engine's text.
    quint64 editSerial() const;

private:
    // cellStartsOf's line, as of an edit serial and a separator.
    struct SCellStarts {
        int line = 0;
        quint64 serial = 0;
        char16_t separator = 0;
        const CEngineCsv *text = nullptr;
        std::vector<int> starts;
        bool complete = false;  // starts holds every cell of the line
    };
    mutable SCellStarts m_cellStarts;
    // The engine's change event: the relayout of the changed logical lines.
    void onTextChange(const STextChange &change);
    // What this manager knows of its own edit beyond the change event.
    struct SOwnEditHint {
        int firstLogical = 0;  // the logical line the hints are about
        int startLayout = 0;   // its first layout line as the edit saw it (a spacer run above it included)
        int visibleLast = 0;   // a change keeping the line count: the last logical line shown of it
    };
    // Marks the engine calls made by this manager while it lives.
    struct SOwnEdit {
        explicit SOwnEdit(CViewLineMgr &m) : mgr(m) { ++mgr.m_ownEdits; }
        SOwnEdit(CViewLineMgr &m, const SOwnEditHint &hint) : mgr(m)
        {
            if (mgr.m_ownEdits++ == 0)
                mgr.m_ownHint = hint;
        }
        ~SOwnEdit()
        {
            if (--mgr.m_ownEdits == 0)
                mgr.m_ownHint = SOwnEditHint();
        }
        CViewLineMgr &mgr;
    };
    SOwnEditHint hintAt(int logicalLine, int layoutLine) const;
    bool insertThrough(SLayoutPos &pos, const std::function<bool(STextPos &)> &insert);
    void relayoutRange(int firstLogical, int startLayout, int newLines, int oldLines);

    friend void linkAndAlignLayoutLines(int, CViewLineMgr *, int, int, CViewLineMgr *, int, int,
                                        const std::vector<SViewMatchRun> &, bool, bool);
    friend void alignLayoutLinesByDiff(CViewLineMgr *, CViewLineMgr *, const std::vector<SViewMatchRun> &);

    int engineLineCount() const;
    int diffEndLine() const;
    // Emits the records of one logical line (text records, then image rows).
    void layoutLogicalLine(int line, std::vector<SLayoutLine> &out, bool withImages) const;
    int imageRowsOf(int line) const;
    int findLayoutIndexOfLogicalLine(int line, int lo, int hi) const;
    bool lineTextOf(int n, const QChar *&text, int &length, SLayoutLine &rec) const;
    bool lineSpanOf(int n, const QChar *&text, int &length, const QChar *&lineStart, const QChar *&lineEnd,
                    SLayoutLine &rec) const;
    SLayoutPos clampToText(SLayoutPos pos) const;
    bool reorderRange(int first, int end, bool reverse, bool ascending, int keyColumn);

    // The logical line that text (of layout line n) lies in, its offset
    // there and the line's length; line 0 when it lies in none.
    SColumnKey originOf(int n, const QChar *text) const;
    int indexAtLongColumn(CColumnIndex &index, int n, const QChar *text, int length, int &column,
                          int startColumn) const;
    // Keeps the column indexes with an edit of the text.
    void followColumnIndexes(const STextChange &c);

    SLayoutParams m_params;
    // Columns of the last long line the cursor asked about, and of the last
    // one a paint did (the two may differ).
    mutable CColumnIndex m_columns;
    mutable CColumnIndex m_paintColumns;
    bool m_paramsFixed = false;
    int m_ownEdits = 0;
    SOwnEditHint m_ownHint;
    CScopedSignalConnection m_changeConnection;
};

// Links two managers with the link kind and aligns their layout lines for a
// comparison of the logical ranges [pFirst, pEnd) and [qFirst, qEnd).
void linkAndAlignLayoutLines(int linkKind, CViewLineMgr *p, int pFirst, int pEnd, CViewLineMgr *q, int qFirst, int qEnd,
                             const std::vector<SViewMatchRun> &runs, bool fullRebuild, bool clearOnly);
// Aligns two wrapped layouts for printing (no linking, no clearing).
void alignLayoutLinesByDiff(CViewLineMgr *p, CViewLineMgr *q, const std::vector<SViewMatchRun> &runs);
