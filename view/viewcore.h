#pragma once
// The text core of a window that shows an engine's text, without widgets:
// the layout lines, the caret and the two selection cursors, scrolling
// geometry, stream, line-wise and box selections, and the cursor and
// selection commands. The window that shows the core implements
// IViewCoreHost to repaint and to answer what only it knows; tests use the
// default host, which does nothing.

#include "engine/textpos.h"
#include "view/layoutpos.h"
#include "view/scrollpos.h"
#include "view/viewcursor.h"
#include "view/viewlinemgr.h"

#include <QString>
#include <functional>
#include <memory>

class CEditEngine;
class CEngineCsv;
class CEngineEdit;
class CEngineLines;
class CEngineState;
class CEngineText;
class CTypeSettings;

// Virtual-key codes of the cursor keys, as the key tables name them.
namespace ViewKey {
constexpr int Prior = 0x21;
constexpr int Next = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Left = 0x25;
constexpr int Up = 0x26;
constexpr int Right = 0x27;
constexpr int Down = 0x28;
}  // namespace ViewKey

// Modifier bits of a replayed cursor key.
namespace ViewKeyBits {
constexpr int Shift = 4;
constexpr int Ctrl = 8;
constexpr int Logical = 32;
}  // namespace ViewKeyBits

// Selection kinds.
enum : quint8 { SelectionNone = 0, SelectionStream = 1, SelectionBox = 2 };

// The global settings the core reads, filled by the window from the settings.
struct SViewOptions {
    bool ruler = false;                     // "ruler"
    bool scrollBeyondEOF = false;           // "scrollBeyondEOF"
    int cursorScroll = 0;                   // "cursorScroll": 0 together, 1 stay, 2 relative
    bool showLineNumbers = false;           // the type's "number"
    int charWidth = 8;                      // the view font's character width (pixels)
    int lineHeight = 16;                    // the view font's line height (pixels)
    int maxLineLength = 1024;               // the type's "maxLineLength"
    bool cursorViCompatiblePaging = false;  // "cfcbCurposViCompatible"
};

class IViewCoreHost {
public:
    virtual ~IViewCoreHost() = default;
    // Repaint requests in client pixels.
    virtual void invalidateRect(int x, int y, int w, int h)
    {
        (void)x;
        (void)y;
        (void)w;
        (void)h;
    }
    virtual void invalidateAll() {}
    virtual void invalidateOverview() {}
    // The scroll ranges or positions changed.
    virtual void scrollBarsChanged() {}
    // The bars behind the horizontal and the vertical scroll position, taken
    // when the core creates them; null keeps a position without a bar.
    virtual IScrollBarSink *scrollBarSink(bool vertical)
    {
        (void)vertical;
        return nullptr;
    }
    virtual int verticalScrollBarWidth() const { return 17; }
    // The application's box-selection mode (vi visual block).
    virtual bool boxSelectionMode() const { return false; }
    virtual void setStatusText(const QString &text) { (void)text; }
    virtual void showWaitCursor(bool on) { (void)on; }
    // The text view is in a comparison (its layout width is then -2).
    virtual bool isInComparison() const { return false; }
    // The longest line length a text view keeps; negative when none.
    virtual int longestLineLength() const { return -1; }
    virtual bool isOutputPane() const { return false; }
    // The vi engine's visual mode: 0 none, 1 character-wise, 2 line-wise.
    virtual int viVisualMode() const { return 0; }
    // A cursor key moved the caret on the user's behalf (a click tells the
    // same from the window): an insert session's record of typed text ends.
    virtual void caretMovedByUser() {}
    // Ctrl+Left at the start of a line: a text view folds or unfolds there
    // instead of moving the caret; true when it did.
    virtual bool foldByCtrlLeft() { return false; }
};

class CViewCore {
public:
    CViewCore(bool isTextView, IViewCoreHost *host, CEditEngine *engine);
    ~CViewCore();
    CViewCore(const CViewCore &) = delete;
    CViewCore &operator=(const CViewCore &) = delete;

    // Takes a new line manager (owned) with three new cursors over it.
    void attachLineMgr(CViewLineMgr *mgr);

    // ---- helpers ----
    CEditEngine *getEngine() const;
    // The engine's document state (marks, path, flags).
    CEngineState *engineState() const;
    // The engine's lines.
    const CEngineLines *engineLines() const;
    // The engine's reading side.
    const CEngineText *engineText() const;
    // The engine's change side.
    CEngineEdit *engineEdit() const;
    // The engine's change side with its table blocks.
    CEngineCsv *engineCsv() const;
    CTypeSettings *getTypeSettings() const;
    CViewLineMgr *getLineMgr() const { return lineMgr.get(); }
    bool isLayoutMode() const { return lineMgr && lineMgr->isLayoutMode(); }
    bool isOutputPane() const;
    SViewOptions &options() { return opts; }
    const SViewOptions &options() const { return opts; }

    // ---- geometry ----
    // The places of the line-number margin: six, or the digits of the
    // largest line number when it has more.
    int lineNumberDigits() const;
    int textLeftX() const;
    int columnToX(int column, int width = 0) const;
    int lineToY(int line) const;
    int lineAtY(int y) const;
    int rowAtY(int y) const;
    int columnAtX(int x) const;
    int columnAtX0(int x) const;
    void calcVisibleColumns();
    void calcVisibleLines();
    int maxTopLine() const;
    // The position under a client point: the line under it (one less above
    // the window, clamped to the last line), the character boundary nearest
    // to x; left of the text the flags say where (atEdge: the left half of
    // the margin's last cell), beyondEnd right of a line's last character.
    bool hitTest(int x, int y, SLayoutPos &pos, bool &leftOfText, bool &atEdge, bool &beyondEnd) const;
    // The point lies in the character cells of the box selection.
    bool isInBoxSelection(int x, int y) const;

    // ---- scrolling ----
    // The positions are two CScrollPos models: the vertical one counts the
    // layout lines above the window (count: the display lines, plus a page
    // less one with "scrollBeyondEOF"), the horizontal one the columns left
    // of it. Every change goes through them, so positions stay inside
    // 0 .. count - page and the bars (scaled above 32000 units) follow.
    //
    // Scroll-bar codes of onVScroll and onHScroll (CScrollPos::onScroll).
    enum : int {
        ScrollLineUp = CScrollPos::SB_LINEUP,
        ScrollLineDown = CScrollPos::SB_LINEDOWN,
        ScrollPageUp = CScrollPos::SB_PAGEUP,
        ScrollPageDown = CScrollPos::SB_PAGEDOWN,
        ScrollThumbPosition = CScrollPos::SB_THUMBPOSITION,
        ScrollThumbTrack = CScrollPos::SB_THUMBTRACK,
        ScrollTop = CScrollPos::SB_TOP,
        ScrollBottom = CScrollPos::SB_BOTTOM,
        ScrollQuarterPageUp = CScrollPos::kQuarterPageUp,
        ScrollQuarterPageDown = CScrollPos::kQuarterPageDown
    };
    // New positions at 0, on the host's bars, with the current ranges.
    void createScrollBars();
    // Applies a scroll code; repaints when the position moved. True when it did.
    bool onVScroll(int code, int thumb);
    bool onHScroll(int code, int thumb);
    int topLine() const { return vScroll.pos(); }
    int leftColumn() const { return hScroll.pos(); }
    void setTopLine(int n);
    void setLeftColumn(int n);
    void scrollTo(int top, int left);
    void updateScrollBars();
    void scrollLines(int amount);
    // The top moves up (down) by n lines; unless keepCursor, a cursor that
    // left the page goes to its nearest line, offset 0.
    void scrollUpLines(int n, bool keepCursor);
    void scrollDownLines(int n, bool keepCursor);
    // Brings the cursor into the window: a cursor just outside the page
    // scrolls by one line, one further away ends 8 lines from the top
    // (minimal: on the nearest edge row); horizontally 8 columns of context.
    void ensureCursorVisible(bool minimal = false);
    // A page (or half a page) down or up. The cursor keeps its row in the
    // window ("cfcbCurposViCompatible" off) or only stays inside it (on);
    // on the last page down goes to the document end, on the first page up
    // to line 1. The position before is kept as the previous context.
    bool pageDown(bool fullPage, bool extend);
    bool pageUp(bool fullPage, bool extend);
    // Keeps a layout position, as a logical one, as the previous context (vi's '').
    void rememberContextPos(const SLayoutPos &layoutPos);

    // ---- size and settings ----
    void onSize(int width, int height, bool force = false);
    void relayout(bool force);
    void onSettingsChanged();
    // Lays the text out by the type's "layout" setting (mode and width).
    void applyLayoutSetting();

    // ---- cursor and text ----
    SLayoutPos getCursorPos() const { return cursor ? cursor->pos() : SLayoutPos(1, 0); }
    void setCursorPos(const SLayoutPos &pos);
    SLayoutPos getSelStart() const { return selStart ? selStart->pos() : SLayoutPos(1, 0); }
    SLayoutPos setSelStart(const SLayoutPos &pos);
    SLayoutPos getSelEnd() const { return selEnd ? selEnd->pos() : SLayoutPos(1, 0); }
    SLayoutPos setSelEnd(const SLayoutPos &pos);
    SLayoutPos getEndPos() const { return lineMgr ? lineMgr->endPos() : SLayoutPos(1, 0); }
    bool deleteCharAtCursor();
    bool deleteCharBeforeCursor();
    // Inserts at the cursor, replacing a selection, and puts the cursor after the text.
    bool insertAtCursor(const QString &text);
    bool deleteSelection();
    // pause: see CEditEngine::undo.
    bool undo(const std::function<void()> &pause = {});
    bool redo(const std::function<void()> &pause = {});
    bool getSelectedText(QString &out) const;
    // The selected text of a stream or a box selection (a box's lines each
    // ended by CR LF, the form the registers and the box commands keep).
    bool getSelectionText(QString &out) const;
    // The same text as the system clipboard gets it, for other programs: a
    // box's lines each ended by LF, the Linux convention (a stream keeps the
    // document's own line ends).
    bool getSelectionTextForClipboard(QString &out) const;
    bool getSelectedLines(int &first, int &last) const;

    // ---- selection ----
    void updateSelection(const SLayoutPos &anchorPos, int anchorColumn, bool viInclusive);
    void saveSelectionMarks();
    void selectAll();
    void selectWords(int n, bool cursorAtEnd);
    void selectRange(const SLayoutPos &from, const SLayoutPos &to, bool anchorAtStart, bool lineWiseSel);
    void selectLines(int first, int last, bool anchorAtStart);
    void swapSelectionEnds(bool lineWiseSel);
    void normalizeBoxSelection(bool painted);
    void extendLineSelection(const SLayoutPos &pos, int cursorMode, bool logical);
    // Ends the selection; for a stream selection the cursor stays (rule 0),
    // goes to the selection's end (1) or to its start (2).
    void cancelSelection(int rule = 0);
    void jumpToPos(int line, bool layoutPos, int offset);

    // ---- repainting ----
    void invalidateSelection();
    void invalidateCell(const SLayoutPos &pos);
    void invalidateCursorLine();

    // ---- mouse ----
    // Left button down at a client point: the caret goes there (with shift
    // the selection stretches from its anchor); a double click selects the
    // word. A drag that follows selects by character, or by word after a
    // double click. False when the point is outside the text.
    bool onLButtonDown(int x, int y, bool shift, bool doubleClick);
    // Mouse move while the button is held; true when the selection changed.
    bool onMouseMove(int x, int y);
    void endMouseDrag() { dragMode = 0; }

    // ---- cursor keys and commands ----
    // A cursor key (End, Home, Left, Up, Right, Down; with Ctrl also 'E'
    // and 'Y') moved count times. A selection without Shift ends first: at
    // its start for Left, Up and Home, else at its end; for Left and Right
    // that is the whole move.
    bool moveCursorByKey(int vk, bool extend, bool ctrl, bool logical, int count = 1);
    bool doCursorKey(int vk, int bits, int count = 1);
    // Runs a cursor or selection command by its catalogue id; false when the
    // id is not one of them.
    bool cursorKeyCommand(int commandId);

    // ---- fields ----
    std::unique_ptr<CViewLineMgr> lineMgr;
    IViewCoreHost *host = nullptr;
    quint8 reselectKind = 0;
    bool hasFocus = false;
    bool isTextView = false;
    bool lineWise = false;
    bool cursorShown = true;
    quint8 dragMode = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    int visibleColumns = 0;
    int visibleLines = 0;
    CScrollPos hScroll;
    CScrollPos vScroll;
    quint8 selectionKind = SelectionNone;
    std::unique_ptr<CViewCursor> cursor;
    std::unique_ptr<CViewCursor> selStart;
    std::unique_ptr<CViewCursor> selEnd;
    SLayoutPos anchor;
    SLayoutPos reselectCursor;
    SLayoutPos returnPos;
    SLayoutPos wordAnchorEnd;
    int lineAnchor = 0;
    int firstSelectedLine = 0;
    int lastSelectedLine = 0;
    int boxAnchorLine = 1, boxAnchorColumn = 1;
    int boxCornerLine = 1, boxCornerColumn = 1;
    bool boxPainted = false;
    int boxFirstLine = 1, boxLastLine = 1, boxFirstColumn = 1, boxLastColumn = 1;
    int imeCompositionWidth = 0;
    // The logical position before the last page move (vi's '').
    STextPos prevContextPos{0, 0};

private:
    IViewCoreHost &hostRef() const;
    int numbersShown() const;
    void makeCursors();
    SLayoutPos clampPos(const SLayoutPos &pos) const;
    // The vertical range's count: the display lines, plus a page less one
    // with "scrollBeyondEOF".
    int verticalScrollCount() const;
    void followLineCount();

    SViewOptions opts;
    static IViewCoreHost s_nullHost;
};
