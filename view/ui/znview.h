#pragma once
// The text window: a scroll area over a view core that paints the text of
// an engine with its colour tokens, the selection, control characters,
// newline glyphs and the end-of-file mark, the line-number margin, the ruler
// and the caret in the shape of the current mode, and that turns keys into
// commands through the current mode's key table, characters into input for
// its sinks, and input-method text into one edit at the caret.
//
// A paint only reads the rows it shows, and of each row only the units that
// can be visible: a very long line costs no more than a short one (apart
// from the scan that finds the first visible unit).

#include "view/ui/celltiles.h"
#include "view/ui/scrollbarlink.h"
#include "view/viewcore.h"
#include "view/viewdocument.h"
#include "view/viewedits.h"
#include "frame/viewmessages.h"
#include "view/ui/znviewhost.h"
#include "view/viewinputsink.h"
#include "search/enginesearch.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class CArgListWnd;
class CEditEngine;
class CEngineCsv;
class CEngineEdit;
class CEngineLines;
class CEngineText;
class CTypeSettings;
class CGlobalSettings;
class CGlobalValues;
class CKeyMapSet;
class QPainter;
class CSearchPattern;
struct SZnViewEngineLink;
class CViewCsvBlocks;
class CLockedString;
class QMimeData;

// Caret shapes of the "cusorInd", "cusorRep" and "cusorCmd" settings.
enum : int { CaretIbeam = 0, CaretUnderline = 1, CaretHalfChar = 2, CaretFullChar = 3 };

// Work done by the last paint, for tests and benchmarks.
struct SViewPaintStats {
    qint64 rows = 0;            // text rows painted
    qint64 unitsTokenized = 0;  // units handed to the tokenizer
    qint64 unitsDrawn = 0;      // units of token text drawn
    qint64 glyphRuns = 0;       // text draw calls
    qint64 unitsIndexed = 0;    // units of long lines read to summarise their blocks (once per line, then per edit)
    qint64 unitsShaped = 0;     // units laid out by the text engine (the rest drawn from glyphs kept from before)
    qint64 tileCells = 0;       // characters of kept glyphs copied from their cell tiles
    qint64 glyphCells = 0;      // characters of kept glyphs blended by Qt
    qint64 marginTileCells = 0; // digits of the line numbers copied from their cell tiles
    qint64 screenPaints = 0;    // whole paints made on the window's own pixels
    qint64 keptReadBack = 0;    // of those, read back into the kept image
    qint64 rulerCopies = 0;     // paints that copied the ruler's scale from the image kept of it
    qint64 rowsAhead = 0;       // text rows copied from a page painted ahead of its turn
};

class CZnView : public QAbstractScrollArea, public IViewCoreHost {
    Q_OBJECT
public:
    explicit CZnView(QWidget *parent = nullptr);
    ~CZnView() override;

    // Shows the engine's text (not owned). The engine's type settings give
    // the font, colours and layout; without them the defaults are used.
    void setEngine(CEditEngine *engine);
    CEditEngine *getEditEngine() const;
    // The engine's reading side.
    const CEngineText *getEngineText() const;
    // The engine's lines (null like getEditEngine()).
    const CEngineLines *getEngineLines() const;
    // The engine's change side.
    CEngineEdit *getEngineEdit() const;
    // The engine's change side with its table blocks.
    CEngineCsv *getEngineCsv() const;
    CViewCore &viewCore() { return *core; }
    const CViewCore &viewCore() const { return *core; }
    CViewLineMgr *lineMgr() const { return core->getLineMgr(); }
    CTypeSettings *getTypeSettings() const;
    // Font, metrics, colours and layout read again from the type settings.
    void applyTypeSettings();

    // ---- geometry ----
    int charWidth() const { return m_charWidth; }
    int lineHeight() const { return m_lineHeight; }
    int fontHeight() const { return m_fontHeight; }
    const QFont &viewFont() const { return m_font; }
    int marginColumnX(int column, int width = 0) const;
    int columnToX(int column, int width = 0) const { return core->columnToX(column, width); }
    int lineToY(int line) const { return core->lineToY(line); }
    int textLeftX() const { return core->textLeftX(); }
    // The caret's rectangle in viewport pixels.
    QRect cursorRect() const;

    // ---- split panes ----
    // The pane whose cursor and scroll position follow this one: the split
    // twin of a two-pane comparison (set by the frame; null otherwise).
    QPointer<CZnView> linkedView;
    // Copies this view's scroll positions, or its caret, to the linked view.
    void syncLinkedScroll();
    void syncLinkedCarets();

    // ---- scrolling ----
    void ensureCursorVisible(bool minimal = false);
    void setTopLine(int line);
    void setLeftColumn(int column);
    // After the overview column moved the view, with the cursor's row (its
    // line less the lines above the view) from before: the cursor follows
    // by "cursorScroll" (together: stays; stay: inside the page; relative:
    // on the same row), offset 0.
    void keepCursorInPage(int row);
    void redraw();

    // ---- overview image ----
    // A picture of the whole document, one pixel row per layout line (at
    // most 32000 rows, every so many lines drawn above that), four display
    // columns to a pixel: a stroke over each line's text, coloured for an
    // outline heading or a letter mark, and with the type's
    // "olimgHighlightMatch" the matches of the match-highlight pattern over
    // it in "olimgMhltColor". Drawn by buildOverviewBitmap only after
    // invalidateOverviewImage (whole; and at first) or
    // invalidateOverviewLines (those rows); released while the type's
    // "outlineImage" is off. The overview column's width minus 12
    // pixels is its width: the frame host tells it (overviewColumnWidth).
    void invalidateOverviewImage()
    {
        m_overviewDirty = true;
        m_overviewWhole = true;
    }
    // Only the rows of logical lines first … last are drawn again, by the
    // next build: after an edit that kept the number of lines. Merged with
    // the lines already waiting; a whole rebuild waiting stays whole. The
    // build draws the picture whole instead when anything else it is drawn
    // from changed since the last one (the number of layout lines, the
    // width, the colours, the match pattern, a comparison's spacers) and in
    // the cell view. A row comes out as the whole build draws it: with more
    // lines than rows, with every line drawn into it.
    void invalidateOverviewLines(int first, int last);
    // Brings the picture up to date: what was invalidated, and the rows of
    // the lines whose letter mark changed since the last build (marks are
    // set without telling the picture: any build, even one nothing was
    // invalidated for, looks at them).
    void buildOverviewBitmap();
    const QImage &overviewBitmap() const { return m_overviewBitmap; }
    // The range of layout lines the last paint marked with its block-range
    // line (the fold or bracket pair at the caret, the fold under the mouse):
    // false with 0, 0 when none. overviewMarkChanged tells when a paint
    // changed it.
    bool overviewMarkedRange(int &first, int &last) const
    {
        first = m_blockRangeA;
        last = m_blockRangeB;
        return first > 0 && last > 0;
    }

    // Changes the type's font size by step points (at least 1); every view
    // of that type takes the new font, the type is saved and the status bar
    // shows the size.
    void changeFontSize(int step);
    // What the program around all views does for them (znviewhost.h; not
    // owned, null: nothing). The application's command history records the
    // Tab-key block indent and Shift+Tab unindent of a selection as commands
    // 33365 and 33367 (0x20000000 plus the id).
    static void setAppHost(IZnViewAppHost *host) { s_appHost = host; }
    static IZnViewAppHost *appHost() { return s_appHost; }
    static void setPointerHost(IZnViewPointerHost *host) { s_pointerHost = host; }
    static IZnViewPointerHost *pointerHost() { return s_pointerHost; }
    // This view's place in its frame (not owned; null: nothing).
    void setFrameHost(IZnViewFrameHost *host) { m_frameHost = host; }
    IZnViewFrameHost *frameHost() const { return m_frameHost; }
    // Status-bar text of the view (through the application host).
    void showStatus(const QString &text);

    // ---- mode and input ----
    // The vi engine's mode (ViewMode), whether it waits for the character
    // of r, f, F, t or T, and its visual mode (0 none, 1 character-wise, 2
    // line-wise). Command mode closes the input method, the other modes
    // open it again.
    void setViMode(EViMode mode, bool awaitingCharArgument = false, int visualMode = 0);
    EViMode viMode() const { return m_viMode; }
    int viVisualMode() const override { return m_viVisual; }
    void caretMovedByUser() override;
    // ---- the view's private messages (viewmessages.h, znview_msg.cpp) ----
    // The view answers the questions about its lines, caret and selection
    // and moves its caret itself; the frame host answers the rest (edits,
    // conversions, the clipboard, the vi engine, the document and frame).
    // The number that addresses this view from another thread; never reused
    // while the program runs.
    int viewId() const { return m_viewId; }
    // Handled on the user-interface thread: from another thread the call
    // waits for the result (directly when already there). A view that no
    // longer exists answers 0. The numbers alone, or all parameters.
    static qint64 sendViewMessage(int viewId, EViewMsg message, const SViewParams &params = {});
    static qint64 sendViewMessage(int viewId, EViewMsg message, qint64 w, qint64 l = 0)
    {
        return sendViewMessage(viewId, message, SViewParams::numbers(w, l));
    }
    qint64 sendViewMessage(EViewMsg message, const SViewParams &params = {})
    {
        return sendViewMessage(m_viewId, message, params);
    }
    qint64 sendViewMessage(EViewMsg message, qint64 w, qint64 l = 0)
    {
        return sendViewMessage(m_viewId, message, SViewParams::numbers(w, l));
    }
    // Queued: handled when the event loop comes round (nothing when the
    // view is gone by then).
    static void postViewMessage(int viewId, EViewMsg message, const SViewParams &params = {});
    void postViewMessage(EViewMsg message, const SViewParams &params = {})
    {
        postViewMessage(m_viewId, message, params);
    }
    void postViewMessage(EViewMsg message, qint64 w, qint64 l = 0)
    {
        postViewMessage(m_viewId, message, SViewParams::numbers(w, l));
    }
    // The script key queue that the vi-keys message feeds to the vi engine.
    static CLockedString &scriptKeyQueue();
    // The view with the number on the user-interface thread; null when gone.
    static CZnView *viewById(int viewId);
    // Carries out a message here (the user-interface thread).
    qint64 handleViewMessage(EViewMsg message, const SViewParams &params);
    // The conversion of a kind over the stream selection (or the whole
    // document), one undo step and one redraw.
    void convertSelection(unsigned kind) { sendViewMessage(EViewMsg::ConvertSelection, qint64(kind)); }
    // The key maps whose current mode's table turns keys into commands.
    void setKeyMaps(const CKeyMapSet *maps) { m_keyMaps = maps; }
    void setRuledLineMode(bool on) { m_ruledLineMode = on; }
    void addInputSink(IViewInputSink *sink);
    void removeInputSink(IViewInputSink *sink);
    // The character dispatcher: the sinks in order, then straight insertion.
    bool processChar(char16_t ch, int count = 1);
    // Shifts the logical lines under layout lines first..last one step right
    // (or left with unindent) as one undo step; false when nothing changed.
    // With keepSelection the shifted lines end up selected line-wise.
    bool shiftLineBlock(int first, int last, bool unindent, bool keepSelection);
    // After a typed ')', ']' or '}' in insert mode with "showmatch" on: the
    // caret shows on the opener for 100 ms when the opener is in view.
    // True when it flashed.
    bool flashMatchingBracket(char16_t ch);
    // Committed input-method text: the sinks, then one insertion. In vi
    // command mode only the first character, and only for a command that
    // waits for one.
    bool commitText(const QString &text);
    // Runs a command: through the window's routing chain, which holds the
    // view's own handlers; a view outside a window (the output pane) runs
    // its cursor commands itself. False when nothing answered.
    bool runCommand(int commandId);
    // The cursor, selection and page commands of the key table, run in the
    // view core (also the word steps as Ctrl+Right and Left); false for
    // another id.
    bool runCursorCommand(int commandId);
    bool isEditable() const;
    void setReadOnly(bool on) { m_readOnly = on; }
    const QString &preeditString() const { return m_preedit; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // ---- hint windows ----
    // The argument-list window below the position (above it near the
    // screen's bottom): the text's lines sorted, each distinct line once.
    // The focus stays in the view.
    void showArgListWindow(const SLayoutPos &pos, const QString &text);
    // Closes the argument-list window.
    void closeHintWindows();
    bool argListShown() const;
    QString argListText() const;
    // The member-lookup warning: "->" typed on a non-pointer, or "." on a
    // pointer; endsInCall adds "()" to the expression.
    static QString memberWarningText(const QString &expression, bool endsInCall, bool typedArrow);
    void showMemberWarning(const SLayoutPos &pos, const QString &expression, bool endsInCall, bool typedArrow);
    // The link under a position: 0 none, 1 wiki link (text the file, tag
    // the anchor), 2 URL, 3 shell link.
    int getLinkAtPos(const SLayoutPos &pos, QString &text, QString &tag) const;
    // Where a popup of the size goes for a position (screen pixels).
    QPoint popupPosition(const SLayoutPos &pos, const QSize &size) const;

    // ---- the document ----
    void setDocument(IViewDocument *doc) { m_document = doc; }
    IViewDocument *document() const { return m_document; }
    // Asks the user a yes/no question; the default shows a message box.
    void setQuestionAsker(std::function<bool(const QString &question)> asker) { m_ask = std::move(asker); }
    // When the document's file changed on disk: reloads it, asking first
    // when the document is modified or "confirmReload" is on. True when the
    // text was read again. Runs whenever the window gets the focus.
    bool checkFileChangedOnDisk();

    // The caret as the status bar shows it: the logical line and, in a
    // layout mode, the display column grown by the wrap width per part.
    void cursorLineColumn(int &line, int &column) const;

    // ---- searching and replacing from the view (znview_find.cpp) ----
    // Positions here are logical (document) positions.
    // Searches from start, else from the cursor, else from the stream
    // selection (forward from its end, a non-empty selection counting as
    // continuing; backward from its start), wrapping as "wrapScan2" says
    // (wrap, ask, or stop with "検索パターンにマッチしませんでした。"), and
    // selects the match with the caret at its end. A forward empty match
    // right at the start is passed over unless continuing.
    bool findAndSelect(CSearchPattern &pattern, bool forward, bool continuing, const STextPos *start = nullptr);
    // Compiles the program-wide pattern from the text with the flags word and
    // finds from the cursor (direction 1 down, 0 up); false when it does not
    // compile (the error in the status bar) or nothing is found.
    bool findText(const QString &text, uint32_t flags, int direction);
    // Whether the stream selection is exactly a match of the pattern (the
    // given object, or one made for the call); false without one.
    bool selectionMatches(const QString &text, uint32_t flags, CSearchPattern *pattern = nullptr);
    // Replaces the stream selection by the text (the caret after it); false
    // without a selection.
    bool replaceSelection(const QString &text);
    // Replaces every match between two positions; count grows by the number
    // of replacements; repaints when something changed.
    void replaceInRange(const STextPos &from, const STextPos &to, CSearchPattern *pattern, const QString &replacement,
                        ReplaceExpressionProc expressionProc, ReplaceTemplateProc templateProc, void *value,
                        int *count);
    // Moves the caret to a layout position (line 0 or less: the start; past
    // the end: the end): the selection ends unless a vi visual mode is on,
    // the wanted columns are reset from the caret's column (or set to the
    // given ones when reset is false), the caret is kept visible (minimal
    // scroll when asked), linked views and the outline follow; with
    // updateWindow the window is repainted at once.
    void moveCursorTo(const SLayoutPos &pos, int wantedColumn = 0, int wantedLogicalColumn = 0, bool resetWanted = true,
                      bool updateWindow = false, bool minimal = false);
    // The caret's logical position becomes the document's mark index (0
    // for 'a').
    void setMark(int index);
    // The document switches to the named file type (the document applies
    // a new-file template to an untitled empty text); false when there is
    // no such type.
    bool setDocumentType(const QString &typeName);
    // The selected text: a box as its lines, a stream as the text between
    // its ends; false and empty without a selection.
    bool getSelectedText(QString &out) const;
    // The stream selection as logical positions; false without one.
    bool selectionRange(STextPos &from, STextPos &to) const;
    // Selects a logical range, the caret at its end.
    void selectLogicalRange(const STextPos &from, const STextPos &to);

    // ---- display switches ----
    // The pattern whose matches get the "colorMatched" band (not owned;
    // null: no match highlight). The application sets it while the match
    // highlight is on and no grep runs.
    // With markAll (the find dialog's mark-all, highlighting the selected
    // text) the band shows even when the global "highlightMatch" is off.
    void setMatchHighlight(CSearchPattern *pattern, bool markAll = false)
    {
        m_matchPattern = pattern;
        m_markAll = markAll;
        viewport()->update();
    }
    // The pattern whose matches show the band now (null: none shown).
    CSearchPattern *shownMatchPattern() const;
    // The document takes part in a comparison: difference fills and marks.
    void setComparing(bool on)
    {
        m_comparing = on;
        viewport()->update();
    }
    bool isComparing() const { return m_comparing; }
    void setPresentationMode(bool on);
    bool presentationMode() const { return m_presentation; }
    // The caret's blink phase as the main frame's caret timer gives it.
    void onBlinkTimer(bool shown);
    bool isActiveView() const;
    void setActiveView(bool on) { m_forceActive = on; }

    // ---- bracket highlight and folding aids ----
    // The partner of the bracket under the caret (a tag's '<' too), or for
    // an #if-chain line its partner and the chain's other neighbour; line 0:
    // none. Recomputed before a paint whenever the caret or the text moved.
    void updateBracketHighlight();
    SLayoutPos bracketPartnerPos() const { return m_bracketBox[0]; }
    SLayoutPos bracketSecondPos() const { return m_bracketBox[1]; }
    // The display column of the first non-blank unit of the line at the
    // position; for a '{' after ')' the line of the matching '('.
    int braceIndentColumn(const SLayoutPos &at) const;
    int getHeadingLevel(int n) const;
    // A heading (see getHeadingLevel) or a line opening an #if block
    // (opensDirectiveBlock) at the start of a logical line.
    bool isFoldStart(int n) const;
    // The other end of a foldable block at layout line n.
    bool getFoldRangeEnd(int n, int &end);
    // Paints made while a long command runs (its progress): the margin's
    // fold marks keep the answers found before instead of scanning for
    // brackets again, since the text changes under every such paint.
    static void setProgressPaint(bool on);

    // ---- folds (znview_fold.cpp); lines are layout lines ----
    // Line n heads a closed fold.
    bool isLineFolded(int n) const;
    // 255 for an empty line, else 1 plus one per leading tab and per whole
    // run of "tabWidth" spaces (a tab ends a partial run).
    int getIndentLevel(int n) const;
    // Where the region a fold at line n would cover ends (the line that
    // stays visible after it, or above it for a block closed on n): the
    // #if branch's partner, the bracket partner, the block of
    // getFoldRangeEnd, the next heading of the same or a higher level (the
    // last line when none); 0 when nothing folds there.
    int getFoldRegionEnd(int n);
    // Folds the lines from the logical line of the smaller of a and b up to
    // the one before the larger one's logical line; a cursor below the
    // head goes to the line after it.
    void foldLines(int a, int b);
    // Level 1 or more: every line at that heading level or above (with
    // byIndent: that indent level or less) heads a fold of the lines down
    // to the next such line, over the selected lines (or the folded cursor
    // line), else over the whole text after opening every fold. Level 0:
    // folds the selection's lines, else the region at the cursor's line.
    // A running comparison ends first.
    void foldRegions(int level, bool byIndent);
    // Folds under line 1 and under every line that starts with a character
    // other than a blank, '/' or '#'.
    void foldToTopLevel();
    // Folds from the cursor's line to its bracket's partner line.
    void foldToMatchingBracket();
    // Opens the fold headed by line n (0: the cursor's line).
    void unfoldLine(int n);
    // Opens the folds among the selected lines, else the cursor's line's
    // fold or the one right above it.
    void unfoldAtCursor();
    // Opens every fold.
    void unfoldAll();
    // foldRegions (level, by indent) above 0, else unfoldAtCursor.
    void foldLevelOrUnfold(int level);
    // The fold command: a block that starts at the caret (offset 0) folds,
    // else foldRegions (0). Its enabling rule is canFold.
    void foldCommand();
    bool canFold();
    bool canUnfoldAtCursor() const;
    // Ctrl+Left at offset 0 of a line that starts its logical line, without
    // a stream selection and outside a comparison ("collapseTolH"): opens
    // the line's fold, else folds a fold start's region, else a block that
    // starts on the line, else opens the fold just above.
    bool foldByCtrlLeft() override;
    // Ctrl+PageDown / Ctrl+PageUp: to the next (previous) difference block
    // while comparing, else to the next heading of the same level from a
    // fold start, else to the next fold start. False at the end.
    bool sectionMove(bool down);
    // The lines laid out again for wrapping on or off (the width by the
    // type's "layout"), folds kept, the caret on its text.
    void relayoutLines(bool wrap);
    // The table blocks of the cell view mode, measured again when the text
    // changed; null while the type's "ViewCSVMode" is off.
    const CViewCsvBlocks *csvBlocks();

    // ---- repainting only what a caret move or an edit touched ----
    // The caret cell (or the rows of a stream selection, or the box
    // selection); unless cursorOnly also the caret row, the bracket
    // highlight (recomputed) and the ruler.
    void invalidateCursor(bool cursorOnly);
    void invalidateCursorLine();
    void invalidateLineNumberArea();
    void invalidateRuler();
    void invalidateBracketBox(const SLayoutPos &box);
    // Shows the caret now: the blink restarts in its visible phase (and the
    // main frame's blink counter through the application host).
    void resetCursorBlink();

    // The fold range under the mouse (the margin shows its open box and its
    // range line); 0 clears it.
    void setHoverFold(int head, int last);
    int hoverFoldHead() const { return m_hoverFoldHead; }
    int hoverFoldEnd() const { return m_hoverFoldEnd; }

    // ---- painting ----
    // What the rest of the program tells the painter; change it, then redraw.
    struct SPaintState {
        int scriptBreakLine = 0;       // logical line where a paused script of this document stopped; 0: none
        bool wordPrediction = false;   // the word-prediction mark on the caret's row
        bool dropInProgress = false;   // something is being dragged over the view
        QRect dropRect;                // the box being dropped, in viewport pixels (empty: none)
        bool consoleWaiting = false;   // the output document's script console waits for a line
        bool completionOpen = false;   // the completion popup is open for this view
        bool outlineHasFocus = false;  // the outline bar has the focus
        // True for a unit the vi engine's last f/F/t/T character finds;
        // null while there is none.
        std::function<bool(const QChar *unit)> findCharMatches;
        // The character findCharMatches looks for now (0: none, so the
        // caret's row shows no mark); null: not known.
        std::function<char32_t()> findCharNow;
    } paintState;
    // While a grep runs no match, f/t or bracket highlight is drawn.
    static void setGrepRunning(bool on) { s_grepRunning = on; }
    static bool grepRunning() { return s_grepRunning; }
    // The program-wide match highlight: every search switches it on, Alt+F3
    // off; while it is off no view shows the match band.
    static void setMatchHighlightOn(bool on) { s_matchHighlightOn = on; }
    static bool matchHighlightOn() { return s_matchHighlightOn; }
    // The application's pending start-up ex command ("-cmd="): the first
    // paint for which the application host runs one paints nothing and asks
    // for another paint.
    // Paints the whole client area (the viewport's size) on the painter;
    // with rows given, only the text rows that meet them (and the other rows
    // of their logical lines) are drawn: the caller clips to them. Without
    // the caret when caretApart (the screen draws it over the kept image).
    void paintView(QPainter &p, const QRegion &rows = QRegion(), bool caretApart = false);
    // The client area painted into an image of the viewport's size.
    QImage renderImage();
    // The view's kept image with the rows that meet dirty painted again
    // (everything when dirty is empty or the size changed); outside dirty it
    // holds what earlier paints left. It never holds the caret: the screen
    // is the kept image with the caret drawn over it.
    const QImage &renderRows(const QRegion &dirty);
    // Paints, while the view waits for keys, the pages a page turn would
    // show next (the one below and the one above, see SPageAhead) where
    // they are not painted as they stand; the idle timer calls it, a test
    // may. Drops them in a view that is not the active one.
    void keepPagesAhead();
    // What the screen shows: the kept image with the caret over it.
    QImage screenImage();
    // Reads a whole paint made on the window's own pixels back into the
    // kept image (see SKeptOnScreen), if one is waiting.
    // (With the part a page turn left to take, see STurnPending.)
    void takeKeptFromScreen();
    // After the pattern of the match band changed with the caret where it
    // was: repaints the rows whose matches differ from those painted (all
    // rows of their logical lines), or everything when that is not known or
    // showCaret scrolls the view to the caret.
    void updateChangedMatchRows(bool showCaret);
    // Repaints, at the window's next paint, the rows whose look changed
    // since they were painted (an edit, a caret move, a selection), with
    // the caret's row and the ruler; the whole view when the change is one
    // of every row (a scroll, a setting).
    void updateChangedRows();
    // Paints every row again at the window's next paint (what the document
    // tells all its views: a setting, a reload).
    void redrawWhole();
    // Draws the view count times into an image of its size with the wait
    // cursor; the status bar shows the runs after every tenth ("%d") and
    // then "duration = %.2f sec". The seconds taken.
    double drawBenchmark(int count);
    // Escape while the engine still reads the file in the background: the
    // read stops (this returns when it has), the status bar says so and
    // delayedReadAborted tells the frame.
    void abortDelayedRead();
    // The copy of a painted client area to the window in the global
    // "SWScrollMode": rows shrink towards the top like a receding plane, the
    // caret's underline drawn in the same projection.
    void blitPerspective(QPainter &p, const QImage &image);
    // One frame of the page-turn effect at an angle in degrees (5..85): the
    // painted client area leans back from the bottom edge like a page
    // being turned, over the workspace colour.
    void blitPageTurn(QPainter &p, const QImage &image, int degrees);
    // The application's one-shot page-turn request (the application host
    // answers true once): a page down that scrolls the view then animates
    // the next paint as a page turn (one frame every 30 ms, 5 to 85 degrees).
    bool pageTurnRunning() const { return m_pageTurnAngle > 0; }
    const SViewPaintStats &lastPaintStats() const { return m_stats; }
    // The characters' kept pixels (tests switch them off to compare).
    CCellTiles &cellTiles() { return m_cellTiles; }
    // The part of a stream selection on layout line n as display columns
    // [first, last) or offsets [first, last); outside it first 0x7fffffff
    // and last 1 (columns) or 0 (offsets), on a wholly covered inner line 1
    // (offset 0) and 0x7fffffff.
    void selectionColumns(int n, int &first, int &last) const;
    void selectionOffsets(int n, int &first, int &last) const;

    // ---- mouse (znview_mouse.cpp); points in viewport pixels ----
    // The layout line of a y (the ruler row counts as the line below it; at
    // least 1) and the character boundary nearest to an x (1: the text's
    // left edge; below 1 in the margin, 0 for the margin cell's right half).
    int lineAtY(int y) const;
    int columnAtX(int x) const;
    // The position under a point, clamped to the text; leftOfText in the
    // margin, atMarginEdge on the left half of the margin's last cell (the
    // fold button), pastLineEnd right of a line's last character.
    bool hitTest(const QPoint &point, SLayoutPos &pos, bool &leftOfText, bool &atMarginEdge, bool &pastLineEnd) const;
    // The character cell under a point as a layout line and display column;
    // true when the point lies below the last line (clamped to it unless
    // allowBeyond).
    bool boxPosAtPoint(int &line, int &column, const QPoint &point, bool allowBeyond = false) const;
    // Moves a cursor to the character cell under the point; false left of the text.
    bool setCursorAtPoint(CViewCursor &cursor, const QPoint &point);
    // The offset of a display column in a layout line (the column reached back).
    int offsetAtColumn(int layoutLine, int &column) const;
    bool isInStreamSelection(const QPoint &point) const;
    bool isInBoxSelection(const QPoint &point) const;
    // One step of scrolling towards a point outside the text area while
    // dragging; false when the point needs none.
    bool autoScrollForDrag(const QPoint &point);
    // Comparison runs: a marked or spacer row, and its 1-based row in its run.
    bool isDiffLine(int layoutLine) const;
    bool diffRunIndex(int layoutLine, int &index) const;
    // The mouse messages of the window (modifiers as the keyboard has them).
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint &point);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, const QPoint &point);
    void OnLButtonUp(const QPoint &point);
    void OnLButtonDblClk(Qt::KeyboardModifiers modifiers, const QPoint &point);
    // globalPos (-1, -1): opened from the keyboard.
    void OnContextMenu(const QPoint &globalPos);
    // The frame's 100 ms tick while a mouse drag runs: scrolls on while the
    // pointer is held outside the text rows.
    void onDragTick(const QPoint &pointer);
    // F9: a link under the cursor, else the tag jump from the cursor's line.
    bool OnTagJump();
    // The first line that is a heading containing the tag or begins with
    // "tag:"; the cursor jumps there. False when none.
    bool findTagLine(const QString &tag);
    // Opens a wiki link's target (next to this document) and finds the tag there.
    bool openTagTarget(const QString &file, const QString &tag);
    // The logical line's text of a layout line (the tag jump's line reader).
    static bool tagJumpLineText(const CZnView *view, int layoutLine, QString &text);
    quint8 dragMode() const { return core->dragMode; }
    bool csvCellBox() const { return m_csvCellBox; }

    // ---- drag and drop (znview_drop.cpp) ----
    // The edits of drops (not owned; null: the window takes no drops of text).
    void setEditOps(IViewEditOps *ops) { m_editOps = ops; }
    IViewEditOps *editOps() const { return m_editOps; }
    // The drop-target steps over a drag's data at a viewport point; the
    // answer is the effect (IgnoreAction: no drop here). Ctrl copies, else
    // text and boxes move.
    Qt::DropAction OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
                               const QPoint &point);
    Qt::DropAction OnDragOver(const QMimeData *data, Qt::KeyboardModifiers modifiers, const QPoint &point);
    void OnDragLeave();
    // Carries out a drop; false when nothing was dropped. sourceDeletes
    // tells a moving source whether it still has to delete its text (a move
    // inside one document is done here entirely).
    bool OnDrop(const QMimeData *data, Qt::DropAction action, const QPoint &point, bool *sourceDeletes = nullptr);
    bool droppedHere() const { return m_droppedHere; }
    // Runs the drag of data out of a view and answers the effect the
    // target chose: QDrag, unless a test replaces it (null: QDrag again).
    using DragRunner = std::function<Qt::DropAction(CZnView *, QMimeData *, Qt::DropActions)>;
    static void setDragRunner(DragRunner runner);

    // ---- the line jump dialog (command 32788) ----
    void runJumpDialog();

    // Milliseconds (a monotonic clock) of the last cursor move or mouse
    // move over the view: the word-edit tip waits until both have rested.
    quint32 lastMoveTick = 0;
    static quint32 tickCount();
    // The word-edit tip: once the caret and the pointer have rested
    // "lexEditTipDelay" × 100 ms, the hook decides whether a word next to
    // the caret was edited before; the mark shows on the caret's row for
    // "lexEditTipShowDuration" seconds (0: never checked).
    void updateWordPrediction();
    bool wordTipShown() const { return m_wordTipShown; }
    // The tick's work for the word-edit tip (onBlinkTimer runs it).
    void wordTipTick();

    // IViewCoreHost
    void invalidateRect(int x, int y, int w, int h) override;
    void invalidateAll() override;
    void invalidateOverview() override { invalidateOverviewPane(); }
    // Repaints the frame's overview pane (the part shown moved).
    void invalidateOverviewPane() { Q_EMIT overviewPaneInvalidated(); }
    IScrollBarSink *scrollBarSink(bool vertical) override;
    int verticalScrollBarWidth() const override { return 0; }
    bool isInComparison() const override { return m_comparing; }
    bool boxSelectionMode() const override { return m_frameHost && m_frameHost->boxSelectionMode(); }
    int longestLineLength() const override { return m_longestLine; }
    void setLongestLineLength(int n) { m_longestLine = n; }

Q_SIGNALS:
    void cursorMoved();
    // A paint of the focused view found the caret at another line or
    // column than the paint before (cursorLineColumn's numbers): commands
    // that move it without cursorMoved still reach the status bar.
    void caretPainted(int line, int column);
    void overviewMarkChanged();
    void overviewPaneInvalidated();
    // The pointer moved over the view without changing anything (a hover,
    // or a drag that moved nothing): the frame's overview column repaints.
    void pointerRested();
    // Escape stopped the background read: the text is partial and read-only.
    void delayedReadAborted();

protected:
    // A pane that is no text view (the output bar's pane): no margin, no
    // ruler, no document.
    CZnView(QWidget *parent, bool textView);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class CZnViewPainter;
    std::unique_ptr<SZnViewEngineLink> m_engineLink;
    quint64 m_textGeneration = 0;
    // A scroll code from the user on the vertical or horizontal bar.
    void onVScroll(int code, int thumb);
    void onHScroll(int code, int thumb);
    std::unique_ptr<CScrollBarLink> m_vBarLink, m_hBarLink;
    void afterEdit();
    // An edit made through another pane over the same engine (phase 0
    // before this pane's layout lines are repaired, 1 after).
    void onForeignEdit(int phase, int firstLogical, int newLines, int oldLines);
    STextPos m_foreignCursor, m_foreignTop;
    bool bracketHighlightStale() const;
    SLayoutPos m_bracketBox[2];
    SLayoutPos m_bracketPos{0, 0};
    quint64 m_bracketSerial = 0, m_bracketGeneration = 0;
    int m_bracketChanges = -1;
    int m_foldRangeCacheLine = 0, m_foldRangeCacheEnd = 0;
    quint64 m_foldCacheSerial = 0, m_foldCacheGeneration = 0, m_foldCacheLayout = 0;
    int m_hoverFoldHead = 0, m_hoverFoldEnd = 0;
    // Mouse state: the first move after a word double click does not
    // scroll; the CSV cell box and its far corner; a press inside a
    // selection waiting to become a drag (1 text, 2 box) and its point.
    bool m_skipAutoScroll = false;
    // The caret was placed while the view was hidden (a file opened at
    // start-up): until the view is scrolled, each new size places it again.
    bool m_placeCaretWhenSized = false;
    bool m_focusLeftWithWindow = false;  // the focus went when the window stopped being the active one
    QString m_marginStatus;
    bool m_csvCellBox = false;
    int m_csvFarLine = 0, m_csvFarColumn = 0;
    int m_pendingDrag = 0;
    QPoint m_pressPoint;
    Qt::KeyboardModifiers m_pressModifiers;
    void plainPress(Qt::KeyboardModifiers modifiers, const QPoint &point);
    void marginPress(bool shift, const QPoint &point, const SLayoutPos &pos, bool atEdge);
    void boxPress(bool shift, const QPoint &point);
    bool csvCellAt(const QPoint &point, int &line, int &firstColumn, int &lastColumn);
    void noteCursorMove();
    // Drag and drop state.
    IViewEditOps *m_editOps = nullptr;
    bool m_boxDragSource = false;
    bool m_droppedHere = false;
    bool m_boxOutlineDrawn = false;
    int m_sourceBoxLine = 0, m_sourceBoxColumn = 0;
    int m_dropBoxLine = 0, m_dropBoxColumn = 0;
    // Runs the drag of the selection the pending press lies in; true when
    // the press is over (something was dropped).
    bool startTextDrag();
    bool startBoxDrag();
    Qt::DropAction boxDragAnswer(const QMimeData *data, Qt::KeyboardModifiers modifiers, const QPoint &point);
    bool insideDraggedText(const SLayoutPos &pos) const;
    void moveCaretToPoint(const QPoint &point);
    std::unique_ptr<CViewCsvBlocks> m_csv;
    QImage m_overviewBitmap;
    // Something waits to be drawn: the whole picture, or only the rows of
    // logical lines m_overviewFirst … m_overviewLast.
    bool m_overviewDirty = true;
    bool m_overviewWhole = true;
    int m_overviewFirst = 0, m_overviewLast = 0;
    // The logical lines the picture shows a letter mark on: a mark set,
    // moved or cleared since redraws the rows of the lines it left and took.
    std::vector<int> m_overviewMarks;
    // What the picture was last drawn whole from; rows alone are drawn
    // again only while it stays the same.
    struct SOverviewBasis {
        const void *settings = nullptr;
        const void *lines = nullptr;
        int layoutLines = 0;
        int width = 0;
        bool aligned = false;  // spacers of a comparison
        QRgb colours[5] = {};
        bool matches = false;
        QString pattern;
        uint32_t patternFlags = 0;
        bool operator==(const SOverviewBasis &) const = default;
    };
    SOverviewBasis m_overviewBasis;
    // What the overview pane was last asked to picture (see drawCursorBlockRange).
    uint64_t m_overviewPaneKey = 0;
    bool csvModeOn() const;
    bool m_syncingLinked = false;
    // Fold helpers: the steps after a fold changed, the level walk of
    // foldRegions and foldToTopLevel, opening every fold without moving the
    // caret, and the caret onto the first line of a logical line.
    void afterFoldChange(bool keepVisible);
    bool foldWalk(const std::function<bool(int)> &isHead, bool fromLineOne);
    void unfoldEverything();
    void keepCursorOnLogicalLine(int logicalLine);
    // The first layout line of a logical line, or of the fold head that
    // hides it.
    int layoutLineShowing(int logicalLine) const;
    void updateInputMethodState();
    bool clickOnlyActivates() const;

public:
    // The mouse cursor's shape over a point of the viewport.
    Qt::CursorShape mouseShapeAt(const QPoint &p) const;

private:
    bool insertTabIntoBox();
    // bound: the key has a command in the mode's table.
    bool handleKeyCommand(QKeyEvent *event, bool &bound);
    bool fallbackCursorKey(QKeyEvent *event);
    // Cursor and history keys of the open command line go to the key interpreter.
    bool commandLineKey(QKeyEvent *event);
    int caretShape() const;
    const CTypeSettings &paintSettings() const;
    const CGlobalValues *globals() const;

    std::unique_ptr<CViewCore> core;
    CEditEngine *m_engine = nullptr;
    // The same engine through its side of lines, flags, changes and table
    // blocks (null without an engine).
    CEngineCsv *m_engineText = nullptr;
    std::unique_ptr<CGlobalSettings> m_fallbackGlobal;
    std::unique_ptr<CTypeSettings> m_fallbackType;
    QFont m_font;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    int m_fontHeight = 14;
    int m_fontAscent = 11;
    EViMode m_viMode = EViMode::Insert;
    bool m_awaitingChar = false;
    int m_viVisual = 0;
    static inline IZnViewAppHost *s_appHost = nullptr;
    static inline IZnViewPointerHost *s_pointerHost = nullptr;
    bool m_wordTipChecked = false;
    bool m_wordTipShown = false;
    quint32 m_wordTipStamp = 0;
    QPointer<CArgListWnd> m_argList;
    bool m_ruledLineMode = false;
    bool m_readOnly = false;
    bool m_presentation = false;
    bool m_comparing = false;
    bool m_shiftHeld = false;
    CSearchPattern *m_matchPattern = nullptr;
    bool m_markAll = false;
    static inline bool s_grepRunning = false;
    static inline bool s_matchHighlightOn = true;
    // The page turn under way: its angle (0 when none), the picture it
    // turns and the frame timer.
    int m_pageTurnAngle = 0;
    QImage m_pageTurnImage;
    QTimer *m_pageTurnTimer = nullptr;
    void startPageTurn();
    // The block-range line the last paint drew (first and last layout line).
    int m_blockRangeA = 0, m_blockRangeB = 0;
    bool m_painting = false;
    // The paint goes into the kept image: the rows' keys are noted.
    bool m_keepingRows = false;
    // Runs of narrow characters laid out once in the view's font, each unit
    // on its cell (the font's own glyphs only; null: the run is drawn as
    // text). Emptied when the font changes.
    const QGlyphRun *narrowRunGlyphs(const QString &run);
    QRawFont m_rawFont;
    QHash<QString, QGlyphRun> m_narrowRuns;
    // The same glyphs unit by unit, for a run copied from the cell tiles
    // (which need no run laid out): false when a unit has none in the
    // font, as narrowRunGlyphs gives null then. Each unit is looked up once
    // until the font changes.
    bool narrowGlyphIndexes(QStringView run, QList<quint32> &glyphs);
    static constexpr quint32 kGlyphNotLooked = ~0u;
    // Units below U+0800 in a table, the rest (half-width kana) by unit.
    std::vector<quint32> m_narrowGlyphs;
    QHash<char16_t, quint32> m_narrowGlyphsAbove;
    // The glyphs of one character (a code point) as the view's font and its
    // fallback faces shape it on a device of the given resolution, from the
    // pen position on the baseline: shaped once and kept until the font
    // changes, so that a row painted again (its matches or selection
    // changed) draws glyphs without laying out its text anew.
    struct SShapedChar {
        std::vector<QGlyphRun> runs;
        // The one glyph, when the character is one glyph of one face (the
        // rows draw such glyphs of a face in one run).
        bool single = false;
        quint32 glyph = 0;
        QPointF offset;
        // The face of the one glyph, kept here so that a row does not copy
        // it out of the run for every character.
        QRawFont font;
    };
    const SShapedChar &shapedChar(char32_t c, const QFont &font, QPaintDevice *device);
    QHash<char32_t, SShapedChar> m_shapedChars;
    int m_shapedDpi = 0;
    CCellTiles m_cellTiles;
    // Units laid out for the kept glyphs and the narrow runs, a running count.
    qint64 m_unitsShaped = 0;
    // Keys handled since the view last painted: since when (invalid: all
    // shown), and whether the event loop's next turn is already asked to
    // say it has run (it paints then); the caret's rectangle not yet told to
    // the input method.
    QElapsedTimer m_keysUnshown;
    int m_paintedCaretLine = 0, m_paintedCaretColumn = 0;
    void reportPaintedCaret();
    bool m_loopTurnAsked = false;
    bool m_caretRectUntold = false;
    void showKeysOfABurst();
    void askLoopTurn();
    bool m_caretShown = true;
    bool m_forceActive = false;
    int m_longestLine = -1;
    QString m_preedit;
    IZnViewFrameHost *m_frameHost = nullptr;
    int m_viewId = 0;
    void registerView();
    void unregisterView();
    const CKeyMapSet *m_keyMaps = nullptr;
    std::vector<IViewInputSink *> m_sinks;
    IViewDocument *m_document = nullptr;
    std::function<bool(const QString &)> m_ask;
    SViewPaintStats m_stats;
    QImage m_paintImage;
    // What each text row of the kept image shows, as a key per row from the
    // top (see rowPaintKey), and what the whole image was painted with
    // (framePaintKey); valid false: not known, the next comparison paints
    // everything.
    struct SPaintedRows {
        bool valid = false;
        uint64_t frame = 0;
        int top = 0;  // the layout lines scrolled above the first row
        std::vector<uint64_t> rows;
        // Per row: the key of its look but for the match bands, and the
        // bands as the kept image shows them (rows that rowBands vouches for).
        std::vector<uint64_t> looks;
        std::vector<QRegion> bands;
        // Rows of which only the bands changed: the comparison asks for
        // their changed parts alone, and the paint of those makes them
        // whole again.
        std::vector<char> bandsOnly;
        // The caret's cell of the ruler as the kept image shows it inverted
        // (empty: none): a caret move repaints that cell and the new one,
        // not the whole ruler.
        QRect rulerMark;
        void resize(size_t n)
        {
            rows.resize(n, 0);
            looks.resize(n, 0);
            bands.resize(n);
            bandsOnly.resize(n, 0);
        }
    } m_paintedRows;
    // A whole paint goes straight onto the window's backing store, where
    // the window's update finds it (no copy from the kept image on the
    // way to the display). The kept image is read back from there as that
    // update ends, or before it is next used, with the cells under the
    // caret and its underline as they were before those were drawn over.
    // Only where nothing else paints over the view: no child shown on it,
    // no widget over it, nothing drawn over the rows but the caret and its
    // underline.
    struct SKeptOnScreen {
        bool pending = false;
        const void *device = nullptr;
        const uchar *bits = nullptr;
        qsizetype bytesPerLine = 0;
        QPoint at;        // the viewport's origin in the backing store's image
        QPoint inWindow;  // and in its window
        QSize size;
        const QWidget *window = nullptr;
        std::vector<std::pair<QRect, QImage>> under;
    } m_keptOnScreen;
    // Paints everything onto the window's backing store as said above;
    // false (nothing painted) where that cannot be done.
    bool paintWholeOnScreen(QPainter &p);
    // paintView with the rows as a pointer: null paints everything, an
    // empty region none of the rows (they are all in place).
    void paintViewIn(QPainter &p, const QRegion *rows, bool caretApart);
    // A page a page turn (Ctrl+F, Ctrl+B, Page Down, Page Up) would show,
    // painted while the view waits for keys: when the turn comes, the rows
    // whose keys are still those it was painted with are copied from it
    // instead of painted. Its rows stand where that page shows them (it is
    // the viewport's size); the ruler and the caret are not in it.
    // [0] the page below, [1] the page above.
    struct SPageAhead {
        QImage image;
        uint64_t frame = 0;  // framePaintKey when painted; 0: none
        int top = -1;        // the layout lines above its first row
        std::vector<uint64_t> rows, looks;
        std::vector<QRegion> bands;
        // Where its text rows differ from the kept image (the bounds; empty:
        // nowhere) while that showed the rows of the keys `against` from
        // againstTop: a turn from those rows changes only there.
        QRect change;
        int againstTop = -1;
        std::vector<uint64_t> against;
    };
    SPageAhead m_pagesAhead[2];
    // Rows a turn took from a page ahead, for the stats of the paint that
    // shows them.
    qint64 m_turnedRows = 0;
    // The part of the kept image a turn takes from the page ahead it turned
    // to: the screen gets it from the page first, the kept image once the
    // window's update has gone out (or before it is next used).
    struct STurnPending {
        bool pending = false;
        int page = 0;
        QRect change;
    } m_turnPending;
    void takeTurnIntoKept();
    // Notes where the page differs from the kept image as it stands.
    void diffPageAhead(SPageAhead &page);
    // After a page turn to a page ahead whose rows all stand and which
    // differs from the kept image in a small part: the kept image takes
    // that part from it, and only that part (with the caret's and the
    // ruler's changes) is painted. False where the turn is painted whole.
    bool turnToPageAhead();
    QTimer *m_aheadTimer = nullptr;
    QElapsedTimer m_lastPaint;
    // After a paint: the pages ahead are looked at once the view has
    // waited a while for keys.
    void askPagesAhead();
    // Lets the pages ahead go (the part of one a turn left to take first).
    void dropPagesAhead();
    // The top line a page turn down (up) leaves, the view left as it is.
    int pageTurnTop(bool down) const;
    // Whether the page holds the rows from top as they would be painted now.
    bool pageAheadCurrent(const SPageAhead &page, int top);
    // Whether row r of the page shows it as it would be painted now; its
    // key and look key as they are now in key and look (when given).
    bool rowAheadStands(const SPageAhead &page, size_t r, uint64_t *key, uint64_t *look);
    void paintPageAhead(SPageAhead &page, int top);
    // Copies into the viewport's pixels (RGB32 from bits, of size) the rows
    // a page ahead holds for the view as it stands, notes them as painted,
    // and gives the part still to paint (the whole viewport when none was
    // copied); copied counts them.
    QRegion copyRowsAhead(uchar *bits, qsizetype bytesPerLine, QSize size, int &copied);
    // After a scroll of a few rows: the kept image and the screen move
    // their rows instead of painting them again.
    void scrollPaintedRows();
    // The ruler's cell of the caret's column, inverted by the ruler's paint
    // (empty when the column is scrolled out of the view).
    QRect rulerMarkRect() const;
    // Moves the caret's mark in the kept image's ruler band by copying the
    // kept scale and inverting the new cells (no paint); false where the
    // band must be painted (the mark stays, or the scale is not kept as
    // the band was drawn with).
    bool moveRulerMarkInKept();
    // The ruler's band without the caret's mark, as drawn with the rows'
    // paint key m_rulerScaleKey (see framePaintKey).
    QImage m_rulerScale;
    uint64_t m_rulerScaleKey = 0;
    // The cells the caret covers on the screen now, a pixel round them (two
    // cells: it may stand on a wide character; empty: no caret is drawn),
    // and where the screen shows it (the last paint drew it there).
    QRect caretCellsRect() const;
    QRect m_screenCaret;
    // The caret's shape and colour as a key, and those the screen shows
    // (a change of mode changes the caret alone).
    uint64_t caretLookKey() const;
    uint64_t m_screenCaretLook = 0;
    // The underline of the caret's line (empty: none) and where the screen
    // shows it; drawn over the kept rows with the caret.
    QRect caretUnderlineRect() const;
    QRect m_screenUnderline;
    // Where the caret or its underline on the screen differs from what it
    // is now: their old strips and their new ones (empty: no change).
    QRegion overlayChange() const;
    // Draws the caret over what p shows.
    void drawCaretOver(QPainter &p);
    // The part of dirty that the kept image does not show as it stands:
    // the rows there whose keys differ from those of their last paint, and
    // the ruler when its mark moved (all of dirty when that is not known).
    QRegion staleRegion(const QRegion &dirty);
    uint64_t m_matchKeySerial = 0;
    // Bumped by what changes every row's look at once (settings, the
    // engine, the font).
    uint64_t m_paintEpoch = 0;
    // Rows asked to be compared (a search step, an edit, a caret move):
    // they are compared once, just before the window next paints (keys
    // typed faster than the window paints are compared once for all of
    // them); with m_caretRowsPending the caret's row and the ruler join.
    bool m_rowsPending = false;
    bool m_caretRowsPending = false;
    QPointer<QWidget> m_rowsWindow;
    // mayScroll: rows may be moved on the screen (not inside a paint).
    void compareRows(bool mayScroll = true);
    void askRowsCompared();
    // A key of the matches the band shows on layout line n: equal keys, the
    // same band (rows it cannot vouch for get a key never given before).
    uint64_t rowMatchKey(int n);
    // A key of what row n shows (its text and colouring state, matches,
    // selection, marks, margin and caret): equal keys, equal pixels, as long
    // as the frame key is equal too. Rows it cannot vouch for get a key
    // never given before.
    // With look: also the key of everything but the matches.
    uint64_t rowPaintKey(int n, uint64_t *look = nullptr);
    uint64_t rowLookKey(int n);
    // What a row's text gives its look key (the text key of its line up to
    // the row's end, and where its content ends), kept per layout line for
    // the text it was read from: the engine's lines as they stood
    // (CEditEngine::lineChangeSerial, which no other engine shares), the
    // start of the row's line and the row's segment. A key holds while the
    // lines stay, or while its logical line is the row's and the engine
    // tells it kept since (CEditEngine::lineKeptSince: a key typed into
    // one line reads that line again, not every row); a caret move or a
    // search step compares the rows without reading their text.
    struct SRowText {
        quint64 serial = 0;  // 0: nothing kept
        int logical = 0;     // the logical line read, as numbered at serial
        const QChar *lineStart = nullptr;
        const QChar *text = nullptr;
        int length = 0;
        int content = 0;  // units of the segment before its line end
        uint64_t key = 0;
        bool directive = false;  // opensDirectiveBlock
    };
    std::array<SRowText, 256> m_rowTexts;
    const SRowText &rowText(int n, int logical, const QChar *text, int length, const QChar *lineStart);
    // The match bands painted on row n, those of matches that run on from
    // the rows above included, where the rows of its line down to it are
    // searched from their starts (false: its bands are drawn otherwise).
    bool rowBands(int n, QRegion &bands);
    // A key of what every row is painted with (size, horizontal scroll, font,
    // settings, modes); 0 where rows cannot be painted one by one (the
    // table look, a comparison, a box selection, inline images, a
    // composition shown).
    uint64_t framePaintKey();
};
