// Printed pictures of image lines: the rows kept for them on the sheet and
// the picture scaled from the screen's line height to the printed line.

#include "engine/editengine.h"
#include "engine/imagelines.h"
#include "engine/ui/imagepicture.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "views/ui/znviewprint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char arg0[] = "views_test_print_image";
char *argv[] = {arg0, nullptr};

constexpr int kA4W = 2003, kA4H = 2873;

QRect redArea(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(Qt::red))
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(PrintImage, PictureFillsTheRowsBelowItsLine)
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    (void)a;
    useQtImagePictures();
    QTemporaryDir dir;
    QImage picture(40, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("a.png"))));

    CGlobalSettings globals;
    CTypeSettings ts{QStringLiteral("TEXT"), &globals};
    ts.setBuiltinDefaults();
    ts.bools[TB::dispImage] = true;
    ts.bools[TB::printLineNumber] = false;
    ts.lineHeight = 20;  // screen pixels of a line
    CEditEngine engine(&ts);
    engine.appendMultiline(QStringLiteral("link\n{{a.png}}\nafter\n"));
    engine.setFilePath(dir.filePath(QStringLiteral("x.txt")));
    rebuildImageCache(engine);

    CZnViewPrint print(&engine);
    QString message;
    ASSERT_TRUE(print.prepareForPaper(kA4W, kA4H, &message)) << message.toStdString();
    // Lines 1 and 2, five rows of 20 screen pixels, line 3.
    CViewLineMgr *mgr = print.job.printLineMgr.get();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->lineCount(), 8);
    EXPECT_EQ(mgr->logicalLineOf(8), 3);
    print.OnBeginPrinting();
    QImage sheet(kA4W, kA4H, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter p(&sheet);
        print.setUpPainter(p);
        print.OnPrint(p, 1);
    }
    print.OnEndPrinting();
    // The default sheet: 66 lines of P, 92 cells of C, the text after a
    // margin of two cells and two more, the body after two margin and two
    // header lines; the picture starts at body line 2 (0-based), 5 lines tall and
    // 40 / 20 lines wide.
    const int C = kA4W * 10 / 92, P = kA4H * 10 / 66;
    const QRect expected(4 * C / 10, (2 + 2 + 2) * P / 10, 2 * P / 10, 5 * P / 10);
    const QRect red = redArea(sheet);
    EXPECT_LE(std::abs(red.left() - expected.left()), 2) << red.left() << " " << expected.left();
    EXPECT_LE(std::abs(red.top() - expected.top()), 2) << red.top() << " " << expected.top();
    EXPECT_LE(std::abs(red.width() - expected.width()), 2) << red.width() << " " << expected.width();
    EXPECT_LE(std::abs(red.height() - expected.height()), 2) << red.height() << " " << expected.height();
    setImagePictureLoader(nullptr);
}

}  // namespace
