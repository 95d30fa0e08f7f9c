// The rows of the built-in file types.

#include "settings/builtintypes.h"

#include "settings/typeindex.h"

namespace {

using P = EBuiltinOutlineParser;

// The first value follows the depth of the numbering: *1.1* has 2, *1.1.1* has 3. The second goes
// with the form of the text: 1 with a single mark, 2 with a starred number form, and 3, in the
// HTML and RUBY tables, with a regular expression.
const SBuiltinHeading kCommonHeadings[] = {
    {1, 1, u"■", u""},
    {1, 2, u"*1+", u""},
    {1, 2, u"*1.", u""},
    {2, 1, u"●", u""},
    {2, 2, u"*1.1*", u""},
    {3, 1, u"○", u""},
    {3, 2, u"*1.1.1*", u""},
    {4, 2, u"*1.1.1.1*", u""},
    {5, 1, u"・", u""},
};

// Texts shared by several types.
constexpr const char16_t *kCBlockIndent = u"do,else,for,if,switch,while";
// Two files in one text, separated by a comma; HTML and JS both use it.
constexpr const char16_t *kScriptArgs = u"arg/PHP.txt,arg/JavaScript.txt";
// A whole row rather than just a text: TXT places it among its own rows, and the types that use
// kCellTexts get it from there, so a change reaches all of them.
constexpr SBuiltinText kCellHeader = {TS::CSVHeaderStartChar, u"#"};

// ---- CPP ----
const SBuiltinSwitch kCppSwitches[] = {
    {TB::useOutlineParser, true},
    {TB::outlineAnalizeAtOpen, true},
    {TB::autoIndentCase, true},
    {TB::outlineSortItems, true},
    {TB::swapParenEffective, true},
    {TB::swapSmclnEffective, true},
    {TB::outlineSortNoCase, true},
    {TB::autoIndentLabel, true},
    {TB::autoIndentSharp, true},
    {TB::ifCmntoutColor, true},
};
// shortTextSel1 + 8 is a key reached by counting, so renumbering the keys after shortTextSel1
// would move this text to another one. The \r is part of the text on both sides of the comma.
const SBuiltinText kCppTexts[] = {
    {TS::indentWords, kCBlockIndent},
    {TS::shortTextSel1 + 8, u"#if 0\r,#endif\r"},
    {TS::shortTextSel10, u"/*,*/"},
    {TS::outlineDLL, u"parseCpp.dll"},
    {TS::funcArgsFile, u"arg/C.txt"},
    {TS::fnameCmpExt, u"h"},
};
// In these rule tables 0 goes with a keyword file, 1 with a single mark and 2 with an opening and
// a closing mark.
const SBuiltinRule kCppRules[] = {
    {0, u"#0000ff,f,keyword/cpp.txt"},
    {1, u"#008000,,//"},
    {2, u"#008000,/*,*/"},
};

// ---- JAVA ----
const SBuiltinSwitch kJavaSwitches[] = {
    {TB::useOutlineParser, true},
    {TB::outlineAnalizeAtOpen, true},
    {TB::autoIndentCase, true},
    {TB::outlineSortItems, true},
    {TB::swapParenEffective, true},
    {TB::swapSmclnEffective, true},
    {TB::outlineSortNoCase, true},
};
const SBuiltinText kJavaTexts[] = {
    {TS::indentWords, kCBlockIndent},
    {TS::outlineDLL, u"parseJava.dll"},
};
const SBuiltinRule kJavaRules[] = {
    {0, u"#0000ff,f,keyword/java.txt"},
    {1, u"#008000,,//"},
    {2, u"#008000,/*,*/"},
};

// ---- HTML ----
const SBuiltinSwitch kHtmlSwitches[] = {
    {TB::htmlTag, true},
    {TB::openBrowser, true},
    {TB::embededTag, true},
    {TB::dollarPrefixWord, true},
    {TB::HTMZenCoding, true},
};
const SBuiltinText kHtmlTexts[] = {
    {TS::ignoreTagList, u"br,hr"},
    {TS::outlineDLL, u"parsePHP.dll"},
    {TS::funcArgsFile, kScriptArgs},
    {TS::tagHelpFile, u"arg/HTML.txt"},
    {TS::cssHelpFile, u"arg/CSS.txt"},
};
// The number 2 occurs twice, so it can't serve as a key for a single row. The blank before each
// opening mark is part of the string.
const SBuiltinRule kHtmlRules[] = {
    {0, u"#0000ff,fi?,keyword/php.txt"},
    {1, u"#008000,?,//"},
    {2, u"#008000,?, /*,*/"},
    {2, u"#008000,n, <!--,-->"},
};
// "<h1>Intro</h1>" at the start of a line gives "Intro" through \\1. The tag is matched literally,
// so one with attributes doesn't fit the pattern.
const SBuiltinHeading kHtmlHeadings[] = {
    {1, 3, u"^<h1>(.+)</h1>", u"\\1"},
    {2, 3, u"^<h2>(.+)</h2>", u"\\1"},
    {3, 3, u"^<h3>(.+)</h3>", u"\\1"},
};

// ---- JS and CSS ----
const SBuiltinText kJsTexts[] = {
    {TS::ignoreTagList, u"br,hr"},
    {TS::outlineDLL, u"parsePHP.dll"},
    {TS::funcArgsFile, kScriptArgs},
};
// Shares the parser with HTML and JS, but takes the CSS help file where JS takes the argument
// files.
const SBuiltinText kCssTexts[] = {
    {TS::ignoreTagList, u"br,hr"},
    {TS::outlineDLL, u"parsePHP.dll"},
    {TS::cssHelpFile, u"arg/CSS.txt"},
};

// ---- XML ----
const SBuiltinSwitch kXmlSwitches[] = {
    {TB::htmlTag, true},
    {TB::openBrowser, true},
    {TB::embededTag, true},
    {TB::dollarPrefixWord, true},
    {TB::HTMZenCoding, true},
    {TB::startTagAutoIndent, true},
    {TB::endTagAutoIndent, true},
    {TB::followEncoding, true},
    {TB::autoEndTag, true},
    {TB::highlightBalancedTag, true},
    {TB::dabbrevFileNameInDQ, true},
};
const SBuiltinText kXmlTexts[] = {
    {TS::outlineDLL, u"parseXML.dll"},
};
const SBuiltinRule kXmlRules[] = {
    {2, u"#008000,n, <!--,-->"},
};

// ---- RUBY ----
const SBuiltinText kRubyTexts[] = {
    {TS::indentWords, u"case,def,else,elseif,for,if,loop,switch,unless,until,while"},
    {TS::shortTextSel10, u"=begin\r,=end"},
    {TS::outlineDLL, u"parseRuby.dll"},
};
const SBuiltinRule kRubyRules[] = {
    {0, u"#0000ff,f,keyword/ruby.txt"},
    {1, u"#008000,0,#"},
    {2, u"#008000,?, =begin,=end"},
};
// A class must start the line, while a def may be indented. The indentation stays outside the
// group, so "  def run" gives "def run".
const SBuiltinHeading kRubyHeadings[] = {
    {2, 3, u"^(class\\s.+)", u"\\1"},
    {3, 3, u"^\\s*(def\\s.+)", u"\\1"},
};

// ---- ZNS ----
const SBuiltinSwitch kScriptSwitches[] = {
    {TB::autoIndentCase, true},
    {TB::outlineSortItems, true},
    {TB::swapParenEffective, true},
    {TB::swapSmclnEffective, true},
    {TB::outlineSortNoCase, true},
};
const SBuiltinText kScriptTexts[] = {
    {TS::outlineDLL, u"parseZNS.dll"},
    {TS::funcArgsFile, u"arg/ZunoScript.txt"},
};

// ---- TXT ----
const SBuiltinSwitch kTextSwitches[] = {
    {TB::kinsoku, true},
};
// The days of the week from Sunday on, separated by semicolons, where the indent words and
// extensions use commas.
const SBuiltinText kTextTexts[] = {
    {TS::keywordList, u"日曜;月曜;火曜;水曜;木曜;金曜;土曜"},
    kCellHeader,
};
const SBuiltinRule kTextRules[] = {
    {1, u"#008000,1,#"},
};

// ---- the cell types, the output and the others ----
const SBuiltinText kCellTexts[] = {
    kCellHeader,
};
// The one switch in these tables that is set to false; a row states its value, so it can turn
// something off as well as on.
const SBuiltinSwitch kOutputSwitches[] = {
    {TB::number, false},
};

// Default must stay last, because builtinTypeOrDefault takes the last row. A {} stands where a
// type has no table of that kind. CSV, TSV and DSV share their texts; TSV and DSV differ from the
// other rows in the number after them, 1 and 2 instead of -1.
const SBuiltinType kTypes[] = {
    {"CPP", u"cpp,cc,c,h,hpp", true, kCppSwitches, kCppTexts, -1, kCppRules, {}, P::Cpp},
    {"JAVA", u"java", true, kJavaSwitches, kJavaTexts, -1, kJavaRules, {}, P::Java},
    {"HTML", u"html,htm,php", true, kHtmlSwitches, kHtmlTexts, -1, kHtmlRules, kHtmlHeadings, P::None},
    {"JS", u"js", false, {}, kJsTexts, -1, {}, {}, P::None},
    {"CSS", u"css", false, {}, kCssTexts, -1, {}, {}, P::None},
    {"XML", u"xml", true, kXmlSwitches, kXmlTexts, -1, kXmlRules, {}, P::None},
    {"RUBY", u"rb", true, {}, kRubyTexts, -1, kRubyRules, kRubyHeadings, P::None},
    {"ZNS", u"zns", true, kScriptSwitches, kScriptTexts, -1, {}, {}, P::Script},
    {"TXT", u"txt", true, kTextSwitches, kTextTexts, -1, kTextRules, {}, P::None},
    {"CSV", u"csv", true, {}, kCellTexts, -1, {}, {}, P::None},
    {"TSV", u"tsv", true, {}, kCellTexts, 1, {}, {}, P::None},
    {"DSV", u"dsv", true, {}, kCellTexts, 2, {}, {}, P::None},
    // The project files: only their extension is built in.
    {"PRJ", u"prj", false, {}, kCellTexts, -1, {}, {}, P::None},
    {"OUTPUT", u"output", true, kOutputSwitches, kCellTexts, -1, {}, {}, P::None},
    {"Default", nullptr, false, {}, kCellTexts, -1, {}, {}, P::None},
};

}  // namespace

// A view of the static table, in table order and with Default at the end; nothing is copied and
// the caller owns nothing.
std::span<const SBuiltinType> builtinTypes()
{
    return kTypes;
}

// Compares without regard to case, so "cpp" finds CPP. It looks at type names, not extensions:
// "rb" gives null, "ruby" a row. The pointer leads into the static table and stays valid.
const SBuiltinType *findBuiltinType(const QString &name)
{
    for (const SBuiltinType &t : kTypes) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Unknown and empty names both end at the last row, so the caller gets a row in every case.
const SBuiltinType &builtinTypeOrDefault(const QString &name)
{
    const SBuiltinType *t = findBuiltinType(name);
    return t ? *t : kTypes[std::size(kTypes) - 1];
}

std::span<const SBuiltinHeading> commonHeadings()
{
    return kCommonHeadings;
}

// Builds "cpp,cc,c,h,hpp=CPP;java=JAVA;..." in table order, ending with "output=OUTPUT".
QString builtinTypeMapText()
{
    QString text;
    for (const SBuiltinType &t : kTypes) {
        // Default has no extensions and so gets no entry.
        if (!t.extensions)
            continue;
        // The separator goes before each entry but the first, so the text neither starts nor ends
        // with one.
        if (!text.isEmpty())
            text += u';';
        text += QString::fromUtf16(t.extensions) + u'=' + QLatin1String(t.name);
    }
    return text;
}
