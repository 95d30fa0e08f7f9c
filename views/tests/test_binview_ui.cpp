// The binary editor's window: keys typed into a pane, the command list, the
// clipboard formats, split panes, the overview column and painting.

#include "engine/ui/clipboard.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_select.h"
#include "views/ui/bindialogs.h"
#include "views/ui/binframe.h"
#include "views/ui/binoutline.h"
#include "views/ui/binview.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

int argc = 1;
char arg0[] = "views_test_binview_ui";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

class CMemoryClipboard : public IClipboardBackend {
public:
    bool open() override { return true; }
    bool empty() override
    {
        pending.clear();
        formats.clear();
        return true;
    }
    bool setData(const QString &mime, const QByteArray &data) override
    {
        formats[mime] = data;
        return true;
    }
    bool hasFormat(const QString &mime) override { return formats.count(mime) > 0; }
    QByteArray data(const QString &mime) override { return formats.count(mime) ? formats[mime] : QByteArray(); }
    bool close() override { return true; }
    std::map<QString, QByteArray> formats, pending;
};

struct SFrame {
    CBinDoc doc;
    CBinChildFrame *frame = nullptr;
    explicit SFrame(std::vector<quint8> bytes)
    {
        app();
        doc.buffer.appendRaw(bytes.data(), qint64(bytes.size()));
        doc.setTitle(QStringLiteral("t.bin"));
        frame = new CBinChildFrame(&doc);
        frame->resize(900, 420);
        frame->show();
        QApplication::processEvents();
        view()->setFocus();
    }
    ~SFrame() { delete frame; }
    CBinView *view() const { return frame->activeView(); }
    std::vector<quint8> bytes() const { return doc.buffer.bytes(0, doc.buffer.size()); }
};

std::vector<quint8> seq(int n)
{
    std::vector<quint8> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = quint8(i);
    return b;
}

}  // namespace

TEST(BinViewWindow, TypingEditsBytesAndEscLeavesInsertMode)
{
    SFrame f(seq(40));
    CBinView *v = f.view();
    QTest::keyClicks(v, QStringLiteral("3l"));
    EXPECT_EQ(v->core().caret.caret, 3u);
    QTest::keyClicks(v, QStringLiteral("iab"));
    EXPECT_EQ(int(v->env()->viMode()), 0);
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_EQ(int(v->env()->viMode()), 1);
    std::vector<quint8> expect = seq(40);
    expect.insert(expect.begin() + 3, 0xab);
    EXPECT_EQ(f.bytes(), expect);
    EXPECT_TRUE(f.doc.isModified());
    EXPECT_EQ(f.doc.title(), QStringLiteral("t.bin *"));
    // Two undo steps: the inserted byte and its second digit.
    QTest::keyClicks(v, QStringLiteral("uu"));
    EXPECT_EQ(f.bytes(), seq(40));
    EXPECT_FALSE(f.doc.isModified());
    // Arrow keys and Shift+arrows without a key table.
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(v, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(v->core().caret.hasSelection());
    const QImage shot = v->grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST(BinViewWindow, CommandListRunsTheChosenKeys)
{
    SFrame f(seq(100));
    CBinView *v = f.view();
    QTimer::singleShot(0, [] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto *list = dlg->findChild<QTreeWidget *>();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->topLevelItemCount(), 36);
        dlg->findChild<QLineEdit *>()->setText(QStringLiteral("G"));
        dlg->accept();
    });
    QTest::keyClick(v, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(v->core().caret.caret, 100u);
}

TEST(BinViewWindow, ClipboardCarriesBytesAndDecodableText)
{
    CMemoryClipboard clip;
    setClipboardBackend(&clip);
    SFrame f({0x41, 0x42, 0x00, 0xFF, 0x43});
    CBinView *v = f.view();
    v->core().caret.anchor = 0;
    v->core().caret.caret = 2;
    v->onCommand(ID_EDIT_COPY);
    const QByteArray bin = clip.data(clipboardFormatMime(registerClipboardFormat(QStringLiteral("CF_BIN_DATA"))));
    EXPECT_EQ(bin,
              QByteArray("\x02\x00\x00\x00"
                         "AB"
                         "\x00\x00",
                         8));
    EXPECT_TRUE(clip.hasFormat(QString::fromLatin1(kMimeUnicodeText)));
    // Bytes that do not decode go without text.
    v->core().caret.anchor = 2;
    v->core().caret.caret = 4;
    v->onCommand(ID_EDIT_COPY);
    EXPECT_FALSE(clip.hasFormat(QString::fromLatin1(kMimeUnicodeText)));
    v->core().moveCaretTo(5, 0);
    v->onCommand(ID_EDIT_PASTE);
    EXPECT_EQ(f.bytes(), (std::vector<quint8>{0x41, 0x42, 0x00, 0xFF, 0x43, 0x00, 0xFF}));
    setClipboardBackend(nullptr);
}

TEST(BinViewWindow, SplitPanesShareTheDocument)
{
    SFrame f(seq(64));
    f.frame->toggleSplitRows();
    f.frame->toggleSplitColumns();
    EXPECT_EQ(f.frame->rowCount(), 2);
    EXPECT_EQ(f.frame->columnCount(), 2);
    CBinView *other = f.frame->viewAt(1, 1);
    ASSERT_TRUE(other);
    f.view()->core().typeHexDigit(u'f', false);
    EXPECT_EQ(other->document()->buffer.byteAt(0), 0xf0);
    EXPECT_EQ(f.doc.findBinView(), f.frame->viewAt(0, 0));
    f.frame->toggleSplitRows();
    f.frame->toggleSplitColumns();
    EXPECT_EQ(f.frame->rowCount(), 1);
    EXPECT_EQ(f.frame->columnCount(), 1);
    // The panes that went are forgotten; the one left is the document's view.
    EXPECT_EQ(f.doc.findBinView(), f.frame->viewAt(0, 0));
    delete f.frame;
    f.frame = nullptr;
    EXPECT_EQ(f.doc.findBinView(), nullptr);
}

TEST(BinViewWindow, OverviewScaleAndClicks)
{
    SFrame f(std::vector<quint8>(16 * 10000, 0));
    CBinOutline *bar = f.frame->outlinePane();
    bar->resize(40, 208);
    bar->repaint();
    EXPECT_DOUBLE_EQ(bar->scale(), 50.0);
    CBinViewCore &c = f.view()->core();
    EXPECT_EQ(bar->frameBottom - bar->frameTop, (c.rowsVisible() - 1) / 50 + 2);
    // Below the end of the column: the last possible top row.
    bar->scrollTo(400, true);
    EXPECT_EQ(c.topRow(), c.maxTopRow());
    // An empty document draws no column.
    SFrame e({});
    e.frame->outlinePane()->repaint();
    EXPECT_EQ(e.frame->outlinePane()->columnHeight, 0);
}

TEST(BinViewWindow, VerticalBarScrollsThroughTheScrollCodes)
{
    // 100,001 rows: the bar is scaled, a groove click is the page less one row.
    SFrame f(std::vector<quint8>(16 * 100000, 0));
    CBinView *v = f.view();
    CBinViewCore &c = v->core();
    QScrollBar *bar = v->verticalScrollBar();
    const double scale = c.scrollPos().scale();
    ASSERT_LT(scale, 1.0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(c.topRow(), c.page() - 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(c.topRow(), c.page());
    bar->setSliderPosition(bar->maximum() / 2);
    EXPECT_EQ(c.topRow(), qint64(bar->maximum() / 2 / scale));
    bar->setSliderPosition(bar->maximum());
    EXPECT_EQ(c.topRow(), c.maxTopRow());
    EXPECT_EQ(bar->value(), int(c.topRow() * scale));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(c.topRow(), 0);
    // A wheel turn over the bar scrolls as over the bytes.
    const QPointF at(2, 20);
    QWheelEvent down(
        at, bar->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(bar, &down);
    EXPECT_EQ(c.topRow(), v->env()->wheelScrollLines());
    // The caret keys move the bar too.
    v->onCommand(ID_DOCUMENT_END);
    EXPECT_EQ(c.topRow(), c.maxTopRow());
    EXPECT_EQ(bar->value(), int(c.maxTopRow() * scale));
}

// The selection's and the matches' bands fill their own row exactly: from
// the row's top pixel to its bottom one, nothing of the rows above and
// below; the text stands inside its row. Rows are 20 pixels high below a
// header of 20: row k spans y = 20 + 20k to 39 + 20k.
TEST(BinViewWindow, BandsCoverTheirOwnRowOnly)
{
    SFrame f(seq(64));
    CBinView *v = f.view();
    // Bytes 16-19 selected (row 1); the caret stays right of the band.
    v->core().caret.anchor = 16;
    v->core().caret.caret = 20;
    // The matches of 30 31 (offset 48, row 3).
    v->env()->setShowMatches(true);
    v->env()->setLastSearchText(QStringLiteral("3031"));
    const QImage shot = v->viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QRgb background = shot.pixel(600, 150);  // right of the text column, below the data
    const struct {
        const char *band;
        int x;  // a column between two bytes' digits, inside the band
        int rowTop;
    } bands[] = {
        {"selection", 99 + 27 + 18 + 4, 40},
        {"match", 99 + 18 + 4, 80},
    };
    for (const auto &b : bands) {
        SCOPED_TRACE(b.band);
        const QRgb fill = shot.pixel(b.x, b.rowTop + 10);
        EXPECT_NE(fill, background);
        EXPECT_EQ(shot.pixel(b.x, b.rowTop), fill);
        EXPECT_EQ(shot.pixel(b.x, b.rowTop + 19), fill);
        EXPECT_EQ(shot.pixel(b.x, b.rowTop - 1), background) << "the bottom row of pixels of the row above";
        EXPECT_EQ(shot.pixel(b.x, b.rowTop + 20), background) << "the top row of pixels of the row below";
    }
    // The digits of each data row stay inside it, in its middle: nothing of
    // them on its first and last pixel rows, some on the middle one.
    const auto darkPixels = [&shot](int y) {
        int n = 0;
        for (int x = 99; x < 99 + 27 * 16; ++x)
            n += qGray(shot.pixel(x, y)) < 128;
        return n;
    };
    for (int rowTop : {20, 40, 60, 80}) {
        SCOPED_TRACE(rowTop);
        EXPECT_EQ(darkPixels(rowTop), 0);
        EXPECT_EQ(darkPixels(rowTop + 19), 0);
        EXPECT_GT(darkPixels(rowTop + 10), 0);
    }
}

TEST(BinViewWindow, CaptionSuffixesAndWindowNumber)
{
    EXPECT_EQ(binFrameCaption(QString(), QStringLiteral("a.bin *"), true, 1, 0, false, true),
              QStringLiteral("a.bin * (SJIS)"));
    EXPECT_EQ(binFrameCaption(QStringLiteral("/x/a.bin"), QStringLiteral("a.bin *"), true, 6, 2, true, true),
              QStringLiteral("/x/a.bin * (UTF-8):2"));
    EXPECT_EQ(binFrameCaption(QString(), QStringLiteral("a.bin"), false, 4, 0, true, false), QStringLiteral("a.bin"));
}
