#include "frame/ui/afterfirstpaint.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace {

const QEvent::Type kPieceEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kTurnEvent = QEvent::Type(QEvent::registerEventType());

class CFirstPaintGate : public QObject {
public:
    explicit CFirstPaintGate(QObject *parent) : QObject(parent)
    {
        m_latest.setSingleShot(true);
        m_latest.setInterval(kLatestMs);
        connect(&m_latest, &QTimer::timeout, this, [this] { post(); });
    }

    void hold(QWidget *window, int fallbackMs)
    {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        m_held = window != nullptr;
        if (!m_held)
            return schedule();
        m_waitTurn = true;
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this, window] {
            if (m_held && m_window == window)
                release();
        });
    }

    void add(QObject *context, std::function<void()> piece)
    {
        m_pieces.push_back({context, std::move(piece)});
        schedule();
    }

    bool released() const { return !m_held; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window is painted first in its paint pass; the pieces come
        // once the whole pass has been sent to the display.
        if (event->type() == QEvent::Paint && watched == m_window)
            release();
        // Anything but the gate's own events makes a busy turn.
        if (m_waiting && watched != this)
            ++m_events;
        return false;
    }

    bool event(QEvent *e) override
    {
        if (e->type() == kTurnEvent)
            return true;
        if (e->type() != kPieceEvent)
            return QObject::event(e);
        runOne();
        return true;
    }

private:
    struct SPiece {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    static constexpr int kLatestMs = 500;

    void release()
    {
        m_held = false;
        if (m_window)
            m_window->removeEventFilter(this);
        schedule();
    }

    void schedule()
    {
        if (m_held || m_scheduled || m_pieces.empty())
            return;
        m_scheduled = true;
        QAbstractEventDispatcher *loop = QAbstractEventDispatcher::instance();
        if (!m_waitTurn || !loop) {
            post();
            return;
        }
        // A piece waits for a turn of the event loop that had nothing to do
        // but a small event of the gate's own: what was queued before it, a
        // paint that a paint asked for, keys, timers, went first. A loop
        // that never has such a turn has the piece a while later all the
        // same.
        m_waiting = true;
        m_events = 1;
        QCoreApplication::instance()->installEventFilter(this);
        m_turn = connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] { nextTurn(); });
        m_latest.start();
    }

    void nextTurn()
    {
        if (m_events == 0)
            return post();
        m_events = 0;
        QCoreApplication::postEvent(this, new QEvent(kTurnEvent), Qt::LowEventPriority);
    }

    void post()
    {
        if (m_waiting) {
            m_waiting = false;
            QCoreApplication::instance()->removeEventFilter(this);
            disconnect(m_turn);
            m_latest.stop();
        }
        QCoreApplication::postEvent(this, new QEvent(kPieceEvent), Qt::LowEventPriority);
    }

    void runOne()
    {
        m_scheduled = false;
        while (!m_pieces.empty()) {
            SPiece p = std::move(m_pieces.front());
            m_pieces.pop_front();
            if (p.context) {
                p.run();
                break;
            }
        }
        schedule();
    }

    QPointer<QWidget> m_window;
    bool m_held = false;
    bool m_scheduled = false;
    bool m_waitTurn = false;  // a window was held for: each piece waits for an idle turn
    bool m_waiting = false;
    int m_events = 0;  // events of the loop's turn so far, while waiting
    QMetaObject::Connection m_turn;
    QTimer m_latest;
    std::deque<SPiece> m_pieces;
};

// One gate for the application; a new application gets a new one.
CFirstPaintGate &gate()
{
    static QPointer<CFirstPaintGate> g;
    if (!g)
        g = new CFirstPaintGate(QCoreApplication::instance());
    return *g;
}

}  // namespace

void holdUntilFirstPaint(QWidget *window, int fallbackMs)
{
    gate().hold(window, fallbackMs);
}

void afterFirstPaint(QObject *context, std::function<void()> piece)
{
    gate().add(context, std::move(piece));
}

bool firstPaintReleased()
{
    return gate().released();
}
