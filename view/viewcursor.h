#pragma once
// A caret position over a view's layout lines with the column bookkeeping
// that motions need: the display column it stands in and the columns a
// vertical move wants to return to. Motions move by characters (a surrogate
// pair is one character), words, lines, paragraphs and document ends and
// report false when nothing could move; they never show a message.

#include "view/layoutpos.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CGlobalValues;
class CViewLineMgr;
struct STextPos;

// Option bits of a vi search (the suffix letters of a search line).
enum : int {
    SearchOptGiven = 0x1,        // options were given
    SearchOptWord = 0x2,         // w: whole words
    SearchOptIgnoreCase = 0x4,   // i
    SearchOptSmartCase = 0x8,    // l: ignore case for a lower-case pattern
    SearchOptCase = 0x10,        // s: case-sensitive
    SearchOptHighlight = 0x20,   // h: only set the pattern and highlight
    SearchOptCloseBrace = 0x40,  // }: also stop at a line beginning with '}'
    SearchOptWidth = 0x80,       // z: width-insensitive
    SearchOptNoWidth = 0x100,    // Z: not width-insensitive
    SearchOptLiteral = 0x200,    // R: literal text
};
// Bit of the search pattern's flags word: stop at a line beginning with '}'.
constexpr int kSearchFlagStopAtCloseBrace = 0x10000000;

// The question asked before a search goes on from the other end of the text
// under the wrap rule "confirm" ("先頭または末尾から検索しますか？"); true
// for Yes. Unset: the search stops.
void setSearchWrapQuestion(std::function<bool()> ask);
// Asks that question; false (stop) when none is set.
bool askSearchWrap();
// The search pattern flags for a pattern under the case rule of the options
// (or of the settings "ignorecase" and "iclower" without options).
int searchFlagsFor(const QString &pattern, const CGlobalValues *settings, bool regex, int options,
                   bool stopAtCloseBraceLine, bool crNewlines);

constexpr int kWantLineEnd = 0x7fffffff;

// Whether a unit below 256 is an ASCII letter or digit.
bool isAsciiAlnum(char16_t c);

class CViewCursor {
public:
    explicit CViewCursor(CViewLineMgr *mgr = nullptr) : lineMgr(mgr) {}

    int line = 1;
    int offset = 0;
    int column = 1;
    int wantedColumn = 1;
    int wantedLogicalColumn = 1;
    CViewLineMgr *lineMgr = nullptr;

    SLayoutPos pos() const { return SLayoutPos(line, offset); }
    operator SLayoutPos() const { return pos(); }
    bool operator==(const SLayoutPos &p) const { return line == p.line && offset == p.offset; }
    bool operator!=(const SLayoutPos &p) const { return !(*this == p); }

    // ---- position and access ----
    void moveTo(int l, int o);
    void moveToPos(const SLayoutPos &p);
    void moveToPos(const SLayoutPos &p, bool flag);
    // moveToPos on a layout line of the table with the offset first kept
    // within the line's content (before its line end); the line is read once.
    void moveToPosInLine(const SLayoutPos &p, bool flag);
    void updateColumn(bool flag = false);
    void resetWantedColumns();
    void setColumn(int col);
    void moveToColumn(int l, int col, bool keepColumn);
    const QChar *charAtCursor(int &length) const;
    char16_t getChar() const;
    char16_t prevChar() const;
    bool skipMemberOperatorBack();
    bool isAtFirstNonBlank() const;
    bool isAtDocStart() const { return line <= 1 && offset <= 0; }
    bool isAtDocEnd() const { return charClassAtCursor() == 0; }
    bool cursorLineText(const QChar *&text, const QChar *&end) const;
    // The same with end at the end of the content: every trailing CR and LF left out.
    bool cursorLineContent(const QChar *&text, const QChar *&end) const;
    QString wordAtCursor() const;
    QString wordBeforeCursor();
    int charClassAtCursor() const;

    // ---- horizontal ----
    bool moveRight(int count = 1, bool stopAtLineEnd = false, bool boxMode = false, bool *crossed = nullptr);
    bool stepLeft(int count = 1, bool stopAtLineStart = false, bool boxMode = false);
    bool moveLeft(int count = 1, bool stopAtLineStart = false, bool boxMode = false);
    bool moveToLineHead(bool logical);
    bool moveToLineEnd(bool logical);
    // Where moveToLineEnd(logical) would put the caret, without its column.
    SLayoutPos lineEndPos(bool logical) const;
    bool moveToLogicalLineStart();
    bool moveToFirstNonBlank(bool logical);
    bool clampToLastChar();

    // ---- vertical ----
    bool lineUp(int count = 1, bool viStyle = false, bool boxMode = false);
    bool lineDown(int count = 1, bool viStyle = false, bool boxMode = false);
    bool moveUpRaw(int count, bool viStyle);
    bool moveDownRaw(int count, bool viStyle);
    void applyWantedColumn(bool viStyle, bool boxMode);
    bool moveUpToFirstNonBlank(int count = 1);
    bool moveDownToFirstNonBlank(int count = 1);
    bool moveToDocStart();
    bool moveToDocEnd(bool lastLineStart = false);
    bool nextParagraph(int count = 1);
    bool prevParagraph(int count = 1);
    bool nextBraceLine(int count = 1);
    bool prevBraceLine(int count = 1);
    bool nextLabelLine(int count = 1);
    bool prevLabelLine(int count = 1);

    // ---- words ----
    bool wordForward(int count, bool crossLines, bool skipTrailingBlanks, bool noOperator);
    bool viWordForward(int count, bool skipTrailingBlanks, bool noOperator)
    {
        return wordForward(count, true, skipTrailingBlanks, noOperator);
    }
    bool bigWordForward(int count, bool ignored, bool noOperator);
    bool viBigWordForward(int count, bool noOperator) { return bigWordForward(count, false, noOperator); }
    bool wordBackward(int count, bool lineEndsAreBlanks);
    bool viWordBackward(int count) { return wordBackward(count, true); }
    bool bigWordBackward(int count);
    bool viBigWordBackward(int count) { return bigWordBackward(count); }
    bool wordEnd(int count);
    bool viWordEnd(int count) { return wordEnd(count); }
    bool bigWordEnd(int count);
    bool viBigWordEnd(int count) { return bigWordEnd(count); }
    bool moveToWordEnd();
    bool moveToWordStart();
    bool wordStartBack();

    // ---- pairs (viewcursor_match.cpp) ----
    // vi '%': the partner of the #if-chain line, the tag at the cursor or
    // the first bracket from the cursor on (only the unit at the cursor with
    // onlyAtCursor). wasDirective is set when the line was an #if-chain line.
    bool jumpToPair(int lineLimit, bool onlyAtCursor, bool *wasDirective = nullptr);
    // The partner of the bracket at the cursor; false when there is none,
    // and also when it lies in a closed fold (the cursor then stands where
    // the partner shows).
    bool jumpToMatchingBracket(char16_t open, char16_t close, bool backward, int lineLimit);
    // The next #if-chain directive from the line of pos (a layout position).
    bool jumpToMatchingConditional(bool backward, SLayoutPos &pos, int lineLimit);
    // From the '/' of an end tag: the start tag it closes.
    bool jumpToMatchingTagStart(int line, int offset);
    // From the '<' of a start tag: the '<' of its end tag.
    bool findMatchingEndTag(int line, int offset);
    // Back to the start of the word before the cursor; from a ')' reached
    // so, on to its '('.
    bool skipCallBack();
    bool wordBackwardOverParens();
    bool wordForwardStopAtParen();
    // The remembered direction of '%' on #else and #elif lines (shared).
    static bool conditionalBackward;

    // ---- search (viewcursor_search.cpp) ----
    // Compiles the program-wide search pattern and searches once from the
    // cursor; true when the cursor moved to a match. wrapMode: 0 wrap, 1 ask,
    // 2 stop. A wrap puts its notice into message; a pattern that does not
    // compile puts its error there and sets compileError.
    bool find(const QString &pattern, const CGlobalValues *settings, QString &message, bool &compileError, bool forward,
              int wrapMode, bool regex, bool startAtCursor, int options, bool stopAtCloseBraceLine);
    // Repeats the last search of the program-wide pattern in a direction.
    bool findNext(QString &message, bool forward, int wrapMode);
    // The nearest occurrence of any of the words.
    bool findAnyWord(const QStringList &words, bool forward, int wrapMode, bool atLineEndSkipNewline,
                     bool startAtCursor);
    // The search walk over the lines (see find); wrapped tells whether it
    // went on from the other end.
    bool searchFrom(const QString &patternText, bool forward, int wrapMode, bool backslashNSkip, bool startAtCursor,
                    bool &wrapped, bool stopAtCloseBraceLine);

    // While one lives, the searches of this thread end as not found once
    // the given milliseconds have passed, and ranOut() tells so. The search
    // shown while a pattern is typed lives under one, so that a key answers
    // at once however long the text; the search the line runs on Enter does
    // not.
    class CTimeBudget {
    public:
        explicit CTimeBudget(int milliseconds);
        ~CTimeBudget();
        CTimeBudget(const CTimeBudget &) = delete;
        CTimeBudget &operator=(const CTimeBudget &) = delete;
        bool ranOut() const;

    private:
        long long m_outerDeadline;
        bool m_outerRanOut;
    };

    // ---- cells of separated values ----
    bool nextCell(int count = 1);
    bool prevCell(int count = 1);

private:
    struct SLineView {
        const QChar *text = nullptr;
        int length = 0;         // segment length, newline included
        int contentLength = 0;  // without the newline
        int indent = 0;
        bool exists = false;  // a layout line of the table (or the line after a final newline)
        bool hasNewline = false;
    };
    bool readLine(int n, SLineView &lv) const;
    int lastLineNo() const;
    int lastTextLineNo() const;
    bool isImageLine(int n) const;
    bool stepRightOnce()
    {
        settleColumn();
        const SLayoutPos p = pos();
        moveRight(1, false, false);
        return pos() != p;
    }
    bool stepLeftOnce()
    {
        settleColumn();
        return stepLeft(1, false, false);
    }
    // Inside a word motion (a CMotionScope) the runs leave the column to be
    // worked out once when the motion ends, or before a step, which counts
    // from it; and the layout line read last is kept, as the text cannot
    // change while the caret moves over it. A motion of several runs thus
    // reads and measures its line once, not once a run.
    // A copy of the cursor is in no motion and keeps no line.
    struct SMotionState {
        bool inMotion = false;
        int keptLine = 0;
        SLineView kept;
        SMotionState() = default;
        SMotionState(const SMotionState &) {}
        SMotionState &operator=(const SMotionState &) { return *this; }
    };
    mutable SMotionState m_motion;
    bool m_columnStale = false;
    void settleColumn()
    {
        if (!m_columnStale)
            return;
        m_columnStale = false;
        column = columnOf(line, offset);
        resetWantedColumns();
    }
    class CMotionScope {
    public:
        explicit CMotionScope(CViewCursor &c) : m_c(c), m_outer(c.m_motion.inMotion)
        {
            c.m_motion.inMotion = true;
            if (!m_outer)
                c.m_motion.keptLine = 0;
        }
        ~CMotionScope()
        {
            m_c.m_motion.inMotion = m_outer;
            if (!m_outer) {
                m_c.m_motion.keptLine = 0;
                m_c.settleColumn();
            }
        }
        CMotionScope(const CMotionScope &) = delete;
        CMotionScope &operator=(const CMotionScope &) = delete;

    private:
        CViewCursor &m_c;
        bool m_outer;
    };
    // The column of an offset (quote characters take their columns unless
    // told otherwise); in insert mode a separator after a cell stands right
    // after the cell's text.
    int columnOf(int n, int off, bool countQuotes = true) const;
    // The same for the line n as readLine() gave it, without reading it again.
    int columnOf(int n, const SLineView &lv, int off, bool countQuotes = true) const;
    bool logicalLayout() const;
    // The runs of the word motions, each layout line's text scanned once
    // and the column worked out once at the end, so that a word of many
    // millions of characters costs one pass. runRightOver steps right while
    // the class at the cursor is in classes (bit 1 << class; with
    // kCharClassLineEnd in it also over line ends), and with stopAtTag
    // stops at a '<' reached by a step. runLeftOver steps left while the
    // unit before the cursor is of a class in the set, never over a line
    // end, and with stopAtTag never from a '<' at the cursor.
    void runRightOver(unsigned classes, bool stopAtTag = false);
    void runLeftOver(unsigned classes, bool stopAtTag = false);
    void runRight(int cls);
    bool gotoLineStart(int n);
    bool isEmptyLine(int n) const;
    bool isBraceLine(int n) const;
    bool isLabelLine(int n) const;
    // The cursor as a logical position, and moving to one.
    STextPos logicalPos() const;
    void moveToLogical(const STextPos &p);
};
