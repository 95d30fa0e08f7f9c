// Work left until the main window's first paint: held until the window is
// painted, then one piece at a time behind what the event loop still has to
// do, the paints that paints ask for among it.
#include "frame/ui/afterfirstpaint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "frame_test_afterfirstpaint";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

// What happened, in order: the widgets' paints and the pieces' runs.
std::vector<std::string> &log()
{
    static std::vector<std::string> entries;
    return entries;
}

// A widget that logs its paints; its first paint may ask another widget
// for one (as a text view's paint asks for its overview column's).
class CLoggedWidget : public QWidget {
public:
    CLoggedWidget(const char *name, QWidget *parent = nullptr) : QWidget(parent), m_name(name) {}
    QPointer<QWidget> updateOnFirstPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        log().push_back(std::string("paint ") + m_name);
        if (updateOnFirstPaint && !m_painted)
            updateOnFirstPaint->update();
        m_painted = true;
    }

private:
    const char *m_name;
    bool m_painted = false;
};

// The event loop as the program runs it (a turn that would wait is told
// to the loop's observers first), for ms, or until `done` holds.
void runLoopFor(int ms, const std::function<bool()> &done = {})
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer check;
    if (done) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        check.start(10);
    }
    loop.exec();
}

void piece(const char *name)
{
    afterFirstPaint(app(), [name] { log().push_back(std::string("piece ") + name); });
}

std::vector<std::string> pieces()
{
    std::vector<std::string> out;
    for (const std::string &e : log())
        if (e.rfind("piece ", 0) == 0)
            out.push_back(e);
    return out;
}

}  // namespace

// The tests run in this order in one process: the first one before any
// window is held for.
TEST(AfterFirstPaint, WithoutAHeldWindowAPieceRunsAtTheNextTurn)
{
    app();
    log().clear();
    piece("a");
    EXPECT_TRUE(pieces().empty()) << "a piece never runs inside the call that queues it";
    QApplication::processEvents();
    EXPECT_EQ(pieces(), (std::vector<std::string>{"piece a"}));
}

TEST(AfterFirstPaint, PiecesWaitForTheFirstPaintThenRunInOrderBehindThePaintsItAskedFor)
{
    app();
    log().clear();
    QWidget window;
    window.resize(300, 200);
    auto *view = new CLoggedWidget("view", &window);
    auto *column = new CLoggedWidget("column", &window);
    view->setGeometry(0, 0, 200, 200);
    column->setGeometry(200, 0, 100, 200);
    view->updateOnFirstPaint = column;
    holdUntilFirstPaint(&window, 60000);
    piece("1");
    piece("2");
    piece("3");
    runLoopFor(100);
    EXPECT_TRUE(pieces().empty()) << "held while the window is not painted";
    EXPECT_FALSE(firstPaintReleased());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    runLoopFor(200);
    EXPECT_TRUE(firstPaintReleased());
    EXPECT_EQ(pieces(), (std::vector<std::string>{"piece 1", "piece 2", "piece 3"}));
    // The first paint, then the column's second paint that the view's paint
    // asked for, and only then the first piece.
    const auto at = [](const std::string &entry) {
        std::vector<size_t> where;
        for (size_t i = 0; i < log().size(); ++i)
            if (log()[i] == entry)
                where.push_back(i);
        return where;
    };
    const std::vector<size_t> columnPaints = at("paint column"), first = at("piece 1");
    ASSERT_GE(columnPaints.size(), 2u);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_LT(at("paint view").front(), first.front());
    EXPECT_LT(columnPaints[1], first.front()) << "the paint a paint asked for goes before the pieces";

    // Once released, a piece queued later waits for an idle turn only.
    log().clear();
    piece("4");
    runLoopFor(50);
    EXPECT_EQ(pieces(), (std::vector<std::string>{"piece 4"}));
}

TEST(AfterFirstPaint, AWindowNeverPaintedReleasesThePiecesAfterAWhile)
{
    app();
    log().clear();
    QWidget hidden;
    holdUntilFirstPaint(&hidden, 50);
    piece("late");
    QObject context;
    afterFirstPaint(&context, [] { log().push_back("piece of a context still there"); });
    {
        QObject gone;
        afterFirstPaint(&gone, [] { log().push_back("piece of a context gone"); });
    }
    runLoopFor(20);
    EXPECT_TRUE(pieces().empty());
    runLoopFor(400);
    EXPECT_EQ(pieces(), (std::vector<std::string>{"piece late", "piece of a context still there"}));
}

TEST(AfterFirstPaint, ABusyLoopHasThePieceAfterAWhileAllTheSame)
{
    app();
    log().clear();
    QWidget window;
    window.resize(100, 100);
    holdUntilFirstPaint(&window, 60000);
    piece("busy");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A timer at every turn: no turn of the loop is idle.
    QTimer busy;
    busy.setInterval(0);
    QObject::connect(&busy, &QTimer::timeout, [] {});
    busy.start();
    QElapsedTimer t;
    t.start();
    runLoopFor(3000, [] { return !pieces().empty(); });
    EXPECT_EQ(pieces(), (std::vector<std::string>{"piece busy"}));
    EXPECT_GE(t.elapsed(), 300) << "the piece waited for an idle turn first";
}
