// The output bar and its text pane.
#include "views/ui/outputbar.h"

#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "engine/lockedstring.h"
#include "engine/marks.h"
#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/typevalues.h"
#include "frame/cmdlineinput.h"
#include "script/scriptconsole.h"
#include "view/ui/colorref.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

namespace {

// Cursor and selection commands the pane runs through its view core.
constexpr int kCursorCommands[] = {ID_CURSOR_DOWN,
                                   ID_CURSOR_LEFT,
                                   ID_CURSOR_RIGHT,
                                   ID_CURSOR_UP,
                                   ID_LINE_START,
                                   ID_LINE_END,
                                   ID_DOCUMENT_START,
                                   ID_DOCUMENT_END,
                                   ID_PREV_WORD,
                                   ID_NEXT_WORD,
                                   ID_SELECT_DOWN,
                                   ID_SELECT_LEFT,
                                   ID_SELECT_RIGHT,
                                   ID_SELECT_UP,
                                   ID_PAGE_DOWN,
                                   ID_PAGE_UP,
                                   ID_EXPOSE_LINES_AT_BOTTOM,
                                   ID_EXPOSE_LINES_AT_TOP};
// Commands that do nothing while the pane has the focus.
constexpr int kInertCommands[] = {
    ID_SELECT_ALL, ID_DELETE, ID_EDIT_CUT, ID_TAGS_JUMP_DEFINITION, ID_TAGS_JUMP_DEFINITION_ALL_TYPES, ID_FIND};

}  // namespace

// ---------------------------------------------------------------- pane

COutputEditCtrl::COutputEditCtrl(IOutputPaneHost &host, QWidget *parent) : CZnView(parent, false), m_host(host)
{
    setObjectName(QStringLiteral("output"));
    setReadOnly(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    // Asks the host again at every call, so a script that starts or ends later is noticed without
    // any registration here.
    scriptConsole = [this] { return m_host.firstScriptConsole(); };
    resetText();
}

COutputEditCtrl::~COutputEditCtrl()
{
    // The view core has to let go of the engine before dropEngine frees it.
    setEngine(nullptr);
    dropEngine();
}

CTypeSettings *COutputEditCtrl::outputTypeSettings() const
{
    return m_host.outputTypeSettings();
}

// The new engine is attached to the view before the old one is released, so the view never points
// at a freed engine. The marks of the old engine are unbound while it still exists, and assigning
// m_engine then destroys it. The constructor also comes through here, when there is no old engine
// yet.
void COutputEditCtrl::resetText()
{
    auto fresh = std::make_unique<CEngineOwner>(outputTypeSettings());
    setEngine(&fresh->engine());
    if (m_engine)
        unbindEngineMarks(&m_engine->engine());
    m_engine = std::move(fresh);
    viewport()->update();
}

void COutputEditCtrl::dropEngine()
{
    if (!m_engine)
        return;
    setEngine(nullptr);
    unbindEngineMarks(&m_engine->engine());
    m_engine.reset();
}

CEditEngine *COutputEditCtrl::engine() const
{
    return m_engine ? &m_engine->engine() : nullptr;
}

const CEngineLines *COutputEditCtrl::engineLines() const
{
    return m_engine ? &m_engine->edit() : nullptr;
}

// Run after every edit of the pane's text: the scroll bars learn the new extent first, and the
// caret is then scrolled into view against it.
void COutputEditCtrl::afterChange()
{
    viewCore().updateScrollBars();
    ensureCursorVisible(true);
    viewport()->update();
}

void COutputEditCtrl::appendAtEnd(const QString &text)
{
    CViewLineMgr *m = lineMgr();
    if (!m || text.isEmpty())
        return;
    SLayoutPos p = m->endPos();
    m->insertText(p, text);
    // The end is asked for again because the insertion has moved it; a position taken before the
    // insert would leave the caret in front of the new text.
    viewCore().setCursorPos(m->endPos());
    afterChange();
}

void COutputEditCtrl::insertAtCursor(const QString &text)
{
    CViewLineMgr *m = lineMgr();
    if (!m || text.isEmpty())
        return;
    // insertText moves p along to the end of what it inserted, which is why the same variable
    // serves as the caret position afterwards.
    SLayoutPos p = viewCore().getCursorPos();
    m->insertText(p, text);
    viewCore().setCursorPos(p);
    afterChange();
}

QString COutputEditCtrl::getText() const
{
    QString out;
    // Layout lines count from 1 and columns from 0, so (1, 0) is the start of the text. Without a
    // line manager the result is empty.
    if (CViewLineMgr *m = lineMgr())
        m->getText(SLayoutPos(1, 0), m->endPos(), out, nullptr, false, false);
    return out;
}

bool COutputEditCtrl::hasSelection() const
{
    return viewCore().selectionKind != SelectionNone;
}

// Decides by who is waiting for input. Without a script, keys can only go to the ex command line;
// with one, they go to its input queue according to its state, and a script that waits for nothing
// takes no typed text. A false result sends the key on to the key table in keyPressEvent.
bool COutputEditCtrl::preTranslateKey(int key, Qt::KeyboardModifiers mods, const QString &text)
{
    IScriptConsole *script = scriptConsole ? scriptConsole() : nullptr;
    ICommandLineInput *host = m_host.commandLine();
    const bool ctrl = mods & Qt::ControlModifier;
    if (key == Qt::Key_BracketRight && (mods & Qt::AltModifier))
        return true;
    // While a script runs, Ctrl+C stops it and Ctrl+B breaks it whatever it is waiting for, so
    // neither key reaches the key table as a command such as copy.
    if (script && ctrl) {
        if (key == Qt::Key_C || key == Qt::Key_B) {
            script->request(key == Qt::Key_C ? IScriptConsole::RequestStop : IScriptConsole::RequestBreak);
            return true;
        }
    }
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!script) {
        const bool plain = !(mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
        if (host && host->inCommandLine() && plain) {
            if (key == Qt::Key_Backspace) {
                host->processKey(u'\b', 1);
                return true;
            }
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                const int caret = int(host->commandLineText().size());
                // The position is worked out from the length of the text and never falls below 1,
                // which keeps the caret behind the first character. For ":wq" Left gives 2 and
                // Right gives 3; for ":" alone both give 1.
                host->setCommandLineCursor(key == Qt::Key_Left ? std::max(1, caret - 1) : caret);
                return true;
            }
        }
        // With no command line to edit, Backspace is swallowed here, with or without modifiers, so
        // the key table cannot run a command for it.
        if (key == Qt::Key_Backspace)
            return true;
        // Only a single character from 0x20 up, typed without Ctrl, counts as input. While the
        // command line is closed only ':' is passed on, which opens it; other characters fall
        // through to the key table.
        const QChar ch = text.size() == 1 && text[0].unicode() >= 0x20 && !ctrl ? text[0] : QChar();
        if (!ch.isNull() && host && (host->inCommandLine() || ch == u':')) {
            host->processKey(ch.unicode(), 1);
            m_host.updateModePanes();
            return true;
        }
        return false;
    }
    const int state = script->consoleState();
    // Line input is echoed in the pane and collected in the queue, and the script resumes only at
    // Enter. Typing "ab" and Enter leaves "ab\n" in the queue, while the pane shows the line end
    // as "\r\n".
    if (state == IScriptConsole::WaitLine) {
        if (enter) {
            appendAtEnd(QStringLiteral("\r\n"));
            scriptInputQueue.appendString(QStringLiteral("\n"));
            script->resume();
            return true;
        }
        if (key == Qt::Key_Backspace) {
            // A character is removed from the pane only if the queue gave one up, so Backspace on
            // an empty input line does not eat into the script's own output.
            if (scriptInputQueue.popBack()) {
                viewCore().deleteCharBeforeCursor();
                afterChange();
            }
            return true;
        }
        if (!text.isEmpty() && text[0].unicode() >= 0x20 && !ctrl) {
            appendAtEnd(text);
            scriptInputQueue.appendString(text);
            return true;
        }
        return false;
    }
    // Here one key is enough: it is queued without an echo and the script resumes at once. Enter
    // arrives as "\r", not as the "\n" of line input. A key with no code, such as an arrow, is
    // left to the key table.
    if (state == IScriptConsole::WaitChar || state == IScriptConsole::WaitKey) {
        QString code;
        if (enter)
            code = QStringLiteral("\r");
        else if (key == Qt::Key_Backspace)
            code = QStringLiteral("\b");
        else if (key == Qt::Key_Escape)
            code = QStringLiteral("\x1b");
        else if (!text.isEmpty() && text[0].unicode() >= 0x20 && !ctrl)
            code = text;
        if (code.isEmpty())
            return false;
        scriptInputQueue.appendString(code);
        script->resume();
        return true;
    }
    return false;
}

// The order matters: the console and the command line come first, then the key table, and only
// what both leave alone reaches the built-in caret keys and Escape. Anything else is accepted
// without effect, so it does not travel on to the parent widget.
void COutputEditCtrl::keyPressEvent(QKeyEvent *event)
{
    if (preTranslateKey(event->key(), event->modifiers(), event->text())) {
        event->accept();
        return;
    }
    // The frame's key table, routed to the bar first.
    if (m_host.runKeyEvent(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        CZnView::keyPressEvent(event);
        return;
    case Qt::Key_Escape:
        runCommand(ID_ESCAPE);
        event->accept();
        return;
    default:
        // Typed characters are not text of the pane.
        event->accept();
        return;
    }
}

void COutputEditCtrl::inputMethodEvent(QInputMethodEvent *event)
{
    // Committed text goes where typed characters go.
    const QString text = event->commitString();
    // Key 0 without modifiers matches none of the special keys, so the text can only take the
    // paths for typed characters.
    if (!text.isEmpty())
        preTranslateKey(0, Qt::NoModifier, text);
    event->accept();
}

void COutputEditCtrl::focusInEvent(QFocusEvent *event)
{
    CZnView::focusInEvent(event);
    m_host.setOutputPaneFocused(true);
    Q_EMIT focusChanged(true);
}

void COutputEditCtrl::focusOutEvent(QFocusEvent *event)
{
    CZnView::focusOutEvent(event);
    m_host.setOutputPaneFocused(false);
    Q_EMIT focusChanged(false);
}

void COutputEditCtrl::mousePressEvent(QMouseEvent *event)
{
    // The focus is taken before the button is checked, so a right or middle click focuses the pane
    // too.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton || !lineMgr())
        return;
    const QPoint p = event->position().toPoint();
    if (viewCore().onLButtonDown(p.x(), p.y(), event->modifiers() & Qt::ShiftModifier, false))
        viewport()->update();
}

void COutputEditCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !lineMgr())
        return;
    // The first press of the double click has already started a drag; it is ended here so that
    // later mouse moves do not extend a selection. Inside the bar the click then becomes a tag
    // jump, while a pane with another parent passes it to the view core as a double click.
    viewCore().endMouseDrag();
    if (auto *bar = qobject_cast<COutputBar *>(parentWidget())) {
        bar->tagJumpAtCursor();
        return;
    }
    const QPoint p = event->position().toPoint();
    viewCore().onLButtonDown(p.x(), p.y(), false, true);
    viewport()->update();
}

void COutputEditCtrl::mouseMoveEvent(QMouseEvent *event)
{
    // With the left button held the move belongs to the drag and is not given to the base class.
    if ((event->buttons() & Qt::LeftButton) && lineMgr()) {
        const QPoint p = event->position().toPoint();
        if (viewCore().onMouseMove(p.x(), p.y())) {
            ensureCursorVisible(true);
            viewport()->update();
        }
        return;
    }
    CZnView::mouseMoveEvent(event);
}

void COutputEditCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    viewCore().endMouseDrag();
    CZnView::mouseReleaseEvent(event);
}

void COutputEditCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    QWidget *parent = m_host.menuParent();
    QMenu menu(parent ? parent : this);
    // Each item carries its command id as data and takes its enabled state from the host at the
    // moment the menu opens.
    auto add = [&](const QString &text, int id) {
        QAction *a = menu.addAction(text);
        a->setData(id);
        SCmdUIState st;
        m_host.updateCommandUI(id, st);
        a->setEnabled(st.enabled);
    };
    add(QStringLiteral("ｺﾋﾟｰ(&C)"), ID_EDIT_COPY);
    add(QStringLiteral("新規文書にｺﾋﾟｰ(&N)"), ID_OUTPUT_COPY_TO_NEW_DOCUMENT);
    add(QStringLiteral("消去(&D)"), ID_OUTPUT_CLEAR);
    menu.addSeparator();
    add(QStringLiteral("定義位置にｼﾞｬﾝﾌﾟ(&T)"), ID_TAGS_JUMP_DEFINITION);
    menu.addSeparator();
    add(QStringLiteral("ｱｳﾄﾌﾟｯﾄｶﾗｰ設定(&9)"), ID_OUTPUT_COLOR_SETTINGS);
    add(QStringLiteral("ｱｳﾄﾌﾟｯﾄ設定(&0)"), ID_OUTPUT_SETTINGS);
    // A menu opened from the keyboard has no useful mouse position, so it appears just inside the
    // pane's top left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    // exec returns null when the menu is dismissed, and then nothing runs.
    if (QAction *chosen = menu.exec(at))
        m_host.runCommand(chosen->data().toInt(), false);
}

// ---------------------------------------------------------------- bar

COutputBar::COutputBar(IOutputPaneHost &host, QWidget *parent) : QDockWidget(QStringLiteral("出力バー"), parent)
{
    setObjectName(QStringLiteral("outputBar"));
    // The pane has to exist before the two calls below, since both the colours and the command map
    // are reached through it.
    m_pane = new COutputEditCtrl(host, this);
    setWidget(m_pane);
    reloadColors();
    buildCommandMap();
}

// The handlers keep plain pointers to the bar and the pane. That holds because the map belongs to
// the pane, and the pane is a child of the bar.
void COutputBar::buildCommandMap()
{
    CCommandMap &m = m_pane->commandMap();
    COutputEditCtrl *pane = m_pane;
    m.on(ID_EDIT_COPY, [pane] {
        QString text;
        // An empty selection leaves the clipboard as it was.
        if (pane->viewCore().getSelectionTextForClipboard(text) && !text.isEmpty())
            setClipboardText(text);
    });
    m.onUpdate(ID_EDIT_COPY, [pane](SCmdUIState &s) { s.enable(pane->hasSelection()); });
    m.on(ID_OUTPUT_COPY_TO_NEW_DOCUMENT, [this] {
        if (copyToNewDocument)
            copyToNewDocument(m_pane->getText());
    });
    m.on(ID_OUTPUT_CLEAR, [this] { clear(); });
    m.on(ID_EDIT_PASTE, [this] { paste(); });
    m.on(ID_TAG_JUMP, [this] { tagJumpAtCursor(); });
    for (int id : kCursorCommands)
        m.on(id, [pane, id] { pane->runCommand(id); });
    // Each press undoes one thing only: an open command line gets the Escape first, then a
    // selection is dropped, and only with neither does the focus return to the active view.
    m.on(ID_ESCAPE, [pane] {
        ICommandLineInput *host = pane->host().commandLine();
        if (host && host->inCommandLine()) {
            host->processKey(u'\x1b', 1);
        } else if (pane->hasSelection()) {
            pane->viewCore().cancelSelection();
            pane->viewport()->update();
        } else if (QWidget *v = pane->host().activeView()) {
            v->setFocus(Qt::OtherFocusReason);
        }
    });
    for (int id : kInertCommands)
        m.on(id, [] {});
}

void COutputBar::appendText(const QString &text)
{
    // Checked first so that an empty text does not open a hidden bar.
    if (text.isEmpty())
        return;
    if (!isVisible())
        show();
    m_pane->appendAtEnd(text);
}

// Empties the text but keeps the engine, unlike resetText, which replaces it. The marks and the
// selection go before the text they refer to is deleted.
void COutputBar::clear()
{
    if (CEditEngine *e = m_pane->engine())
        unbindEngineMarks(e);
    CViewLineMgr *m = m_pane->lineMgr();
    if (m) {
        CViewCore &core = m_pane->viewCore();
        core.cancelSelection();
        SLayoutPos from(1, 0);
        m->deleteText(from, m->endPos());
        core.updateScrollBars();
        core.setCursorPos(SLayoutPos(1, 0));
    }
    m_pane->viewport()->update();
}

void COutputBar::reloadColors()
{
    // Without type settings the colour keeps its last value; if none was ever read it is invalid
    // and the palette's own text colour stays.
    if (STypeValues *ts = typeValuesOf(m_pane->outputTypeSettings()))
        m_textColor = colorFromRef(uint32_t(ts->ints[TI::colorChar]));
    QPalette pal = palette();
    if (m_textColor.isValid())
        pal.setColor(QPalette::WindowText, m_textColor);
    setPalette(pal);
}

void COutputBar::reloadSettings()
{
    reloadColors();
    m_pane->applyTypeSettings();
    m_pane->viewCore().onSettingsChanged();
    m_pane->viewport()->update();
}

// Clearing the lowest bit rounds down to even, so the result is odd. A width of 503 with a scroll
// bar of 17 gives 486 / 6 = 81, then 80, then 79. With less than 12 pixels left beside the scroll
// bar the result is negative.
int COutputBar::columnCountFor(int paneWidth, int scrollBarWidth)
{
    int n = (paneWidth - scrollBarWidth) / 6;
    n &= ~1;
    return n - 1;
}

int COutputBar::getColumnCount() const
{
    // The scroll bar's width is subtracted whether or not it is showing, so the count does not
    // change when it appears.
    return columnCountFor(m_pane->width(), m_pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void COutputBar::tagJumpAtCursor()
{
    CViewLineMgr *m = m_pane->lineMgr();
    if (!m || !tagJump)
        return;
    const int line = m_pane->viewCore().getCursorPos().line;
    tagJump(m_pane, line, [m](int layoutLine) {
        const STextPos p = m->toLogical(SLayoutPos(layoutLine, 0));
        QString text;
        if (const CEngineLines *e = m->engineLines())
            e->getLineString(p.line, text);
        return text;
    });
}

void COutputBar::paste()
{
    // The desktop's clipboard is always open: no text reads as empty.
    QString text;
    getClipboardText(text);
    IScriptConsole *script = m_pane->scriptConsole ? m_pane->scriptConsole() : nullptr;
    if (!script) {
        m_pane->insertAtCursor(text);
        return;
    }
    // With a script running the text is shown at the end, wherever the caret is. A script waiting
    // for a line gets it queued and still needs Enter to go on, one waiting for a character or key
    // resumes at once, and in any other state the text is only shown.
    m_pane->appendAtEnd(text);
    const int state = script->consoleState();
    if (state == IScriptConsole::WaitLine) {
        scriptInputQueue.appendString(text);
    } else if (state == IScriptConsole::WaitChar || state == IScriptConsole::WaitKey) {
        scriptInputQueue.appendString(text);
        script->resume();
    }
}
