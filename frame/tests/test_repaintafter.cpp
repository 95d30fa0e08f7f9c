// A widget beside the text that a key changes paints a turn after the
// window's next paint, each time it is asked, through the one timer it
// keeps for that.
#include "frame/ui/repaintafter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <string>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "frame_test_repaintafter";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

// The order of the window's paints (U) and of the watched widgets' paint
// events in them, one letter each.
struct SPaintOrder : QObject {
    std::string order;
    QWidget *window = nullptr, *text = nullptr, *pane = nullptr;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::UpdateRequest && o == window)
            order += 'U';
        else if (e->type() == QEvent::Paint && o != window)
            order += o == text ? 't' : o == pane ? 'p' : '?';
        return false;
    }
};

struct SWindow {
    QWidget window;
    QWidget *text = new QWidget(&window);
    QWidget *pane = new QWidget(&window);
    SPaintOrder log;
    SWindow()
    {
        window.resize(300, 200);
        text->setGeometry(0, 0, 300, 170);
        pane->setGeometry(0, 170, 300, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(30);
        log.window = &window;
        log.text = text;
        log.pane = pane;
        window.installEventFilter(&log);
        text->installEventFilter(&log);
        pane->installEventFilter(&log);
    }
    // Runs the turns until the pane's updates are enabled again (and one
    // turn more for its paint).
    void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (!pane->updatesEnabled() && clock.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();
    }
};

}  // namespace

// A key that changes the text and the pane: the text's rows paint first,
// the pane after them, once; key after key the same, with one timer.
TEST(RepaintAfterWindowPaint, ThePanePaintsAfterTheWindowsRowsAtEveryKey)
{
    app();
    SWindow w;
    for (int key = 0; key < 5; ++key) {
        w.log.order.clear();
        w.text->update();
        w.pane->update();
        repaintAfterWindowPaint(w.pane);
        repaintAfterWindowPaint(w.pane);  // asked again in the same key: still once
        EXPECT_FALSE(w.pane->updatesEnabled());
        w.settle();
        EXPECT_TRUE(w.pane->updatesEnabled());
        EXPECT_EQ(w.log.order, "UtUp") << "key " << key;
    }
    EXPECT_EQ(w.pane->findChildren<QTimer *>().size(), 1);
}

// A hidden widget is left alone; a widget that goes while held takes its
// timer with it.
TEST(RepaintAfterWindowPaint, HiddenAndDestroyedWidgets)
{
    app();
    SWindow w;
    w.pane->hide();
    repaintAfterWindowPaint(w.pane);
    EXPECT_TRUE(w.pane->updatesEnabled());
    EXPECT_TRUE(w.pane->findChildren<QTimer *>().isEmpty());
    repaintAfterWindowPaint(nullptr);

    QPointer<QWidget> gone = new QWidget(&w.window);
    gone->setGeometry(0, 0, 10, 10);
    gone->show();
    repaintAfterWindowPaint(gone);
    EXPECT_FALSE(gone->updatesEnabled());
    delete gone;
    QTest::qWait(20);
    EXPECT_TRUE(gone.isNull());
    // Widgets made and ended one after another (often at the address of
    // the one before) each get a timer of their own.
    for (int i = 0; i < 20; ++i) {
        auto *next = new QWidget(&w.window);
        next->show();
        repaintAfterWindowPaint(next);
        EXPECT_EQ(next->findChildren<QTimer *>().size(), 1);
        if (i % 2)
            QApplication::processEvents();
        delete next;
    }
}
