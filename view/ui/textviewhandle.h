#pragma once
// A handle on a text view for code that drives one from outside the view:
// what it shows (document, engine, line manager), the caret and the
// selection, scrolling, repainting and its commands. Every call is one plain
// (not virtual) call into the view; the view's own paths (painting, layout,
// keys) do not go through it. A handle does not own the view and, like a
// pointer, is const whatever it does to the view; a null handle answers only
// get, widget and the test for null.

#include <cstdint>

class CEditEngine;
class CEngineEdit;
class CEngineLines;
class CEngineText;
class CSearchPattern;
class CViewCore;
class CViewCursor;
class CViewLineMgr;
class CZnView;
class IViewDocument;
class IViewEditOps;
class IZnViewPointerHost;
class QFont;
class QObject;
class QPoint;
class QSize;
class QString;
class QWidget;
struct SLayoutPos;
struct STextPos;

class CTextViewHandle {
public:
    CTextViewHandle(CZnView *view = nullptr) : m_view(view) {}
    // The text view an object is; a null handle when it is none.
    static CTextViewHandle of(QObject *object);

    CZnView *get() const { return m_view; }
    explicit operator bool() const { return m_view != nullptr; }
    // The view as a widget (null for a null handle).
    QWidget *widget() const;
    // The scroll area's viewport the text is painted on.
    QWidget *viewport() const;

    // ---- what the view shows ----
    IViewDocument *document() const;
    CEditEngine *engine() const;
    // The engine's lines, reading side and change side.
    const CEngineLines *engineLines() const;
    const CEngineText *engineText() const;
    CEngineEdit *engineEdit() const;
    CViewLineMgr *lineMgr() const;
    // The widget-free core of the view (viewcore.h).
    CViewCore *core() const;
    bool isEditable() const;
    // The output bar's pane, not a document's window.
    bool isOutputPane() const;
    // The document takes part in a comparison.
    bool isComparing() const;
    // The pattern whose matches the view shows now (null: none).
    CSearchPattern *shownMatchPattern() const;
    // Font, metrics, colours and layout read again from the type settings.
    void applyTypeSettings() const;

    // ---- caret and selection (layout positions) ----
    // Layout and logical positions of the view's line manager (which must be there).
    SLayoutPos toLayout(const STextPos &pos) const;
    STextPos toLogical(const SLayoutPos &pos) const;
    SLayoutPos cursorPos() const;
    // Moves the caret as CZnView::moveCursorTo does with its defaults: the
    // selection ends, the wanted columns follow, the caret stays in view.
    void moveCursorTo(const SLayoutPos &pos) const;
    // The core's caret (null before a line manager is there).
    CViewCursor *cursor() const;
    void setCursorPos(const SLayoutPos &pos) const;
    // Inserts at the caret, replacing a selection (CViewCore::insertAtCursor).
    bool insertAtCursor(const QString &text) const;
    // The same as one undo step, then repainted; nothing when the text is
    // empty or the view may not be edited.
    void insertAsOneEdit(const QString &text) const;
    bool hasStreamSelection() const;
    // The stream selection as logical positions; false without one.
    bool selectionRange(STextPos &from, STextPos &to) const;
    // The caret to a line (layout or logical) and offset, the selection ended
    // (CViewCore::jumpToPos).
    void jumpToPos(int line, bool layoutPos, int offset) const;
    // Ends the selection (CViewCore::cancelSelection's rule).
    void cancelSelection(int rule = 0) const;
    // The selected text, a box as its lines; false without a selection.
    bool getSelectedText(QString &out) const;
    // The text of a stream selection only; false without one.
    bool getStreamSelectedText(QString &out) const;

    // ---- scrolling and repainting ----
    void ensureCursorVisible(bool minimal = false) const;
    void updateScrollBars() const;
    void redraw() const;
    // Repaints the caret cell (and with cursorOnly false its row and the
    // bracket highlight: CZnView::invalidateCursor).
    void invalidateCursor(bool cursorOnly) const;
    // The linked pane of a comparison follows the caret.
    void syncLinkedCarets() const;

    // The view's font, and where a popup of the size goes for a position
    // (screen pixels), for popups that follow the caret.
    const QFont &viewFont() const;
    QPoint popupPosition(const SLayoutPos &pos, const QSize &size) const;
    // Closes the argument-list window.
    void closeHintWindows() const;
    // The link under a position (CZnView::getLinkAtPos).
    int getLinkAtPos(const SLayoutPos &pos, QString &text, QString &tag) const;

    // Tells whoever follows the caret that it moved (CZnView::cursorMoved).
    void emitCursorMoved() const;
    // The outline bar has the focus: the painter hides the caret.
    bool outlineHasFocus() const;
    void setOutlineHasFocus(bool on) const;
    // The caret's blink phase from the main frame's caret timer.
    void onBlinkTimer(bool shown) const;

    // ---- commands ----
    bool runCommand(int commandId) const;
    // A typed character as the view's character dispatcher takes it.
    bool processChar(char16_t ch, int count = 1) const;
    // Finds the text from the caret (CZnView::findText).
    bool findText(const QString &text, uint32_t flags, int direction) const;
    // The edits of drops and of the outline's heading operations (null: none).
    IViewEditOps *editOps() const;
    void setRuledLineMode(bool on) const;
    // While a grep runs no view draws its match highlights.
    static void setGrepRunning(bool on);
    // What clicks, links and drops that are not text lead to (not owned).
    static void setPointerHost(IZnViewPointerHost *host);
    static IZnViewPointerHost *pointerHost();
    // The program-wide match highlight, off after Alt+F3 (no view shows the band).
    static void setMatchHighlightOn(bool on);

private:
    CZnView *m_view;
};
