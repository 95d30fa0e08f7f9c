/*
 * Compares two open documents line by line and keeps their views linked, aligned and scrolled
 * together until the comparison ends. A comparison starts from a path, a document or the dialog;
 * every route goes through compareWithDocument, which ends older comparisons, has the engine build
 * the match list, links the two views and pads them with spacer lines. From then on one layout
 * line number means the same row in both views, and stepping, block copying and jumping rely on
 * that. The state is spread over the views' linkedView, the documents' compareDoc and the match
 * list held by an engine, and endCompare takes all of it down. Windows and the output are reached
 * through the installed host, so installComparison has to run first.
 */
#include "compare/ui/compare.h"
#include "compare/ui/compareglobals.h"
#include "compare/ui/comparehost.h"
#include "edit/editglobals.h"
#include "frame/cmdregistry.h"

#include "edit/exregistry.h"
#include "edit/vistate.h"
#include "engine/enginediff.h"
#include "engine/engineedit.h"
#include "engine/engineside.h"
#include "settings/cmdids_search.h"
#include "settings/typevalues.h"
#include "engine/appnotices.h"
#include "search/linediff.h"
#include "search/ui/diffdlg.h"
#include "document/docui.h"
#include "document/docenv.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// Not owned here. Null until installComparison is called, so users of the host test it first.
ICompareHost *g_host = nullptr;

// The order matters: the values are compared as ranges. SrcLeft to SrcBottom (1 to 4) place two
// frames, and of these the ones up to SrcRight (2) lie side by side. SrcLeft and SrcTop put the
// starting document's frame first.
enum EDiffViewPosition { OnlySrc = 0, SrcLeft, SrcRight, SrcTop, SrcBottom, TwoPane };

// Accepts null and passes it on, so a partner that is gone needs no test at the call.
ICompareWindow *frameOf(IComparePane *pane)
{
    return pane ? pane->compareWindow() : nullptr;
}

// The frame's widget sits directly inside its MDI subwindow. The result is null when the parent is
// missing or of another type, and callers test for that; f itself must not be null.
QMdiSubWindow *subWindowOf(ICompareWindow *f)
{
    return qobject_cast<QMdiSubWindow *>(f->windowWidget()->parentWidget());
}

// Reports a refusal twice: in the caller's message, if it gave one, and through the document UI at
// once.
void refuse(const QString &text, QString *message)
{
    if (message)
        *message = text;
    docUi().message(text);
}

// Copies the linked match list into a vector for the layout code. The nodes stay with their owner,
// and a null list gives an empty vector.
std::vector<SViewMatchRun> runsOf(const SDiffMatch *m)
{
    std::vector<SViewMatchRun> v;
    for (; m; m = m->next)
        v.push_back(SViewMatchRun{m->line1, m->line2, m->count});
    return v;
}

// The pane whose engine holds the match list comes first.
void align(IComparePane *a, IComparePane *b)
{
    // The line1 and line2 of a match follow the engine that holds the list, so the panes and their
    // engines are swapped together when only the second one has it. Without the swap the runs
    // would be applied to the wrong sides. If neither has a list the order stays and the runs are
    // empty.
    const CEngineDiff *ea = &engineDiff(*a->document()->engine()), *eb = &engineDiff(*b->document()->engine());
    if (!ea->diffMatchList() && eb->diffMatchList())
        std::swap(a, b), std::swap(ea, eb);
    CViewLineMgr *ma = a->textView()->lineMgr(), *mb = b->textView()->lineMgr();
    if (!ma || !mb)
        return;
    const CEngineLines *la = a->document()->engineLines(), *lb = b->document()->engineLines();
    // The line ranges are half open and count from 1: a text of 10 lines is passed as 1 and 11.
    linkAndAlignLayoutLines(
        0, ma, 1, la->lineCount() + 1, mb, 1, lb->lineCount() + 1, runsOf(ea->diffMatchList()), true, false);
    // Spacer lines can change the number of layout lines on either side, so both scroll bars are
    // worked out again.
    for (IComparePane *p : {a, b}) {
        CZnView *v = p->textView();
        v->viewCore().updateScrollBars();
        v->redraw();
    }
}

// Places the two frames side by side or one above the other.
void arrangeTwoChildFrames(ICompareWindow *first, ICompareWindow *second, bool sideBySide)
{
    QMdiSubWindow *s1 = subWindowOf(first);
    QMdiSubWindow *s2 = subWindowOf(second);
    if (!s1 || !s2 || !s1->mdiArea())
        return;
    const QSize area = s1->mdiArea()->viewport()->size();
    // The geometry set below is meant for a normal window, so both leave the maximised or
    // minimised state first.
    for (QMdiSubWindow *s : {s1, s2})
        s->showNormal();
    // The second frame takes what the halving leaves: a width of 801 gives 400 and 401, with no
    // column of pixels left bare.
    if (sideBySide) {
        s1->setGeometry(0, 0, area.width() / 2, area.height());
        s2->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
    } else {
        s1->setGeometry(0, 0, area.width(), area.height() / 2);
        s2->setGeometry(0, area.height() / 2, area.width(), area.height() - area.height() / 2);
    }
    // Both in front of the other windows (the output's, which the listing
    // brought forward, among them).
    s2->raise();
    s1->raise();
}

// With two panes, links both views to each other; with b null, unlinks a alone. Ending a
// comparison therefore calls it once for each pane that is left.
void link(IComparePane *a, IComparePane *b)
{
    a->textView()->linkedView = b ? b->textView() : nullptr;
    if (b)
        b->textView()->linkedView = a->textView();
    for (IComparePane *p : {a, b}) {
        if (!p)
            continue;
        p->textView()->setComparing(b != nullptr);
        CViewLineMgr *m = p->textView()->lineMgr();
        if (!m)
            continue;
        // An edit compares again ("editAtDiff" reDiff) and lines up both.
        m->reDiff = editAtDiffValue() == 1;
        if (b) {
            // The handler keeps a bare pointer to the pane, so a guarded pointer to its widget
            // tells whether the pane still exists. The partner is looked up on each call instead
            // of being kept, because it may be gone or replaced by then.
            QPointer<QWidget> alive(p->paneWidget());
            m->reDiffHandler = [alive, self = p](CViewLineMgr &) {
                IComparePane *other = alive ? partnerPane(self) : nullptr;
                if (!alive || !other)
                    return;
                // The document that holds the match list stays the one that compares. This pane's
                // document does it when it has the list or when neither has one; the other does it
                // only when it alone has the list.
                CZnDoc *d = self->document();
                if (engineDiff(*d->engine()).diffMatchList()
                    || !engineDiff(*other->document()->engine()).diffMatchList())
                    d->compareWith(other->document(), false);
                else
                    other->document()->compareWith(d, false);
                align(self, other);
            };
        } else {
            m->reDiffHandler = nullptr;
        }
    }
}

}  // namespace

// Stores the pointer without taking ownership: the host must outlive its use here, or be replaced
// by null.
void installComparison(ICompareHost *host)
{
    g_host = host;
}

ICompareHost *compareHost()
{
    return g_host;
}

// A pane counts as compared only when its view is linked and its document names a compared
// document. The partner is then found by climbing from the linked view through its parent widgets
// to the first one that is a pane. Most functions here use this as their test for a running
// comparison, so clearing either link makes them do nothing.
IComparePane *partnerPane(IComparePane *pane)
{
    if (!pane || !pane->textView()->linkedView || !pane->document() || !pane->document()->compareDoc)
        return nullptr;
    CZnView *other = pane->textView()->linkedView;
    for (QWidget *w = other; w; w = w->parentWidget())
        if (auto *p = dynamic_cast<IComparePane *>(w))
            return p;
    return nullptr;
}

// Does nothing for a pane that is not being compared.
void alignComparedPanes(IComparePane *pane)
{
    if (IComparePane *other = partnerPane(pane))
        align(pane, other);
}

// Takes a comparison down from either side, and does nothing when there is none. The partner is
// looked up first, since the steps below remove the very links that lead to it.
void endCompare(IComparePane *pane)
{
    IComparePane *other = partnerPane(pane);
    if (!other)
        return;
    // The documents are noted now because the panes may disappear when the two-pane layout is
    // cleared.
    CZnDoc *a = pane->document(), *b = other->document();
    // Both documents are cleaned, whichever of them held the match list.
    for (CZnDoc *d : {a, b}) {
        d->engineEdit()->clearDiffMarkBits();
        CEngineDiff &diff = engineDiff(*d->engine());
        diff.clearDiffCharRanges();
        diff.freeDiffMatches();
    }
    // The two-pane layout takes its partner column's panes with it.
    const QPointer<QWidget> paneThere(pane->paneWidget()), otherThere(other->paneWidget());
    ICompareWindow *fa = frameOf(pane), *fb = frameOf(other);
    if (fa && fa == fb && fa->isComparing())
        fa->clearDiffLayout();
    // A pane whose widget went with the layout becomes null here, and the loops below skip it.
    IComparePane *const left[] = {paneThere ? pane : nullptr, otherThere ? other : nullptr};
    for (IComparePane *p : left)
        if (p)
            link(p, nullptr);
    // Covers every window of both documents, not just the two that were compared. The maximised
    // flag is reset after use, so that a later end does not maximise the window again.
    if (ICompareHost *host = compareHost())
        for (CZnDoc *d : {a, b})
            for (ICompareWindow *f : host->windowsOf(d)) {
                f->setDiffMark(false);
                if (f->wasMaximizedBeforeCompare())
                    if (QMdiSubWindow *sub = subWindowOf(f))
                        sub->showMaximized();
                f->setMaximizedBeforeCompare(false);
            }
    // Cleared only where it still names the other document, so that a link to a third one
    // survives.
    if (a->compareDoc == b)
        a->compareDoc = nullptr;
    if (b->compareDoc == a)
        b->compareDoc = nullptr;
    for (IComparePane *p : left) {
        if (!p)
            continue;
        if (CViewLineMgr *m = p->textView()->lineMgr()) {
            // The spacer lines go; the cursor stays on its text.
            CViewCore &core = p->textView()->viewCore();
            const STextPos at = m->toLogical(core.getCursorPos());
            core.cancelSelection();
            m->partner = nullptr;
            m->rebuild(true, -2, true, true);
            core.setCursorPos(m->toLayout(at));
        }
        p->textView()->viewCore().updateScrollBars();
        p->textView()->redraw();
        if (ICompareWindow *f = frameOf(p)) {
            f->syncOverviewColumn();
            f->repaintOverview();
        }
    }
}

// Ends the comparisons in which the given documents take part, one pane at a time.
void endAllComparisons(const std::vector<CZnDoc *> &docs)
{
    ICompareHost *host = compareHost();
    if (!host)
        return;
    // Ending a comparison changes the windows' panes: look again after each.
    const auto comparedPane = [host](CZnDoc *d) -> IComparePane * {
        for (ICompareWindow *f : host->windowsOf(d))
            for (int r = 0; r < f->rowCount(); ++r)
                for (int c = 0; c < f->columnCount(); ++c)
                    if (IComparePane *p = f->viewAt(r, c); p && partnerPane(p))
                        return p;
        return nullptr;
    };
    // The limit of 64 rounds for a document makes the loop end even if some pane still reports a
    // partner after endCompare.
    for (CZnDoc *d : docs)
        for (int guard = 0; guard < 64; ++guard) {
            IComparePane *pane = comparedPane(d);
            if (!pane)
                break;
            endCompare(pane);
        }
}

// Starts a comparison between the pane's document and d. It returns false when it is refused,
// declined or lacks a window; only the refusals that go through refuse() set the message here. The
// pane passed in may not survive the steps below, so the panes are fetched again from their
// frames.
bool compareWithDocument(IComparePane *pane, CZnDoc *d, bool output, QString *message)
{
    if (!pane || !d)
        return false;
    if (!d->engine()) {
        refuse(QStringLiteral("通常ビュー以外との文書比較は出来ません。"), message);
        return false;
    }
    if (d == pane->document()) {
        refuse(QStringLiteral("自分自身との文書比較は出来ません。\r\n（って言うか、意味がありません）"), message);
        return false;
    }
    ICompareHost *host = compareHost();
    ICompareWindow *mine = frameOf(pane);
    if (!host || !mine)
        return false;
    // Uses the first window that already shows d and opens a new one only when there is none.
    const std::vector<ICompareWindow *> frames = host->windowsOf(d);
    ICompareWindow *theirs = frames.empty() ? host->newWindowOf(d) : frames.front();
    if (!theirs || !theirs->viewAt(0, 0))
        return false;
    // Either side may still belong to another comparison. Both are ended before the split is
    // checked, so the partner column of a two-pane layout is not taken for a split made by the
    // user.
    endCompare(pane);
    endCompare(theirs->viewAt(0, 0));
    for (ICompareWindow *f : {mine, theirs}) {
        if (f->rowCount() > 1 || f->columnCount() > 1) {
            // Each split frame asks for itself. Answering anything but Yes gives up the new
            // comparison; the earlier ones have already ended by then.
            const EDocAnswer a = docUi().ask(
                QStringLiteral("画面分割状態では diff を実行できません。\r\n分割解除し、diff を行いますか？"));
            if (a != EDocAnswer::Yes)
                return false;
            // Rows and columns go from the end, so the pane at 0, 0 remains and the indexes of the
            // others do not shift.
            while (f->rowCount() > 1)
                f->deleteRow(f->rowCount() - 1);
            while (f->columnCount() > 1)
                f->deleteColumn(f->columnCount() - 1);
        }
    }
    // A maximised frame is maximised again when the comparison ends (the
    // two-pane layout keeps it as it is). Windows show maximised when the
    // active one does: a frame in the back counts as maximised then too.
    if (QMdiSubWindow *sub = subWindowOf(mine)) {
        QMdiSubWindow *front = sub->mdiArea() ? sub->mdiArea()->activeSubWindow() : nullptr;
        mine->setMaximizedBeforeCompare(diffViewPositionSetting() != TwoPane
                                        && (sub->isMaximized() || (front && front->isMaximized())));
    }
    // Removing rows or columns may have destroyed the pane that was passed in, so the one now at
    // 0, 0 takes its place.
    pane = mine->viewAt(0, 0);
    pane->document()->compareWith(d, output, message);
    IComparePane *other = theirs->viewAt(0, 0);
    // In the two-pane layout d's pane takes column 0 and the starting document moves to column 1
    // of the same frame, so both variables are set again. OnlySrc reaches the default branch and
    // moves no window.
    switch (diffViewPositionSetting()) {
    case TwoPane:
        mine->openDiffPartnerColumn(d, mine->windowWidget()->width());
        other = mine->viewAt(0, 0);
        pane = mine->viewAt(0, 1);
        break;
    case SrcLeft:
        arrangeTwoChildFrames(mine, theirs, true);
        break;
    case SrcRight:
        arrangeTwoChildFrames(theirs, mine, true);
        break;
    case SrcTop:
        arrangeTwoChildFrames(mine, theirs, false);
        break;
    case SrcBottom:
        arrangeTwoChildFrames(theirs, mine, false);
        break;
    default:
        break;
    }
    if (!pane || !other)
        return false;
    link(pane, other);
    // A table view's partner gets its table blocks measured afresh.
    if (const STypeValues *ts = typeValuesOf(pane->textView()->getTypeSettings()); ts && ts->bools[TB::ViewCSVMode])
        d->rebuildFolds(false);
    align(pane, other);
    mine->showComparisonOverview();
    theirs->showComparisonOverview();
    host->activateDocument(pane->document());
    // Activation may maximise the frame again: the placement comes last.
    const int position = diffViewPositionSetting();
    // SrcRight (2) puts the partner's frame first and lies side by side; SrcTop (3) puts the
    // starting frame first and stacks them. When both documents share one frame there is nothing
    // to place.
    if (position >= SrcLeft && position <= SrcBottom && theirs != mine) {
        const bool first = position == SrcLeft || position == SrcTop;
        arrangeTwoChildFrames(first ? mine : theirs, first ? theirs : mine, position <= SrcRight);
    }
    for (ICompareWindow *f : {mine, theirs})
        f->setDiffMark(true);
    // The starting pane's cursor is brought into view first; the partner's scroll position and
    // caret are then synced from it.
    pane->textView()->ensureCursorVisible();
    pane->textView()->syncLinkedScroll();
    pane->textView()->syncLinkedCarets();
    pane->paneWidget()->setFocus();
    return true;
}

// Finds or opens the file and hands it to compareWithDocument. The path may also name a directory,
// which stands for the file in it with the same name as the pane's document.
bool compareWithPath(IComparePane *pane, const QString &path, bool output, QString *message)
{
    if (path.isEmpty()) {
        refuse(QStringLiteral("比較相手文書を指定してください。"), message);
        return false;
    }
    ICompareHost *host = compareHost();
    if (!host || !pane)
        return false;
    auto remember = [](const QString &target) {
        lastCompareTarget().path = target;
        lastCompareTarget().fileName = QFileInfo(target).fileName();
    };
    // Open documents are searched before the disk, so one whose file no longer exists can still be
    // compared.
    if (CZnDoc *open = host->findOpenDocument(path)) {
        remember(path);
        return compareWithDocument(pane, open, output, message);
    }
    QString p = path;
    // Drops trailing slashes but keeps a path of one character: "/tmp//" becomes "/tmp", while "/"
    // stays.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const QFileInfo fi(p);
    if (!fi.exists()) {
        refuse(QStringLiteral("存在しないファイル／ディレクトリです。"), message);
        return false;
    }
    if (fi.isDir()) {
        const QString own = pane->document()->pathName();
        if (own.isEmpty()) {
            refuse(QStringLiteral("このドキュメントはファイル名を持っていません。"), message);
            return false;
        }
        // With the document /a/x.txt and the target /b, the file compared is /b/x.txt.
        p = QDir(p).filePath(QFileInfo(own).fileName());
        if (!QFileInfo(p).isFile()) {
            refuse(QStringLiteral("指定ディレクトリに同名ファイルが存在しません。"), message);
            return false;
        }
        // The path has changed since the first search, so the open documents are searched again
        // before the file is opened.
        if (CZnDoc *open = host->findOpenDocument(p)) {
            remember(p);
            return compareWithDocument(pane, open, output, message);
        }
    }
    // Opening a document may close the pane's widget; the guarded pointer shows whether the pane
    // can still be used.
    QPointer<QWidget> keep(pane->paneWidget());
    CZnDoc *d = host->openDocument(p);
    if (!d) {
        refuse(QStringLiteral("'%1' をオープンできませんでした。").arg(p), message);
        return false;
    }
    if (!keep || !compareWithDocument(pane, d, output, message))
        return false;
    // A newly opened file is remembered only after the comparison worked, and by the file's own
    // path even when a directory was given.
    remember(p);
    return true;
}

// Compares from the first window of a. Naming a or b as leftOrTop overrides which frame comes
// first, while the setting still decides between side by side and stacked; with another value the
// placement stays as compareWithDocument made it.
bool compareDocuments(CZnDoc *a, CZnDoc *b, bool output, CZnDoc *leftOrTop)
{
    ICompareHost *host = compareHost();
    if (!host || !a || !b)
        return false;
    const std::vector<ICompareWindow *> frames = host->windowsOf(a);
    if (frames.empty() || !frames.front()->viewAt(0, 0))
        return false;
    if (!compareWithDocument(frames.front()->viewAt(0, 0), b, output))
        return false;
    const int position = diffViewPositionSetting();
    // The windows are looked up afresh, because starting the comparison may have opened one.
    const std::vector<ICompareWindow *> fa = host->windowsOf(a), fb = host->windowsOf(b);
    if ((leftOrTop == a || leftOrTop == b) && position >= SrcLeft && position <= SrcBottom && !fa.empty() && !fb.empty()
        && fa.front() != fb.front()) {
        const bool aFirst = leftOrTop == a;
        arrangeTwoChildFrames(aFirst ? fa.front() : fb.front(), aFirst ? fb.front() : fa.front(), position <= SrcRight);
    }
    return true;
}

namespace {

// Layout lines of the current difference block: spacer lines and lines
// whose document line carries mark 1 or 2.
bool inDiffBlock(CZnView *v, int n)
{
    CViewLineMgr *m = v->lineMgr();
    const int logical = m->logicalLineOf(n);
    if (logical <= 0)
        return true;
    // The mask keeps the two low bits of the mark, so other bits do not make a line count as
    // different.
    return (v->getEngineText()->getLineDiffMark(logical) & 3) != 0;
}

void stepToDifference(IComparePane *pane, bool forward)
{
    CZnView *v = pane->textView();
    CViewLineMgr *m = v->lineMgr();
    if (!m || !partnerPane(pane))
        return;
    CViewCore &core = v->viewCore();
    core.cancelSelection();
    const int count = m->lineCount();
    int n = core.getCursorPos().line;
    if (forward) {
        if (n >= count)
            return;
        // First leaves the block the cursor is in, then passes over the equal lines up to the next
        // block.
        while (n <= count && inDiffBlock(v, n))
            ++n;
        while (n <= count && !inDiffBlock(v, n))
            ++n;
        if (n > count)
            return;
    } else {
        if (n <= 1)
            return;
        --n;
        while (n >= 1 && !inDiffBlock(v, n))
            --n;
        // Looks at the line above before moving, so the cursor ends on the block's first line and
        // not above it.
        while (n > 1 && inDiffBlock(v, n - 1))
            --n;
        if (n < 1)
            return;
    }
    core.setCursorPos(SLayoutPos(n, 0));
    v->ensureCursorVisible();
    v->redraw();
    v->syncLinkedScroll();
    v->syncLinkedCarets();
}

// A block of differing lines seen from one view: document lines
// [firstLine, endLine) and layout lines [firstLayout, endLayout).
struct SDiffBlock {
    // When firstLine equals endLine the block holds no text, and the number tells before which
    // line text would go in.
    int firstLine = 0, endLine = 0;
    int firstLayout = 0, endLayout = 0;
};

// Whether layout line n is a spacer line or shows a line with mark 1 or 2;
// the line after the last one never is.
bool blockLine(CZnView *v, int n)
{
    CViewLineMgr *m = v->lineMgr();
    // Line numbers outside the layout are simply not block lines, so callers may step past either
    // end.
    if (!m || n < 1 || n > m->lineCount())
        return false;
    const int logical = m->logicalLineOf(n);
    if (logical > v->getEngineLines()->lineCount())
        return false;
    return inDiffBlock(v, n);
}

// The run of block lines around layout line n; false when n is not one.
bool findDiffBlock(CZnView *v, int n, SDiffBlock &b)
{
    // On false b is left untouched; facingBlock counts on that when it fills in an empty block.
    if (!blockLine(v, n))
        return false;
    CViewLineMgr *m = v->lineMgr();
    b.firstLayout = n;
    while (b.firstLayout > 1 && blockLine(v, b.firstLayout - 1))
        --b.firstLayout;
    b.endLayout = n + 1;
    // Needs no test for the last line, as blockLine refuses the lines after it.
    while (blockLine(v, b.endLayout))
        ++b.endLayout;
    b.firstLine = b.endLine = 0;
    // Spacers add no document lines, and a document line shown on several layout lines counts
    // once. Layout lines showing a spacer, 8, 8 and 9 give firstLine 8 and endLine 10.
    for (int i = b.firstLayout; i < b.endLayout; ++i) {
        const int logical = m->logicalLineOf(i);
        if (logical <= 0)
            continue;
        if (!b.firstLine)
            b.firstLine = logical;
        b.endLine = logical + 1;
    }
    if (!b.firstLine) {
        // Only spacer lines: the block sits before the next text line.
        int i = b.endLayout;
        while (i <= m->lineCount() && m->logicalLineOf(i) <= 0)
            ++i;
        // The number is capped at one past the last line, which stands for the end of the text.
        b.firstLine = b.endLine = i <= m->lineCount()
                                      ? std::min(m->logicalLineOf(i), v->getEngineLines()->lineCount() + 1)
                                      : v->getEngineLines()->lineCount() + 1;
    }
    return true;
}

// The block of `other` facing layout line n of an aligned view; an empty
// block before the facing text line when `other` has none there.
SDiffBlock facingBlock(CZnView *other, int n)
{
    SDiffBlock b;
    // Aligned views share their layout line numbers, so a line number from one view can be looked
    // up directly in the other.
    if (findDiffBlock(other, n, b))
        return b;
    CViewLineMgr *m = other->lineMgr();
    const int count = other->getEngineLines()->lineCount();
    int i = n;
    while (i <= m->lineCount() && m->logicalLineOf(i) <= 0)
        ++i;
    b.firstLayout = b.endLayout = n;
    b.firstLine = b.endLine = i <= m->lineCount() ? std::min(m->logicalLineOf(i), count + 1) : count + 1;
    return b;
}

// The layout position of the start of document line `line` (the end of the
// text past the last line).
SLayoutPos lineStart(CViewLineMgr *m, int line)
{
    // A line past the end has no start to convert, so an insertion there goes to the end position.
    if (line > m->engineLines()->lineCount())
        return m->endPos();
    return m->toLayout(STextPos(line, 0));
}

// Copies the source block's lines over the target block's. The spacer lines
// at the blocks' ends and their marks go first, so that afterwards both
// blocks hold the same lines without spacers and stay aligned. Returns the
// change of the target's layout line count.
int copyDiffBlock(CZnView *target, const SDiffBlock &tb, CZnView *source, const SDiffBlock &sb)
{
    CViewLineMgr *tm = target->lineMgr(), *sm = source->lineMgr();
    const int before = tm->lineCount();
    // The source text is taken by document lines before either layout is touched.
    const QString text = rangeText(*source->getEngineText(), sb.firstLine, sb.endLine);
    tm->clearDiffMarks(tb.firstLayout, tb.endLayout);
    sm->clearDiffMarks(sb.firstLayout, sb.endLayout);
    // Worked out after the spacers are gone, because removing them shifts the layout lines while
    // the document line numbers still hold. An empty source deletes the target's lines, an empty
    // target gets an insertion, and two empty blocks change nothing.
    const SLayoutPos from = lineStart(tm, tb.firstLine), to = lineStart(tm, tb.endLine);
    if (from < to && text.isEmpty()) {
        SLayoutPos f = from;
        tm->deleteText(f, to);
    } else if (from < to) {
        SLayoutPos end;
        tm->replaceText(from, to, end, text);
    } else if (!text.isEmpty()) {
        SLayoutPos at = from;
        tm->insertText(at, text);
    }
    // The count at the start included the spacers. A target block of two lines and one spacer that
    // receives three lines returns 0; three lines deleted for an empty source return -3.
    return tm->lineCount() - before;
}

// Everything that follows a block copy: compare again ("editAtDiff"
// reDiff) or end the comparison (clear), then the carets and a repaint.
void afterBlockCopy(IComparePane *pane)
{
    // 0 ends the comparison, 1 compares again and aligns, and other values keep the old marks and
    // only repaint. The partner is fetched before the comparison can end.
    const int rule = editAtDiffValue();
    IComparePane *other = partnerPane(pane);
    if (!other)
        return;
    if (rule == 0) {
        endCompare(pane);
    } else if (rule == 1) {
        pane->document()->compareWith(other->document(), false);
        align(pane, other);
    } else {
        for (IComparePane *p : {pane, other}) {
            p->textView()->viewCore().updateScrollBars();
            p->textView()->redraw();
        }
    }
    pane->textView()->syncLinkedCarets();
    other->textView()->redraw();
    if (ICompareWindow *f = frameOf(pane))
        f->repaintOverview();
}

// The block of the cursor (or of layout line n) in both views.
bool blocksAt(IComparePane *pane, int n, SDiffBlock &mine, SDiffBlock &theirs)
{
    IComparePane *other = partnerPane(pane);
    if (!other || !findDiffBlock(pane->textView(), n, mine))
        return false;
    // The lookup starts at the top of this pane's block, not at n, so both blocks are taken from
    // the same layout line.
    theirs = facingBlock(other->textView(), mine.firstLayout);
    return true;
}

// A null receiver gives false, so the result of partnerPane can be passed as it is. A stream
// selection is accepted without looking for a difference inside it; makeBlockEqual finds that out
// when it runs.
bool makeEqualEnabled(IComparePane *pane, IComparePane *receiver)
{
    if (!receiver || !receiver->textView()->isEditable())
        return false;
    const CViewCore &core = pane->textView()->viewCore();
    if (core.selectionKind == SelectionStream)
        return true;
    return blockLine(pane->textView(), core.getCursorPos().line);
}

// Where the character listing may cut its lines: the output bar's columns
// when the output wraps there, else no limit.
int charListingWidth()
{
    const ICompareHost *host = compareHost();
    if (!host || !compareOutputInView())
        return 0;
    return host->outputBarColumns();
}

void toOutput(const QString &text)
{
    docApp().appendOutput(text);
}

// The result line of a character comparison.
void charResult(int n)
{
    // A negative count means the listing was broken off, 0 that nothing differs.
    if (n < 0)
        toOutput(QStringLiteral("\r\n処理を中断しました。\r\n"));
    else if (n == 0)
        toOutput(QStringLiteral("\r\n不一致個所はありません。\r\n"));
    else
        toOutput(QStringLiteral("\r\n%1 個の不一致個所があります。\r\n").arg(n));
}

// Writes the character listing of two texts; false with too many differences.
bool listChars(const QString &a, const QString &b)
{
    bool ok = false;
    SDiffMatch *list = diffCharStrings(a, b, ok);
    if (!ok) {
        toOutput(QStringLiteral("不一致個所が多すぎて処理できません。\r\n"));
        return false;
    }
    const int width = charListingWidth();
    const int n = writeCharDiffListing(
        a, b, list, [](QStringView t) { toOutput(t.toString()); }, width);
    // The listing reads the match list, so it is freed only after the listing is written.
    freeDiffMatchList(list);
    charResult(n);
    return true;
}

// Opens an output block in the host for as long as the object lives, so the block is closed on
// every return path of the function that holds it.
struct SOutputBlock {
    SOutputBlock()
    {
        if (ICompareHost *host = compareHost())
            host->beginOutputBlock();
    }
    ~SOutputBlock()
    {
        if (ICompareHost *host = compareHost())
            host->endOutputBlock();
    }
};

}  // namespace

// One target for the whole program, returned by reference so that compareWithPath can update it.
// Both fields start empty, and the dialog command falls back on the file name when there is no
// path.
SCompareTarget &lastCompareTarget()
{
    static SCompareTarget target;
    return target;
}

bool showDiffDialog(IComparePane *pane, const QString &target, QString *message)
{
    if (!pane || !pane->document())
        return false;
    CDiffDlg dlg(pane->paneWidget()->window());
    CZnDoc *doc = pane->document();
    QString name = doc->pathName();
    if (name.isEmpty()) {
        // An unnamed document goes by its title, without the " *" at its end: "notes *" is shown
        // as "notes".
        name = doc->title();
        if (name.endsWith(QLatin1String(" *")))
            name.chop(2);
    }
    dlg.currentName = name;
    dlg.target = target;
    readDiffDialogSettings(dlg);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The choices are stored only when the dialog is accepted; cancelling leaves the settings
    // alone.
    storeDiffDialogSettings(dlg);
    return compareWithPath(pane, dlg.target, dlg.output, message);
}

// Copies differing blocks from one pane to the other. The cursor or selection of `pane` chooses
// the blocks, and `pane` may be the source or the target. With a stream selection every block it
// touches is copied, otherwise the one at the cursor. Returns whether anything was copied.
bool makeBlockEqual(IComparePane *pane, IComparePane *from, IComparePane *to)
{
    if (!pane || !from || !to || from == to || !partnerPane(pane) || !to->textView()->isEditable())
        return false;
    CZnView *v = pane->textView();
    CViewCore &core = v->viewCore();
    CViewLineMgr *tm = to->textView()->lineMgr(), *fm = from->textView()->lineMgr();
    if (!tm || !fm)
        return false;
    // The copies are compared again once, at the end.
    const bool keepTo = tm->reDiff, keepFrom = fm->reDiff;
    // If an edit compared again between two copies, the blocks and layout lines the loop is
    // working through would shift under it.
    tm->reDiff = fm->reDiff = false;
    bool copied = false;
    auto copyAt = [&](int n) -> int {
        SDiffBlock mine, theirs;
        if (!blocksAt(pane, n, mine, theirs))
            return 0;
        // The blocks were found by view; here they are assigned by the direction of the copy.
        const SDiffBlock &tb = to == pane ? mine : theirs;
        const SDiffBlock &sb = to == pane ? theirs : mine;
        const int before = v->lineMgr()->lineCount();
        copyDiffBlock(to->textView(), tb, from->textView(), sb);
        copied = true;
        // The block's lines in this view as they are now.
        return std::max(1, mine.endLayout - mine.firstLayout + v->lineMgr()->lineCount() - before);
    };
    if (core.selectionKind == SelectionStream) {
        // A selection that ends at the very start of a line does not take in that line.
        int first = core.getSelStart().line, last = core.getSelEnd().line;
        if (core.getSelEnd().offset == 0 && last > first)
            --last;
        // One undo group, so that the copies of a whole selection are undone together in the
        // target.
        tm->beginUndoGroup();
        for (int n = first; n <= last && n <= v->lineMgr()->lineCount();) {
            if (!blockLine(v, n)) {
                ++n;
                continue;
            }
            SDiffBlock b;
            findDiffBlock(v, n, b);
            const int before = v->lineMgr()->lineCount();
            const int length = copyAt(b.firstLayout);
            last += v->lineMgr()->lineCount() - before;
            n = std::max(n + 1, b.firstLayout + length);
        }
        tm->endUndoGroup();
        core.cancelSelection();
    } else {
        copyAt(core.getCursorPos().line);
    }
    // Put back before the follow-up, which sets these flags itself when it ends the comparison.
    tm->reDiff = keepTo;
    fm->reDiff = keepFrom;
    if (copied)
        afterBlockCopy(pane);
    return copied;
}

// Lists the character differences of the block at the cursor, with the partner's text as the first
// side. Returns false when the cursor is not in a block or there are too many differences.
bool compareBlockChars(IComparePane *pane)
{
    SDiffBlock mine, theirs;
    IComparePane *other = partnerPane(pane);
    if (!other || !blocksAt(pane, pane->textView()->viewCore().getCursorPos().line, mine, theirs))
        return false;
    const CEngineText &e = *pane->document()->engineText(), &o = *other->document()->engineText();
    SOutputBlock block;
    return listChars(rangeText(o, theirs.firstLine, theirs.endLine), rangeText(e, mine.firstLine, mine.endLine));
}

// Compares the selected lines, taken whole, with the clipboard as the first side. Having too many
// differences is reported in the output and still returns true, since the command did run.
bool compareClipboardLines(IComparePane *pane, const QString &clipboard)
{
    if (!pane || clipboard.isEmpty())
        return false;
    CZnView *v = pane->textView();
    const CViewCore &core = v->viewCore();
    if (core.selectionKind != SelectionStream || !v->lineMgr())
        return false;
    const STextPos s = v->lineMgr()->toLogical(core.getSelStart()), e = v->lineMgr()->toLogical(core.getSelEnd());
    const int first = s.line, end = e.offset > 0 || e.line == s.line ? e.line + 1 : e.line;
    // The clipboard text gets an engine of its own, which has to live until the listing is written
    // because clip refers to it.
    const CEngineOwner owner(clipboard.constData(), int(clipboard.size()));
    const CEngineEdit &clip = owner.edit();
    const CEngineText &doc = *v->getEngineText();
    SOutputBlock block;
    bool tooMany = false;
    SDiffMatch *list = diffLineRanges(0, clip, 1, clip.lineCount() + 1, doc, first, end, tooMany);
    if (tooMany) {
        toOutput(QStringLiteral("不一致個所が多すぎて手に負えませんでした。\r\n"));
        return true;
    }
    const int n = writeDiffListing(
        list, clip, 1, clip.lineCount() + 1, doc, first, end, [](QStringView t) { toOutput(t.toString()); });
    freeDiffMatchList(list);
    if (n == 0)
        toOutput(QStringLiteral("不一致個所はありません。\r\n"));
    else if (n < 0)
        toOutput(QStringLiteral("\r\n処理を中断しました。\r\n"));
    else
        toOutput(QStringLiteral("\r\n%1 個の不一致個所があります。\r\n").arg(n));
    return true;
}

// Compares exactly the selected characters with the clipboard, which is the first side here too.
bool compareClipboardChars(IComparePane *pane, const QString &clipboard)
{
    QString selected;
    if (!pane || clipboard.isEmpty() || !pane->textView()->viewCore().getSelectedText(selected))
        return false;
    SOutputBlock block;
    return listChars(clipboard, selected);
}

namespace {

// :diff [path][>]: the comparison dialog, or the comparison with a path.
void registerCompareExCommands(CExCommandRegistry &r)
{
    r.add(EExCommand::Diff, ExServesText | ExServesOther, EExStage::View, [](SExCall &x) {
        ICompareHost *host = compareHost();
        IComparePane *pane = nullptr;
        // False means the host cannot serve this view at all; true with a null pane means a window
        // that is not a document view, which gets a message of its own.
        if (!host || !host->textWindowPane(x.view, pane))
            return false;
        if (!pane) {
            viState(&x.vi)->message = QStringLiteral("文書ビュー以外の diff は実行できません。");
            return false;
        }
        // A '>' asks for the listing in the output; the path ends before it.
        QString arg = x.arg;
        // The setting decides unless a '>' is given: "/b/x.txt >" compares with /b/x.txt and
        // writes the listing.
        bool output = diffOutputSetting();
        if (const qsizetype gt = arg.indexOf(u'>'); gt >= 0) {
            output = true;
            arg = arg.left(gt).trimmed();
        }
        QString message;
        bool ok = false;
        if (arg.isEmpty()) {
            // The dialog is offered the previous document, or else the folder of this one, which
            // compareWithPath resolves to a file of the same name.
            QString target = host->previousDocumentPath();
            if (target.isEmpty() && pane->document() && !pane->document()->pathName().isEmpty())
                target = QFileInfo(pane->document()->pathName()).absolutePath();
            ok = showDiffDialog(pane, target, &message);
        } else {
            ok = compareWithPath(pane, arg, output, &message);
        }
        if (!message.isEmpty())
            viState(&x.vi)->message = message;
        return ok;
    });
}

// The comparison dialog for the file last compared; its message goes to
// the status bar.
void askForComparisonOfLastTarget(IComparePane *pane)
{
    const SCompareTarget &t = lastCompareTarget();
    QString message;
    showDiffDialog(pane, t.path.isEmpty() ? t.fileName : t.path, &message);
    if (!message.isEmpty())
        setAppStatusText(message);
}

}  // namespace

// Connects the comparison commands of one pane. The handlers keep the bare pane pointer, so the
// pane must live as long as they can be called.
void bindCompareCommands(CCommandMap &map, IComparePane *pane)
{
    // The ex command belongs to the program, not to a pane; the key keeps later panes from
    // registering it again.
    CExCommandRegistry::instance().installOnce("comparison", registerCompareExCommands);
    map.on(ID_COMPARE_CLEAR, [pane] {
        endCompare(pane);
        pane->paneWidget()->setFocus();
    });
    map.onUpdate(ID_COMPARE_CLEAR,
                 [pane](SCmdUIState &st) { st.enable(pane->document() && pane->document()->compareDoc); });
    map.on(ID_COMPARE_NEXT_DIFF, [pane] { stepToDifference(pane, true); });
    map.on(ID_COMPARE_PREV_DIFF, [pane] { stepToDifference(pane, false); });
    for (int id : {ID_COMPARE_NEXT_DIFF, ID_COMPARE_PREV_DIFF, ID_COMPARE_JUMP_TO_OTHER})
        map.onUpdate(id, [pane](SCmdUIState &st) { st.enable(partnerPane(pane) != nullptr); });
    map.on(ID_COMPARE, [pane] { askForComparisonOfLastTarget(pane); });
    // "文書比較・解除": ends the comparison, or starts one as the dialog does.
    map.on(ID_COMPARE_TOGGLE, [pane] {
        // Either sign of a comparison is enough to choose ending over starting.
        if (partnerPane(pane) || (pane->document() && pane->document()->compareDoc)) {
            endCompare(pane);
            return;
        }
        askForComparisonOfLastTarget(pane);
    });
    map.on(ID_COMPARE_DROPPED_FILE, [pane] {
        const ICompareHost *host = compareHost();
        const QStringList dropped = host ? host->lastDroppedFiles() : QStringList();
        // Only a single dropped file names a clear target; the update handler below uses the same
        // condition.
        if (dropped.size() != 1)
            return;
        QString message;
        showDiffDialog(pane, dropped.front(), &message);
        if (!message.isEmpty())
            setAppStatusText(message);
    });
    map.onUpdate(ID_COMPARE_DROPPED_FILE, [](SCmdUIState &st) {
        const ICompareHost *host = compareHost();
        st.enable(host && host->lastDroppedFiles().size() == 1);
    });
    // The arguments are the pane with the cursor, the source and the target. A partner that is
    // gone arrives as null, and makeBlockEqual refuses it.
    map.on(ID_COMPARE_MERGE_FROM_OTHER, [pane] { makeBlockEqual(pane, partnerPane(pane), pane); });
    map.onUpdate(ID_COMPARE_MERGE_FROM_OTHER,
                 [pane](SCmdUIState &st) { st.enable(partnerPane(pane) && makeEqualEnabled(pane, pane)); });
    map.on(ID_COMPARE_MERGE_TO_OTHER, [pane] {
        IComparePane *other = partnerPane(pane);
        makeBlockEqual(pane, pane, other);
        // The text changes in the other pane, but the work goes on in this one, so it is activated
        // and focused again.
        if (ICompareHost *host = compareHost())
            host->activateDocument(pane->document());
        pane->paneWidget()->setFocus();
    });
    map.onUpdate(ID_COMPARE_MERGE_TO_OTHER,
                 [pane](SCmdUIState &st) { st.enable(makeEqualEnabled(pane, partnerPane(pane))); });
    map.on(ID_COMPARE_CHARS, [pane] { compareBlockChars(pane); });
    map.onUpdate(ID_COMPARE_CHARS, [pane](SCmdUIState &st) {
        CZnView *v = pane->textView();
        CViewLineMgr *m = v->lineMgr();
        const int logical = m ? m->logicalLineOf(v->viewCore().getCursorPos().line) : 0;
        // Needs the cursor on a text line whose mark is exactly 1. A spacer, a line past the end
        // or a line with mark 2 disables the command, although stepping and copying accept those
        // marked 2.
        st.enable(partnerPane(pane) && logical > 0 && logical <= v->getEngineLines()->lineCount()
                  && v->getEngineText()->getLineDiffMark(logical) == 1);
    });
    map.on(ID_COMPARE_CLIPBOARD_LINES,
           [pane] { compareClipboardLines(pane, QApplication::clipboard()->text(QClipboard::Clipboard)); });
    map.onUpdate(ID_COMPARE_CLIPBOARD_LINES,
                 [pane](SCmdUIState &st) { st.enable(pane->textView()->viewCore().selectionKind == SelectionStream); });
    map.on(ID_COMPARE_CLIPBOARD_CHARS,
           [pane] { compareClipboardChars(pane, QApplication::clipboard()->text(QClipboard::Clipboard)); });
    map.onUpdate(ID_COMPARE_CLIPBOARD_CHARS,
                 [pane](SCmdUIState &st) { st.enable(pane->textView()->viewCore().selectionKind != SelectionNone); });
    map.on(ID_COMPARE_JUMP_TO_OTHER, [pane] {
        IComparePane *other = partnerPane(pane);
        if (!other)
            return;
        // Read before the other document is activated. Both views are aligned, so the same layout
        // line shows the facing text; the cursor lands in its first column.
        const int line = pane->textView()->viewCore().getCursorPos().line;
        if (ICompareHost *host = compareHost())
            host->activateDocument(other->document());
        other->textView()->viewCore().setCursorPos(SLayoutPos(line, 0));
        other->textView()->ensureCursorVisible();
        other->paneWidget()->setFocus();
    });
}
