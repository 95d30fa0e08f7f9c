// Insert and overwrite modes: entry keys, counts, Backspace, Enter with the
// auto-indent rules of the file type, and overwrite with Backspace restore.

#include "vitable.h"

#include "settings/globalsettings.h"
#include "settings/typesettings.h"

TEST(ViInsert, EntryKeysAndCounts)
{
    runViCases({
        {"a|bc", "iX<Esc>", "a|Xbc"},
        {"a|bc", "aX<Esc>", "ab|Xc"},
        {"  a|bc", "IX<Esc>", "  |Xabc"},
        {"a|bc", "AX<Esc>", "abc|X"},
        {"|", "3iab<Esc>", "ababa|b"},
        {"x|y", "2aab<Esc>", "xyaba|b"},
        {"|a\nb", "ox<Esc>", "a\n|x\nb"},
        {"a\n|b", "Ox<Esc>", "a\n|x\nb"},
        {"|a", "2ox<Esc>", "a\nx\n|x"},
        // A count repeats the opened line, for O as for o.
        {"|a", "3Ox<Esc>", "x\nx\n|x\na"},
        {"|abc", "ix<BS>y<Esc>", "|yabc"},
        {"ab|c", "i<BS><BS><BS>x<Esc>", "|xc"},
        {"ab|c", "i<CR><Esc>", "ab\n|c"},
        {"|ab", "i<Tab><Esc>", "|\tab"},
        // Control characters other than Tab and Enter do nothing.
        {"|ab", "i\x01<Esc>", "|ab"},
    });
}

TEST(ViInsert, AutoIndent)
{
    auto setup = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        ts.bools[TB::autoIndent] = 1;
    };
    runViCases(
        {
            {"    ab|", "a<CR>x<Esc>", "    ab\n    |x"},
            // A second Enter leaves the first new line empty.
            {"    ab|", "a<CR><CR>x<Esc>", "    ab\n\n    |x"},
            // Blanks after the caret are dropped.
            {"  a|   b", "i<CR><Esc>", "  a\n | b"},
            // Esc on a line with only its automatic indent empties it.
            {"    ab|", "a<CR><Esc>", "    ab\n|"},
            {"  |ab", "o<Esc>", "  ab\n|"},
            {"  |ab", "ox<Esc>", "  ab\n  |x"},
        },
        setup);
}

TEST(ViInsert, BraceSharpAndLabelRules)
{
    auto setup = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        ts.bools[TB::autoIndent] = 1;
        ts.bools[TB::autoIndentBrace] = 1;
        ts.bools[TB::autoIndentSharp] = 1;
        ts.bools[TB::autoIndentLabel] = 1;
        ts.name = QStringLiteral("CPP");
    };
    runViCases(
        {
            {"  if (a) {\n        |", "a}<Esc>", "  if (a) {\n  |}"},
            {"  if (a)\n      |", "a{<Esc>", "  if (a)\n  |{"},
            {"    |", "a#<Esc>", "|#"},
            {"f() {\n    foo|", "a:<Esc>", "f() {\nfoo|:"},
            {"class A\n  {\n      public|", "a:<Esc>", "class A\n  {\n  public|:"},
        },
        setup);
}

TEST(ViInsert, OverwriteMode)
{
    runViCases({
        {"|abc", "Rxy<Esc>", "x|yc"},
        {"|abc", "Rxyzw<Esc>", "xyz|w"},
        {"|abc", "Rxyz<BS><BS><BS><Esc>", "|abc"},
        {"|abcdef", "2Rxy<Esc>", "xyx|yef"},
        {"|abc", "Rx<CR>y<Esc>", "x\n|y"},
        // Typed past the line end, Backspace only takes the character back.
        {"|ab", "Rxyz<BS><Esc>", "x|y"},
        {"|ab", "Rxyz<BS><BS><Esc>", "|xb"},
        {"|ab", "Rxyz<BS><BS><BS><Esc>", "|ab"},
        // After a line end Backspace does nothing.
        {"|ab", "Rx<CR><BS><Esc>", "x\n|"},
    });
    // A wide character that covered two narrow ones gives both back.
    runViCases({{"|abcd", "Rあ<BS><Esc>", "|abcd"}, {"|abcd", "Rあい<BS><Esc>", "|あcd"}},
               [](CViHarness &h) { h.settings().bools[GB::overWriteCharByChar] = 0; });
}

TEST(ViInsert, DotRepeatsACountedInsert)
{
    runViCases({{"|", "3iab<Esc>.", "ababaababa|bb"}, {"|x", "2ax<Esc>.", "xxxx|x"}});
}

// A cursor key in insert mode ends the record of the insert: '.' inserts
// only what was typed after the last move, at the caret.
TEST(ViInsert, DotRepeatsOnlyTheTextTypedAfterACursorKey)
{
    runViCases({
        {"|ab\ncd", "i1<Right>2<Esc>j.", "1a2b\nc|2d"},
        {"|ab", "ox<Left>y<Esc>.", "ab\n|yyx"},
        {"|ab", "3ix<Left>y<Esc>.", "|yyxab"},
        {"|ab", "Ax<Left><Right>y<Esc>0.", "|yabxy"},
        {"|ab", "ix<Up>y<Esc>.", "x|yyab"},
        // Without a move the whole insert repeats, as before.
        {"|ab", "ixy<Esc>.", "xx|yyab"},
    });
}

TEST(ViInsert, InsertKeyTogglesOverwrite)
{
    CViHarness h("|ab");
    struct Step {
        EViMode from, to;
    };
    for (const Step s : {Step{CViEngine::ModeCommand, CViEngine::ModeInsert},
                         Step{CViEngine::ModeInsert, CViEngine::ModeOverwrite},
                         Step{CViEngine::ModeOverwrite, CViEngine::ModeInsert},
                         Step{CViEngine::ModeCommandLine, CViEngine::ModeCommandLine}}) {
        h.vi().mode = s.from;
        h.vi().toggleOverwriteMode();
        EXPECT_EQ(h.vi().mode, s.to) << int(s.from);
    }
}

TEST(ViInsert, OverwriteWideCharacter)
{
    runViCases({{"|abcd", "Rあ<Esc>", "|あcd"}},
               [](CViHarness &h) { h.settings().bools[GB::overWriteCharByChar] = 0; });
    runViCases({{"|abcd", "Rあ<Esc>", "|あbcd"}},
               [](CViHarness &h) { h.settings().bools[GB::overWriteCharByChar] = 1; });
}

TEST(ViInsert, LiteralNextInsertsControlCharacters)
{
    CViHarness h("|ab");
    h.keys(viKeys("i"));
    h.vi().literalNext = true;
    h.keys(QString(QChar(u'\r')));
    h.vi().literalNext = true;
    h.keys(QString(QChar(0x01)));
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.text(),
              QStringLiteral("\r\x01"
                             "ab"));
}

TEST(ViInsert, ModelessEditingWhenViIsOff)
{
    CViHarness h("|ab");
    h.settings().bools[GB::vi] = 0;
    h.vi().reset();
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    h.keys(viKeys("xy<Esc>z"));
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("xyz|ab"));
}

TEST(ViInsert, OneUndoStepPerInsertByInsUndoUnit)
{
    struct Row {
        const char *unit;
        const char *keys;
        const char *afterOneUndo;
    };
    const Row rows[] = {
        {"whole", "iabc<Esc>", "|xy"},
        {"whole", "iab<CR>cd<Esc>", "|xy"},
        {"whole", "3iab<Esc>", "|xy"},
        {"whole", "Rab<Esc>", "|xy"},
        {"char", "iabc<Esc>", "ab|xy"},
    };
    for (const Row &r : rows) {
        CViHarness h("|xy");
        h.settings().setEnumByValueName(GE::insUndoUnit, QString::fromLatin1(r.unit));
        h.keys(viKeys(r.keys));
        h.keys(viKeys("u"));
        EXPECT_EQ(h.textWithCaret().toStdString(), std::string(r.afterOneUndo)) << r.unit << " " << r.keys;
    }
}

TEST(ViInsert, AbbreviationsExpandWhenTypedInThisInsert)
{
    auto setup = [](CViHarness &h) {
        h.settings().bools[GB::autoAbbrev] = 1;
        h.settings().setAbbreviation(QStringLiteral("teh"), QStringLiteral("the"));
        h.settings().setAbbreviation(QStringLiteral("sig"), QStringLiteral("Yours\n"));
    };
    runViCases(
        {
            {"|", "iteh x<Esc>", "the |x"},
            {"|", "ia teh.<Esc>", "a the|."},
            {"|", "iteh<Esc>", "th|e"},
            {"|", "itehx <Esc>", "tehx| "},
            {"|", "isig <Esc>", "Yours\n| "},
            // A word typed before insert mode began is not expanded.
            {"te|h", "a <Esc>", "teh| "},
        },
        setup);
    // Off: nothing expands.
    runViCases({{"|", "iteh x<Esc>", "teh |x"}}, [&](CViHarness &h) {
        setup(h);
        h.settings().bools[GB::autoAbbrev] = 0;
    });
}

TEST(ViInsert, ClosingTagsAreCompleted)
{
    auto tags = [](bool indent) {
        return [indent](CViHarness &h) {
            CTypeSettings &ts = h.typeSettings();
            ts.bools[TB::autoEndTag] = 1;
            ts.bools[TB::endTagAutoIndent] = indent ? 1 : 0;
        };
    };
    runViCases(
        {
            {"<div><p>x</p>|", "a</<Esc>", "<div><p>x</p></div|>"},
            {"<div><br/>|", "a</<Esc>", "<div><br/></div|>"},
            {"|", "a</<Esc>", "<|/"},
        },
        tags(false));
    runViCases({{"  <ul>\n    <li>a</li>\n      |", "a</<Esc>", "  <ul>\n    <li>a</li>\n  </ul|>"}}, tags(true));
}

// Esc in an output document goes back to the previous window: in vi
// command mode when no selection was cancelled, and in modeless editing.
TEST(ViInsert, EscLeavesAnOutputDocument)
{
    struct COutputHarness : CViHarness {
        using CViHarness::CViHarness;
        bool isOutputDocument() const override { return true; }
        void leaveOutputView() override { ++left; }
        int left = 0;
    };
    COutputHarness h("|ab");
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.left, 1);
    h.keys(viKeys("vl<Esc>"));
    EXPECT_EQ(h.left, 1);  // the Esc cancelled the selection
    h.settings().bools[GB::vi] = 0;
    h.vi().reset();
    h.keys(viKeys("x<Esc>"));
    EXPECT_EQ(h.left, 2);
    EXPECT_EQ(h.text(), QStringLiteral("axb"));
}

// Esc that closes a completion popup or the argument list stays in insert
// mode; any other key closes the completion popup and is typed.
TEST(ViInsert, EscFirstClosesAnOpenPopup)
{
    struct CPopupHarness : CViHarness {
        using CViHarness::CViHarness;
        bool closeCompletionPopups(bool keepArgumentList) override
        {
            const bool was = completion || (argumentList && !keepArgumentList);
            completion = false;
            if (!keepArgumentList)
                argumentList = false;
            return was;
        }
        bool completion = false, argumentList = false;
    };
    CPopupHarness h("|ab");
    h.keys(viKeys("ix"));
    h.completion = h.argumentList = true;
    h.keys(viKeys("y"));
    EXPECT_FALSE(h.completion);
    EXPECT_TRUE(h.argumentList);
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeInsert);
    EXPECT_FALSE(h.argumentList);
    h.keys(viKeys("<Esc>"));
    EXPECT_EQ(h.vi().mode, CViEngine::ModeCommand);
    EXPECT_EQ(h.textWithCaret(), QStringLiteral("x|yab"));
}

// Keys fed at once (a register's replay, a script's key string) type a run
// of plain keys as one insertion, tabs and keys with a typing rule in it
// where the rule has nothing to do; everything must end as with the same
// keys fed one at a time: text, caret and vi cursor, the undo steps, the
// '.' record and its repeat, the inserted text, the histories. The rows
// marked C++ have every typing rule of a C++ file on.
TEST(ViInsert, AKeyStringEndsAsTheSameKeysOneByOne)
{
    struct CCodeHarness : CViHarness {
        using CViHarness::CViHarness;
        QList<quint32> codes;
        void recordCommandCode(quint32 code) override { codes << code; }
    };
    struct Row {
        const char *before;
        const char *keys;
        const char *unit;
        bool abbreviations;
        bool cpp = false;
        bool softTab = false;
    };
    const Row rows[] = {
        {"ab|c", "ihello world<Esc>", "whole", false},
        {"ab|c", "ihello world<Esc>", "line", false},
        {"ab|c", "ihello world<Esc>", "char", false},
        {"ab|c", "ahello<CR>world again<Esc>j.", "line", false},
        {"|x\ny", "3Axy z<Esc>j.", "whole", false},
        {"|x", "i  # a: b/c {d} e<Esc>", "whole", false},
        {"|x", "iteh teh.teh_x<Esc>.", "whole", true},
        {"|x", "ix\x16\x01y<BS>z\tw<Esc>", "whole", false},
        {"|x", "Rabc def<Esc>", "whole", false},
        {"|abc def", "vlilong text<Esc>", "whole", false},
        {"a|bc", "sxyz<Esc>w.", "whole", false},
        // Braces after other text (in the run) and after blanks only (the rule).
        {"  if (a) {\n    |", "ax}y<Esc>.", "whole", false, true},
        {"  if (a) {\n      |", "a  }<Esc>", "whole", false, true},
        {"  if (a) {\n  x|", "a {\tb}\tc{<Esc>j.", "whole", false, true},
        {"  if (a)\n    |", "a \t{<Esc>", "whole", false, true},
        // '#' at the end of a line of blanks and after text.
        {"    |", "a #<Esc>", "whole", false, true},
        {"    |x", "ia#b#<Esc>.", "whole", false, true},
        // ':' inside a line and at its end after a label.
        {"f(|x)", "ia::b:<Esc>.", "whole", false, true},
        {"f() {\n    |", "afoo:<Esc>", "whole", false, true},
        {"class A\n  {\n      |", "apublic:<Esc>", "whole", false, true},
        // '/' after '<' (an end tag) and after anything else.
        {"<div><p>x</p>|", "ax</<Esc>", "whole", false, true},
        {"  <ul>\n    <li>a</li>\n      |", "a</<Esc>", "whole", false, true},
        {"a|b", "ix/y//<Esc>.", "whole", false, true},
        // Tabs between plain keys, kept and made blanks.
        {"ab|c", "ia\tb\t\tc<Esc>.", "whole", false, true},
        {"ab|c", "ia\tb\t\tc<Esc>.", "whole", false, true, true},
        {"  if (a) {\n  x|", "a {\tb}\tc{<Esc>j.", "whole", false, true, true},
        // Overwriting: over narrow, wide, paired and tab characters and past
        // the line end, Backspace giving back what each key took, and '.'
        // with and without a count.
        {"ab|cdef", "Rxyz<Esc>", "whole", false},
        {"a|bc", "Rwxyz<BS><BS>q<Esc>", "whole", false},
        {"|aあ𠀋b\tc", "R12345<BS><BS><BS>67<Esc>", "whole", false},
        {"|aあ𠀋b\tc", "R12345<BS><BS><BS><Esc>", "whole", false},
        {"|aあ𠀋b\tc", "R12345<BS><BS><BS><Esc>", "line", false},
        {"a|bcdefgh\nxyz\nあいうえお", "Rpq r<Esc>j0.j0.", "whole", false},
        {"|abcdefgh\nabcdefgh", "3Rxy<Esc>j0.", "whole", false},
        {"|abcdef\nabcdef", "Rａb c<Esc>j0.", "whole", false},
        {"|abcdef\nabcdef", "Rxy<CR>zw<Esc>j.", "whole", false},
        // A ruled line after the caret keeps its column key by key.
        {"|𠀋𠀋ab  ─x\n𠀋𠀋ab  ─x", "Rxyzw<Esc>j0.", "whole", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.before << " " << r.keys << " " << r.unit << " C++ " << r.cpp << " soft tabs " << r.softTab);
        CCodeHarness at(QString::fromUtf8(r.before)), one(QString::fromUtf8(r.before));
        for (CCodeHarness *h : {&at, &one}) {
            h->settings().setEnumByValueName(GE::insUndoUnit, QString::fromLatin1(r.unit));
            h->settings().bools[GB::autoAbbrev] = r.abbreviations;
            h->settings().setAbbreviation(QStringLiteral("teh"), QStringLiteral("the"));
            CTypeSettings &ts = h->typeSettings();
            ts.bools[TB::autoIndent] = 1;
            ts.bools[TB::softTab] = r.softTab;
            if (r.cpp) {
                for (const int rule : {TB::autoIndentBrace,
                                       TB::autoIndentSharp,
                                       TB::autoIndentLabel,
                                       TB::endTagAutoIndent,
                                       TB::autoEndTag})
                    ts.bools[rule] = 1;
                ts.name = QStringLiteral("CPP");
            }
        }
        const QString keys = viKeys(r.keys);
        at.keys(keys);
        for (QChar k : keys)
            one.keys(QString(k));
        EXPECT_EQ(at.textWithCaret(), one.textWithCaret());
        EXPECT_EQ(at.vi().insertedText, one.vi().insertedText);
        EXPECT_EQ(at.vi().dotRecord.text(), one.vi().dotRecord.text());
        EXPECT_EQ(at.vi().viCommandHistory.entries(), one.vi().viCommandHistory.entries());
        EXPECT_EQ(at.codes, one.codes);
        ASSERT_TRUE(at.viCursor() && one.viCursor());
        EXPECT_EQ(at.viCursor()->pos(), one.viCursor()->pos());
        // The same undo steps, one at a time.
        while (one.engine().canUndo() && at.engine().canUndo()) {
            at.keys(QStringLiteral("u"));
            one.keys(QStringLiteral("u"));
            EXPECT_EQ(at.textWithCaret(), one.textWithCaret());
        }
        EXPECT_FALSE(one.engine().canUndo());
        EXPECT_FALSE(at.engine().canUndo());
        EXPECT_EQ(at.text(), withoutBar(r.before));
    }
}
