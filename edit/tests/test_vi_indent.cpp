// C-style auto-indent of insert mode: Enter, o and O compute the indent of
// the new line from braces, parentheses, ';', control keywords without
// braces, labels, case labels, continued and preprocessor lines; tags
// indent the line after an opening tag.

#include "vitable.h"

#include "settings/colorrules.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"

namespace {

// A C++ type: tabs of width 4 shown as "\t" in the tables.
void cppType(CViHarness &h)
{
    CTypeSettings &ts = h.typeSettings();
    ts.name = QStringLiteral("CPP");
    ts.ints[TI::tabWidth] = 4;
    ts.bools[TB::autoIndent] = 1;
    ts.bools[TB::autoIndentBrace] = 1;
    ts.bools[TB::autoIndentSharp] = 1;
    ts.bools[TB::autoIndentLabel] = 1;
    ts.bools[TB::autoIndentCase] = 1;
    ts.strings[TS::indentWords] = QStringLiteral("do,else,for,if,switch,while");
    ts.parseIndentWords();
    // The type's comments, which the brace search skips.
    ts.ruleLists[1].push_back(makeStgItem(1, QStringLiteral("#008000,,//")));
    ts.ruleLists[2].push_back(makeStgItem(2, QStringLiteral("#008000,/*,*/")));
}

}  // namespace

TEST(ViIndent, EnterAfterBracesAndStatements)
{
    runViCases(
        {
            // An opening brace indents one step.
            {"if (a) {|", "a<CR>x<Esc>", "if (a) {\n\t|x"},
            {"\tf() {|", "a<CR>x<Esc>", "\tf() {\n\t\t|x"},
            // A brace on its own line below a control line.
            {"\tif (a)\n\t{|", "a<CR>x<Esc>", "\tif (a)\n\t{\n\t\t|x"},
            // A control keyword without a brace indents the next line only.
            {"\tif (a)|", "a<CR>x<Esc>", "\tif (a)\n\t\t|x"},
            {"\telse|", "a<CR>x<Esc>", "\telse\n\t\t|x"},
            {"\tfor (i = 0; i < n; i++)|", "a<CR>x<Esc>", "\tfor (i = 0; i < n; i++)\n\t\t|x"},
            {"\tif (a)\n\t\tb();|", "a<CR>x<Esc>", "\tif (a)\n\t\tb();\n\t|x"},
            {"\tif (a)\n\t\tif (b)\n\t\t\tc();|", "a<CR>x<Esc>", "\tif (a)\n\t\tif (b)\n\t\t\tc();\n\t|x"},
            // A statement on the same line as its if is finished.
            {"\tif (a) b();|", "a<CR>x<Esc>", "\tif (a) b();\n\t|x"},
            // A finished statement inside a block keeps the block's indent.
            {"{\n\ta();|", "a<CR>x<Esc>", "{\n\ta();\n\t|x"},
            // A closing brace takes the indent of the line that opened it.
            {"\tif (a) {\n\t\tb();\n\t}|", "a<CR>x<Esc>", "\tif (a) {\n\t\tb();\n\t}\n\t|x"},
            {"\tif (a)\n\t{\n\t\tb();\n\t}|", "a<CR>x<Esc>", "\tif (a)\n\t{\n\t\tb();\n\t}\n\t|x"},
            // "};" ends a class like a closing brace.
            {"class A {\n\tint a;\n};|", "a<CR>x<Esc>", "class A {\n\tint a;\n};\n|x"},
            // A call continued on the next line: its ')' leads back to the call's line.
            {"\tf(a,\n\t  b);|", "a<CR>x<Esc>", "\tf(a,\n\t  b);\n\t|x"},
            // An unfinished statement continues at its own indent.
            {"\tint a = b +|", "a<CR>x<Esc>", "\tint a = b +\n\t|x"},
            // Enter before a closing brace puts it under its opening line.
            {"\tif (a) {\n\t\tb();|}", "i<CR><Esc>", "\tif (a) {\n\t\tb();\n|\t}"},
            // Enter in the middle of a line uses the text before the caret.
            {"\tif (a) {|b();", "i<CR><Esc>", "\tif (a) {\n\t|\tb();"},
        },
        cppType);
}

TEST(ViIndent, PreprocessorLabelsAndCaseLinesAreSkipped)
{
    runViCases(
        {
            // Preprocessor lines between statements do not count.
            {"\tif (a) {\n#ifdef X|", "a<CR>x<Esc>", "\tif (a) {\n#ifdef X\n\t\t|x"},
            // A continued preprocessor line keeps its own indent.
            {"\t#define A \\|", "a<CR>x<Esc>", "\t#define A \\\n\t|x"},
            // A label line is passed over to the statement above.
            {"\tf() {\nend:|", "a<CR>x<Esc>", "\tf() {\nend:\n\t\t|x"},
            // A case label is passed over as well.
            {"\tswitch (a) {\n\tcase 1:|", "a<CR>x<Esc>", "\tswitch (a) {\n\tcase 1:\n\t\t|x"},
        },
        cppType);
}

TEST(ViIndent, OpenLineAboveAndBelow)
{
    runViCases(
        {
            {"\tif (a) {|", "ox<Esc>", "\tif (a) {\n\t\t|x"},
            {"\tif (a)|", "ox<Esc>", "\tif (a)\n\t\t|x"},
            {"\tb();|", "Ox<Esc>", "\t|x\n\tb();"},
            // O on a closing brace: the indent the line above gives below it.
            {"\tif (a) {\n\t\tb();\n\t|}", "Ox<Esc>", "\tif (a) {\n\t\tb();\n\t\t|x\n\t}"},
            // Without typing, the indent goes away again.
            {"\tif (a) {|", "o<Esc>", "\tif (a) {\n|"},
        },
        cppType);
}

TEST(ViIndent, TypedBracesColonsAndSharps)
{
    runViCases(
        {
            // '}' typed on a blank line goes under its '{' line.
            {"\tif (a) {\n\t\tb();\n\t\t|", "a}<Esc>", "\tif (a) {\n\t\tb();\n\t|}"},
            // Nested blocks: the innermost open '{' counts.
            {"f() {\n\tif (a) {\n\t}\n\t\t|", "a}<Esc>", "f() {\n\tif (a) {\n\t}\n|}"},
            // Braces inside strings and comments are not counted.
            {"f() {\n\ts = \"{\"; // {\n\t\t|", "a}<Esc>", "f() {\n\ts = \"{\"; // {\n|}"},
            // '{' on a blank line after a control line takes its indent.
            {"\tif (a)\n\t\t|", "a{<Esc>", "\tif (a)\n\t|{"},
            {"\t} else\n\t\t|", "a{<Esc>", "\t} else\n\t|{"},
            // A case label goes under the switch it belongs to,
            {"\tswitch (a) {\n\t\t\tcase 1|", "a:<Esc>", "\tswitch (a) {\n\tcase 1|:"},
            // skipping blocks closed in between.
            {"\tswitch (a) {\n\tcase 1:\n\t\tif (b) {\n\t\t}\n\t\t\tdefault|",
             "a:<Esc>",
             "\tswitch (a) {\n\tcase 1:\n\t\tif (b) {\n\t\t}\n\tdefault|:"},
            // An empty line, or one starting in column 0, ends the search.
            {"\tswitch (a) {\n\n\t\t\tcase 1|", "a:<Esc>", "\tswitch (a) {\n\n\t\t\tcase 1|:"},
            {"\tswitch (a) {\nint x;\n\t\t\tcase 1|", "a:<Esc>", "\tswitch (a) {\nint x;\n\t\t\tcase 1|:"},
            // A goto label loses its indent; the second colon of a
            // qualified name brings the code indent back.
            {"f() {\n\tfoo|", "a:<Esc>", "f() {\nfoo|:"},
            {"f() {\n\tstd|", "a::<Esc>", "f() {\n\tstd:|:"},
            // Preprocessor lines start in column 0.
            {"\t\t|", "a#<Esc>", "|#"},
        },
        cppType);
}

TEST(ViIndent, SoftTabsIndentWithSpaces)
{
    runViCases({{"  if (a) {|", "a<CR>x<Esc>", "  if (a) {\n    |x"}}, [](CViHarness &h) {
        cppType(h);
        h.typeSettings().bools[TB::softTab] = 1;
        h.typeSettings().ints[TI::tabWidth] = 4;
    });
}

TEST(ViIndent, OffMeansNoIndent)
{
    runViCases({{"\tif (a) {|", "a<CR>x<Esc>", "\tif (a) {\n|x"}}, [](CViHarness &h) {
        cppType(h);
        h.typeSettings().bools[TB::autoIndent] = 0;
    });
}

TEST(ViIndent, LineAfterAnOpeningTag)
{
    auto html = [](CViHarness &h) {
        CTypeSettings &ts = h.typeSettings();
        ts.ints[TI::tabWidth] = 4;
        ts.bools[TB::startTagAutoIndent] = 1;
        ts.bools[TB::autoIndent] = 1;
    };
    runViCases(
        {
            {"\t<div>|", "a<CR>x<Esc>", "\t<div>\n\t\t|x"},
            {"  <ul class=\"a\">|", "a<CR>x<Esc>", "  <ul class=\"a\">\n\t  |x"},
            // An end tag or an empty element is no opening tag.
            {"\t</div>|", "a<CR>x<Esc>", "\t</div>\n\t|x"},
            {"\t<br/>|", "a<CR>x<Esc>", "\t<br/>\n\t|x"},
        },
        html);
}

TEST(ViIndent, CountsRepeatTheIndentedLines)
{
    runViCases(
        {
            {"\tif (a) {|", "3ox<Esc>", "\tif (a) {\n\t\tx\n\t\tx\n\t\t|x"},
            // Each line's indent comes from the line above it, also where it
            // changes after the first lines and then stays.
            {"\tif (a)|", "6ox;<Esc>", "\tif (a)\n\t\tx;\n\tx;\n\tx;\n\tx;\n\tx;\n\tx|;"},
            {"\tif (a)|", "5Ox;<Esc>", "\tx;\n\tx;\n\tx;\n\tx;\n\tx|;\n\tif (a)"},
            {"\tif (a)|", "5oif (b)<Esc>",
             "\tif (a)\n\t\tif (b)\n\t\t\tif (b)\n\t\t\t\tif (b)\n\t\t\t\t\tif (b)\n\t\t\t\t\t\tif (b|)"},
            {"{|", "6ox;<CR>}<Esc>", "{\n\tx;\n}\nx;\n}\nx;\n}\nx;\n}\nx;\n}\nx;\n|}"},
        },
        cppType);
}

TEST(ViIndent, WrappedLinesIndentByTheirDocumentLine)
{
    CViHarness h;
    cppType(h);
    h.setText(QStringLiteral("\tif (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa && bbbbbbbbbbbbbbbbbbbbb) {|"));
    h.view().wrap(20);
    h.keys(viKeys("a<CR>x<Esc>"));
    EXPECT_EQ(h.text(), QStringLiteral("\tif (aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa && bbbbbbbbbbbbbbbbbbbbb) {\n\t\tx"));
}
