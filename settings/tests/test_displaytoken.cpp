// Display tokenizer: golden token dumps per file type, the condition
// evaluator's truth table, directive classification and nesting states, link
// matchers, the token edge cases and the independence of tokenizer objects.

#include "test_displaytoken_support.h"

#include "engine/editengine.h"
#include "engine/tests/golden.h"
#include "settings/colorrules.h"
#include "settings/colorstate.h"
#include "settings/linkmatch.h"
#include "settings/linktags.h"
#include "settings/ppeval.h"

#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

using namespace tokentest;

namespace {

// ---- golden files ----

struct SFixture {
    // Filled by readFixture and consumed by goldenDump. Slot 0 of the two arrays is for highlight
    // rules, 1 for line comments and 2 for block comments, the same numbers that setItemList
    // takes.
    QString type;
    QStringList rules[3];
    // Tells a kind of rule the fixture mentions from one it leaves out; for the latter goldenDump
    // keeps the list that makeType set up.
    bool rulesGiven[3] = {false, false, false};
    QList<QPair<QString, bool>> bools;
    bool entities = false;
    CSimpleDefineMap defines;
    QStringList lines;
};

// Splits a fixture into settings, the lines that begin with "@@ ", and sample text, which is
// everything else in its original order. The two may be mixed freely. An unknown key is ignored;
// the result is false only when the file can't be opened.
bool readFixture(const QString &path, SFixture &fx)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(f.readAll());
    QStringList lines = text.split(u'\n');
    // Text ending in a newline splits into one extra empty piece: "a\nb\n" gives "a", "b" and "".
    // Dropping just one keeps a blank last line that belongs to the sample.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (!line.startsWith(QStringLiteral("@@ "))) {
            fx.lines.append(line);
            continue;
        }
        const QString body = line.mid(3);
        // A key without an argument has no space, so the whole body is the key, as in "@@
        // entities".
        const int sp = int(body.indexOf(u' '));
        const QString key = sp < 0 ? body : body.left(sp);
        const QString arg = sp < 0 ? QString() : body.mid(sp + 1);
        if (key == u"type") {
            fx.type = arg;
        } else if (key == u"highlight" || key == u"linecomment" || key == u"blockcomment") {
            const int k = key == u"highlight" ? 0 : key == u"linecomment" ? 1 : 2;
            // Repeated keys add up, so a fixture writes one rule per line and their order is kept.
            fx.rules[k].append(arg);
            fx.rulesGiven[k] = true;
        } else if (key == u"bool") {
            // The form is "name=1" to switch an option on; any other text after the equals sign
            // switches it off.
            const int eq = int(arg.indexOf(u'='));
            fx.bools.append({arg.left(eq), arg.mid(eq + 1) == u"1"});
        } else if (key == u"entities") {
            fx.entities = true;
        } else if (key == u"define") {
            const QStringList parts = arg.split(u' ', Qt::SkipEmptyParts);
            // "@@ define X 3" defines X as 3, while "@@ define X 0 undefined" enters X as known to
            // be undefined. Missing parts come back from value() as empty strings, so a lone name
            // gets the value 0.
            fx.defines.define(parts.value(0), parts.value(1).toInt(), parts.value(2) != u"undefined");
        }
    }
    return true;
}

// Builds settings and an engine from the fixture, then dumps a header and the tokens for each
// sample line. The settings are complete before the engine is built and the defines are in place
// before the colour states are reset, so the states rest on the fixture's own rules. The engine is
// handed pointers to ts and fx.defines; both outlive it here.
QString goldenDump(SFixture &fx)
{
    auto ts = makeType(fx.type);
    for (int k = 0; k < 3; ++k) {
        if (fx.rulesGiven[k])
            ts->setItemList(k, fx.rules[k]);
    }
    for (const auto &b : std::as_const(fx.bools))
        ts->setBoolByName(b.first, b.second);
    const QString text = fx.lines.join(u'\n') + u'\n';
    CEditEngine engine(text.constData(), int(text.size()), ts.get());
    setIfdefDefines(engine, &fx.defines);
    resetColorStates(engine);
    QString out;
    // The second bound keeps fx.lines[l - 1] in range if the engine counts a further line after
    // the final newline.
    for (int l = 1; l <= engine.lineCount() && l <= fx.lines.size(); ++l) {
        // A new tokenizer per line means that whatever carries over from earlier lines has to come
        // from the engine through prepareTokenizerForLine, not from a leftover object.
        CDisplayTokenizer tk(*ts);
        prepareTokenizerForLine(engine, tk, l);
        tk.showEntities = fx.entities;
        // Written before the tokens are read, because reading them changes tk.colorState; the
        // header so shows the state at the start of the line. A plain first line gives "1 |
        // state=0x000 ifdef=0x0 | int x;". The sample text is the last argument, so a "%1" inside
        // it isn't taken for a placeholder.
        out += QStringLiteral("%1 | state=0x%2 ifdef=0x%3 | %4\n")
                   .arg(l)
                   .arg(tk.colorState, 3, 16, QLatin1Char('0'))
                   .arg(tk.ifdefState.word, 0, 16)
                   .arg(escaped(fx.lines[l - 1]));
        out += describe(tokensOf(tk, fx.lines[l - 1]));
    }
    return out;
}

class GoldenTest : public ::testing::TestWithParam<const char *> {};

TEST_P(GoldenTest, TokensMatchTheExpectedDump)
{
    // The parameter is a bare stem: "cpp" reads cpp.txt as the input and cpp.tokens as the
    // expected dump.
    const QString name = QString::fromLatin1(GetParam());
    const QString input = goldenDir() + u'/' + name + QStringLiteral(".txt");
    const QString expectedPath = goldenDir() + u'/' + name + QStringLiteral(".tokens");
    SFixture fx;
    ASSERT_TRUE(readFixture(input, fx)) << input.toStdString();
    const QString actual = goldenDump(fx);
    // In update mode the dump just made becomes the expected file. The skip leaves the test at
    // that point, so a regenerated file is reported as skipped and not as a pass.
    if (updatingGoldenFiles()) {
        QFile f(expectedPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
        GTEST_SKIP() << "regenerated " << expectedPath.toStdString();
    }
    QFile f(expectedPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "missing " << expectedPath.toStdString() << " (run with ZN_UPDATE_GOLDEN=1 to create it)";
    const QString expected = QString::fromUtf8(f.readAll());
    if (expected != actual) {
        // Show the first differing line.
        const QStringList a = actual.split(u'\n'), e = expected.split(u'\n');
        // Runs to the longer of the two lists; value() returns an empty string past the end of the
        // shorter one, where operator[] would be out of range. Only the first difference is
        // reported, since one shifted token often changes the lines after it as well.
        for (int i = 0; i < std::max(a.size(), e.size()); ++i) {
            if (a.value(i) != e.value(i)) {
                ADD_FAILURE() << name.toStdString() << ".tokens line " << i + 1
                              << "\n expected: " << e.value(i).toStdString()
                              << "\n actual:   " << a.value(i).toStdString();
                break;
            }
        }
    }
}

// A new entry needs a .txt fixture of that name in the golden directory; its .tokens file can then
// be made by an update run.
INSTANTIATE_TEST_SUITE_P(FileTypes, GoldenTest, ::testing::Values("cpp", "html", "css", "zns", "txt"));

// ---- condition evaluator ----

struct DefineFixture {
    CSimpleDefineMap map;
    DefineFixture()
    {
        map.define("ONE", 1);
        map.define("ZERO", 0);
        map.define("TWO", 2);
        map.define("ALSO_TWO", 2);
        map.define("THREE", 3);
        map.define("NEG", -4);
        // In the map but marked undefined, which differs from a name the map lacks: "defined
        // UNDEF" is false, whereas "defined MISSING" in negated form stays undecided.
        map.define("UNDEF", 0, false);
    }
};

TEST(ConditionEvaluator, TruthTable)
{
    // The rows fix a three-valued logic read from left to right. A deciding left side wins, so
    // "ONE || MISSING" is true and "ZERO && MISSING" is false; an unknown left side isn't rescued
    // by the right, so "MISSING || ONE" and "MISSING && ZERO" are undecided. An empty expression
    // counts as false.
    DefineFixture d;
    struct Case {
        const char *expr;
        int value;
    } cases[] = {
        {"0", kCondFalse},
        {"1", kCondTrue},
        {"42", kCondTrue},
        {"0x10 == 16", kCondTrue},
        {"0X1f == 31", kCondTrue},
        {"'A' == 65", kCondTrue},
        {"ONE", kCondTrue},
        {"ZERO", kCondFalse},
        {"MISSING", kCondUndecided},
        {"defined ONE", kCondTrue},
        {"defined(ONE)", kCondTrue},
        {"defined ( ZERO )", kCondTrue},
        {"!defined(ONE)", kCondFalse},
        {"!defined MISSING", kCondUndecided},
        {"defined UNDEF", kCondFalse},
        {"TWO != THREE", kCondTrue},
        {"TWO != ALSO_TWO", kCondFalse},
        {"TWO == ALSO_TWO", kCondTrue},
        {"ONE && ZERO", kCondFalse},
        {"1 && 0", kCondFalse},
        {"(ONE || MISSING) && 0", kCondFalse},
        {"ZERO && MISSING", kCondFalse},
        {"ONE || MISSING", kCondTrue},
        {"MISSING || ONE", kCondUndecided},
        {"MISSING && ZERO", kCondUndecided},
        {"THREE > TWO", kCondTrue},
        {"TWO >= 3", kCondFalse},
        {"NEG < 0", kCondTrue},
        {"TWO <= TWO && THREE < 4", kCondTrue},
        {"!0", kCondTrue},
        {"!THREE", kCondFalse},
        {"ONE // MISSING is a comment", kCondTrue},
        {"((ONE))", kCondTrue},
        {"ZERO || ZERO || THREE", kCondTrue},
        {"-1", kCondFalse},
        {"", kCondFalse},
    };
    for (const Case &c : cases) {
        const QString e = QString::fromLatin1(c.expr);
        // The evaluator takes a half-open pointer range, so the end is passed explicitly and
        // doesn't depend on a terminator.
        EXPECT_EQ(evaluateCondition(u16(e), u16(e) + e.size(), &d.map), c.value) << c.expr;
    }
    // Without a map every name is undecided, numbers are not.
    const QString n = QStringLiteral("ONE");
    EXPECT_EQ(evaluateCondition(u16(n), u16(n) + n.size(), nullptr), kCondUndecided);
    const QString z = QStringLiteral("0");
    EXPECT_EQ(evaluateCondition(u16(z), u16(z) + z.size(), nullptr), kCondFalse);
}

TEST(ConditionEvaluator, DirectiveLines)
{
    // A directive needs its # as the first non-blank character and a blank or the line's end after
    // the keyword, so "int x; #if 0" and "#if(1)" are not recognised. Trailing junk after #else or
    // #endif leaves the line a directive but makes its value undecided; a trailing comment
    // doesn't.
    DefineFixture d;
    struct Case {
        const char *line;
        // With evaluation off, a literal "#if 0" is still false, but a name is not looked up:
        // "#ifdef ONE" becomes undecided although ONE is defined.
        bool evaluate;
        bool directive;
        // In rows that are not directives, kind and value are fillers and are not compared.
        int kind;
        int value;
    } cases[] = {
        {"#if 0", true, true, kDirectiveIf, kCondFalse},
        {"  #  if 1", true, true, kDirectiveIf, kCondTrue},
        {"\t#if TWO != THREE", true, true, kDirectiveIf, kCondTrue},
        {"#if MISSING", true, true, kDirectiveIf, kCondUndecided},
        {"#if 0", false, true, kDirectiveIf, kCondFalse},
        {"#ifdef ONE", true, true, kDirectiveIfdef, kCondTrue},
        {"#ifndef ONE", true, true, kDirectiveIfdef, kCondFalse},
        {"#ifndef UNDEF", true, true, kDirectiveIfdef, kCondTrue},
        {"#ifdef MISSING", true, true, kDirectiveIfdef, kCondUndecided},
        {"#ifdef ONE", false, true, kDirectiveIfdef, kCondUndecided},
        {"#elif ZERO", true, true, kDirectiveElif, kCondFalse},
        {"#else", true, true, kDirectiveElse, kCondFalse},
        {"#else // comment", true, true, kDirectiveElse, kCondFalse},
        {"#else /* comment */", true, true, kDirectiveElse, kCondFalse},
        {"#else junk", true, true, kDirectiveElse, kCondUndecided},
        {"#endif", true, true, kDirectiveEndif, kCondFalse},
        {"#endif FOO", true, true, kDirectiveEndif, kCondUndecided},
        {"#if(1)", true, false, 0, 0},
        {"#include <stdio.h>", true, false, 0, 0},
        {"#define X 1", true, false, 0, 0},
        {"int x; #if 0", true, false, 0, 0},
        {"", true, false, 0, 0},
    };
    for (const Case &c : cases) {
        const QString l = QString::fromLatin1(c.line);
        // Started at -1, which no row expects, so a classifier that returns true without setting
        // both outputs fails the comparison.
        int kind = -1, value = -1;
        const bool is = classifyDirectiveLine(u16(l), u16(l) + l.size(), &d.map, kind, value, c.evaluate);
        EXPECT_EQ(is, c.directive) << c.line;
        if (c.directive && is) {
            EXPECT_EQ(kind, c.kind) << c.line;
            EXPECT_EQ(value, c.value) << c.line;
        }
    }
}

// Applies a list of (kind, value) steps and returns the inactive flag after each.
std::vector<bool> inactiveAfter(SIfdefState &s, std::initializer_list<std::pair<int, int>> steps)
{
    std::vector<bool> out;
    for (const auto &st : steps) {
        // Changes the caller's state in place. The flag is read afterwards, so entry i describes
        // the text that follows directive i.
        nextIfdefState(s, st.first, st.second);
        out.push_back(s.isInactive());
    }
    return out;
}

TEST(IfdefState, BranchesOfOneConditional)
{
    using V = std::vector<bool>;
    const int If = kDirectiveIf, Else = kDirectiveElse, Elif = kDirectiveElif, End = kDirectiveEndif;
    struct Case {
        const char *name;
        // The list only refers to its elements. They live as long as the cases array because the
        // rows are initialised in place; a Case copied out of this scope would be left pointing at
        // dead storage.
        std::initializer_list<std::pair<int, int>> steps;
        V inactive;
    };
    // Condition values are 0 false, 1 true and 2 undecided; #else and #endif ignore theirs here
    // and pass 0. Once a branch with a true condition has been seen, later ones are inactive: 1,
    // 1, 0 gives active, inactive, inactive. An undecided #if hides neither itself nor its #else,
    // but a true #elif after it does turn the #else off. Inside an inactive level an inner #if 1
    // and its #else both stay inactive.
    const Case cases[] = {
        {"#if 0 / #else / #endif", {{If, 0}, {Else, 0}, {End, 0}}, V{true, false, false}},
        {"#if 1 / #else", {{If, 1}, {Else, 0}, {End, 0}}, V{false, true, false}},
        {"#if undecided / #else", {{If, 2}, {Else, 0}, {End, 0}}, V{false, false, false}},
        {"#if 0 / #elif 1 / #else", {{If, 0}, {Elif, 1}, {Else, 0}, {End, 0}}, V{true, false, true, false}},
        {"#if 1 / #elif 1 / #elif 0", {{If, 1}, {Elif, 1}, {Elif, 0}, {End, 0}}, V{false, true, true, false}},
        {"#if 0 / #elif 0 / #elif 2", {{If, 0}, {Elif, 0}, {Elif, 2}, {End, 0}}, V{true, true, false, false}},
        {"#if 2 / #elif 1 / #else", {{If, 2}, {Elif, 1}, {Else, 0}, {End, 0}}, V{false, false, true, false}},
        {"nested in inactive",
         {{If, 0}, {If, 1}, {Else, 0}, {End, 0}, {Else, 0}, {End, 0}},
         V{true, true, true, true, false, false}},
        {"stray #endif and #else", {{End, 0}, {Else, 0}}, V{false, false}},
    };
    for (const Case &c : cases) {
        SIfdefState s;
        EXPECT_EQ(inactiveAfter(s, c.steps), c.inactive) << c.name;
    }
    SIfdefState s;
    nextIfdefState(s, If, 0);
    // The exact words are checked here as well as the flag. 0x1B below is 0x03 << 3 | 0x03, the
    // same pattern twice, although the second condition is true.
    EXPECT_EQ(s.word, 0x03u);
    nextIfdefState(s, If, 1);
    EXPECT_EQ(s.word, 0x1Bu);  // enclosing inactive: this level inactive too
}

TEST(IfdefState, DeepNestingKeepsEveryLevel)
{
    // An inactive level at depth 3 under twenty more levels: every #endif
    // must come back through the same states on the way out.
    SIfdefState s;
    // path[0] is the state outside any conditional and path[d] the state after the #if of depth d,
    // so each later #endif has a stored state to be compared with.
    std::vector<SIfdefState> path{s};
    for (int depth = 1; depth <= 24; ++depth) {
        // Only depth 3 has a false condition; the deeper levels are true and are expected to be
        // inactive purely because of what encloses them.
        nextIfdefState(s, kDirectiveIf, depth == 3 ? kCondFalse : kCondTrue);
        path.push_back(s);
        EXPECT_EQ(s.depth(), depth);
        EXPECT_EQ(s.isInactive(), depth >= 3) << depth;
    }
    for (int depth = 24; depth >= 1; --depth) {
        nextIfdefState(s, kDirectiveEndif, 0);
        // The #endif of a depth must give back the state from before its #if. Comparing the
        // complete state, not just the inactive flag, also catches damage to outer levels that
        // wouldn't show until later.
        EXPECT_EQ(s, path[depth - 1]) << "after the #endif of depth " << depth;
    }
    // Both parts of the state must be back at their starting values, so that the second half of
    // the test can reuse the same object.
    EXPECT_EQ(s.word, 0u);
    EXPECT_TRUE(s.outer.empty());
    // The #else of the inactive level 3 turns it active only once the levels
    // above it are closed.
    for (int depth = 1; depth <= 12; ++depth)
        nextIfdefState(s, kDirectiveIf, depth == 1 ? kCondFalse : kCondTrue);
    // In this second run depth 1 holds the false condition. Twelve levels were opened and eleven
    // are closed, which leaves only that one open for the #else.
    for (int depth = 12; depth >= 2; --depth)
        nextIfdefState(s, kDirectiveEndif, 0);
    EXPECT_TRUE(s.isInactive());
    nextIfdefState(s, kDirectiveElse, 0);
    EXPECT_FALSE(s.isInactive());
}

// ---- links ----

TEST(LinkMatchers, Urls)
{
    struct Case {
        const char16_t *text;
        int length;
    } cases[] = {
        {u"http://example.com/x", 20},
        {u"https://a.b/c?d=1&e=2#f", 23},
        {u"ftp://h/p", 9},
        {u"mailto:me@x.org,", 16},
        {u"file:///tmp/a", 13},
        {u"http://x.jp/日本", 12},
        {u"http://x.jp/a--", 13},
        {u"http://x.jp/\"q\"", 12},
        {u"HTTP://x.jp", 0},
        {u"www.example.com", 0},
        {u"http:/x", 0},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf16(c.text);
        // The -1 shows whether the matcher writes its output: on a failed match the length must be
        // set to 0, not left alone.
        int len = -1;
        EXPECT_EQ(matchUrlAt(u16(s), u16(s) + s.size(), len), c.length > 0) << s.toStdString();
        EXPECT_EQ(len, c.length) << s.toStdString();
    }
    EXPECT_TRUE(isUrlChar(u'~'));
    EXPECT_FALSE(isUrlChar(u'<'));
    EXPECT_FALSE(isUrlChar(0xE9));
}

TEST(LinkMatchers, WikiAndShellLinks)
{
    struct Case {
        const char16_t *text;
        bool wiki;
        // The length includes both tags: "[[Page#Anchor]]" is 2 + 4 + 1 + 6 + 2 = 15. The first #
        // splits name from anchor, and the name may be empty if an anchor follows. Empty content,
        // a leading blank, a * in a wiki name or a missing closing tag gives no link.
        int length;
        const char16_t *name;
        const char16_t *anchor;
    } cases[] = {
        {u"[[Page#Anchor]] rest", true, 15, u"Page", u"Anchor"},
        {u"[[Page]]", true, 8, u"Page", u""},
        {u"[[#only]]", true, 9, u"", u"only"},
        {u"[[日本語 ページ]]", true, 11, u"日本語 ページ", u""},
        {u"[[ blank]]", true, 0, u"", u""},
        {u"[[]]", true, 0, u"", u""},
        {u"[[a*b]]", true, 0, u"", u""},
        {u"[[never closed", true, 0, u"", u""},
        {u"{{ls -l}}", false, 9, u"ls -l", u""},
        {u"{{run a#b}}", false, 11, u"run a", u"b"},
        {u"{{ x}}", false, 0, u"", u""},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf16(c.text);
        int len = -1;
        QString name, anchor;
        const bool ok = c.wiki ? matchWikiLinkAt(u16(s), u16(s) + s.size(), len, name, anchor)
                               : matchShellLinkAt(u16(s), u16(s) + s.size(), len, name, anchor);
        EXPECT_EQ(ok, c.length > 0) << s.toStdString();
        // The length and strings are compared only for a match; what a failed match leaves in them
        // is not part of the contract tested here.
        if (c.length > 0) {
            EXPECT_EQ(len, c.length) << s.toStdString();
            EXPECT_EQ(name, QString::fromUtf16(c.name)) << s.toStdString();
            EXPECT_EQ(anchor, QString::fromUtf16(c.anchor)) << s.toStdString();
        }
    }
}

TEST(LinkMatchers, LinkCoveringAnOffset)
{
    struct Case {
        const char16_t *text;
        // Offsets count from 0 and a link covers a half-open range, tags included. The address in
        // the first rows starts at 4 and is 18 units long, so 21 is its last offset and 22 misses.
        // "[[Page#Top]]" covers 3 to 14.
        int offset;
        // 0 means no link, 1 a wiki link, 2 an address and 3 a shell link. The second string is
        // the anchor of a wiki link and is empty in the other rows.
        int kind;
        const char16_t *link;
        const char16_t *second;
    } cases[] = {
        {u"see http://a.example/x now", 4, 2, u"http://a.example/x", u""},
        {u"see http://a.example/x now", 21, 2, u"http://a.example/x", u""},
        {u"see http://a.example/x now", 22, 0, u"", u""},
        {u"see http://a.example/x now", 2, 0, u"", u""},
        {u"go [[Page#Top]] on", 9, 1, u"Page", u"Top"},
        {u"go [[Page#Top]] on", 15, 0, u"", u""},
        {u"{{ls -l}}", 8, 3, u"ls -l", u""},
        // Each link holds only its own offsets.
        {u"[[a]] http://b.example", 1, 1, u"a", u""},
        {u"[[a]] http://b.example", 12, 2, u"http://b.example", u""},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf16(c.text);
        QString link, second;
        EXPECT_EQ(findLinkAt(s, c.offset, link, second), c.kind) << s.toStdString() << " @" << c.offset;
        if (c.kind) {
            EXPECT_EQ(link, QString::fromUtf16(c.link)) << s.toStdString();
            EXPECT_EQ(second, QString::fromUtf16(c.second)) << s.toStdString();
        }
    }
}

// ---- tokens ----

std::vector<STok> tokensFor(CTypeSettings &ts, const QString &line, bool entities = false)
{
    // Each call starts a fresh tokenizer, so the line is read as if nothing preceded it, and a
    // change to the settings between two calls is seen by the next one.
    CDisplayTokenizer tk(ts);
    tk.showEntities = entities;
    tk.beginLine();
    return tokensOf(tk, line);
}

QString kinds(const std::vector<STok> &t)
{
    // Flattens tokens to one comparable string of kind:text pairs, so "foo<TAB>bar" under a
    // matching rule reads "highlight:foo|tab:>|highlight:bar".
    QStringList out;
    for (const STok &k : t)
        out << QString::fromLatin1(displayTokenKindName(k.kind)) + u':' + k.text;
    return out.join(u'|');
}

// The tokenizer asks the tagged-link matchers only where the first-character
// test lets it through; the matchers themselves are the oracle: wherever one
// of them finds a link, the test must have let the character through, and the
// tokenizer must have drawn that link, whatever the tags in force.
TEST(LinkMatchers, FirstCharacterTestLetsEveryTaggedLinkThrough)
{
    struct TagSet {
        const char16_t *wikiOpen, *wikiClose, *shellOpen, *shellClose;
    } tagSets[] = {
        {u"", u"", u"", u""},  // the default pairs
        {u"<<", u">>", u"$(", u")"},
        {u"\u3010\u3010", u"\u3011\u3011", u"\u300A", u"\u300B"},  // 【【…】】 and 《…》
        {u"!", u"!", u"{{", u"}}"},
    };
    const char16_t *lines[] = {
        u"本文[[ページ#見出し]]と{{ls -l}}の後",
        u"本文<<ページ>>と$(make all)の後",
        u"本文\u3010\u3010ページ\u3011\u3011と\u300Aコマンド\u300Bの後",
        u"本文!ページ!と!閉じない",
        u"// コメント [[ページ]] \"文字列 {{ls}}\" 《x》 <<y>>",
        u"[[]] {{ }} <<>> 【【 】】 ! !",
    };
    // The tags are global variables shared with the other tests, so they are put back at the end.
    // The checks in the loop are EXPECT and not ASSERT for that reason: a fatal one would return
    // before the restore and leave foreign tags in force.
    const QString saved[] = {wikiLinkOpenTag, wikiLinkCloseTag, shellLinkOpenTag, shellLinkCloseTag};
    auto ts = makeType("CPP");
    for (const TagSet &tags : tagSets) {
        wikiLinkOpenTag = QString::fromUtf16(tags.wikiOpen);
        wikiLinkCloseTag = QString::fromUtf16(tags.wikiClose);
        shellLinkOpenTag = QString::fromUtf16(tags.shellOpen);
        shellLinkCloseTag = QString::fromUtf16(tags.shellClose);
        int found = 0;
        for (const char16_t *text : lines) {
            const QString line = QString::fromUtf16(text);
            const char16_t *b = u16(line);
            const char16_t *e = b + line.size();
            QStringList expected;
            for (const char16_t *p = b; p < e; ++p) {
                int len = 0;
                if (matchWikiLinkAt(p, e, len) || matchShellLinkAt(p, e, len)) {
                    // The argument picks the tag: false for the wiki opening tag, true for the
                    // shell one.
                    EXPECT_TRUE(*p == linkTagFirstCharacter(false) || *p == linkTagFirstCharacter(true))
                        << line.toStdString() << " at " << (p - b) << " tags " << wikiLinkOpenTag.toStdString();
                    expected << QString::fromUtf16(p, len);
                    ++found;
                    // Steps past the whole link, the loop's own increment supplying the last unit:
                    // a link of 11 units moves p by 10 + 1. Openers inside a link are thus not
                    // tried, which matches a tokenizer that emits the link as one token.
                    p += len - 1;
                }
            }
            // Outside comments and strings each of those links is a token.
            if (line.startsWith(u"//"))
                continue;
            QStringList drawn;
            for (const STok &t : tokensFor(*ts, line)) {
                // Plain addresses have the kind Link too. None of the sample lines contains one,
                // so what is collected here comes from the tagged matchers alone.
                if (t.kind == EDisplayTokenKind::Link)
                    drawn << t.text;
            }
            EXPECT_EQ(drawn, expected) << line.toStdString() << " tags " << wikiLinkOpenTag.toStdString();
        }
        // Without this the comparisons could pass on two empty lists, for instance if a tag set
        // was never applied.
        EXPECT_GE(found, 2) << "tags " << wikiLinkOpenTag.toStdString();
    }
    wikiLinkOpenTag = saved[0];
    wikiLinkCloseTag = saved[1];
    shellLinkOpenTag = saved[2];
    shellLinkCloseTag = saved[3];
    // The first character must follow the restored tags at once; the last set had left "!" as the
    // wiki opener.
    EXPECT_EQ(linkTagFirstCharacter(false), u'[');
    EXPECT_EQ(linkTagFirstCharacter(true), u'{');
}

TEST(DisplayTokens, EdgeCases)
{
    auto ts = makeType("CPP");
    // A rule is colour, flags, then a pattern or the path of a keyword list. The first pattern
    // contains a TAB, so one match has to come out as several tokens.
    ts->setItemList(0, {"#ff0000,b,foo\tbar", "#0000ff,f,keyword/cpp.txt"});
    ts->bools[TB::validNumColor] = 1;
    ts->bools[TB::htmlTag] = 1;
    struct Case {
        // Several rows pin where a token must not start or end: "7/" is a number followed by plain
        // text, an unclosed quote is no string, and "intx" is no keyword. Control character 1 is
        // shown as the letter A. In that row the escape is followed by z because a hex digit there
        // would be read as part of the escape.
        const char16_t *line;
        const char16_t *expected;
    } cases[] = {
        {u"foo\tbar", u"highlight:foo|tab:>|highlight:bar"},
        {u"0x1F 12/31 10:30 7/", u"number:0x1F|plain: |number:12/31|plain: |number:10:30|plain: |number:7|plain:/"},
        {u"<b>x", u"tag:<b>|plain:x"},
        {u"a < b", u"plain:a < b"},
        {u"s = \"open", u"plain:s = \"open"},
        {u"s = \"a\\\"b\";", u"plain:s = |string:\"a\\\"b\"|plain:;"},
        {u"int intx xint", u"highlight:int|plain: intx xint"},
        {u"go http://x.jp/日本", u"plain:go |link:http://x.jp/|plain:日本"},
        {u"\x01z", u"control:A|plain:z"},
        {u"a\u3000b", u"plain:a|zenspace:\u25A1|plain:b"},
        {u"x // c \"q\"", u"plain:x |comment:// c \"q\""},
        {u"/* a */ b", u"comment:/* a */|plain: b"},
    };
    for (const Case &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        EXPECT_EQ(kinds(tokensFor(*ts, line)), QString::fromUtf16(c.expected)) << line.toStdString();
    }
    // The keyword-with-TAB tokens all carry the rule's colour and bold flag.
    const auto t = tokensFor(*ts, "foo\tbar");
    // Fatal, since the checks below index the three tokens.
    ASSERT_EQ(t.size(), 3u);
    // The rule's #ff0000 comes back as 0x0000FF: red sits in the lowest byte of a colour value.
    EXPECT_EQ(t[0].colour, 0x0000FFu);
    EXPECT_TRUE(t[0].bold && t[2].bold);
    EXPECT_EQ(t[2].colour, 0x0000FFu);
    EXPECT_EQ(t[1].kind, EDisplayTokenKind::Tab);
    // Columns count from 1, so after the three letters of "foo" the TAB begins at column 4.
    EXPECT_EQ(t[1].columnAfter, ts->nextTabStop(4));
}

TEST(DisplayTokens, EntitiesCompactAndPadded)
{
    auto ts = makeType("HTML");
    ts->bools[TB::dispHTMLSpcChar] = 1;
    // Compact form draws the bare character, one column wide, so the next column is 2. With the
    // option off the same entity is drawn as four characters, "  < ", the length of its source
    // text, and the next column is 5.
    ts->bools[TB::dispHTMLspchCmp] = 1;
    auto t = tokensFor(*ts, "&lt;x", true);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0].kind, EDisplayTokenKind::Entity);
    EXPECT_EQ(t[0].text, "<");
    EXPECT_EQ(t[0].columnAfter, 2);
    EXPECT_TRUE(t[0].bold);
    ts->bools[TB::dispHTMLspchCmp] = 0;
    t = tokensFor(*ts, "&lt;x", true);
    EXPECT_EQ(t[0].text, "  < ");
    EXPECT_EQ(t[0].columnAfter, 5);
    t = tokensFor(*ts, "&nbsp;", true);
    ASSERT_EQ(t.size(), 1u);
    // A no-break space has no visible glyph, so it is drawn as a box in the colour set for
    // full-width spaces, and not in bold.
    EXPECT_TRUE(t[0].box);
    EXPECT_FALSE(t[0].bold);
    EXPECT_EQ(t[0].colour, uint32_t(ts->ints[TI::colorZenSpace]));
    // Not shown: the entity is ordinary text.
    t = tokensFor(*ts, "&lt;", false);
    EXPECT_EQ(kinds(t), "plain:&lt;");
}

// Tokens of one line drawn in wrapped parts concatenate to those of the whole line.
TEST(DisplayTokens, WrappedPartsGiveTheSameTokens)
{
    auto ts = makeType("CPP");
    ts->bools[TB::validNumColor] = 1;
    const QString line = "\treturn 12345 + \"a string\"; /* comment */ http://x.jp/abc // end";
    const auto whole = tokensFor(*ts, line);
    QString wholeText, wholeKinds;
    for (const auto &t : whole) {
        wholeText += t.text;
        // One letter per character, chosen by the token's kind. A wrap may cut 12345 into 12 and
        // 345, which changes the number of tokens but not this string; a character that changes
        // kind does show up.
        wholeKinds += QString(t.text.size(), QChar(u'a' + int(t.kind)));
    }
    for (int width = 1; width < line.size(); width += 3) {
        CDisplayTokenizer tk(*ts);
        tk.beginLine();
        const char16_t *first = u16(line);
        const char16_t *last = first + line.size();
        const char16_t *pos = first;
        QString text, kindsText;
        int guard = 0;
        while (pos < last && ++guard < 1000) {
            const char16_t *partEnd = std::min(last, pos + width);
            // The same tokenizer goes on through all parts of the line, so a string or comment
            // open at the wrap is still open in the next part. beginPart gets the offset from the
            // start of the line, not the part's number.
            tk.beginPart(int(pos - first));
            while (pos < partEnd) {
                // The call advances pos and gets two ends: partEnd limits what may be drawn now,
                // while last lets it look beyond the wrap to see where a string, number or link
                // really ends.
                const SDisplayToken &t = tk.nextDisplayToken(first, pos, partEnd, last);
                text += QString::fromUtf16(t.text, t.length);
                kindsText += QString(t.length, QChar(u'a' + int(t.kind)));
            }
        }
        EXPECT_EQ(text, wholeText) << "width " << width;
        EXPECT_EQ(kindsText, wholeKinds) << "width " << width;
    }
}

// A colouring pass run while a line is half drawn leaves the drawing alone.
TEST(DisplayTokens, TokenizersDoNotShareState)
{
    auto ts = makeType("CPP");
    ts->setItemList(0, {"#ff0000,,alpha\tbeta"});
    const QString line = "x alpha\tbeta y /* open";
    // The reference is an uninterrupted run over the same line with the same settings.
    const auto expected = tokensFor(*ts, line);

    CDisplayTokenizer drawing(*ts);
    drawing.beginLine();
    const char16_t *first = u16(line);
    const char16_t *last = first + line.size();
    const char16_t *pos = first;
    std::vector<STok> got;
    auto take = [&] {
        // The part's end equals the line's end, so this drawing is not wrapped.
        const SDisplayToken &t = drawing.nextDisplayToken(first, pos, last, last);
        got.push_back(
            STok{QString::fromUtf16(t.text, t.length), t.kind, t.colour, t.bold != 0, drawing.column, false, false});
    };
    take();
    take();  // "alpha": the rest after the TAB is pending now
    // Confirms the premise: the drawing must be stopped inside the match that spans the TAB, where
    // shared state would do the most harm.
    ASSERT_TRUE(drawing.lineFlags & DisplayLineFlag::Pending);

    // Meanwhile a colouring pass over another text with its own tokenizer.
    QString other;
    // Each line has a block comment, the same TAB-joined keyword and a string with a TAB in it, so
    // the second tokenizer passes through the states the first one is holding.
    for (int i = 0; i < 50; ++i)
        other += "/* c\talpha\tbeta */ \"s\tt\" zz\n";
    CEditEngine engine(other.constData(), int(other.size()), ts.get());
    resetColorStates(engine);
    computeColorStatesUpTo(engine, 50);

    while (pos < last)
        take();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, expected[i].text) << i;
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(got[i].colour, expected[i].colour) << i;
        EXPECT_EQ(got[i].columnAfter, expected[i].columnAfter) << i;
    }
    // The line ends in an unclosed comment, so the bit must be set in this object whatever state
    // the other pass ended in.
    EXPECT_TRUE(drawing.colorState & ColorStateBit::BlockComment);
}

TEST(DisplayTokens, WordReader)
{
    struct Case {
        const char16_t *text;
        // Each pair is the returned code and the text: 1 for a word, 4 for punctuation and, at the
        // end of the text, 0. Blanks are skipped, "::" is a single token and an underscore or
        // digit continues a word.
        std::vector<std::pair<int, QString>> tokens;
    } cases[] = {
        {u"  std::vector<int> x_1", {{1, "std"}, {4, "::"}, {1, "vector"}, {4, "<"}, {1, "int"}, {4, ">"}, {1, "x_1"}}},
        {u"a:b", {{1, "a"}, {4, ":"}, {1, "b"}}},
        {u"\t ", {}},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf16(c.text);
        const char16_t *p = u16(s);
        const char16_t *e = p + s.size();
        QString out;
        for (const auto &want : c.tokens) {
            // p is advanced by the call, so consecutive calls walk through the text and the
            // closing check below starts where the last token ended.
            EXPECT_EQ(nextWordToken(p, e, out), want.first) << s.toStdString();
            EXPECT_EQ(out, want.second) << s.toStdString();
        }
        EXPECT_EQ(nextWordToken(p, e, out), 0) << s.toStdString();
    }
    EXPECT_TRUE(isSpaceOrNewline(u'\r'));
    // The ideographic space does not count as a blank for this function.
    EXPECT_FALSE(isSpaceOrNewline(0x3000));
}

// Lines made of the characters every rule reacts to, with every option on:
// each call moves forward and the whole line is covered, in one range and in
// wrapped parts.
TEST(DisplayTokens, ArbitraryLinesAlwaysAdvance)
{
    auto ts = makeType("HTML");
    switchOnEveryMark(*ts);
    ts->setItemList(0, {"red,nqtcls?%,[a-z]+\\d", "blue,b,<\\?", "green,fi?,keyword/php.txt"});
    ts->setItemList(1, {"#008000,n?,//", "#008000,1,#"});
    ts->setItemList(2, {"#008000,/*,*/", "#008000,n, <!--,-->", "#008000,?, (*,*)"});
    const char16_t alphabet[] = u"<>?%/*!-#\"'\\&;ltgquonbsp[]{}:htpf019 \t\x01\u3000\u2801\u0085ab_()script";
    // std::size counts the terminating null of the literal; leaving it out keeps null characters
    // from being drawn into the lines.
    const int n = int(std::size(alphabet)) - 1;
    // The fixed seed gives the same lines in each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and rnd drops the low 16 bits because they have short
    // periods in a generator of this kind. Results lie between 0 and 32767.
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 400; ++round) {
        QString line;
        const int len = 1 + int(rnd() % 60);
        for (int i = 0; i < len; ++i)
            line += QChar(alphabet[rnd() % n]);
        const int width = 1 + int(rnd() % 12);
        for (bool wrapped : {false, true}) {
            CDisplayTokenizer tk(*ts);
            tk.showEntities = true;
            // About half the runs start inside a block comment. State and rule number have to
            // agree, so 0x10 goes with rule 1 and 0 with kNoBlockCommentRule, and both are set
            // before beginLine.
            tk.colorState = uint16_t(rnd() % 2 ? 0 : 0x10);
            tk.blockCommentRule = tk.colorState ? 1 : kNoBlockCommentRule;
            tk.beginLine();
            const char16_t *first = u16(line);
            const char16_t *last = first + line.size();
            const char16_t *pos = first;
            // A line has at most 60 characters and each call must consume at least one, so 1000 is
            // far above what a working tokenizer needs; it only stops a runaway loop.
            int calls = 0;
            while (pos < last && calls < 1000) {
                const char16_t *partEnd = wrapped ? std::min(last, pos + width) : last;
                tk.beginPart(int(pos - first));
                while (pos < partEnd && ++calls < 1000) {
                    const char16_t *before = pos;
                    const SDisplayToken &t = tk.nextDisplayToken(first, pos, partEnd, last);
                    // Progress is what drawing loops of the form "while (pos < partEnd)" depend
                    // on: a call that left pos in place would hang them, and one that overshot
                    // would draw past the wrap.
                    ASSERT_GT(pos, before) << line.toStdString();
                    ASSERT_LE(pos, partEnd) << line.toStdString();
                    ASSERT_GT(t.length, 0) << line.toStdString();
                }
            }
            EXPECT_EQ(pos, last) << line.toStdString();
            tk.endLine();
            // The directive bit holds for one line only, so endLine must have cleared it before
            // the state is handed to the next line.
            EXPECT_FALSE(tk.colorState & ColorStateBit::Directive);
        }
    }
}

}  // namespace
