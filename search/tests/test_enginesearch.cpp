// The engine's pattern-driven range operations: replacement of every match
// in a range (counts, line delta, one undo step), selection tests, :g / :v
// marking and the first matching line.

#include "engine/appservices_fake.h"
#include "engine/editengine.h"
#include "search/enginesearch.h"
#include "search/searchpattern.h"

#include <gtest/gtest.h>

namespace {

// Passes the length explicitly, so the text comes from the QString's size and not from a
// terminator. The caller owns the engine, and each test case builds a new one so no undo history
// or marks carry over.
std::unique_ptr<CEditEngine> engineOf(const QString &text)
{
    auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()));
    e->setNewlineCode(NewlineLf);
    e->clearChangeMarks();
    return e;
}

QString marksOf(const CEditEngine &e)
{
    QString s;
    for (int l = 1; l <= e.lineCount(); ++l)
        s += e.isLineGlobalCmdMarked(l) ? u'1' : u'0';
    return s;
}

// Works on the replacement text alone and ignores the pattern: "x" becomes "X".
void upperTemplate(const CSearchPattern &, QString &out, const QString &replacement)
{
    out = replacement.toUpper();
}

// Builds its output from the replacement and the matched text, so "=" with match "a" gives "=<a>".
// The value pointer is dereferenced unchecked and must point to an int, which counts the calls.
void matchedExpression(const CSearchPattern &, QString &out, const QString &replacement, const QString &matched,
                       void *value, CEditEngine *)
{
    out = replacement + QLatin1Char('<') + matched + QLatin1Char('>');
    ++*static_cast<int *>(value);
}

}  // namespace

TEST(EngineSearch, ReplaceAllInRange)
{
    struct Case {
        const char *name;
        const char *before;
        const char *pattern;
        quint32 flags;
        const char *replacement;
        // Lines count from 1 and columns from 0, with the end exclusive: {1, 3} on "abcabc" covers
        // only the first "abc".
        STextPos from, to;
        const char *after;
        int count, delta;
    };
    // The join cases show that the range end has to move with the text. Removing the newline of
    // "a\nbcb" turns the end {2, 2} into {1, 3}, so the newline after "abcb", at column 4, is left
    // alone. In the surrogate case columns are UTF-16 units: the pair fills columns 1 and 2, so
    // the empty matches fall at 0, 1 and 3, and none at the end, 4. Its literal is split because
    // "\x80b" would be read as one hex escape.
    const Case cases[] = {
        {"whole text", "a b a\nc a\n", "a", 0, "X", {1, 0}, {3, 0}, "X b X\nc X\n", 3, 0},
        {"stops at the range end", "abcabc\n", "b", 0, "X", {1, 0}, {1, 3}, "aXcabc\n", 1, 0},
        {"starts at the range start", "abab\nab\n", "a", 0, "-", {1, 1}, {3, 0}, "ab-b\n-b\n", 2, 0},
        {"newlines added", "a;b\nc;d\n", ";", 0, "\n", {1, 0}, {3, 0}, "a\nb\nc\nd\n", 2, 2},
        {"newline removed", "a\nb\nc\n", "\\n", 0x100001, "", {1, 0}, {2, 0}, "ab\nc\n", 1, -1},
        {"join keeps the range end", "a\nbcb\nb\n", "\n", 0x100001, "", {1, 0}, {2, 2}, "abcb\nb\n", 1, -1},
        {"join then replace before the end", "ab\nbcb\n", "b\n?", 0x100001, "X", {1, 0}, {2, 2}, "aXXcb\n", 2, -1},
        {"anchored regex once per line", "aa\naa\n", "^a", 1, "X", {1, 0}, {3, 0}, "Xa\nXa\n", 2, 0},
        {"empty match steps over", "ab\n", "x*", 1, "-", {1, 0}, {1, 2}, "-a-b\n", 2, 0},
        {"empty match steps over a surrogate pair",
         "a\xF0\x9F\x98\x80"
         "b\n",
         "x*",
         1,
         "-",
         {1, 0},
         {1, 4},
         "-a-\xF0\x9F\x98\x80"
         "-b\n",
         3,
         0},
        {"unterminated last line", "a\na", "a", 0, "bb", {1, 0}, {2, 1}, "bb\nbb", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engineOf(QString::fromUtf8(c.before));
        CSearchPattern p;
        ASSERT_TRUE(p.setPattern(QString::fromUtf8(c.pattern), c.flags));
        int signals = 0;
        // Counts change signals through a reference to the local counter; the replacement is
        // expected to send none, however many matches it changes.
        auto conn = e->textChangedSignal().connect([&](const STextPos &, int, int) { ++signals; });
        // The delta starts at 99 so that a case expecting 0 passes only if the call really writes
        // it.
        int count = 0, delta = 99;
        STextPos last;
        EXPECT_TRUE(replaceAllInRange(
            *e, c.from, c.to, last, &p, QString::fromUtf8(c.replacement), nullptr, nullptr, nullptr, &count, &delta));
        // Disconnected before undo and redo, so the counter covers the replacement alone.
        conn.disconnect();
        EXPECT_EQ(e->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(delta, c.delta);
        EXPECT_EQ(signals, 0);
        EXPECT_TRUE(e->isModified());
        STextPos cur, f, t;
        // A single undo has to bring back the whole text, even after three replacements as in the
        // first case, and return the engine to unmodified.
        ASSERT_TRUE(e->undo(cur, f, t));
        EXPECT_EQ(e->text(), QString::fromUtf8(c.before)) << "one undo step";
        EXPECT_FALSE(e->isModified());
        ASSERT_TRUE(e->redo(cur, f, t));
        EXPECT_EQ(e->text(), QString::fromUtf8(c.after));
    }

    // No match: nothing changes, no undo step, the count stays.
    auto none = engineOf(QStringLiteral("abc\n"));
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("z"), 0));
    // Starting at 5 tells an untouched count from one reset to 0.
    int count = 5, delta = 0;
    STextPos last;
    EXPECT_TRUE(replaceAllInRange(*none,
                                  STextPos(1, 0),
                                  STextPos(2, 0),
                                  last,
                                  &p,
                                  QStringLiteral("y"),
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  &count,
                                  &delta));
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(none->isModified());
    EXPECT_FALSE(none->canUndo());
    // A null pattern is reported as failure, whereas a search without matches above still returns
    // true.
    EXPECT_FALSE(replaceAllInRange(
        *none, STextPos(1, 0), STextPos(2, 0), last, nullptr, QString(), nullptr, nullptr, nullptr, &count, &delta));
}

TEST(EngineSearch, ReplacementRoutines)
{
    auto e = engineOf(QStringLiteral("ab ab\n"));
    CSearchPattern p;
    ASSERT_TRUE(p.setPattern(QStringLiteral("b"), 0));
    STextPos last;
    int count = 0;
    // Only the template routine is given here, so no value pointer is needed, and the line delta
    // may be null as well.
    EXPECT_TRUE(replaceAllInRange(*e,
                                  STextPos(1, 0),
                                  STextPos(2, 0),
                                  last,
                                  &p,
                                  QStringLiteral("x"),
                                  upperTemplate,
                                  nullptr,
                                  nullptr,
                                  &count,
                                  nullptr));
    EXPECT_EQ(e->text(), QStringLiteral("aX aX\n"));
    // The returned position is the end of the range, not the end of the last match, which would be
    // {1, 5}.
    EXPECT_EQ(last, STextPos(2, 0));

    auto f = engineOf(QStringLiteral("ab\n"));
    int calls = 0;
    ASSERT_TRUE(p.setPattern(QStringLiteral("[ab]"), 1));
    // With both routines set, the expression runs once per match. The inserted "=<a>" itself
    // contains an "a" that fits the pattern, yet two calls in total show that inserted text is not
    // searched again.
    EXPECT_TRUE(replaceAllInRange(*f,
                                  STextPos(1, 0),
                                  STextPos(2, 0),
                                  last,
                                  &p,
                                  QStringLiteral("="),
                                  upperTemplate,
                                  matchedExpression,
                                  &calls,
                                  &count,
                                  nullptr));
    EXPECT_EQ(f->text(), QStringLiteral("=<a>=<b>\n"));
    EXPECT_EQ(calls, 2);
}

TEST(EngineSearch, SelectionMatches)
{
    auto e = engineOf(QStringLiteral("foo bar\nbaz\n"));
    const QString pat = QStringLiteral("ba.");
    CSearchPattern cache;
    struct Case {
        STextPos from, to;
        bool expected;
    };
    // In "foo bar" the match fills columns 4 to 7. Selecting "foo" fails although "bar" follows on
    // the same line, because the selection itself has to match.
    const Case cases[] = {
        {{1, 4}, {1, 7}, true},
        {{1, 0}, {1, 3}, false},
        {{2, 0}, {3, 0}, true},   // to the next line's start: the whole line is the limit
        {{1, 4}, {2, 3}, false},  // two lines
        {{1, 5}, {1, 7}, false},  // limit cuts the match
    };
    for (const Case &c : cases) {
        EXPECT_EQ(selectionMatches(*e, c.from, c.to, pat.constData(), int(pat.size()), 1, nullptr), c.expected);
        // The same pattern object serves all the cases, so the answer must not depend on whether
        // an earlier call has already used it.
        EXPECT_EQ(selectionMatches(*e, c.from, c.to, pat.constData(), int(pat.size()), 1, &cache), c.expected);
    }
}

TEST(EngineSearch, MarkLinesAndFirstMatchingLine)
{
    CFakeAppServices app;
    // Declared after the fake services, so it is destroyed first and never outlives the object it
    // points to.
    CAppServicesScope scope(&app);
    auto e = engineOf(QStringLiteral("int a;\nchar b;\nINT c;\nlong d;"));
    const QString pat = QStringLiteral("^int");
    EXPECT_TRUE(markLinesMatchingRegex(*e, true, pat.constData(), int(pat.size()), 1, 4, nullptr));
    EXPECT_EQ(marksOf(*e), QStringLiteral("1000"));
    EXPECT_TRUE(markLinesMatchingRegex(*e, false, pat.constData(), int(pat.size()), 1, 9, nullptr));
    EXPECT_EQ(marksOf(*e), QStringLiteral("0111"));
    app.globalBools[QStringLiteral("ignorecase")] = true;
    CSearchPattern regex;
    EXPECT_TRUE(markLinesMatchingRegex(*e, true, pat.constData(), int(pat.size()), 1, 4, &regex));
    EXPECT_EQ(marksOf(*e), QStringLiteral("1010"));
    const QString broken = QStringLiteral("a(");
    // An unclosed group cannot be compiled as a regex, and the call reports that by returning
    // false.
    EXPECT_FALSE(markLinesMatchingRegex(*e, true, broken.constData(), int(broken.size()), 1, 4, nullptr));

    EXPECT_EQ(findFirstMatchingLine(*e, QStringLiteral("c;$"), false), 3);
    // The global ignorecase is still on here, yet "INT c;" is not found: the last argument decides
    // about case, as the next call with true shows. Since lines start at 1, 0 means no line.
    EXPECT_EQ(findFirstMatchingLine(*e, QStringLiteral("^int c"), false), 0);
    EXPECT_EQ(findFirstMatchingLine(*e, QStringLiteral("^int c"), true), 3);
    EXPECT_EQ(findFirstMatchingLine(*e, QStringLiteral("long"), false), 4);  // the last line is tested too
    // A malformed pattern also gives 0, so the result alone does not tell it from a search without
    // a match.
    EXPECT_EQ(findFirstMatchingLine(*e, QStringLiteral("a("), false), 0);
}
