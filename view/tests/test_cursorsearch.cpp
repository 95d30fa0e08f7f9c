// The cursor search over layout lines: find and findNext on wrapped lines
// (a match in a later segment lands on that segment, a backward search stops
// at the nearer match), the start rules (no match found again under the
// cursor, '^' and "\n"), the stop at '}' lines, the wrap rules with the
// question answered by a script, and the search for any of several words.

#include "search/searchpattern.h"
#include "view/viewcursor.h"
#include "viewtestutil.h"

namespace {

// Logical text with '|' at the caret, laid out in segments of `width` units
// (0: no wrapping).
struct SSearchFix {
    std::unique_ptr<CEditEngine> engine;
    std::unique_ptr<CViewLineMgr> mgr;
    CViewCursor cur;
    SSearchFix(const char *textWithCaret, int width)
    {
        QString text = QString::fromUtf8(textWithCaret);
        const int caret = int(text.indexOf(u'|'));
        text.remove(caret, 1);
        engine = makeEngine(text);
        mgr = std::make_unique<CViewLineMgr>(engine.get());
        SLayoutParams p = testParams();
        if (width > 0)
            p.layoutKind = LayoutLength;
        mgr->setLayoutParams(p);
        if (width > 0)
            mgr->rebuild(true, width);
        cur = CViewCursor(mgr.get());
        const QString before = text.left(caret);
        const int line = int(before.count(u'\n')) + 1;
        const int offset = int(before.size() - before.lastIndexOf(u'\n') - 1);
        cur.moveToPos(mgr->toLayout(STextPos(line, offset)));
        cur.updateColumn(false);
    }
};

// Scripted answers to the wrap question.
struct SWrapAnswers {
    int asked = 0;
    explicit SWrapAnswers(bool answer)
    {
        setSearchWrapQuestion([this, answer] {
            ++asked;
            return answer;
        });
    }
    ~SWrapAnswers() { setSearchWrapQuestion(nullptr); }
};

const char *const kWrapNotice = "文書の最後まで到達したので、最初から検索しました。";
const char *const kWrapBackNotice = "文書の最初まで到達したので、最後から検索しました。";

struct SFindRow {
    const char *name;
    const char *text;  // logical, '|' at the caret
    int width;         // segment width (0: none)
    const char *pattern;
    bool forward;
    int wrapMode;  // 0 wrap, 1 ask, 2 stop
    bool startAtCursor;
    int options;
    bool found;
    SLayoutPos after;  // layout position after the search
    const char *message;
};

}  // namespace

TEST(CursorSearch, FindOnPlainAndWrappedLines)
{
    const SFindRow rows[] = {
        // A match in a later segment of the same logical line lands there.
        {"later segment", "|abcdefghijXYZklmnopq\nxy\n", 10, "XYZ", true, 0, false, 0, true, {2, 0}, ""},
        {"inside later segment", "|abcdefghijklXYZ\n", 10, "XYZ", true, 0, false, 0, true, {2, 2}, ""},
        {"third segment", "a|bcdefghijklmnopqrstXu\n", 10, "X", true, 0, false, 0, true, {3, 0}, ""},
        {"across a segment end", "|abcdefghXYZ\n", 10, "XYZ", true, 0, false, 0, true, {1, 8}, ""},
        {"next logical line after wrap", "|abcdefghijklmn\nxXy\n", 10, "X", true, 0, false, 0, true, {3, 1}, ""},
        // The match under the cursor is not found again, unless asked.
        {"not under the cursor", "|ab ab\n", 0, "ab", true, 0, false, 0, true, {1, 3}, ""},
        {"start at cursor", "|ab ab\n", 0, "ab", true, 0, true, 0, true, {1, 0}, ""},
        {"on a later segment", "abcdefghij|ab ab\n", 10, "ab", true, 0, false, 0, true, {2, 3}, ""},
        // Backward stops at the nearer (right-hand) match.
        {"backward nearer", "ab ab ab|\n", 0, "ab", false, 0, false, 0, true, {1, 6}, ""},
        {"backward nearer wrapped", "xxxxxxxxab ab ab |x\n", 10, "ab", false, 0, false, 0, true, {2, 4}, ""},
        {"backward into earlier segment", "xxxxxxxxxab cdefgh|ij\n", 10, "ab", false, 0, false, 0, true, {1, 9}, ""},
        {"backward not at cursor", "ab |ab\n", 0, "ab", false, 0, false, 0, true, {1, 0}, ""},
        {"backward from a segment start", "abcdefghij|ab\n", 10, "ab", false, 0, false, 0, true, {1, 0}, ""},
        // '^' from offset 0 goes to the start of the next line.
        {"caret next line", "|ab\ncd\n", 0, "^", true, 0, false, 0, true, {2, 0}, ""},
        {"caret from a wrapped line", "|abcdefghijklmn\ncd\n", 10, "^", true, 0, false, 0, true, {3, 0}, ""},
        {"caret from a continuation", "abcdefghij|klmn\ncd\n", 10, "^", true, 0, false, 0, true, {3, 0}, ""},
        {"caret letter", "|ab\nab\n", 0, "^a", true, 0, false, 0, true, {2, 0}, ""},
        {"caret backward", "ab\n|ab\n", 0, "^a", false, 0, false, 0, true, {1, 0}, ""},
        {"dollar backward", "ab\nc|d\n", 0, "d$", false, 0, false, 0, true, {2, 1}, kWrapBackNotice},
        // "\n" at a line end starts past the line end.
        {"newline at line end", "ab|\ncd\n", 0, "\\n", true, 0, false, 0, true, {2, 2}, ""},
        {"newline before line end", "|ab\ncd\n", 0, "\\n", true, 0, false, 0, true, {1, 2}, ""},
        // Wrap rules.
        {"wrap", "ab\nx|ab\n", 0, "ab", true, 0, false, 0, true, {1, 0}, kWrapNotice},
        {"wrap back", "x|ab\nab\n", 0, "ab", false, 0, false, 0, true, {2, 0}, kWrapBackNotice},
        {"no wrap", "ab\nx|ab\n", 0, "ab", true, 2, false, 0, false, {2, 1}, ""},
        {"only under the cursor", "x|ab\n", 0, "ab", true, 0, false, 0, true, {1, 1}, kWrapNotice},
        {"nothing", "|ab\n", 0, "zz", true, 0, false, 0, false, {1, 0}, ""},
        // The line after a final line end is never searched.
        {"after the final line end", "ab\n|", 0, "ab", true, 0, false, 0, true, {1, 0}, kWrapNotice},
        // Option suffix bits: whole words, ignore case, literal.
        {"whole words", "|foo food foo\n", 0, "foo", true, 0, false, SearchOptGiven | SearchOptWord, true, {1, 9}, ""},
        {"ignore case", "|x ABC\n", 0, "abc", true, 0, false, SearchOptGiven | SearchOptIgnoreCase, true, {1, 2}, ""},
        {"case by options", "|x ABC abc\n", 0, "abc", true, 0, false, SearchOptGiven, true, {1, 6}, ""},
        {"literal", "|axc a.c\n", 0, "a.c", true, 0, false, SearchOptGiven | SearchOptLiteral, true, {1, 4}, ""},
        // '}' lines stop a search.
        {"close brace", "|x\n};\nx\n", 0, "y", true, 0, false, SearchOptCloseBrace, true, {2, 0}, ""},
        {"close brace without text", "|x\n}", 0, "y", true, 2, false, SearchOptCloseBrace, false, {1, 0}, ""},
    };
    for (const SFindRow &r : rows) {
        SSearchFix f(r.text, r.width);
        QString message;
        bool compileError = true;
        const bool found = f.cur.find(QString::fromUtf8(r.pattern),
                                      nullptr,
                                      message,
                                      compileError,
                                      r.forward,
                                      r.wrapMode,
                                      !(r.options & SearchOptLiteral),
                                      r.startAtCursor,
                                      r.options,
                                      false);
        EXPECT_FALSE(compileError) << r.name;
        EXPECT_EQ(found, r.found) << r.name;
        EXPECT_EQ(f.cur.pos(), r.after) << r.name << " at " << f.cur.line << ":" << f.cur.offset;
        EXPECT_EQ(message, QString::fromUtf8(r.message)) << r.name;
    }
}

TEST(CursorSearch, CompileErrorsLeaveTheCursor)
{
    SSearchFix f("a|b\n", 0);
    QString message;
    bool compileError = false;
    EXPECT_FALSE(f.cur.find(QString(), nullptr, message, compileError, true, 0, true, false, 0, false));
    EXPECT_TRUE(compileError);
    EXPECT_EQ(message, QStringLiteral("検索文字列が空です。"));
    message.clear();
    EXPECT_FALSE(f.cur.find(QStringLiteral("[a"), nullptr, message, compileError, true, 0, true, false, 0, false));
    EXPECT_TRUE(compileError);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(f.cur.pos(), SLayoutPos(1, 1));
}

TEST(CursorSearch, WrapQuestionAnswers)
{
    struct SRow {
        bool answer;
        bool forward;
        bool found;
        SLayoutPos after;
    };
    const SRow rows[] = {
        {true, true, true, {1, 0}},
        {false, true, false, {2, 1}},
        {true, false, true, {2, 3}},
        {false, false, false, {2, 1}},
    };
    for (const SRow &r : rows) {
        SWrapAnswers answers(r.answer);
        SSearchFix f("x\ny|yay\n", 0);
        QString message;
        bool compileError = false;
        const char *pattern = r.forward ? "x" : "y$";
        EXPECT_EQ(
            f.cur.find(
                QString::fromLatin1(pattern), nullptr, message, compileError, r.forward, 1, true, false, 0, false),
            r.found)
            << r.answer << r.forward;
        EXPECT_EQ(answers.asked, 1) << r.answer << r.forward;
        EXPECT_EQ(f.cur.pos(), r.after) << r.answer << r.forward;
    }
    // No question without a wrap.
    SWrapAnswers answers(false);
    SSearchFix f("|x\ny x\n", 0);
    QString message;
    bool compileError = false;
    EXPECT_TRUE(f.cur.find(QStringLiteral("x"), nullptr, message, compileError, true, 1, true, false, 0, false));
    EXPECT_EQ(answers.asked, 0);
}

TEST(CursorSearch, FindNextRepeatsOverSegments)
{
    struct SRow {
        const char *name;
        bool forward;
        std::vector<SLayoutPos> steps;
    };
    // Layout (width 10): 1 "ab cd ab e" 2 "f ab gh ab" 3 "xy" | 4 "ab"
    const SRow rows[] = {
        {"forward", true, {{1, 6}, {2, 2}, {2, 8}, {4, 0}, {1, 0}}},
        {"backward", false, {{4, 0}, {2, 8}, {2, 2}, {1, 6}, {1, 0}}},
    };
    for (const SRow &r : rows) {
        SSearchFix f("|ab cd ab ef ab gh abxy\nab\n", 10);
        QString message;
        bool compileError = false;
        ASSERT_TRUE(f.cur.find(QStringLiteral("ab"), nullptr, message, compileError, true, 0, true, true, 0, false));
        ASSERT_EQ(f.cur.pos(), SLayoutPos(1, 0));
        for (const SLayoutPos &p : r.steps) {
            EXPECT_TRUE(f.cur.findNext(message, r.forward, 0)) << r.name;
            EXPECT_EQ(f.cur.pos(), p) << r.name << " at " << f.cur.line << ":" << f.cur.offset;
        }
    }
}

TEST(CursorSearch, AnyOfSeveralWords)
{
    SSearchFix f("|x cat dog\n", 0);
    EXPECT_TRUE(f.cur.findAnyWord({QStringLiteral("dog"), QStringLiteral("cat")}, true, 0, true, false));
    EXPECT_EQ(f.cur.pos(), SLayoutPos(1, 2));
    EXPECT_TRUE(f.cur.findAnyWord({QStringLiteral("dog"), QStringLiteral("cat")}, true, 0, true, false));
    EXPECT_EQ(f.cur.pos(), SLayoutPos(1, 6));
    EXPECT_TRUE(f.cur.findAnyWord({QStringLiteral("dog"), QStringLiteral("cat")}, false, 0, true, false));
    EXPECT_EQ(f.cur.pos(), SLayoutPos(1, 2));
    EXPECT_FALSE(f.cur.findAnyWord({}, true, 0, true, false));
}

TEST(CursorSearch, PlainPatternsOverManyLines)
{
    // Many short lines: a plain pattern is searched over many of them at
    // once, and the match still lands on its own line and offset.
    std::string text;
    for (int i = 1; i <= 3000; ++i)
        text += i == 2500 ? "ab needle\n" : (i == 2 ? "|x\n" : "line text\n");
    struct SRow {
        const char *name;
        int fromLine;
        int wrapMode;
        const char *pattern;
        bool found;
        SLayoutPos after;
        const char *message;
    };
    const SRow rows[] = {
        {"far below", 2, 0, "needle", true, {2500, 3}, ""},
        {"whole word", 2, 0, "needle", true, {2500, 3}, ""},
        {"after a wrap", 2600, 0, "needle", true, {2500, 3}, kWrapNotice},
        {"no wrap", 2600, 2, "needle", false, {2600, 0}, ""},
        {"nowhere", 2600, 0, "needles", false, {2600, 0}, ""},
        {"line start of the next line", 2499, 0, "ab ne", true, {2500, 0}, ""},
    };
    for (const SRow &r : rows) {
        SSearchFix f(text.c_str(), 0);
        f.cur.moveTo(r.fromLine, 0);
        QString message;
        bool compileError = false;
        const int options = std::string(r.name) == "whole word" ? SearchOptGiven | SearchOptWord : 0;
        EXPECT_EQ(f.cur.find(QString::fromLatin1(r.pattern),
                             nullptr,
                             message,
                             compileError,
                             true,
                             r.wrapMode,
                             true,
                             false,
                             options,
                             false),
                  r.found)
            << r.name;
        EXPECT_EQ(f.cur.pos(), r.after) << r.name << " at " << f.cur.line << ":" << f.cur.offset;
        EXPECT_EQ(message, QString::fromUtf8(r.message)) << r.name;
    }
}
