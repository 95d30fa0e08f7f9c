// The text window's scroll bars over a document of 200,000 lines: what the
// user does on a bar (arrows, groove clicks, dragging the thumb, top and
// bottom) reaches the view core as scroll codes, the bars show the scaled
// positions, and a linked pane follows.

#include "frame/tests/paintlog.h"
#include "settings/cmdids_cursor.h"
#include "test_znview_support.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

QString manyLines(int n)
{
    QString text;
    text.reserve(n * 12);
    for (int i = 1; i < n; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text + QStringLiteral("last line");
}

}  // namespace

TEST(ZnViewScroll, BarActionsOverALongDocumentGoThroughTheScrollCodes)
{
    const int lines = 200000;
    SViewFixture f(manyLines(lines), QStringLiteral("TXT"), QSize(400, 300));
    CViewCore &c = f.core();
    QScrollBar *bar = f.view->verticalScrollBar();
    const int page = c.visibleLines;
    ASSERT_GT(page, 5);
    ASSERT_EQ(c.vScroll.count(), lines);
    const double scale = 32000.0 / lines;
    const int maxTop = lines - page;
    ASSERT_EQ(c.vScroll.maxPos(), maxTop);
    // The bar's range is scaled; its maximum is the top of its last page.
    const int barPage = int(scale * page);
    EXPECT_EQ(bar->pageStep(), barPage);
    EXPECT_EQ(bar->maximum(), int(scale * (lines - 1)) - std::max(0, barPage - 1));

    struct SStep {
        const char *what;
        std::function<void()> act;
        int top;
    };
    const int middleThumb = bar->maximum() / 2;
    const SStep steps[] = {
        {"groove click below the thumb: a page less one line",
         [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
         page - 1},
        {"arrow down", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, page},
        {"arrow up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, page - 1},
        {"groove click above the thumb", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepSub); }, 0},
        {"thumb dragged to the middle", [&] { bar->setSliderPosition(middleThumb); }, int(middleThumb / scale)},
        {"thumb dragged to the end", [&] { bar->setSliderPosition(bar->maximum()); }, maxTop},
        {"top", [&] { bar->triggerAction(QAbstractSlider::SliderToMinimum); }, 0},
        {"bottom", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }, maxTop},
        {"groove click at the end", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }, maxTop},
    };
    for (const SStep &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(c.topLine(), s.top);
        EXPECT_EQ(bar->value(), int(s.top * scale));
        EXPECT_EQ(bar->sliderPosition(), bar->value());
    }
    // At the bottom the last line is on the last full row.
    const int lastY = c.lineToY(lines), rowHeight = f.view->lineHeight();
    EXPECT_LE(lastY + rowHeight, f.view->viewport()->height());
    EXPECT_GT(lastY + 2 * rowHeight, f.view->viewport()->height());

    // A wheel turn over the bar scrolls five lines as over the text, not a
    // scaled step of the bar.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    const QPointF at(2, 20);
    QWheelEvent down(
        at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &down);
    EXPECT_EQ(c.topLine(), 5);
    EXPECT_EQ(bar->value(), int(5 * scale));

    // Keys move the bar as well: Ctrl+Home and a page down.
    f.view->runCommand(ID_DOCUMENT_START);
    EXPECT_EQ(bar->value(), 0);
    f.view->runCommand(ID_PAGE_DOWN);
    EXPECT_EQ(c.topLine(), page - 1);
    EXPECT_EQ(bar->value(), int((page - 1) * scale));
}

TEST(ZnViewScroll, HorizontalBarAndALinkedPane)
{
    QString wide = QString(300, QChar(u'x')) + QStringLiteral("\n");
    SViewFixture a(wide.repeated(40000), QStringLiteral("TXT"), QSize(300, 200));
    SViewFixture b(QString(), QStringLiteral("TXT"), QSize(300, 200));
    b.view->setEngine(a.engine.get());
    a.view->linkedView = b.view.get();
    QScrollBar *h = a.view->horizontalScrollBar();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(a.core().leftColumn(), 1);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(a.core().leftColumn(), a.core().hScroll.page());
    EXPECT_EQ(h->value(), a.core().leftColumn());
    a.view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(a.core().topLine(), a.core().vScroll.maxPos());
    // The linked pane takes both positions, and its bars show them.
    EXPECT_EQ(b.core().topLine(), a.core().topLine());
    EXPECT_EQ(b.core().leftColumn(), a.core().leftColumn());
    EXPECT_EQ(b.view->verticalScrollBar()->value(), a.view->verticalScrollBar()->value());
    EXPECT_EQ(b.view->horizontalScrollBar()->value(), h->value());
}

// A caret placed before the window was ever shown (a file reopened at
// start-up on its saved line and column) is in sight once the window shows
// at its size: far right on a long line, far down, or both.
TEST(ZnViewScroll, CaretPlacedBeforeTheFirstShowIsInSightAfterIt)
{
    const struct {
        int line, column;
    } cases[] = {{1, 300}, {400, 0}, {400, 300}, {2, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << ":" << c.column);
        const QString text = (QString(360, QChar(u'x')) + QStringLiteral("\n")).repeated(500);
        SViewFixture f(text, QStringLiteral("TXT"), QSize(320, 160), false, false);
        f.view->moveCursorTo(SLayoutPos(c.line, c.column));
        f.view->show();
        f.view->resize(400, 200);
        QApplication::processEvents();
        const CViewCore &core = f.core();
        ASSERT_GT(core.visibleColumns, 0);
        ASSERT_GT(core.visibleLines, 0);
        EXPECT_EQ(core.getCursorPos(), SLayoutPos(c.line, c.column));
        EXPECT_LE(core.leftColumn(), c.column);
        EXPECT_LT(c.column, core.leftColumn() + core.visibleColumns);
        EXPECT_LE(core.topLine(), c.line - 1);  // the top line is counted from 0
        EXPECT_LT(c.line - 1, core.topLine() + core.visibleLines);
        const QRect caret = f.view->cursorRect();
        EXPECT_TRUE(f.view->viewport()->rect().contains(caret.center())) << caret.x() << "," << caret.y();
    }
}

// A scroll reaches the screen as text first: the window's next paint draws
// the rows, and the bar the scroll moved paints a turn later (its value is
// the new one at once).
TEST(ZnViewScroll, TextPaintsBeforeTheBarItMoved)
{
    SViewFixture f(manyLines(400), QStringLiteral("TXT"), QSize(300, 200));
    f.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    QApplication::processEvents();
    QScrollBar *bar = f.view->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    SPaintLog text, bars;
    f.view->viewport()->installEventFilter(&text);
    bar->installEventFilter(&bars);
    for (const int top : {3, 40, 39}) {
        SCOPED_TRACE(top);
        text.reset();
        bars.reset();
        f.view->setTopLine(top);
        EXPECT_EQ(bar->value(), top);
        // The posted update request of the window: the rows alone.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(text.count, 1);
        EXPECT_EQ(bars.count, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bars.count > 0; }, 2000));
        EXPECT_EQ(bars.count, 1);
        EXPECT_TRUE(bar->updatesEnabled());
    }
}
