// Line-range operations of the engine: each changes the text as one undo
// step that undo takes back exactly and redo applies again, and none fires
// the change signal.

#include "engine/appservices_fake.h"
#include "engine/editengine.h"
#include "engine/linerange.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the small document a test starts from, and most cases then pass it to checkStep, which
// runs one operation and compares the text before it, after it, after undo and after redo. The
// newline code is set without converting the text, so a document can hold LF lines while its code
// is CR LF. Clearing the change marks gives the undo tests a start where no line counts as
// changed.
std::unique_ptr<CEditEngine> engineOf(const QString &text, quint8 newline = NewlineLf)
{
    auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()));
    e->setNewlineCode(newline);
    e->clearChangeMarks();
    return e;
}

bool undoOnce(CEditEngine &e)
{
    // The three positions undo reports are dropped, because these tests compare text, marks and
    // flags instead.
    STextPos c, f, t;
    return e.undo(c, f, t);
}

bool redoOnce(CEditEngine &e)
{
    STextPos c, f, t;
    return e.redo(c, f, t);
}

// Runs an operation, checks the text after it, that the change signal stayed
// silent, that one undo gives the text before back and one redo the text after.
void checkStep(CEditEngine &e, const QString &after, const std::function<void()> &op)
{
    const QString before = e.text();
    int signals = 0;
    auto conn = e.textChangedSignal().connect([&](const STextPos &, int, int) { ++signals; });
    op();
    // Disconnected before the undo and redo below, so the count covers the operation alone.
    conn.disconnect();
    EXPECT_EQ(e.text(), after);
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(e.isModified());
    // A failed ASSERT leaves this helper but not the test that called it, so the caller's later
    // checks still run.
    ASSERT_TRUE(undoOnce(e));
    EXPECT_EQ(e.text(), before) << "undo";
    // Holds only if the engine came in unmodified and the operation recorded a single step; a
    // second step would leave both the flag and the text wrong after one undo.
    EXPECT_FALSE(e.isModified());
    ASSERT_TRUE(redoOnce(e));
    EXPECT_EQ(e.text(), after) << "redo";
    EXPECT_TRUE(e.isConsistent());
}

// Serves the tab width from a field a test can change between cases; other integer settings get
// the caller's fallback.
class FakeTypeServices : public CFakeAppServices {
public:
    int tabWidth = 4;
    int typeInt(const CTypeSettings *, const QString &name, int fallback) override
    {
        return name == QLatin1String("tabWidth") ? tabWidth : fallback;
    }
};

}  // namespace

TEST(LineRange, SortAndReverse)
{
    struct Case {
        const char *name;
        const char *before;
        int first, end, key;
        bool ascending;
        const char *after;
    };
    const Case cases[] = {
        // The sort adds no final line end: the line that ends the text gives its own up.
        {"unterminated last line stays last", "b\na\nc", 1, 4, 0, true, "a\nb\nc"},
        {"unterminated last line moves up", "c\nb\na", 1, 4, 0, true, "a\nb\nc"},
        {"unterminated, CR LF lines", "c\r\nb\r\na", 1, 4, 0, true, "a\r\nb\r\nc"},
        {"descending", "b\na\nc\n", 1, 4, 0, false, "c\nb\na\n"},
        {"key column", "1z\n2y\n3x\n", 1, 4, 2, true, "3x\n2y\n1z\n"},
        {"inner range", "d\nc\nb\na\n", 2, 4, 0, true, "d\nb\nc\na\n"},
        {"end past the text is clamped", "b\na\n", 1, 99, 0, true, "a\nb\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QString::fromUtf8(c.before));
        checkStep(
            *e, QString::fromUtf8(c.after), [&] { EXPECT_TRUE(sortLines(*e, c.ascending, c.first, c.end, c.key)); });
    }

    // One line: nothing to sort, nothing changes (not even the final newline).
    auto one = engineOf(QStringLiteral("a\nb"));
    EXPECT_FALSE(sortLines(*one, true, 2, 3));
    EXPECT_EQ(one->text(), QStringLiteral("a\nb"));
    EXPECT_FALSE(one->canUndo());
    EXPECT_FALSE(one->isModified());

    auto r = engineOf(QStringLiteral("1\n2\n3"));
    // Unlike the sort, a reverse does give the unterminated last line an end: 3 moves to the top
    // and gains one, and 1 keeps its own, so the text grows by one line end.
    checkStep(*r, QStringLiteral("3\n2\n1\n"), [&] { reverseLines(*r, 1, 4); });
    auto inner = engineOf(QStringLiteral("1\n2\n3\n4\n"));
    checkStep(*inner, QStringLiteral("1\n3\n2\n4\n"), [&] { reverseLines(*inner, 2, 4); });
    // A one-line reverse records an item that changes nothing.
    auto single = engineOf(QStringLiteral("x\ny\n"));
    reverseLines(*single, 1, 2);
    EXPECT_EQ(single->text(), QStringLiteral("x\ny\n"));
    EXPECT_TRUE(single->isModified());
    EXPECT_TRUE(single->canUndo());
}

TEST(LineRange, ShiftLines)
{
    FakeTypeServices app;
    // Declared after app, so it is destroyed before the object it points to.
    CAppServicesScope scope(&app);
    struct Case {
        const char *name;
        bool softTab;
        int tabWidth;
        const char *before;
        int first, last;
        // Unindenting takes one TAB or at most tabWidth spaces from a line: with a width of 4, six
        // leading spaces become two, and a line with just two loses both. Lines with no indent
        // stay as they are.
        bool unindent;
        const char *after;
    };
    const Case cases[] = {
        {"indent skips empty lines", false, 4, "x\n\ny\n", 1, 3, false, "\tx\n\n\ty\n"},
        {"soft tab indents by spaces", true, 3, "x\ny", 1, 2, false, "   x\n   y"},
        {"unindent six spaces by the tab width", false, 4, "      a\n", 1, 1, true, "  a\n"},
        {"unindent a TAB with soft tabs on", true, 4, "\ta\n  b\nc\n", 1, 3, true, "a\nb\nc\n"},
        {"unindent only the range", false, 4, "\ta\n\tb\n\tc\n", 2, 2, true, "\ta\nb\n\tc\n"},
        {"unindent removes one TAB only", false, 8, "\t\ta\n", 1, 1, true, "\ta\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app.typeBools[QStringLiteral("softTab")] = c.softTab;
        app.tabWidth = c.tabWidth;
        auto e = engineOf(QString::fromUtf8(c.before));
        checkStep(*e, QString::fromUtf8(c.after), [&] { EXPECT_TRUE(shiftLines(*e, c.first, c.last, c.unindent)); });
    }

    // A read-only document refuses.
    app.globalBools[QStringLiteral("noEditReadOnlyFile")] = true;
    auto ro = engineOf(QStringLiteral("a\n"));
    // The refusal is expected with both the global setting above and this flag on.
    ro->setReadOnly(true);
    EXPECT_FALSE(shiftLines(*ro, 1, 1, false));
    EXPECT_EQ(ro->text(), QStringLiteral("a\n"));
}

TEST(LineRange, UnifyNewlines)
{
    // A lone CR counts as a line end too, so three kinds become CR LF, while the unterminated d
    // gains none.
    auto e = engineOf(QStringLiteral("a\nb\rc\r\nd"), NewlineCrLf);
    checkStep(*e, QStringLiteral("a\r\nb\r\nc\r\nd"), [&] { unifyNewlines(*e); });
    auto lf = engineOf(QStringLiteral("a\r\nb\r\n"), NewlineLf);
    checkStep(*lf, QStringLiteral("a\nb\n"), [&] { unifyNewlines(*lf); });
}

TEST(LineRange, InsertFromEngineAndAssign)
{
    struct Case {
        const char *name;
        const char *target;
        // Lines count from 1 and columns from 0, so {1, 2} in abcd lies between b and c.
        STextPos pos;
        const char *source;
        const char *after;
        // Where the position must stand afterwards, which is the end of the inserted text: X, line
        // end, Y put at {1, 2} ends at {2, 1}. For {9, 0}, past the text, it is counted from the
        // place really used.
        STextPos end;
    };
    const Case cases[] = {
        {"inside a line", "abcd\n", {1, 2}, "X\nY", "abX\nYcd\n", {2, 1}},
        {"at a line start", "a\nb\n", {2, 0}, "X\nY\n", "a\nX\nY\nb\n", {4, 0}},
        {"unterminated source joins the line", "a\nb\n", {2, 0}, "X", "a\nXb\n", {2, 1}},
        {"past the end appends", "a", {9, 0}, "\nZ", "a\nZ", {2, 1}},
        {"between CR and LF goes before the CR", "a\r\nb", {1, 2}, "X", "aX\r\nb", {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QString::fromUtf8(c.target));
        auto src = engineOf(QString::fromUtf8(c.source));
        // insertFromEngine moves the position it is given, so it gets a copy and the table row
        // stays constant.
        STextPos pos = c.pos;
        checkStep(*e, QString::fromUtf8(c.after), [&] { EXPECT_TRUE(insertFromEngine(*e, pos, *src)); });
        EXPECT_EQ(pos, c.end);
    }
    auto e = engineOf(QStringLiteral("a\n"));
    auto empty = engineOf(QString());
    STextPos p(1, 0);
    // An empty source reports false and leaves no undo item behind.
    EXPECT_FALSE(insertFromEngine(*e, p, *empty));
    EXPECT_FALSE(e->canUndo());

    auto target = engineOf(QStringLiteral("old\ntext\nhere"));
    STextPos typed(1, 0);
    // Typing first makes the target modified and gives it an undo item, so the checks below can
    // show that assignText clears the flag yet leaves the item count alone.
    ASSERT_TRUE(target->insertText(typed, QStringLiteral("x")));
    ASSERT_TRUE(target->isModified());
    const int undoItems = target->undoManager()->itemCount();
    auto src = engineOf(QStringLiteral("x\ny"));
    assignText(*target, *src);
    EXPECT_EQ(target->lineCount(), 2);
    EXPECT_EQ(target->text(), QStringLiteral("x\ny"));
    EXPECT_FALSE(target->isModified());
    EXPECT_EQ(target->undoManager()->itemCount(), undoItems);  // no undo item of its own
}

TEST(LineRange, OpenLines)
{
    auto above = engineOf(QStringLiteral("a\nb\n"));
    STextPos p(1, 0);
    checkStep(*above, QStringLiteral("\na\nb\n"), [&] { EXPECT_TRUE(openLineAbove(*above, &p)); });
    EXPECT_EQ(p, STextPos(1, 0));

    auto below = engineOf(QStringLiteral("a\nb"));
    // Below an unterminated last line, the step amounts to giving that line its end.
    checkStep(*below, QStringLiteral("a\nb\n"), [&] { EXPECT_TRUE(openLineBelow(*below, 2)); });
    auto mid = engineOf(QStringLiteral("a\nb\n"));
    checkStep(*mid, QStringLiteral("a\n\nb\n"), [&] { EXPECT_TRUE(openLineBelow(*mid, 1)); });
    auto end = engineOf(QStringLiteral("a\nb\n"), NewlineCrLf);
    checkStep(*end, QStringLiteral("a\nb\n\r\n"), [&] { EXPECT_TRUE(openLineBelow(*end, 3)); });
    EXPECT_EQ(end->lastEditPos(), end->endPosition());

    auto bad = engineOf(QStringLiteral("a\nb"));
    EXPECT_FALSE(openLineBelow(*bad, 3));
    STextPos zero(0, 0), past(3, 0);
    EXPECT_FALSE(openLineAbove(*bad, &zero));
    EXPECT_FALSE(openLineAbove(*bad, &past));
    EXPECT_FALSE(openLineAbove(*bad, nullptr));
    EXPECT_FALSE(bad->canUndo());
}

TEST(LineRange, MarkLinesContainingWord)
{
    auto e = engineOf(QStringLiteral("apple\nberry\ncherry pie\ndate\n"));
    const QStringList words{QStringLiteral("rr"), QStringLiteral("pie")};
    // A line is marked if it contains one of the words anywhere: rr is found inside berry and
    // cherry.
    EXPECT_TRUE(markLinesContainingWord(*e, true, words, 1, 4));
    QString got;
    for (int l = 1; l <= 4; ++l)
        got += e->isLineGlobalCmdMarked(l) ? u'1' : u'0';
    EXPECT_EQ(got, QStringLiteral("0110"));
    EXPECT_TRUE(markLinesContainingWord(*e, false, words, 2, 9));
    got.clear();
    for (int l = 1; l <= 4; ++l)
        got += e->isLineGlobalCmdMarked(l) ? u'1' : u'0';
    EXPECT_EQ(got, QStringLiteral("0001"));  // line 1 kept its mark; case matters
    // Marking is not an edit, so it must leave nothing to undo.
    EXPECT_FALSE(e->canUndo());
}

TEST(LineRange, ResolveConditionalBlock)
{
    struct Case {
        const char *name;
        const char *before;
        int line;
        bool ok;
        const char *after;
        // The lines that stay and the lines of the whole block, directives included: #if 1, x,
        // #else, y, z, #endif gives 1 and 6.
        int kept, block;
    };
    // A condition of 0 or (0) drops the first branch; 1 and #ifdef A keep it. A nested block goes
    // along untouched, but one that itself sits in an inactive branch is refused.
    const Case cases[] = {
        {"active if with else", "a\n#if 1\nx\n#else\ny\nz\n#endif\nb\n", 2, true, "a\nx\nb\n", 1, 6},
        {"inactive if with else", "#if 0\nx\n#else\ny\nz\n#endif\n", 1, true, "y\nz\n", 2, 6},
        {"active if without else", "#ifdef A\nx\ny\n#endif\nb\n", 1, true, "x\ny\nb\n", 2, 4},
        {"inactive if without else", "a\n#if (0)\nx\n#endif\nb\n", 2, true, "a\nb\n", 0, 3},
        {"empty block", "#if X\n#endif\nb\n", 1, true, "b\n", 0, 2},
        {"nested block kept whole", "#if 1\n#if 0\nq\n#endif\n#endif\n", 1, true, "#if 0\nq\n#endif\n", 3, 5},
        {"not a directive", "x\n#endif\n", 1, false, "x\n#endif\n", 0, 0},
        {"inside an inactive branch", "#if 0\n#if 1\nx\n#endif\n#endif\n", 2, false, "", 0, 0},
        {"elif refuses", "#if A\nx\n#elif B\ny\n#endif\n", 1, false, "", 0, 0},
        {"no endif", "#if 1\nx\n", 1, false, "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QString::fromUtf8(c.before));
        // Starting at -1 shows that the call really wrote the counts, even where the expected
        // value is 0.
        int kept = -1, block = -1;
        if (!c.ok) {
            EXPECT_FALSE(resolveConditionalBlock(*e, c.line, kept, block));
            // Refused rows are compared with the text before, so their after column is not read.
            EXPECT_EQ(e->text(), QString::fromUtf8(c.before));
            EXPECT_FALSE(e->canUndo());
            continue;
        }
        checkStep(
            *e, QString::fromUtf8(c.after), [&] { EXPECT_TRUE(resolveConditionalBlock(*e, c.line, kept, block)); });
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(block, c.block);
    }
}

TEST(LineRange, UndoRestoresChangeMarksAndEditPosition)
{
    FakeTypeServices app;
    CAppServicesScope scope(&app);
    // One character a line, 1 for changed, so that a three-line document with no marks reads 000.
    auto marks = [](const CEditEngine &e) {
        QString s;
        for (int l = 1; l <= e.lineCount(); ++l)
            s += e.isLineChanged(l) ? u'1' : u'0';
        return s;
    };
    // The first two take an exclusive end and the shifts an inclusive last line, so 1 to 4 and 1
    // to 3 both cover the whole three-line text.
    const std::vector<std::pair<const char *, std::function<void(CEditEngine &)>>> ops = {
        {"sort", [](CEditEngine &e) { sortLines(e, true, 1, 4); }},
        {"reverse", [](CEditEngine &e) { reverseLines(e, 1, 4); }},
        {"shift", [](CEditEngine &e) { shiftLines(e, 2, 3, false); }},
        {"unshift", [](CEditEngine &e) { shiftLines(e, 1, 3, true); }},
    };
    for (const auto &[name, op] : ops) {
        SCOPED_TRACE(name);
        // The descending order gives the sort something to move, and the leading spaces give the
        // unindent something to remove.
        auto e = engineOf(QStringLiteral(" c\n b\n a\n"));
        ASSERT_EQ(marks(*e), QStringLiteral("000"));
        op(*e);
        EXPECT_NE(marks(*e), QStringLiteral("000"));
        ASSERT_TRUE(undoOnce(*e));
        EXPECT_EQ(marks(*e), QStringLiteral("000"));
    }
    auto e = engineOf(QStringLiteral("a\nb\nc\n"));
    ASSERT_TRUE(shiftLines(*e, 2, 3, false));
    // After a shift the last edit position is the start of the first shifted line, not the last
    // line touched.
    EXPECT_EQ(e->lastEditPos(), STextPos(2, 0));
}
