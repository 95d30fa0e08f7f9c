// Word-edit recording: the snapshot of the words around the cursor, the
// decision table over typed, deleted and replaced text, the history's
// extend, dedupe and limit rules, and a document that records nothing.

#include "engine/editengine.h"
#include "shell/wordedit.h"
#include "shell/zndoc.h"

#include <gtest/gtest.h>

namespace {

struct SDocFixture {
    CZnDoc doc;
    explicit SDocFixture(const QString &text)
    {
        STextPos end = doc.engine()->endPosition();
        doc.engine()->insertRaw(end, text, true);
        wordEditHistory().clear();
    }
    void type(const STextPos &at, const QString &text)
    {
        doc.noteCursorWords(at);
        STextPos p = at;
        ASSERT_TRUE(doc.engine()->insertText(p, text));
    }
    // Types at the end of the previous insertion, the cursor not moved.
    void typeOn(STextPos at, const QString &text) { ASSERT_TRUE(doc.engine()->insertText(at, text)); }
    void erase(const STextPos &from, const STextPos &to)
    {
        doc.noteCursorWords(from);
        ASSERT_TRUE(doc.engine()->deleteText(from, to, false));
    }
    void replace(const STextPos &from, const STextPos &to, const QString &text)
    {
        doc.noteCursorWords(from);
        STextPos end;
        ASSERT_TRUE(doc.engine()->replaceText(from, to, text, end));
    }
};

QString entries()
{
    QStringList out;
    for (const SWordEdit &e : wordEditHistory().entries())
        out << QStringLiteral("%1:%2 %3>%4").arg(e.start.line).arg(e.start.offset).arg(e.before, e.after);
    return out.join(QLatin1Char('|'));
}

}  // namespace

TEST(WordEdit, WordsAroundTheCursor)
{
    CEditEngine e;
    STextPos end = e.endPosition();
    e.insertRaw(end, QStringLiteral("call f(x) \n") + QString(70, u'w') + QStringLiteral("\n"), true);
    const struct {
        int line, offset;
        const char *before;
        int beforeOffset;
        const char *after;
        int afterOffset, afterEnd;
    } cases[] = {
        {1, 6, "f", 5, "(", 6, 7},    // between an identifier and its parenthesis
        {1, 5, "", 0, "f", 5, 6},     // after a blank: no word before
        {1, 0, "", 0, "call", 0, 5},  // line start
        {1, 10, "", 0, ")", 8, 10},   // line end: the last word of the line
        {2, 0, "", 0, "", 0, 70},     // longer than 64: kept empty
    };
    for (const auto &c : cases) {
        SWordContext before, after;
        STextPos afterEnd;
        getWordsAround(e, STextPos(c.line, c.offset), before, after, afterEnd);
        const QString where = QStringLiteral("%1:%2").arg(c.line).arg(c.offset);
        EXPECT_EQ(before.text, QString::fromUtf8(c.before)) << where.toStdString();
        if (*c.before) {
            EXPECT_EQ(before.start, STextPos(c.line, c.beforeOffset)) << where.toStdString();
        }
        EXPECT_EQ(after.text, QString::fromUtf8(c.after)) << where.toStdString();
        EXPECT_EQ(after.start, STextPos(c.line, c.afterOffset)) << where.toStdString();
        EXPECT_EQ(afterEnd, STextPos(c.line, c.afterEnd)) << where.toStdString();
    }
}

TEST(WordEdit, PositionsOutsideTheTextGiveNoWords)
{
    CEditEngine e;
    STextPos end = e.endPosition();
    e.insertRaw(end, QStringLiteral("ab\n"), true);
    for (const STextPos &p : {STextPos(9, 0), STextPos(1, 40), STextPos(0, 0)}) {
        SWordContext before, after;
        STextPos afterEnd;
        getWordsAround(e, p, before, after, afterEnd);
        EXPECT_TRUE(before.text.isEmpty());
        EXPECT_TRUE(after.text.isEmpty()) << p.line << ":" << p.offset;
    }
}

TEST(WordEdit, TypedDeletedAndReplacedWords)
{
    {
        // Typing in front of a word records it; typing on extends the record.
        SDocFixture f(QStringLiteral(" foo bar\n"));
        f.type(STextPos(1, 1), QStringLiteral("x"));
        f.typeOn(STextPos(1, 2), QStringLiteral("y"));
        EXPECT_EQ(entries(), QStringLiteral("1:1 foo>xyfoo"));
        EXPECT_EQ(wordEditHistory().latestBefore, QStringLiteral("foo"));
        EXPECT_EQ(wordEditHistory().latestAfter, QStringLiteral("xyfoo"));
    }
    {
        // Deleting the whole word after the cursor.
        SDocFixture f(QStringLiteral(" foo bar\n"));
        f.erase(STextPos(1, 1), STextPos(1, 4));
        EXPECT_EQ(entries(), QStringLiteral("1:1 foo>"));
    }
    {
        // Replacing a word, and a word typed into empty space.
        SDocFixture f(QStringLiteral("a = old;\n\n"));
        f.replace(STextPos(1, 4), STextPos(1, 7), QStringLiteral("fresh"));
        f.type(STextPos(2, 0), QStringLiteral("w"));
        EXPECT_EQ(entries(), QStringLiteral("1:4 old>fresh|2:0 >w"));
    }
    {
        // Blanks typed between words record nothing.
        SDocFixture f(QStringLiteral("ab cd\n"));
        f.type(STextPos(1, 2), QStringLiteral(" "));
        EXPECT_EQ(entries(), QString());
    }
}

TEST(WordEdit, HistoryDropsEqualOlderRecordsAndKeepsAHundred)
{
    CWordEditHistory h;
    h.record({STextPos(1, 0), QStringLiteral("a"), QStringLiteral("b")});
    h.record({STextPos(2, 0), QStringLiteral("c"), QStringLiteral("d")});
    h.record({STextPos(3, 0), QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(h.entries().size(), 2u);
    EXPECT_EQ(h.entries().front().before, QStringLiteral("c"));
    EXPECT_EQ(h.entries().back().start, STextPos(3, 0));
    for (int i = 0; i < 150; ++i)
        h.record({STextPos(10 + i, 0), QString::number(i), QStringLiteral("x")});
    EXPECT_EQ(int(h.entries().size()), CWordEditHistory::kMaxEntries);
    EXPECT_EQ(h.entries().front().before, QStringLiteral("50"));
    EXPECT_TRUE(h.hasBefore(QStringLiteral("149")));
    EXPECT_FALSE(h.hasBefore(QStringLiteral("a")));
}

TEST(WordEdit, DocumentWithRecordingOffRecordsNothing)
{
    SDocFixture f(QStringLiteral(" secret word\n"));
    f.doc.recordWordEdits = false;
    f.type(STextPos(1, 1), QStringLiteral("x"));
    f.replace(STextPos(1, 8), STextPos(1, 12), QStringLiteral("WORD"));
    EXPECT_TRUE(wordEditHistory().entries().empty());
    EXPECT_TRUE(wordEditHistory().latestBefore.isEmpty());
}
