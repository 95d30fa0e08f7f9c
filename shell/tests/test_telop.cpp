// The caption ticker: the strip on a fake clock, and the window made once
// by the application, fed by the vi engine's keys.
#include "frame/telopstrip.h"
#include "frame/ui/telopwnd.h"
#include "shell/ui/znapp.h"
#include "frame/typedtextsink.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The strip as text: '.' empty, '-' continued, the character otherwise.
QString picture(const CTelopStrip &s, int from = 40)
{
    QString out;
    for (int i = from; i < CTelopStrip::kCells; ++i) {
        const int v = s.cells()[size_t(i)];
        out += v == CTelopStrip::kEmpty ? QChar(u'.') : v == CTelopStrip::kContinued ? QChar(u'-') : QChar(char16_t(v));
    }
    return out;
}

TEST(TelopStrip, CharactersEnterWhenTheirCellsAreFreeAndMoveLeft)
{
    struct SRow {
        qint64 ms;
        const char16_t *picture;  // cells 40..52 after the tick
        int queued;
    };
    CTelopStrip s(1000);
    s.pushText(QStringLiteral("ab"));
    s.pushChar(u'漢');
    s.pushChar(u'c');
    EXPECT_FALSE(s.tick(1074));  // the first step is not due
    const SRow rows[] = {
        {1075, u".........a-...", 3},  // a enters at 49
        {1150, u"........a-....", 3},  // b waits: 49 still holds a's second cell
        {1225, u".......a-b-...", 2},
        {1300, u"......a-b-....", 2},  // 漢 needs 49..52 free
        {1375, u".....a-b-漢---", 1},
        {1450, u"....a-b-漢---.", 1},
        {1750, u"a-b-漢---.c-..", 0},  // four steps at once, then c enters
    };
    for (const SRow &r : rows) {
        EXPECT_TRUE(s.tick(r.ms)) << r.ms;
        EXPECT_EQ(picture(s, 40).left(13), QString::fromUtf16(r.picture).left(13)) << r.ms;
        EXPECT_EQ(s.queued(), r.queued) << r.ms;
    }
    // A user-interface thread blocked for longer than the strip: empty.
    EXPECT_TRUE(s.tick(1750 + 54 * 75));
    EXPECT_EQ(picture(s, 0), QString(CTelopStrip::kCells, QChar(u'.')));
    s.pushChar(u'x');
    s.restart(0);
    EXPECT_EQ(s.queued(), 0);
}

TEST(TelopStrip, NarrowCharactersDrainOneEvery150Ms)
{
    CTelopStrip s(0);
    s.pushText(QStringLiteral("0123456789"));
    int entered = 0;
    for (qint64 ms = 75; ms <= 75 * 20; ms += 75) {
        const int before = s.queued();
        s.tick(ms);
        entered += before - s.queued();
    }
    EXPECT_EQ(entered, 10);
    CTelopStrip t(0);
    t.pushText(QStringLiteral("0123456789"));
    for (qint64 ms = 75; ms <= 75 * 9; ms += 75)
        t.tick(ms);
    EXPECT_EQ(t.queued(), 5);  // nine steps: five entered
}

TEST(TelopWindow, MadeOnceFedByKeysAndForgottenWhenClosed)
{
    CZnApp *a = testApp("shell_test_telop", 800, 600);
    a->showTelopWindow();
    QPointer<QWidget> first = a->keyTicker;
    ASSERT_TRUE(first);
    a->showTelopWindow();
    EXPECT_EQ(a->keyTicker.data(), first.data());
    auto *w = qobject_cast<CTelopWnd *>(first.data());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("入力キー:"));
    EXPECT_EQ(typedTextSink(), w);

    qint64 now = 0;
    w->setClock([&now] { return now; });
    typedTextSink()->pushChar(u'\x01');  // Ctrl+A: an inverted "A"
    now = 75;
    w->tickNow();
    EXPECT_EQ(w->strip().cells()[CTelopStrip::kEntryCell], 1);
    const QImage img = w->grab().toImage();
    const int x = 10 * CTelopStrip::kEntryCell - 30;
    int black = 0;
    for (int y = 4; y < 40; ++y)
        for (int dx = 1; dx < 19; ++dx)
            black += img.pixelColor(x + dx, y) == QColor(Qt::black);
    EXPECT_GT(black, 200);  // mostly black behind the white letter
    EXPECT_EQ(img.pixelColor(5, 20), QColor(Qt::white));

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a->keyTicker.isNull());
    EXPECT_EQ(typedTextSink(), nullptr);
    a->showTelopWindow();
    ASSERT_TRUE(a->keyTicker);
    EXPECT_EQ(qobject_cast<CTelopWnd *>(a->keyTicker.data())->strip().queued(), 0);
    a->keyTicker->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
