/*
 * Compares two open documents and shows them side by side, stacked or in one frame, with linked
 * carets and scrolling. Requests by path or by document pair end in compareWithDocument(), which
 * clears earlier comparisons, removes splits, has the document compute the differences, places the
 * windows and then links and aligns the two panes. The state is spread over the documents
 * (compareDoc), the views (linkedView) and the engines (the match list). partnerPane() reads the
 * first two to decide whether a pane is being compared, and the commands at the end rely on it.
 */
#include "shell/ui/compare.h"

#include "engine/editengine.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "shell/ui/childframe.h"
#include "shell/ui/opendoc.h"
#include "shell/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewcore.h"
#include "view/viewlinemgr.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Matched against the stored setting, so the values are fixed. The order counts too:
// compareWithDocument() tests the range SrcLeft to SrcBottom and takes anything up to SrcRight as
// side by side.
enum EDiffViewPosition { OnlySrc = 0, SrcLeft, SrcRight, SrcTop, SrcBottom, TwoPane };

int gEnum(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->enums[index] : globalEnumTable[index].def;
}

// The search starts with the widget itself, so a frame passed in is returned as is; null when no
// ancestor is a frame.
CChildFrame *frameOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *f = qobject_cast<CChildFrame *>(w))
            return f;
    return nullptr;
}

// The text is shown to the user in either case; the out parameter is optional and only hands it on
// as well.
void refuse(const QString &text, QString *message)
{
    if (message)
        *message = text;
    docUi().message(text);
}

// Copies the linked list in its order; a null list gives an empty vector.
std::vector<SViewMatchRun> runsOf(const SDiffMatch *m)
{
    std::vector<SViewMatchRun> v;
    for (; m; m = m->next)
        v.push_back(SViewMatchRun{m->line1, m->line2, m->count});
    return v;
}

// The pane whose engine holds the match list comes first.
void align(CViewPane *a, CViewPane *b)
{
    CEditEngine *ea = a->document()->engine(), *eb = b->document()->engine();
    // Only one of the two engines needs to hold the list. The engines are swapped along with the
    // panes, so that ea still belongs to a when the line counts are read.
    if (!ea->diffMatchList && eb->diffMatchList)
        std::swap(a, b), std::swap(ea, eb);
    CViewLineMgr *ma = a->textView()->lineMgr(), *mb = b->textView()->lineMgr();
    if (!ma || !mb)
        return;
    linkAndAlignLayoutLines(
        0, ma, 1, ea->lineCount() + 1, mb, 1, eb->lineCount() + 1, runsOf(ea->diffMatchList), true, false);
    for (CViewPane *p : {a, b}) {
        CZnView *v = p->textView();
        v->viewCore().updateScrollBars();
        v->redraw();
    }
}

// Places the two frames side by side or one above the other.
void arrangeTwoChildFrames(CChildFrame *first, CChildFrame *second, bool sideBySide)
{
    auto *s1 = qobject_cast<QMdiSubWindow *>(first->parentWidget());
    auto *s2 = qobject_cast<QMdiSubWindow *>(second->parentWidget());
    if (!s1 || !s2 || !s1->mdiArea())
        return;
    const QSize area = s1->mdiArea()->viewport()->size();
    // A maximised or minimised subwindow has to be restored first, or the geometry set below would
    // not show as a normal placement.
    for (QMdiSubWindow *s : {s1, s2})
        s->showNormal();
    if (sideBySide) {
        // The second window takes the odd pixel: a width of 1001 is divided into 500 and 501,
        // leaving no gap.
        s1->setGeometry(0, 0, area.width() / 2, area.height());
        s2->setGeometry(area.width() / 2, 0, area.width() - area.width() / 2, area.height());
    } else {
        s1->setGeometry(0, 0, area.width(), area.height() / 2);
        s2->setGeometry(0, area.height() / 2, area.width(), area.height() - area.height() / 2);
    }
}

// With two panes this links both directions; with a null b it clears the side of a alone, so
// ending a comparison takes one call per pane.
void link(CViewPane *a, CViewPane *b)
{
    a->textView()->linkedView = b ? b->textView() : nullptr;
    if (b)
        b->textView()->linkedView = a->textView();
    for (CViewPane *p : {a, b}) {
        if (!p)
            continue;
        p->textView()->setComparing(b != nullptr);
        CViewLineMgr *m = p->textView()->lineMgr();
        if (!m)
            continue;
        // An edit compares again ("editAtDiff" reDiff) and lines up both.
        m->reDiff = gEnum(GE::editAtDiff) == 1;
        if (b) {
            // The handler stays with the line manager, so it holds the pane weakly and looks up
            // the partner at the time of the call. After the comparison has ended there is no
            // partner and it does nothing.
            QPointer<CViewPane> self(p);
            m->reDiffHandler = [self](CViewLineMgr &) {
                CViewPane *other = self ? partnerPane(self) : nullptr;
                if (!self || !other)
                    return;
                CZnDoc *d = self->document();
                // The document that holds the match list compares again, so the roles of the two
                // sides stay as they were. When neither holds one, the edited pane's document does
                // it.
                if (d->engine()->diffMatchList || !other->document()->engine()->diffMatchList)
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

// Both the view link and the document's compareDoc must be set; one alone does not count as a
// comparison. The link names a text view, so the enclosing pane is found by walking up its
// parents.
CViewPane *partnerPane(CViewPane *pane)
{
    if (!pane || !pane->textView()->linkedView || !pane->document() || !pane->document()->compareDoc)
        return nullptr;
    CZnView *other = pane->textView()->linkedView;
    for (QWidget *w = other; w; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            return p;
    return nullptr;
}

void alignComparedPanes(CViewPane *pane)
{
    if (CViewPane *other = partnerPane(pane))
        align(pane, other);
}

void endCompare(CViewPane *pane)
{
    CViewPane *other = partnerPane(pane);
    if (!other)
        return;
    CZnDoc *a = pane->document(), *b = other->document();
    for (CZnDoc *d : {a, b}) {
        d->engine()->clearDiffMarkBits();
        d->engine()->clearDiffCharRanges();
        // The list is freed here and the pointer cleared with it, so that nothing walks the freed
        // nodes and a later comparison starts without a list.
        freeDiffMatchList(d->engine()->diffMatchList);
        d->engine()->diffMatchList = nullptr;
    }
    CChildFrame *fa = frameOf(pane), *fb = frameOf(other);
    if (fa && fa == fb && fa->isComparing())
        fa->clearDiffLayout();
    link(pane, nullptr);
    if (other)
        link(other, nullptr);
    if (a->compareDoc == b)
        a->compareDoc = nullptr;
    if (b->compareDoc == a)
        b->compareDoc = nullptr;
    for (CViewPane *p : {pane, other}) {
        if (!p)
            continue;
        if (CViewLineMgr *m = p->textView()->lineMgr()) {
            m->partner = nullptr;
            m->rebuild(true, -2, true, true);
        }
        p->textView()->viewCore().updateScrollBars();
        p->textView()->redraw();
        if (CChildFrame *f = frameOf(p))
            f->overviewPane()->update();
    }
}

// False for a missing or unsuitable partner, or when the user declines to give up a split. Earlier
// comparisons of both sides have ended by the time that question is asked, and a No does not bring
// them back.
bool compareWithDocument(CViewPane *pane, CZnDoc *d, bool output, QString *message)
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
    CDocManager *dm = CDocManager::instance();
    CChildFrame *mine = frameOf(pane);
    if (!dm || !mine)
        return false;
    const std::vector<CChildFrame *> frames = dm->framesOf(d);
    // A document may have several frames; the first one is used, and a document without a frame
    // gets a new one.
    CChildFrame *theirs = frames.empty() ? dm->createFrame(d) : frames.front();
    if (!theirs || !theirs->viewAt(0, 0))
        return false;
    endCompare(pane);
    endCompare(theirs->viewAt(0, 0));
    for (CChildFrame *f : {mine, theirs}) {
        if (f->rowCount() > 1 || f->columnCount() > 1) {
            const EDocAnswer a = docUi().ask(
                QStringLiteral("画面分割状態では diff を実行できません。\r\n分割解除し、diff を行いますか？"));
            if (a != EDocAnswer::Yes)
                return false;
            // Rows and columns go from the end, so what remains is the pane at 0, 0, which is
            // fetched below.
            while (f->rowCount() > 1)
                f->deleteRow(f->rowCount() - 1);
            while (f->columnCount() > 1)
                f->deleteColumn(f->columnCount() - 1);
        }
    }
    // Fetched anew, because removing the split may have deleted the pane that was passed in.
    pane = mine->viewAt(0, 0);
    pane->document()->compareWith(d, output, message);
    CViewPane *other = theirs->viewAt(0, 0);
    switch (gEnum(GE::diffViewPosition)) {
    case TwoPane:
        mine->openDiffPartnerColumn(d, mine->width());
        // openDiffPartnerColumn() puts the partner in front, so the partner is now column 0 and
        // this document column 1.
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
    align(pane, other);
    mine->showOverviewColumn();
    theirs->showOverviewColumn();
    dm->activate(pane->document());
    // Activation may maximise the frame again: the placement comes last.
    const int position = gEnum(GE::diffViewPosition);
    // SrcTop (3) gives first = true and not side by side: this frame above, the partner below.
    // SrcRight (2) gives first = false and side by side: the partner left, this frame right.
    if (position >= SrcLeft && position <= SrcBottom && theirs != mine) {
        const bool first = position == SrcLeft || position == SrcTop;
        arrangeTwoChildFrames(first ? mine : theirs, first ? theirs : mine, position <= SrcRight);
    }
    pane->textView()->ensureCursorVisible();
    pane->textView()->syncLinkedScroll();
    pane->textView()->syncLinkedCarets();
    pane->setFocus();
    return true;
}

// The partner may be an open document, a file or a directory. An open document is used as it is,
// before the disk is looked at.
bool compareWithPath(CViewPane *pane, const QString &path, bool output, QString *message)
{
    if (path.isEmpty()) {
        refuse(QStringLiteral("比較相手文書を指定してください。"), message);
        return false;
    }
    CDocManager *dm = CDocManager::instance();
    if (!dm || !pane)
        return false;
    if (CZnDoc *open = dm->findOpenDocument(path))
        return compareWithDocument(pane, open, output, message);
    QString p = path;
    // Trailing slashes are cut, but a lone "/" is kept.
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
        // A directory stands for the file of the same name in it: for own file /c/x.txt and
        // directory /a/b the partner is /a/b/x.txt. The path has changed, so the open documents
        // are searched again below.
        p = QDir(p).filePath(QFileInfo(own).fileName());
        if (!QFileInfo(p).isFile()) {
            refuse(QStringLiteral("指定ディレクトリに同名ファイルが存在しません。"), message);
            return false;
        }
        if (CZnDoc *open = dm->findOpenDocument(p))
            return compareWithDocument(pane, open, output, message);
    }
    // Opening a document can run other code that closes this pane; the weak pointer then turns
    // null and the result is false.
    QPointer<CViewPane> keep(pane);
    CZnDoc *d = dm->openPath(p);
    if (!d) {
        refuse(QStringLiteral("'%1' をオープンできませんでした。").arg(p), message);
        return false;
    }
    return keep && compareWithDocument(keep, d, output, message);
}

// The first document must already have a frame with a pane, as none is made for it; the second
// gets one if needed.
bool compareDocuments(CZnDoc *a, CZnDoc *b)
{
    CDocManager *dm = CDocManager::instance();
    if (!dm || !a || !b)
        return false;
    const std::vector<CChildFrame *> frames = dm->framesOf(a);
    if (frames.empty() || !frames.front()->viewAt(0, 0))
        return false;
    return compareWithDocument(frames.front()->viewAt(0, 0), b, true);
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
    // Only the two lowest bits count: a value of 4 alone is no difference, 5 is one.
    return (v->getEditEngine()->getLineDiffMark(logical) & 3) != 0;
}

void stepToDifference(CViewPane *pane, bool forward)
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
        // Looks one line ahead, so n stops on the block's first line and does not pass it.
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

}  // namespace

void installCompareCommands(CViewPane *pane)
{
    CCommandMap &map = pane->commandMap();
    map.on(ID_COMPARE_CLEAR, [pane] {
        endCompare(pane);
        pane->setFocus();
    });
    map.onUpdate(ID_COMPARE_CLEAR,
                 [pane](SCmdUIState &st) { st.enable(pane->document() && pane->document()->compareDoc); });
    map.on(ID_COMPARE_NEXT_DIFF, [pane] { stepToDifference(pane, true); });
    map.on(ID_COMPARE_PREV_DIFF, [pane] { stepToDifference(pane, false); });
    for (int id : {ID_COMPARE_NEXT_DIFF, ID_COMPARE_PREV_DIFF, ID_COMPARE_JUMP_TO_OTHER})
        map.onUpdate(id, [pane](SCmdUIState &st) { st.enable(partnerPane(pane) != nullptr); });
    map.on(ID_COMPARE_JUMP_TO_OTHER, [pane] {
        CViewPane *other = partnerPane(pane);
        if (!other)
            return;
        // A layout line, not a document line: the alignment pads both sides with spacer lines, so
        // the same number is the matching place in the other pane.
        const int line = pane->textView()->viewCore().getCursorPos().line;
        if (CDocManager *dm = CDocManager::instance())
            dm->activate(other->document());
        other->textView()->viewCore().setCursorPos(SLayoutPos(line, 0));
        other->textView()->ensureCursorVisible();
        other->setFocus();
    });
}
