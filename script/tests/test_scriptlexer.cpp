// The lexer: token codes, numbers and digit commas, escapes, $-variables,
// __LINE__ and #include.

#include "script/scriptlexer.h"
#include "script_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace scripttest;

namespace {
// Checks the lexer in two ways: directly, by collecting token codes from a text, and through whole
// scripts whose printed output shows the values the tokens carried. The collecting helper reads
// lexer.token before its first nextToken call, because initFromText already leaves the first token
// there. Includes and file decoding are tested with real files in a temporary folder, run by a
// runner created from a path.
QList<int> tokens(const QString &text, bool commas = true)
{
    installTestHost();
    CScriptLexer lexer;
    lexer.initFromText(text.constData(), text.constData() + text.size(), commas);
    QList<int> out;
    // An error or the end of the text stops the loop without being recorded, so "a # b" yields one
    // name and "$ x" an empty list. The limit of 100 ends the loop even if the lexer stops
    // advancing.
    for (int k = 0; k < 100 && lexer.token != TK_ERROR && lexer.token != TK_NONE; ++k) {
        out.append(lexer.token);
        lexer.nextToken();
    }
    return out;
}
}  // namespace

TEST(ScriptLexer, TokenTable)
{
    // Operators take the longest match: ">>>=" is one token, not ">>>" and "=". Keywords depend on
    // case: "array" has a code of its own, while "Array" is a plain name.
    const struct {
        const char *text;
        QList<int> codes;
    } cases[] = {
        {"x>>1", {TK_NAME, TK_SHR, TK_INT}},
        {"x >> 1", {TK_NAME, TK_SHR, TK_INT}},
        {"x>>=1", {TK_NAME, TK_SHR_ASSIGN, TK_INT}},
        {"a>>>=b>>>c", {TK_NAME, TK_USHR_ASSIGN, TK_NAME, TK_USHR, TK_NAME}},
        {"<<= << <= < == =~ = != ! && &= & || |= | ++ += + -- -= - *= * %= % ^= ^",
         {TK_SHL_ASSIGN, TK_SHL,  TK_LE,         TK_LT,         TK_EQ,         TK_MATCH,      TK_ASSIGN,
          TK_NE,         TK_NOT,  TK_ANDAND,     TK_AND_ASSIGN, TK_AMP,        TK_OROR,       TK_OR_ASSIGN,
          TK_BAR,        TK_INC,  TK_ADD_ASSIGN, TK_PLUS,       TK_DEC,        TK_SUB_ASSIGN, TK_MINUS,
          TK_MUL_ASSIGN, TK_STAR, TK_MOD_ASSIGN, TK_PERCENT,    TK_XOR_ASSIGN, TK_CARET}},
        {"{}()[]~?:,;.",
         {TK_LBRACE,
          TK_RBRACE,
          TK_LPAREN,
          TK_RPAREN,
          TK_LBRACKET,
          TK_RBRACKET,
          TK_TILDE,
          TK_QUESTION,
          TK_COLON,
          TK_COMMA,
          TK_SEMICOLON,
          TK_DOT}},
        {"array break class continue else extends for function if in new return stop this var while with",
         {200, 201, 215, 202, 203, 216, 204, 205, 206, 207, 208, 209, 214, 210, 211, 212, 213}},
        {"1e3 10 4294967296 0x1f 1.5 .5", {TK_REAL, TK_INT, TK_REAL, TK_INT, TK_REAL, TK_REAL}},
        {"'a' \"b\" $x $& TRANS_UTF8_SJIS Array", {TK_STRING, TK_STRING, TK_DOLLAR, TK_DOLLAR, TK_INT, TK_NAME}},
        {"a # b", {TK_NAME}},
        {"$ x", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(QString::fromUtf8(c.text)), c.codes) << c.text;
}

TEST(ScriptLexer, NumbersAndDigitCommas)
{
    // A comma joins digits when a group of exactly three follows, so 1,234 is one number but
    // 1,2345 is two arguments. Since print(1, 234) writes the same "1234", the array rows tell the
    // cases apart by length: [1,234] has one element with digit commas on and two with them off.
    struct {
        const char *text;
        bool commas;
        const char *expected;
    } cases[] = {
        {"print(1,234);", true, "1234"},
        {"print(1, 234);", true, "1234"},  // two arguments, printed together
        {"print(1,234,567 + 1);", true, "1234568"},
        {"print(1,234.5);", true, "1234.5"},
        {"print(1,2345);", true, "12345"},  // 1 then 2345
        {"var a = [1,234]; print(a.length);", true, "1"},
        {"var a = [1,234]; print(a.length);", false, "2"},
        {"print(0x1f, ' ', 0X1F, ' ', 0x, ' ', 1e3, ' ', 4294967296);", true, "31 31 0 1000 4.29497e+09"},
        {"print(TRANS_TAB_SPACE, TRANS_UTF8_SJIS);", true, "023"},
        {"print('a\\x41b', '\\q', '\\0', 'x\\ty');", true, "aAbq0x\ty"},
        {"print('\\x4', '|', \"it's\", '|', 'say \"hi\"');", true, "x4|it's|say \"hi\""},
        {"print($1);", true, "(null)"},
        {"print(__LINE__);\n\nprint(__LINE__);", true, "13"},
        {"print(__FILE__);", true, "test.zns"},
        {"/* a\ncomment */ print(__LINE__); // tail\nprint(2);", true, "22"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runOutput(QString::fromUtf8(c.text), c.commas).toStdString(), std::string(c.expected)) << c.text;
}

TEST(ScriptLexer, IncludeFilesAndTheirMessages)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before a runner opens
    // it.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("lib.zns"), "function twice(x) { return x * 2; }");
    write(QStringLiteral("main.zns"),
          "#include \"lib.zns\"\n#include \"none.zns\"\n#include <main.zns>\nprint(twice(21), __LINE__);\n");
    installTestHost();
    scriptOutputQueue.clear();
    const QString mainPath = dir.filePath(QStringLiteral("main.zns"));
    std::unique_ptr<CScriptRunner> runner(createScriptRunner(nullptr, mainPath, 0, 0, 0, 0, 0, true));
    // The missing and the recursive include are reported in the output but do not count as errors,
    // so the program still runs.
    EXPECT_EQ(runner->errorCount, 0);
    runner->run(false);
    const QString out = scriptOutputQueue.takeAll();
    EXPECT_TRUE(out.contains(QStringLiteral("\"main.zns\" が再帰的にインクルードされています。"))) << out.toStdString();
    // The 2 is the line of the failing #include within main.zns.
    EXPECT_TRUE(out.contains(QStringLiteral("%1(2): \"none.zns\" がオープンできませんでした。").arg(mainPath)))
        << out.toStdString();
    // twice(21) prints 42 and __LINE__ prints 4: lines of the included file do not shift the count
    // of main.zns. Only the end is compared because the include messages come earlier.
    EXPECT_TRUE(out.endsWith(QStringLiteral("424"))) << out.toStdString();

    // A file in Shift_JIS is decoded by its detected code.
    write(QStringLiteral("sjis.zns"), QByteArray("print('\x93\xfa\x96\x7b\x8c\xea');\n"));
    scriptOutputQueue.clear();
    std::unique_ptr<CScriptRunner> sjis(
        createScriptRunner(nullptr, dir.filePath(QStringLiteral("sjis.zns")), 0, 0, 0, 0, 0, true));
    sjis->run(false);
    // Each character takes two bytes in Shift_JIS, and the second byte of the middle one, 0x7b,
    // equals an ASCII "{", so decoding has to come before lexing.
    EXPECT_EQ(scriptOutputQueue.takeAll(), QStringLiteral("日本語"));

    // A missing file: a message box and an empty program that ends normally.
    CFakeScriptHost &host = installTestHost();
    host.messages.clear();
    const QString missing = dir.filePath(QStringLiteral("missing.zns"));
    std::unique_ptr<CScriptRunner> none(createScriptRunner(nullptr, missing, 0, 0, 0, 0, 0, true));
    EXPECT_EQ(none->errorCount, 0);
    none->run(false);
    EXPECT_EQ(none->lastStatus(), 0);
    // Compares the whole list, so a second message would fail the test too.
    EXPECT_EQ(host.messageList(), QStringList{QStringLiteral("'%1' がオープンできません。").arg(missing)});
}
