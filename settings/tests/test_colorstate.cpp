// Per-line colouring states: lazy computation, repair after edits and undo,
// the search and repair limits, heading levels and preprocessor states.

#include "test_displaytoken_support.h"

#include "engine/editengine.h"
#include "settings/colorrules.h"
#include "settings/colorstate.h"
#include "settings/ppeval.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tokentest;

namespace {

constexpr int NotComputed = 0x100;

std::unique_ptr<CEditEngine> engineWith(const QString &text, CTypeSettings *ts)
{
    auto e = std::make_unique<CEditEngine>(text.constData(), int(text.size()), ts);
    resetColorStates(*e);
    return e;
}

// States of every line, computed the way the painter would reach them.
std::vector<int> allStates(CEditEngine &e)
{
    for (int l = 1; l <= e.lineCount(); l += 5000)
        computeColorStatesUpTo(e, l);
    computeColorStatesUpTo(e, e.lineCount());
    std::vector<int> out;
    for (int l = 1; l <= e.lineCount(); ++l) {
        const int s = e.getLineColorState(l);
        out.push_back((s & 0x10) ? (s | (e.getLineColorSubState(l) << 16)) : s);
    }
    return out;
}

QString plainLines(int n, const QString &first = QString())
{
    QString text = first;
    for (int i = first.isEmpty() ? 1 : 2; i <= n; ++i)
        text += QStringLiteral("int v%1 = %1; // line\n").arg(i);
    return text;
}

TEST(ColorStates, BlockCommentOnLineOneReachesLine10000AndUndoRestores)
{
    auto ts = makeType("CPP");
    auto e = engineWith(plainLines(10001), ts.get());
    const std::vector<int> before = allStates(*e);
    EXPECT_EQ(before[9999], 0);

    STextPos at(1, 0);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("/* ")));
    EXPECT_FALSE(updateColorStatesFrom(*e, 1));  // gave up after the repair limit
    EXPECT_EQ(e->getLineColorState(150), 0x10);
    EXPECT_EQ(e->getLineColorState(5000), NotComputed);
    computeColorStatesUpTo(*e, 10000);
    EXPECT_EQ(e->getLineColorState(10000), 0x10);
    EXPECT_EQ(e->getLineColorSubState(10000), 0);

    // Same states as a document opened with that text.
    auto fresh = engineWith(e->text(), ts.get());
    EXPECT_EQ(allStates(*e), allStates(*fresh));

    STextPos cursor, from, to;
    ASSERT_TRUE(e->undo(cursor, from, to));
    updateColorStatesFrom(*e, from.line);
    EXPECT_EQ(allStates(*e), before);
}

TEST(ColorStates, RepairAfterEdits)
{
    auto ts = makeType("CPP");
    // "/*" typed on line 10: the next 200 lines are inside the comment, the
    // ones beyond are left to be computed when painted.
    auto e = engineWith(plainLines(400), ts.get());
    allStates(*e);
    STextPos at(10, 0);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("/*")));
    EXPECT_FALSE(updateColorStatesFrom(*e, 10));
    EXPECT_EQ(e->getLineColorState(10), 0);
    for (int l : {11, 100, 210})
        EXPECT_EQ(e->getLineColorState(l), 0x10) << l;
    for (int l : {211, 212, 400})
        EXPECT_EQ(e->getLineColorState(l), NotComputed) << l;

    // An ordinary character changes nothing after its line: the repair stops
    // at once and leaves later lines untouched.
    auto f = engineWith(plainLines(400), ts.get());
    allStates(*f);
    f->setLineColorState(50, 0x200);  // a marker the repair must not reach
    STextPos at2(10, 3);
    ASSERT_TRUE(f->insertText(at2, QStringLiteral("x"), 1));
    EXPECT_TRUE(updateColorStatesFrom(*f, 10));
    EXPECT_EQ(f->getLineColorState(50), 0x200);

    // A multi-line deletion that removes the comment's end.
    auto g = engineWith(QStringLiteral("a\n/* one\ntwo\n*/ b\nc\nd\n"), ts.get());
    allStates(*g);
    EXPECT_EQ(g->getLineColorState(5), 0);
    ASSERT_TRUE(g->deleteText(STextPos(3, 0), STextPos(5, 0)));
    updateColorStatesFrom(*g, 3);
    auto fresh = engineWith(g->text(), ts.get());
    EXPECT_EQ(allStates(*g), allStates(*fresh));
    EXPECT_EQ(g->getLineColorState(4), 0x10);
}

// A directive typed, changed or removed changes what later lines mean even
// where the colouring states agree: such a repair never stops early.
TEST(ColorStates, DirectiveEditsRepairPastAgreeingStates)
{
    auto ts = makeType("CPP");
    QString text = QStringLiteral("a\n");
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("x%1;\n").arg(i);
    text += QStringLiteral("/* c\ninside\n*/ after\nend\n");
    auto e = engineWith(text, ts.get());
    const std::vector<int> before = allStates(*e);
    EXPECT_EQ(e->getLineColorState(303), 0x10);

    STextPos at(2, 0);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("#if 0\n")));
    EXPECT_FALSE(updateColorStatesFrom(*e, 2));
    auto fresh = engineWith(e->text(), ts.get());
    EXPECT_EQ(allStates(*e), allStates(*fresh));
    EXPECT_EQ(e->getLineColorState(304), 0);  // the "/*" is inactive text now

    // Changing the condition in place.
    STextPos end;
    ASSERT_TRUE(e->replaceText(STextPos(2, 4), STextPos(2, 5), QStringLiteral("1"), end));
    updateColorStatesFrom(*e, 2);
    auto fresh2 = engineWith(e->text(), ts.get());
    EXPECT_EQ(allStates(*e), allStates(*fresh2));
    EXPECT_EQ(e->getLineColorState(304), 0x10);

    // Undoing both edits brings the first states back.
    STextPos cursor, from, to;
    ASSERT_TRUE(e->undo(cursor, from, to));
    updateColorStatesFrom(*e, from.line);
    ASSERT_TRUE(e->undo(cursor, from, to));
    updateColorStatesFrom(*e, from.line);
    EXPECT_EQ(allStates(*e), before);
}

TEST(ColorStates, RepairComparesTheOpenCommentRule)
{
    auto ts = makeType("CPP");
    ts->setItemList(2, {"#008000,/*,*/", "#008000,(*,*)"});
    auto e = engineWith(QStringLiteral("(* open\nx\ny\n*) z\nafter\n"), ts.get());
    allStates(*e);
    EXPECT_EQ(e->getLineColorState(5), 0);
    STextPos end;
    ASSERT_TRUE(e->replaceText(STextPos(1, 0), STextPos(1, 2), QStringLiteral("/*"), end));
    updateColorStatesFrom(*e, 1);
    EXPECT_EQ(e->getLineColorState(5), 0x10);  // "*)" does not close "/*"
    auto fresh = engineWith(e->text(), ts.get());
    EXPECT_EQ(allStates(*e), allStates(*fresh));
}

TEST(ColorStates, SearchLimitAndTypesWithoutStates)
{
    auto ts = makeType("CPP");
    // Line 1 opens a comment that never closes; a fresh document asked for
    // line 20000 starts 10000 lines back with state 0.
    auto e = engineWith(plainLines(20001, QStringLiteral("/* never closed\n")), ts.get());
    computeColorStatesUpTo(*e, 20000);
    EXPECT_EQ(e->getLineColorState(9999), NotComputed);
    EXPECT_EQ(e->getLineColorState(10001), 0);
    EXPECT_EQ(e->getLineColorState(20000), 0);
    // From the first line instead, the comment reaches it.
    auto f = engineWith(e->text(), ts.get());
    EXPECT_EQ(allStates(*f)[19999] & 0xFFFF, 0x10);

    // A type with neither inactive-region colouring nor block comments.
    auto txt = makeType("TXT");
    auto t = engineWith(QStringLiteral("/* a\nb\n"), txt.get());
    EXPECT_EQ(t->getLineColorState(2), 0);
    t->setLineColorState(2, NotComputed);
    computeColorStatesUpTo(*t, 2);
    EXPECT_EQ(t->getLineColorState(2), NotComputed);
    EXPECT_TRUE(updateColorStatesFrom(*t, 1));
    // Without type settings nothing is computed and the repair fails.
    CEditEngine none(QStringLiteral("a\nb\n").constData(), 4, ts.get());
    none.setTypeSettings(nullptr, false);
    EXPECT_FALSE(updateColorStatesFrom(none, 1));
}

TEST(ColorStates, HeadingLevelsAreCachedUntilTheLineChanges)
{
    auto ts = makeType("TXT");
    ts->outlineHeadings.clear();
    ts->outlineHeadings.emplace_back(2, 1, QStringLiteral("■"), QString(), 1);
    ts->compileOutlineHeadings();
    auto e = engineWith(QStringLiteral("■ Title\nplain\n"), ts.get());
    EXPECT_EQ(getLineHeadingLevel(*e, 1), 2);
    EXPECT_EQ(getLineHeadingLevel(*e, 2), 30);
    EXPECT_EQ(getLineHeadingLevel(*e, 3), 0);
    ts->outlineHeadings.clear();
    EXPECT_EQ(getLineHeadingLevel(*e, 1), 2);  // cached
    STextPos at(1, 1);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("x")));
    EXPECT_EQ(getLineHeadingLevel(*e, 1), 30);  // the changed line is matched again
    ts->outlineHeadings.emplace_back(3, 1, QStringLiteral("pl"), QString(), 1);
    EXPECT_EQ(getLineHeadingLevel(*e, 2), 30);  // still the first answer
    e->invalidateHeadingLevels();
    EXPECT_EQ(getLineHeadingLevel(*e, 2), 3);
}

TEST(ColorStates, PreprocessorStatesFollowTheDirectives)
{
    auto ts = makeType("CPP");
    CSimpleDefineMap defines;
    defines.define("ON", 1);
    const QString text = QStringLiteral("a\n"          // 1
                                        "#if 0\n"      // 2
                                        "/* hidden\n"  // 3: not a comment, inactive text
                                        "#else\n"      // 4
                                        "b\n"          // 5
                                        "#endif\n"     // 6
                                        "#ifdef ON\n"  // 7
                                        "#if 0\n"      // 8
                                        "c\n"          // 9
                                        "#endif\n"     // 10
                                        "d\n"          // 11
                                        "#endif\n"     // 12
                                        "e\n");        // 13
    auto e = engineWith(text, ts.get());
    setIfdefDefines(*e, &defines);
    ts->bools[TB::evalIfdef] = 1;
    struct Case {
        int line;
        bool inactive;
        int depth;
    } cases[] = {{1, false, 0},
                 {2, false, 0},
                 {3, true, 1},
                 {5, false, 1},
                 {7, false, 0},
                 {9, true, 2},
                 {11, false, 1},
                 {13, false, 0}};
    for (const Case &c : cases) {
        const SIfdefState s = getIfdefStateFull(*e, c.line);
        EXPECT_EQ(s.isInactive(), c.inactive) << c.line;
        EXPECT_EQ(s.depth(), c.depth) << c.line;
    }
    EXPECT_EQ(getIfdefState(*e, 3), 0x03);
    ASSERT_EQ(e->directiveLines().size(), 7u);
    EXPECT_EQ(e->directiveLines()[0].state, 0x03);
    EXPECT_EQ(e->directiveLines().back().state, 0);
    // The walk forms agree with the plain form.
    SIfdefWalk walk = getIfdefStateWalk(*e, 5);
    EXPECT_EQ(walk.index, 2u);
    continueIfdefStateWalk(*e, walk, 9);
    EXPECT_EQ(walk.state, getIfdefStateFull(*e, 9));
    // The "/*" inside the false branch opens nothing.
    allStates(*e);
    EXPECT_EQ(e->getLineColorState(4), 0);
    EXPECT_EQ(e->getLineColorState(13), 0);
    // Lines in the false branch come out as inactive text.
    CDisplayTokenizer tk(*ts);
    prepareTokenizerForLine(*e, tk, 3);
    auto toks = tokensOf(tk, e->lineString(3).chopped(1));
    ASSERT_EQ(toks.size(), 1u);
    EXPECT_EQ(toks[0].kind, EDisplayTokenKind::Inactive);
    // Without inactive-region colouring there is no state.
    ts->bools[TB::ifCmntoutColor] = 0;
    EXPECT_EQ(getIfdefState(*e, 3), 0);
}

// Nesting deeper than the state word holds, read through the engine: the
// walk restarts from stored entries only where the word holds every level.
TEST(ColorStates, DeepNestingThroughTheEngine)
{
    auto ts = makeType("CPP");
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("#if 1\n");            // lines 1-12
    text += QStringLiteral("#if 0\nx\n#endif\ny\n");  // 13-16
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("#endif\n");  // 17-28
    text += QStringLiteral("z\n");           // 29
    auto e = engineWith(text, ts.get());
    std::vector<SIfdefState> forward;
    for (int l = 1; l <= 29; ++l)
        forward.push_back(getIfdefStateFull(*e, l));
    EXPECT_TRUE(forward[13].isInactive());
    EXPECT_EQ(forward[13].depth(), 13);
    EXPECT_FALSE(forward[15].isInactive());
    EXPECT_EQ(forward[15].depth(), 12);
    EXPECT_EQ(forward[28].depth(), 0);
    for (int l = 29; l >= 1; --l)
        EXPECT_EQ(getIfdefStateFull(*e, l), forward[l - 1]) << l;
    // Line x is drawn as inactive text, line y normally.
    CDisplayTokenizer tk(*ts);
    prepareTokenizerForLine(*e, tk, 14);
    EXPECT_EQ(tokensOf(tk, QStringLiteral("x"))[0].kind, EDisplayTokenKind::Inactive);
    prepareTokenizerForLine(*e, tk, 16);
    EXPECT_EQ(tokensOf(tk, QStringLiteral("y"))[0].kind, EDisplayTokenKind::Plain);
}

// Nesting deeper than a stored state word holds, over thousands of
// directives: the line by line walk (as the painter reaches each line)
// starts from the last full state kept, not from the first directive (each
// line walked every directive before it: seconds for 9,000 lines), and the
// states equal those of a walk from the start, also after an edit above.
TEST(ColorStates, DeepNestingOverManyDirectives)
{
    auto ts = makeType("CPP");
    QString text;
    for (int i = 0; i < 9000; ++i)
        text += i % 3 == 2 ? QStringLiteral("x\n") : QStringLiteral("#if %1\n").arg(i % 2);
    auto e = engineWith(text, ts.get());
    const int lines = e->lineCount();
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<SIfdefState> walked;
    for (int l = 1; l <= lines; ++l) {
        CDisplayTokenizer tk(*ts);
        prepareTokenizerForLine(*e, tk, l);
        walked.push_back(tk.ifdefState);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (int l = 1; l <= lines; l += 97) {
        auto fresh = engineWith(text, ts.get());
        EXPECT_EQ(getIfdefStateFull(*fresh, l), walked[size_t(l - 1)]) << l;
    }
    EXPECT_EQ(walked.back().depth(), 6000);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_LT(seconds, 30.0);
#else
    EXPECT_LT(seconds, 1.0);
#endif
    // A directive added above: the states after it follow.
    STextPos at(1, 0);
    ASSERT_TRUE(e->insertText(at, QStringLiteral("#if 0\n")));
    updateColorStatesFrom(*e, 1);
    const QString edited = QStringLiteral("#if 0\n") + text;
    for (int l = 1; l <= e->lineCount(); l += 89) {
        CDisplayTokenizer tk(*ts);
        prepareTokenizerForLine(*e, tk, l);
        auto fresh = engineWith(edited, ts.get());
        EXPECT_EQ(tk.ifdefState, getIfdefStateFull(*fresh, l)) << l;
    }
}

}  // namespace
