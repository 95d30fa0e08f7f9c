// Abbreviations: the file's lines and the expansion command.

#include "engine/charcode.h"
#include "outline/tests/completionfake.h"

#include <gtest/gtest.h>

TEST(Abbreviations, FileLines)
{
    struct SCase {
        const char *line;
        const char *result;  // "key=expansion" or "-"
    } cases[] = {
        {"teh the", "teh=the"},
        {"adn  \t and more  ", "adn=and more"},
        // A tab belongs to the key, which ends at the first space.
        {"k\tv text", "k\tv=text"},
        {"lonely", "-"},
        {"nothing   ", "-"},
        {" indented x", "-"},
        {"\tindented x", "-"},
        {"", "-"},
        {"cr a\rb", "cr=a\rb"},
        {"esc \x1b"
         "dd",
         "esc=\x1b"
         "dd"},
    };
    for (const SCase &c : cases) {
        QString key, expansion;
        const bool ok = CTypeSettings::parseAbbreviationLine(QString::fromLatin1(c.line), key, expansion);
        EXPECT_EQ(ok ? key + u'=' + expansion : QStringLiteral("-"), QString::fromLatin1(c.result)) << c.line;
    }
}

TEST(Abbreviations, Expansion)
{
    struct SCase {
        const char *text;
        const char *after;
        const char *keys;
    } cases[] = {
        {"say teh|", "say the|", ""},
        {"say teh| now", "say the| now", ""},
        // A carriage return is the document's line break.
        {"br|", "line1\r\nline2|", ""},
        // An empty text part: only the keys go to the vi engine.
        {"del|",
         "del|",
         "\x1b"
         "dd"},
        {"both|", "x|", "\x1bu"},
        // The caret inside a word, or nothing before it: nothing happens.
        {"te|h", "te|h", ""},
        {"|teh", "|teh", ""},
        {"unknown|", "unknown|", ""},
        // The type's table wins over the global one.
        {"g|", "type|", ""},
        {"only|", "global|", ""},
    };
    for (const SCase &c : cases) {
        CFakeCompletionView v;
        v.ts.abbrevMap = {{QStringLiteral("teh"), QStringLiteral("the")},
                          {QStringLiteral("br"), QStringLiteral("line1\rline2")},
                          {QStringLiteral("del"),
                           QStringLiteral("\x1b"
                                          "dd")},
                          {QStringLiteral("both"), QStringLiteral("x\x1bu")},
                          {QStringLiteral("g"), QStringLiteral("type")}};
        v.globalSettings.setAbbreviation(QStringLiteral("g"), QStringLiteral("global"));
        v.globalSettings.setAbbreviation(QStringLiteral("only"), QStringLiteral("global"));
        v.setText(QString::fromLatin1(c.text));
        // A document with CR LF line ends.
        if (QByteArray(c.text) == "br|") {
            v.setText(QStringLiteral("x\r\nbr|"));
            v.eng->setNewlineCode(NewlineCrLf);
            expandAbbreviation(v);
            EXPECT_EQ(v.markedText(), QStringLiteral("x\r\nline1\r\nline2|"));
            v.setText(QStringLiteral("br|"));
            v.eng->setNewlineCode(NewlineLf);
            expandAbbreviation(v);
            EXPECT_EQ(v.markedText(), QStringLiteral("line1\nline2|"));
            continue;
        }
        expandAbbreviation(v);
        EXPECT_EQ(v.markedText(), QString::fromLatin1(c.after)) << c.text;
        EXPECT_EQ(v.sentKeys, QString::fromLatin1(c.keys)) << c.text;
    }
    // A selection is the key.
    CFakeCompletionView v;
    v.ts.abbrevMap = {{QStringLiteral("a b"), QStringLiteral("AB")}};
    v.setText(QStringLiteral("x a b y|"));
    v.hasSelection = true;
    v.selFrom = STextPos(1, 2);
    v.selTo = STextPos(1, 5);
    EXPECT_TRUE(expandAbbreviation(v));
    EXPECT_EQ(v.markedText(), QStringLiteral("x AB| y"));
    EXPECT_EQ(v.undoGroupsClosed, 1);
}
