// The status bar's command line and indicator panes give what measuring
// every text would give, though they measure only texts that may not fit:
// the first character shown of a command line, an indicator's width, and
// the edit that is filled only when it is shown or focused.
#include "frame/statusline.h"
#include "frame/ui/zstatusbar.h"
#include "frame/tests/paintlog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFontInfo>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

#include <vector>

namespace {

QApplication *app()
{
    static int argc = 1;
    static char arg0[] = "frame_test_zstatusbar";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

}  // namespace

TEST(ZStatusBar, CommandLineShowsFromTheCharacterMeasuringWouldGive)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(400, 24);
    bar.show();
    QApplication::processEvents();
    const QFontMetrics fm(bar.font());
    const int paneWidth = bar.messagePane()->width();
    ASSERT_GT(paneWidth, 40);
    const QString cases[] = {
        QStringLiteral("/alpha"),
        QStringLiteral(":%s/a/b/g"),
        QStringLiteral(":") + QString(200, QLatin1Char('w')),
        QStringLiteral("/") + QString(60, QChar(u'漢')),
        QStringLiteral(":s/") + QString(40, QLatin1Char('i')) + QString(40, QChar(u'あ')),
    };
    for (const QString &text : cases) {
        // Typed one character at a time, as the command line grows.
        int expected = 0;
        for (int caret = 1; caret <= text.size(); ++caret) {
            const QString shown = text.left(caret);
            expected = commandLineFirstShown(caret, expected, paneWidth, [&](int from, int to) {
                return fm.horizontalAdvance(shown.mid(from, to - from));
            });
            bar.showCommandLine(shown, caret);
            ASSERT_EQ(bar.firstShown(), expected) << text.toStdString() << " at " << caret;
        }
        bar.showCommandLine(QStringLiteral(":"), 1);
    }
}

TEST(ZStatusBar, IndicatorIsAsWideAsItsSizingTextOrItsOwnText)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(600, 24);
    CIndicatorPane *pane = bar.paneLabel(ZnPane::LineColumn);
    ASSERT_TRUE(pane);
    const QFontMetrics fm(pane->font());
    const int sizing = fm.horizontalAdvance(QStringLiteral("00000000, 000000")) + 10;
    const QString cases[] = {
        QStringLiteral("       1,    0"),
        QStringLiteral("12345678, 123456"),
        QStringLiteral("123456789012, 1234567890"),
        QStringLiteral("00000000, 0000000000000"),
        QStringLiteral("行 12, 桁 3 (全角)"),
        QStringLiteral("WWWWWWWWWWWWWWWWWW"),
    };
    for (const QString &text : cases) {
        bar.setPaneText(ZnPane::LineColumn, text);
        EXPECT_EQ(pane->sizeHint().width(), std::max(sizing, fm.horizontalAdvance(text) + 2 * pane->frameWidth()))
            << text.toStdString();
    }
}

TEST(ZStatusBar, EditOutOfSightShowsTheLastTextWhenShownOrFocused)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(400, 24);
    bar.show();
    QApplication::processEvents();
    bar.setEditText(QStringLiteral(":ab"), -1);
    bar.setEditText(QString(QStringLiteral(":x")) + QChar(1) + QStringLiteral("yz"), 3);
    // What the command line holds is known at once.
    EXPECT_EQ(bar.getEditText(), QString(QStringLiteral(":x")) + QChar(1) + QStringLiteral("yz"));
    EXPECT_EQ(bar.getCaretPos(), 3);
    int start = -1, end = -1;
    bar.getEditSel(start, end);
    EXPECT_EQ(start, 4);  // after "^A" in the display form
    EXPECT_EQ(end, 4);
    bar.showEdit(true);
    QApplication::processEvents();
    EXPECT_EQ(bar.edit()->text(), QStringLiteral(":x^Ayz"));
    EXPECT_EQ(bar.edit()->cursorPosition(), 4);
    // In sight it follows every change, by the window's next paint.
    bar.setEditText(QStringLiteral(":q"), -1);
    QApplication::processEvents();
    EXPECT_EQ(bar.edit()->text(), QStringLiteral(":q"));
    bar.showEdit(false);
    bar.setEditText(QStringLiteral(":wq"), -1);
    bar.focusEdit();
    QApplication::processEvents();
    EXPECT_EQ(bar.edit()->text(), QStringLiteral(":wq"));
}

// Keys that come faster than the window paints (a burst, keys typed ahead)
// each give the edit in sight a new text: the line edit is laid out once a
// turn of the event loop, with the last text, and a click or a paint before
// that turn sees the last text.
TEST(ZStatusBar, EditInSightIsLaidOutOnceATurnWithTheLastText)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(400, 24);
    bar.show();
    bar.showEdit(true);
    QApplication::processEvents();
    CSBEdit *edit = bar.edit();
    int layouts = 0;
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&] { ++layouts; });
    struct {
        std::vector<const char16_t *> burst;
        const char16_t *shown;
        int layouts;
    } cases[] = {
        {{u"/", u"/a", u"/al", u"/alp"}, u"/alp", 1},
        {{u"/alp"}, u"/alp", 0},
        {{u"/alpX", u"/alp"}, u"/alp", 0},  // what the line edit shows already
        {{u":x\x01", u":x\x01y"}, u":x^Ay", 1},
        {{u":s/\u65e5/", u":s/\u65e5\u672c/"}, u":s/\u65e5\u672c/", 1},
    };
    for (const auto &c : cases) {
        layouts = 0;
        for (const char16_t *t : c.burst)
            bar.showCommandLineText(QString::fromUtf16(t), -1);
        QApplication::processEvents();
        const QString shown = QString::fromUtf16(c.shown);
        EXPECT_EQ(edit->text(), shown);
        EXPECT_EQ(edit->cursorPosition(), int(shown.size()));
        EXPECT_EQ(layouts, c.layouts) << shown.toStdString();
    }
    // A click and a paint before the turn.
    bar.showCommandLineText(QStringLiteral(":set abc"), -1);
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
    EXPECT_EQ(edit->text(), QStringLiteral(":set abc"));
    EXPECT_EQ(edit->cursorPosition(), 8);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(edit->width() - 2, edit->height() / 2));
    bar.showCommandLineText(QStringLiteral(":set"), -1);
    edit->repaint();
    EXPECT_EQ(edit->text(), QStringLiteral(":set"));
}

// The command line in caret notation in pane 0 and the edit; a text of
// basic Latin is laid out without shaping where the font sets it the same
// (the status bar's fixed font does), any other text is shaped, and either
// way the edit's glyphs are those shaping gives.
TEST(ZStatusBar, CommandLineLaidOutWithoutShapingLooksAsShaped)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(400, 24);
    bar.show();
    bar.showEdit(true);
    QApplication::processEvents();  // the edit learns whether its font needs shaping
    CSBEdit *edit = bar.edit();
    const QFont shaped = bar.font();
    const auto glyphs = [](const QString &text, const QFont &font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine().setLineWidth(10000);
        layout.endLayout();
        QList<QPair<QList<quint32>, QList<QPointF>>> runs;
        for (const QGlyphRun &r : layout.glyphRuns())
            runs.append({r.glyphIndexes(), r.positions()});
        return runs;
    };
    struct {
        const char16_t *text;
        int caret;
        const char16_t *display;
        int displayCaret;
        bool basicLatin;
    } cases[] = {
        {u"/alpha", -1, u"/alpha", 6, true},
        {u"/alpha", 3, u"/alpha", 3, true},
        {u":%s/fi/ffl/g", -1, u":%s/fi/ffl/g", 12, true},
        {u":a\x01z", -1, u":a^Az", 5, true},
        {u":a\x7fz", 2, u":a^?z", 2, true},
        {u"/e\u0301t\u0301e", -1, u"/e\u0301t\u0301e", 6, false},
        {u"/\u304b\u3099", -1, u"/\u304b\u3099", 3, false},
        {u":s/\u0627\u0644\u0639/x/", -1, u":s/\u0627\u0644\u0639/x/", 9, false},
        {u"/日本語", -1, u"/日本語", 4, false},
        {u"/ok", -1, u"/ok", 3, true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text), display = QString::fromUtf16(c.display);
        bar.showCommandLineText(text, c.caret);
        QApplication::processEvents();
        EXPECT_EQ(bar.getEditText(), text);
        EXPECT_EQ(bar.paneText(ZnPane::Message), display.mid(bar.firstShown()));
        EXPECT_EQ(edit->text(), display);
        EXPECT_EQ(edit->cursorPosition(), c.displayCaret);
        EXPECT_EQ(edit->laysOutPlainly(), c.basicLatin && basicLatinSetsPlainly(shaped)) << display.toStdString();
        EXPECT_EQ(glyphs(display, edit->font()), glyphs(display, shaped)) << display.toStdString();
    }
    // A monospaced font without ligatures sets basic Latin plainly; a
    // proportional one kerns or joins some pairs and is always shaped.
    for (const auto &[family, plainly] : {std::pair{"DejaVu Sans Mono", true}, {"DejaVu Sans", false}}) {
        const QFont font(QString::fromLatin1(family), 12);
        if (QFontInfo(font).family() == font.family()) {
            EXPECT_EQ(basicLatinSetsPlainly(font), plainly) << family;
        }
    }
}

// Pane 0 paints again only when, at the window's next paint, its text
// differs from the one it shows: a vi key shows itself there and clears
// itself again within its handling, which paints nothing.
TEST(ZStatusBar, MessagePanePaintsOnlyATextThatDiffersFromTheOneShown)
{
    app();
    CZStatusBar bar(nullptr);
    bar.resize(400, 24);
    bar.show();
    QApplication::processEvents();
    SPaintLog paints;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QTest::qWait(50);
    bar.messagePane()->installEventFilter(&paints);
    const struct {
        std::vector<const char16_t *> burst;  // texts set in one turn
        int paints;
    } cases[] = {
        {{u"l", u""}, 0},        // a key shown and cleared
        {{u"saved"}, 1},         // a message that stays
        {{u"x", u"saved"}, 0},   // back to what is shown
        {{u"d", u"dd", u""}, 1}, // the message goes
        {{u""}, 0},
    };
    for (const auto &c : cases) {
        paints.count = 0;
        for (const char16_t *t : c.burst)
            bar.setProgramText(QString::fromUtf16(t));
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(paints.count, c.paints) << c.burst.size() << " " << QString::fromUtf16(c.burst.back()).toStdString();
        EXPECT_EQ(bar.paneText(ZnPane::Message), QString::fromUtf16(c.burst.back()));
    }
}
