// Word-edit recording: the snapshot of the words around the cursor, the
// decision table over typed, deleted and replaced text, the history's
// extend, dedupe and limit rules, and a document that records nothing.

#include "engine/editengine.h"
#include "document/wordedit.h"
#include "document/zndoc.h"
#include "engine/appservices.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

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

// On a long line the words around the caret are those of a short line with
// the same text around it (the window does not change the answer), a word
// too long to keep is none, and the cost does not grow with the line.
TEST(WordEdit, LongLinesAreReadAroundTheCaretOnly)
{
    const QString middle = QStringLiteral(" call f(x) = old_name + 2; ");
    const QString run(4 << 20, u'w');  // one word of four million units
    CEditEngine longLine, shortLine;
    STextPos end = longLine.endPosition();
    longLine.insertRaw(end, run + middle + run + QStringLiteral("\n"), true);
    end = shortLine.endPosition();
    shortLine.insertRaw(end, middle + QStringLiteral("\n"), true);
    const int base = int(run.size());
    for (int i = 1; i < int(middle.size()); ++i) {
        SWordContext b0, a0, b1, a1;
        STextPos e0, e1;
        getWordsAround(shortLine, STextPos(1, i), b0, a0, e0);
        getWordsAround(longLine, STextPos(1, base + i), b1, a1, e1);
        EXPECT_EQ(b1.text, b0.text) << i;
        EXPECT_EQ(a1.text, a0.text) << i;
        if (!a0.text.isEmpty()) {
            EXPECT_EQ(a1.start.offset, a0.start.offset + base) << i;
        }
        if (!b0.text.isEmpty()) {
            EXPECT_EQ(b1.start.offset, b0.start.offset + base) << i;
        }
    }
    // Inside the long word: no word, quickly, however often it is asked.
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < 200; ++k) {
        SWordContext before, after;
        STextPos afterEnd;
        getWordsAround(longLine, STextPos(1, base / 2 + k), before, after, afterEnd);
        EXPECT_TRUE(before.text.isEmpty());
        EXPECT_TRUE(after.text.isEmpty());
    }
    EXPECT_LT(clock.elapsed(), 1000);  // a walk over the word would take many seconds; a busy machine keeps the margin
}

// A long line is read through a window of its own type: one text under a
// type where "<" starts a word and under one where it does not, asked in
// turn, gives the words the same line gives short under each type.
TEST(WordEdit, LongLinesAreReadUnderTheirOwnType)
{
    struct CHtmlTagType : CNullAppServices {
        const CTypeSettings *html = nullptr;
        bool typeBool(const CTypeSettings *ts, const QString &name) override
        {
            return ts == html && name == QLatin1String("htmlTag");
        }
    } services;
    IAppServices *was = &appServices();
    setAppServices(&services);
    CGlobalSettings globals;
    CTypeSettings htmlType(QStringLiteral("HTML"), &globals), plainType(QStringLiteral("Text"), &globals);
    services.html = &htmlType;
    const QString middle = QStringLiteral(" a <<b c ");
    const QString run(2000, u'w');
    struct SLines {
        CEditEngine shortLine, longLine;
    } html, plain;
    for (auto [lines, ts] : {std::pair{&html, &htmlType}, std::pair{&plain, &plainType}}) {
        lines->shortLine.setTypeSettings(ts, false);
        lines->longLine.setTypeSettings(ts, false);
        STextPos end(1, 0);
        lines->shortLine.insertRaw(end, middle + QStringLiteral("\n"), true);
        end = STextPos(1, 0);
        lines->longLine.insertRaw(end, run + middle + run + QStringLiteral("\n"), true);
    }
    const int base = int(run.size());
    QStringList differ;
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i < int(middle.size()); ++i)
            for (SLines *lines : {&html, &plain}) {
                SWordContext b0, a0, b1, a1;
                STextPos e0, e1;
                getWordsAround(lines->shortLine, STextPos(1, i), b0, a0, e0);
                getWordsAround(lines->longLine, STextPos(1, base + i), b1, a1, e1);
                EXPECT_EQ(b1.text, b0.text) << i;
                EXPECT_EQ(a1.text, a0.text) << i;
                EXPECT_EQ(e1.offset, e0.offset + base) << i;
                if (lines == &html)
                    differ << a0.text;
                else if (differ.size() > 0 && differ.back() != a0.text)
                    differ.back() = QStringLiteral("differs");
            }
    EXPECT_TRUE(differ.contains(QStringLiteral("differs")));  // the types tell the words apart somewhere
    for (SLines *lines : {&html, &plain}) {
        lines->shortLine.setTypeSettings(nullptr, false);
        lines->longLine.setTypeSettings(nullptr, false);
    }
    setAppServices(was);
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

namespace {

// A snapshot on line 1; offset -1 stands for "no word found" (0, 0).
struct SSnap {
    int offset;
    const char *text;
    SWordContext context() const
    {
        SWordContext c;
        c.start = offset < 0 ? STextPos(0, 0) : STextPos(1, offset);
        c.text = QString::fromUtf8(text);
        return c;
    }
};

}  // namespace

// Every row of the three decision tables, each case built so that the rows
// above it do not match.
TEST(WordEdit, DecisionTableRows)
{
    const struct {
        const char *row;
        SSnap a0, b0;
        int e0;
        int s, removed, inserted;
        SSnap a1, b1;
        const char *record;  // "offset before>after", empty for none
    } cases[] = {
        {"ins 1", {-1, ""}, {4, "foo"}, 8, 4, 0, 1, {-1, ""}, {4, "xfoo"}, "4 foo>xfoo"},
        {"ins 2", {0, "ab"}, {2, "("}, 3, 2, 0, 1, {0, "abc"}, {3, "("}, "0 ab>abc"},
        {"ins 3", {-1, ""}, {2, "("}, 3, 2, 0, 1, {2, "x"}, {3, "("}, "2 >x"},
        {"ins 4", {-1, ""}, {2, "foo"}, 5, 2, 0, 1, {-1, ""}, {3, "foo"}, ""},
        {"ins 5", {-1, ""}, {0, "foo"}, 4, 1, 0, 1, {-1, ""}, {0, "fxoo"}, "0 foo>fxoo"},
        {"ins 6", {-1, ""}, {0, "foo"}, 4, 3, 0, 1, {3, "("}, {4, "bar"}, "3 >("},
        {"ins 7", {-1, ""}, {0, "foo"}, 4, 3, 0, 1, {-1, ""}, {3, "x"}, "3 >x"},
        {"ins 8", {-1, ""}, {0, "foo"}, 4, 2, 0, 1, {4, "q"}, {5, "z"}, ""},
        {"ins 9", {0, "ab"}, {6, "bar"}, 9, 2, 0, 1, {0, "abc"}, {7, "bar"}, "0 ab>abc"},
        {"ins 10", {0, "ab"}, {0, "foo"}, 4, 9, 0, 1, {0, "ab"}, {9, "x"}, ""},
        {"ins none typed", {-1, ""}, {4, "foo"}, 8, 4, 0, 0, {-1, ""}, {4, "xfoo"}, ""},
        {"del 1", {-1, ""}, {1, "foo"}, 5, 1, 4, 0, {-1, ""}, {1, "bar"}, "1 foo>"},
        {"del 2", {-1, ""}, {0, "foo"}, 4, 1, 1, 0, {-1, ""}, {0, "fo"}, "0 foo>fo"},
        {"del 3", {-1, ""}, {0, "foo("}, 5, 2, 1, 0, {0, "fo"}, {2, "("}, "0 foo(>fo"},
        {"del 4", {2, "ab"}, {4, "("}, 5, 2, 2, 0, {-1, ""}, {2, "("}, "2 ab>"},
        {"del 5", {0, "abc"}, {3, "("}, 4, 1, 1, 0, {0, "ac"}, {2, "("}, "0 abc>ac"},
        {"del 6", {0, "ab"}, {3, "foo"}, 6, 9, 1, 0, {0, "ab"}, {3, "foo"}, ""},
        {"rep 1", {-1, ""}, {4, "old"}, 8, 4, 3, 5, {-1, ""}, {4, "fresh"}, "4 old>fresh"},
        {"rep 2", {0, "ab"}, {2, "("}, 3, 0, 2, 2, {0, "cd"}, {2, "("}, "0 ab>cd"},
        {"rep 3", {-1, ""}, {0, "hello"}, 6, 1, 1, 1, {-1, ""}, {0, "hallo"}, "0 hello>hallo"},
        {"rep 4", {-1, ""}, {0, "foo"}, 4, 1, 2, 1, {0, "f-"}, {2, "x"}, "0 foo>f-"},
        {"rep 5", {0, "abc"}, {3, "("}, 4, 1, 1, 1, {0, "axc"}, {3, "("}, "0 abc>axc"},
        {"rep 6", {-1, ""}, {0, "foo"}, 4, 9, 1, 1, {-1, ""}, {0, "foo"}, ""},
    };
    for (const auto &c : cases) {
        const auto got = makeWordEdit(c.a0.context(),
                                      c.b0.context(),
                                      STextPos(1, c.e0),
                                      STextPos(1, c.s),
                                      c.removed,
                                      c.inserted,
                                      c.a1.context(),
                                      c.b1.context());
        QString text;
        if (got) {
            EXPECT_EQ(got->start.line, 1) << c.row;
            text = QStringLiteral("%1 %2>%3").arg(got->start.offset).arg(got->before, got->after);
        }
        EXPECT_EQ(text.toStdString(), std::string(c.record)) << c.row;
    }
}

TEST(WordEdit, DocumentHistoryRules)
{
    {
        // The 101st distinct edit drops the oldest.
        QString text;
        for (int i = 0; i < 101; ++i)
            text += QStringLiteral("w%1\n").arg(i);
        SDocFixture f(text);
        for (int i = 0; i < 101; ++i)
            f.replace(STextPos(i + 1, 0), STextPos(i + 1, 1), QStringLiteral("v"));
        const auto &e = wordEditHistory().entries();
        ASSERT_EQ(int(e.size()), CWordEditHistory::kMaxEntries);
        EXPECT_EQ(e.front().before, QStringLiteral("w1"));
        EXPECT_EQ(e.back().after, QStringLiteral("v100"));
    }
    {
        // Equal edits elsewhere keep one entry, but the last one stays.
        SDocFixture f(QStringLiteral("foo foo foo bar\n"));
        f.replace(STextPos(1, 0), STextPos(1, 3), QStringLiteral("baz"));
        f.replace(STextPos(1, 4), STextPos(1, 7), QStringLiteral("baz"));
        EXPECT_EQ(entries(), QStringLiteral("1:0 foo>baz|1:4 foo>baz"));
        f.replace(STextPos(1, 12), STextPos(1, 15), QStringLiteral("qux"));
        f.replace(STextPos(1, 8), STextPos(1, 11), QStringLiteral("baz"));
        EXPECT_EQ(entries(), QStringLiteral("1:12 bar>qux|1:8 foo>baz"));
    }
    {
        // A word of 65 characters is kept without its text.
        SDocFixture f(QStringLiteral(" ") + QString(65, u'w') + QStringLiteral(" end\n"));
        f.type(STextPos(1, 1), QStringLiteral("x"));
        f.erase(STextPos(1, 2), STextPos(1, 3));
        for (const SWordEdit &e : wordEditHistory().entries()) {
            EXPECT_FALSE(e.before.contains(u'w'));
            EXPECT_FALSE(e.after.contains(u'w'));
        }
        SDocFixture g(QString(64, u'w') + QStringLiteral(" end\n"));
        g.replace(STextPos(1, 0), STextPos(1, 1), QStringLiteral("v"));
        EXPECT_EQ(entries(), QStringLiteral("1:0 %1>v%2").arg(QString(64, u'w'), QString(63, u'w')));
    }
    {
        // Pastes of several lines and line joins record nothing.
        SDocFixture f(QStringLiteral(" foo bar\nbaz\n"));
        f.type(STextPos(1, 1), QStringLiteral("x\ny"));
        f.erase(STextPos(2, 7), STextPos(3, 0));
        f.replace(STextPos(1, 1), STextPos(2, 2), QStringLiteral("a\nb"));
        EXPECT_EQ(entries(), QString());
    }
}

// The prediction popup's rows: replacements of the looked-up words newest
// first (one equal to the first listed skipped), then one search per
// distinct before-text, newest first.
TEST(WordEditPrediction, CandidateRows)
{
    CWordEditHistory h;
    EXPECT_TRUE(h.buildCandidates({QStringLiteral("foo")}).isEmpty());
    for (const auto &[before, after] : std::initializer_list<std::pair<const char *, const char *>>{
             {"foo", "bar"}, {"baz", "qux"}, {"", "new"}, {"foo", "zip"}, {"foo", "bar"}})
        h.append({STextPos(1, 0), QString::fromUtf8(before), QString::fromUtf8(after)});
    const QStringList rows = h.buildCandidates({QStringLiteral("foo"), QStringLiteral("baz")});
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("置換 'foo'→'bar'"),
                           QStringLiteral("置換 'foo'→'zip'"),
                           QStringLiteral("置換 'baz'→'qux'"),
                           QStringLiteral("検索 'foo'"),
                           QStringLiteral("検索 'baz'")}));
    std::vector<std::pair<bool, int>> got;
    for (const auto &c : h.candidates)
        got.emplace_back(c.isReplacement, c.index);
    EXPECT_EQ(got, (std::vector<std::pair<bool, int>>{{true, 4}, {true, 3}, {true, 1}, {false, 4}, {false, 1}}));
    EXPECT_EQ(h.buildCandidates({}), (QStringList{QStringLiteral("検索 'foo'"), QStringLiteral("検索 'baz'")}));
}

TEST(WordEditPrediction, TipOffersAWordEditedBefore)
{
    CWordEditHistory h;
    h.record({STextPos(1, 0), QStringLiteral("foo"), QStringLiteral("bar")});
    h.record({STextPos(2, 0), QStringLiteral("baz"), QStringLiteral("qux")});
    // The latest before-text is not offered; the word before is tried next.
    EXPECT_FALSE(h.offerWordTip(QStringLiteral("baz"), QString()));
    EXPECT_TRUE(h.offerWordTip(QStringLiteral("baz"), QStringLiteral("foo")));
    EXPECT_EQ(h.offeredWord, QStringLiteral("foo"));
    EXPECT_TRUE(h.latestBefore.isEmpty());
    EXPECT_EQ(h.latestAfter, QStringLiteral("foo"));
    EXPECT_TRUE(h.offerWordTip(QStringLiteral("baz"), QString()));
    h.suppressedWord = QStringLiteral("baz");
    EXPECT_FALSE(h.offerWordTip(QStringLiteral("baz"), QStringLiteral("nothing")));
    EXPECT_TRUE(h.offeredWord.isEmpty());
}

// The caret is told at every key, mostly where it already was: the words
// noted for it are those of the text as it is, whatever changed since the
// caret was last told (an edit elsewhere, an undo, a replacement, edits of
// one operation after the one that ended at the caret).
TEST(WordEdit, NotedWordsAreThoseOfTheTextAsItIs)
{
    SDocFixture f(QStringLiteral("alpha beta omega\nzzz yyy\n"));
    CEditEngine &e = *f.doc.engine();
    const STextPos caret(1, 6);
    const std::function<void()> changes[] = {
        [] {},
        [&] { STextPos p(2, 0); ASSERT_TRUE(e.insertText(p, QStringLiteral("q"))); },
        [&] { STextPos end; ASSERT_TRUE(e.replaceText(STextPos(1, 6), STextPos(1, 10), QStringLiteral("gamma"), end)); },
        [&] {
            STextPos cursor, from, to;
            ASSERT_TRUE(e.undo(cursor, from, to));
        },
        [&] { ASSERT_TRUE(e.deleteText(STextPos(1, 0), STextPos(1, 6), false)); },
        // An edit ending at the caret, then in the same operation one that
        // moves the line on: the words read after the first are no longer
        // those of the text.
        [&] {
            CEngineEdit::CChangeScope scope(e, ETextChangeReason::Edit);
            STextPos p(1, 5), q(1, 0);
            ASSERT_TRUE(e.insertText(p, QStringLiteral("x")));
            ASSERT_TRUE(e.insertText(q, QStringLiteral("new\n")));
        },
    };
    int step = 0;
    for (const auto &change : changes) {
        f.doc.noteCursorWords(caret);
        change();
        f.doc.noteCursorWords(caret);
        SWordContext before, after;
        STextPos afterEnd;
        getWordsAround(e, caret, before, after, afterEnd);
        EXPECT_EQ(f.doc.wordBeforeCursor().text, before.text) << "step " << step;
        EXPECT_EQ(f.doc.wordAfterCursor().text, after.text) << "step " << step;
        EXPECT_EQ(f.doc.wordAfterCursor().start, after.start) << "step " << step;
        ++step;
    }
}
