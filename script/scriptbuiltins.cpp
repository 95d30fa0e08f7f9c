/*
 * Supplies the functions and methods that scripts can call, and the gate that decides whether a
 * run may start programs, use files, reach the network or change privileged settings. The builtins
 * have one shape: they read arguments through arg() and its relatives, find their receiver in the
 * runner's thisValue and write the answer into result. Work on the editor goes to the object from
 * host(), which may be null. The row tables near the end bind script names to functions;
 * installScriptBuiltins() passes on the two registrars, which fill the symbol and method tables
 * once.
 */
#include "script/scriptbuiltins.h"

#include "edit/textconv.h"
#include "engine/lockedstring.h"
#include "script/scriptgate.h"
#include "script/scriptregistry.h"
#include "script/scriptrunner.h"
#include "search/searchpattern.h"
#include "settings/cmdids_tools.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cwchar>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// ---------------------------------------------------------------------------
// Helpers

const CScriptValue *arg(CScriptValueVector &args, int i)
{
    // No value at index i gives null, and the typed readers below turn that null into their
    // fallback. A builtin that must tell a missing argument from a zero or an empty text tests
    // arg() itself.
    const CScriptValue *v = args.at(i);
    return v ? v->deref() : nullptr;
}
QString argText(CScriptValueVector &args, int i, const QString &fallback = QString())
{
    const CScriptValue *v = arg(args, i);
    return v ? v->toString() : fallback;
}
int argInt(CScriptValueVector &args, int i, int fallback = 0)
{
    const CScriptValue *v = arg(args, i);
    return v ? v->toInt() : fallback;
}
double argReal(CScriptValueVector &args, int i, double fallback = 0)
{
    const CScriptValue *v = arg(args, i);
    return v ? v->toReal() : fallback;
}
int argTag(CScriptValueVector &args, int i)
{
    const CScriptValue *v = arg(args, i);
    // A missing argument gives -1, so a comparison with ST_STRING fails without a null test of its
    // own.
    return v ? int(v->tag) : -1;
}
IScriptHost *host()
{
    // Null when no host is set. Callers test it, or rely on a check that already did:
    // checkViewReceiver(), checkDocumentReceiver() and CScriptCapabilityGate::allow() return true
    // only with a host present.
    return scriptHost();
}
const CScriptValue &receiver(CScriptRunner *r)
{
    // A call without a receiver gets this shared empty value, so callers can look at the tag
    // without a null test. What is returned is a read-only reference, which is why bPushBack
    // copies it before changing it.
    static const CScriptValue none;
    const CScriptValue *v = r->thisValue.deref();
    return v ? *v : none;
}
void writeOut(const QString &text)
{
    scriptOutput(text);
}
void refuse(CScriptRunner *, const QString &what)
{
    writeOut(QStringLiteral("\r\nZunoScript: %1 は許可されていません。\r\n").arg(what));
    // A refusal at a key that replays what a script planted comes after
    // its run: nothing else would show it.
    postFlushOutput();
}
CSearchPattern *regexpOf(const CScriptValue *v)
{
    // The tag is tested before the cast because files use counted too (see fileOf()) and
    // static_cast checks nothing. The pattern is borrowed from the regexp value, so callers must
    // not delete it.
    return v && v->tag == ST_REGEXP && v->counted ? static_cast<CScriptRegexp *>(v->counted)->pattern : nullptr;
}
CScriptValue makeArray(const QStringList &items)
{
    CScriptValue out;
    // Made an object before the first push, so an empty list gives an array without elements
    // rather than a null value.
    out.makeObject();
    for (const QString &item : items)
        out.push(CScriptValue(item));
    return out;
}

// ---------------------------------------------------------------------------
// Console and output

void bWrite(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    QString text;
    // The arguments are joined with nothing between them and written in one go: write("n=", 5)
    // puts out n=5.
    for (int i = 0; i < args.count(); ++i) {
        const CScriptValue *v = arg(args, i);
        text += v && v->tag != ST_NULL ? v->toString() : QStringLiteral("(null)");
    }
    writeOut(text);
    result.setInt(0);
}
void bWriteln(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    bWrite(r, result, args);
    writeOut(QStringLiteral("\r\n"));
}
void bFlush(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    postFlushOutput();
}
void bOpen(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    if (host())
        host()->showOutput(true);
}
void bConsoleClose(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    postFlushOutput();
    if (host())
        host()->showOutput(false);
}
void bClear(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    postFlushOutput();
    if (host())
        host()->clearOutput();
}
void bOutputLineCount(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    // Flushed directly rather than by a posted flush, which could still be pending when the count
    // is read on the next line.
    if (host())
        host()->flushOutput();
    result.setInt(host() ? host()->outputLineCount() : 0);
}
void bOutputLineText(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    if (!arg(args, 0)) {
        result.release();
        return;
    }
    if (host())
        host()->flushOutput();
    result.setString(host() ? host()->outputLineText(argInt(args, 0)) : QString());
}
void bSetCursor(CScriptRunner *, CScriptValue &, CScriptValueVector &args)
{
    if (args.count() >= 2 && host())
        host()->setOutputCursor(argInt(args, 0), argInt(args, 1));
}
void bSetPos(CScriptRunner *, CScriptValue &, CScriptValueVector &args)
{
    // Compared with bSetCursor the two arguments are swapped and raised by one: setpos(0, 4)
    // reaches the same place as setCursor(5, 1).
    if (args.count() >= 2 && host())
        host()->setOutputCursor(argInt(args, 1) + 1, argInt(args, 0) + 1);
}
void bInput(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // Null is the answer for a foreground run, for a wait that fails and for an empty line alike.
    // A foreground run returns before the prompt and does not wait.
    result.release();
    if (r->foreground)
        return;
    if (host()) {
        host()->focusOutput();
        host()->postFlushOutput();
        host()->inputPrompt(QStringLiteral("> "));
    }
    QString line;
    if (!r->waitConsoleInput(SST_WAIT_LINE, line))
        return;
    if (!line.isEmpty())
        result.setString(line);
}
void inputChar(CScriptRunner *r, CScriptValue &result, int waitState)
{
    // The failure value is set first so that the early returns leave it in place: -1 for getch,
    // null for getchar.
    if (waitState == SST_WAIT_KEY)
        result.setInt(-1);
    else
        result.release();
    if (r->foreground)
        return;
    if (host()) {
        host()->focusOutput();
        host()->postFlushOutput();
    }
    QString c;
    if (!r->waitConsoleInput(waitState, c) || c.isEmpty())
        return;
    // The rest of what was typed is dropped.
    if (CLockedString *input = scriptInputBuffer())
        input->clear();
    result.setString(c.left(1));
}
void bGetch(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    inputChar(r, result, SST_WAIT_KEY);
}
void bGetchar(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    inputChar(r, result, SST_WAIT_CHAR);
}
void bPrintf(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    // The first argument must be a string to count as a format; otherwise the text is empty. The
    // values for the conversions start at argument 1, and what is written is also the result.
    const QString text =
        arg(args, 0) && arg(args, 0)->tag == ST_STRING ? scriptFormat(argText(args, 0), args, 1) : QString();
    writeOut(text);
    result.setString(text);
}
void bMessageBox(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // 1 is the answer when no box is shown, in a foreground run or without a host.
    int button = 1;
    if (host() && !r->foreground)
        button = host()->messageBoxStyled(argText(args, 0), argInt(args, 1));
    result.setInt(button);
}
void bStatusWrite(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue *v = arg(args, 0);
    // The text is kept on the runner even without a host to show it. A missing or null argument
    // leaves the earlier message alone.
    if (v && v->tag != ST_NULL) {
        r->resultMessage = v->toString();
        if (host())
            host()->statusText(r->resultMessage);
    }
    result.setInt(0);
}
void bExit(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    if (host())
        host()->exitApplication();
}

// ---------------------------------------------------------------------------
// Strings: the receiver must be a string (tag 3); anything else gives the
// method's failure value.

bool recvString(CScriptRunner *r, QString &text)
{
    // On failure text stays as the caller passed it. On success it is a copy, so callers such as
    // bReplace and bSplit can change it without touching the script's value.
    const CScriptValue &v = receiver(r);
    if (v.tag != ST_STRING)
        return false;
    text = *v.s;
    return true;
}

void bLength(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s;
    result.setInt(recvString(r, s) ? int(s.size()) : 0);
}
void bCharAt(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    const int i = argInt(args, 0);
    // arg() is tested apart from argInt(), whose fallback of 0 would make a call without an
    // argument return the first character.
    result.setString(recvString(r, s) && arg(args, 0) && i >= 0 && i < s.size() ? QString(s.at(i)) : QString());
}
void bCharCode(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    const int i = argInt(args, 0);
    // A failure gives -1 because 0 is the code of a real NUL character.
    result.setInt(recvString(r, s) && arg(args, 0) && i >= 0 && i < s.size() ? s.at(i).unicode() : -1);
}
void bCharType(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    // Nothing is classified: the answer is -1 whatever the receiver and the argument.
    result.setInt(-1);
}
// Character classes of units below 256 (ASCII and Latin-1 letters).
template <bool (*Test)(char16_t)> void bCharClass(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    const int i = argInt(args, 0);
    // Units from 256 up give 0 before Test is called, so the tests see the Latin-1 range alone: é
    // (233) counts as a letter, while あ (0x3042) gives 0.
    result.setInt(recvString(r, s) && arg(args, 0) && i >= 0 && i < s.size() && s.at(i).unicode() < 256
                          && Test(s.at(i).unicode())
                      ? 1
                      : 0);
}
bool isLetter256(char16_t c)
{
    return QChar(c).isLetter();
}
bool isDigit256(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool isCsym(char16_t c)
{
    return isLetter256(c) || isDigit256(c) || c == u'_';
}
bool isCsymf(char16_t c)
{
    // Differs from isCsym() by refusing digits, as for the first character of an identifier.
    return isLetter256(c) || c == u'_';
}
constexpr auto bIsAlpha = bCharClass<isLetter256>;
constexpr auto bIsDigit = bCharClass<isDigit256>;
constexpr auto bIsCsym = bCharClass<isCsym>;
constexpr auto bIsCsymf = bCharClass<isCsymf>;

void bCompare(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    if (!recvString(r, s) || argTag(args, 0) != ST_STRING) {
        // A wrong receiver or argument shares the -1 that also means "smaller".
        result.setInt(-1);
        return;
    }
    // Unit by unit as unsigned 16-bit codes.
    const QString t = argText(args, 0);
    // The common length is compared first. When no unit differs there, the shorter string is the
    // smaller: "ab" against "abc" gives -1. Codes decide, not the alphabet, so "Z" (90) comes
    // before "a" (97).
    const int n = int(qMin(s.size(), t.size()));
    for (int i = 0; i < n; ++i) {
        if (s.at(i) != t.at(i)) {
            result.setInt(s.at(i).unicode() < t.at(i).unicode() ? -1 : 1);
            return;
        }
    }
    result.setInt(s.size() == t.size() ? 0 : (s.size() < t.size() ? -1 : 1));
}
void bFind(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setInt(-1);
    const CScriptValue *x = arg(args, 0);
    if (!recvString(r, s) || !x)
        return;
    // A string is searched for as a whole. Another value is taken as a character code cut to its
    // low byte, so 0x141 looks for 0x41, the letter A.
    if (x->tag == ST_STRING)
        result.setInt(int(s.indexOf(*x->s)));
    else
        result.setInt(int(s.indexOf(QChar(char16_t(x->toInt() & 0xFF)))));
}
void bFindOneOf(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setInt(-1);
    if (!recvString(r, s) || argTag(args, 0) != ST_STRING)
        return;
    const QString set = argText(args, 0);
    // The order of the receiver counts, not that of the set: "abc".findOneOf("cb") gives 1, the
    // place of the b.
    for (int i = 0; i < s.size(); ++i) {
        if (set.contains(s.at(i))) {
            result.setInt(i);
            return;
        }
    }
}
// The pattern of the last string given to regexpFind on this thread.
struct SRegexpCache {
    // The text that pattern was last set from; bRegexpFind drops the pattern object when the next
    // text differs.
    QString text;
    std::unique_ptr<CSearchPattern> pattern;
};
SRegexpCache &regexpCache()
{
    // One cache per thread, so runs on different threads share no pattern object and need no lock.
    thread_local SRegexpCache cache;
    return cache;
}
// Searches with a regexp value or with a string that holds a pattern. A regexp value brings its
// own pattern and leaves the match variables alone; a string goes through the thread's cache and,
// on a match, sets them through setMatchVariables().
void bRegexpFind(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setInt(-1);
    const CScriptValue *x = arg(args, 0);
    if (!recvString(r, s) || !x)
        return;
    // Text from the first NUL on is cut off and not searched.
    if (const int nul = int(s.indexOf(QChar(0))); nul >= 0)
        s.truncate(nul);
    // The pattern reports a match as a pointer into this buffer, so s must not change between here
    // and the subtraction that turns the pointer into an index.
    const QChar *b = s.constData();
    if (CSearchPattern *own = regexpOf(x)) {
        if (own->find(b, b + s.size(), b))
            result.setInt(int(own->matchBeginChar() - b));
        return;
    }
    if (x->tag != ST_STRING)
        return;
    SRegexpCache &cache = regexpCache();
    if (cache.text != *x->s) {
        cache.pattern.reset();
        cache.text = *x->s;
    }
    if (!cache.pattern)
        cache.pattern = std::make_unique<CSearchPattern>();
    // Runs on each call, even when the text is unchanged. A pattern that is rejected leaves the -1
    // set at the start.
    if (!cache.pattern->setPattern(cache.text, 0x1 | 0x10000))
        return;
    if (cache.pattern->find(b, b + s.size(), b)) {
        setMatchVariables(*cache.pattern, s);
        result.setInt(int(cache.pattern->matchBeginChar() - b));
    }
}
void bLeft(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    const int n = argInt(args, 0);
    // The test for n > 0 is needed because QString::left() returns the whole string for a negative
    // n.
    result.setString(recvString(r, s) && n > 0 ? s.left(n) : QString());
}
void bRight(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    const int n = argInt(args, 0);
    result.setString(recvString(r, s) && n > 0 ? s.right(n) : QString());
}
void bMid(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setString(QString());
    if (!recvString(r, s) || !arg(args, 0))
        return;
    const int length = int(s.size());
    int start = argInt(args, 0);
    // Without a count the rest of the string is taken; a start at or past the end leaves the empty
    // result.
    if (!arg(args, 1)) {
        start = qMax(0, start);
        if (start < length)
            result.setString(s.mid(start));
        return;
    }
    // Worked out in 64 bits, since a very negative start would overflow an int. A negative start
    // does not shorten the count: "hello".mid(-2, 4) takes min(4, 7) = 4, then start becomes 0 and
    // the result is "hell".
    qint64 count = qMin<qint64>(argInt(args, 1), qint64(length) - start);
    if (count < 1)
        return;
    start = qMax(0, start);
    count = qMin<qint64>(count, length - start);
    if (count > 0)
        result.setString(s.mid(start, count));
}
void bSubstring(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setString(QString());
    if (!recvString(r, s) || !arg(args, 0) || !arg(args, 1))
        return;
    // Both ends are clamped to the string and then put in order, so "hello".substring(4, 1) gives
    // "ell", the same as substring(1, 4).
    int a = qBound(0, argInt(args, 0), int(s.size()));
    int b = qBound(0, argInt(args, 1), int(s.size()));
    if (a > b)
        std::swap(a, b);
    result.setString(s.mid(a, b - a));
}
void bRepeat(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    int n = argInt(args, 0);
    result.setString(QString());
    if (!recvString(r, s) || n <= 0 || s.isEmpty())
        return;
    // The result is held to 65536 units by lowering n to whole repeats: 3 units repeated 30000
    // times would be 90000, so n becomes 21845 and the length 65535. A receiver longer than the
    // limit gives n = 0 and an empty text.
    if (qint64(n) * s.size() > 65536)
        n = int(65536 / s.size());
    result.setString(s.repeated(n));
}
void bConcat(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    if (!recvString(r, s)) {
        result.setString(QString());
        return;
    }
    // The length is judged before the joined text is built. A missing argument counts as an empty
    // text, which gives back the receiver.
    checkScriptStringLength(s.size() + argText(args, 0).size());
    result.setString(s + argText(args, 0));
}
void bToUpper(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s;
    if (recvString(r, s))
        result.setString(s.toUpper());
    else
        result.setInt(0);
}
void bToLower(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s;
    if (recvString(r, s))
        result.setString(s.toLower());
    else
        result.setInt(0);
}
bool isWhite(QChar c)
{
    return c.isSpace();
}
// trim family: which 1 left, 2 right, 3 both.
void trimBuiltin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, int which)
{
    QString s;
    if (!recvString(r, s)) {
        result.setInt(0);
        return;
    }
    const bool hasSet = arg(args, 0) != nullptr;
    const QString set = argText(args, 0);
    // White space is dropped only when no set was given; an empty set passed as an argument
    // matches nothing in this test.
    auto drop = [&](QChar c) { return hasSet ? set.contains(c) : isWhite(c); };
    // The part kept is [a, b). Both loops stop when a and b meet, so a string made up of dropped
    // characters gives an empty text.
    int a = 0, b = int(s.size());
    if (which & 1)
        while (a < b && drop(s.at(a)))
            ++a;
    if (which & 2)
        while (b > a && drop(s.at(b - 1)))
            --b;
    // Trimming both sides with a set also takes white space left at the right end: "xab
    // x".trim("x") becomes "ab " and then "ab". The left end has no such step.
    if (which == 3 && hasSet)
        while (b > a && isWhite(s.at(b - 1)))
            --b;
    result.setString(s.mid(a, b - a));
}
void bTrim(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    trimBuiltin(r, result, args, 3);
}
void bTrimLeft(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    trimBuiltin(r, result, args, 1);
}
void bTrimRight(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    trimBuiltin(r, result, args, 2);
}

// One match of a regexp value or a plain text in s from position at: true
// with [begin, end).
struct SMatcher {
    // When set, it is used for the search and plain is ignored. It is borrowed from the regexp
    // value and not owned.
    CSearchPattern *pattern = nullptr;
    QString plain;
    bool find(const QString &s, int at, int &begin, int &end) const
    {
        // A start past the end is no match. It would put the start pointer outside the text, and
        // bReplace relies on this to stop after an empty match at the end.
        if (at > s.size())
            return false;
        if (pattern) {
            const QChar *b = s.constData();
            if (!pattern->find(b, b + s.size(), b + at))
                return false;
            begin = int(pattern->matchBeginChar() - b);
            end = int(pattern->matchEndChar() - b);
            return true;
        }
        const qsizetype i = s.indexOf(plain, at);
        if (i < 0)
            return false;
        begin = int(i);
        end = int(i + plain.size());
        return true;
    }
};

void bReplace(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    result.setString(QString());
    if (!recvString(r, s) || !arg(args, 0))
        return;
    const QString with = argText(args, 1);
    SMatcher m;
    m.pattern = regexpOf(arg(args, 0));
    if (!m.pattern) {
        m.plain = argText(args, 0);
        if (m.plain.isEmpty()) {
            result.setString(s);  // an empty plain text replaces nothing
            return;
        }
    }
    bool once = false;
    // A pattern whose text starts with "^" or ends with "$" is replaced at most once. A final "\$"
    // is a literal dollar sign and does not count.
    if (m.pattern) {
        const QString p = m.pattern->patternText();
        once = p.startsWith(u'^') || (p.endsWith(u'$') && !p.endsWith(QStringLiteral("\\$")));
    }
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again: "aa" with "a" turned into "ab" gives "aba" and then "abab".
    int at = 0, begin = 0, end = 0;
    while (m.find(s, at, begin, end)) {
        s = s.left(begin) + with + s.mid(end);
        checkScriptStringLength(s.size());
        at = begin + int(with.size());
        // Without this step the loop would insert at one place for ever. With a pattern that
        // matches nothing at each place, "ab" and "-" give "-ab", then at 2 "-a-b", then at 4
        // "-a-b-"; 6 lies past the end.
        if (end == begin)
            ++at;  // an empty match steps on by one unit
        if (once)
            break;
    }
    result.setString(s);
}
void bSplit(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    QString s;
    if (!recvString(r, s)) {
        result.setString(QString());
        return;
    }
    // The limit counts the pieces including the rest, so the loops below stop one earlier: "a,b,c"
    // with limit 2 gives "a" and "b,c". They subtract in 64 bits because the limit may be the
    // smallest int.
    const int limit = arg(args, 1) ? argInt(args, 1) : 2147483647;
    CScriptValue out;  // null until the first element
    int made = 0;
    SMatcher m;
    m.pattern = regexpOf(arg(args, 0));
    if (!m.pattern)
        m.plain = argText(args, 0);
    if (!m.pattern && m.plain.isEmpty()) {
        // An empty separator takes off one character per turn, so "abc" gives "a", "b" and "c";
        // the last one may come from the rest below.
        while (made < qint64(limit) - 1 && !s.isEmpty()) {
            out.push(CScriptValue(s.left(1)));
            s.remove(0, 1);
            ++made;
        }
    } else {
        int begin = 0, end = 0;
        while (made < qint64(limit) - 1 && m.find(s, 0, begin, end)) {
            if (end == begin) {
                // An empty match splits off one unit so the rest shrinks.
                if (s.isEmpty())
                    break;
                // An empty match at 0 is moved to 1, so "abc" gives up "a" and goes on with "bc".
                // Left at 0, it would add empty pieces without getting any further.
                end = begin = qMax(begin, 1);
            }
            out.push(CScriptValue(s.left(begin)));
            s.remove(0, end);
            ++made;
        }
    }
    // An empty rest is not added: "a,b," split by "," gives two elements, while "a,,b" keeps the
    // empty one in the middle. An empty receiver ends up with null.
    if (!s.isEmpty())
        out.push(CScriptValue(s));
    result = out;
}
void bToString(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // No tag is tested here or in the next two methods; the value's own conversion decides what a
    // receiver that is not a string gives.
    result.setString(receiver(r).toString());
}
void bToInteger(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(receiver(r).toInt());
}
void bToDouble(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setReal(receiver(r).toReal());
}

// Global conversions.
void bInt(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(argInt(args, 0));
}
void bDouble(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setReal(argReal(args, 0));
}
void bString(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(argText(args, 0));
}
void bFormat(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(argTag(args, 0) == ST_STRING ? scriptFormat(argText(args, 0), args, 1) : QString());
}

// ---------------------------------------------------------------------------
// Views (receiver checked by checkViewReceiver, work done by the host)

int viewOf(CScriptRunner *r)
{
    return receiver(r).asView();
}
int docOf(CScriptRunner *r)
{
    return receiver(r).asDocument();
}
int viewRequest(CScriptRunner *r, EScriptViewRequest request, int a = 0, int b = 0)
{
    // The host is used without a test, so checkViewReceiver() must have returned true first. The
    // builtins below call it before they send a request.
    return host()->viewRequest(viewOf(r), request, a, b);
}
// A view method that sends one request and gives 0.
template <EScriptViewRequest Request> void bViewSimple(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
    if (checkViewReceiver(r))
        viewRequest(r, Request);
}
constexpr auto bCut = bViewSimple<EScriptViewRequest::Cut>;
constexpr auto bCopy = bViewSimple<EScriptViewRequest::Copy>;
constexpr auto bPaste = bViewSimple<EScriptViewRequest::Paste>;
constexpr auto bClearSelected = bViewSimple<EScriptViewRequest::CancelSelection>;
constexpr auto bLayoutRetToLogicalRet = bViewSimple<EScriptViewRequest::ConvertLayoutNewlines>;
void bSetSelect(CScriptRunner *r, CScriptValue &, CScriptValueVector &)
{
    if (checkViewReceiver(r))
        viewRequest(r, EScriptViewRequest::SelectAll);
}
template <EScriptViewRequest Request> void bCursorMove(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    // Without an argument the cursor moves by 1.
    if (checkViewReceiver(r))
        viewRequest(r, Request, argInt(args, 0, 1));
}
constexpr auto bCurDown = bCursorMove<EScriptViewRequest::CursorDown>;
constexpr auto bCurLeft = bCursorMove<EScriptViewRequest::CursorLeft>;
constexpr auto bCurRight = bCursorMove<EScriptViewRequest::CursorRight>;
constexpr auto bCurUp = bCursorMove<EScriptViewRequest::CursorUp>;

void bDoCommand(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!arg(args, 0) || !checkViewReceiver(r))
        return;
    // The receiver was checked above, so the user is not asked for permission on behalf of a call
    // that could not run anyway.
    const int id = argInt(args, 0);
    if (CScriptCapabilityGate::commandNeedsProgram(id)
        && !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    host()->runCommand(viewOf(r), id);
}
// Keys run by the vi engine: the program capability guards keys that reach
// the shell.
bool keysAllowed(CScriptRunner *r, const QString &keys)
{
    // The capability comes into play only when the keys need it, so other keys bring up no
    // question.
    return !CScriptCapabilityGate::keysNeedProgram(keys)
           || CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program);
}
void bViCommand(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!arg(args, 0) || !checkViewReceiver(r) || r->foreground)
        return;
    const QString keys = argText(args, 0);
    if (!keysAllowed(r, keys))
        return;
    // sendKeys() is given no view, so the receiver's frame and view are made active first. Without
    // that the keys could reach another view.
    host()->activateWindowFrame(viewOf(r));
    host()->activateView(viewOf(r));
    host()->sendKeys(keys, true);
}
void bInsertText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (arg(args, 0) && checkViewReceiver(r))
        host()->insertText(viewOf(r), argText(args, 0));
}
void bGetCursorPos(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(-1);
    if (!checkViewReceiver(r))
        return;
    CScriptValue out;
    out.setMember(QStringLiteral("line"), CScriptValue(viewRequest(r, EScriptViewRequest::CursorLine)));
    out.setMember(QStringLiteral("offset"), CScriptValue(viewRequest(r, EScriptViewRequest::CursorOffset)));
    result = out;
}
void bSetCursorPos(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (arg(args, 0) && arg(args, 1) && checkViewReceiver(r))
        host()->setCursorPos(viewOf(r), argInt(args, 0), argInt(args, 1));
}
void bGetSelectedRange(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(-1);
    if (!checkViewReceiver(r))
        return;
    CScriptValue out;
    out.makeObject();
    int rec[4] = {0, 0, 0, 0};
    // The kind decides how rec is read: 1 is line, offset, line, offset; 2 is both lines and then
    // both columns, so {3, 7, 10, 20} gives line1 3, line2 7, column1 10 and column2 20. Another
    // kind leaves the object without members.
    const int kind = host()->viewSelection(viewOf(r), rec);
    if (kind == 1) {
        out.setMember(QStringLiteral("line1"), CScriptValue(rec[0]));
        out.setMember(QStringLiteral("offset1"), CScriptValue(rec[1]));
        out.setMember(QStringLiteral("line2"), CScriptValue(rec[2]));
        out.setMember(QStringLiteral("offset2"), CScriptValue(rec[3]));
    } else if (kind == 2) {
        out.setMember(QStringLiteral("line1"), CScriptValue(rec[0]));
        out.setMember(QStringLiteral("column1"), CScriptValue(rec[2]));
        out.setMember(QStringLiteral("line2"), CScriptValue(rec[1]));
        out.setMember(QStringLiteral("column2"), CScriptValue(rec[3]));
    }
    result = out;
}
void bGetSelectedText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(QString());
    if (checkViewReceiver(r))
        result.setString(host()->selectedText(viewOf(r)));
}
// A yes/no view question; failure when the check fails.
template <EScriptViewRequest Request, int Failure>
void bViewFlag(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // The failure value depends on the question: isSelected answers 1 for an unusable receiver,
    // the other three answer 0.
    result.setInt(Failure);
    if (checkViewReceiver(r))
        result.setInt(viewRequest(r, Request) ? 1 : 0);
}
constexpr auto bIsSelected = bViewFlag<EScriptViewRequest::HasStreamSelection, 1>;
constexpr auto bIsBoxSelected = bViewFlag<EScriptViewRequest::IsBoxSelection, 0>;
constexpr auto bIsLayoutedMode = bViewFlag<EScriptViewRequest::IsLayouted, 0>;
constexpr auto bIsMatched = bViewFlag<EScriptViewRequest::IsMatched, 0>;
template <EScriptViewRequest Request>
void bLineConvert(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    if (!arg(args, 0)) {
        result.setInt(-1);
        return;
    }
    const int line = argInt(args, 0);
    // The line itself is the answer for an unusable receiver and for a view that is not laid out;
    // the host converts only when the view has a layout.
    result.setInt(line);
    if (checkViewReceiver(r) && viewRequest(r, EScriptViewRequest::IsLayouted))
        result.setInt(viewRequest(r, Request, line));
}
constexpr auto bLayoutedToLogical = bLineConvert<EScriptViewRequest::LayoutToLogical>;
constexpr auto bLogicalToLayouted = bLineConvert<EScriptViewRequest::LogicalToLayout>;
template <EScriptViewRequest Request>
void bColumnConvert(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (arg(args, 0) && arg(args, 1) && checkViewReceiver(r))
        result.setInt(viewRequest(r, Request, argInt(args, 0), argInt(args, 1)));
}
constexpr auto bColumnToOffset = bColumnConvert<EScriptViewRequest::ColumnToOffset>;
constexpr auto bOffsetToColumn = bColumnConvert<EScriptViewRequest::OffsetToColumn>;
template <EScriptViewRequest Request> void bViewNull(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.release();
    if (checkViewReceiver(r))
        viewRequest(r, Request);
}
// Opening and closing an undo block are separate requests and nothing here pairs them, so a script
// that opens one has to close it.
constexpr auto bOpenUndoBlock = bViewNull<EScriptViewRequest::BeginUndoGroup>;
constexpr auto bCloseUndoBlock = bViewNull<EScriptViewRequest::EndUndoGroup>;
constexpr auto bRedrawWindow = bViewNull<EScriptViewRequest::Redraw>;
void bSetFocus(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.release();
    if (!checkViewReceiver(r))
        return;
    postFlushOutput();
    viewRequest(r, EScriptViewRequest::Activate);
}
void bGetTypeSettings(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
    if (!checkViewReceiver(r))
        return;
    // The value carries the host's pointer itself; typeSettingsOf() reads it back later and hands
    // it to the host. When the host has none for the view, the 0 stays.
    if (void *ts = host()->viewTypeSettings(viewOf(r)))
        result.setTagged(ST_TYPESETTINGS, ts);
}
void bGetSettings(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // No view lists its settings: an empty object.
    CScriptValue out;
    // The receiver check on the next line cannot change the answer. It is made for the message it
    // writes when the view no longer exists.
    out.makeObject();
    (void)checkViewReceiver(r);
    result = out;
}
void bNothing(CScriptRunner *, CScriptValue &, CScriptValueVector &) {}
void bZero(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
}
// translate(kind): a view converts its selection; a string gives its
// converted copy (the copy unchanged when the kind converts nothing).
void bTranslate(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    if (!arg(args, 0))
        return;
    const CScriptValue &v = receiver(r);
    if (v.tag == ST_VIEW) {
        if (checkViewReceiver(r)) {
            host()->convertSelection(viewOf(r), argInt(args, 0));
            result.setInt(0);
        }
    } else if (v.tag == ST_STRING) {
        QString text = *v.s;
        // A negative kind is stopped before the cast to unsigned, which would turn it into a huge
        // number; the text then comes back unchanged.
        const int kind = argInt(args, 0);
        if (kind >= 0)
            convertStringByKind(unsigned(kind), text);
        result.setString(text);
    }
}

// Outline-bar items: no value of that kind is ever made, so the fixed answers.
bool checkOutlineBarReceiver(CScriptRunner *r)
{
    if (receiver(r).tag != ST_OUTLINEBAR)
        return false;
    writeOut(QStringLiteral("\nZunoScript: オブジェクトがアウトラインバーではありません。\n"));
    return false;
}
void bOutlineZero(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    (void)checkOutlineBarReceiver(r);
    result.setInt(0);
}
void bGetItemText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    (void)checkOutlineBarReceiver(r);
    result.setInt(-1);
}

// ---------------------------------------------------------------------------
// Documents and the application

void bGetLineCount(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
    // One method name serves views and documents, so the receiver's tag chooses the check and the
    // host call.
    if (receiver(r).tag == ST_VIEW) {
        if (checkViewReceiver(r))
            result.setInt(host()->viewLineCount(viewOf(r)));
    } else if (checkDocumentReceiver(r)) {
        result.setInt(host()->documentLineCount(docOf(r)));
    }
}
void bGetLineText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(QString());
    // Lines count from 1. Zero, a negative number or no argument gives an empty text without
    // asking the host.
    const int line = argInt(args, 0);
    if (!arg(args, 0) || line <= 0)
        return;
    if (receiver(r).tag == ST_VIEW) {
        if (checkViewReceiver(r))
            result.setString(host()->viewLineText(viewOf(r), line));
    } else if (checkDocumentReceiver(r)) {
        result.setString(host()->documentLineText(docOf(r), line));
    }
}
void bGetPathName(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(QString());
    if (checkDocumentReceiver(r))
        result.setString(host()->documentPath(docOf(r)));
}
void bGetTitle(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(QString());
    if (!checkDocumentReceiver(r))
        return;
    QString title = host()->documentTitle(docOf(r));
    // The mark is cut off only while the document is modified, so an unmodified document whose
    // title really ends in " *" keeps it.
    if (host()->isDocumentModified(docOf(r)) && title.endsWith(QStringLiteral(" *")))
        title.chop(2);
    result.setString(title);
}
void bGetView(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(-1);
    if (!checkDocumentReceiver(r))
        return;
    // The host answers 0 when it has no view for the document, and the -1 stays.
    if (const int view = host()->viewOfDocument(docOf(r)))
        result.setId(ST_VIEW, view);
}
// Declared here because bClose also closes files, while CScriptFile is defined further down.
void fileClose(CScriptRunner *r);
void bClose(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // Documents, views and files share this method and are told apart by tag. The result is 0 also
    // when nothing was closed. After a document goes, r->view is set to 0 so that the run does not
    // hold on to a view that may have gone with it.
    const CScriptValue &v = receiver(r);
    if (v.tag == ST_DOCUMENT) {
        if (checkDocumentReceiver(r)) {
            host()->closeDocument(docOf(r));
            r->view = 0;
        }
    } else if (v.tag == ST_VIEW) {
        if (checkViewReceiver(r)) {
            viewRequest(r, EScriptViewRequest::CloseDocument);
            r->view = 0;
        }
    } else if (v.tag == ST_FILE) {
        fileClose(r);
    }
    result.setInt(0);
}
// "Grep" followed only by digits.
bool isGrepOutputTitle(const QString &text)
{
    // "Grep12" passes; "Grep1a" does not. The length test is needed because the loop would find
    // nothing wrong with the bare word "Grep".
    if (!text.startsWith(QLatin1String("Grep")) || text.size() == 4)
        return false;
    for (qsizetype i = 4; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}
void bOpenDocument(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (!host() || r->foreground)
        return;
    const bool hasPath = arg(args, 0) != nullptr;
    const QString path = argText(args, 0);
    // A path over 258 characters gives -1 before any permission is asked for.
    if (path.size() > 258)
        return;
    // A named file is read with the file capability, an address with the
    // network one; a grep output's title and the file-open dialog need none.
    if (hasPath && !isGrepOutputTitle(path)) {
        // URL schemes are not case-sensitive, so the comparison ignores case. Text with another
        // beginning counts as a file name and needs the file capability.
        const bool web = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                         || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
        if (!CScriptCapabilityGate::allow(r, web ? CScriptCapabilityGate::Network : CScriptCapabilityGate::File))
            return;
    }
    // With no argument the host is told to show its dialog. An empty string passed as an argument
    // does not do that: it went through the file capability like any other name.
    if (const int doc = host()->openDocument(path, !hasPath))
        result.setId(ST_DOCUMENT, doc);
}
void bNewDocument(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (!host() || r->foreground)
        return;
    if (const int doc = host()->newDocument(argText(args, 0)))
        result.setId(ST_DOCUMENT, doc);
}
void bGetOpenDocs(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    CScriptValue out;
    out.makeObject();
    if (host()) {
        for (int id : host()->openDocuments()) {
            CScriptValue d;
            d.setId(ST_DOCUMENT, id);
            out.push(d);
        }
    }
    result = out;
}
void bGetOpenDocPath(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    CScriptValue out;
    out.makeObject();
    if (host()) {
        for (int id : host()->openDocuments()) {
            // Documents without a path are left out, so positions in this list can differ from
            // those of getOpenDocs().
            const QString path = host()->documentPath(id);
            if (!path.isEmpty())
                out.push(CScriptValue(path));
        }
    }
    result = out;
}
void bIsBoxSelectMode(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(host() && host()->isBoxSelectMode() ? 1 : 0);
}
void bLastGrepTitle(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setString(host() ? host()->grepTitle() : QString());
}
void bUpdateAllViews(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    if (host())
        host()->updateAllViews();
}
void bSetRedoCommand(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.release();
    if (arg(args, 0) && host())
        host()->addRedoCommand(argText(args, 0));
}
void keysBuiltin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, bool viCommand)
{
    result.setInt(0);
    if (argTag(args, 0) != ST_STRING || !host() || r->foreground)
        return;
    QString keys = argText(args, 0);
    // For sendKeys a line end of two characters becomes one, so it is not sent as two. Keys for
    // vicmd go through as written.
    if (!viCommand)
        keys.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!keysAllowed(r, keys))
        return;
    host()->sendKeys(keys, viCommand);
}
void bVicmd(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    keysBuiltin(r, result, args, true);
}
void bSendKeys(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    keysBuiltin(r, result, args, false);
}
void bGetOutlineBarTree(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    QStringList lines;
    if (host())
        for (const QString &line : host()->outlineTree().split(u'\n'))
            if (!line.isEmpty())
                lines.append(line);
    result = makeArray(lines);
}

// ---------------------------------------------------------------------------
// Settings

void settingGet(CScriptValue &result, CScriptValueVector &args, const QString &kind)
{
    // The failure value follows the kind, so the script gets the type it asked for: 0 for bool and
    // int, an empty text for text and enum.
    const bool number = kind == u"bool" || kind == u"int";
    if (!arg(args, 0) || !host()) {
        if (number)
            result.setInt(0);
        else
            result.setString(QString());
        return;
    }
    // The host answers in text. A bool turns any nonzero number into 1, and text that is not a
    // number becomes 0 through toInt().
    const QString v = host()->getSetting(kind, argText(args, 0));
    if (kind == u"bool")
        result.setInt(v.toInt() != 0 ? 1 : 0);
    else if (number)
        result.setInt(v.toInt());
    else
        result.setString(v);
}
QString settingValueText(CScriptValueVector &args, const QString &kind)
{
    // A bool is written as 0 or 1 whatever number came in, so 5 is stored as 1.
    if (kind == u"bool")
        return QString::number(argInt(args, 1) ? 1 : 0);
    if (kind == u"int")
        return QString::number(argInt(args, 1));
    return argText(args, 1);
}
// A privileged setting needs its capability; one that names files the
// program reads later needs the file capability, as reading them would.
bool settingMayChange(CScriptRunner *r, const QString &name)
{
    // Both tests can apply to one setting, and then both capabilities are needed; when the first
    // is refused, the second is not asked for. Callers must have made sure that a host exists.
    if (host()->isPrivilegedSetting(name) && !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::PrivilegedSetting))
        return false;
    return !host()->namesReadFiles(name) || CScriptCapabilityGate::allow(r, CScriptCapabilityGate::File);
}
void settingSet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, const QString &kind)
{
    result.setInt(0);
    if (args.count() < 2 || !host())
        return;
    const QString name = argText(args, 0);
    if (!settingMayChange(r, name))
        return;
    host()->setSetting(kind, name, settingValueText(args, kind));
}
template <int Kind> QString kindName()
{
    // Kind is an index into this list: 0 bool, 1 int, 2 text, 3 enum. The settings rows near the
    // end use the same numbers and bTypeGet tests for 0 and 1, so the order cannot change here
    // alone.
    static const char16_t *names[] = {u"bool", u"int", u"text", u"enum"};
    return QString::fromUtf16(names[Kind]);
}
template <int Kind> void bGlobalGet(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    settingGet(result, args, kindName<Kind>());
}
template <int Kind> void bGlobalSet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    settingSet(r, result, args, kindName<Kind>());
}
// Type settings (receiver tag 11): null for any other receiver or too few
// arguments.
void *typeSettingsOf(CScriptRunner *r)
{
    const CScriptValue &v = receiver(r);
    // The host is tested here as well, so callers that get a pointer can use host() without a
    // test.
    return v.tag == ST_TYPESETTINGS && host() ? v.p : nullptr;
}
template <int Kind> void bTypeGet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // Failure is null here, while bGlobalGet gives 0 or an empty text.
    result.release();
    void *ts = typeSettingsOf(r);
    if (!ts || !arg(args, 0))
        return;
    const QString v = host()->typeSetting(ts, kindName<Kind>(), argText(args, 0));
    if (Kind == 0)
        result.setInt(v.toInt() != 0 ? 1 : 0);
    else if (Kind == 1)
        result.setInt(v.toInt());
    else
        result.setString(v);
}
template <int Kind> void bTypeSet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.release();
    void *ts = typeSettingsOf(r);
    if (!ts || args.count() < 2)
        return;
    const QString name = argText(args, 0);
    // The gate goes by the setting's name alone, so a name guarded among the global settings is
    // guarded here too.
    if (!settingMayChange(r, name))
        return;
    host()->setTypeSetting(ts, kindName<Kind>(), name, settingValueText(args, kindName<Kind>()));
}
void bGetTypeName(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    void *ts = typeSettingsOf(r);
    result.setString(ts ? host()->typeName(ts) : QString());
}
template <int Which> void bTypeRules(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    // Which reaches the host unchanged. The rows use 0 for syntax highlighting, 1 for line
    // comments, 2 for block comments and 3 for outline headings.
    void *ts = typeSettingsOf(r);
    if (!ts) {
        result.release();
        return;
    }
    result = makeArray(host()->typeRules(ts, Which));
}

// ---------------------------------------------------------------------------
// Files: a QFile opened with the script's open flags (0x0000 read, 0x0001
// write, 0x0002 read and write, 0x1000 create, 0x2000 keep the contents,
// 0x4000 text). Text is UTF-8; this platform's line end is a line feed.

class CScriptFile : public CScriptFileBase {
public:
    QFile file;
    // The path as the script wrote it, set after a successful open; getStatus gives it back as
    // fullName.
    QString name;
    bool text = false;
};

CScriptFile *fileOf(CScriptRunner *r)
{
    const CScriptValue &v = receiver(r);
    // The cast relies on bStdioFile(), which puts a CScriptFile behind the value. The tag test
    // keeps out regexp values, which use counted as well.
    return v.tag == ST_FILE && v.counted ? static_cast<CScriptFile *>(v.counted) : nullptr;
}
CScriptFile *openFileOf(CScriptRunner *r)
{
    // A file value exists before it is opened and after it is closed. The methods that read, write
    // or measure come through here and treat both states as having no file.
    CScriptFile *f = fileOf(r);
    return f && f->file.isOpen() ? f : nullptr;
}
void fileClose(CScriptRunner *r)
{
    if (CScriptFile *f = openFileOf(r))
        f->file.close();
}
void bStdioFile(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setFile(new CScriptFile);
}
void bFileOpen(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    CScriptFile *f = fileOf(r);
    if (!f || !arg(args, 0))
        return;
    // A yes from allow() also means that a host exists, so host() is used below without a test.
    // Asking comes before the close further down, so a refusal leaves a file that is already open
    // as it was.
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::File))
        return;
    const QString path = argText(args, 0);
    // A file the program later reads commands or settings from is a
    // privileged setting too (engine/plantedkeys.h).
    if (host()->readsCommandsFrom(path) && !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::PrivilegedSetting))
        return;
    const int flags = argInt(args, 1);
    // The low two bits choose the access: 0 reads, 1 writes, 2 or 3 do both. With 0 the file is
    // opened for reading and the create and keep bits have no effect.
    const int access = flags & 3;
    const bool create = flags & 0x1000, keep = flags & 0x2000;
    // The same object can be opened again. The earlier file is closed first, so after a failed
    // open the object is closed and not back on the old file.
    if (f->file.isOpen())
        f->file.close();
    f->file.setFileName(path);
    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    if (access != 0) {
        // Without create the file must exist; create empties it unless told
        // to keep the contents.
        const bool truncate = create && !keep;
        // QFile empties a file opened with WriteOnly alone, so a write that must keep the contents
        // uses ReadWrite. 0x1001 creates or empties the file, 0x3001 creates a missing one but
        // keeps old contents, and 0x0001 needs a file that exists.
        mode = truncate ? (access == 1 ? QIODevice::WriteOnly : QIODevice::ReadWrite) | QIODevice::Truncate
                        : QIODevice::ReadWrite;
        if (!create)
            mode |= QIODevice::ExistingOnly;
    }
    if (!f->file.open(mode))
        return;
    f->name = path;
    f->text = flags & 0x4000;
    result.setInt(1);
}
void bReadString(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.release();
    CScriptFile *f = openFileOf(r);
    if (!f || f->file.atEnd())
        return;
    // The limit bounds what one call reads, so a longer line arrives in pieces over several calls.
    QByteArray line = f->file.readLine(kMaxScriptStringLength);
    if (line.isEmpty())
        return;
    // Whether the line ended in "\r\n", "\n" or with the file, it comes back with one "\n". An
    // empty line is therefore "\n" and differs from the null at the end of the file.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    result.setString(QString::fromUtf8(line) + u'\n');
}
void bWriteString(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.release();
    // A closed file is passed over in silence, while a failed write is reported in the output. The
    // result is null in both cases.
    if (CScriptFile *f = openFileOf(r)) {
        if (f->file.write(argText(args, 0).toUtf8()) < 0) {
            writeOut(QStringLiteral("writeString() で例外が発生しました。\r\n"));
            postFlushOutput();
        }
    }
}
void bIsEof(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    CScriptFile *f = openFileOf(r);
    // A file that is not open counts as being at its end, so a loop that reads until isEof()
    // stops.
    result.setInt(!f || f->file.pos() >= f->file.size() ? 1 : 0);
}
void bGetPosition(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    CScriptFile *f = openFileOf(r);
    // The low 32 bits are kept as a signed number, so a position from 2 GiB up to 4 GiB comes out
    // negative.
    result.setInt(f ? int(uint32_t(f->file.pos())) : 0);
}
void bSeek(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    CScriptFile *f = openFileOf(r);
    if (!f || !arg(args, 0))
        return;
    const qint64 offset = argInt(args, 0);
    const int from = argInt(args, 1);
    // 1 counts from the current position, 2 from the end and any other value from the start: in a
    // file of 100 bytes seek(-10, 2) goes to 90. A target before the start is ignored, and the
    // present position is returned.
    const qint64 base = from == 1 ? f->file.pos() : from == 2 ? f->file.size() : 0;
    if (base + offset >= 0)
        f->file.seek(base + offset);
    result.setInt(int(uint32_t(f->file.pos())));
}
void bGetLength(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue &v = receiver(r);
    // getLength is one name for strings and files, so the string case is settled before a file is
    // looked for.
    if (v.tag == ST_STRING) {
        result.setInt(int(v.s->size()));
        return;
    }
    CScriptFile *f = openFileOf(r);
    result.setInt(f ? int(uint32_t(f->file.size())) : 0);
}
void bGetStatus(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
    CScriptFile *f = openFileOf(r);
    if (!f)
        return;
    // The facts are read by name from the file system, so bytes still waiting in QFile's write
    // buffer may not be counted in the size.
    const QFileInfo info(f->file.fileName());
    if (!info.exists())
        return;
    auto date = [](const QDateTime &t) {
        CScriptValue v;
        v.setDate(t.isValid() ? t.toSecsSinceEpoch() : 0);
        return v;
    };
    QDateTime born = info.birthTime();
    // Not every file system records when a file was made; the time of the last metadata change
    // then takes its place.
    if (!born.isValid())
        born = info.metadataChangeTime();
    CScriptValue out;
    out.setMember(QStringLiteral("ctime"), date(born));
    out.setMember(QStringLiteral("mtime"), date(info.lastModified()));
    out.setMember(QStringLiteral("atime"), date(info.lastRead()));
    out.setMember(QStringLiteral("size"), CScriptValue(int(uint32_t(info.size()))));
    // The attribute byte: 0x01 read-only, 0x10 folder, 0x20 archive.
    int attribute = info.isDir() ? 0x10 : 0x20;
    // A plain file that cannot be written gives 0x20 | 0x01 = 0x21, a writable folder 0x10.
    if (!info.isWritable())
        attribute |= 0x01;
    out.setMember(QStringLiteral("attribute"), CScriptValue(attribute));
    out.setMember(QStringLiteral("fullName"), CScriptValue(f->name));
    result = out;
}

// ---------------------------------------------------------------------------
// Dates (seconds since 1970 UTC, read in local time)

bool localTime(qint64 seconds, std::tm &out)
{
    const std::time_t t = std::time_t(seconds);
    // localtime_r fills the caller's own tm. Plain localtime() may use one shared buffer, which
    // scripts on several threads could overwrite.
    return localtime_r(&t, &out) != nullptr;
}
void bCurrentTime(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setDate(QDateTime::currentSecsSinceEpoch());
}
void bDateTime(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    // No arguments means now. Otherwise missing parts take their defaults, so dateTime(2024, 5) is
    // 1 May 2024, 0:00:00 local time.
    if (args.count() == 0) {
        result.setDate(QDateTime::currentSecsSinceEpoch());
        return;
    }
    std::tm tm{};
    tm.tm_year = argInt(args, 0, 2000) - 1900;
    tm.tm_mon = argInt(args, 1, 1) - 1;
    tm.tm_mday = argInt(args, 2, 1);
    tm.tm_hour = argInt(args, 3, 0);
    tm.tm_min = argInt(args, 4, 0);
    tm.tm_sec = argInt(args, 5, 0);
    // -1 lets mktime() find out whether summer time applied on that date; a fixed 0 would put
    // summer times an hour off.
    tm.tm_isdst = -1;
    // A part out of range gives null rather than a shifted date.
    if (tm.tm_year < 0 || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour < 0
        || tm.tm_hour > 23 || tm.tm_min < 0 || tm.tm_min > 59 || tm.tm_sec < 0 || tm.tm_sec > 59) {
        result.release();
        return;
    }
    const std::time_t t = mktime(&tm);
    // mktime() reports failure as -1, which is also the number for the last second before 1970
    // UTC, so that second gives null too.
    if (t == std::time_t(-1)) {
        result.release();
        return;
    }
    result.setDate(qint64(t));
}
void bClock(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    // The zero point is the first call, so the first clock() gives 0 or close to it. A steady
    // clock is not moved when the system time is changed.
    static const auto start = std::chrono::steady_clock::now();
    result.setInt(
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
}
template <int Which> void bDatePart(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue &v = receiver(r);
    if (v.tag != ST_DATE) {
        result.setInt(-1);
        return;
    }
    std::tm tm{};
    if (!localTime(v.t, tm)) {
        // The day of the week answers 0 when the time cannot be converted, the other parts -1.
        result.setInt(Which == 6 ? 0 : -1);
        return;
    }
    // The order must match the template numbers of the constants below. tm counts years from 1900,
    // months from 0 and weekdays from Sunday as 0, so January is 1 and Sunday is 1 here.
    const int parts[] = {
        tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday + 1};
    result.setInt(parts[Which]);
}
constexpr auto bGetYear = bDatePart<0>;
constexpr auto bGetMonth = bDatePart<1>;
constexpr auto bGetDay = bDatePart<2>;
constexpr auto bGetHour = bDatePart<3>;
constexpr auto bGetMinute = bDatePart<4>;
constexpr auto bGetSecond = bDatePart<5>;
constexpr auto bGetDayOfWeek = bDatePart<6>;
void bStrftime(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(QString());
    const CScriptValue &v = receiver(r);
    std::tm tm{};
    if (v.tag != ST_DATE || argTag(args, 0) != ST_STRING || !localTime(v.t, tm))
        return;
    const std::wstring format = argText(args, 0).toStdWString();
    if (format.empty())
        return;
    // wcsftime() returns 0 when the buffer is too small, which would give an empty text, so the
    // room grows with the format: "%Y-%m-%d" has 8 characters and gets 1024 + 512 = 1536.
    std::vector<wchar_t> buffer(1024 + format.size() * 64);
    const size_t n = std::wcsftime(buffer.data(), buffer.size(), format.c_str(), &tm);
    result.setString(QString::fromWCharArray(buffer.data(), qsizetype(n)));
}

// ---------------------------------------------------------------------------
// Math (the receiver must be the Math value) and value helpers

bool isMath(CScriptRunner *r)
{
    return receiver(r).tag == ST_MATH;
}
void bAbs(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // An int is negated in unsigned arithmetic because negating the smallest int would overflow;
    // that one value comes back unchanged. Values that are neither real nor int give 0, even a
    // string that holds a number.
    const CScriptValue *v = arg(args, 0);
    if (!isMath(r) || !v)
        result.setInt(0);
    else if (v->tag == ST_REAL)
        result.setReal(std::fabs(v->d));
    else if (v->tag == ST_INT)
        result.setInt(v->i < 0 ? int(0u - uint32_t(v->i)) : v->i);
    else
        result.setInt(0);
}
template <bool Max> void bMinMax(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue *a = arg(args, 0), *b = arg(args, 1);
    if (!isMath(r) || !a || !b) {
        result.setInt(0);
        return;
    }
    // One real argument is enough to make the comparison and the result real: max(2, 1.5) gives
    // the real 2.
    if (a->tag == ST_REAL || b->tag == ST_REAL) {
        const double x = a->toReal(), y = b->toReal();
        result.setReal(Max ? std::max(x, y) : std::min(x, y));
    } else {
        const int x = a->toInt(), y = b->toInt();
        result.setInt(Max ? std::max(x, y) : std::min(x, y));
    }
}
constexpr auto bMax = bMinMax<true>;
constexpr auto bMin = bMinMax<false>;
template <double (*F)(double)> void bRealFunction(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // The argument's range is not tested, so sqrt of a negative number passes on the NaN that
    // std::sqrt() gives.
    result.setReal(isMath(r) && arg(args, 0) ? F(argReal(args, 0)) : 0.0);
}
constexpr auto bSin = bRealFunction<[](double x) { return std::sin(x); }>;
constexpr auto bCos = bRealFunction<[](double x) { return std::cos(x); }>;
constexpr auto bTan = bRealFunction<[](double x) { return std::tan(x); }>;
constexpr auto bSqrt = bRealFunction<[](double x) { return std::sqrt(x); }>;
constexpr auto bFloor = bRealFunction<[](double x) { return std::floor(x); }>;
constexpr auto bCeil = bRealFunction<[](double x) { return std::ceil(x); }>;
// Halves go toward positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round() would give
// -3.
constexpr auto bRound = bRealFunction<[](double x) { return std::floor(x + 0.5); }>;
void bPushBack(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // A copy of the receiver with the value appended; the script's own
    // variable is unchanged (a = a.pushBack(v) keeps it).
    CScriptValue self(receiver(r));
    if (self.tag != ST_OBJECT)
        self.setInt(0);
    // unshare() comes before push() because the copy may still share its contents with the
    // script's variable, and the new element would then show up there too.
    if (const CScriptValue *v = arg(args, 0)) {
        self.unshare();
        self.push(*v);
    }
    result = self;
}
void bGetCount(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue &v = receiver(r);
    result.setInt(v.tag == ST_OBJECT ? v.o->count() : 0);
}
void bIsMember(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue &v = receiver(r);
    result.setInt(argTag(args, 0) == ST_STRING && v.tag == ST_OBJECT && v.hasMember(argText(args, 0)) ? 1 : 0);
}
void bIsKindOf(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // The argument is a tag number. It is tested for being there first, so that the fallback 0
    // cannot match a tag by accident.
    result.setInt(arg(args, 0) && receiver(r).tagOf() == argInt(args, 0) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// System

void bBuildNumber(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(402001);
}
void bGetEnv(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    const QString name = argText(args, 0);
    // A variable that is not set and one that is empty both give an empty text.
    result.setString(name.isEmpty() ? QString() : qEnvironmentVariable(name.toLocal8Bit().constData()));
}
// The programs the editor starts later inherit the variable: setting one is
// a program effect.
void bSetEnv(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.release();
    const QString name = argText(args, 0);
    // An "=" would end the name inside an environment entry, so such a name is turned down. The
    // capability is tested last, so a call that could do nothing brings up no question.
    if (args.count() >= 2 && !name.isEmpty() && !name.contains(u'=')
        && CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        qputenv(name.toLocal8Bit().constData(), argText(args, 1).toLocal8Bit());
}
void bGetOsVersion(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    // The kernel's version numbers ("6.1.0-…" gives 6, 1 and 0).
    const QStringList parts = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
    // A part the version text does not have counts as 0.
    auto part = [&](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    CScriptValue out;
    out.setMember(QStringLiteral("majorVersion"), CScriptValue(part(0)));
    out.setMember(QStringLiteral("minorVersion"), CScriptValue(part(1)));
    out.setMember(QStringLiteral("buildNumber"), CScriptValue(part(2)));
    out.setMember(QStringLiteral("platformId"), CScriptValue(0));
    result = out;
}
// Waits ms milliseconds on the script thread; a stop ends the wait.
void waitMs(CScriptRunner *r, int ms)
{
    // The wait runs in steps of at most 10 ms so that a stop is noticed soon: 25 ms pass as about
    // 10, 10 and 5. A negative time counts as 0.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
    while (std::chrono::steady_clock::now() < until && r->request.load() != SR_STOP)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(10), until - std::chrono::steady_clock::now()));
}
void bBeep(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    // The first argument decides only whether there is a beep, since the host's beep() takes no
    // pitch. The second is the time the script then waits, in milliseconds.
    if (args.count() < 2 || argInt(args, 0) == 0 || argInt(args, 1) == 0 || r->foreground)
        return;
    if (host())
        host()->beep();
    waitMs(r, argInt(args, 1));
}
void bPlaySound(CScriptRunner *, CScriptValue &, CScriptValueVector &args)
{
    if (arg(args, 0) && host())
        host()->playSound(argText(args, 0));
}
void bSleep(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    if (r->foreground) {
        result.setInt(-1);
        return;
    }
    result.setInt(0);
    // Posted before the wait, so that what the script has written can be shown while it sleeps.
    postFlushOutput();
    if (arg(args, 0))
        waitMs(r, argInt(args, 0));
}
// The C run time's generator, one per thread (each run starts from seed 1).
uint32_t &randState()
{
    thread_local uint32_t state = 1;
    return state;
}
void bRand(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    uint32_t &state = randState();
    // From state 1 the next state is 214013 + 2531011 = 2745024, and its upper bits give 41, so
    // rand() answers 41 and rand(10) answers 1. Results lie in 0 to 32767. An n of 0 sets no
    // limit, and a negative n, turned unsigned, changes nothing.
    state = state * 214013u + 2531011u;
    uint32_t value = (state >> 16) & 0x7FFF;
    if (const int n = argInt(args, 0); arg(args, 0) && n != 0)
        value %= uint32_t(n);
    result.setInt(int(value));
}
void bSrand(CScriptRunner *, CScriptValue &, CScriptValueVector &args)
{
    const int seed = argInt(args, 0);
    // Seed 0 and no argument both take the current time, so a row that can be repeated needs a
    // nonzero seed.
    randState() = arg(args, 0) && seed != 0 ? uint32_t(seed) : uint32_t(std::time(nullptr));
}
// Paths of this platform: no drive, "/" separates folders.
void bSplitPath(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    if (argTag(args, 0) != ST_STRING) {
        result.setInt(-1);
        return;
    }
    const QString path = argText(args, 0);
    // Without a slash lastIndexOf() gives -1, so dir becomes empty and file the whole path.
    const int slash = int(path.lastIndexOf(u'/'));
    const QString dir = path.left(slash + 1), file = path.mid(slash + 1);
    // The last dot divides the name and stays with the extension: "/home/a.tar.gz" gives dir
    // "/home/", fname "a.tar" and ext ".gz". A name such as ".profile" has an empty fname.
    const int dot = int(file.lastIndexOf(u'.'));
    CScriptValue out;
    out.setMember(QStringLiteral("drive"), CScriptValue(QString()));
    out.setMember(QStringLiteral("dir"), CScriptValue(dir));
    out.setMember(QStringLiteral("fname"), CScriptValue(dot < 0 ? file : file.left(dot)));
    out.setMember(QStringLiteral("ext"), CScriptValue(dot < 0 ? QString() : file.mid(dot)));
    result = out;
}
void bMakePath(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(QString());
    QString parts[4];
    // Takes four strings or one object with the members bSplitPath makes. A part that is missing
    // or not a string gives an empty result rather than half a path.
    if (args.count() >= 4) {
        for (int i = 0; i < 4; ++i) {
            if (argTag(args, i) != ST_STRING)
                return;
            parts[i] = argText(args, i);
        }
    } else if (const CScriptValue *o = arg(args, 0); o && o->tag == ST_OBJECT) {
        const char16_t *names[] = {u"drive", u"dir", u"fname", u"ext"};
        for (int i = 0; i < 4; ++i) {
            const CScriptValue *m = o->memberPtr(QString::fromUtf16(names[i]));
            if (!m || m->tagOf() != ST_STRING)
                return;
            parts[i] = m->toString();
        }
    } else {
        return;
    }
    QString out = parts[0];
    // The slash and the dot are added only where they are missing, so the parts from splitPath()
    // join up to the same path again, while "home", "a" and "txt" give "home/a.txt".
    if (!parts[1].isEmpty()) {
        out += parts[1];
        if (!out.endsWith(u'/'))
            out += u'/';
    }
    out += parts[2];
    if (!parts[3].isEmpty()) {
        if (!parts[3].startsWith(u'.'))
            out += u'.';
        out += parts[3];
    }
    result.setString(out);
}
void bSystem(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (argTag(args, 0) != ST_STRING || !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    QProcess process;
    // Error output joins the normal output, so one readAll() brings both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The text goes to a shell, so pipes and redirections work in it, which bWinExec does not
    // offer.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), argText(args, 0)});
    if (!process.waitForStarted(10000))
        return;
    // What the command writes goes to the script's output; a stop ends it.
    while (!process.waitForFinished(50)) {
        scriptOutput(QString::fromLocal8Bit(process.readAll()));
        // Looked at about every 50 ms. After the kill, up to a second is left for the process to
        // end before the QProcess object goes away, and the result stays -1.
        if (r->request.load() == SR_STOP || (host() && !host()->alive())) {
            process.kill();
            process.waitForFinished(1000);
            return;
        }
    }
    scriptOutput(QString::fromLocal8Bit(process.readAll()));
    // A command that crashed gives -1, the same as one that was refused, stopped or not started.
    result.setInt(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
}
void bWinExec(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (argTag(args, 0) != ST_STRING || !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    // The command line is split into words (double quotes group) and the
    // program started with that argument list, no shell between.
    QStringList words = QProcess::splitCommand(argText(args, 0));
    // The answers are 33 for a program that was started, 2 for an empty command line or a failed
    // start, and -1 for a wrong argument or a refusal.
    if (words.isEmpty()) {
        result.setInt(2);
        return;
    }
    const QString program = words.takeFirst();
    result.setInt(QProcess::startDetached(program, words) ? 33 : 2);
}
// Schemes and targets the desktop may open for a script.
bool shellTargetAllowed(const QString &target)
{
    // Text without one of these three schemes passes only as an existing folder, so a document or
    // a program file is refused.
    const QString scheme = QUrl(target).scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return true;
    return QFileInfo(target).isDir();
}
void bShellExecute(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    const QString target = argText(args, 0);
    if (!arg(args, 0) || target.size() >= 260 || !host())
        return;
    // Judged before the capability, so the user is not asked about a target that would be refused
    // anyway.
    if (!shellTargetAllowed(target)) {
        refuse(r, QStringLiteral("shellExecute '%1'").arg(target));
        return;
    }
    if (CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        host()->shellExecute(target);
}

// HTTP: an address without a scheme is http; only http and https go out and
// a port written in the address is used.
void httpBuiltin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, bool post)
{
    // The answer tells the cause: null for a missing argument, an empty text for a refusal or a
    // status other than 200, and the message below for a bad address or a request that failed.
    result.release();
    if (!arg(args, 0) || (post && !arg(args, 1)))
        return;
    result.setString(QString());
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Network) || !host())
        return;
    const QString invalid = QStringLiteral("ZunoScript: 不正なURLです。\n");
    QString address = argText(args, 0);
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    // Strict mode turns down a malformed address instead of mending it. The scheme is read from
    // the parsed URL, so ftp, for example, ends here with the message.
    QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.setString(invalid);
        return;
    }
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    int status = 0;
    QString body, error;
    if (!host()->httpRequest(post ? QStringLiteral("POST") : QStringLiteral("GET"),
                             url.toString(),
                             post ? argText(args, 1).toUtf8() : QByteArray(),
                             status,
                             body,
                             error)) {
        result.setString(invalid);
        return;
    }
    if (status != 200)
        return;
    // Each line of the body followed by a line feed.
    QString text;
    // A body that ends in a line feed leaves an empty last piece, which is skipped so that no
    // extra line appears. "a\r\nb" becomes "a\nb\n", and an empty body stays empty.
    const QStringList lines = body.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break;
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        text += line + u'\n';
    }
    result.setString(text);
}
void bHttpGet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    httpBuiltin(r, result, args, false);
}
void bHttpPost(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    httpBuiltin(r, result, args, true);
}

// ---------------------------------------------------------------------------
// The families: each registers its rows of the method table, of the global
// functions and of the host objects.

// The host objects.
const SScriptBuiltinRow kConsoleObjectRows[] = {
    {u"clear", bClear},
    {u"close", bConsoleClose},
    {u"input", bInput},
    {u"flush", bFlush},
    {u"getch", bGetch},
    {u"getchar", bGetchar},
    {u"getLineCount", bOutputLineCount},
    {u"getLineString", bOutputLineText},
    {u"getLineText", bOutputLineText},
    {u"open", bOpen},
    {u"setCursor", bSetCursor},
    {u"setpos", bSetPos},
    {u"write", bWrite},
    {u"writeln", bWriteln},
};
// A constant at file level, so it is constructed without being called from anywhere. The last
// argument is the name under which scripts reach the object.
const CScriptBuiltinRegistration kConsoleObject(EScriptTable::Object, "console object", kConsoleObjectRows, u"console");

const SScriptBuiltinRow kCoutObjectRows[] = {
    {u"clear", bClear},
    {u"close", bConsoleClose},
    {u"flush", bFlush},
    {u"getLineCount", bOutputLineCount},
    {u"getLineString", bOutputLineText},
    {u"getLineText", bOutputLineText},
    {u"open", bOpen},
    {u"setCursor", bSetCursor},
    {u"setpos", bSetPos},
    {u"write", bWrite},
    {u"writeln", bWriteln},
};
// Offers what console does, less the three input methods input, getch and getchar.
const CScriptBuiltinRegistration kCoutObject(EScriptTable::Object, "cout object", kCoutObjectRows, u"cout");

const SScriptBuiltinRow kGlobalSettingsObjectRows[] = {
    {u"getBoolValue", bGlobalGet<0>},
    {u"setBoolValue", bGlobalSet<0>},
    {u"getEnumValue", bGlobalGet<3>},
    {u"setEnumValue", bGlobalSet<3>},
    {u"getIntValue", bGlobalGet<1>},
    {u"setIntValue", bGlobalSet<1>},
    {u"getTextValue", bGlobalGet<2>},
    {u"setTextValue", bGlobalSet<2>},
};
// The template numbers choose the kind in kindName(), so a getter and its setter must carry the
// same number.
const CScriptBuiltinRegistration kGlobalSettingsObject(EScriptTable::Object, "globalSettings object",
                                                       kGlobalSettingsObjectRows, u"globalSettings");

const SScriptBuiltinRow kStatusBarObjectRows[] = {
    {u"write", bStatusWrite},
};
const CScriptBuiltinRegistration kStatusBarObject(EScriptTable::Object, "statusBar object", kStatusBarObjectRows,
                                                  u"statusBar");

const SScriptBuiltinRow kTheAppObjectRows[] = {
    {u"exit", bExit},
};
const CScriptBuiltinRegistration kTheAppObject(EScriptTable::Object, "theApp object", kTheAppObjectRows, u"theApp");

// Console and output
const SScriptBuiltinRow kConsoleGlobalRows[] = {
    {u"getch", bGetch},
    {u"getchar", bGetchar},
    {u"input", bInput},
    {u"messageBox", bMessageBox},
    {u"printf", bPrintf},
    {u"flush", bFlush},
    {u"write", bWrite},
    {u"writeln", bWriteln},
};
const CScriptBuiltinRegistration kConsoleGlobals(EScriptTable::Globals, "console and output", kConsoleGlobalRows);

// Strings
const SScriptBuiltinRow kStringMethodRows[] = {
    {u"charAt", bCharAt},
    {u"charType", bCharType},
    {u"charCode", bCharCode},
    {u"compare", bCompare},
    {u"find", bFind},
    {u"regexpFind", bRegexpFind},
    {u"findOneOf", bFindOneOf},
    {u"isalpha", bIsAlpha},
    {u"iscsym", bIsCsym},
    {u"iscsymf", bIsCsymf},
    {u"UTF16_isdigit", bIsDigit},
    {u"left", bLeft},
    {u"length", bLength},
    {u"getCharCount", bLength},
    {u"mid", bMid},
    {u"repeat", bRepeat},
    {u"right", bRight},
    {u"substr", bMid},
    {u"substring", bSubstring},
    {u"toDouble", bToDouble},
    {u"toInteger", bToInteger},
    {u"toString", bToString},
    {u"toLower", bToLower},
    {u"toUpper", bToUpper},
    {u"translate", bTranslate},
    {u"trim", bTrim},
    {u"trimLeft", bTrimLeft},
    {u"trimRight", bTrimRight},
    {u"replace", bReplace},
    {u"split", bSplit},
    {u"concat", bConcat},
};
// Rows for strings, views, documents, settings and values go to the same Methods table, and a row
// names no receiver type. That is why the functions look at the receiver's tag themselves.
const CScriptBuiltinRegistration kStringMethods(EScriptTable::Methods, "strings", kStringMethodRows);
const SScriptBuiltinRow kStringGlobalRows[] = {
    {u"double", bDouble},
    {u"format", bFormat},
    {u"int", bInt},
    {u"string", bString},
};
const CScriptBuiltinRegistration kStringGlobals(EScriptTable::Globals, "strings", kStringGlobalRows);

// Views
const SScriptBuiltinRow kViewMethodRows[] = {
    {u"clearSelected", bClearSelected},
    {u"columnToOffset", bColumnToOffset},
    {u"copy", bCopy},
    {u"curDown", bCurDown},
    {u"curLeft", bCurLeft},
    {u"curRight", bCurRight},
    {u"curUp", bCurUp},
    {u"cut", bCut},
    {u"execCommand", bOutlineZero},
    {u"doCommand", bDoCommand},
    {u"viCommand", bViCommand},
    {u"getCursorPos", bGetCursorPos},
    {u"setCursorPos", bSetCursorPos},
    {u"getItemText", bGetItemText},
    {u"getOutlineItem", bZero},
    {u"getItemType", bOutlineZero},
    {u"getChildItem", bOutlineZero},
    {u"getParentItem", bOutlineZero},
    {u"getNextSiblingItem", bOutlineZero},
    {u"getPrevSiblingItem", bOutlineZero},
    {u"getRootItem", bOutlineZero},
    {u"getSelectedRange", bGetSelectedRange},
    {u"getSelectedText", bGetSelectedText},
    {u"getSettings", bGetSettings},
    {u"getTypeSettings", bGetTypeSettings},
    {u"insertText", bInsertText},
    {u"isLayoutedMode", bIsLayoutedMode},
    {u"isBoxSelected", bIsBoxSelected},
    {u"isMatched", bIsMatched},
    {u"isSelected", bIsSelected},
    {u"layoutRetToLogicalRet", bLayoutRetToLogicalRet},
    {u"layoutedToLogical", bLayoutedToLogical},
    {u"logicalToLayouted", bLogicalToLayouted},
    {u"offsetToColumn", bOffsetToColumn},
    {u"paste", bPaste},
    {u"setSelect", bSetSelect},
    {u"setSetting", bNothing},
    {u"startDraw", bZero},
    {u"stopDraw", bZero},
    {u"redrawWindow", bRedrawWindow},
    {u"setFocus", bSetFocus},
    {u"openUndoBlock", bOpenUndoBlock},
    {u"closeUndoBlock", bCloseUndoBlock},
};
// startDraw, stopDraw and setSetting are accepted without any effect, so a script that calls them
// goes on; setSetting leaves even the result alone.
const CScriptBuiltinRegistration kViewMethods(EScriptTable::Methods, "views", kViewMethodRows);

// Documents and the application
const SScriptBuiltinRow kDocumentMethodRows[] = {
    {u"close", bClose},
    {u"getLineCount", bGetLineCount},
    {u"getLineString", bGetLineText},
    {u"getLineText", bGetLineText},
    {u"getPathName", bGetPathName},
    {u"getTitle", bGetTitle},
    {u"getView", bGetView},
    {u"close", bClose},
};
// getLineCount and getLineText serve views as well, and close serves views and files, each by the
// receiver's tag.
const CScriptBuiltinRegistration kDocumentMethods(EScriptTable::Methods, "documents and the application",
                                                  kDocumentMethodRows);
const SScriptBuiltinRow kDocumentGlobalRows[] = {
    {u"getOpenDocPath", bGetOpenDocPath},
    {u"getOpenDocs", bGetOpenDocs},
    {u"newDocument", bNewDocument},
    {u"isBoxSelectMode", bIsBoxSelectMode},
    {u"lastGrepTitle", bLastGrepTitle},
    {u"openDocument", bOpenDocument},
    {u"vicmd", bVicmd},
    {u"sendKeys", bSendKeys},
    {u"updateAllViews", bUpdateAllViews},
    {u"setRedoCommand", bSetRedoCommand},
    {u"getOutlineBarTree", bGetOutlineBarTree},
};
const CScriptBuiltinRegistration kDocumentGlobals(EScriptTable::Globals, "documents and the application",
                                                  kDocumentGlobalRows);

// Settings
const SScriptBuiltinRow kSettingsMethodRows[] = {
    {u"getBoolValue", bTypeGet<0>},
    {u"setBoolValue", bTypeSet<0>},
    {u"getEnumValue", bTypeGet<3>},
    {u"setEnumValue", bTypeSet<3>},
    {u"getIntValue", bTypeGet<1>},
    {u"setIntValue", bTypeSet<1>},
    {u"getTextValue", bTypeGet<2>},
    {u"setTextValue", bTypeSet<2>},
    {u"getOutlineHeadings", bTypeRules<3>},
    {u"getSyntaxHighlight", bTypeRules<0>},
    {u"getLineComment", bTypeRules<1>},
    {u"getBlockComment", bTypeRules<2>},
    {u"getTypeName", bGetTypeName},
};
// These work on the value that a view's getTypeSettings() returns. The same get and set names on
// globalSettings lead to other functions.
const CScriptBuiltinRegistration kSettingsMethods(EScriptTable::Methods, "settings", kSettingsMethodRows);

// Files, dates, Math, values
const SScriptBuiltinRow kValueMethodRows[] = {
    {u"pushBack", bPushBack},
    {u"getCount", bGetCount},
    {u"getDay", bGetDay},
    {u"getDayOfWeek", bGetDayOfWeek},
    {u"getHour", bGetHour},
    {u"getMinute", bGetMinute},
    {u"getMonth", bGetMonth},
    {u"getPosition", bGetPosition},
    {u"getYear", bGetYear},
    {u"isKindOf", bIsKindOf},
    {u"isMember", bIsMember},
    {u"getSecond", bGetSecond},
    {u"strftime", bStrftime},
    {u"open", bFileOpen},
    {u"isEOF", bIsEof},
    {u"isEof", bIsEof},
    {u"readString", bReadString},
    {u"seek", bSeek},
    {u"getLength", bGetLength},
    {u"getStatus", bGetStatus},
    {u"writeString", bWriteString},
    {u"abs", bAbs},
    {u"max", bMax},
    {u"min", bMin},
    {u"sin", bSin},
    {u"cos", bCos},
    {u"tan", bTan},
    {u"sqrt", bSqrt},
    {u"floor", bFloor},
    {u"ceil", bCeil},
    {u"round", bRound},
};
// The methods from abs to round expect the Math value as receiver and give 0 for another one.
const CScriptBuiltinRegistration kValueMethods(EScriptTable::Methods, "files, dates, Math, values", kValueMethodRows);
const SScriptBuiltinRow kValueGlobalRows[] = {
    {u"clock", bClock},
    {u"currentTime", bCurrentTime},
    {u"dateTime", bDateTime},
    {u"stdioFile", bStdioFile},
};
const CScriptBuiltinRegistration kValueGlobals(EScriptTable::Globals, "files, dates, Math, values", kValueGlobalRows);

// System and network
const SScriptBuiltinRow kSystemGlobalRows[] = {
    {u"beep", bBeep},
    {u"buildNumber", bBuildNumber},
    {u"getEnvironmentVariable", bGetEnv},
    {u"setEnvironmentVariable", bSetEnv},
    {u"getOsVersion", bGetOsVersion},
    {u"httpGet", bHttpGet},
    {u"httpPost", bHttpPost},
    {u"makePath", bMakePath},
    {u"shellExecute", bShellExecute},
    {u"playSound", bPlaySound},
    {u"rand", bRand},
    {u"sleep", bSleep},
    {u"splitPath", bSplitPath},
    {u"srand", bSrand},
    {u"system", bSystem},
    {u"winExec", bWinExec},
};
// A row says nothing about capabilities. The functions that start programs, use the network or set
// environment variables call the gate themselves, so a new one of that sort has to do the same.
const CScriptBuiltinRegistration kSystemGlobals(EScriptTable::Globals, "system and network", kSystemGlobalRows);

}  // namespace

// ---------------------------------------------------------------------------

int builtinTableRows(int which)
{
    // 0 asks for the method rows, any other number for the global functions.
    return CScriptBuiltinRegistry::instance().rowCount(which == 0 ? EScriptTable::Methods : EScriptTable::Globals);
}

bool checkViewReceiver(CScriptRunner *r)
{
    const CScriptValue &v = receiver(r);
    // Another type of receiver fails in silence, while a view that no longer exists is reported
    // below. After true the host is present and the id names a live view, which viewRequest()
    // relies on.
    if (v.tag != ST_VIEW || !host())
        return false;
    if (!host()->isView(v.i)) {
        writeOut(QStringLiteral("\nZunoScript: 無効なビューのメソッドをコールしています。\n"));
        return false;
    }
    return true;
}

bool checkDocumentReceiver(CScriptRunner *r)
{
    const CScriptValue &v = receiver(r);
    // Id 0 counts as no document and fails in silence, unlike an id the host does not know.
    if (v.tag != ST_DOCUMENT || v.i == 0 || !host())
        return false;
    if (!host()->isDocument(v.i)) {
        writeOut(QStringLiteral("\nZunoScript: 無効なドキュメントのメソッドをコールしています。\n"));
        return false;
    }
    return true;
}

namespace {
// Two flags, because each table has its own registrar and the two can be called in either order.
std::once_flag g_globalsOnce, g_methodsOnce;
}

void registerBuiltinGlobals()
{
    // call_once makes a second thread wait until the first has filled the table; later calls do
    // nothing.
    std::call_once(g_globalsOnce, [] { CScriptBuiltinRegistry::instance().fillGlobals(scriptBuiltinSymbols()); });
}

void registerBuiltinMethods()
{
    std::call_once(g_methodsOnce, [] { CScriptBuiltinRegistry::instance().fillMethods(scriptMethodTable()); });
}

void installScriptBuiltins()
{
    // Passes on the two functions without filling a table here; that happens when they are called.
    setScriptBuiltinRegistrar(registerBuiltinGlobals, registerBuiltinMethods);
}

void clearBuiltinRegexpCache()
{
    // Reaches the cache of the calling thread alone. The emptied text differs from the next
    // pattern that is not empty, so bRegexpFind then starts with a new pattern object.
    regexpCache().text.clear();
}

// ---------------------------------------------------------------------------
// format

QString scriptFormat(const QString &format, const CScriptValueVector &args, int first)
{
    // Walks through the format once. Numbers go through snprintf() with a rebuilt spec, while %c
    // and %s are done by hand because they can hold characters a plain char cannot. The index
    // first is that of the first value in args; printf and format pass 1.
    QString out;
    int next = first;
    auto take = [&]() -> const CScriptValue * {
        // When the values run out, next stays where it is and null comes back, so the remaining
        // conversions print 0 or an empty text instead of failing.
        const CScriptValue *v = args.at(next);
        if (v)
            ++next;
        return v ? v->deref() : nullptr;
    };
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            continue;
        }
        // Remembered so that an unfinished or unknown conversion can be copied out as it was
        // written.
        const int start = i;
        ++i;
        std::string flags;
        while (i < n && QStringLiteral("-+ #0").contains(format.at(i)))
            flags += char(format.at(i++).unicode());
        std::string width;
        if (i < n && format.at(i) == u'*') {
            // The width comes from the arguments ahead of the value itself: "%*d" with 5 and 42
            // prints 42 behind three blanks.
            const CScriptValue *w = take();
            width = std::to_string(w ? w->toInt() : 0);
            ++i;
        } else {
            while (i < n && format.at(i).isDigit())
                width += char(format.at(i++).unicode());
        }
        std::string precision;
        bool hasPrecision = false;
        if (i < n && format.at(i) == u'.') {
            hasPrecision = true;
            ++i;
            if (i < n && format.at(i) == u'*') {
                const CScriptValue *p = take();
                // A negative precision from the arguments counts as 0.
                precision = std::to_string(p ? qMax(0, p->toInt()) : 0);
                ++i;
            } else {
                while (i < n && format.at(i).isDigit())
                    precision += char(format.at(i++).unicode());
            }
        }
        while (i < n && QStringLiteral("hlLqjzt").contains(format.at(i)))
            ++i;  // length modifiers carry no meaning here
        // The format ended inside a conversion, so "50%" or a final "%5" is kept as written.
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        const char16_t conv = format.at(i).unicode();
        // At most four characters keep the output inside the buffer of 12000: the largest double
        // has 309 digits before the point, and 309 + 1 + 9999 still fits. They also keep
        // std::stoi() in range.
        if (width.size() > 4)
            width = "9999";
        if (precision.size() > 4)
            precision = "9999";
        std::string spec = "%" + flags + width + (hasPrecision ? "." + precision : std::string());
        char buffer[12000];
        switch (conv) {
        case u'%':
            out += u'%';
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        case u'c': {
            const CScriptValue *v = take();
            const int value = v ? v->toInt() : 0;
            if (conv == u'c') {
                // A width of 3 puts two blanks before the character, or behind it with the "-"
                // flag.
                QString ch = QChar(char16_t(value));
                const int w = width.empty() ? 0 : std::stoi(width);
                if (flags.find('-') != std::string::npos)
                    out += ch + QString(qMax(0, w - 1), u' ');
                else
                    out += QString(qMax(0, w - 1), u' ') + ch;
                break;
            }
            // The value is passed as an int, which is why length modifiers were skipped: an "l"
            // left in the spec would make snprintf() read a wider type than it was given. -1 with
            // %x prints ffffffff.
            spec += char(conv);
            std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
            out += QString::fromLatin1(buffer);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G': {
            const CScriptValue *v = take();
            spec += char(conv);
            std::snprintf(buffer, sizeof buffer, spec.c_str(), v ? v->toReal() : 0.0);
            QString text = QString::fromLatin1(buffer);
            text.replace(u',', u'.');  // a decimal comma of a foreign locale
            out += text;
            break;
        }
        case u's': {
            const CScriptValue *v = take();
            // Only a string value gives text; any other value an empty text.
            QString text = v && v->tag == ST_STRING ? *v->s : QString();
            // The precision cuts the text before the width pads it, both counted in UTF-16 units:
            // "%-5.2s" with "abc" gives "ab" and three blanks. A point without digits cuts
            // nothing.
            if (hasPrecision && !precision.empty())
                text = text.left(std::stoi(precision));
            const int w = width.empty() ? 0 : std::stoi(width);
            if (text.size() < w) {
                if (flags.find('-') != std::string::npos)
                    text += QString(w - text.size(), u' ');
                else
                    text.prepend(QString(w - text.size(), u' '));
            }
            out += text;
            break;
        }
        default:
            // %n, %p and anything unknown are written as they stand.
            out += format.mid(start, i - start + 1);
            break;
        }
        // Checked after each conversion, so a row of wide fields cannot pile up far past the limit
        // before it is noticed.
        checkScriptStringLength(out.size());
    }
    return out;
}

// ---------------------------------------------------------------------------
// The capability gate

QString CScriptCapabilityGate::settingName(ECapability capability)
{
    // These names are what capabilityPolicy() is asked for, so they must match the settings the
    // host knows. The default branch serves PrivilegedSetting.
    switch (capability) {
    case Program:
        return QStringLiteral("scriptAllowProgram");
    case File:
        return QStringLiteral("scriptAllowFile");
    case Network:
        return QStringLiteral("scriptAllowNetwork");
    default:
        return QStringLiteral("scriptAllowPrivilegedSettings");
    }
}

QString CScriptCapabilityGate::displayName(ECapability capability)
{
    switch (capability) {
    case Program:
        return QStringLiteral("プログラムの実行");
    case File:
        return QStringLiteral("ファイルの読み書き");
    case Network:
        return QStringLiteral("ネットワークへのアクセス");
    default:
        return QStringLiteral("特権設定の変更");
    }
}

bool CScriptCapabilityGate::allow(CScriptRunner *runner, ECapability capability)
{
    // Without a runner there are no answers to look in and no script to name in a question, so the
    // request is refused.
    if (!runner) {
        refuse(runner, displayName(capability));
        return false;
    }
    return allow(*runner->capabilityAnswers, runner->scriptFileName, runner->foreground, capability);
}

bool CScriptCapabilityGate::allow(SScriptCapabilityAnswers &answers, const QString &script, bool foreground,
                                  ECapability capability)
{
    IScriptHost *h = scriptHost();
    bool ok = false;
    // A foreground run, or one without a host, is refused without a question. The stored answer is
    // not touched, so the refusal does not count as the user's decision.
    if (!foreground && h) {
        // A reference into the answers, so what is decided here is kept and the user is asked at
        // most once per capability for the same set of answers. Below 0 means undecided, 0 refused
        // and 1 allowed.
        int &answer = answers.answer[capability];
        if (answer < 0) {
            // "allow" and "deny" settle the matter without a question; any other text leads to
            // askCapability().
            const QString policy = h->capabilityPolicy(settingName(capability));
            if (policy == u"allow")
                answer = 1;
            else if (policy == u"deny")
                answer = 0;
            else
                answer = h->askCapability(script, displayName(capability)) ? 1 : 0;
        }
        ok = answer == 1;
    }
    // The message appears for each refused call, also when the answer was stored earlier.
    if (!ok)
        refuse(nullptr, displayName(capability));
    return ok;
}

// Shares the runner's answers, so a permission given during the run holds for the effects judged
// here, and the other way round. The runner must not be null.
CScriptEffectJudge::CScriptEffectJudge(CScriptRunner *runner)
    : m_answers(runner->capabilityAnswers), m_script(runner->scriptFileName), m_foreground(runner->foreground)
{
}

// Starts with a fresh set of answers and not as a foreground run, so the first effect of a kind is
// decided by the policy or by a question that names the script.
CScriptEffectJudge::CScriptEffectJudge(const QString &script)
    : m_answers(std::make_shared<SScriptCapabilityAnswers>()), m_script(script), m_foreground(false)
{
}

bool CScriptEffectJudge::allowEffect(EEffect effect, const QString &)
{
    // The number of the effect is the index, so the order here must follow that of EEffect.
    static const CScriptCapabilityGate::ECapability capabilities[] = {
        CScriptCapabilityGate::Program,           // EEffect::Program
        CScriptCapabilityGate::File,              // EEffect::File
        CScriptCapabilityGate::Network,           // EEffect::Network
        CScriptCapabilityGate::PrivilegedSetting  // EEffect::Setting
    };
    return CScriptCapabilityGate::allow(*m_answers, m_script, m_foreground, capabilities[int(effect)]);
}

bool CScriptCapabilityGate::keysNeedProgram(const QString &keys)
{
    // A "!" anywhere in the keys counts, even one that would just be typed as text, because the
    // test sees the characters and not the mode the editor will be in.
    return keys.contains(u'!');
}

bool CScriptCapabilityGate::commandNeedsProgram(int commandId)
{
    // bDoCommand asks this before it runs a command, so another command that starts programs has
    // to be added here to be guarded.
    return commandId == ID_RUN_EXTERNAL_COMMAND;
}
