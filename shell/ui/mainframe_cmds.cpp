// The main frame's window commands: its bars, stepping through the recently
// active views, arranging two child frames, vertical maximisation, the
// output key, the command line's editing keys and paste, the candidate
// popup above the status bar, the edit-position history, the output target
// and the other frame-level rows of the command table.

#include "edit/vientry.h"
#include "edit/vistate.h"
#include "engine/effectgate.h"
#include "engine/marks.h"
#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_ex.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_view.h"
#include "settings/cmdids_window.h"
#include "outline/ui/popupwnd.h"
#include "settings/globalvalues.h"
#include "settings/typevalues.h"
#include "settings/typesettingsmgr.h"
#include "settings/ui/displaymetrics_qt.h"
#include "textwin/cmdlinehost.h"
#include "shell/framecmds.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "shell/ui/znapp.h"
#include "frame/ui/zstatusbar.h"
#include "view/ui/textviewhandle.h"
#include "frame/ui/zmdichildwnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFontInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>

#include <algorithm>

namespace {

// Climbs the parent chain, starting with w itself, to the subwindow that holds it. A null w, or a
// widget outside any subwindow, gives null, so a failed lookup can be passed straight in.
QMdiSubWindow *subWindowOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
            return sub;
    return nullptr;
}

// The application's own values win; the free function is the fallback when there is no application
// or it holds none. Callers still test the result for null.
CGlobalValues *globals()
{
    CZnApp *app = znApp();
    return app && app->getGlobalValues() ? app->getGlobalValues() : globalValues();
}

// A view without a document, or with a document of another class, gives null.
CZnDoc *textDocOf(CTextViewHandle v)
{
    return v && v.document() ? dynamic_cast<CZnDoc *>(v.document()) : nullptr;
}

// The command-line editing keys: virtual key and modifier bits.
struct SExKey {
    int id;
    int vk;
    int modifiers;
};
// One table serves two places: typedByTextView() looks ids up in it and buildWindowCommands()
// registers a handler for each row. A row added here is therefore both withheld while a text view
// has the focus and forwarded to the command line otherwise. The two word rows share their key
// codes with the right and left rows and differ only in the modifier value.
constexpr SExKey kExKeys[] = {
    {ID_EX_CURSOR_END, 0x23, 0},
    {ID_EX_CURSOR_START, 0x24, 0},
    {ID_EX_CURSOR_LEFT, 0x25, 0},
    {ID_EX_CURSOR_RIGHT, 0x27, 0},
    {ID_EX_NEXT_WORD, 0x27, 0x08},
    {ID_EX_PREV_WORD, 0x25, 0x08},
    {ID_EX_HISTORY_NEXT, 0x28, 0},
    {ID_EX_HISTORY_PREV, 0x26, 0},
    {ID_EX_DELETE, 0x2E, 0},
};

// The key interpreter's keys that a text view types itself (Enter, Esc and
// the command line's editing keys): the frame answers them elsewhere only.
bool typedByTextView(int id)
{
    // These three are not in kExKeys because their handlers send a character through processKey()
    // instead of a key code.
    if (id == ID_NEWLINE || id == ID_ESCAPE || id == ID_EX_BACKSPACE)
        return true;
    for (const SExKey &k : kExKeys)
        if (k.id == id)
            return true;
    return false;
}

// Climbs from the focus widget, so the focus in a child widget of a text view counts too. Without
// a focus widget the answer is false.
bool focusInTextView()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (CTextViewHandle::of(w))
            return true;
    return false;
}

}  // namespace

// Runs ahead of the command map. False reports the id as not handled here, so the map's handlers
// for these keys act only while the focus is outside the text views; other ids go to the map
// whatever has the focus.
bool CMainFrame::onCommand(int id)
{
    if (typedByTextView(id) && focusInTextView())
        return false;
    return CCommandMapTarget::onCommand(id);
}

// Tries the most specific widget first: the text view of the active frame, then the child's active
// pane, then the frame itself. Null means that no view is active.
QWidget *CMainFrame::activeViewWidget() const
{
    QWidget *frame = getActiveView();
    if (!frame)
        return nullptr;
    if (QWidget *v = CTextViewHandle(activeTextViewOf(frame)).widget())
        return v;
    if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
        if (QWidget *pane = child->activePane())
            return pane;
    return frame;
}

// Finds the active view in a list of recent views, lets recentViewStep() choose the neighbour,
// then remembers list and target so that the next call can tell whether it continues the same run
// of steps.
void CMainFrame::stepRecentView(bool newer)
{
    if (!m_app)
        return;
    QWidget *active = activeViewWidget();
    // Stepping on from the view the last step went to keeps the order the
    // steps began with (every activation moves a view to the head).
    std::vector<QWidget *> views;
    // Say the order is A, B, C and a step went from A to B. The application's list is now B, A, C,
    // where A stands next to B again; the saved list still leads on to C. Activating some other
    // view by hand breaks the match and starts a new run from the application's list.
    const bool continuing = m_stepIndex >= 0 && size_t(m_stepIndex) < m_stepViews.size() && active
                            && m_stepViews[size_t(m_stepIndex)] == active;
    if (continuing) {
        // Views destroyed since the last step have become null and are dropped. That shifts the
        // later entries, which is why the position is searched again below and not taken from
        // m_stepIndex.
        for (const QPointer<QWidget> &w : m_stepViews)
            if (w)
                views.push_back(w);
    } else {
        views = m_app->recentViews();
    }
    // Stays -1 while the active view has not been found; the loops stop at the first match.
    int at = -1;
    for (size_t i = 0; i < views.size() && at < 0; ++i)
        if (views[i] == active)
            at = int(i);
    // A pane of the active frame that the list does not hold stands for it.
    QMdiSubWindow *activeSub = m_mdiArea ? m_mdiArea->activeSubWindow() : nullptr;
    for (size_t i = 0; i < views.size() && at < 0 && activeSub; ++i)
        if (subWindowOf(views[i]) == activeSub)
            at = int(i);
    // A negative target means there is nowhere to step, and the saved run stays as it was.
    const int target = recentViewStep(int(views.size()), at, newer);
    if (target < 0)
        return;
    // List and index are replaced together, since the target counts in the compacted list and not
    // in the one saved before.
    m_stepViews.assign(views.begin(), views.end());
    m_stepIndex = target;
    QWidget *view = views[size_t(target)];
    // The frame comes first and the focus second, because one child frame can hold several panes
    // and the step is meant for this one.
    activateChildFrame(view);
    view->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::activateNewerView()
{
    stepRecentView(true);
}

void CMainFrame::activateOlderView()
{
    stepRecentView(false);
}

// Returns false, with nothing moved, if either widget has no subwindow, both share one, or there
// is no MDI area. On success frameA ends up active.
bool CMainFrame::arrangeTwoChildFrames(QWidget *frameA, QWidget *frameB, bool vertical)
{
    QMdiSubWindow *a = subWindowOf(frameA);
    QMdiSubWindow *b = subWindowOf(frameB);
    if (!a || !b || a == b || !m_mdiArea)
        return false;
    // Minimised children are opened first, so the rectangles set below apply to their normal
    // state.
    for (QMdiSubWindow *sub : {a, b})
        if (sub->isMinimized())
            sub->showNormal();
    // A maximised child leaves the maximised state first.
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (sub->isMaximized())
            sub->showNormal();
    // A subwindow's geometry includes its frame: the border adds nothing.
    const STwoFrameRects r = arrangeTwoRects(m_mdiArea->viewport()->size(), QSize(0, 0), vertical);
    a->setGeometry(r.a);
    b->setGeometry(r.b);
    // The order matters: b is activated first and a last, which leaves a active and b as the one
    // used just before it.
    activateChildFrame(b);
    activateChildFrame(a);
    return true;
}

// Pairs the active child with the next one in the area's activation order, or with the previous
// document if it is the only child.
void CMainFrame::arrangeWithAlternate(bool vertical)
{
    if (!m_mdiArea)
        return;
    QMdiSubWindow *a = m_mdiArea->activeSubWindow();
    if (!a)
        return;
    const QList<QMdiSubWindow *> subs = m_mdiArea->subWindowList(m_mdiArea->activationOrder());
    QWidget *b = nullptr;
    if (subs.size() >= 2) {
        // The remainder wraps past the end: with three children and the active one at index 2, (2
        // + 1) % 3 gives index 0.
        b = subs[(subs.indexOf(a) + 1) % subs.size()];
    } else {
        // One child: the alternate file is opened beside it.
        const QString path = m_app ? m_app->previousDocument.path : QString();
        // Without a remembered document there is nothing to pair with. A path that is not empty
        // also proves that m_app is set for the calls below.
        if (path.isEmpty())
            return;
        auto *doc = qobject_cast<CZnDoc *>(m_app->openDocumentByPath(path, false));
        CDocManager *mgr = CDocManager::instance();
        // A failed open, a document of another class or a missing manager all end as a null view,
        // which subWindowOf() turns into a null b.
        CZnView *view = doc && mgr ? mgr->firstTextView(doc) : nullptr;
        b = subWindowOf(CTextViewHandle(view).widget());
    }
    // The document may be shown in the active child itself; then b equals a and nothing is
    // arranged.
    if (b && b != a)
        arrangeTwoChildFrames(a, b, vertical);
}

// Computes the new rectangle for the outer frame, title bar and borders included, and converts it
// to the inner rectangle that setGeometry() expects.
void CMainFrame::maximizeVertically()
{
    // The maximised state is left first, since the geometry read below is the starting point for
    // the new one.
    if (isMaximized())
        showNormal();
    QScreen *s = screen();
    if (!s)
        return;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    // The border is the gap between outer and inner rectangle on each side: an outer left of 100
    // and an inner left of 108 give 8. Without taking it off again, the window would grow by its
    // border at each call.
    const QMargins border(inner.left() - frame.left(),
                          inner.top() - frame.top(),
                          frame.right() - inner.right(),
                          frame.bottom() - inner.bottom());
    setGeometry(verticallyMaximized(frame, s->availableGeometry()).marginsRemoved(border));
}

void CMainFrame::arrangeMinimizedChildren()
{
    // Minimised children line up from the bottom left corner of the client
    // area, row above row when one row is full.
    const QRect area = m_mdiArea->viewport()->rect();
    // y is the bottom edge of the current row. QRect::bottom() is one less than top plus height,
    // hence the + 1: an area 600 high starts with y at 600.
    int x = 0, y = area.bottom() + 1, rowHeight = 0;
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized() || sub->isHidden())
            continue;
        const QSize size = sub->size();
        // With an area 500 wide and children of 200, the third would reach 600 and so starts a new
        // row, raised by the tallest child of the row below. The x > 0 test lets a child wider
        // than the area stay in a row of its own without leaving an empty row before it.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        // move() takes the top left corner, so the height is subtracted; children of different
        // heights line up at their bottom edges.
        sub->move(x, y - size.height());
        x += size.width();
    }
}

// With output going to the bar, this shows the bar and focuses its pane. Otherwise
// cycleOutputStep() decides from the number of output frames, the active one and the last one used
// whether to create a view, activate a frame or do nothing.
void CMainFrame::cycleOutput()
{
    if (!m_app)
        return;
    if (m_app->outputToBar()) {
        if (m_outputBar)
            m_outputBar->show();
        if (COutputBar *bar = m_app->outputBar(); bar && bar->pane())
            bar->pane()->setFocus(Qt::OtherFocusReason);
        return;
    }
    std::vector<QWidget *> frames;
    m_app->listOutputFrames(frames);
    // Accepts a frame itself or any widget inside it, because the last output view is a widget
    // that may lie deeper than its frame. Null or an unlisted widget gives -1.
    const auto indexOf = [&frames](QWidget *w) {
        for (size_t i = 0; i < frames.size(); ++i)
            if (w && (frames[i] == w || frames[i]->isAncestorOf(w)))
                return int(i);
        return -1;
    };
    QWidget *activeFrame = getActiveView();
    CZnDoc *activeDoc = textDocOf(activeTextViewOf(activeFrame));
    // The active frame counts only if its document is a console; from an ordinary text the index
    // is -1.
    const int activeIndex = activeDoc && activeDoc->isConsole ? indexOf(activeFrame) : -1;
    const SOutputCycleStep step =
        cycleOutputStep(false, int(frames.size()), activeIndex, indexOf(m_app->lastOutputView.data()));
    if (step.action == EOutputCycle::CreateView) {
        m_app->openOutputView(true, false);
        return;
    }
    if (step.action != EOutputCycle::Activate)
        return;
    QWidget *frame = frames[size_t(step.index)];
    activateChildFrame(frame);
    // Activating the frame does not choose among its panes, so the active pane is given the focus
    // explicitly.
    if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
        if (QWidget *pane = child->activePane())
            pane->setFocus(Qt::OtherFocusReason);
}

// Inserts clipboard text into the engine's command line as text, without sending it through the
// key handling, and then has the host show the result.
void CMainFrame::pasteIntoCommandLine()
{
    CViEngine *engine = m_app ? m_app->viEngine() : nullptr;
    const CViState *vi = viState(engine);
    // The line must hold at least one character; the clamp below needs an upper bound that is not
    // under its lower bound of 1.
    if (!vi || vi->mode != EViMode::CommandLine || vi->commandLine.isEmpty())
        return;
    QString text;
    if (!::getClipboardText(text) || text.isEmpty())
        return;
    // Literal characters at the caret: no unit of the text acts as a key.
    text = commandLinePasteText(text);
    // The lower bound keeps the line's first character in front of the pasted text: with ":wq" and
    // a caret of 0, "ab" goes in at 1. With the caret at 3 the line becomes ":wqab" and the caret
    // moves to 5.
    const int at = std::clamp(vi->commandLineCursor, 1, int(vi->commandLine.size()));
    QString line = vi->commandLine;
    line.insert(at, text);
    viCommandLineTextChanged(*engine, line, at + int(text.size()));
    if (ICommandLineHost *host = m_app->commandLineHost())
        host->showCommandLine(QString(), false);
}

void CMainFrame::toggleOutputBar()
{
    if (!m_outputBar)
        return;
    // The focus moves to the active view while the bar is still visible, so hiding the bar does
    // not leave the choice of the next focus widget to Qt.
    if (m_outputBar->isVisible())
        if (QWidget *view = activeViewWidget())
            view->setFocus(Qt::OtherFocusReason);
    m_outputBar->setVisible(!m_outputBar->isVisible());
}

namespace {

// The popup's offset from the left edge of the status bar; kCandidateMaxWidth is the limit handed
// to limitWidth().
constexpr int kCandidateLeft = 64;
constexpr int kCandidateMaxWidth = 480;

// The default type's display font; a face this machine lacks gives the
// monospace face with Japanese glyphs at the type's size.
QFont defaultTypeFont(CZnApp *app, const QWidget *screenOf)
{
    CTypeSettingsMgr *mgr = app ? app->getTypeSettingsMgr() : nullptr;
    STypeValues *ts = typeValuesOf(mgr ? mgr->typeSettings(QStringLiteral("Default")) : nullptr);
    QFont f = ts ? fontOfSpec(ts->font) : QFont();
    // The type's own pixel size wins. Otherwise 13 pixels at 96 dpi are scaled to the screen, with
    // the dpi taken as at least 72: 144 dpi gives 13 * 144 / 96 = 19 after integer division.
    const int px = ts && ts->font.pixelSize > 0 ? ts->font.pixelSize
                                                : std::max(8, 13 * std::max(72, screenOf->logicalDpiY()) / 96);
    if (!ts || ts->font.family.isEmpty() || !QFontInfo(f).exactMatch()) {
        f = QFont(QStringLiteral("Noto Sans Mono CJK JP"));
        f.setStyleHint(QFont::Monospace);
    }
    // Set after the face is settled, because the fallback replaces the whole font and would lose a
    // size set earlier.
    f.setPixelSize(px);
    return f;
}

}  // namespace

// Replaces an open completion popup or an earlier candidate list, then fills, measures and places
// the popup, in that order, as its position depends on the measured height.
void CMainFrame::showCandidatePopup(const std::vector<std::array<QString, 3>> &candidates)
{
    if (m_app)
        m_app->closeCompletionPopup();
    CPopupWnd *p = CPopupWnd::createInstance(this);
    if (p->isShown())
        p->hidePopup();
    // The popup keeps the callback, so it holds a guarded pointer and does nothing once the frame
    // is gone.
    QPointer<CMainFrame> self(this);
    p->setOwner(this, [self](char16_t ch) {
        if (!self)
            return;
        SFrameMessage m(EFrameMsg::SymbolJump);
        m.wParam = ch;
        self->sendMessage(m);
    });
    QStringList lines;
    // Three columns separated by tabs. The arg() call with all three strings replaces the markers
    // in one pass, so a percent sign inside a candidate is not taken for a marker.
    for (const std::array<QString, 3> &c : candidates)
        lines << QStringLiteral("%1\t%2\t%3").arg(c[0], c[1], c[2]);
    p->setCandidates(lines, defaultTypeFont(m_app, this), 0, 0);
    const QSize size = p->limitWidth(kCandidateMaxWidth);
    const QPoint statusTopLeft =
        m_statusBar ? m_statusBar->mapToGlobal(QPoint(0, 0)) : mapToGlobal(rect().bottomLeft());
    // The popup's bottom edge meets the top of the status bar: a bar at y 900 and a popup 200 high
    // give a top of 700. Without a status bar the frame's bottom left corner is the base.
    p->showPopup(statusTopLeft + QPoint(kCandidateLeft, -size.height()));
}

// True only if a visible popup owned by this frame was hidden; a popup that belongs to a view is
// left alone and gives false.
bool CMainFrame::closeCandidatePopup()
{
    CPopupWnd *p = CPopupWnd::instance();
    if (!p || p->owner() != this || !p->isShown())
        return false;
    p->hidePopup();
    return true;
}

void CMainFrame::onSymbolJump(char16_t ch)
{
    // Only for the frame's own popup: a view's picks go to the view.
    CPopupWnd *p = CPopupWnd::instance();
    CViEngine *vi = m_app ? m_app->viEngine() : nullptr;
    if (!p || p->owner() != this || !vi)
        return;
    // The engine gets both the key and the text of the selected row.
    viSymbolJumpKey(*vi, ch, p->getSelectedText());
}

// Takes an entry from the edit-position history, finds or opens its document and puts the cursor
// there. An empty history, an entry without a positive line or a document without a text view
// leaves the views as they are.
void CMainFrame::stepEditPosition(bool back)
{
    SMarkEntry *e = back ? positionHistoryBack() : positionHistoryForward();
    CDocManager *mgr = CDocManager::instance();
    if (!e || e->pos.line <= 0 || !mgr)
        return;
    CZnDoc *doc = nullptr;
    // An entry matches by its engine, which also finds a document that has no path, or by its file
    // path, which still works when the document has been opened again with another engine.
    for (CZnDoc *d : mgr->documents())
        if ((e->engine && d->engine() == e->engine) || (!e->path.isEmpty() && isSameFilePath(d->pathName(), e->path)))
            doc = d;
    if (!doc && !e->path.isEmpty() && m_app)
        doc = qobject_cast<CZnDoc *>(m_app->openDocumentByPath(e->path, false));
    const CTextViewHandle view = doc ? mgr->firstTextView(doc) : nullptr;
    if (!view || !view.lineMgr())
        return;
    activateChildFrame(view.widget());
    view.widget()->setFocus(Qt::OtherFocusReason);
    // The stored position is converted for this view first, since the cursor is moved in layout
    // coordinates.
    view.moveCursorTo(view.toLayout(e->pos));
    view.ensureCursorVisible();
}

// Fills the frame's command map with a handler for each id and, for some, an update handler that
// sets check mark and enabled state. The handlers read bars, application and settings when they
// run, not when they are registered, which is why they test them for null themselves.
void CMainFrame::buildWindowCommands()
{
    CCommandMap &m = commandMap();
    // Bars.
    m.on(ID_VIEW_OUTLINE_BAR, [this] {
        if (m_outlineBar)
            m_outlineBar->setVisible(!m_outlineBar->isVisible());
    });
    m.onUpdate(ID_VIEW_OUTLINE_BAR, [this](SCmdUIState &s) { s.setCheck(m_outlineBar && m_outlineBar->isVisible()); });
    m.on(ID_VIEW_OUTPUT_BAR, [this] { toggleOutputBar(); });
    m.onUpdate(ID_VIEW_OUTPUT_BAR, [this](SCmdUIState &s) {
        s.setCheck(m_outputBar && m_outputBar->isVisible());
        // The toggle is offered only while the setting sends output to the bar.
        s.enable(globals() && globals()->bools[GB::outputViewOrBar]);
    });
    m.on(ID_VIEW_MDI_TABS, [this] { setTabBarVisible(!m_tabBarVisible); });
    m.onUpdate(ID_VIEW_MDI_TABS, [this](SCmdUIState &s) { s.setCheck(m_tabBarVisible); });

    // The development environment does not exist here: the command is kept
    // for its state only.
    m.on(ID_OPEN_IN_DEVSTUDIO, [] {});
    // Enabled only for an active text document that has a path.
    m.onUpdate(ID_OPEN_IN_DEVSTUDIO, [this](SCmdUIState &s) {
        CZnDoc *doc = textDocOf(activeTextViewOf(getActiveView()));
        s.enable(doc && !doc->pathName().isEmpty());
    });

    // Child windows.
    m.on(ID_NEWER_FREQUENT_WINDOW, [this] { activateNewerView(); });
    m.on(ID_OLDER_FREQUENT_WINDOW, [this] { activateOlderView(); });
    m.on(ID_WINDOW_MAXIMIZE_VERTICAL, [this] { maximizeVertically(); });
    m.on(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
    m.on(ID_WINDOW_TILE, [this] { m_mdiArea->tileSubWindows(); });
    m.on(ID_WINDOW_ARRANGE_ICONS, [this] { arrangeMinimizedChildren(); });
    m.on(ID_TILE_TWO_SIDE_BY_SIDE, [this] { arrangeWithAlternate(false); });
    m.on(ID_TILE_TWO_STACKED, [this] { arrangeWithAlternate(true); });
    // Both stay enabled even with no child open; arrangeWithAlternate() handles the cases of no
    // child and one child itself.
    for (int id : {ID_TILE_TWO_SIDE_BY_SIDE, ID_TILE_TWO_STACKED})
        m.onUpdate(id, [](SCmdUIState &s) { s.enable(true); });
    m.on(ID_WINDOW_CLOSE_ALL, [this] {
        if (m_app)
            m_app->closeAllDocuments(false);
    });
    m.on(ID_WINDOW_CLOSE, [this] {
        // close() sends a close event, so the child can still refuse to close.
        if (QMdiSubWindow *sub = m_mdiArea ? m_mdiArea->activeSubWindow() : nullptr)
            sub->close();
    });
    m.on(ID_CLOSE_MAIN_WINDOW, [this] { close(); });
    m.on(ID_NEXT_WINDOW_ALT, [this] { m_mdiArea->activateNextSubWindow(); });
    m.on(ID_PREV_WINDOW_ALT, [this] { m_mdiArea->activatePreviousSubWindow(); });
    m.on(ID_NEXT_MDI_TAB, [this] {
        if (m_mdiTabs)
            m_mdiTabs->activateNextTab();
    });
    m.on(ID_PREV_MDI_TAB, [this] {
        if (m_mdiTabs)
            m_mdiTabs->activatePreviousTab();
    });
    m.on(ID_APP_NEW_INSTANCE, [] {
        const QString program = QCoreApplication::applicationFilePath();
        // Asks before a program is started; on refusal the histories are not synced either.
        if (!effectAllowed(EEffect::Program, program))
            return;
        // The new instance reads the histories written later than their commands.
        CProfileStore::instance().sync();
        // Detached, so the new instance goes on running after this one ends.
        QProcess::startDetached(program, {QStringLiteral("-mi")});
    });
    m.on(ID_ALWAYS_ON_TOP, [this] {
        if (CGlobalValues *g = globals()) {
            g->bools[GB::wndTopMoset] = !g->bools[GB::wndTopMoset];
            applyTopmost();
        }
    });
    m.onUpdate(ID_ALWAYS_ON_TOP, [](SCmdUIState &s) { s.setCheck(globals() && globals()->bools[GB::wndTopMoset]); });

    // Output.
    m.on(ID_VIEW_OUTPUT, [this] { cycleOutput(); });
    // Changes and saves the setting only; the bar itself appears with the output command or the
    // bar toggle.
    m.on(ID_OUTPUT_BAR_ENABLE, [] {
        if (CGlobalValues *g = globals()) {
            g->bools[GB::outputViewOrBar] = true;
            g->saveToRegistry();
        }
    });
    m.onUpdate(ID_OUTPUT_BAR_ENABLE,
               [](SCmdUIState &s) { s.setCheck(globals() && globals()->bools[GB::outputViewOrBar]); });
    m.on(ID_OUTPUT_VIEW_ENABLE, [this] {
        // The bar is hidden here because its own toggle is disabled once the setting is off.
        if (m_outputBar)
            m_outputBar->hide();
        if (CGlobalValues *g = globals()) {
            g->bools[GB::outputViewOrBar] = false;
            g->saveToRegistry();
        }
    });
    // Missing global values count as output to a view, so this item is then the checked one.
    m.onUpdate(ID_OUTPUT_VIEW_ENABLE,
               [](SCmdUIState &s) { s.setCheck(!(globals() && globals()->bools[GB::outputViewOrBar])); });
    m.on(ID_NEW_OUTPUT_VIEW, [this] {
        if (m_app && !m_app->outputToBar())
            m_app->openOutputView(true, false);
    });
    m.onUpdate(ID_NEW_OUTPUT_VIEW,
               [](SCmdUIState &s) { s.enable(!(globals() && globals()->bools[GB::outputViewOrBar])); });

    // The key interpreter's keys that reach the frame.
    const auto host = [this] { return m_app ? m_app->commandLineHost() : nullptr; };
    // Gives the host only while it is in command-line mode, so the editing keys do nothing in the
    // other modes.
    const auto inCommandLine = [host] {
        ICommandLineHost *h = host();
        return h && h->mode() == EViMode::CommandLine ? h : nullptr;
    };
    // Each handler copies its table row, passes the key to the host and has the line shown again.
    for (const SExKey &k : kExKeys)
        m.on(k.id, [inCommandLine, k] {
            if (ICommandLineHost *h = inCommandLine()) {
                h->commandLineKeyDown(k.vk, k.modifiers);
                h->showCommandLine(QString(), false);
            }
        });
    m.on(ID_EX_BACKSPACE, [inCommandLine] {
        if (ICommandLineHost *h = inCommandLine())
            h->processKey(u'\b', 1);
    });
    // Unlike backspace, Enter and Esc go to the host in whatever mode it is.
    m.on(ID_NEWLINE, [host] {
        if (ICommandLineHost *h = host())
            h->processKey(u'\n', 1);
    });
    m.on(ID_ESCAPE, [host] {
        if (ICommandLineHost *h = host())
            h->processKey(u'\x1b', 1);
    });
    m.on(ID_EX_PASTE, [this] { pasteIntoCommandLine(); });
    for (int id : {ID_COMPLETE_BACKWARD, ID_COMPLETE_UNTYPED})
        m.on(id, [this, inCommandLine] {
            ICommandLineHost *h = inCommandLine();
            // A host can only have come from m_app, so m_app needs no test of its own here.
            if (!h || !m_app->viEngine())
                return;
            viCompleteCommandLine(*m_app->viEngine());
            h->showCommandLine(QString(), false);
        });
    m.on(ID_COUNT_ENTRY, [this] {
        CViState *vi = viState(m_app ? m_app->viEngine() : nullptr);
        // A count can start only outside the command line and with no keys pending, so a
        // half-typed command is not disturbed.
        if (vi && vi->mode != EViMode::CommandLine && vi->pendingKeys.isEmpty())
            vi->countEntry = true;
    });
    m.on(ID_INSERT_CONTROL_CODE, [this] {
        CViState *vi = viState(m_app ? m_app->viEngine() : nullptr);
        // Marks the next key as literal, only in the two modes that take typed text and only with
        // a text view active.
        if (vi && activeTextViewOf(getActiveView())
            && (vi->mode == EViMode::Insert || vi->mode == EViMode::CommandLine))
            vi->literalNext = true;
    });

    // The edit-position history.
    m.on(ID_PREV_EDIT_POSITION, [this] { stepEditPosition(true); });
    m.on(ID_NEXT_EDIT_POSITION, [this] { stepEditPosition(false); });

    // Copy has nothing to do at the frame but stays enabled.
    m.on(ID_EDIT_COPY, [] {});
    m.onUpdate(ID_EDIT_COPY, [](SCmdUIState &s) { s.enable(true); });
}
