/*
 * Cuts script text into tokens, one per nextToken call, which sets token and, depending on its
 * kind, tokenText, intValue and realValue. It then skips the white space behind the token, so
 * m_look already stands on the next one. The texts being read form a stack: an #include line found
 * at a line start pushes a file, and advance pops it at its end. In range mode, used for a bare
 * piece of text, line counting, #include and double-slash comments are off. Once token is TK_NONE
 * or TK_ERROR, nextToken reads no further.
 */
#include "script/scriptlexer.h"

#include "engine/appservices.h"
#include "engine/charcode.h"
#include "engine/codec.h"
#include "engine/pathquery.h"
#include "script/scriptcode.h"
#include "script/scriptrunner.h"
#include "search/searchpattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
struct SKeyword {
    const char *name;
    uint8_t code;
};
const SKeyword kKeywords[] = {
    {"array", KW_ARRAY},
    {"break", KW_BREAK},
    {"class", KW_CLASS},
    {"continue", KW_CONTINUE},
    {"else", KW_ELSE},
    {"extends", KW_EXTENDS},
    {"for", KW_FOR},
    {"function", KW_FUNCTION},
    {"if", KW_IF},
    {"in", KW_IN},
    {"new", KW_NEW},
    {"return", KW_RETURN},
    {"stop", KW_STOP},
    {"this", KW_THIS},
    {"var", KW_VAR},
    {"while", KW_WHILE},
    {"with", KW_WITH},
};

// The position in this table is the constant's value: readName returns the index, so
// TRANS_TAB_SPACE is 0, TRANS_TOUPPER 10 and TRANS_UTF8_SJIS 23. Inserting or reordering names
// changes the numbers scripts pass on.
const char *const kTransNames[] = {
    "TRANS_TAB_SPACE",       "TRANS_SPACE_TAB",       "TRANS_KANA_HIRA",         "TRANS_HIRA_KANA",
    "TRANS_HANKANA_ZENKANA", "TRANS_ZENKANA_HANKANA", "TRANS_HANALNUM_ZENALNUM", "TRANS_ZENALNUM_HANALNUM",
    "TRANS_HANNUM_ZENNUM",   "TRANS_ZENNUM_HANNUM",   "TRANS_TOUPPER",           "TRANS_TOLOWER",
    "TRANS_TEXT_HTML",       "TRANS_HTML_TEXT",       "TRANS_SPACE_ZEN_HAN",     "TRANS_SPACE_HAN_ZEN",
    "TRANS_HANKAKU_ZENKAKU", "TRANS_ZENKAKU_HANKAKU", "TRANS_SJIS_JIS",          "TRANS_JIS_SJIS",
    "TRANS_SJIS_EUC",        "TRANS_EUC_SJIS",        "TRANS_SJIS_UTF8",         "TRANS_UTF8_SJIS",
};

// ASCII digits only. Full-width digits and letters match none of these tests, so outside strings
// and comments they end in readOperator's TK_ERROR.
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool isAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isNameUnit(char16_t c)
{
    return isAlpha(c) || isDigit(c) || c == u'_';
}
// Returns -1 for a unit that is no hex digit, which ends the digit loop in nextToken and rejects a
// \x escape in readString.
int hexValue(char16_t c)
{
    if (isDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
// Stands for "no more text" in m_look and peekAt. U+FFFF is a Unicode noncharacter, so ordinary
// text does not contain it.
constexpr char16_t kEnd = 0xFFFF;
}  // namespace

// Reads a whole file and decodes it by its detected character code. When the file can't be opened
// the result is false and out keeps its old value; an empty file is a success.
bool readScriptFile(const QString &path, QString &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    SCharCodeDetectSettings settings;
    settings.ansiKanaSjis = appServices().globalBool(QStringLiteral("ANSIKanaSJIS"), false);
    int bomLength = 0;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    const int code = detectCharCode(0, first, last, bomLength, &settings, false);
    // Decoding starts behind the byte order mark, which would otherwise reach the lexer as a
    // character that begins no token.
    out = decodeText(QByteArrayView(first + bomLength, last), code).text;
    return true;
}

// Tries a real open instead of asking for permissions; the QFile closes itself on return.
bool scriptFileReadable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// An empty lexer: TK_ERROR makes nextToken return at once until initFromText supplies a text.
CScriptLexer::CScriptLexer()
{
    m_sources.emplace_back();
    m_rangeMode = true;
    token = TK_ERROR;
}

// Reads the given text, or the file itself when text is null. fileName matters in both cases,
// because #include lines are searched beside it and messages name it. The first token is already
// read when the constructor returns.
CScriptLexer::CScriptLexer(const QString *text, int unitCount, const QString &fileName, bool allowCommas)
    : allowDigitCommas(allowCommas)
{
    m_sources.emplace_back();
    SSource &main = cur();
    main.fileName = fileName;
    m_hasFile = true;
    QString body;
    if (text) {
        // The lower bound is needed because QString::left returns the whole string for a negative
        // count.
        body = text->left(qMax(0, unitCount));
    } else if (!readScriptFile(fileName, body)) {
        if (IScriptHost *host = scriptHost())
            host->messageBox(QStringLiteral("'%1' がオープンできません。").arg(fileName));
        // TK_NONE tells a file that could not be opened from an ended or faulty text, which gives
        // TK_ERROR. It also keeps later nextToken calls from reading.
        token = TK_NONE;
        return;
    }
    // The leading line feed makes the first line count as line 1 and lets
    // it be an #include line.
    main.text = u'\n' + body;
    main.pos = 0;
    main.line = 0;
    m_look = u'\n';
    token = TK_INT;  // anything but 0 and 99, so that nextToken reads
    nextToken();
}

// Restarts the lexer on a copy of the range from first up to, but not including, last. No line
// feed is put in front as in the file constructor, since a range counts no lines and reads no
// #include; line just stays 1.
void CScriptLexer::initFromText(const QChar *first, const QChar *last, bool allowCommas)
{
    m_sources.clear();
    m_sources.emplace_back();
    SSource &src = cur();
    src.text = QString(first, last - first);
    src.line = 1;
    src.pos = 0;
    m_rangeMode = true;
    m_hasFile = false;
    allowDigitCommas = allowCommas;
    m_look = src.text.isEmpty() ? kEnd : src.text.at(0).unicode();
    token = TK_INT;  // anything but 0 and 99, so that nextToken reads
    skipWhiteSpace();
    nextToken();
}

// Looks around the read position in the current text without moving. It does not see past the end
// of an included file into the including one; positions outside the text give kEnd.
char16_t CScriptLexer::peekAt(int offset) const
{
    const SSource &src = cur();
    const qsizetype i = qsizetype(src.pos) + offset;
    if (i < 0 || i >= src.text.size())
        return kEnd;
    return src.text.at(i).unicode();
}

// Moves one unit on and refreshes m_look. It may pop the current source, so a reference from cur()
// taken before the call can be dangling after it.
void CScriptLexer::advance()
{
    SSource &src = cur();
    if (src.pos < src.text.size())
        ++src.pos;
    if (src.pos < src.text.size()) {
        m_look = src.text.at(src.pos).unicode();
        return;
    }
    if (m_depth >= 0) {
        // End of an included file: back to the including text, at the line
        // end of its #include line.
        m_sources.pop_back();
        --m_depth;
        m_look = peekAt(0);
        return;
    }
    // At the end of the outermost text pos stays at its size, so further calls are harmless and
    // keep giving kEnd.
    m_look = kEnd;
}

bool CScriptLexer::atLineEnd()
{
    return m_look == u'\r' || m_look == u'\n';
}

// CR LF is passed as one line end, so it counts one line. In an included file the last line feed
// also ends that source; m_look is then the line end of the #include line, which the next round of
// skipWhiteSpace handles and counts in the including file.
void CScriptLexer::handleLineEnd()
{
    // Consume one line end (CR LF, CR or LF).
    const int depthBefore = m_depth;
    if (m_look == u'\r' && peekAt(1) == u'\n')
        advance();
    advance();
    if (m_rangeMode || m_depth != depthBefore)
        return;  // a range counts no lines; a finished include resumes at its line end
    // Fetched only now, because the advances above may have popped the source that was current
    // before.
    SSource &src = cur();
    ++src.line;
    src.lineStart = src.pos;
    tryInclude();
}

// Handles an #include at the start of the line just entered; blanks may precede it and at least
// one must follow it. True means the line was used up, false that it stays to be read as script,
// where "#" gives TK_ERROR. Quotes and angle brackets search the same folders, and anything behind
// the closing mark is ignored.
bool CScriptLexer::tryInclude()
{
    SSource &src = cur();
    const QString &t = src.text;
    qsizetype p = src.pos;
    const qsizetype n = t.size();
    while (p < n && (t[p] == u' ' || t[p] == u'\t'))
        ++p;
    static const QString directive = QStringLiteral("#include");
    if (QStringView(t).mid(p, directive.size()) != directive)
        return false;
    p += directive.size();
    if (p >= n || (t[p] != u' ' && t[p] != u'\t'))
        return false;
    while (p < n && (t[p] == u' ' || t[p] == u'\t'))
        ++p;
    if (p >= n || (t[p] != u'"' && t[p] != u'<'))
        return false;
    const QChar close = t[p] == u'"' ? u'"' : u'>';
    const qsizetype nameStart = p + 1;
    qsizetype q = nameStart;
    while (q < n && t[q] != close && t[q] != u'\n' && t[q] != u'\r')
        ++q;
    if (q >= n || t[q] != close)
        return false;
    const QString name = t.mid(nameStart, q - nameStart);
    qsizetype lineEnd = q;
    while (lineEnd < n && t[lineEnd] != u'\n' && t[lineEnd] != u'\r')
        ++lineEnd;

    // Search beside the current file, then in the include folder.
    QString found;
    const QString folders[2] = {QFileInfo(src.fileName).absolutePath(), scriptIncludeDir()};
    for (const QString &folder : folders) {
        // An empty folder is no place to look for a relative name, while an absolute name needs no
        // folder and is tried as it stands.
        if (folder.isEmpty() && !QFileInfo(name).isAbsolute())
            continue;
        const QString candidate = QFileInfo(name).isAbsolute() ? name : QDir(folder).filePath(name);
        if (QFileInfo(candidate).isFile() && scriptFileReadable(candidate)) {
            found = QFileInfo(candidate).absoluteFilePath();
            break;
        }
    }
    const QString prefix = QStringLiteral("%1(%2): ").arg(src.fileName).arg(src.line);
    bool rejected = false;
    if (found.isEmpty()) {
        scriptOutput(prefix + u'"' + name + QStringLiteral("\" がオープンできませんでした。\r\n"));
        rejected = true;
    } else {
        // Compares with the files still open on the stack, the main one included. This stops a
        // file from including itself directly or through others, yet lets it be included twice in
        // succession.
        for (const SSource &s : m_sources) {
            if (isSamePath(s.fileName, found)) {
                scriptOutput(prefix + u'"' + name + QStringLiteral("\" が再帰的にインクルードされています。\r\n"));
                rejected = true;
                break;
            }
        }
    }
    if (rejected && m_depth >= 0)
        return false;  // read as script text inside an included file
    // The rest of the #include line is skipped.
    src.pos = int(lineEnd);
    m_look = peekAt(0);
    if (rejected)
        return true;
    QString body;
    if (!readScriptFile(found, body))
        return true;
    // The closing line feed keeps a name, number or string at the end of the file from running on
    // into the including text, since advance pops the source only after that feed.
    if (!body.endsWith(u'\n'))
        body += u'\n';
    SSource child;
    child.text = u'\n' + body;
    child.fileName = found;
    child.line = 0;
    child.pos = 0;
    m_sources.push_back(std::move(child));
    ++m_depth;
    m_look = u'\n';
    return true;
}

void CScriptLexer::skipWhiteSpace()
{
    for (;;) {
        if (m_look == u' ' || m_look == u'\t') {
            advance();
        } else if (atLineEnd()) {
            handleLineEnd();
        } else {
            return;
        }
    }
}

// The white space behind the name is already skipped, so "loop :" counts as a label too. A second
// colon rules it out, as in "a::b".
bool CScriptLexer::isLabel() const
{
    return token == TK_NAME && m_look == u':' && peekAt(1) != u':';
}

QString CScriptLexer::currentLineText() const
{
    // The line of the current token, when its text is still being read.
    const SSource &src = cur();
    const int start = m_tokenDepth == m_depth ? m_tokenLineStart : src.lineStart;
    qsizetype end = start;
    while (end < src.text.size() && src.text[end] != u'\r' && src.text[end] != u'\n')
        ++end;
    return src.text.mid(start, end - start);
}

// Counted in UTF-16 units from the start of the token's line; 0 when the lexer has since moved to
// another include depth and the stored offsets no longer fit the current text.
int CScriptLexer::caretColumn() const
{
    if (m_tokenDepth != m_depth)
        return 0;
    return qMax(0, m_tokenStart - m_tokenLineStart);
}

int CScriptLexer::errorLine() const
{
    return m_tokenDepth == m_depth ? m_tokenLine : line();
}

uint8_t CScriptLexer::nextToken()
{
    if (token == TK_NONE || token == TK_ERROR)
        return token;
    skipWhiteSpace();
    ++tokenCount;
    uint8_t result;
    for (;;) {
        // The place is stored before reading, since reading moves on past it, and stored again
        // after each comment so that it belongs to the real token.
        m_tokenStart = cur().pos;
        m_tokenLine = cur().line;
        m_tokenLineStart = cur().lineStart;
        m_tokenDepth = m_depth;
        const char16_t c = m_look;
        if (c == kEnd) {
            result = TK_ERROR;
        } else if (c == u'0' && (peekAt(1) == u'x' || peekAt(1) == u'X')) {
            advance();
            advance();
            // Unsigned arithmetic wraps at 32 bits: 0xFFFFFFFF becomes -1 and 0x100000001 becomes
            // 1. "0x" without digits gives 0.
            uint32_t acc = 0;
            int digit;
            while ((digit = hexValue(m_look)) >= 0) {
                acc = acc * 16 + uint32_t(digit);
                advance();
            }
            intValue = int(acc);
            realValue = intValue;
            result = TK_INT;
        } else if (isDigit(c) || (c == u'.' && isDigit(peekAt(1)))) {
            result = readNumber();
        } else if (c == u'"' || c == u'\'') {
            result = readString(c);
        } else if (isAlpha(c) || c == u'_') {
            result = readName();
        } else if (c == u'$') {
            // The reader tests the unit behind the dollar sign itself, so m_look still stands on
            // the sign here.
            result = readDollar();
        } else if (c == u'/' && peekAt(1) == u'/' && !m_rangeMode) {
            // Stops before the line end and leaves it to skipWhiteSpace, so the line is counted
            // and an #include on the next one is seen.
            while (m_look != kEnd && !atLineEnd())
                advance();
            skipWhiteSpace();
            continue;
        } else if (c == u'/' && peekAt(1) == u'*') {
            advance();
            advance();
            for (;;) {
                if (m_look == kEnd)
                    break;
                if (m_look == u'*' && peekAt(1) == u'/') {
                    advance();
                    advance();
                    break;
                }
                // Line ends are counted here by hand instead of through handleLineEnd, which would
                // carry out an #include written inside the comment.
                if (atLineEnd() && !m_rangeMode) {
                    if (m_look == u'\r' && peekAt(1) == u'\n')
                        advance();
                    advance();
                    ++cur().line;
                    cur().lineStart = cur().pos;
                    continue;
                }
                advance();
            }
            skipWhiteSpace();
            continue;
        } else {
            result = readOperator();
        }
        break;
    }
    token = result;
    // isLabel and readRegexpLiteral rely on this skip. It can also open an #include file before
    // the caller has dealt with the token just read.
    if (result != TK_ERROR)
        skipWhiteSpace();
    return result;
}

// Returns TK_INT for plain digits up to 2147483647, otherwise TK_REAL with intValue limited to the
// int range: 2147483648 gives that real value and intValue 2147483647.
uint8_t CScriptLexer::readNumber()
{
    SSource &src = cur();
    const QChar *start = src.text.constData() + src.pos;
    const QChar *end = src.text.constData() + src.text.size();
    int consumed = 0;
    const double value = scriptParseReal(start, end, &consumed);
    if (consumed == 0)
        return readOperator();
    bool digitsOnly = true;
    for (int k = 0; k < consumed; ++k)
        digitsOnly = digitsOnly && isDigit(start[k].unicode());
    for (int k = 0; k < consumed; ++k)
        advance();
    if (!digitsOnly || value > 2147483647.0 || value != double(qint64(value))) {
        realValue = value;
        intValue = int(qBound(-2147483648.0, value, 2147483647.0));
        return TK_REAL;
    }
    qint64 acc = qint64(value);
    bool real = false;
    double realAcc = 0;
    if (allowDigitCommas) {
        // A comma joins the number only before exactly three digits: "1,234" becomes 1 * 1000 +
        // 234 = 1234, while "1,2345" stays 1 followed by a comma token. The length of the first
        // group is not checked, so "1234,567" is 1234567.
        while (m_look == u',' && isDigit(peekAt(1)) && isDigit(peekAt(2)) && isDigit(peekAt(3))
               && !isDigit(peekAt(4))) {
            advance();
            int group = 0;
            for (int k = 0; k < 3; ++k) {
                group = group * 10 + (m_look - u'0');
                advance();
            }
            acc = acc * 1000 + group;
            if (acc > 2147483647)
                real = true;
            if (real)
                realAcc = realAcc * 1000 + group;
            else
                realAcc = double(acc);
        }
        // A fraction behind the groups was not part of the first parse, so it is read here:
        // "1,234.5" gives 1234 + 0.5.
        if (m_look == u'.' && acc != qint64(value)) {
            const QChar *dot = cur().text.constData() + cur().pos;
            int used = 0;
            const double fraction = scriptParseReal(dot, end, &used);
            for (int k = 0; k < used; ++k)
                advance();
            realValue = double(acc) + fraction;
            intValue = int(qBound(-2147483648.0, realValue, 2147483647.0));
            return TK_REAL;
        }
    }
    if (real || acc > 2147483647) {
        realValue = double(acc);
        intValue = 2147483647;
        return TK_REAL;
    }
    intValue = int(acc);
    realValue = intValue;
    return TK_INT;
}

// Stores the text without quotes and with escapes resolved. A line end before the closing quote,
// or more than 1022 units, is an error.
uint8_t CScriptLexer::readString(char16_t quote)
{
    tokenText.clear();
    advance();
    for (;;) {
        char16_t c = m_look;
        if (c == kEnd || c == u'\n' || c == u'\r' || tokenText.size() > 1022)
            return TK_ERROR;
        if (c == quote) {
            advance();
            return TK_STRING;
        }
        if (c == u'\\') {
            advance();
            c = m_look;
            if (c == kEnd)
                return TK_ERROR;
            switch (c) {
            case u'x':
            case u'X': {
                // m_look is the "x", so the digits lie one and two units ahead; \x41 gives "A".
                // Without two hex digits the "x" itself is stored.
                const int h1 = hexValue(peekAt(1)), h2 = hexValue(peekAt(2));
                if (h1 >= 0 && h2 >= 0) {
                    advance();
                    advance();
                    c = char16_t(h1 * 16 + h2);
                }
                break;
            }
            case u'[':
                c = 27;
                break;
            case u'b':
                c = 8;
                break;
            case u'f':
                c = 12;
                break;
            case u'n':
                c = 10;
                break;
            case u'r':
                c = 13;
                break;
            case u't':
                c = 9;
                break;
            // Any other escaped unit stands for itself and the backslash is dropped, which is how
            // a quote or a backslash gets into a string.
            default:
                break;
            }
        }
        tokenText += QChar(c);
        advance();
    }
}

uint8_t CScriptLexer::readName()
{
    tokenText.clear();
    while (isNameUnit(m_look)) {
        if (tokenText.size() >= kMaxTokenText - 1)
            return TK_ERROR;
        tokenText += QChar(m_look);
        advance();
    }
    if (tokenText == u"__FILE__") {
        tokenText = fileName();
        return TK_STRING;
    }
    // Evaluated before nextToken skips the white space behind the name, so it is still the line
    // the name stands on.
    if (tokenText == u"__LINE__") {
        intValue = line();
        realValue = intValue;
        return TK_INT;
    }
    // Exact, case-sensitive comparison: "While" is an ordinary name.
    for (const SKeyword &k : kKeywords) {
        if (tokenText == QLatin1String(k.name))
            return k.code;
    }
    if (tokenText.startsWith(u"TRANS_")) {
        for (int k = 0; k < int(std::size(kTransNames)); ++k) {
            if (tokenText == QLatin1String(kTransNames[k])) {
                intValue = k;
                realValue = k;
                return TK_INT;
            }
        }
    }
    return TK_NAME;
}

// Accepts a name or number such as $1, or one of the marks & ' and `, and only where dollarAllowed
// is set; otherwise the sign is an error.
uint8_t CScriptLexer::readDollar()
{
    const char16_t c = peekAt(1);
    if (!dollarAllowed || !(isNameUnit(c) || c == u'&' || c == u'\'' || c == u'`'))
        return TK_ERROR;
    advance();
    tokenText.clear();
    if (c == u'&' || c == u'\'' || c == u'`') {
        tokenText = QChar(c);
        advance();
    } else {
        while (isNameUnit(m_look)) {
            if (tokenText.size() >= kMaxTokenText - 1)
                return TK_ERROR;
            tokenText += QChar(m_look);
            advance();
        }
    }
    CScriptObject &table = scriptDollarTable();
    // Creates the entry on first sight but leaves an existing one alone, so reading the token does
    // not wipe a value already stored.
    if (table.indexOf(tokenText) < 0)
        table.setMember(tokenText, CScriptValue());
    return TK_DOLLAR;
}

// The longest operator wins: ">>>=" is tested down to ">", and "=~" is one token, not "=" followed
// by "~". Units that start no operator give TK_ERROR without moving.
uint8_t CScriptLexer::readOperator()
{
    const char16_t c = m_look;
    const char16_t c1 = peekAt(1), c2 = peekAt(2), c3 = peekAt(3);
    auto take = [this](int n, uint8_t code) {
        for (int k = 0; k < n; ++k)
            advance();
        return code;
    };
    switch (c) {
    case u'{':
        return take(1, TK_LBRACE);
    case u'}':
        return take(1, TK_RBRACE);
    case u'(':
        return take(1, TK_LPAREN);
    case u')':
        return take(1, TK_RPAREN);
    case u'[':
        return take(1, TK_LBRACKET);
    case u']':
        return take(1, TK_RBRACKET);
    case u'~':
        return take(1, TK_TILDE);
    case u'?':
        return take(1, TK_QUESTION);
    case u':':
        return take(1, TK_COLON);
    case u',':
        return take(1, TK_COMMA);
    case u';':
        return take(1, TK_SEMICOLON);
    case u'.':
        return take(1, TK_DOT);
    case u'!':
        return c1 == u'=' ? take(2, TK_NE) : take(1, TK_NOT);
    case u'=':
        if (c1 == u'=')
            return take(2, TK_EQ);
        if (c1 == u'~')
            return take(2, TK_MATCH);
        return take(1, TK_ASSIGN);
    case u'+':
        if (c1 == u'+')
            return take(2, TK_INC);
        if (c1 == u'=')
            return take(2, TK_ADD_ASSIGN);
        return take(1, TK_PLUS);
    case u'-':
        if (c1 == u'-')
            return take(2, TK_DEC);
        if (c1 == u'=')
            return take(2, TK_SUB_ASSIGN);
        return take(1, TK_MINUS);
    case u'*':
        return c1 == u'=' ? take(2, TK_MUL_ASSIGN) : take(1, TK_STAR);
    case u'/':
        return c1 == u'=' ? take(2, TK_DIV_ASSIGN) : take(1, TK_SLASH);
    case u'%':
        return c1 == u'=' ? take(2, TK_MOD_ASSIGN) : take(1, TK_PERCENT);
    case u'^':
        return c1 == u'=' ? take(2, TK_XOR_ASSIGN) : take(1, TK_CARET);
    case u'&':
        if (c1 == u'&')
            return take(2, TK_ANDAND);
        if (c1 == u'=')
            return take(2, TK_AND_ASSIGN);
        return take(1, TK_AMP);
    case u'|':
        if (c1 == u'|')
            return take(2, TK_OROR);
        if (c1 == u'=')
            return take(2, TK_OR_ASSIGN);
        return take(1, TK_BAR);
    case u'<':
        if (c1 == u'<')
            return c2 == u'=' ? take(3, TK_SHL_ASSIGN) : take(2, TK_SHL);
        if (c1 == u'=')
            return take(2, TK_LE);
        return take(1, TK_LT);
    case u'>':
        if (c1 == u'>') {
            if (c2 == u'>')
                return c3 == u'=' ? take(4, TK_USHR_ASSIGN) : take(3, TK_USHR);
            if (c2 == u'=')
                return take(3, TK_SHR_ASSIGN);
            return take(2, TK_SHR);
        }
        if (c1 == u'=')
            return take(2, TK_GE);
        return take(1, TK_GT);
    default:
        return TK_ERROR;
    }
}

// Rereads a slash token as a regular expression literal; which slashes are meant so is the
// caller's decision. Until the pattern has been accepted nothing in the lexer changes, so after
// false the slash token still stands.
bool CScriptLexer::readRegexpLiteral()
{
    // The "/" (or "/=") just read starts the literal: find it back on the
    // current line, before the lookahead.
    SSource &src = cur();
    // Only white space can lie between the operator and pos. In "/=b/" pos is on "b"; the search
    // passes "=" and finds the slash, and the pattern becomes "=b". If a line end was skipped,
    // lineStart lies behind the slash and the search fails.
    int slash = src.pos - 1;
    while (slash >= src.lineStart && slash >= 0 && src.text.at(slash) != u'/')
        --slash;
    if (slash < 0 || slash < src.lineStart || src.text.at(slash) != u'/')
        return false;
    QString pattern;
    qsizetype p = slash + 1;
    const qsizetype n = src.text.size();
    for (;;) {
        if (p >= n)
            return false;
        const QChar c = src.text.at(p);
        if (c == u'\\') {
            if (p + 1 >= n)
                return false;
            // Both units stay in the pattern, so an escaped slash does not end the literal and the
            // pattern compiler still sees the escape.
            pattern += c;
            pattern += src.text.at(p + 1);
            p += 2;
            continue;
        }
        if (c == u'/')
            break;
        pattern += c;
        ++p;
    }
    ++p;
    QString flags;
    while (p < n && isAlpha(src.text.at(p).unicode()))
        flags += src.text.at(p++);
    CSearchPattern check;
    if (pattern.isEmpty() || !check.setPattern(pattern, 0x1))
        return false;
    tokenText = pattern;
    regexpFlags = flags;
    // Continue after the flags: count any line ends passed on the way.
    while (src.pos < p) {
        if (atLineEnd() && !m_rangeMode && src.pos + 1 < p) {
            handleLineEnd();
            continue;
        }
        advance();
    }
    m_look = peekAt(0);
    // Lets nextToken read on, so the token behind the literal is current when this returns.
    token = TK_INT;
    nextToken();
    return true;
}
