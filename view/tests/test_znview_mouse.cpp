// The text window's mouse: points to positions at computed pixels, clicks,
// drags, the margin, double clicks, boxes, scrolling while dragging, and the
// line jump dialog.

#include "test_znview_support.h"

#include "settings/cmdids_cursor.h"
#include "view/ui/jumpdlg.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

// The middle of the character cell at a display column.
QPoint cell(const CZnView &v, int line, int column)
{
    return QPoint(v.columnToX(column) + v.charWidth() / 2, v.lineToY(line) + v.lineHeight() / 2);
}

// A focused window over the text.
struct SMouseFixture : SViewFixture {
    explicit SMouseFixture(const QString &text, QSize size = QSize(400, 200),
                           const QString &type = QStringLiteral("TEXT"))
        : SViewFixture(text, type, size, false)
    {
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get());
        view->setFocus();
    }
    QWidget *vp() const { return view->viewport(); }
    QString selected()
    {
        QString out;
        core().getSelectionText(out);
        return out;
    }
};

}  // namespace

TEST(ZnViewMouse, HitTestAtComputedPixels)
{
    SMouseFixture f(QStringLiteral("abcdef\nxy\n"));
    CZnView &v = *f.view;
    const int w = v.charWidth(), lh = v.lineHeight();
    ASSERT_GE(w, 4);
    const int text = v.textLeftX();
    const int edge0 = text - w;  // the column-0 edge
    const int row1 = v.lineToY(1) + lh / 2, row2 = v.lineToY(2) + lh / 2;
    struct SCase {
        const char *name;
        QPoint point;
        SLayoutPos pos;
        bool left, edge, past;
    };
    const SCase cases[] = {
        {"half a cell right of the column-0 edge: column 1", {edge0 + w / 2, row1}, {1, 0}, false, false, false},
        {"just left of that: the margin edge", {edge0 + w / 2 - 1, row1}, {1, 0}, true, true, false},
        {"on the column-0 edge", {edge0, row1}, {1, 0}, true, true, false},
        {"left of the column-0 edge", {edge0 - 1, row1}, {1, 0}, true, false, false},
        {"the far left of the window", {0, row1}, {1, 0}, true, false, false},
        {"left half of the first character", {text + w / 2 - 1, row1}, {1, 0}, false, false, false},
        {"right half of the first character", {text + w / 2, row1}, {1, 1}, false, false, false},
        {"the last character's right half", {text + 5 * w + w / 2, row1}, {1, 6}, false, false, false},
        {"right of a line's end", {text + 5 * w, row2}, {2, 2}, false, false, true},
        {"beyond the right edge", {v.viewport()->width() + 50, row1}, {1, 6}, false, false, true},
        {"below the last line: the empty last line", {text + w, lh * 20}, {3, 0}, false, false, false},
        {"above the window at the top", {text + 1, -5}, {1, 0}, false, false, false},
    };
    for (const SCase &c : cases) {
        SLayoutPos pos;
        bool left = true, edge = true, past = true;
        EXPECT_TRUE(v.hitTest(c.point, pos, left, edge, past));
        EXPECT_EQ(pos, c.pos) << c.name;
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(edge, c.edge) << c.name;
        EXPECT_EQ(past, c.past) << c.name;
    }
    EXPECT_EQ(v.columnAtX(edge0 + w / 2), 1);
    EXPECT_EQ(v.columnAtX(edge0), 0);
    EXPECT_EQ(v.columnAtX(edge0 - 1), -1);
}

TEST(ZnViewMouse, HitTestRulerScrollAndCsvShift)
{
    QString text;
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SMouseFixture f(text);
    CZnView &v = *f.view;
    f.core().options().ruler = false;
    const int lh = v.lineHeight(), w = v.charWidth();
    SLayoutPos pos;
    bool left = false, edge = false, past = false;
    // Scrolled by 5: a point above the window is the line above the first row.
    v.setTopLine(5);
    v.hitTest(QPoint(v.textLeftX() + 1, -1), pos, left, edge, past);
    EXPECT_EQ(pos.line, 5);
    v.hitTest(QPoint(v.textLeftX() + 1, 1), pos, left, edge, past);
    EXPECT_EQ(pos.line, 6);
    // The ruler takes the top row: text rows begin one line lower.
    f.core().options().ruler = true;
    EXPECT_EQ(v.lineAtY(lh + 1), 6);
    EXPECT_EQ(v.lineAtY(2 * lh + 1), 7);
    v.setTopLine(0);
    EXPECT_EQ(v.lineAtY(1), 1);  // the ruler row at the top: clamped to line 1
    f.core().options().ruler = false;
    // In the cell view mode the column is one less.
    SMouseFixture c(QStringLiteral("abcdef\n"));
    c.core().options().ruler = false;
    const QPoint p(c.view->textLeftX() + w / 2, lh / 2);
    c.view->hitTest(p, pos, left, edge, past);
    EXPECT_EQ(pos.offset, 1);
    c.ts->bools[TB::ViewCSVMode] = true;
    c.view->hitTest(p, pos, left, edge, past);
    EXPECT_EQ(pos.offset, 0);
    // Box positions are character cells, whatever the half.
    int line = 0, column = 0;
    EXPECT_FALSE(c.view->boxPosAtPoint(line, column, QPoint(c.view->textLeftX() + w + w - 1, lh / 2)));
    EXPECT_EQ(column, 2);
    EXPECT_TRUE(c.view->boxPosAtPoint(line, column, QPoint(c.view->textLeftX(), lh * 10), true));
    EXPECT_EQ(line, 11);
    EXPECT_TRUE(c.view->boxPosAtPoint(line, column, QPoint(c.view->textLeftX(), lh * 10)));
    EXPECT_EQ(line, 2);
}

TEST(ZnViewMouse, ClickShiftClickAndDrag)
{
    SMouseFixture f(QStringLiteral("alpha beta\ngamma delta\nepsilon\n"));
    CZnView &v = *f.view;
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, 1, 3) - QPoint(v.charWidth() / 2, 0));
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(1, 2));
    QTest::mouseClick(f.vp(), Qt::LeftButton, Qt::ShiftModifier, cell(v, 2, 4) - QPoint(v.charWidth() / 2, 0));
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(2, 3));
    EXPECT_EQ(s(f.selected()), "pha beta\ngam");
    // A plain click ends the selection.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, 3, 1));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
    // Drag from line 1 column 7 to line 2 column 6.
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, cell(v, 1, 7) - QPoint(v.charWidth() / 2, 0));
    QTest::mouseMove(f.vp(), cell(v, 2, 3));
    QTest::mouseMove(f.vp(), cell(v, 2, 6) - QPoint(v.charWidth() / 2, 0));
    EXPECT_EQ(v.dragMode(), 1);
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, cell(v, 2, 6) - QPoint(v.charWidth() / 2, 0));
    EXPECT_EQ(v.dragMode(), 0);
    EXPECT_EQ(s(f.selected()), "beta\ngamma");
    // Pressing inside the selection and releasing without moving places the caret there.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, 1, 8) - QPoint(v.charWidth() / 2, 0));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(1, 7));
}

TEST(ZnViewMouse, MarginSelectsLinesButNotTheEmptyLastLine)
{
    SMouseFixture f(QStringLiteral("one\ntwo\nthree\n"));
    CZnView &v = *f.view;
    const int x = 1;  // far left of the margin, away from the fold button
    const auto y = [&v](int line) { return v.lineToY(line) + v.lineHeight() / 2; };
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, QPoint(x, y(2)));
    EXPECT_EQ(v.dragMode(), 2);
    EXPECT_EQ(s(f.selected()), "two\n");
    QTest::mouseMove(f.vp(), QPoint(x, y(3)));
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, QPoint(x, y(3)));
    EXPECT_EQ(s(f.selected()), "two\nthree\n");
    // Shift in the margin extends the lines; without a selection it does nothing.
    QTest::mouseClick(f.vp(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y(1)));
    EXPECT_EQ(s(f.selected()), "one\ntwo\n");
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, 1, 1));
    QTest::mouseClick(f.vp(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y(2)));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
    // The empty line after the final line end: nothing happens.
    const SLayoutPos before = f.core().getCursorPos();
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, QPoint(x, y(4)));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
    EXPECT_EQ(f.core().getCursorPos(), before);
    // The last line of a text without a final line end is selected to its end.
    SMouseFixture g(QStringLiteral("one\ntwo"));
    QTest::mouseClick(g.vp(), Qt::LeftButton, {}, QPoint(x, y(2)));
    EXPECT_EQ(s(g.selected()), "two");
}

TEST(ZnViewMouse, FoldButtonFoldsAndOpens)
{
    SMouseFixture f(
        QStringLiteral("void f() {\n    a();\n    b();\n}\nint x;\n"), QSize(400, 200), QStringLiteral("CPP"));
    f.ts->bools[TB::drawClExButton] = true;
    CZnView &v = *f.view;
    int head = 0, end = 0;
    for (int n = 1; n <= 5 && head == 0; ++n)
        if (v.getFoldRangeEnd(n, end) && end > n)
            head = n;
    ASSERT_EQ(head, 1);
    const int lines = v.lineMgr()->lineCount();
    const QPoint button(v.textLeftX() - v.charWidth() + 1, v.lineToY(head) + v.lineHeight() / 2);
    // Hovering shows the region.
    QTest::mouseMove(f.vp(), button);
    v.OnMouseMove({}, button);
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(v.lineMgr()->isFoldedAt(head));
    EXPECT_LT(v.lineMgr()->lineCount(), lines);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(head, 0));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, button);
    EXPECT_FALSE(v.lineMgr()->isFoldedAt(head));
    EXPECT_EQ(v.lineMgr()->lineCount(), lines);
}

// Heading and #if lines: the hover shows the region down to the next
// heading (or the matching #endif), a click folds it, the next click opens
// it; without margin buttons a heading has no button.
TEST(ZnViewMouse, FoldButtonsOfHeadingsAndConditionals)
{
    struct {
        const char *name;
        const char *type;
        const char16_t *text;
        bool buttons;
        int head, hoverEnd;
        const char *visibleAfter;  // logical lines shown after the click
    } cases[] = {
        {"heading", "TEXT", u"■A\nx\n●a\ny\n■B\nz\n", true, 1, 5, "1 5 6"},
        {"sub-heading", "TEXT", u"■A\nx\n●a\ny\n■B\nz\n", true, 3, 5, "1 2 3 5 6"},
        {"#if", "CPP", u"#if X\na();\nb();\n#endif\nc();\n", true, 1, 4, "1 4 5"},
        {"heading without buttons", "TEXT", u"■A\nx\ny\n■B\n", false, 1, 4, "1 2 3 4"},
    };
    for (const auto &c : cases) {
        SMouseFixture f(QString::fromUtf16(c.text), QSize(400, 200), QString::fromLatin1(c.type));
        f.ts->bools[TB::drawClExButton] = c.buttons;
        CZnView &v = *f.view;
        f.core().setCursorPos(SLayoutPos(2, 0));
        const QPoint button(v.textLeftX() - v.charWidth() + 1, v.lineToY(c.head) + v.lineHeight() / 2);
        QTest::mouseMove(f.vp(), button);
        v.OnMouseMove({}, button);
        EXPECT_EQ(v.hoverFoldHead(), c.head) << c.name;
        EXPECT_EQ(v.hoverFoldEnd(), c.hoverEnd) << c.name;
        QTest::mouseClick(f.vp(), Qt::LeftButton, {}, button);
        CViewLineMgr *m = v.lineMgr();
        QStringList logical;
        for (int n = 1; n <= m->lineCount(); ++n)
            logical << QString::number(m->isLayoutMode() ? m->logicalLineOf(n) : n);
        EXPECT_EQ(logical.join(u' ').toStdString(), c.visibleAfter) << c.name;
        if (!c.buttons)
            continue;
        EXPECT_TRUE(m->isFoldedAt(c.head)) << c.name;
        EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(c.head, 0)) << c.name;
        QTest::mouseClick(f.vp(), Qt::LeftButton, {}, button);
        EXPECT_FALSE(m->isFoldedAt(c.head)) << c.name;
    }
}

TEST(ZnViewMouse, DoubleClickSelectsAWordAndDragsByWords)
{
    SMouseFixture f(QStringLiteral("alpha beta gamma delta\n"));
    CZnView &v = *f.view;
    QTest::mouseDClick(f.vp(), Qt::LeftButton, {}, cell(v, 1, 8));
    EXPECT_EQ(s(f.selected()), "beta");
    EXPECT_EQ(v.dragMode(), 3);
    // The first move after the double click does not scroll; a drag extends by words.
    QTest::mouseMove(f.vp(), cell(v, 1, 14));
    EXPECT_EQ(s(f.selected()), "beta gamma");
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, cell(v, 1, 14));
    // Left of the text a double click selects nothing.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, 1, 1));
    v.OnLButtonDblClk({}, QPoint(1, v.lineHeight() / 2));
    EXPECT_EQ(f.core().selectionKind, SelectionNone);
}

TEST(ZnViewMouse, CtrlDragMakesABox)
{
    SMouseFixture f(QStringLiteral("abcdef\nghijkl\nmnopqr\n"));
    CZnView &v = *f.view;
    QTest::mousePress(f.vp(), Qt::LeftButton, Qt::ControlModifier, cell(v, 1, 2));
    QTest::mouseMove(f.vp(), cell(v, 2, 3));
    QTest::mouseMove(f.vp(), cell(v, 3, 4));
    QTest::mouseRelease(f.vp(), Qt::LeftButton, Qt::ControlModifier, cell(v, 3, 4));
    CViewCore &c = f.core();
    EXPECT_EQ(c.selectionKind, SelectionBox);
    EXPECT_EQ(c.boxAnchorLine, 1);
    EXPECT_EQ(c.boxAnchorColumn, 2);
    EXPECT_EQ(c.boxCornerLine, 3);
    EXPECT_EQ(c.boxCornerColumn, 4);
    EXPECT_EQ(s(f.selected()), "bcd\r\nhij\r\nnop\r\n");
    EXPECT_TRUE(v.isInBoxSelection(cell(v, 2, 3)));
    EXPECT_FALSE(v.isInBoxSelection(cell(v, 2, 5)));
    // Ctrl+Shift moves the second corner.
    QTest::mouseClick(f.vp(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, cell(v, 2, 5));
    EXPECT_EQ(c.boxCornerLine, 2);
    EXPECT_EQ(c.boxCornerColumn, 5);
    EXPECT_EQ(c.boxAnchorColumn, 2);
}

TEST(ZnViewMouse, DragScrollsByTicksOutsideTheText)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("row %1\n").arg(i);
    SMouseFixture f(text, QSize(400, 160));
    CZnView &v = *f.view;
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, cell(v, 2, 1));
    const QPoint below(v.textLeftX() + 5, f.vp()->height() + 20);
    const int top = f.core().topLine();
    v.onDragTick(below);
    v.onDragTick(below);
    v.onDragTick(below);
    EXPECT_EQ(f.core().topLine(), top + 3);
    EXPECT_EQ(f.core().selectionKind, SelectionStream);
    EXPECT_GT(f.core().getCursorPos().line, 2);
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, below);
    // No drag: the tick does nothing.
    v.onDragTick(below);
    EXPECT_EQ(f.core().topLine(), top + 3);
    // Back above the window: one line up per tick.
    QTest::mouseClick(f.vp(), Qt::LeftButton, {}, cell(v, top + 8, 1));
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, cell(v, 5, 1));
    v.onDragTick(QPoint(v.textLeftX() + 5, -10));
    EXPECT_EQ(f.core().topLine(), top + 2);
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, cell(v, 5, 1));
}

TEST(ZnViewMouse, LineJumpDialogThreeCases)
{
    QString text;
    for (int i = 1; i <= 30; ++i)
        text += QStringLiteral("line %1 ").arg(i).repeated(i == 3 ? 12 : 1) + u'\n';
    SMouseFixture f(text, QSize(300, 200));
    CZnView &v = *f.view;
    struct SAnswer {
        QString line;
        bool layout;
        int shownLine = 0;
        int shownMode = -2;
    } answer;
    const auto run = [&](const QString &line, bool layout) {
        answer = SAnswer{line, layout};
        QTimer::singleShot(0, [&answer] {
            auto *d = qobject_cast<CJumpDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            answer.shownLine = d->lineEdit()->text().toInt();
            answer.shownMode = d->layoutButton()->isChecked() ? 0 : d->logicalButton()->isChecked() ? 1 : -1;
            d->lineEdit()->setText(answer.line);
            (answer.layout ? d->layoutButton() : d->logicalButton())->setChecked(true);
            d->accept();
        });
        v.runJumpDialog();
    };
    // Without wrapping: layout lines, the cursor's line shown.
    f.core().setCursorPos(SLayoutPos(4, 0));
    run(QStringLiteral("7"), true);
    EXPECT_EQ(answer.shownLine, 4);
    EXPECT_EQ(answer.shownMode, 0);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(7, 0));
    // 0 jumps nowhere.
    run(QStringLiteral("0"), true);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(7, 0));
    // Wrapped: the logical line is shown; a layout number is a displayed row.
    v.lineMgr()->rebuild(true, 20);
    f.core().setCursorPos(v.lineMgr()->toLayout(STextPos(5, 0)));
    const int row = f.core().getCursorPos().line;
    ASSERT_GT(row, 5);
    run(QStringLiteral("5"), true);
    EXPECT_EQ(answer.shownLine, 5);
    EXPECT_EQ(answer.shownMode, 1);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(5, 0));
    run(QStringLiteral("5"), false);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(row, 0));
}

TEST(ZnViewMouse, JumpDialogRefusesANonNumber)
{
    SMouseFixture f(QStringLiteral("a\n"));
    QString message;
    static QString *seen = nullptr;
    seen = &message;
    CJumpDlg::messageHook = [](QWidget *, const QString &text) { *seen = text; };
    CJumpDlg d(f.view.get());
    d.lineEdit()->setText(QString());
    d.accept();
    EXPECT_EQ(s(message), "整数を入力してください。");
    EXPECT_EQ(d.result(), 0);
    CJumpDlg::messageHook = nullptr;
}

// Every mouse move stamps the last-move tick (the word-edit tip waits for the
// pointer too); a move that changes nothing, hover or drag, asks the frame to
// repaint its overview column, one that moves the caret does not.
TEST(ZnViewMouse, MovesStampTheTickAndRestingMovesRepaintTheOverview)
{
    SMouseFixture f(QStringLiteral("alpha beta\ngamma delta\n"));
    CZnView &v = *f.view;
    int rested = 0;
    QObject::connect(&v, &CZnView::pointerRested, [&rested] { ++rested; });
    struct SCase {
        bool drag;
        QPoint point;
        int restedAfter;
    } cases[] = {
        {false, cell(v, 1, 2), 1},  // hover over the text
        {false, cell(v, 2, 4), 2},  // another hover
        {true, cell(v, 1, 4), 2},   // dragging to another cell moves the caret
        {true, cell(v, 1, 4), 3},   // the same cell again changes nothing
    };
    QTest::mousePress(f.vp(), Qt::LeftButton, {}, cell(v, 1, 1));
    QTest::mouseRelease(f.vp(), Qt::LeftButton, {}, cell(v, 1, 1));
    for (const SCase &c : cases) {
        v.lastMoveTick = 0;
        QTest::qWait(2);
        if (c.drag) {
            if (v.dragMode() == 0)
                v.OnLButtonDown({}, cell(v, 1, 1));
            v.OnMouseMove({}, c.point);
        } else {
            v.OnMouseMove({}, c.point);
        }
        EXPECT_NE(v.lastMoveTick, 0u) << c.point.x();
        EXPECT_EQ(rested, c.restedAfter) << c.point.x();
    }
    v.OnLButtonUp(cell(v, 1, 4));
}

// The right button moves the cursor to the point only without a selection;
// a stream or a box selection stays, and the menu offered is the
// selection's.
TEST(ZnViewMouse, RightButtonKeepsAStreamOrABoxForTheSelectionMenu)
{
    struct SMenuHost : IZnViewPointerHost {
        int menus = 0;
        bool withSelection = false;
        bool contextMenu(CZnView *, const QPoint &, bool hasSelection) override
        {
            ++menus;
            withSelection = hasSelection;
            return true;
        }
    } host;
    const struct {
        const char *name;
        void (*select)(SMouseFixture &f);
        uint8_t kind;
        QString text;  // the selection after the menu
        SLayoutPos cursor;
    } cases[] = {
        {"none", [](SMouseFixture &) {}, SelectionNone, QString(), SLayoutPos(3, 5)},
        {"stream",
         [](SMouseFixture &f) { f.core().selectRange(SLayoutPos(1, 1), SLayoutPos(2, 2), true, false); },
         SelectionStream,
         QStringLiteral("bcdef\ngh"),
         SLayoutPos(2, 2)},
        {"box",
         [](SMouseFixture &f) {
             QTest::mousePress(f.vp(), Qt::LeftButton, Qt::ControlModifier, cell(*f.view, 1, 2));
             QTest::mouseMove(f.vp(), cell(*f.view, 2, 3));
             QTest::mouseRelease(f.vp(), Qt::LeftButton, Qt::ControlModifier, cell(*f.view, 2, 3));
         },
         SelectionBox,
         QStringLiteral("bc\r\nhi\r\n"),
         SLayoutPos(2, 2)},
    };
    CZnView::setPointerHost(&host);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SMouseFixture f(QStringLiteral("abcdef\nghijkl\nmnopqr\n"));
        c.select(f);
        ASSERT_EQ(f.core().selectionKind, c.kind);
        host.menus = 0;
        const QPoint at = cell(*f.view, 3, 5);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, f.vp()->mapToGlobal(at));
        QApplication::sendEvent(f.vp(), &e);
        EXPECT_EQ(host.menus, 1);
        EXPECT_EQ(host.withSelection, c.kind != SelectionNone);
        EXPECT_EQ(f.core().selectionKind, c.kind);
        EXPECT_EQ(s(f.selected()), s(c.text));
        EXPECT_EQ(f.core().getCursorPos(), c.cursor);
    }
    CZnView::setPointerHost(nullptr);
}
