#pragma once
// CScriptLexer: script source to tokens.
//
// Reads a script file (bytes decoded by their detected character code), a
// document's text handed over as a string, or a range of text (one
// expression). Counts lines, skips white space and comments, follows
// #include lines (files found beside the current file or in the include
// folder; missing and recursive includes print their message and are
// skipped), knows keywords and the TRANS_* constants, and declares
// $-variables as it meets them. Never reads past the end of its text.

#include <QString>
#include <cstdint>
#include <vector>

enum EScriptToken : uint8_t {
    TK_NONE = 0,
    TK_INT = 1,
    TK_REAL = 2,
    TK_STRING = 3,
    TK_NAME = 4,
    TK_DOLLAR = 12,
    TK_ERROR = 99,
    TK_LBRACE = 100,
    TK_RBRACE = 101,
    TK_LPAREN = 102,
    TK_RPAREN = 103,
    TK_LBRACKET = 104,
    TK_RBRACKET = 105,
    TK_NOT = 106,
    TK_TILDE = 107,
    TK_INC = 108,
    TK_DEC = 110,
    TK_MINUS = 112,
    TK_PLUS = 114,
    TK_STAR = 116,
    TK_SLASH = 117,
    TK_PERCENT = 118,
    TK_SHL = 119,
    TK_SHR = 120,
    TK_USHR = 121,
    TK_LT = 122,
    TK_LE = 123,
    TK_GT = 124,
    TK_GE = 125,
    TK_EQ = 126,
    TK_NE = 127,
    TK_AMP = 128,
    TK_CARET = 129,
    TK_BAR = 130,
    TK_ANDAND = 131,
    TK_OROR = 132,
    TK_QUESTION = 133,
    TK_COLON = 134,
    TK_ASSIGN = 135,
    TK_ADD_ASSIGN = 136,
    TK_SUB_ASSIGN = 137,
    TK_MUL_ASSIGN = 138,
    TK_DIV_ASSIGN = 139,
    TK_MOD_ASSIGN = 140,
    TK_SHL_ASSIGN = 141,
    TK_SHR_ASSIGN = 142,
    TK_USHR_ASSIGN = 143,
    TK_AND_ASSIGN = 144,
    TK_XOR_ASSIGN = 145,
    TK_OR_ASSIGN = 146,
    TK_COMMA = 147,
    TK_SEMICOLON = 148,
    TK_DOT = 149,
    TK_MATCH = 150,
    KW_ARRAY = 200,
    KW_BREAK = 201,
    KW_CONTINUE = 202,
    KW_ELSE = 203,
    KW_FOR = 204,
    KW_FUNCTION = 205,
    KW_IF = 206,
    KW_IN = 207,
    KW_NEW = 208,
    KW_RETURN = 209,
    KW_THIS = 210,
    KW_VAR = 211,
    KW_WHILE = 212,
    KW_WITH = 213,
    KW_STOP = 214,
    KW_CLASS = 215,
    KW_EXTENDS = 216,
};

class CScriptLexer {
public:
    static constexpr int kMaxTokenText = 1024;

    // A script file (text null: read and decode the file) or a document's
    // text of unitCount units.
    CScriptLexer(const QString *text, int unitCount, const QString &fileName, bool allowDigitCommas);
    // A range of text: one expression.
    CScriptLexer();
    void initFromText(const QChar *first, const QChar *last, bool allowDigitCommas);

    uint8_t nextToken();
    // The line of the current token while the main text is read or a
    // function is compiled, else 0.
    int nodeLine() const { return (m_tokenDepth < 0 || inFunction) ? m_tokenLine : 0; }
    bool isLabel() const;
    bool readRegexpLiteral();

    uint8_t token = TK_NONE;
    bool allowDigitCommas = true;
    bool dollarAllowed = true;
    bool inFunction = false;
    int intValue = 0;
    double realValue = 0;
    QString tokenText;
    QString regexpFlags;

    int line() const { return cur().line; }
    const QString &fileName() const { return cur().fileName; }
    bool hasFile() const { return m_hasFile; }
    // The current source line from its start to the first line end, and the
    // distance of the next position from the line start.
    QString currentLineText() const;
    int caretColumn() const;
    int errorLine() const;
    // Tokens read so far (the parser's progress check).
    int tokenCount = 0;

private:
    struct SSource {
        QString text;
        int pos = 0;  // the unit after the lookahead
        int lineStart = 0;
        int line = 0;
        QString fileName;
    };
    SSource &cur() { return m_sources.back(); }
    const SSource &cur() const { return m_sources.back(); }
    char16_t peekAt(int offset) const;  // unit at pos + offset (0xFFFF beyond)
    void advance();                     // lookahead = next unit
    void skipWhiteSpace();
    bool atLineEnd();
    void handleLineEnd();
    bool tryInclude();
    uint8_t readNumber();
    uint8_t readString(char16_t quote);
    uint8_t readName();
    uint8_t readDollar();
    uint8_t readOperator();

    std::vector<SSource> m_sources;
    int m_depth = -1;  // -1 while the main text is read
    char16_t m_look = 0xFFFF;
    bool m_hasFile = false;
    bool m_rangeMode = false;
    int m_tokenStart = 0;  // where the current token began in its text
    int m_tokenLine = 0;
    int m_tokenLineStart = 0;
    int m_tokenDepth = -1;
};

// Whether the file could be opened (for the message box of the runner).
bool scriptFileReadable(const QString &path);
// Reads and decodes a script file by its detected character code.
bool readScriptFile(const QString &path, QString &out);
