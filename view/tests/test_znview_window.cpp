// The text window's own input rules: input-method text in vi command mode,
// the bracket flash, Tab over a box, the wheel with Ctrl, a click into an
// unfocused view, the caret blink setting and the page commands.

#include "test_znview_support.h"
#include "view/ui/arglistwnd.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

// Converts to UTF-8, so that results compare with plain literals and a failed check prints
// readable text.
std::string s(const QString &q)
{
    return q.toStdString();
}

// Collects the committed text in place of the program's own input handling. Both methods return
// true, which reports the input as taken, and the test using it expects the document to stay
// unchanged.
struct SCommitSink : IViewInputSink {
    QString commits;
    bool viewChar(char16_t, int) override { return true; }
    bool viewCommitText(const QString &text) override
    {
        commits += text;
        return true;
    }
};

// Delivers text as an input method does when a conversion is finished: no preedit string, only a
// commit string. sendEvent runs the handlers before it returns, so the sink can be checked at once
// and the event may live on the stack.
void commit(CZnView &v, const QString &text)
{
    QInputMethodEvent e(QString(), {});
    e.setCommitString(text);
    QCoreApplication::sendEvent(&v, &e);
}

// Restores a global setting when the test ends.
struct SGlobalBool {
    int index;
    int old;
    // Initialisers run before the body, so old holds the value from before the change. The
    // settings object is shared by all fixtures, so a value left behind would reach later tests.
    SGlobalBool(int i, bool on) : index(i), old(globals().bools[i]) { globals().bools[i] = on; }
    // Runs on an early return from a failed ASSERT too.
    ~SGlobalBool() { globals().bools[index] = old; }
};

}  // namespace

TEST(ZnViewWindow, InputMethodTextInViCommandModeFeedsOnlyAWaitingCommand)
{
    struct SCase {
        const char *name;
        EViMode mode;
        // Whether a vi command such as f is waiting for its character.
        bool awaiting;
        const char *commit;
        const char *taken;
    };
    // In the surrogate case the four bytes are one character above U+FFFF, which a QString holds
    // as two UTF-16 units. Taking just one unit would cut it in half, so both must arrive and the
    // "x" after them must not.
    const SCase cases[] = {
        {"insert mode takes it all", EViMode::Insert, false, "日本語", "日本語"},
        {"f waits: the first character only", EViMode::Command, true, "日本語", "日"},
        {"a surrogate pair stays whole",
         EViMode::Command,
         true,
         "\xF0\xA0\x80\x8B"
         "x",
         "\xF0\xA0\x80\x8B"},
        {"no command waits: ignored", EViMode::Command, false, "abc", ""},
        {"command line takes it all", EViMode::CommandLine, false, "検索", "検索"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(QStringLiteral("abc"));
        SCommitSink sink;
        f.view->addInputSink(&sink);
        f.view->setViMode(c.mode, c.awaiting);
        commit(*f.view, QString::fromUtf8(c.commit));
        EXPECT_EQ(s(sink.commits), c.taken) << c.name;
        EXPECT_EQ(s(f.text()), "abc") << c.name;
        // The sink is declared after the fixture and so is destroyed before it. It has to be taken
        // off while both still exist, or the view would keep a pointer to a dead object.
        f.view->removeInputSink(&sink);
    }
}

TEST(ZnViewWindow, ClosingBracketFlashesAVisibleOpener)
{
    // The loop overwrites the setting for each case, so this object matters for putting the old
    // value back at the end.
    SGlobalBool showmatch(GB::showmatch, true);
    QString far = QStringLiteral("f(\n");
    for (int i = 0; i < 60; ++i)
        far += QStringLiteral("x\n");
    far += QStringLiteral(")\n");
    struct SCase {
        const char *name;
        QString text;
        SLayoutPos caret;  // after the closing bracket
        // The character reported as just typed. The text already contains it, as
        // flashMatchingBracket is called directly and nothing is inserted.
        char16_t typed;
        EViMode mode;
        bool showmatch;
        bool flashes;
    };
    const SCase cases[] = {
        {"opener in view", QStringLiteral("f(a, [b])"), {1, 9}, u')', EViMode::Insert, true, true},
        {"square bracket", QStringLiteral("a[b]"), {1, 4}, u']', EViMode::Insert, true, true},
        {"opener scrolled out of view", far, {62, 1}, u')', EViMode::Insert, true, false},
        {"no opener", QStringLiteral("a)"), {1, 2}, u')', EViMode::Insert, true, false},
        {"showmatch off", QStringLiteral("(a)"), {1, 3}, u')', EViMode::Insert, false, false},
        {"not in insert mode", QStringLiteral("(a)"), {1, 3}, u')', EViMode::Command, true, false},
        {"not a closing bracket", QStringLiteral("(a"), {1, 2}, u'a', EViMode::Insert, true, false},
    };
    for (const SCase &c : cases) {
        globals().bools[GB::showmatch] = c.showmatch;
        SViewFixture f(c.text, QStringLiteral("TXT"));
        f.view->setViMode(c.mode);
        f.core().setCursorPos(c.caret);
        f.view->ensureCursorVisible(false);
        EXPECT_EQ(f.view->flashMatchingBracket(c.typed), c.flashes) << c.name;
        EXPECT_EQ(f.core().getCursorPos(), c.caret) << c.name;  // the caret came back
    }
}

TEST(ZnViewWindow, TabOverABoxInCommandModeIndentsEveryLineOfIt)
{
    SViewFixture f(QStringLiteral("abcd\nefgh\nijkl\n"), QStringLiteral("TXT"));
    f.view->setViMode(EViMode::Command);
    CViewCore &c = f.core();
    // Box columns count from 1 while cursor offsets count from 0, so column 2 is the character at
    // offset 1. The box is set up by hand here: anchor, opposite corner, kind, and then the
    // normalizing that precedes a use of the first and last fields.
    c.boxAnchorLine = 1;
    c.boxAnchorColumn = 2;  // 'b'
    c.boxCornerLine = 3;
    c.boxCornerColumn = 3;
    c.selectionKind = SelectionBox;
    c.normalizeBoxSelection(false);
    ASSERT_TRUE(f.view->processChar(9, 1));
    // Each tab goes in at the box's left column, before the 'b', 'f' and 'j'.
    EXPECT_EQ(s(f.text()), "a\tbcd\ne\tfgh\ni\tjkl\n");
    EXPECT_EQ(c.getCursorPos(), SLayoutPos(1, 2));
    // The box keeps its lines and width and starts after the tab.
    ASSERT_EQ(c.selectionKind, SelectionBox);
    c.normalizeBoxSelection(false);
    EXPECT_EQ(c.boxFirstLine, 1);
    EXPECT_EQ(c.boxLastLine, 3);
    EXPECT_EQ(c.boxFirstColumn, c.cursor->column);
    // The same difference as before the Tab, 3 - 2 = 1, though both columns have moved right by
    // the width of the tab.
    EXPECT_EQ(c.boxLastColumn - c.boxFirstColumn, 1);
    // One undo step.
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(s(f.text()), "abcd\nefgh\nijkl\n");
}

TEST(ZnViewWindow, WheelScrollsFiveLinesAndCtrlWheelChangesTheFontSize)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(300, 200));
    // Sends the turn to the viewport, where a scroll area receives its wheel events. The pixel
    // delta is left empty and only the angle delta is set; a negative one scrolls towards the end
    // of the text.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(50, 50);
        QWheelEvent e(
            at, f.view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.view->viewport(), &e);
    };
    // Angle deltas are in eighths of a degree and a usual notch is 120, so this is an eighth of a
    // notch and the next turn is three notches. Both move five lines.
    wheel(-15, Qt::NoModifier);  // any size of turn: five lines
    EXPECT_EQ(f.core().topLine(), 5);
    wheel(-360, Qt::NoModifier);
    EXPECT_EQ(f.core().topLine(), 10);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(f.core().topLine(), 5);

    QString status;
    SFakeAppHost host;
    host.status = [&](const QString &t) { status = t; };
    // The host is set for the class, not for one window, and points to a local object. It must be
    // reset before this test returns, which is why the checks up to the reset are EXPECTs, which
    // do not leave the function.
    CZnView::setAppHost(&host);
    const int size = f.ts->ints[TI::fontSize];
    const int height = f.view->lineHeight();
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(f.ts->ints[TI::fontSize], size + 1);
    EXPECT_GT(f.view->lineHeight(), height);
    EXPECT_EQ(s(status), s(QStringLiteral("フォントサイズ = %1").arg(size + 1)));
    // Fewer lines fit: the cursor is brought back into view.
    EXPECT_LE(f.core().topLine(), f.core().getCursorPos().line - 1);
    // Two steps down from size + 1 end one below the start: with the fixture's 9, the size goes
    // 10, 9, 8.
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(f.ts->ints[TI::fontSize], size - 1);
    f.ts->ints[TI::fontSize] = 1;
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(f.ts->ints[TI::fontSize], 1);  // never below 1
    CZnView::setAppHost(nullptr);
}

// Builds one window with two views in a splitter and a third beside it in the layout, then clicks
// from one to the next. Whether the first click also places the cursor depends on where the focus
// was before.
TEST(ZnViewWindow, ClickIntoAnUnfocusedViewMovesTheCursorOnlyInTheSameSplitter)
{
    app();
    QWidget top;
    auto *layout = new QHBoxLayout(&top);
    auto *splitter = new QSplitter(&top);
    layout->addWidget(splitter);
    const QString text = QStringLiteral("abc\ndef\nghi\njkl\n");
    SViewFixture a(text), b(text), other(text);
    splitter->addWidget(a.view.get());
    splitter->addWidget(b.view.get());
    layout->addWidget(other.view.get());
    top.resize(900, 200);
    top.show();
    top.activateWindow();
    // Widgets get the keyboard focus only in an active window, so the focus checks below mean
    // nothing until activation has happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    // The fixture marks its own view active, so at this point all three would be; clearing them
    // gives the clicks a plain start.
    for (SViewFixture *f : {&a, &b, &other})
        f->view->setActiveView(false);

    auto click = [](CZnView &v) {
        const int y = v.lineToY(3) + v.lineHeight() / 2;
        QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(v.columnToX(2) + 1, y));
    };
    a.view->setFocus();
    ASSERT_TRUE(a.view->hasFocus());
    click(*b.view);  // another pane of the same splitter: the cursor moves
    EXPECT_TRUE(b.view->hasFocus());
    EXPECT_EQ(b.core().getCursorPos(), SLayoutPos(3, 1));

    click(*other.view);  // a view elsewhere: only activated
    EXPECT_TRUE(other.view->hasFocus());
    EXPECT_EQ(other.core().getCursorPos(), SLayoutPos(1, 0));
    click(*other.view);  // focused now: the click places the cursor
    EXPECT_EQ(other.core().getCursorPos(), SLayoutPos(3, 1));
    // The splitter and the layout had become parents of the views. Without a parent, each view
    // belongs to its fixture's unique_ptr alone.
    for (SViewFixture *f : {&a, &b, &other})
        f->view->setParent(nullptr);
}

TEST(ZnViewWindow, WithoutBlinkCursorTheCaretStaysShown)
{
    SViewFixture f(QStringLiteral("abc"));
    {
        // The inner block restores the setting before the second half sets its own value. With
        // blinking off, even a tick that asks for the hidden phase leaves the caret shown.
        SGlobalBool blink(GB::blinkCursor, false);
        f.view->onBlinkTimer(false);
        EXPECT_TRUE(f.core().cursorShown);
    }
    SGlobalBool blink(GB::blinkCursor, true);
    f.view->onBlinkTimer(false);
    EXPECT_FALSE(f.core().cursorShown);
    f.view->onBlinkTimer(true);
    EXPECT_TRUE(f.core().cursorShown);
}

TEST(ZnViewWindow, PageKeysRunThePageCommands)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(300, 200));
    // The page height follows from the installed font, so the expected positions are worked out
    // from it and not written as numbers.
    const int H = f.core().visibleLines;
    ASSERT_GT(H, 3);
    f.core().setCursorPos(SLayoutPos(2, 0));
    QTest::keyClick(f.view.get(), Qt::Key_PageDown);
    EXPECT_EQ(f.core().topLine(), H - 1);
    EXPECT_EQ(f.core().getCursorPos().line, H + 1);
    QTest::keyClick(f.view.get(), Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(f.core().topLine(), 0);
    EXPECT_EQ(f.core().getCursorPos().line, 2);
    EXPECT_EQ(f.core().selectionKind, SelectionStream);
}

TEST(ZnViewWindow, ArgumentListShowsSortedDistinctLinesAndTheMemberWarnings)
{
    SViewFixture f(QStringLiteral("p->x\n"));
    // Three lines go in unsorted and with one duplicate; two come out, sorted, with a newline
    // between them and none at the end.
    f.view->showArgListWindow(SLayoutPos(1, 2), QStringLiteral("int b(int)\nint a()\nint b(int)\n"));
    ASSERT_TRUE(f.view->argListShown());
    EXPECT_EQ(s(f.view->argListText()), "int a()\nint b(int)");
    f.view->closeHintWindows();
    EXPECT_FALSE(f.view->argListShown());

    // Its size: the widest line + 16 by the lines' heights + 12; a left
    // click closes it.
    f.view->showArgListWindow(SLayoutPos(1, 2), QStringLiteral("int b(int)\nint a()\n"));
    CArgListWnd *w = CArgListWnd::existing();
    ASSERT_NE(w, nullptr);
    // Measured with the window's own font, so the size check holds whichever font is installed.
    const QFontMetrics fm(w->font());
    EXPECT_EQ(w->size(), QSize(fm.horizontalAdvance(QStringLiteral("int b(int)")) + 16, 2 * fm.height() + 12));
    QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_FALSE(f.view->argListShown());
    // The click hides the window but does not delete it, so w may still be used here.
    EXPECT_FALSE(w->isVisible());

    // The second argument puts "()" behind the name, as the 'get' case shows. The third tells
    // which operator was typed: true warns about "->" on something that is no pointer, false about
    // "." on a pointer.
    EXPECT_EQ(s(CZnView::memberWarningText(QStringLiteral("p"), false, true)),
              "警告： 'p' はポインターではないので \"->\" ではなく \".\" を使用してください。");
    EXPECT_EQ(s(CZnView::memberWarningText(QStringLiteral("get"), true, false)),
              "警告： 'get()' はポインターなので \".\" ではなく \"->\" を使用してください。");
    f.view->showMemberWarning(SLayoutPos(1, 1), QStringLiteral("p"), false, true);
    // The warning appears in the same hint window as the argument list, so argListText() returns
    // it.
    EXPECT_EQ(s(f.view->argListText()), s(CZnView::memberWarningText(QStringLiteral("p"), false, true)));
    // A key other than Left or Right closes it.
    QTest::keyClick(f.view.get(), Qt::Key_Down);
    EXPECT_FALSE(f.view->argListShown());
}

// Pictures for a person to look at (ZN_SCREENSHOT_DIR): the view after a
// page down and a selecting page up, and the argument-list window.
TEST(ZnViewWindow, Screenshots)
{
    const QByteArray dir = qgetenv("ZN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ZN_SCREENSHOT_DIR not set";
    QString text;
    // A single arg() replaces every %1 in the string, so the name, the sum and the comment all
    // carry the line's number.
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("int line%1(int a) { return a + %1; } // 行 %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("CPP"), QSize(560, 300), true);
    f.core().setCursorPos(SLayoutPos(3, 4));
    QTest::keyClick(f.view.get(), Qt::Key_PageDown);
    QTest::keyClick(f.view.get(), Qt::Key_PageDown);
    QTest::keyClick(f.view.get(), Qt::Key_PageUp, Qt::ShiftModifier);
    f.view->showArgListWindow(f.core().getCursorPos(), QStringLiteral("int line(int a)\nint line(int a, int b)\n"));
    QCoreApplication::processEvents();
    const QString out = QString::fromLocal8Bit(dir);
    EXPECT_TRUE(f.view->grab().save(out + QStringLiteral("/view-pages.png")));
    // The argument list is a top-level window of its own and is missing from a grab of the view.
    // It is looked up by object name among the visible ones and saved as a second picture.
    QWidget *tip = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("argList"))
            tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->grab().save(out + QStringLiteral("/view-arglist.png")));
}

TEST(ZnViewWindow, MouseShowsAnArrowOverTheSelectionAndTheMargin)
{
    SViewFixture f(QStringLiteral("abcdef\nghijkl\n"), QStringLiteral("TXT"), QSize(320, 160), true);
    CZnView &v = *f.view;
    // A point two pixels into a column, counted from 1, at half the height of the row, clear of
    // the borders to neighbouring cells.
    auto at = [&](int line, int column) {
        return QPoint(v.columnToX(column) + 2, v.lineToY(line) + v.lineHeight() / 2);
    };
    EXPECT_EQ(v.mouseShapeAt(at(1, 3)), Qt::IBeamCursor);
    // The fixture shows line numbers, so x = 2 lies in the margin left of the text.
    EXPECT_EQ(v.mouseShapeAt(QPoint(2, at(1, 1).y())), Qt::ArrowCursor);  // the margin
    f.core().selectRange(SLayoutPos(1, 2), SLayoutPos(1, 4), true, false);
    EXPECT_EQ(v.mouseShapeAt(at(1, 3)), Qt::ArrowCursor);
    EXPECT_EQ(v.mouseShapeAt(at(1, 6)), Qt::IBeamCursor);
    EXPECT_EQ(v.mouseShapeAt(at(2, 3)), Qt::IBeamCursor);
    f.core().cancelSelection();
    // A box over columns 2 and 3 of both lines, its last column included. The corners are not
    // normalized here, so mouseShapeAt has to cope with them as they were set.
    f.core().boxAnchorLine = 1;
    f.core().boxAnchorColumn = 2;
    f.core().boxCornerLine = 2;
    f.core().boxCornerColumn = 3;
    f.core().selectionKind = SelectionBox;
    EXPECT_EQ(v.mouseShapeAt(at(2, 3)), Qt::ArrowCursor);
    EXPECT_EQ(v.mouseShapeAt(at(2, 5)), Qt::IBeamCursor);
}

TEST(ZnViewWindow, MouseShowsTheHandOverALink)
{
    SViewFixture f(QStringLiteral("see http://example.com/a now\nplain text here\n"),
                   QStringLiteral("TXT"),
                   QSize(480, 160),
                   true);
    CZnView &v = *f.view;
    auto at = [&](int line, int column) {
        return QPoint(v.columnToX(column) + 2, v.lineToY(line) + v.lineHeight() / 2);
    };
    EXPECT_EQ(v.mouseShapeAt(at(1, 2)), Qt::IBeamCursor);         // "see"
    EXPECT_EQ(v.mouseShapeAt(at(1, 5)), Qt::PointingHandCursor);  // the URL's first letter
    // The URL is 20 characters long and starts in column 5, so column 24 is its last character and
    // 25 the space behind it.
    EXPECT_EQ(v.mouseShapeAt(at(1, 24)), Qt::PointingHandCursor);
    EXPECT_EQ(v.mouseShapeAt(at(1, 28)), Qt::IBeamCursor);  // "now"
    EXPECT_EQ(v.mouseShapeAt(at(2, 3)), Qt::IBeamCursor);
    EXPECT_EQ(v.mouseShapeAt(at(1, 40)), Qt::IBeamCursor);  // past the line's end
    // A selected link keeps the arrow (it can be dragged).
    f.core().selectRange(SLayoutPos(1, 4), SLayoutPos(1, 10), true, false);
    // Offsets 4 to 10 cover columns 5 to 10, so column 6 is both link and selection, and the
    // selection wins.
    EXPECT_EQ(v.mouseShapeAt(at(1, 6)), Qt::ArrowCursor);
}

TEST(ZnViewWindow, TabMovesBetweenCellsInTheTableLookOutsideInsertMode)
{
    SViewFixture f(QStringLiteral("#h1,h2\naa,x\nb,yy\nplain line\n"), QStringLiteral("CSV"), QSize(240, 112));
    // The fixture has already handed its settings to the view, so a later change is followed by
    // applyTypeSettings().
    f.ts->bools[TB::ViewCSVMode] = 1;
    f.view->applyTypeSettings();
    f.view->setViMode(EViMode::Command);
    f.core().setCursorPos(SLayoutPos(2, 0));
    ASSERT_TRUE(f.view->processChar(9, 1));
    // In "aa,x" the comma is at offset 2, so the second cell begins at offset 3. This is the row's
    // last cell, and the next Tab therefore changes lines.
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(2, 3));  // the next cell
    ASSERT_TRUE(f.view->processChar(9, 1));
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(3, 0));  // the next line's first cell
    EXPECT_EQ(s(f.text()), "#h1,h2\naa,x\nb,yy\nplain line\n");
    // In insert mode Tab is a character again.
    f.view->setViMode(EViMode::Insert);
    f.view->processChar(9, 1);
    EXPECT_EQ(s(f.text()), "#h1,h2\naa,x\n\tb,yy\nplain line\n");
}

TEST(ZnViewWindow, EscWhileAFileIsReadInTheBackgroundGoesNoFurther)
{
    SViewFixture f(QStringLiteral("abc"));
    struct SEscSink : IViewInputSink {
        int escapes = 0;
        bool viewChar(char16_t ch, int) override
        {
            // Adds 1 for the Escape character, code 27, and 0 for others.
            escapes += ch == 27;
            return true;
        }
        bool viewCommitText(const QString &) override { return true; }
    } sink;
    f.view->addInputSink(&sink);
    f.engine->setDelayedReadBusy(true);  // a read without a job: stopping it is a no-op
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    // The view uses this Esc to stop the reading, so it does not reach the sink; the same key
    // counts once the busy state is off.
    EXPECT_EQ(sink.escapes, 0);
    f.engine->setDelayedReadBusy(false);
    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    EXPECT_EQ(sink.escapes, 1);
    f.view->removeInputSink(&sink);
}

TEST(ZnViewWindow, CursorFollowsAnOverviewMoveByTheCursorScrollSetting)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    struct SCase {
        // 0 moves the cursor together with the text, 1 keeps it where it is unless it left the
        // page, 2 puts it back at a row of the page.
        int mode;    // "cursorScroll"
        int cursor;  // line before
        int row;     // its row before the move
        SLayoutPos after;
    };
    // The view moved to 40 lines above it.
    const SCase cases[] = {
        {0, 5, 4, {5, 2}},   // together: the cursor stays
        {1, 5, 4, {41, 0}},  // stay: above the page, onto its first line
        {1, 45, 4, {45, 2}},
        {2, 5, 4, {44, 0}},  // relative: the same row
    };
    for (const SCase &c : cases) {
        SViewFixture f(text, QStringLiteral("TXT"), QSize(300, 200));
        f.core().options().cursorScroll = c.mode;
        f.core().setCursorPos(SLayoutPos(c.cursor, 2));
        f.core().setTopLine(40);
        // Scrolling the core leaves the cursor to this call, which gets the row from before the
        // move, since that can no longer be derived afterwards.
        f.view->keepCursorInPage(c.row);
        EXPECT_EQ(f.core().getCursorPos(), c.after) << c.mode << " " << c.cursor;
    }
    // stay: below the page, onto the line above its last.
    SViewFixture f(text, QStringLiteral("TXT"), QSize(300, 200));
    f.core().options().cursorScroll = 1;
    const int H = f.core().visibleLines;
    f.core().setCursorPos(SLayoutPos(90, 2));
    f.core().setTopLine(40);
    f.view->keepCursorInPage(4);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(40 + H - 1, 0));
}

TEST(ZnViewWindow, InputMethodSeesTheSelectionOnTheCaretsLine)
{
    SViewFixture f(QStringLiteral("xx\n漢字かな\n"));
    f.core().setCursorPos(SLayoutPos(2, 0));
    f.core().selectRange(SLayoutPos(2, 0), SLayoutPos(2, 2), true, false);  // the caret at the end
    // Positions are offsets within the caret's line, not the document, and the surrounding text is
    // that line without its newline; the "xx" line before it does not count.
    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
    EXPECT_EQ(s(f.view->inputMethodQuery(Qt::ImCurrentSelection).toString()), "漢字");
    EXPECT_EQ(s(f.view->inputMethodQuery(Qt::ImSurroundingText).toString()), "漢字かな");
    f.core().cancelSelection();
    // With no selection the anchor equals the cursor position, which is how an input method sees
    // that nothing is selected.
    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 2);
}

// A line longer than the view, scrolled sideways to its end: its text is
// painted across the view, not only up to where the row would end unscrolled.
TEST(ZnViewWindow, ALongLineScrolledSidewaysIsPaintedAcrossTheView)
{
    QString line;
    // Adds whole numbers with commas until the length reaches 429: 0 to 99 give 290 characters and
    // 100 to 134 another 140, so the line ends up with 430.
    for (int i = 0; line.size() < 429; ++i)
        line += QString::number(i) + u',';
    SViewFixture f(line + u'\n', QStringLiteral("TXT"), QSize(320, 160), true);
    CZnView &v = *f.view;
    QTest::keyClick(&v, Qt::Key_End);
    QCoreApplication::processEvents();
    // An ASSERT because the count below says nothing about a sideways scroll unless one has
    // happened.
    ASSERT_GT(f.core().leftColumn(), 300);
    const QImage image = v.viewport()->grab().toImage();
    const int top = v.lineToY(1);
    // The pixel columns of the row that carry ink, left of the caret.
    const int caretX = v.columnToX(f.core().getCursorPos().offset + 1);
    int inked = 0;
    // leftColumn() counts the hidden columns, so + 1 is the first one shown; starting there keeps
    // the margin's digits out of the count. Stopping two pixels short of the caret keeps its bar
    // out as well.
    for (int x = v.columnToX(f.core().leftColumn() + 1); x < std::min(caretX - 2, image.width()); ++x)
        for (int y = top; y < top + v.lineHeight() && y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                ++inked;
                // One dark pixel is enough for a pixel column, so each x counts once at most.
                break;
            }
    // The bound is far below the view's 320 pixels because the margin is left out and the gaps in
    // and between the characters carry no ink.
    EXPECT_GT(inked, 80) << "columns with ink left of the caret";
}
