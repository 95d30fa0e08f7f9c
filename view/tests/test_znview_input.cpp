// Typing into the text window: characters, Enter, Backspace, replacing a
// selection, committed and composed input-method text, the input method's
// state by mode, key commands through the mode's key table, and sinks.

#include "test_znview_support.h"

#include <QInputMethodEvent>
#include <QTest>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace znviewtest;

namespace {

std::string s(const QString &q)
{
    return q.toStdString();
}

struct SRecordingSink : IViewInputSink {
    QString chars;
    QString commits;
    bool take = true;
    bool viewChar(char16_t ch, int) override
    {
        chars.append(QChar(ch));
        return take;
    }
    bool viewCommitText(const QString &text) override
    {
        commits.append(text);
        return take;
    }
};

}  // namespace

TEST(ZnViewInput, TypingEditsTheEngineText)
{
    struct SCase {
        const char *name;
        const char *before;
        SLayoutPos caret;
        std::function<void(SViewFixture &)> act;
        const char *after;
    };
    const SCase cases[] = {
        {"ascii", "", {1, 0}, [](SViewFixture &f) { QTest::keyClicks(f.view.get(), "int x;"); }, "int x;"},
        {"backspace joins lines",
         "ab\ncd",
         {2, 0},
         [](SViewFixture &f) { QTest::keyClick(f.view.get(), Qt::Key_Backspace); },
         "abcd"},
        {"backspace at the start does nothing",
         "ab",
         {1, 0},
         [](SViewFixture &f) { QTest::keyClick(f.view.get(), Qt::Key_Backspace); },
         "ab"},
        {"tab is a character", "x", {1, 0}, [](SViewFixture &f) { QTest::keyClick(f.view.get(), Qt::Key_Tab); }, "\tx"},
        {"typed over a selection",
         "hello world",
         {1, 0},
         [](SViewFixture &f) {
             f.core().selectRange(SLayoutPos(1, 6), SLayoutPos(1, 11), true, false);
             QTest::keyClicks(f.view.get(), "Z");
         },
         "hello Z"},
        {"backspace removes a selection",
         "hello world",
         {1, 0},
         [](SViewFixture &f) {
             f.core().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 6), true, false);
             QTest::keyClick(f.view.get(), Qt::Key_Backspace);
         },
         "world"},
        {"japanese committed by the input method",
         "ab",
         {1, 1},
         [](SViewFixture &f) {
             QInputMethodEvent e(QString(), {});
             e.setCommitString(QStringLiteral("日本語"));
             QCoreApplication::sendEvent(f.view.get(), &e);
         },
         "a日本語b"},
        {"committed text replaces a selection",
         "abcdef",
         {1, 0},
         [](SViewFixture &f) {
             f.core().selectRange(SLayoutPos(1, 1), SLayoutPos(1, 5), true, false);
             QInputMethodEvent e(QString(), {});
             e.setCommitString(QStringLiteral("漢字"));
             QCoreApplication::sendEvent(f.view.get(), &e);
         },
         "a漢字f"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(QString::fromUtf8(c.before));
        f.core().setCursorPos(c.caret);
        c.act(f);
        EXPECT_EQ(s(f.text()), c.after) << c.name;
    }
}

TEST(ZnViewInput, EnterInsertsTheDocumentsNewline)
{
    SViewFixture f(QStringLiteral("abcd"));
    f.core().setCursorPos(SLayoutPos(1, 2));
    QTest::keyClick(f.view.get(), Qt::Key_Return);
    EXPECT_EQ(s(f.text()), s(QStringLiteral("ab") + f.engine->newlineString() + QStringLiteral("cd")));
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(2, 0));
    QTest::keyClick(f.view.get(), Qt::Key_Backspace);
    EXPECT_EQ(s(f.text()), "abcd");
}

TEST(ZnViewInput, CommittedTextIsOneEditAndTheCaretFollows)
{
    SViewFixture f(QStringLiteral("x"));
    f.core().setCursorPos(SLayoutPos(1, 1));
    QInputMethodEvent e(QString(), {});
    e.setCommitString(QStringLiteral("かな漢字"));
    QCoreApplication::sendEvent(f.view.get(), &e);
    EXPECT_EQ(s(f.text()), "xかな漢字");
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(1, 5));
    EXPECT_EQ(f.core().cursor->column, 10);  // four wide characters after one narrow
    ASSERT_TRUE(f.core().undo());
    EXPECT_EQ(s(f.text()), "x");
}

TEST(ZnViewInput, PreeditIsShownNotInsertedAndAnswersQueries)
{
    SViewFixture f(QStringLiteral("abc\ndef"));
    f.core().setCursorPos(SLayoutPos(2, 1));
    QInputMethodEvent e(QStringLiteral("にほ"), {});
    QCoreApplication::sendEvent(f.view.get(), &e);
    EXPECT_EQ(s(f.view->preeditString()), "にほ");
    EXPECT_EQ(f.core().imeCompositionWidth, 4);
    EXPECT_EQ(s(f.text()), "abc\ndef");

    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImSurroundingText).toString().toStdString(), "def");
    EXPECT_EQ(f.view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    const QRect r = f.view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(r.x(), f.view->columnToX(2) + f.view->viewport()->x());
    EXPECT_EQ(r.y(), f.view->lineToY(2) + (f.view->lineHeight() - f.view->fontHeight()) / 2 + f.view->viewport()->y());

    // An empty preedit ends the composition without text.
    QInputMethodEvent end(QString(), {});
    QCoreApplication::sendEvent(f.view.get(), &end);
    EXPECT_TRUE(f.view->preeditString().isEmpty());
    EXPECT_EQ(f.core().imeCompositionWidth, 0);
}

TEST(ZnViewInput, InputMethodClosesInViCommandMode)
{
    SViewFixture f(QStringLiteral("abc"));
    struct SCase {
        EViMode mode;
        bool awaiting;
        bool enabled;
    };
    const SCase cases[] = {
        {EViMode::Command, false, false},
        {EViMode::Insert, false, true},
        {EViMode::Command, true, true},
        {EViMode::Overwrite, false, true},
        {EViMode::Command, false, false},
        {EViMode::CommandLine, false, true},
    };
    for (const SCase &c : cases) {
        f.view->setViMode(c.mode, c.awaiting);
        EXPECT_EQ(f.view->testAttribute(Qt::WA_InputMethodEnabled), c.enabled) << int(c.mode) << " " << c.awaiting;
        EXPECT_EQ(f.view->inputMethodQuery(Qt::ImEnabled).toBool(), c.enabled);
    }
}

TEST(ZnViewInput, KeysBecomeCommandsOfTheModesTable)
{
    SViewFixture f(QStringLiteral("abc\ndef"));
    std::vector<int> ids;
    SFakeFrameHost host;
    host.command = [&](int id) {
        ids.push_back(id);
        return id == 32772;  // takes only "Right"
    };
    f.view->setFrameHost(&host);
    QTest::keyClick(f.view.get(), Qt::Key_Right);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 32772);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(1, 0));  // the handler took it

    // A command the window's chain leaves alone does nothing: the chain is
    // the one route, with no fallback in the view.
    QTest::keyClick(f.view.get(), Qt::Key_Down);
    EXPECT_EQ(ids.back(), 32775);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(1, 0));

    // A view outside a window runs its cursor commands itself.
    f.view->setFrameHost(nullptr);
    QTest::keyClick(f.view.get(), Qt::Key_Down);
    EXPECT_EQ(f.core().getCursorPos().line, 2);
    QTest::keyClick(f.view.get(), Qt::Key_End);
    EXPECT_EQ(f.core().getCursorPos(), SLayoutPos(2, 3));
    QTest::keyClick(f.view.get(), Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(f.core().selectionKind, SelectionStream);
    QString sel;
    f.core().getSelectedText(sel);
    EXPECT_EQ(s(sel), "f");
}

TEST(ZnViewInput, SinksAreAskedInOrderBeforeStraightInsertion)
{
    SViewFixture f(QStringLiteral(""));
    SRecordingSink first, second;
    first.take = false;
    f.view->addInputSink(&first);
    f.view->addInputSink(&second);
    QTest::keyClicks(f.view.get(), "ab");
    QInputMethodEvent e(QString(), {});
    e.setCommitString(QStringLiteral("語"));
    QCoreApplication::sendEvent(f.view.get(), &e);
    EXPECT_EQ(s(first.chars), "ab");
    EXPECT_EQ(s(second.chars), "ab");
    EXPECT_EQ(s(second.commits), "語");
    EXPECT_EQ(s(f.text()), "");  // taken by the second sink

    second.take = false;
    QTest::keyClicks(f.view.get(), "c");
    EXPECT_EQ(s(f.text()), "c");  // nobody took it: inserted by the view

    f.view->removeInputSink(&first);
    f.view->removeInputSink(&second);
    QTest::keyClicks(f.view.get(), "d");
    EXPECT_EQ(s(first.chars), "abc");
    EXPECT_EQ(s(f.text()), "cd");
}

TEST(ZnViewInput, ReadOnlyViewInsertsNothing)
{
    SViewFixture f(QStringLiteral("abc"));
    f.view->setReadOnly(true);
    QTest::keyClicks(f.view.get(), "xy");
    QTest::keyClick(f.view.get(), Qt::Key_Backspace);
    QInputMethodEvent e(QString(), {});
    e.setCommitString(QStringLiteral("語"));
    QCoreApplication::sendEvent(f.view.get(), &e);
    EXPECT_EQ(s(f.text()), "abc");
}

TEST(ZnViewInput, CaretIsKeptVisibleWhileTyping)
{
    SViewFixture f(QStringLiteral(""), QStringLiteral("CPP"), QSize(200, 100));
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(f.view.get(), Qt::Key_Return);
    const int line = f.core().getCursorPos().line;
    EXPECT_EQ(line, 31);
    EXPECT_GT(f.core().topLine(), 0);
    EXPECT_LE(line, f.core().topLine() + f.core().visibleLines);
}

TEST(ZnViewInput, CursorIsBroughtIntoViewByTheScrollRules)
{
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(240, 120));
    const int H = f.core().visibleLines;
    ASSERT_GT(H, 3);
    struct SCase {
        int top;   // lines above the view before
        int line;  // cursor line
        bool minimal;
        int newTop;
    };
    const SCase cases[] = {
        {0, H + 1, false, 1},   // one line below: by exactly one line
        {0, 50, false, 42},     // further below: 8 lines from the top
        {0, 50, true, 50 - H},  // minimal: onto the last row
        {42, 42, false, 41},    // the line just above: by one line
        {42, 20, false, 12},    // further above: 8 lines from the top
        {42, 20, true, 19},     // minimal: onto the first row
        {42, 45, false, 42},    // visible: no scrolling
    };
    for (const SCase &c : cases) {
        f.view->setTopLine(c.top);
        ASSERT_EQ(f.core().topLine(), c.top);
        f.core().cursor->moveTo(c.line, 0);
        f.core().cursor->updateColumn();
        f.view->ensureCursorVisible(c.minimal);
        EXPECT_EQ(f.core().topLine(), c.newTop) << c.top << " " << c.line << " " << c.minimal;
    }
}

TEST(ZnViewInput, CursorLeftOfTheViewScrollsWithContext)
{
    SViewFixture f(QString(300, QLatin1Char('x')), QStringLiteral("TXT"), QSize(240, 60));
    f.core().cursor->moveTo(1, 200);
    f.core().cursor->updateColumn();
    f.view->ensureCursorVisible(false);
    const int W = f.core().visibleColumns;
    EXPECT_GT(f.core().leftColumn(), 200 - W);
    EXPECT_LT(f.core().leftColumn(), 201);
    f.core().cursor->moveTo(1, 100);
    f.core().cursor->updateColumn();
    f.view->ensureCursorVisible(false);
    EXPECT_EQ(f.core().leftColumn(), 101 - 9);
}

TEST(ZnViewInput, StatusLineAndColumnOfWrappedParts)
{
    SViewFixture f(QStringLiteral("a\n") + QString(100, QLatin1Char('x')) + QStringLiteral("\n"),
                   QStringLiteral("TXT"),
                   QSize(200, 100));
    f.ts->enums[TE::layout] = LayoutFitWidth;
    f.view->applyTypeSettings();
    CViewLineMgr &m = *f.view->lineMgr();
    ASSERT_TRUE(m.isLayoutMode());
    const int wrap = m.getWrapWidth();
    ASSERT_GT(wrap, 0);
    f.core().setCursorPos(SLayoutPos(3, 2));  // the second part of logical line 2
    ASSERT_EQ(m.logicalLineOf(3), 2);
    int line = 0, column = 0;
    f.view->cursorLineColumn(line, column);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, wrap + 3);
}

TEST(ZnViewInput, TabShiftsTheLinesOfASelection)
{
    const bool oldIndentToSpace = globals().bools[GB::indentToSpace];
    globals().bools[GB::indentToSpace] = false;
    struct SCase {
        const char *name;
        SLayoutPos from, to;
        bool shift;
        const char *after;
    };
    const SCase cases[] = {
        {"three lines", {1, 1}, {3, 2}, false, "\ta\n\tb\n\tc\nd\n"},
        {"ending at offset 0 of a fourth", {1, 0}, {4, 0}, false, "\ta\n\tb\n\tc\nd\n"},
        {"shift+tab unindents", {1, 0}, {2, 1}, true, "a\nb\nc\nd\n"},
    };
    for (const SCase &c : cases) {
        SViewFixture f(c.shift ? QStringLiteral("\ta\n    b\nc\nd\n") : QStringLiteral("a\nb\nc\nd\n"),
                       QStringLiteral("TXT"));
        f.core().selectRange(c.from, c.to, true, false);
        QTest::keyClick(
            f.view.get(), c.shift ? Qt::Key_Backtab : Qt::Key_Tab, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(s(f.text()), c.after) << c.name;
        EXPECT_EQ(f.core().selectionKind, SelectionStream) << c.name;
        int first = 0, last = 0;
        ASSERT_TRUE(f.core().getSelectedLines(first, last)) << c.name;
        EXPECT_EQ(first, 1) << c.name;
        // One undo step brings the text back.
        ASSERT_TRUE(f.core().undo());
        EXPECT_EQ(s(f.text()), c.shift ? "\ta\n    b\nc\nd\n" : "a\nb\nc\nd\n") << c.name;
    }
    // Within one line Tab is an ordinary character.
    SViewFixture f(QStringLiteral("abc"), QStringLiteral("TXT"));
    f.core().selectRange(SLayoutPos(1, 0), SLayoutPos(1, 1), true, false);
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    EXPECT_EQ(s(f.text()), "\tbc");

    // With indentToSpace a step is tab-width spaces.
    globals().bools[GB::indentToSpace] = true;
    SViewFixture g(QStringLiteral("a\nb\n"), QStringLiteral("TXT"));
    g.core().selectRange(SLayoutPos(1, 0), SLayoutPos(2, 1), true, false);
    QTest::keyClick(g.view.get(), Qt::Key_Tab);
    const QString step(g.view->lineMgr()->params().tabWidth, QLatin1Char(' '));
    EXPECT_EQ(s(g.text()), s(step + QStringLiteral("a\n") + step + QStringLiteral("b\n")));
    globals().bools[GB::indentToSpace] = oldIndentToSpace;
}

// A character typed without Ctrl, Alt or Meta is the view's, and so are
// Escape, Return and Enter: the windows above it are not asked whether it
// is a shortcut, nor told its release; a key with Alt (a menu mnemonic) or
// Ctrl still goes up to them.
TEST(ZnViewInput, PlainCharactersStayWithTheViewShortcutsGoUp)
{
    SViewFixture f(QStringLiteral(""));
    QWidget parent;
    struct SCounter : QObject {
        int overrides = 0, releases = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ShortcutOverride)
                ++overrides;
            if (e->type() == QEvent::KeyRelease)
                ++releases;
            return false;
        }
    } counter;
    f.view->setParent(&parent);
    parent.installEventFilter(&counter);
    parent.show();
    const struct {
        const char *typed;  // typed as characters, or else:
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool reachesParent;
    } cases[] = {
        {"a", Qt::Key_unknown, Qt::NoModifier, false},
        {"A", Qt::Key_unknown, Qt::NoModifier, false},
        {nullptr, Qt::Key_F, Qt::AltModifier, true},
        {nullptr, Qt::Key_S, Qt::ControlModifier, true},
        {nullptr, Qt::Key_F2, Qt::NoModifier, true},
        {nullptr, Qt::Key_Escape, Qt::NoModifier, false},
        {nullptr, Qt::Key_Return, Qt::NoModifier, false},
        {nullptr, Qt::Key_Enter, Qt::KeypadModifier, false},
        {nullptr, Qt::Key_Return, Qt::ControlModifier, true},
        {nullptr, Qt::Key_Escape, Qt::AltModifier, true},
    };
    for (const auto &c : cases) {
        counter.overrides = counter.releases = 0;
        if (c.typed)
            QTest::keyClicks(f.view.get(), QString::fromLatin1(c.typed));
        else
            QTest::keyClick(f.view.get(), c.key, c.mods);
        EXPECT_EQ(counter.overrides > 0, c.reachesParent) << int(c.key) << " " << int(c.mods);
        EXPECT_EQ(counter.releases, 0) << int(c.key);
    }
    EXPECT_TRUE(f.text().startsWith(QStringLiteral("aA")));
    f.view->setParent(nullptr);
}

// Keys that come faster than they are handled reach the view one after
// another with no turn of the event loop between them: the view paints
// itself during such a burst once a frame's time has passed since the first
// key it has not shown, and a key that follows a turn of the loop paints
// nothing in its handling.
TEST(ZnViewInput, ABurstOfKeysIsPaintedWhileItLasts)
{
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    SViewFixture f(text, QStringLiteral("TXT"), QSize(240, 120));
    struct SPaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    f.view->viewport()->installEventFilter(&counter);
    QApplication::processEvents();
    struct SCase {
        const char *name;
        int keys;
        int msBetween;  // each key's handling, as far as the clock sees it
        int minPaints;  // paints inside the burst, before the loop turns
    };
    // At most one paint a frame (30 ms) of the burst, whatever the load.
    const SCase cases[] = {
        {"a single key after the loop turned", 1, 0, 0},
        {"a quick burst", 5, 0, 0},
        {"a long burst", 12, 10, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        f.core().cursor->moveTo(1, 0);
        f.view->viewport()->update();
        QApplication::processEvents();
        counter.paints = 0;
        QElapsedTimer burst;
        burst.start();
        for (int k = 0; k < c.keys; ++k) {
            QTest::keyClick(f.view.get(), Qt::Key_Down);
            if (c.msBetween > 0)
                QThread::msleep(c.msBetween);
        }
        EXPECT_GE(counter.paints, c.minPaints);
        EXPECT_LE(counter.paints, c.keys == 1 ? 0 : int(burst.elapsed() / 30));
        EXPECT_EQ(f.core().getCursorPos().line, 1 + c.keys);
        // The loop's own paint shows the last key.
        QApplication::processEvents();
        EXPECT_GE(counter.paints, std::max(1, c.minPaints));
    }
}
