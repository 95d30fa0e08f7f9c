// Pictures of image lines in the text window: the rows made for them, where
// they are drawn, and a paint that starts inside a picture.

#include "engine/imagecache.h"
#include "engine/imagelines.h"
#include "engine/ui/imagepicture.h"
#include "test_znview_support.h"
#include "view/layouttable.h"
#include "view/viewlinemgr.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

// The picture's colour, found nowhere else in the window.
const QColor kPictureColour(12, 200, 90);

// A window over "x.txt" in a scratch folder that holds a 40 x 100 picture
// "a.png" of one colour.
struct SImageView {
    QTemporaryDir dir;
    std::unique_ptr<CTypeSettings> ts;
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CZnView> view;

    SImageView(const QString &text, bool dispImage, int height = 400)
    {
        app();
        useQtImagePictures();
        QImage img(40, 100, QImage::Format_RGB32);
        img.fill(kPictureColour);
        img.save(dir.filePath(QStringLiteral("a.png")));
        ts = std::make_unique<CTypeSettings>(QStringLiteral("TEXT"), &globals());
        ts->setBuiltinDefaults();
        ts->ints[TI::fontSize] = 9;
        ts->ints[TI::lineSpace] = 0;
        ts->bools[TB::number] = false;
        ts->bools[TB::dispImage] = dispImage;
        ts->setDpi(96);
        engine = std::make_unique<CEditEngine>(ts.get());
        STextPos p(1, 0);
        engine->insertAndUpdate(p, text, true);
        engine->setFilePath(dir.filePath(QStringLiteral("x.txt")));
        rebuildImageCache(*engine);
        view = std::make_unique<CZnView>();
        view->setEngine(engine.get());
        view->setActiveView(true);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(QSize(320, height));
        view->show();
    }
    ~SImageView() { setImagePictureLoader(nullptr); }

    int imageRows() const
    {
        CViewLineMgr *m = view->lineMgr();
        int n = 0;
        for (int x = 1; x <= m->lineCount(); ++x)
            n += (m->lineFlags(x) & LayoutFlags::ImageLine) ? 1 : 0;
        return n;
    }
};

// The bounding box of the picture's pixels.
QRect pictureArea(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == kPictureColour)
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(ZnViewImage, PictureDrawnInItsRowsBelowTheLine)
{
    SImageView f(QStringLiteral("first\n{{a.png?w=50%}}\nlast\n"), true);
    const int lh = f.view->lineHeight();
    ASSERT_GT(lh, 0);
    // 20 x 50 pixels need ceil(50 / lh) rows below line 2.
    EXPECT_EQ(f.imageRows(), (50 + lh - 1) / lh);
    CViewLineMgr *m = f.view->lineMgr();
    EXPECT_EQ(m->logicalLineOf(3 + f.imageRows()), 3) << "the line after the picture";
    const QImage img = f.view->renderImage();
    EXPECT_EQ(pictureArea(img), QRect(f.view->columnToX(1), f.view->lineToY(3), 20, 50));
}

TEST(ZnViewImage, APaintThatStartsInsideThePicture)
{
    SImageView f(QStringLiteral("first\n{{a.png}}\n") + QStringLiteral("more\n").repeated(40), true, 200);
    const int lh = f.view->lineHeight();
    const int rows = f.imageRows();
    ASSERT_EQ(rows, (100 + lh - 1) / lh);
    ASSERT_GE(rows, 3);
    // The top row is the second row of the picture.
    f.view->viewCore().setTopLine(3);
    ASSERT_EQ(f.view->viewCore().topLine(), 3);
    const QImage img = f.view->renderImage();
    const QRect shown = pictureArea(img);
    EXPECT_EQ(shown.left(), f.view->columnToX(1));
    EXPECT_EQ(shown.width(), 40);
    // The part of the picture above the window is cut off.
    EXPECT_EQ(shown.top(), f.view->lineToY(4));
    EXPECT_EQ(shown.bottom(), f.view->lineToY(4) - lh + 100 - 1);
}

TEST(ZnViewImage, NothingWithoutTheTypesImageDisplay)
{
    SImageView f(QStringLiteral("first\n{{a.png}}\nlast\n"), false);
    EXPECT_EQ(f.imageRows(), 0);
    EXPECT_TRUE(pictureArea(f.view->renderImage()).isEmpty());
}

}  // namespace
