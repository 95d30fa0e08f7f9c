/*
 * Answers a key query by running the event loop briefly under an application-wide filter that
 * swallows keyboard input. Escape is the one key recorded, so a query for another key gives false.
 */
#include "engine/ui/escapepeek.h"

#include "engine/keypeek.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QSet>

namespace {

// Takes every key press while it is installed.
class CKeyTaker : public QObject {
public:
    QSet<int> pressed;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                pressed.insert(VK_ESCAPE_KEY);
            return true;
        }
        if (e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride)
            return true;
        return false;
    }
};

bool peek(int key)
{
    static QElapsedTimer lastRun;
    static CKeyTaker taker;
    // A call 30 ms after the last run skips the event loop and just reads the set, which the
    // previous call emptied.
    if (!lastRun.isValid() || lastRun.elapsed() >= 50) {
        lastRun.restart();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            app->installEventFilter(&taker);
            QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers, 20);
            app->removeEventFilter(&taker);
        }
    }
    const bool hit = taker.pressed.contains(key);
    // One press answers one query; the set is emptied whichever key was asked for.
    taker.pressed.clear();
    return hit;
}

}  // namespace

void installKeyDownPeeker()
{
    setKeyDownPeeker(peek);
}
