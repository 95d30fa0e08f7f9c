// The drop shadow: its picture at the default parameters, and the shadow
// window following its owner where shadows can be shown.
#include "frame/ui/wndshadow.h"

#include "outline/ui/popupwnd.h"
#include "frame/ui/popupshadow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "shell_test_wndshadow";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

quint32 raw(const QImage &img, int x, int y)
{
    return reinterpret_cast<const quint32 *>(img.constScanLine(y))[x];
}
int alphaAt(const QImage &img, int x, int y)
{
    return int(raw(img, x, y) >> 24);
}

TEST(WndShadow, PreMultiplyScalesEachChannel)
{
    struct SRow {
        QRgb colour;
        int alpha;
        quint32 expected;
    };
    const SRow rows[] = {
        {0xffffff, 255, 0xffffff},
        {0xffffff, 0, 0},
        {0xc86432, 128, 0x643219},
        {0x000000, 150, 0},
        {0xff0000, 150, 0x960000},
        {0x0000ff, 1, 1},
        {0x0000fe, 1, 0},
    };
    for (const SRow &r : rows)
        EXPECT_EQ(CWndShadow::preMultiply(r.colour, r.alpha), r.expected) << std::hex << r.colour << " " << r.alpha;
}

TEST(WndShadow, DefaultShadowIsASoftBandRightAndBelowTheOwner)
{
    const int w = 100, h = 60;
    const QImage img = CWndShadow::makeShadow(SShadowParams(), QSize(w, h));
    ASSERT_EQ(img.size(), QSize(w, h)) << "the owner's size";

    // Drawn 5 pixels right of and below the owner: the owner covers
    // x < w - 5, y < h - 5 of the picture, where nothing may show.
    for (int y = 0; y < h - 5; ++y)
        for (int x = 0; x < w - 5; ++x)
            ASSERT_EQ(raw(img, x, y), 0u) << x << "," << y;

    // A soft edge 5 pixels wide along the right side, fading outwards ...
    const int mid = h / 2;
    std::vector<int> right;
    for (int x = w - 5; x < w; ++x)
        right.push_back(alphaAt(img, x, mid));
    EXPECT_EQ(right[0], 125);
    for (size_t i = 1; i < right.size(); ++i)
        EXPECT_LT(right[i], right[i - 1]) << i;
    EXPECT_GT(right.back(), 0);
    // ... the same along the bottom, and the same all along each side.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(alphaAt(img, w / 2, h - 5 + i), right[size_t(i)]) << i;
        for (int y = 5; y < h - 10; ++y)
            ASSERT_EQ(alphaAt(img, w - 5 + i, y), right[size_t(i)]) << i << "," << y;
        for (int x = 5; x < w - 10; ++x)
            ASSERT_EQ(alphaAt(img, x, h - 5 + i), right[size_t(i)]) << i << "," << x;
    }
    // Rounded ends: fading in at the top right and bottom left, nothing in
    // the outer corner.
    EXPECT_EQ(alphaAt(img, w - 5, 0), 0);
    for (int y = 1; y <= 5; ++y)
        EXPECT_GE(alphaAt(img, w - 5, y), alphaAt(img, w - 5, y - 1)) << y;
    EXPECT_GT(alphaAt(img, w - 5, 2), 0);
    EXPECT_EQ(alphaAt(img, 0, h - 5), 0);
    EXPECT_EQ(alphaAt(img, w - 1, h - 1), 0);
    EXPECT_GT(alphaAt(img, w - 3, h - 3), 0);

    // Black: every pixel is premultiplied black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(raw(img, x, y) & 0xffffff, 0u);
    // Nothing reaches the solid darkness: all that shows is the soft edge.
    int darkest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            darkest = std::max(darkest, alphaAt(img, x, y));
    EXPECT_EQ(darkest, 125);
}

TEST(WndShadow, ColourAndShapeFollowTheParameters)
{
    SShadowParams p;
    p.colour = 0xff0000;
    p.size = 2;
    const QImage img = CWndShadow::makeShadow(p, QSize(40, 30));
    ASSERT_EQ(img.size(), QSize(44, 34));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const quint32 v = raw(img, x, y);
            ASSERT_EQ(v >> 24, (v >> 16) & 0xff) << "premultiplied red at " << x << "," << y;
            ASSERT_EQ(v & 0xffff, 0u);
        }

    // An owner shaped as an L: nothing shows under either arm, the shadow
    // follows the notch.
    QRegion shape(0, 0, 60, 20);
    shape += QRegion(0, 20, 20, 40);
    const QImage l = CWndShadow::makeShadow(SShadowParams(), QSize(60, 60), shape);
    for (const QRect &rc : shape)
        for (int y = rc.top() - 5; y <= rc.bottom() - 5; ++y)
            for (int x = rc.left() - 5; x <= rc.right() - 5; ++x)
                if (x >= 0 && y >= 0) {
                    ASSERT_EQ(raw(l, x, y), 0u) << x << "," << y;
                }
    EXPECT_GT(alphaAt(l, 40, 16), 0) << "below the upper arm";
    EXPECT_GT(alphaAt(l, 16, 40), 0) << "right of the lower arm";
    EXPECT_EQ(alphaAt(l, 45, 45), 0) << "far inside the notch";
}

TEST(WndShadow, ShadowWindowFollowsTheOwner)
{
    app();
    CWndShadow::setLayeredAvailable(false);
    QWidget popup(nullptr, Qt::ToolTip);
    popup.setGeometry(100, 120, 80, 40);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    {
        CWndShadow none;
        none.create(&popup);
        EXPECT_EQ(none.shadowWindow(), nullptr) << "nothing without compositing";
        EXPECT_EQ(none.status(), 0);
    }

    CWndShadow::setLayeredAvailable(true);
    CWndShadow shadow;
    shadow.create(&popup);
    QWidget *win = shadow.shadowWindow();
    ASSERT_TRUE(win);
    EXPECT_EQ(shadow.status(), CWndShadow::kEnabled | CWndShadow::kOwnerVisible | CWndShadow::kVisible);
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->geometry(), QRect(popup.frameGeometry().topLeft() + QPoint(5, 5), popup.frameGeometry().size()));
    EXPECT_TRUE(win->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(win->windowFlags().testFlag(Qt::WindowTransparentForInput));

    shadow.hide();
    EXPECT_FALSE(win->isVisible());

    popup.hide();
    shadow.update(&popup);
    EXPECT_EQ(shadow.status(), CWndShadow::kEnabled);
    EXPECT_FALSE(win->isVisible());

    QWidget big;
    big.resize(200, 100);
    big.showMaximized();
    CWndShadow maxShadow;
    maxShadow.create(&big);
    EXPECT_EQ(maxShadow.status(), CWndShadow::kEnabled | CWndShadow::kOwnerVisible)
        << "no shadow for a maximised owner";
    ASSERT_TRUE(maxShadow.shadowWindow());
    EXPECT_FALSE(maxShadow.shadowWindow()->isVisible());
    CWndShadow::setLayeredAvailable(false);
}

// The completion popup gets its shadow when it shows; the shadow follows
// it when it moves and goes when it hides.
TEST(WndShadow, CompletionPopupCastsAShadowWhileShown)
{
    app();
    CWndShadow::setLayeredAvailable(true);
    CPopupShadows watcher(CPopupWnd::staticMetaObject);
    app()->installEventFilter(&watcher);
    const QObject *gone = nullptr;
    {
        CPopupWnd popup;
        gone = &popup;
        popup.setCandidates({QStringLiteral("alpha"), QStringLiteral("beta")}, QFont(), 1, 0);
        EXPECT_EQ(watcher.shadowOf(&popup), nullptr);
        popup.showPopup(QPoint(100, 120));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        CWndShadow *shadow = watcher.shadowOf(&popup);
        ASSERT_TRUE(shadow);
        QWidget *win = shadow->shadowWindow();
        ASSERT_TRUE(win);
        EXPECT_TRUE(win->isVisible());
        popup.move(200, 150);
        EXPECT_EQ(win->pos(), popup.frameGeometry().topLeft() + QPoint(5, 5));
        popup.hidePopup();
        EXPECT_FALSE(win->isVisible());
        popup.showPopup(QPoint(50, 60));
        EXPECT_EQ(watcher.shadowOf(&popup), shadow) << "one shadow per popup";
        EXPECT_TRUE(win->isVisible());
    }
    // A destroyed popup leaves no shadow behind.
    EXPECT_EQ(watcher.shadowOf(const_cast<QObject *>(gone)), nullptr);
    app()->removeEventFilter(&watcher);
    CWndShadow::setLayeredAvailable(false);
}

}  // namespace
