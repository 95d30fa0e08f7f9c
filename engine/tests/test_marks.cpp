#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/marks.h"
#include "engine/projectdoclink.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

std::unique_ptr<CEditEngine> engineOfLines(int n, int width = 10)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QString(width, QChar(u'a' + i % 26)) + u'\n';
    return std::make_unique<CEditEngine>(text.constData(), int(text.size()));
}

// Both tables are singletons shared by all tests of the process, so they are emptied before and
// after each test; a leftover history entry would shift the indexes checked here.
struct MarksTest : ::testing::Test {
    void SetUp() override
    {
        CGlobalMarkTable::instance().clearAll();
        CPositionHistory::instance().clearAll();
    }
    void TearDown() override
    {
        CGlobalMarkTable::instance().clearAll();
        CPositionHistory::instance().clearAll();
    }
};

class ProjectDocSpy : public IProjectDocLink {
public:
    int calls = 0;
    // Counts only the calls that report a change; setModified(false) leaves the count alone.
    void setModified(bool m) override { calls += m ? 1 : 0; }
};

TEST_F(MarksTest, MarkIndexOfChar)
{
    struct Case {
        char16_t c;
        int index;
    };
    // The brace is the character right after z, so it checks the upper bound of the letter range.
    for (const Case &c :
         std::vector<Case>{{u'a', 0}, {u'z', 25}, {u'<', 26}, {u'>', 27}, {u'A', -1}, {u'0', -1}, {u'{', -1}})
        EXPECT_EQ(markIndexOfChar(QChar(c.c)), c.index) << char(c.c);
}

TEST_F(MarksTest, InsertionMovesMarks)
{
    auto e = engineOfLines(8);
    e->setLocalMark(0, STextPos(3, 5));
    e->setLocalMark(1, STextPos(5, 0));
    STextPos p(2, 0);
    ASSERT_TRUE(e->insertText(p, QStringLiteral("x\ny\n")));
    // Two line breaks went in above, so the mark goes down two lines and keeps its column.
    EXPECT_EQ(e->marks()[0], STextPos(5, 5));
    EXPECT_EQ(e->marks()[1], STextPos(7, 0));

    auto f = engineOfLines(8);
    f->setLocalMark(0, STextPos(3, 5));
    f->setLocalMark(1, STextPos(3, 4));
    f->setLocalMark(2, STextPos(3, 7));
    STextPos q(3, 5);
    ASSERT_TRUE(f->insertText(q, QStringLiteral("x")));
    // A mark exactly at the insertion point moves behind the new text, while the one a column
    // before it stays.
    EXPECT_EQ(f->marks()[0], STextPos(3, 6));
    EXPECT_EQ(f->marks()[1], STextPos(3, 4));
    EXPECT_EQ(f->marks()[2], STextPos(3, 8));
    // A line break before a mark carries it to the new line.
    STextPos r(3, 2);
    ASSERT_TRUE(f->insertText(r, QStringLiteral("\n")));
    // The mark had moved to column 6; the break at column 2 leaves it 6 - 2 = 4 columns into the
    // new line.
    EXPECT_EQ(f->marks()[0], STextPos(4, 4));
}

TEST_F(MarksTest, DeletionRemovesAndUndoRestores)
{
    auto e = engineOfLines(8);
    e->setLocalMark(0, STextPos(3, 7));  // inside: unset and recorded
    e->setLocalMark(1, STextPos(4, 3));  // after the end on the end line
    e->setLocalMark(2, STextPos(6, 0));  // below
    e->setLocalMark(3, STextPos(3, 2));  // exactly at the start: unset
    e->setLocalMark(4, STextPos(3, 1));  // before: stays
    ASSERT_TRUE(e->deleteText(STextPos(3, 2), STextPos(4, 1)));
    EXPECT_EQ(e->marks()[0].line, 0);
    EXPECT_EQ(e->marks()[1], STextPos(3, 4));
    EXPECT_EQ(e->marks()[2], STextPos(5, 0));
    EXPECT_EQ(e->marks()[3].line, 0);
    EXPECT_EQ(e->marks()[4], STextPos(3, 1));
    STextPos c, f, t;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(e->marks()[0], STextPos(3, 7));
    EXPECT_EQ(e->marks()[1], STextPos(4, 3));
    EXPECT_EQ(e->marks()[2], STextPos(6, 0));
    EXPECT_EQ(e->marks()[3], STextPos(3, 2));
    EXPECT_EQ(e->marks()[4], STextPos(3, 1));
    // Redo has to take the restored marks away again, just as the first deletion did.
    ASSERT_TRUE(e->redo(c, f, t));
    EXPECT_EQ(e->marks()[0].line, 0);
    EXPECT_EQ(e->marks()[1], STextPos(3, 4));
}

TEST_F(MarksTest, GlobalMarksAndHistoryFollowTheirEngineOnly)
{
    auto e = engineOfLines(8);
    auto other = engineOfLines(8);
    ProjectDocSpy spy;
    e->setProjectDoc(&spy);
    setGlobalMark(0, STextPos(5, 1), QStringLiteral("/tmp/a.txt"), e.get());
    setGlobalMark(1, STextPos(5, 1), QStringLiteral("/tmp/b.txt"), other.get());
    setGlobalMark(2, STextPos(1, 0), QStringLiteral("/tmp/a.txt"), e.get());
    pushPositionHistory(STextPos(6, 2), QStringLiteral("/tmp/a.txt"), e.get());
    STextPos p(2, 0);
    ASSERT_TRUE(e->insertText(p, QStringLiteral("new\n")));
    EXPECT_EQ(getGlobalMark(0)->pos, STextPos(6, 1));
    // Same position as mark 0, but owned by the other engine, so the edit must not touch it.
    EXPECT_EQ(getGlobalMark(1)->pos, STextPos(5, 1));
    EXPECT_EQ(getGlobalMark(2)->pos, STextPos(1, 0));
    EXPECT_EQ(getPositionHistoryEntry(0)->pos, STextPos(7, 2));
    // Only mark 0 moved among the global marks; the history entry that moved with it adds no call.
    EXPECT_EQ(spy.calls, 1);

    // A deletion over the global mark unsets it; undo brings it back.
    ASSERT_TRUE(e->deleteText(STextPos(5, 0), STextPos(8, 0)));
    EXPECT_EQ(getGlobalMark(0)->pos.line, 0);
    EXPECT_EQ(getPositionHistoryEntry(0)->pos.line, 0);  // history entries are dropped
    EXPECT_EQ(spy.calls, 2);
    STextPos c, f, t;
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(getGlobalMark(0)->pos, STextPos(6, 1));

    EXPECT_EQ(e->markCharAtLine(6, true), QChar(u'A'));
    EXPECT_EQ(other->markCharAtLine(5, true), QChar(u'B'));
    // Indexes outside the tables give null on reading and are ignored on writing, as with 40
    // below.
    EXPECT_EQ(getGlobalMark(29), nullptr);
    EXPECT_EQ(getPositionHistoryEntry(10), nullptr);
    setGlobalMark(40, STextPos(1, 1), QStringLiteral("x"), e.get());  // ignored

    // The spy is declared after the engine and so is destroyed first; without this the engine
    // would hold a dangling pointer during its own destruction.
    e->setProjectDoc(nullptr);
}

TEST_F(MarksTest, MarkLettersAndClearing)
{
    auto e = engineOfLines(5);
    setGlobalMark(0, STextPos(2, 0), QStringLiteral("/tmp/x"), e.get());
    e->setLocalMark(MarkSelectionStart, STextPos(2, 1));
    EXPECT_EQ(e->markCharAtLine(2, false), QChar(u'<'));
    EXPECT_EQ(e->markCharAtLine(2, true), QChar(u'A'));
    e->setLocalMark(7, STextPos(2, 3));
    // Marks 7 and 26 now share the line, and the letter is shown rather than the selection sign.
    EXPECT_EQ(e->markCharAtLine(2, false), QChar(u'h'));
    e->setLocalMark(MarkSelectionEnd, STextPos(3, 0));
    // With true only global marks are looked at, so the local selection end on this line gives
    // nothing.
    EXPECT_EQ(e->markCharAtLine(3, true), QChar());
    e->setLocalMark(MarkInternal, STextPos(4, 0));
    EXPECT_EQ(e->markCharAtLine(4, false), QChar());  // the internal mark has no letter

    EXPECT_EQ(e->firstFreeMarkLetter(), QChar(u'a'));
    for (int i = 0; i < 26; ++i)
        e->setLocalMark(size_t(i), STextPos(1, 0));
    EXPECT_EQ(e->firstFreeMarkLetter(), QChar());
    // A default position counts as unset and frees the letter of index 3, d.
    e->setLocalMark(3, STextPos());
    EXPECT_EQ(e->firstFreeMarkLetter(), QChar(u'd'));

    EXPECT_TRUE(e->clearMarksAt(STextPos(1, 0)));
    EXPECT_EQ(e->marks()[0].line, 0);
    EXPECT_EQ(e->marks()[MarkSelectionStart], STextPos(2, 1));
    // The result tells whether a mark was cleared, so a second call at the same place gives false.
    EXPECT_FALSE(e->clearMarksAt(STextPos(1, 0)));
    e->clearMarks();
    for (const STextPos &m : e->marks())
        EXPECT_EQ(m.line, 0);
}

TEST_F(MarksTest, PositionHistoryPushBackForward)
{
    CEditEngine e;
    EXPECT_EQ(positionHistoryBack(), nullptr);
    EXPECT_EQ(positionHistoryForward(), nullptr);
    pushPositionHistory(STextPos(1, 0), QStringLiteral("/p/a *"), &e);
    // The trailing " *" is cut from the path, which lets the later pushes of "/p/a" match this
    // entry.
    EXPECT_EQ(getPositionHistoryEntry(0)->path, QStringLiteral("/p/a"));
    // Only entry 0 filled: back returns it, and again.
    EXPECT_EQ(positionHistoryBack(), getPositionHistoryEntry(0));
    EXPECT_EQ(positionHistoryBack(), getPositionHistoryEntry(0));

    pushPositionHistory(STextPos(1, 4), QStringLiteral("/p/a"), &e);  // same file and line: one entry
    EXPECT_EQ(getPositionHistoryEntry(1)->pos.line, 0);
    EXPECT_EQ(getPositionHistoryEntry(0)->pos, STextPos(1, 4));

    for (int i = 2; i <= 12; ++i)
        pushPositionHistory(STextPos(i, 0), QStringLiteral("/p/a"), &e);
    EXPECT_EQ(getPositionHistoryEntry(0)->pos.line, 12);
    EXPECT_EQ(getPositionHistoryEntry(9)->pos.line, 3);  // the newest ten are kept

    // After a push the first step back gives the newest entry itself, and only the second goes to
    // an older one. Forward stops at the newest entry.
    EXPECT_EQ(positionHistoryBack()->pos.line, 12);
    EXPECT_EQ(positionHistoryBack()->pos.line, 11);
    EXPECT_EQ(positionHistoryForward()->pos.line, 12);
    EXPECT_EQ(positionHistoryForward()->pos.line, 12);
    // More steps than entries: the index must stop at the last one, 9, and not run past the table.
    for (int i = 0; i < 12; ++i)
        positionHistoryBack();
    EXPECT_EQ(CPositionHistory::instance().currentIndex(), 9);
    EXPECT_EQ(positionHistoryBack()->pos.line, 3);

    // A line pushed again comes first; the others keep their order.
    pushPositionHistory(STextPos(7, 2), QStringLiteral("/p/a"), &e);
    pushPositionHistory(STextPos(13, 0), QStringLiteral("/p/a"), &e);
    std::vector<int> order;
    for (int i = 0; i < PositionHistorySize; ++i)
        order.push_back(getPositionHistoryEntry(i)->pos.line);
    // Pushing 7 takes it from the middle to the front, and pushing 13 then drops the oldest line,
    // 3.
    EXPECT_EQ(order, std::vector<int>({13, 7, 12, 11, 10, 9, 8, 6, 5, 4}));
    EXPECT_EQ(positionHistoryBack()->pos.line, 13);
    EXPECT_EQ(positionHistoryBack()->pos.line, 7);
}

TEST_F(MarksTest, BindingAndUnbinding)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("doc.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString other = dir.filePath(QStringLiteral("sub/../doc.txt"));
    // The directory must exist for "sub/../doc.txt" to lead to the file on disk. Binding has to
    // see that both spellings name one file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    setGlobalMark(4, STextPos(2, 1), other, nullptr);
    setGlobalMark(5, STextPos(2, 1), dir.filePath(QStringLiteral("DOC.txt")), nullptr);
    auto e = engineOfLines(3);
    bindGlobalMarksToEngine(file, e.get());
    EXPECT_EQ(getGlobalMark(4)->engine, e.get());
    EXPECT_EQ(getGlobalMark(5)->engine, nullptr);  // names are case-sensitive here
    // A mark bound so follows the engine's edits.
    STextPos at(1, 0);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("new\n")));
    EXPECT_EQ(getGlobalMark(4)->pos, STextPos(3, 1));
    ASSERT_TRUE(e->deleteText(STextPos(1, 0), STextPos(2, 0)));
    EXPECT_EQ(getGlobalMark(4)->pos, STextPos(2, 1));

    pushPositionHistory(STextPos(1, 0), QStringLiteral("/x/1"), e.get());
    CEditEngine keep;
    pushPositionHistory(STextPos(1, 0), QStringLiteral("/x/2"), &keep);
    pushPositionHistory(STextPos(2, 0), QStringLiteral("/x/1"), e.get());
    // The global mark keeps its position and loses only its engine, but history entries of the
    // engine are removed. The one for "/x/2" moves up from index 1 to 0, leaving index 1 unset.
    unbindEngineMarks(e.get());
    EXPECT_EQ(getGlobalMark(4)->engine, nullptr);
    EXPECT_EQ(getGlobalMark(4)->pos, STextPos(2, 1));
    EXPECT_EQ(getPositionHistoryEntry(0)->path, QStringLiteral("/x/2"));
    EXPECT_EQ(getPositionHistoryEntry(1)->pos.line, 0);

    // An engine that goes away leaves no pointer to itself behind.
    {
        auto temp = engineOfLines(2);
        setGlobalMark(6, STextPos(1, 0), QStringLiteral("/x/t"), temp.get());
    }
    EXPECT_EQ(getGlobalMark(6)->engine, nullptr);
}

TEST_F(MarksTest, ReplaceRemovesMarksWithoutGivingThemBack)
{
    auto e = engineOfLines(3);
    e->setLocalMark(0, STextPos(1, 4));
    e->setLocalMark(MarkInternal, STextPos(2, 5));
    STextPos ne;
    ASSERT_TRUE(e->replaceText(STextPos(1, 2), STextPos(1, 6), QStringLiteral("XY"), ne));
    EXPECT_EQ(e->marks()[0].line, 0);
    EXPECT_EQ(e->marks()[MarkInternal], STextPos(2, 5));
    ASSERT_TRUE(e->replaceText(STextPos(2, 0), STextPos(2, 2), QStringLiteral("longer"), ne));
    // Two units gave way to six, so column 5 becomes 5 + (6 - 2) = 9.
    EXPECT_EQ(e->marks()[MarkInternal], STextPos(2, 9));  // the end of a replace range follows
    STextPos c, f, t;
    ASSERT_TRUE(e->undo(c, f, t));
    // The second undo takes back the replacement that removed mark 0. The mark stays unset, unlike
    // after the undo of a plain deletion.
    ASSERT_TRUE(e->undo(c, f, t));
    EXPECT_EQ(e->marks()[0].line, 0);
}

}  // namespace
