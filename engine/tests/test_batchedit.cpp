// Edits of many lines at once (rewrites inside lines, whole lines taken
// out): each must leave the engine as the same changes made one by one
// through the change API in one undo group would, before and after undo
// and redo.

#include "engine/editengine.h"
#include "engine/undo.h"
#include "enginetestutil.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <random>
#include <vector>

namespace {

QString directivesOf(const CEditEngine &e)
{
    QString s;
    for (const SDirectiveEntry &d : e.directiveLines())
        s += QStringLiteral("%1 ").arg(d.line);
    return s;
}

QString marksOf(const CEditEngine &e)
{
    QString s;
    for (const STextPos &m : e.marks())
        s += QStringLiteral("%1:%2 ").arg(m.line).arg(m.offset);
    return s;
}

void expectSame(const CEditEngine &batch, const CEditEngine &single, const char *when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(batch.text(), single.text());
    EXPECT_EQ(changeMarks(batch), changeMarks(single));
    EXPECT_EQ(marksOf(batch), marksOf(single));
    EXPECT_EQ(directivesOf(batch), directivesOf(single));
    EXPECT_EQ(batch.isModified(), single.isModified());
    EXPECT_EQ(batch.lineCount(), single.lineCount());
    EXPECT_EQ(batch.endsWithNewline(), single.endsWithNewline());
}

struct SStep {
    STextPos cursor, from, to;
    bool done = false;
};

SStep undoStep(CEditEngine &e)
{
    SStep s;
    s.done = e.undo(s.cursor, s.from, s.to);
    return s;
}

SStep redoStep(CEditEngine &e)
{
    SStep s;
    s.done = e.redo(s.cursor, s.from, s.to);
    return s;
}

void expectSameStep(const SStep &a, const SStep &b)
{
    EXPECT_EQ(a.done, b.done);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.to, b.to);
}

// Undo and redo on both, each one step, compared after each.
void expectSameHistory(CEditEngine &batch, CEditEngine &single, const QString &before, const QString &after)
{
    expectSame(batch, single, "after the edit");
    EXPECT_EQ(batch.text(), after);
    {
        SCOPED_TRACE("undo");
        expectSameStep(undoStep(batch), undoStep(single));
    }
    expectSame(batch, single, "after undo");
    EXPECT_EQ(batch.text(), before);
    EXPECT_FALSE(batch.canUndo());
    {
        SCOPED_TRACE("redo");
        expectSameStep(redoStep(batch), redoStep(single));
    }
    expectSame(batch, single, "after redo");
    EXPECT_EQ(batch.text(), after);
    EXPECT_FALSE(batch.canRedo());
}

struct SRewrite {
    int line, from, to;
    QString text;
};

// The rewrites through rewriteLines on one engine and through replaceText
// in one group on the other.
void applyBoth(CEditEngine &batch, CEditEngine &single, const std::vector<SRewrite> &rewrites)
{
    std::vector<SLineRewrite> list;
    QString texts;
    for (const SRewrite &r : rewrites) {
        list.push_back(SLineRewrite{r.line, r.from, r.to, int(texts.size()), int(r.text.size())});
        texts += r.text;
    }
    ASSERT_TRUE(batch.rewriteLines(list, texts));
    single.beginUndoGroup();
    for (const SRewrite &r : rewrites) {
        STextPos end;
        ASSERT_TRUE(single.replaceText(STextPos(r.line, r.from), STextPos(r.line, r.to), r.text, end));
    }
    single.endUndoGroup();
}

void removeBoth(CEditEngine &batch, CEditEngine &single, const std::vector<int> &lines)
{
    ASSERT_TRUE(batch.removeLines(lines));
    single.beginUndoGroup();
    for (size_t j = 0; j < lines.size(); ++j) {
        const int at = lines[j] - int(j);
        ASSERT_TRUE(single.deleteText(STextPos(at, 0), STextPos(at + 1, 0)));
    }
    single.endUndoGroup();
}

void setMarks(CEditEngine &e, const std::vector<STextPos> &marks)
{
    for (size_t i = 0; i < marks.size(); ++i)
        e.setLocalMark(i, marks[i]);
}

}  // namespace

TEST(BatchRewrite, MatchesReplacementsOneByOne)
{
    struct Row {
        const char *name;
        const char *text;
        std::vector<SRewrite> rewrites;
        std::vector<STextPos> marks;
    };
    const std::vector<Row> rows = {
        {"stretches grow and shrink",
         "foo bar foo\nbaz\nfoo\n",
         {{1, 0, 11, "FOO bar FOO and more"}, {3, 0, 3, ""}},
         {}},
        {"marks before, inside and after the stretch",
         "abcdefgh\nxyz\n",
         {{1, 2, 5, "Q"}},
         {{1, 1}, {1, 3}, {1, 6}, {2, 1}}},
        {"a mark at the stretch start and one at its end", "abcdefgh\n", {{1, 2, 5, "QQQQ"}}, {{1, 2}, {1, 5}}},
        {"insertions only, CR LF lines", "ab\r\ncd\r\nef", {{1, 1, 1, "-"}, {3, 2, 2, "!"}}, {{3, 2}}},
        {"a last line without a line end", "ab\ncd", {{2, 0, 2, "xyz"}}, {{2, 2}}},
        {"an empty rewrite is passed over", "ab\ncd\n", {{1, 1, 1, ""}, {2, 0, 1, "C"}}, {}},
        {"conditional directives come and go", "#if X\nint a;\n#endif\n", {{1, 0, 3, "//"}, {2, 0, 0, "#else "}}, {}},
        {"a directive's word changes, one stays a directive",
         "  #  ifdef A\n#define B\n#endif\nx\n",
         {{1, 5, 10, "define"}, {2, 1, 7, "elif"}, {3, 1, 6, "endif // B"}, {4, 0, 1, "# if"}},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = QString::fromUtf8(row.text);
        auto batch = engineOf(before), single = engineOf(before);
        setMarks(*batch, row.marks);
        setMarks(*single, row.marks);
        applyBoth(*batch, *single, row.rewrites);
        const QString after = single->text();
        EXPECT_EQ(batch->directiveLines().size(), single->directiveLines().size());
        expectSameHistory(*batch, *single, before, after);
    }
}

TEST(BatchRewrite, RefusesWhatIsNotInsideALine)
{
    struct Row {
        const char *name;
        std::vector<SRewrite> rewrites;
    };
    const std::vector<Row> rows = {
        {"a line end in the text", {{1, 0, 1, "x\ny"}}},
        {"a CR in the text", {{1, 0, 1, "x\r"}}},
        {"past the content", {{1, 0, 3, "x"}}},
        {"past the last line", {{4, 0, 0, "x"}}},
        {"lines out of order", {{2, 0, 1, "x"}, {1, 0, 1, "y"}}},
        {"a line twice", {{1, 0, 1, "x"}, {1, 1, 2, "y"}}},
        {"the last line left empty", {{3, 0, 2, ""}}},
        {"a good rewrite before a bad one", {{1, 0, 1, "ok"}, {2, 0, 5, "x"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto e = engineOf(QStringLiteral("ab\ncd\nef"));
        std::vector<SLineRewrite> list;
        QString texts;
        for (const SRewrite &r : row.rewrites) {
            list.push_back(SLineRewrite{r.line, r.from, r.to, int(texts.size()), int(r.text.size())});
            texts += r.text;
        }
        EXPECT_FALSE(e->rewriteLines(list, texts));
        EXPECT_EQ(e->text(), QStringLiteral("ab\ncd\nef"));
        EXPECT_FALSE(e->canUndo());
        EXPECT_FALSE(e->isModified());
    }
}

// Whole new lines built by the caller: the engine takes them only when the
// line keeps its units around the stretch and the stretch holds no line
// end; refused, the buffer stays with the caller and nothing changes.
TEST(BatchRewrite, WholeLinesMustKeepTheirHeadAndTail)
{
    struct Row {
        const char *name;
        int line, from, to;
        const char *newLine;
        bool ok;
    };
    const std::vector<Row> rows = {
        {"the stretch replaced", 1, 1, 3, "aXYZd\n", true},
        {"an insertion at the content end", 2, 2, 2, "ef!\r\n", true},
        {"a last line without a line end", 3, 0, 1, "GHh", true},
        {"the head changed", 1, 1, 3, "zXd\n", false},
        {"the tail changed", 1, 1, 3, "aXe\n", false},
        {"the line end left out", 1, 1, 3, "aXd", false},
        {"a line end put in the stretch", 1, 1, 3, "aX\nd\n", false},
        {"the line end changed", 2, 0, 2, "EF\n", false},
        {"shorter than what it keeps", 1, 1, 3, "a\n", false},
        {"an empty line", 3, 0, 2, "", false},
    };
    const QString before = QStringLiteral("abcd\nef\r\ngh");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto e = engineOf(before);
        QString lines = QStringLiteral("--") + QString::fromUtf8(row.newLine);
        const QString given = lines;
        const int length = int(lines.size()) - 2;
        EXPECT_EQ(e->rewriteWholeLines({SLineRewrite{row.line, row.from, row.to, 2, length}}, lines), row.ok);
        if (!row.ok) {
            EXPECT_EQ(e->text(), before);
            EXPECT_FALSE(e->canUndo());
            EXPECT_EQ(lines, given);
            continue;
        }
        QString after = before;
        int start = 0;
        for (int l = 1; l < row.line; ++l)
            start = int(after.indexOf(QLatin1Char('\n'), start)) + 1;
        const int oldLength =
            row.line == 3 ? int(after.size()) - start : int(after.indexOf(QLatin1Char('\n'), start)) + 1 - start;
        after.replace(start, oldLength, QString::fromUtf8(row.newLine));
        EXPECT_EQ(e->text(), after);
        STextPos cursor, from, to;
        ASSERT_TRUE(e->undo(cursor, from, to));
        EXPECT_EQ(e->text(), before);
        ASSERT_TRUE(e->redo(cursor, from, to));
        EXPECT_EQ(e->text(), after);
    }
}

TEST(BatchRewrite, ChangeMarksAcrossASave)
{
    const QString before = QStringLiteral("one\ntwo\nthree\n");
    auto batch = engineOf(before), single = engineOf(before);
    applyBoth(*batch, *single, {{1, 0, 1, "O"}, {3, 1, 3, "HR"}});
    for (CEditEngine *e : {batch.get(), single.get()}) {
        e->markAllLinesSaved();
        e->markUnmodified();
    }
    expectSameStep(undoStep(*batch), undoStep(*single));
    expectSame(*batch, *single, "undone after the save");
    expectSameStep(redoStep(*batch), redoStep(*single));
    expectSame(*batch, *single, "redone after the save");
}

TEST(BatchRemove, MatchesLineDeletionsOneByOne)
{
    struct Row {
        const char *name;
        const char *text;
        std::vector<int> lines;
        std::vector<STextPos> marks;
    };
    const std::vector<Row> rows = {
        {"every other line", "1\n2\n3\n4\n5\n6\n", {1, 3, 5}, {}},
        {"runs of lines", "1\n2\n3\n4\n5\n6\n7", {2, 3, 4, 6}, {}},
        {"marks on, before and after the lines",
         "a1\nb2\nc3\nd4\ne5\n",
         {2, 4},
         {{1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 2}, {4, 1}, {5, 0}, {6, 0}}},
        {"mixed line ends", "a\r\nb\nc\r\nd", {1, 3}, {{4, 1}}},
        {"directives move and go", "#if A\nx\n#else\ny\n#endif\n", {2, 3}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString before = QString::fromUtf8(row.text);
        auto batch = engineOf(before), single = engineOf(before);
        setMarks(*batch, row.marks);
        setMarks(*single, row.marks);
        removeBoth(*batch, *single, row.lines);
        std::vector<int> a, b;
        for (const SDirectiveEntry &d : batch->directiveLines())
            a.push_back(d.line);
        for (const SDirectiveEntry &d : single->directiveLines())
            b.push_back(d.line);
        EXPECT_EQ(a, b);
        expectSameHistory(*batch, *single, before, single->text());
        a.clear();
        for (const SDirectiveEntry &d : batch->directiveLines())
            a.push_back(d.line);
        b.clear();
        for (const SDirectiveEntry &d : single->directiveLines())
            b.push_back(d.line);
        EXPECT_EQ(a, b);
    }
}

TEST(BatchRemove, RefusesWhatLineDeletionsWouldDoOtherwise)
{
    struct Row {
        const char *name;
        const char *text;
        std::vector<int> lines;
    };
    const std::vector<Row> rows = {
        {"the last line", "a\nb\nc\n", {3}},
        {"lines out of order", "a\nb\nc\n", {2, 1}},
        {"a line twice", "a\nb\nc\n", {1, 1}},
        {"no such line", "a\nb\n", {0}},
        // Taking "b" out brings the CR of "a" and the LF after "b" together.
        {"a lone CR meeting an LF", "a\rb\n\nc\n", {2}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString text = QString::fromUtf8(row.text);
        // Typed in, the text is cut after every line end, a lone CR too.
        auto e = std::make_unique<CEditEngine>();
        STextPos at(1, 0);
        ASSERT_TRUE(e->insertText(at, text));
        e->undoManager()->discardFrom(0);
        ASSERT_EQ(e->text(), text);
        EXPECT_FALSE(e->removeLines(row.lines));
        EXPECT_EQ(e->text(), text);
        EXPECT_FALSE(e->canUndo());
    }
}

TEST(BatchRemove, LinesComeBackChangedSinceASave)
{
    auto e = engineOf(QStringLiteral("1\n2\n3\n4\n"));
    ASSERT_TRUE(e->removeLines({1, 3}));
    e->markAllLinesSaved();
    e->undoManager()->markSavePoint();
    undoStep(*e);
    EXPECT_EQ(e->text(), QStringLiteral("1\n2\n3\n4\n"));
    EXPECT_EQ(changeMarks(*e), QStringLiteral("01 00 01 00 "));
    EXPECT_TRUE(e->isModified());
}

// Randomized: texts of LF and CR LF lines, gaps left in odd places by edits
// before, random rewrites and removals with random marks.
TEST(BatchRandom, BothBatchesMatchTheOneByOneEdits)
{
    std::mt19937 rng(2026);
    auto randomWord = [&](int max) {
        static const char *pieces[] = {"a", "bc", "xyz", " ", "\t", "é"};
        QString t;
        const int n = int(rng() % unsigned(max + 1));
        for (int i = 0; i < n; ++i)
            t += QString::fromUtf8(pieces[rng() % 6]);
        return t;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QString text;
        const int lines = 2 + int(rng() % 12);
        for (int i = 0; i < lines; ++i)
            text += randomWord(4) + (rng() % 3 == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
        if (rng() % 2)
            text += randomWord(3);
        auto batch = engineOf(text), single = engineOf(text);
        // An edit first, so that the line table's gap sits somewhere inside.
        const int at = 1 + int(rng() % unsigned(batch->lineCount()));
        for (CEditEngine *e : {batch.get(), single.get()}) {
            STextPos pos(at, 0);
            e->insertText(pos, QStringLiteral("\n"));
        }
        const QString before = batch->text();
        std::vector<STextPos> marks;
        for (int i = 0; i < 6; ++i)
            marks.push_back(STextPos(1 + int(rng() % unsigned(batch->lineCount() + 1)), int(rng() % 4)));
        setMarks(*batch, marks);
        setMarks(*single, marks);
        const int n = batch->lineCount();
        if (round % 2 == 0) {
            std::vector<SRewrite> rewrites;
            for (int l = 1; l <= n; ++l) {
                if (rng() % 2)
                    continue;
                const QString s = batch->lineString(l);
                int content = int(s.size());
                while (content > 0 && (s[content - 1] == u'\n' || s[content - 1] == u'\r'))
                    --content;
                const int from = int(rng() % unsigned(content + 1));
                const int to = from + int(rng() % unsigned(content - from + 1));
                const QString repl = randomWord(3);
                if (int(s.size()) - (to - from) + repl.size() == 0)
                    continue;
                if (from == to && repl.isEmpty())
                    continue;
                rewrites.push_back({l, from, to, repl});
            }
            if (rewrites.empty())
                continue;
            applyBoth(*batch, *single, rewrites);
        } else {
            std::vector<int> gone;
            for (int l = 1; l < n; ++l)
                if (rng() % 2)
                    gone.push_back(l);
            if (gone.empty())
                continue;
            removeBoth(*batch, *single, gone);
        }
        if (::testing::Test::HasFatalFailure())
            return;
        // One undo step takes back the batch, the one before it the edit.
        expectSame(*batch, *single, "after the batch");
        {
            SCOPED_TRACE("undo");
            expectSameStep(undoStep(*batch), undoStep(*single));
        }
        expectSame(*batch, *single, "after undo");
        EXPECT_EQ(batch->text(), before);
        {
            SCOPED_TRACE("redo");
            expectSameStep(redoStep(*batch), redoStep(*single));
        }
        expectSame(*batch, *single, "after redo");
    }
}

// The lines of a rewrite borrow from a buffer the engine keeps; a load into
// the emptied engine must not free it while the undo history holds lines.
TEST(BatchRewrite, UndoAfterALoadIntoTheEmptiedEngine)
{
    CEditEngine e;
    const QByteArray bytes("alpha\nbeta\ngamma\n");
    ASSERT_TRUE(e.loadFromMemory(nullptr, 0, bytes.constData(), bytes.size(), CharCodeUtf8, false, nullptr));
    const QString texts = QStringLiteral("ALPHAGAMMA");
    ASSERT_TRUE(e.rewriteLines({SLineRewrite{1, 0, 5, 0, 5}, SLineRewrite{3, 0, 5, 5, 5}}, texts));
    ASSERT_TRUE(e.deleteText(STextPos(1, 0), e.endPosition()));
    ASSERT_EQ(e.lineCount(), 0);
    const QByteArray other("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz\n");
    ASSERT_TRUE(e.loadFromMemory(nullptr, 0, other.constData(), other.size(), CharCodeUtf8, false, nullptr));
    undoStep(e);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("ALPHA\nbeta\nGAMMA\n"))) << e.text().toStdString();
    undoStep(e);
    EXPECT_TRUE(e.text().startsWith(QStringLiteral("alpha\nbeta\ngamma\n"))) << e.text().toStdString();
}

// Batches in turn on a text of long and short lines, each as the same
// replacements one by one on a second engine: every undo step and then every
// redo step must leave both alike, and the text as it was after each batch.
// A batch is every `step`-th line from `first`, its units from … to (cut to
// the line's content) replaced by `text` (a long line's units lie beyond
// what one byte of a count holds, as do far lines and long new texts); a
// save between batches leaves the marks as undo finds them.
TEST(BatchRewrite, BatchesInTurnUndoneAndRedone)
{
    struct SBatch {
        int first, step, from, to;
        QString text;
        bool saveAfter = false;
    };
    struct SCase {
        const char *name;
        std::vector<SBatch> batches;
    };
    const QString wide(300, QChar(u'w'));
    const std::vector<SCase> cases = {
        {"short stretches near the start", {{1, 1, 0, 1, "A"}, {2, 3, 1, 1, "ins"}, {1, 2, 0, 2, ""}}},
        {"far into long lines", {{1, 7, 200, 210, "x"}, {1, 7, 20000, 20001, wide}, {7, 7, 150, 290, ""}}},
        {"lines far apart", {{3, 200, 0, 0, "<"}, {5, 333, 1, 2, wide}, {1, 997, 0, 5, "z"}}},
        {"a save between", {{1, 1, 0, 0, "s", true}, {2, 5, 0, 3, "t"}, {1, 1, 2, 4, "uv", true}}},
    };
    QString text;
    for (int i = 1; i <= 1000; ++i)
        text += QString(i % 7 == 0 ? (i == 700 ? 20005 : 300) : i % 13, QChar(u'a' + i % 26)) + QChar(u'\n');
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = engineOf(text), single = engineOf(text);
        const std::vector<STextPos> marks = {{1, 0}, {7, 250}, {700, 20003}, {999, 3}};
        setMarks(*batch, marks);
        setMarks(*single, marks);
        std::vector<QString> texts{batch->text()};
        for (const SBatch &b : c.batches) {
            std::vector<SRewrite> rewrites;
            for (int l = b.first; l <= batch->lineCount(); l += b.step) {
                const int content = batch->lineLength(l) - 1;
                const int from = std::min(b.from, content), to = std::min(b.to, content);
                if (content - (to - from) + b.text.size() > 0 && (from != to || !b.text.isEmpty()))
                    rewrites.push_back({l, from, to, b.text});
            }
            applyBoth(*batch, *single, rewrites);
            if (b.saveAfter)
                for (CEditEngine *e : {batch.get(), single.get()}) {
                    e->markAllLinesSaved();
                    e->markUnmodified();
                }
            texts.push_back(batch->text());
            expectSame(*batch, *single, "after the batch");
        }
        for (size_t i = texts.size() - 1; i > 0; --i) {
            SCOPED_TRACE(::testing::Message() << "undo of batch " << i);
            expectSameStep(undoStep(*batch), undoStep(*single));
            expectSame(*batch, *single, "undone");
            EXPECT_EQ(batch->text(), texts[i - 1]);
        }
        for (size_t i = 1; i < texts.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "redo of batch " << i);
            expectSameStep(redoStep(*batch), redoStep(*single));
            expectSame(*batch, *single, "redone");
            EXPECT_EQ(batch->text(), texts[i]);
        }
    }
}

// The new texts of a rewrite lie in one buffer. Its undo item dropped while
// undone (a new edit drops the redo tail) takes the buffer with it; dropped
// while done, the lines keep borrowing from it. The buffer is larger than
// any the allocator keeps for itself, so its going shows in the bytes
// mapped for the process (not known under a sanitizer: skipped there).
TEST(BatchRewrite, TheBufferGoesWithAnUndoneItem)
{
    constexpr int kLines = 10000, kWidth = 2000;
    QByteArray bytes;
    for (int i = 0; i < kLines; ++i)
        bytes += QByteArray(kWidth - 1, 'x') + '\n';
    const qsizetype bufferBytes = qsizetype(kLines) * kWidth * qsizetype(sizeof(QChar));
    struct SCase {
        const char *name;
        bool undone;  // undone before the history goes
        bool freed;   // the buffer's bytes go with it
    } cases[] = {
        {"undone, then a new edit", true, true},
        {"done, then the history dropped", false, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CEditEngine e;
        ASSERT_TRUE(e.loadFromMemory(nullptr, 0, bytes.constData(), bytes.size(), CharCodeUtf8, false, nullptr));
        std::vector<SLineRewrite> list;
        for (int l = 1; l <= kLines; ++l)
            list.push_back(SLineRewrite{l, 0, 1, 0, 1});
        const size_t mappedBefore = mallinfo2().hblkhd;
        ASSERT_TRUE(e.rewriteLines(list, QStringLiteral("y")));
        if (mallinfo2().hblkhd < mappedBefore + size_t(bufferBytes))
            GTEST_SKIP() << "the allocator does not tell its mapped bytes";
        if (c.undone)
            undoStep(e);
        const size_t mappedWith = mallinfo2().hblkhd;
        if (c.undone) {
            STextPos at(1, 0);
            ASSERT_TRUE(e.insertText(at, QStringLiteral("z")));
        } else {
            e.undoManager()->discardFrom(0);
        }
        const size_t mappedAfter = mallinfo2().hblkhd;
        EXPECT_EQ(mappedAfter + size_t(bufferBytes) / 2 < mappedWith, c.freed) << mappedWith << " " << mappedAfter;
        const QString first = e.lineString(1), last = e.lineString(kLines);
        const QString tail = QString(kWidth - 2, QChar(u'x')) + QChar(u'\n');
        EXPECT_EQ(first, (c.undone ? QStringLiteral("zx") : QStringLiteral("y")) + tail);
        EXPECT_EQ(last, (c.undone ? QStringLiteral("x") : QStringLiteral("y")) + tail);
    }
}

// A batch is one change for its listeners: one change event over the lines
// from the first rewrite to the last, and the single-line signal only for
// a batch of one line (as its replaceText would tell it).
TEST(BatchRewrite, ListenersHearTheBatchOnce)
{
    struct Row {
        const char *name;
        std::vector<SLineRewrite> rewrites;
        QString texts;
        int firstLine, lines, lineSignals;
    };
    const std::vector<Row> rows = {
        {"three lines", {{1, 0, 1, 0, 1}, {2, 0, 1, 1, 2}, {4, 1, 2, 3, 0}}, QStringLiteral("XYZ"), 1, 4, 0},
        {"one line", {{3, 0, 1, 0, 2}}, QStringLiteral("QQ"), 3, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CEditEngine e;
        STextPos start(1, 0);
        ASSERT_TRUE(e.insertText(start, QStringLiteral("aa\nbb\ncc\ndd\nee\n")));
        std::vector<STextChange> changes;
        int lineSignals = 0;
        CScopedSignalConnection a =
            e.changeSignal().connect([&](const STextChange &c) { changes.push_back(c); });
        CScopedSignalConnection b =
            e.textChangedSignal().connect([&](const STextPos &, int, int) { ++lineSignals; });
        ASSERT_TRUE(e.rewriteLines(row.rewrites, row.texts));
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].firstLine, row.firstLine);
        EXPECT_EQ(changes[0].linesRemoved, row.lines);
        EXPECT_EQ(changes[0].linesInserted, row.lines);
        EXPECT_EQ(lineSignals, row.lineSignals);
    }
}

// A line's heading level depends on its text alone: undo and redo give each
// line back the level its text had when it last left the line (found once,
// by whoever asked), unless the rules that find headings changed since.
// Levels are set by hand here as a reader that found them would set them.
TEST(BatchRewrite, HeadingLevelsComeBackWithTheirTexts)
{
    constexpr int kUnknown = LineFlags::HeadingLevelUnknown, kNone = LineFlags::HeadingLevelNone;
    auto e = engineOf(QStringLiteral("# a\nb\n## c\nd\n"));
    const auto levels = [&] {
        std::vector<int> v;
        for (int n = 1; n <= e->lineCount(); ++n)
            v.push_back(e->lineRecord(n)->headingLevel());
        return v;
    };
    const auto setLevels = [&](const std::vector<int> &v) {
        for (int n = 1; n <= int(v.size()); ++n)
            e->lineRecord(n)->setHeadingLevel(v[size_t(n - 1)]);
    };
    setLevels({1, kNone, 2, kUnknown});
    // Lines 1, 2 and 4 change; line 3 keeps its text and its level.
    const QString texts = QStringLiteral("x#yz");
    ASSERT_TRUE(e->rewriteLines({{1, 0, 1, 0, 1}, {2, 0, 1, 1, 1}, {4, 0, 1, 2, 2}}, texts));
    EXPECT_EQ(levels(), (std::vector<int>{kUnknown, kUnknown, 2, kUnknown}));
    setLevels({kNone, 3, 2, kUnknown});  // the new texts' levels, line 4 not asked
    undoStep(*e);
    EXPECT_EQ(levels(), (std::vector<int>{1, kNone, 2, kUnknown}));
    redoStep(*e);
    EXPECT_EQ(levels(), (std::vector<int>{kNone, 3, 2, kUnknown}));
    undoStep(*e);
    EXPECT_EQ(levels(), (std::vector<int>{1, kNone, 2, kUnknown}));
    // New rules: what the record kept was found under the old ones.
    e->invalidateHeadingLevels();
    e->lineRecord(1)->setHeadingLevel(4);
    redoStep(*e);
    EXPECT_EQ(levels(), (std::vector<int>(4, kUnknown)));
    undoStep(*e);
    EXPECT_EQ(levels(), (std::vector<int>{4, kUnknown, kUnknown, kUnknown}));
    EXPECT_EQ(e->text(), QStringLiteral("# a\nb\n## c\nd\n"));
}
