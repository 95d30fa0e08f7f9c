#pragma once
// The window-free half of the binary view: caret and selection, geometry
// and hit test, scrolling, caret moves, editing, registers, search, jumps
// and the vi command keys. The widget (views/ui/binview.h) paints from it
// and hands it mouse and key input; tests drive it directly.
//
// What it needs of the rest of the program (vi engine state, registers,
// clipboard, questions, the status bar) goes through IBinViewEnv, whose
// defaults keep that state locally so that tests need no application.

#include "settings/vimode.h"
#include "view/scrollpos.h"
#include "views/bindoc.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CBinViewCore;

class IBinViewEnv {
public:
    virtual ~IBinViewEnv() = default;
    // The vi engine's mode.
    virtual EViMode viMode() const { return m_mode; }
    virtual void setViMode(EViMode mode) { m_mode = mode; }
    // Whether vi commands are on (the setting "vi"): without them the view
    // never goes to vi command mode and Esc keeps it typing bytes.
    virtual bool viCommandsOn() const { return m_viCommands; }
    // 'v', 'V' or 0.
    virtual char16_t visualChar() const { return m_visual; }
    virtual void setVisualChar(char16_t c) { m_visual = c; }
    // The vi engine's current register as text.
    virtual QString registerText() { return m_register; }
    virtual void setRegisterText(const QString &text) { m_register = text; }
    // A key for the vi engine ('/', '?', ':', or a command-line character)
    // with the count typed before it (0 when none).
    virtual void passToViEngine(char16_t ch, int count = 0) { (void)ch, (void)count; }
    virtual bool viSearchForward() const { return m_searchForward; }
    virtual void setViSearchForward(bool f) { m_searchForward = f; }
    // The application's last search text (shared with text views).
    virtual QString lastSearchText() const { return m_lastSearch; }
    virtual void setLastSearchText(const QString &t) { m_lastSearch = t; }
    // The program's search pattern (and its history).
    virtual void setSearchPattern(const QString &t) { m_lastSearch = t; }
    virtual bool showMatches() const { return m_showMatches; }
    virtual void setShowMatches(bool on) { m_showMatches = on; }
    // wrapScan2: 0 wrap, 1 confirm, 2 stop.
    virtual int wrapScan() const { return m_wrap; }
    // "先頭または末尾から検索しますか？": true for Yes.
    virtual bool askWrap() { return true; }
    virtual void setStatusText(const QString &t) { m_status = t; }
    virtual void message(const QString &t) { m_lastMessage = t; }
    virtual void modeChanged() {}
    virtual void showOutlineBar() {}
    virtual bool scrollBeyondEOF() const { return false; }
    virtual int wheelScrollLines() const { return 3; }
    // Jump dialog, find dialog, command list (the widget opens them).
    virtual void openJumpDialog() {}
    // The view got the focus (the application makes it the vi engine's view).
    virtual void activated() {}
    // The view took the focus (the application selects its frame's outline
    // item, follows its folder and records the alternate file).
    virtual void focusGained() {}
    // The view edited the document (it becomes the most recently used view).
    virtual void edited() {}
    // Whether the view is the one the keys go to (the vi engine's view).
    virtual bool isActiveView() const { return false; }
    // The program's search history, newest first, and adding to it.
    virtual QStringList searchHistory() const { return {}; }
    virtual void addSearchHistory(const QString &text) { (void)text; }
    virtual void openFindDialog() {}
    virtual void openCommandList() {}
    // A main-frame command (save, close); false when nothing ran it.
    virtual bool runAppCommand(int id)
    {
        (void)id;
        return false;
    }
    // Opens a file: how 0 by its contents, 1 in the binary editor.
    virtual bool openFile(const QString &path, int how)
    {
        (void)path, (void)how;
        return false;
    }
    // Tracks top-level popup popupIndex of the user menu at a screen point;
    // false when the menu definition cannot supply it.
    virtual bool trackUserPopup(int popupIndex, int x, int y)
    {
        (void)popupIndex, (void)x, (void)y;
        return false;
    }

    EViMode m_mode = EViMode::Command;
    bool m_viCommands = true;
    char16_t m_visual = 0;
    QString m_register;
    bool m_searchForward = true;
    QString m_lastSearch;
    bool m_showMatches = false;
    int m_wrap = 0;
    QString m_status;
    QString m_lastMessage;
};

struct SBinCaret {
    bool rowSelect = false;
    quint32 caret = 0;
    quint32 anchor = 0;
    quint32 jumpBack = 0xFFFFFFFFu;
    CBinViewCore *view = nullptr;

    bool hasSelection() const;
    // [first, last) of the selection.
    void getSelection(quint32 &first, quint32 &last) const;
    void setCaret(quint32 offset, bool extend);
    // Searches from the caret; on a match caret and anchor go there.
    bool search(const std::vector<quint8> &pattern, bool forward, int wrapMode);
};

struct SBinMatchList {
    struct SRange {
        quint32 start, end;
    };
    std::vector<SRange> ranges;
    // Matches of the pattern inside [first, last), merged when they touch.
    void collect(const CBinBuffer &buffer, const std::vector<quint8> &pattern, quint32 first, quint32 last);
};

// The result of a hit test.
struct SBinHit {
    qint64 row = 0;
    quint32 rowStart = 0;
    bool inAddress = false;
    int column = 0;
    int nibble = 0;
};

class CBinViewCore {
public:
    // Geometry in pixels (the half-width cell is 9 wide).
    static constexpr int kRowHeight = 20;
    static constexpr int kCellWidth = 9;
    static constexpr int kAddressWidth = 90;
    static constexpr int kDataX = 99;
    static constexpr int kTextX = 540;
    static constexpr int kBitTextX = 1404;

    CBinViewCore(CBinDoc *doc, IBinViewEnv *env);
    CBinDoc *document() const { return m_doc; }
    CBinBuffer &buffer() const { return m_doc->buffer; }
    IBinViewEnv *env() const { return m_env; }

    // ---- state ----
    SBinCaret caret;
    SBinMatchList matches;
    int displayMode = 0;  // 0 hexadecimal, 1 bits
    int textCode = 1;
    int nibble = 0;
    char16_t pendingKey = 0;
    bool caretShown = true;
    bool dragging = false;
    bool rowDrag = false;
    int count = 0;

    int bytesPerRow() const { return displayMode ? 8 : 16; }
    int columnsPerByte() const { return displayMode ? 9 : 3; }
    quint32 size() const { return buffer().size(); }
    // The text code from the document's code (JIS keeps the current one).
    void takeDocumentCode();

    // ---- geometry and scrolling ----
    void setClientSize(int width, int height);
    int clientWidth() const { return m_width; }
    int clientHeight() const { return m_height; }
    int rowsVisible() const { return m_rowsVisible; }
    int page() const { return std::max(1, m_rowsVisible - 1); }
    // The top row is the position of a CScrollPos over rowCount() rows with
    // a page of page() rows; its bar (scaled above 32000 rows) follows.
    qint64 topRow() const { return m_scroll.pos(); }
    qint64 maxTopRow() const;
    qint64 rowCount() const;
    // Top row = max(row, 0), clamped to the maximum.
    void setTopRow(qint64 row);
    // The vertical bar's scroll code (line, page, thumb, top, bottom); true
    // when the top row moved.
    bool onScroll(int code, int thumb);
    void setScrollBar(IScrollBarSink *bar) { m_scroll.setBar(bar); }
    const CScrollPos &scrollPos() const { return m_scroll; }
    // Rows actually scrolled.
    qint64 scrollBy(qint64 rows);
    void ensureCaretVisible();
    SBinHit hitTest(int x, int y) const;
    // The caret's cell: x, y of its top left corner; false when off screen.
    bool caretCell(int &x, int &y) const;
    // One notch is 120 units of delta (positive up).
    void wheel(int delta);

    // ---- caret moves ----
    void moveRight(int n, bool extend);
    void moveLeft(int n, bool extend);
    void moveUp(int n, bool extend);
    void moveDown(int n, bool extend);
    void rowStart(bool extend);
    void rowEnd(bool extend);
    void rowsDownToStart(int n, bool extend);
    void rowsUpToStart(int n, bool extend);
    void documentStart(bool extend);
    void documentEnd(bool extend);
    void pageUp();
    void pageDown();
    void halfPageUp();
    void halfPageDown();
    void selectAll();
    void moveCaretTo(quint32 offset, int nibble);
    quint32 getCaretOffset() const { return caret.caret; }
    void dropSelection();

    // ---- mouse ----
    void mousePress(int x, int y, bool shift);
    void mouseMove(int x, int y);
    void mouseRelease();
    // Scrolls while dragging near the edges; true when it scrolled.
    bool autoScroll(int x, int y);

    // ---- editing ----
    void typeHexDigit(char16_t ch, bool insert);
    void eraseRange(quint32 first, quint32 last);
    void insertBytes(const std::vector<quint8> &bytes, bool moveCaret);
    void deleteForward(int n, bool toRegister);
    void deleteBackward(int n, bool viForm);
    // false (and the open limit's message) above 1 GiB.
    bool setDataSize(qint64 n);
    void fillBytes(quint32 first, quint32 last, quint8 value);
    void undo();
    void redo();
    void yank();
    void put(bool after);
    bool editable() const;

    // ---- clipboard texts and data ----
    std::vector<quint8> selectedBytes() const;
    QString hexCopy() const;
    QString dumpCopy() const;

    // ---- search and jumps ----
    bool findHexString(const QString &text, bool forward, int wrapMode);
    void findNext(int kind);
    void starSearch();
    bool readValue(quint32 offset, quint32 length, bool bigEndian, quint32 &value) const;
    // The value the data-address jump would use.
    bool dataAddress(bool bigEndian, quint32 &value) const;
    void jumpToDataAddress(bool bigEndian);
    void jumpBack();
    void setVisualMode(bool on);

    // ---- keys ----
    // A character in vi command mode.
    void onViKey(char16_t ch);
    // A character by the vi engine's mode.
    void onChar(char16_t ch);
    void enterMode(EViMode mode);
    // Esc outside the command line: the selection and the visual mode end;
    // with vi commands on the view goes to vi command mode, without them it
    // stays in (or goes back to) its overwrite or insert mode.
    void escape();

    // The document's bytes changed (another view edited).
    void contentChanged();
    // Bytes become register text and back (byte b as U+DC00 + b).
    static QString bytesToRegister(const std::vector<quint8> &bytes);
    static std::vector<quint8> registerToBytes(const QString &text);

    // The widget repaints when this changes.
    quint64 revision = 0;
    std::function<void()> redrawProc;
    std::function<void()> scrollRangeProc;
    void redraw();
    void updateScrollRange();

private:
    void prelude(bool extend);
    void setModified(bool on);
    bool guardEdit();
    bool caretAtEnd() const { return caret.caret >= size(); }

    QPointer<CBinDoc> m_doc;
    IBinViewEnv *m_env;
    int m_width = 0, m_height = 0;
    int m_rowsVisible = 1;
    // Brings the scroll range to the document's rows and the page.
    void syncScrollRange();
    CScrollPos m_scroll;
};
