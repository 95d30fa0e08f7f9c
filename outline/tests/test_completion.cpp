// Word completion: candidate order, contexts, generators and taking a pick.

#include "outline/completion.h"
#include "outline/popupmodel.h"
#include "outline/tests/completionfake.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString joined(const QStringList &l)
{
    return l.join(u'|');
}

struct SListCase {
    const char *text;      // '|' marks the caret
    const char *expected;  // candidates joined by ',', then ';' and the initial index
};

void runListCases(const std::vector<SListCase> &cases, const std::function<void(CFakeCompletionView &)> &setup = {})
{
    for (const SListCase &c : cases) {
        CFakeCompletionView v;
        if (setup)
            setup(v);
        v.setText(QString::fromUtf8(c.text));
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        const QString got = v.shown ? v.popup.join(u',') + u';' + QString::number(v.selected) : QStringLiteral("-");
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.text;
    }
}

}  // namespace

TEST(Completion, DocumentWordOrder)
{
    runListCases({
        // The word above twice, one below: opens on the word above.
        {"abc x\nabc\nab|\nabz\n", "abc,abz;0"},
        // Words before in the order of their last occurrence, the last one
        // found before the word selected, then the words after it.
        {"abc\nabd\nabc\nab|\nabx\nabd\n", "abd,abc,abx,abd;1"},
        // Nothing before: the list opens on the first word after.
        {"ab|\nabq abr\n", "abq,abr;0"},
        // The caret inside a word: the word is cut at the caret and never
        // offered itself.
        {"abc abcdef\nab|cd\n", "abc,abcdef;1"},
        // A match inside a word is no word.
        {"xabc\nab|\n", "-"},
        // Identifier characters only.
        // A word equal to the prefix is never offered.
        {"ab_1.ab-2\nab|", "ab_1;0"},
    });
}

TEST(Completion, EndTagsAndIgnoredTags)
{
    runListCases({
        {"<div class=\"x\">\n<p>text\n</|", "</div>,</p>;1"},
        {"<div>\n<br>\n<|", "</div>,</br>;1"},
    });
    runListCases({{"<div>\n<br>\n<BR>\n</|", "</div>;0"}},
                 [](CFakeCompletionView &v) { v.ts.strings[TS::ignoreTagList] = QStringLiteral("br,img"); });
}

TEST(Completion, NumberFormats)
{
    struct {
        const char *prefix;
        const char *expected;
    } cases[] = {
        {"255", "0x000000ff|0x00ff|0xff"},
        {"4096", "0x00001000|0x1000|4,096"},
        {"15", "0x0000000f|0x000f|0x0f|0xf"},
        {"0x1F", "31"},
        {"0X10", "16"},
        {"268435456", "0x10000000|268,435,456"},
        {"0xZZ", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joined(numberFormatCandidates(QString::fromLatin1(c.prefix))), QString::fromLatin1(c.expected))
            << c.prefix;
    // 255 and its short form both; the document's words follow.
    runListCases({{"255x\n255|", "0x000000ff,0x00ff,0xff,255x;3"}});
}

TEST(Completion, StaticHeadingMarkersEndWithAnEmptyEntry)
{
    CFakeCompletionView v;
    v.ts.outlineHeadings.emplace_back(1, 1, QStringLiteral("■"), QString());
    v.ts.outlineHeadings.emplace_back(2, 1, QStringLiteral("□"), QString());
    v.ts.outlineHeadings.emplace_back(3, 2, QStringLiteral("1."), QString());
    v.ts.compileOutlineHeadings();
    v.globalSettings.bools[GB::blsGenAscent] = 0;
    v.setText(QStringLiteral("text\n|"));
    CCompletion comp(&v);
    ASSERT_TRUE(comp.collectCandidates(true, false));
    QStringList list;
    EXPECT_EQ(comp.copyCandidates(list), 2);
    EXPECT_EQ(joined(list), QStringLiteral("□|■|"));
    v.globalSettings.bools[GB::blsGenAscent] = 1;
    v.setCaret(STextPos(1, 0));
    ASSERT_TRUE(comp.collectCandidates(true, false));
    comp.copyCandidates(list);
    EXPECT_EQ(joined(list), QStringLiteral("■|□|"));
}

TEST(Completion, HeadingMarkersOfTheLinesAbove)
{
    CFakeCompletionView v;
    v.ts.outlineHeadings.emplace_back(1, 1, QStringLiteral("・"), QString());
    v.ts.outlineHeadings.emplace_back(1, 2, QStringLiteral("1."), QString());
    v.ts.compileOutlineHeadings();
    // In the leading blanks the headings above are offered: the literal
    // marker's head, the next sequence number and a sub-number.
    v.setText(QStringLiteral("3. three\n  ・ item\n|"));
    CCompletion comp(&v);
    ASSERT_TRUE(comp.collectCandidates(false, false));
    QStringList list;
    comp.copyCandidates(list);
    EXPECT_EQ(joined(list), QStringLiteral("3.1. |4. |  ・ "));
}

TEST(Completion, TakingACandidate)
{
    struct SCase {
        const char *text;
        char16_t ch;
        const char *after;
        const char *keys;
        const char *inserted;
    } cases[] = {
        // Enter: the word replaces the prefix; the rest goes to the repeat text.
        {"alpha\nal|", 0, "alpha\nalpha|", "", "pha"},
        // '(' takes the selection and then is typed.
        {"alpha\nal|", u'(', "alpha\nalpha(|", "(", "pha"},
        // Escape takes it, then reaches the vi engine.
        {"alpha\nal|", 0x1b, "alpha\nalpha|", "\x1b", "pha"},
        // The identifier characters after the caret are not doubled.
        {"alphabet\nal|bet", 0, "alphabet\nalpha|bet", "", "pha"},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v;
        v.setText(QString::fromUtf8(c.text));
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        ASSERT_TRUE(v.shown) << c.text;
        comp.completionPopupInput(c.ch);
        EXPECT_FALSE(v.shown) << c.text;
        EXPECT_EQ(v.markedText(), QString::fromUtf8(c.after)) << c.text;
        EXPECT_EQ(v.keys, QString::fromUtf8(c.keys)) << c.text;
        EXPECT_EQ(v.inserted, QString::fromUtf8(c.inserted)) << c.text;
    }
}

TEST(Completion, NarrowingLetterCollectsAgain)
{
    CFakeCompletionView v;
    v.setText(QStringLiteral("abc abde xyz\nab|"));
    CCompletion comp(&v);
    comp.dynamicCompletion(false);
    ASSERT_EQ(joined(v.popup), QStringLiteral("abc|abde"));
    // The fake vi engine types the letter; the popup closes and reopens.
    v.shown = false;
    comp.completionPopupInput(u'd');
    EXPECT_EQ(joined(v.popup), QStringLiteral("abde"));
    EXPECT_EQ(v.shows, 2);
    EXPECT_EQ(comp.prefix(), QStringLiteral("abd"));
}

TEST(Completion, CommandModeRunsCommandLineCompletion)
{
    CFakeCompletionView v;
    v.setText(QStringLiteral("abc\nab|"));
    CCompletion comp(&v);
    for (int mode : {1, 3}) {
        v.mode = mode;
        comp.dynamicCompletion(false);
    }
    EXPECT_EQ(v.commandLineCompletions, 2);
    EXPECT_FALSE(v.shown);
    // The open popup moves its selection instead of collecting again.
    v.mode = 0;
    comp.dynamicCompletion(false);
    ASSERT_TRUE(v.shown);
    v.selected = 0;
    comp.dynamicCompletion(false);
    EXPECT_EQ(v.shows, 1);
    EXPECT_EQ(v.selected, 0);
}

TEST(Completion, CsvColumnValues)
{
    CFakeCompletionView v;
    v.ts.bools[TB::ViewCSVMode] = 1;
    v.setText(QStringLiteral("a,007\nb,008\nc,|\n"));
    CCompletion comp(&v);
    comp.dynamicCompletion(false);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(joined(v.popup), QStringLiteral("007|008|009"));
    EXPECT_EQ(v.selected, 2);
    EXPECT_EQ(comp.prefix(), QString());
    // Unpadded numbers and quoted values.
    EXPECT_EQ(normalizeCellValue(QStringLiteral("abc\\")), QStringLiteral("abc"));
    EXPECT_EQ(normalizeCellValue(QStringLiteral("\"a\\\"")), QStringLiteral("\"a\""));
    EXPECT_EQ(normalizeCellValue(QStringLiteral("\"\"")), QStringLiteral("\"\""));
}

TEST(Completion, ParenthesisWrapBackAndForward)
{
    CFakeCompletionView v;
    v.setText(QStringLiteral("x = f a b)|"));
    CCompletion comp(&v);
    const char *const steps[] = {"x = f a (b)|", "x = f (a b)|", "x = (f a b)|"};
    for (const char *s : steps) {
        comp.dynamicCompletion(false);
        EXPECT_EQ(v.markedText(), QString::fromUtf8(s));
    }
    const char *const forward[] = {"x = f (a b)|", "x = f a (b)|", "x = f a b)|"};
    for (const char *s : forward) {
        comp.forwardCompletion();
        EXPECT_EQ(v.markedText(), QString::fromUtf8(s));
    }
    EXPECT_FALSE(v.shown);
}

TEST(Completion, BraceCompletion)
{
    struct {
        const char *text;
        const char *after;
    } cases[] = {
        // A body indented deeper, then a line at the if's indent.
        {"  if (a) {|\n    b();\n  c();\n", "  if (a) {|\n    b();\n  }\n  c();\n"},
        // An else at the same indent gets "} " before it.
        {"if (a) {|\n  b();\nelse\n", "if (a) {|\n  b();\n} else\n"},
        // An existing brace pulls the next statement into the block.
        {"if (a) {|\n}\nb();\nc();\n", "if (a) {|\n\tb();\n}\nc();\n"},
        // The end of the text closes the block after the last line.
        {"if (a) {|\n  b();", "if (a) {|\n  b();\n}"},
        // A brace that is not the last token is left alone.
        {"if (a) { x = 1; // {|\n", "if (a) { x = 1; // {|\n"},
    };
    for (const auto &c : cases) {
        CFakeCompletionView v;
        v.setText(QString::fromUtf8(c.text));
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        EXPECT_EQ(v.markedText(), QString::fromUtf8(c.after)) << c.text;
    }
}

TEST(Completion, CalculatorInsertsOnlyAResult)
{
    CFakeCompletionView v;
    v.setText(QStringLiteral("1+2 = |"));
    v.calcResult = QStringLiteral("3");
    CCompletion comp(&v);
    comp.dynamicCompletion(false);
    EXPECT_EQ(v.lastExpression, QStringLiteral("1+2 "));
    EXPECT_EQ(v.markedText(), QStringLiteral("1+2 = 3|"));
    // A failed calculation inserts nothing and shows the message.
    v.setText(QStringLiteral("1/ = |"));
    v.calcOk = false;
    v.calcResult = QStringLiteral("syntax error");
    comp.dynamicCompletion(false);
    EXPECT_EQ(v.markedText(), QStringLiteral("1/ = |"));
    EXPECT_EQ(v.message, QStringLiteral("syntax error"));
}

TEST(Completion, InputHelpCharacters)
{
    for (const char *text : {"foo(|", "foo( |", "color:|", "a-|"}) {
        CFakeCompletionView v;
        v.setText(QString::fromUtf8(text));
        CCompletion comp(&v);
        comp.dynamicCompletion(false);
        const QString t = QString::fromUtf8(text);
        const qsizetype at = t.indexOf(u'|');
        int b = int(at);
        while (t[b - 1] == u' ')
            --b;
        EXPECT_EQ(v.helpChar, t[b - 1].unicode()) << text;
        EXPECT_EQ(v.helpPos, STextPos(1, b - 1)) << text;
        EXPECT_FALSE(v.shown);
    }
}

TEST(Completion, ClosingTagAfterGreaterThan)
{
    CFakeCompletionView v;
    v.setText(QStringLiteral("<div>\n<span class=\"a\">|"));
    CCompletion comp(&v);
    comp.dynamicCompletion(false);
    EXPECT_EQ(v.markedText(), QStringLiteral("<div>\n<span class=\"a\">|</span>"));
    // The view's unclosed element wins over the line's last tag.
    v.setText(QStringLiteral("<div>\n<p>|"));
    v.unclosedTag = QStringLiteral("div");
    comp.dynamicCompletion(false);
    EXPECT_EQ(v.markedText(), QStringLiteral("<div>\n<p>|</div>"));
}

TEST(Completion, IncludedFilesAndFileNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    QDir(root).mkpath(QStringLiteral("inc/sub"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(root + QStringLiteral("/local.h"), "int localWord;\n");
    write(root + QStringLiteral("/inc/sys.h"), "int localSys;\n");
    write(root + QStringLiteral("/inc/sub/deep.h"), "\n");
    write(root + QStringLiteral("/inc/sub/notes.txt"), "\n");

    CFakeCompletionView v;
    v.path = root + QStringLiteral("/main.cpp");
    v.ts.bools[TB::dabbrevIncFiles] = 1;
    v.globalSettings.strings[GS::includePath] = root + QStringLiteral("/inc");
    v.setText(QStringLiteral("#include \"local.h\"\n#include <sys.h>\nloc|"));
    CCompletion comp(&v);
    comp.dynamicCompletion(false);
    EXPECT_EQ(joined(v.popup), QStringLiteral("localWord|local|localSys"));

    // Names of an include path's subfolder, filtered by the type's extensions.
    v.ts.strings[TS::fnameCmpExt] = QStringLiteral("h,hpp");
    v.shown = false;
    v.setText(QStringLiteral("#include <sub/d|"));
    comp.dynamicCompletion(false);
    EXPECT_EQ(joined(v.popup), QStringLiteral("deep.h"));
    v.shown = false;
    v.setText(QStringLiteral("#include <s|"));
    comp.dynamicCompletion(false);
    EXPECT_EQ(joined(v.popup), QStringLiteral("sys.h|sub/"));
}

TEST(Completion, TokensOfALine)
{
    struct {
        const char *text;
        bool quotesPlain;
        const char *tokens;
    } cases[] = {
        {"#include \"a/b", true, "#|include|\"|a|/|b"},
        {"x = \"a b\" + 'c'", false, "x|=|\"a b\"|+|'c'"},
        {"if (a) { // }", false, "if|(|a|)|{"},
        {"a /* { */ b", false, "a|b"},
        {"s = \"open", false, "s|=|\"open"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joined(codeTokens(QString::fromUtf8(c.text), c.quotesPlain)), QString::fromUtf8(c.tokens)) << c.text;
    int offset = -1;
    EXPECT_TRUE(lastTokenIsOpenBrace(QStringLiteral("if (a) {"), offset));
    EXPECT_EQ(offset, 7);
    EXPECT_FALSE(lastTokenIsOpenBrace(QStringLiteral("if (a) { b; }"), offset));
    EXPECT_TRUE(lastTokenIsStatementEnd(QStringLiteral("a = 1; ")));
    EXPECT_FALSE(lastTokenIsStatementEnd(QStringLiteral("a = 1 // ;")));
}

// ---------------------------------------------------------------------------
// The popup's list

TEST(PopupModel, SelectionKeepsRowFiveAndWraps)
{
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("w%1").arg(i));
    CPopupModel m;
    m.setCandidates(many, 0, 0);
    EXPECT_EQ(m.rowsShown(), 10);
    EXPECT_EQ(m.maxTop(), 15);
    // Five moves keep the window; the sixth scrolls it by one row.
    for (int i = 0; i < 5; ++i)
        m.selectNext();
    EXPECT_EQ(m.top(), 0);
    m.selectNext();
    EXPECT_EQ(m.selected(), 6);
    EXPECT_EQ(m.top(), 1);
    // Previous from the first wraps to the last with the last ten rows.
    m.selectFirst();
    m.selectPrevious();
    EXPECT_EQ(m.selected(), 24);
    EXPECT_EQ(m.top(), 15);
    m.selectNext();
    EXPECT_EQ(m.selected(), 0);
    EXPECT_EQ(m.top(), 0);
    // Pages: at the top a page up selects the first; at the bottom a page
    // down the last; otherwise the selection moves with the window.
    m.setCandidates(many, 0, 3);
    m.scrollUp(10);
    EXPECT_EQ(m.selected(), 0);
    m.scrollDown(10);
    EXPECT_EQ(m.top(), 10);
    EXPECT_EQ(m.selected(), 10);
    m.scrollDown(10);
    EXPECT_EQ(m.top(), 15);
    EXPECT_EQ(m.selected(), 15);
    m.scrollDown(10);
    EXPECT_EQ(m.selected(), 24);
    m.scrollUp(10);
    EXPECT_EQ(m.top(), 5);
    EXPECT_EQ(m.selected(), 14);
}

TEST(PopupModel, DigitsMouseAndSize)
{
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many.append(QStringLiteral("w%1").arg(i));
    CPopupModel m;
    m.setCandidates(many, 12, 14);
    EXPECT_EQ(m.top(), 12);
    EXPECT_EQ(m.indexOfDigit(u'1'), 12);
    EXPECT_EQ(m.indexOfDigit(u'0'), 21);
    EXPECT_EQ(m.rowFromPoint(4 + 2 * 16, 16), 14);
    EXPECT_EQ(m.rowFromPoint(3, 16), -1);
    EXPECT_EQ(m.rowFromPoint(4000, 16), 24);
    m.setCandidates({QStringLiteral("a"), QStringLiteral("b\tc"), QStringLiteral("d")}, 0, 7);
    EXPECT_EQ(m.selected(), 2);
    EXPECT_EQ(m.indexOfDigit(u'4'), -1);  // beyond the list: nothing
    EXPECT_EQ(m.indexOfDigit(u'3'), 2);
    EXPECT_EQ(m.displayText(1), QStringLiteral("b c"));
    EXPECT_EQ(m.windowSize(30, 8, 17, 12), QSize(12 + 30 + 16 + 32, 3 * 17 + 16));
    // The first row is clamped so that the rows shown fit the list.
    m.setCandidates(many, 20, 22);
    EXPECT_EQ(m.top(), 15);
}
