// The display tokenizer asks the colouring rules only at the units where one
// of them may begin: for every built-in type, lines of Japanese mixed with
// the type's comments, strings, numbers, links, tags and marks give the same
// tokens and states as a tokenizer that asks the rules at every character.

#include "test_displaytoken_support.h"

#include "engine/charwidth.h"
#include "settings/builtintypes.h"
#include "settings/unitset.h"

#include <gtest/gtest.h>

using namespace tokentest;

namespace {

// Lines read one after another, the states carried: each type meets its
// own comments and the others' (a rule starting right after a Japanese
// character, a block comment ended inside Japanese text, keywords in
// either case glued to Japanese, a '#' at the first column).
const char16_t *const kLines[] = {
    u"日本語のテキストが長く続く行です。句読点、かっこ（）も「含む」。",
    u"#先頭の記号で始まる行",
    u"　#全角空白の後の記号\t<タブの後>",
    u"日本語//行コメント\t続き",
    u"値は123で、次は0x1Fと3.14、日付2024/12/26、時刻12:30。",
    u"説明\"文字列の中の日本語\\\"と注意\"の後'一重'も",
    u"語return値;語if(語ECHO語Echo語echo)",
    u"開始/*ブロック注釈の中の日本語",
    u"続く日本語 http://ex.jp/パス も中*/後の日本語",
    u"参照http://example.jp/a?b=1&c=2、メールmailto:user@example.jpと素のuser@example.jp",
    u"タグ<b>太字</b>と<a href=\"x\">リンク</a>、実体&amp;と&lt;と&nbsp;と&quot;",
    u"<?php 語ECHO \"日本語\"; Echo 1; // 注釈 ?>の後<%= 値 %>",
    u"<script>var 変数 = 'x'; /* 注 */</script>後",
    u"日本語<!--HTML注釈の中-->後",
    u"=begin 日本語のブロック",
    u"=end",
    u"語; 日本語の行注釈;続き",
    u"語-- 日本語の行注釈",
    u"#if 0",
    u"無効な日本語\"文字列\"",
    u"#endif",
    u"[[ウィキリンク#見出し]]と{{シェルリンク}}、制御\x01文字\u0085と点字\u2801",
    u"全角　空白　　と半角 の混在、ａｂｃ１２３の全角英数",
    u"𠮷野家の𩸽（サロゲート対）と語_abc_123語_1と語_x",
    u"東京と東京都、TODO: todo ToDo ｔｏｄｏ、123円と4567円、注意と警告、電話012-3456、語abcとabc;末尾",
};

struct SLineTokens {
    std::vector<STok> tokens;
    uint16_t colorState = 0;
    uint8_t blockCommentRule = 0;
};

// The tokens of every line in ranges of `width` units (0: the whole line),
// the states carried from line to line.
std::vector<SLineTokens> tokenizeAll(CDisplayTokenizer &tk, int width)
{
    std::vector<SLineTokens> out;
    for (const char16_t *text : kLines) {
        const QString line = QString::fromUtf16(text);
        const char16_t *first = u16(line);
        const char16_t *last = first + line.size();
        const char16_t *pos = first;
        SLineTokens got;
        tk.beginLine();
        int guard = 0;
        while (pos < last && ++guard < 10000) {
            const char16_t *partEnd = width > 0 ? std::min(last, pos + width) : last;
            if (width > 0)
                tk.beginPart(tk.column - 1 + tk.columnBase);
            while (pos < partEnd && ++guard < 10000) {
                const char16_t *before = pos;
                const int columnBefore = tk.column + tk.columnBase;
                const SDisplayToken &t = tk.nextDisplayToken(first, pos, partEnd, last);
                // The column moves by the widths of the units read (an
                // entity by what it shows instead).
                if (t.kind != EDisplayTokenKind::Entity) {
                    int col = columnBefore;
                    for (const char16_t *u = before; u < pos; ++u)
                        col = *u == u'\t' ? tk.settings().nextTabStop(col) : col + (*u < 0x20 ? 1 : getCharWidth(*u));
                    EXPECT_EQ(tk.column + tk.columnBase, col)
                        << "line " << out.size() + 1 << " at " << int(before - first) << " in parts of " << width;
                }
                got.tokens.push_back(STok{QString::fromUtf16(t.text, t.length),
                                          t.kind,
                                          t.colour,
                                          t.bold != 0,
                                          tk.column + tk.columnBase,
                                          t.invert != 0,
                                          t.box != 0});
            }
        }
        tk.endLine();
        got.colorState = tk.colorState;
        got.blockCommentRule = tk.blockCommentRule;
        out.push_back(std::move(got));
    }
    return out;
}

QString dump(const std::vector<SLineTokens> &lines)
{
    QString out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += QStringLiteral("%1 | state=0x%2 rule=%3\n")
                   .arg(i + 1)
                   .arg(lines[i].colorState, 3, 16, QLatin1Char('0'))
                   .arg(lines[i].blockCommentRule);
        out += describe(lines[i].tokens);
        out += QStringLiteral("  colours:");
        for (const STok &t : lines[i].tokens)
            out += u' ' + colourText(t.colour);
        out += u'\n';
    }
    return out;
}

// Settings of a built-in type with the program's own keyword files.
std::unique_ptr<CTypeSettings> makeTypeWithProgramKeywords(const char *name)
{
    guiApp();
    CSettingsStore::instance().setProgramDir(QStringLiteral(ZN_SOURCE_DIR "/data"));
    auto ts = std::make_unique<CTypeSettings>(QString::fromLatin1(name), &globals());
    ts->setBuiltinDefaults();
    return ts;
}

QString tokensAsked(const CTypeRules &rules, bool everywhere, int width, bool entities)
{
    CDisplayTokenizer tk(rules);
    tk.showEntities = entities;
    if (everywhere)
        tk.askRulesEverywhere();
    return dump(tokenizeAll(tk, width));
}

}  // namespace

TEST(DisplayTokenStarts, EveryBuiltinTypeGivesTheTokensOfAskingEverywhere)
{
    struct SVariant {
        const char *name;
        bool allMarks;  // switchOnEveryMark
    } variants[] = {{"as built", false}, {"every mark on", true}};
    int typesSeen = 0;
    for (const SBuiltinType &type : builtinTypes()) {
        ++typesSeen;
        for (const SVariant &v : variants) {
            auto ts = makeTypeWithProgramKeywords(type.name);
            if (v.allMarks)
                switchOnEveryMark(*ts);
            for (int width : {0, 5}) {
                const QString oracle = tokensAsked(*ts, true, width, v.allMarks);
                const QString got = tokensAsked(*ts, false, width, v.allMarks);
                EXPECT_EQ(got.toStdString(), oracle.toStdString())
                    << type.name << ", " << v.name << ", parts of " << width;
            }
        }
    }
    EXPECT_GT(typesSeen, 5);
}

// Rules added by the user: keywords and comments that begin with Japanese
// characters, ignore-case rules, a line comment at a column, and a regular
// expression (whose first unit nobody knows) are still found everywhere.
TEST(DisplayTokenStarts, UserRulesStartingWithJapaneseAreStillFound)
{
    struct SCase {
        const char *what;
        QStringList rules[3];
        const char16_t *line;
        const char16_t *coloured;  // a token of that text must be a highlight or comment
    } cases[] = {
        {"keyword file", {{"#ff0000,f,keyword/japanese.txt"}, {}, {}}, u"大阪と東京都の注意点", u"東京都注意"},
        {"keyword after ASCII", {{"#ff0000,f,keyword/japanese.txt"}, {}, {}}, u"abc注意def", u"注意"},
        {"keyword in a string", {{"#ff0000,fq,keyword/japanese.txt"}, {}, {}}, u"前\"大阪の東京都\"後", u"東京都"},
        {"regular expression", {{"#00ff00,,横浜[市区]"}, {}, {}}, u"神奈川県横浜市の日本語", u"横浜市"},
        {"line comment", {{}, {"#0000ff,,※"}, {}}, u"本文※注釈の日本語", u"※注釈の日本語"},
        {"line comment at column 5", {{}, {"#0000ff,5,※"}, {}}, u"ab日※注釈", u"※注釈"},
        {"block comment", {{}, {}, {"#0000ff,【,】"}}, u"本文【注釈】後", u"【注釈】"},
        {"ignore-case block comment", {{}, {}, {"#0000ff,i,rem<,>"}}, u"語REM<注釈>後", u"REM<注釈>"},
    };
    for (const SCase &c : cases) {
        auto ts = makeType("TEXT");
        for (int k = 0; k < 3; ++k)
            ts->setItemList(k, c.rules[k]);
        const QString line = QString::fromUtf16(c.line);
        CDisplayTokenizer oracle(*ts);
        oracle.askRulesEverywhere();
        CDisplayTokenizer tk(*ts);
        oracle.beginLine();
        tk.beginLine();
        const auto want = tokensOf(oracle, line);
        const auto got = tokensOf(tk, line);
        EXPECT_EQ(describe(got).toStdString(), describe(want).toStdString()) << c.what;
        QString colouredText;
        for (const STok &t : got) {
            if (t.kind == EDisplayTokenKind::Highlight || t.kind == EDisplayTokenKind::Comment)
                colouredText += t.text;
        }
        EXPECT_EQ(colouredText, QString::fromUtf16(c.coloured)) << c.what;
    }
}

// Regular expressions give the units their matches begin with as the search
// engine knows them; the tokens stay those of asking everywhere.
TEST(DisplayTokenStarts, RegularExpressionRulesGiveTheTokensOfAskingEverywhere)
{
    struct SCase {
        int list;
        const char *rule;
    } cases[] = {
        {0, "#ff0000,,東京都?"},
        {0, "#ff0000,i,todo"},
        {0, "#ff0000,i,ｔｏｄｏ"},
        {0, "#ff0000,,[0-9]+円"},
        {0, "#ff0000,,(注意|警告)"},
        {0, "#ff0000,,\\d{3}-\\d{4}"},
        {0, "#ff0000,,[ぁ-ん]+"},
        {0, "#ff0000,,.語"},
        {0, "#ff0000,,a?語"},
        {0, "#ff0000,,x*"},
        {0, "#ff0000,,^[#＃].*"},
        {0, "#ff0000,,(?<=語)abc"},
        {0, "#ff0000,,abc(?=と)"},
        {0, "#ff0000,,\\bToDo\\b"},
        {1, "#008000,r,;.*$"},
        {1, "#008000,r,^\\s*//"},
        {1, "#008000,r,警告"},
    };
    for (const SCase &c : cases) {
        auto ts = makeType("TEXT");
        switchOnEveryMark(*ts);
        for (int k = 0; k < 3; ++k)
            ts->setItemList(k, k == c.list ? QStringList{QString::fromUtf8(c.rule)} : QStringList{});
        for (int width : {0, 5}) {
            const QString oracle = tokensAsked(*ts, true, width, true);
            const QString got = tokensAsked(*ts, false, width, true);
            EXPECT_EQ(got.toStdString(), oracle.toStdString()) << c.rule << ", parts of " << width;
        }
    }
}

TEST(DisplayTokenStarts, RuleFirstUnits)
{
    struct SCase {
        int list;
        const char *rule;
        const char16_t *starts;     // units the set must hold
        const char16_t *notStarts;  // units it must not hold
    } cases[] = {
        {0, "#ff0000,f,keyword/cpp.txt", u"ir", u"日"},
        {0, "#ff0000,fi,keyword/php.txt", u"eE", u"日"},
        {0, "#ff0000,f,keyword/japanese.txt", u"東注", u"/a"},
        {0, "#ff0000,,東京", u"東", u"日a\u3042"},
        {0, "#ff0000,i,todo", u"tT", u"oO日"},
        {0, "#ff0000,,(注意|警告)[!！]?", u"注警", u"意!日"},
        {0, "#ff0000,,x*", u"x日a", u""},  // may match nothing: every unit
        {0, "#ff0000,,a?語", u"a語", u"日b"},
        {1, "#008000,1,#", u"#", u"日/"},
        {1, "#008000,i,rem", u"rR", u"eE"},
        {1, "#008000,r,^;", u";", u"日a"},
        {1, "#008000,r,^\\s*;", u"; \t", u"日a"},
        {2, "#008000,/*,*/", u"/*", u"日"},
        {2, "#008000,i,begin,END", u"bBeE", u"nN"},
    };
    for (const SCase &c : cases) {
        auto ts = makeType("TEXT");
        for (int k = 0; k < 3; ++k)
            ts->setItemList(k, k == c.list ? QStringList{QString::fromUtf8(c.rule)} : QStringList{});
        CUnitSet set;
        ts->addRuleStarts(set);
        for (const char16_t *p = c.starts; *p; ++p)
            EXPECT_TRUE(set.contains(*p)) << c.rule << " " << int(*p);
        for (const char16_t *p = c.notStarts; *p; ++p)
            EXPECT_FALSE(set.contains(*p)) << c.rule << " " << int(*p);
    }
}
