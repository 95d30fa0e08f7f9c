#include "script/scriptbuiltins.h"

#include "edit/textconv.h"
#include "engine/lockedstring.h"
#include "script/scriptgate.h"
#include "script/scriptrunner.h"
#include "search/searchpattern.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace {

// ---------------------------------------------------------------------------
// Helpers

const CScriptValue *arg(CScriptValueVector &args, int i)
{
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
IScriptHost *host()
{
    return scriptHost();
}
const CScriptValue &receiver(CScriptRunner *r)
{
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
}

// ---------------------------------------------------------------------------
// Console and output

void bWrite(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    QString text;
    for (int i = 0; i < args.count(); ++i)
        text += args.at(i)->toString();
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
void bClose(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args);
void bConsoleClose(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    postFlushOutput();
    if (host())
        host()->showOutput(false);
}
void bClear(CScriptRunner *, CScriptValue &, CScriptValueVector &)
{
    if (host()) {
        host()->flushOutput();
        host()->clearOutput();
    }
}
void bOutputLineCount(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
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
void bSetCursor(CScriptRunner *, CScriptValue &, CScriptValueVector &) {}
void bInput(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.release();
    if (r->foreground)
        return;
    if (host()) {
        host()->flushOutput();
        host()->inputPrompt(QStringLiteral("> "));
    }
    QString line;
    if (!r->waitConsoleInput(SST_WAIT_LINE, line))
        return;
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (!line.isEmpty())
        result.setString(line);
}
void inputChar(CScriptRunner *r, CScriptValue &result, int waitState)
{
    if (waitState == SST_WAIT_KEY)
        result.setInt(-1);
    else
        result.release();
    if (r->foreground)
        return;
    postFlushOutput();
    QString c;
    if (!r->waitConsoleInput(waitState, c) || c.isEmpty())
        return;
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
    const QString text = scriptFormat(argText(args, 0), args, 1);
    writeOut(text);
    result.setString(text);
}
void bMessageBox(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    if (host() && !r->foreground)
        host()->messageBox(argText(args, 0));
    result.setInt(1);
}
void bStatusWrite(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue *v = arg(args, 0);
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
// Strings

QString recvText(CScriptRunner *r)
{
    return receiver(r).toString();
}

void bLength(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue &v = receiver(r);
    if (v.tag == ST_OBJECT)
        result.setInt(v.o->count());
    else if (v.tag == ST_STRING)
        result.setInt(int(v.s->size()));
    else
        result.setInt(1);
}
void bCharAt(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int i = argInt(args, 0);
    result.setString(i >= 0 && i < s.size() ? QString(s.at(i)) : QString());
}
void bCharCode(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int i = argInt(args, 0);
    result.setInt(i >= 0 && i < s.size() ? s.at(i).unicode() : -1);
}
void bLeft(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(recvText(r).left(qMax(0, argInt(args, 0))));
}
void bRight(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(recvText(r).right(qMax(0, argInt(args, 0))));
}
void bMid(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int from = qBound(0, argInt(args, 0), int(s.size()));
    const int n = arg(args, 1) ? qMax(0, argInt(args, 1)) : int(s.size());
    result.setString(s.mid(from, n));
}
void bSubstring(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    int a = qBound(0, argInt(args, 0), int(s.size()));
    int b = arg(args, 1) ? qBound(0, argInt(args, 1), int(s.size())) : int(s.size());
    if (a > b)
        std::swap(a, b);
    result.setString(s.mid(a, b - a));
}
void bFind(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    result.setInt(int(s.indexOf(argText(args, 0), qBound(0, argInt(args, 1), int(s.size())))));
}
void bRegexpFind(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    CSearchPattern pattern;
    result.setInt(-1);
    if (!pattern.setPattern(argText(args, 0), 0x1 | 0x10000))
        return;
    const int from = qBound(0, argInt(args, 1), int(s.size()));
    const QChar *b = s.constData();
    if (pattern.find(b, b + s.size(), b + from)) {
        setMatchVariables(pattern, s);
        result.setInt(int(pattern.matchBeginChar() - b));
    }
}
void bFindOneOf(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r), set = argText(args, 0);
    for (int i = qMax(0, argInt(args, 1)); i < s.size(); ++i) {
        if (set.contains(s.at(i))) {
            result.setInt(i);
            return;
        }
    }
    result.setInt(-1);
}
void bCompare(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const int c = QString::compare(recvText(r), argText(args, 0));
    result.setInt(c < 0 ? -1 : (c > 0 ? 1 : 0));
}
void bRepeat(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int n = qMax(0, argInt(args, 0));
    checkScriptStringLength(qsizetype(s.size()) * n);
    result.setString(s.repeated(n));
}
void bToUpper(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(recvText(r).toUpper());
}
void bToLower(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(recvText(r).toLower());
}
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x3000);
}
void bTrim(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s = recvText(r);
    int a = 0, b = int(s.size());
    while (a < b && isBlank(s.at(a)))
        ++a;
    while (b > a && isBlank(s.at(b - 1)))
        --b;
    result.setString(s.mid(a, b - a));
}
void bTrimLeft(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s = recvText(r);
    int a = 0;
    while (a < s.size() && isBlank(s.at(a)))
        ++a;
    result.setString(s.mid(a));
}
void bTrimRight(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    QString s = recvText(r);
    int b = int(s.size());
    while (b > 0 && isBlank(s.at(b - 1)))
        --b;
    result.setString(s.left(b));
}
// replace(pattern, replacement[, regex]): every match; an empty match steps on.
void bReplace(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r), what = argText(args, 0), with = argText(args, 1);
    const bool regex = argInt(args, 2) != 0;
    CSearchPattern pattern;
    if (what.isEmpty() || !pattern.setPattern(regex ? what : CSearchPattern::escapeRegexMeta(what), 0x1 | 0x10000)) {
        result.setString(s);
        return;
    }
    QString out;
    const QChar *b = s.constData(), *e = b + s.size();
    const QChar *at = b;
    while (at <= e && pattern.find(b, e, at)) {
        const QChar *mb = pattern.matchBeginChar(), *me = pattern.matchEndChar();
        out.append(at, mb - at);
        out += with;
        checkScriptStringLength(out.size());
        if (me == mb) {
            if (me < e)
                out += *me;
            at = me + 1;
        } else {
            at = me;
        }
    }
    if (at < e)
        out.append(at, e - at);
    result.setString(out);
}
// split(separator[, regex]): an array of the pieces; an empty match steps on.
void bSplit(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r), sep = argText(args, 0);
    const bool regex = argInt(args, 1) != 0;
    CScriptValue out;
    out.makeObject();
    CSearchPattern pattern;
    if (sep.isEmpty() || !pattern.setPattern(regex ? sep : CSearchPattern::escapeRegexMeta(sep), 0x1)) {
        out.push(CScriptValue(s));
        result = out;
        return;
    }
    const QChar *b = s.constData(), *e = b + s.size();
    const QChar *start = b, *at = b;
    while (at < e && pattern.find(b, e, at)) {
        const QChar *mb = pattern.matchBeginChar(), *me = pattern.matchEndChar();
        if (me == mb) {
            at = me + 1;
            continue;
        }
        out.push(CScriptValue(start, mb - start));
        start = at = me;
    }
    out.push(CScriptValue(start, e - start));
    result = out;
}
void bConcat(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue &v = receiver(r);
    if (v.tag == ST_OBJECT) {
        CScriptValue copy(v);
        for (int i = 0; i < args.count(); ++i)
            copy.push(*args.at(i));
        result = copy;
        return;
    }
    QString s = v.toString();
    for (int i = 0; i < args.count(); ++i)
        s += args.at(i)->toString();
    result.setString(s);
}
void bToString(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(recvText(r));
}
void bToInteger(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(receiver(r).toInt());
}
void bToDouble(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setReal(receiver(r).toReal());
}
void bIsAlpha(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int i = argInt(args, 0);
    result.setInt(i >= 0 && i < s.size() && s.at(i).isLetter() ? 1 : 0);
}
void bIsDigit(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const QString s = recvText(r);
    const int i = argInt(args, 0);
    result.setInt(i >= 0 && i < s.size() && s.at(i).isDigit() ? 1 : 0);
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
    result.setString(scriptFormat(argText(args, 0), args, 1));
}

// ---------------------------------------------------------------------------
// Math, arrays and values

double recvReal(CScriptRunner *r, CScriptValueVector &args)
{
    return receiver(r).tag == ST_MATH ? argReal(args, 0) : receiver(r).toReal();
}
void setNumber(CScriptValue &result, double v)
{
    result.setReal(v);
}
void bAbs(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    const CScriptValue *v = receiver(r).tag == ST_MATH ? arg(args, 0) : &receiver(r);
    if (v && v->tag == ST_INT)
        result.setInt(v->i < 0 ? int(0u - uint32_t(v->i)) : v->i);
    else
        setNumber(result, std::fabs(v ? v->toReal() : 0));
}
void minMax(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, bool wantMax)
{
    const bool math = receiver(r).tag == ST_MATH;
    std::vector<const CScriptValue *> values;
    if (!math)
        values.push_back(&receiver(r));
    for (int i = 0; i < args.count(); ++i)
        values.push_back(arg(args, i));
    const CScriptValue *best = nullptr;
    for (const CScriptValue *v : values) {
        if (!v)
            continue;
        if (!best || (wantMax ? v->toReal() > best->toReal() : v->toReal() < best->toReal()))
            best = v;
    }
    if (best)
        result = *best;
    else
        result.setInt(0);
}
void bMax(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    minMax(r, result, args, true);
}
void bMin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    minMax(r, result, args, false);
}
// Math.sin(x) or x.sin() and the like: a real function of one value.
template <double (*F)(double)> void bRealFunction(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    setNumber(result, F(recvReal(r, args)));
}
constexpr auto bSin = bRealFunction<[](double x) { return std::sin(x); }>;
constexpr auto bCos = bRealFunction<[](double x) { return std::cos(x); }>;
constexpr auto bTan = bRealFunction<[](double x) { return std::tan(x); }>;
constexpr auto bSqrt = bRealFunction<[](double x) { return std::sqrt(x); }>;
constexpr auto bFloor = bRealFunction<[](double x) { return std::floor(x); }>;
constexpr auto bCeil = bRealFunction<[](double x) { return std::ceil(x); }>;
constexpr auto bRound = bRealFunction<[](double x) { return std::round(x); }>;
void bPushBack(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    // Changes the receiver's object in place, as a method through this does.
    CScriptValue &self = r->thisValue;
    if (self.tag != ST_OBJECT)
        self.makeObject();
    for (int i = 0; i < args.count(); ++i)
        self.o->elements.set(self.o->count(), *args.at(i));
    result.setInt(self.o->count());
}
void bGetCount(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    const CScriptValue &v = receiver(r);
    result.setInt(v.tag == ST_OBJECT ? v.o->count() : 0);
}
void bIsMember(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(receiver(r).hasMember(argText(args, 0)) ? 1 : 0);
}
void bIsKindOf(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    static const char16_t *names[] = {u"null",
                                      u"int",
                                      u"double",
                                      u"string",
                                      u"object",
                                      u"function",
                                      u"function",
                                      u"date",
                                      u"view",
                                      u"document",
                                      u"outlineBar",
                                      u"typeSettings",
                                      u"file",
                                      u"regexp",
                                      u"Math"};
    const int tag = receiver(r).tag;
    const QString want = argText(args, 0);
    result.setInt(tag < int(std::size(names)) && want == QString::fromUtf16(names[tag]) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Dates, time, random numbers, sleeping

std::mt19937 &rng()
{
    static std::mt19937 g(1);
    return g;
}
void bRand(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(int(rng()() % 32768));
}
void bSrand(CScriptRunner *, CScriptValue &, CScriptValueVector &args)
{
    rng().seed(uint32_t(argInt(args, 0)));
}
void bClock(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    static const auto start = std::chrono::steady_clock::now();
    result.setInt(
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
}
void bCurrentTime(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setDate(QDateTime::currentSecsSinceEpoch());
}
void bSleep(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (r->foreground) {
        result.setInt(-1);
        return;
    }
    // A stop ends the sleep: the wait is cut into short slices.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, argInt(args, 0)));
    while (std::chrono::steady_clock::now() < until && r->request.load() != SR_STOP)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
void dateField(CScriptRunner *r, CScriptValue &result, int which)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(receiver(r).asTime());
    int v = 0;
    switch (which) {
    case 0:
        v = t.date().year();
        break;
    case 1:
        v = t.date().month();
        break;
    case 2:
        v = t.date().day();
        break;
    case 3:
        v = t.date().dayOfWeek() % 7;
        break;
    case 4:
        v = t.time().hour();
        break;
    case 5:
        v = t.time().minute();
        break;
    default:
        v = t.time().second();
        break;
    }
    result.setInt(v);
}
void bGetYear(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 0);
}
void bGetMonth(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 1);
}
void bGetDay(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 2);
}
void bGetDayOfWeek(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 3);
}
void bGetHour(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 4);
}
void bGetMinute(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 5);
}
void bGetSecond(CScriptRunner *r, CScriptValue &res, CScriptValueVector &)
{
    dateField(r, res, 6);
}

// ---------------------------------------------------------------------------
// System

void bBuildNumber(CScriptRunner *, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(402001);
}
void bGetEnv(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setString(qEnvironmentVariable(argText(args, 0).toLocal8Bit().constData()));
}
void bSetEnv(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(qputenv(argText(args, 0).toLocal8Bit().constData(), argText(args, 1).toLocal8Bit()) ? 1 : 0);
}
void bSplitPath(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    const QFileInfo info(argText(args, 0));
    CScriptValue out;
    out.push(CScriptValue(QString()));  // no drives on this platform
    QString dir = info.path();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    out.push(CScriptValue(argText(args, 0).contains(u'/') ? dir : QString()));
    out.push(CScriptValue(info.completeBaseName()));
    out.push(CScriptValue(info.suffix().isEmpty() ? QString() : u'.' + info.suffix()));
    result = out;
}
void bMakePath(CScriptRunner *, CScriptValue &result, CScriptValueVector &args)
{
    QString dir = argText(args, 1), name = argText(args, 2), ext = argText(args, 3);
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    if (!ext.isEmpty() && !ext.startsWith(u'.'))
        ext.prepend(u'.');
    result.setString(argText(args, 0) + dir + name + ext);
}
void bSystem(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(-1);
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), argText(args, 0)});
    if (!process.waitForStarted(10000))
        return;
    // A stop also ends the child.
    while (!process.waitForFinished(50)) {
        scriptOutput(QString::fromLocal8Bit(process.readAll()));
        if (r->request.load() == SR_STOP) {
            process.kill();
            process.waitForFinished(1000);
            return;
        }
    }
    scriptOutput(QString::fromLocal8Bit(process.readAll()));
    result.setInt(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
}
void bWinExec(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    // The program, then each further argument unchanged (no shell).
    const QString program = argText(args, 0);
    QStringList list;
    for (int i = 1; i < args.count(); ++i)
        list.append(args.at(i)->toString());
    result.setInt(QProcess::startDetached(program, list) ? 33 : 0);
}
void bShellExecute(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    const QString target = argText(args, 0);
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    const bool folder = QFileInfo(target).isDir();
    if (!(scheme == u"http" || scheme == u"https" || scheme == u"mailto" || folder)) {
        refuse(r, QStringLiteral("shellExecute '%1'").arg(target));
        return;
    }
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    result.setInt(QProcess::startDetached(QStringLiteral("xdg-open"), {target}) ? 33 : 0);
}
void keysBuiltin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, bool viCommand)
{
    result.setInt(0);
    const QString keys = argText(args, 0);
    if (CScriptCapabilityGate::keysNeedProgram(keys)
        && !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Program))
        return;
    if (host() && !r->foreground)
        host()->sendKeys(keys, viCommand);
    result.setInt(1);
}
void bVicmd(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    keysBuiltin(r, result, args, true);
}
void bSendKeys(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    keysBuiltin(r, result, args, false);
}

// HTTP: "http://" is added to an address without a scheme; only http and
// https go out; a port in the address is used.
void httpBuiltin(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, bool post)
{
    result.release();
    if (!arg(args, 0) || (post && !arg(args, 1)))
        return;
    result.setString(QString());
    if (!CScriptCapabilityGate::allow(r, CScriptCapabilityGate::Network) || !host())
        return;
    QString address = argText(args, 0);
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.setString(QStringLiteral("ZunoScript: 不正なURLです。\n"));
        return;
    }
    int status = 0;
    QString body, error;
    if (!host()->httpRequest(post ? QStringLiteral("POST") : QStringLiteral("GET"),
                             url.toString(),
                             post ? argText(args, 1).toUtf8() : QByteArray(),
                             status,
                             body,
                             error)) {
        result.setString(QStringLiteral("ZunoScript: 不正なURLです。\n"));
        return;
    }
    result.setString(status == 200 ? body : QString());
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
// Settings

void settingGet(CScriptValue &result, CScriptValueVector &args, const QString &kind)
{
    const QString v = host() ? host()->getSetting(kind, argText(args, 0)) : QString();
    if (kind == u"bool" || kind == u"int")
        result.setInt(v.toInt());
    else
        result.setString(v);
}
void settingSet(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args, const QString &kind)
{
    result.setInt(0);
    const QString name = argText(args, 0);
    if (!host())
        return;
    if (host()->isPrivilegedSetting(name) && !CScriptCapabilityGate::allow(r, CScriptCapabilityGate::PrivilegedSetting))
        return;
    QString value = argText(args, 1);
    if (kind == u"bool")
        value = QString::number(argInt(args, 1) ? 1 : 0);
    else if (kind == u"int")
        value = QString::number(argInt(args, 1));
    host()->setSetting(kind, name, value);
    result.setInt(1);
}
void bGetBool(CScriptRunner *, CScriptValue &res, CScriptValueVector &a)
{
    settingGet(res, a, QStringLiteral("bool"));
}
void bGetInt(CScriptRunner *, CScriptValue &res, CScriptValueVector &a)
{
    settingGet(res, a, QStringLiteral("int"));
}
void bGetText(CScriptRunner *, CScriptValue &res, CScriptValueVector &a)
{
    settingGet(res, a, QStringLiteral("text"));
}
void bGetEnum(CScriptRunner *, CScriptValue &res, CScriptValueVector &a)
{
    settingGet(res, a, QStringLiteral("enum"));
}
void bSetBool(CScriptRunner *r, CScriptValue &res, CScriptValueVector &a)
{
    settingSet(r, res, a, QStringLiteral("bool"));
}
void bSetInt(CScriptRunner *r, CScriptValue &res, CScriptValueVector &a)
{
    settingSet(r, res, a, QStringLiteral("int"));
}
void bSetText(CScriptRunner *r, CScriptValue &res, CScriptValueVector &a)
{
    settingSet(r, res, a, QStringLiteral("text"));
}
void bSetEnum(CScriptRunner *r, CScriptValue &res, CScriptValueVector &a)
{
    settingSet(r, res, a, QStringLiteral("enum"));
}

// ---------------------------------------------------------------------------
// Views and documents

int viewOf(CScriptRunner *r)
{
    return receiver(r).asView();
}
int docOf(CScriptRunner *r)
{
    return receiver(r).asDocument();
}

void bInsertText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!checkViewReceiver(r))
        return;
    result.setInt(host()->insertText(viewOf(r), argText(args, 0)) ? 1 : 0);
}
void bGetLineCount(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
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
    const int line = argInt(args, 0);
    if (receiver(r).tag == ST_VIEW) {
        if (checkViewReceiver(r))
            result.setString(host()->viewLineText(viewOf(r), line));
    } else if (checkDocumentReceiver(r)) {
        result.setString(host()->documentLineText(docOf(r), line));
    }
}
void bGetCursorPos(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
    if (!checkViewReceiver(r))
        return;
    int line = 0, offset = 0;
    host()->cursorPos(viewOf(r), line, offset);
    CScriptValue out;
    out.setMember(QStringLiteral("line"), CScriptValue(line));
    out.setMember(QStringLiteral("offset"), CScriptValue(offset));
    result = out;
}
void bSetCursorPos(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!checkViewReceiver(r))
        return;
    host()->setCursorPos(viewOf(r), argInt(args, 0, 1), argInt(args, 1, 0));
    result.setInt(1);
}
void bGetSelectedText(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setString(QString());
    if (checkViewReceiver(r))
        result.setString(host()->selectedText(viewOf(r)));
}
void bDoCommand(CScriptRunner *r, CScriptValue &result, CScriptValueVector &args)
{
    result.setInt(0);
    if (!checkViewReceiver(r))
        return;
    host()->runCommand(viewOf(r), argInt(args, 0));
    result.setInt(1);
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
        QString text = v.toString();
        const int kind = argInt(args, 0);
        if (kind >= 0)
            convertStringByKind(unsigned(kind), text);
        result.setString(text);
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
    if (checkDocumentReceiver(r))
        result.setString(host()->documentTitle(docOf(r)));
}
void bGetView(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setId(ST_VIEW, 0);
    if (checkDocumentReceiver(r))
        result.setId(ST_VIEW, host()->viewOfDocument(docOf(r)));
}
void bClose(CScriptRunner *r, CScriptValue &result, CScriptValueVector &)
{
    result.setInt(0);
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
            const QString path = host()->documentPath(id);
            if (!path.isEmpty())
                out.push(CScriptValue(path));
        }
    }
    result = out;
}

// ---------------------------------------------------------------------------
// The tables

#define ZN_BUILTIN(name)                                                                                               \
    const CScriptValue v_##name = [] {                                                                                 \
        CScriptValue v;                                                                                                \
        v.setBuiltin(name);                                                                                            \
        return v;                                                                                                      \
    }()
ZN_BUILTIN(bWrite);
ZN_BUILTIN(bWriteln);
ZN_BUILTIN(bFlush);
ZN_BUILTIN(bOpen);
ZN_BUILTIN(bConsoleClose);
ZN_BUILTIN(bClear);
ZN_BUILTIN(bOutputLineCount);
ZN_BUILTIN(bOutputLineText);
ZN_BUILTIN(bSetCursor);
ZN_BUILTIN(bInput);
ZN_BUILTIN(bGetch);
ZN_BUILTIN(bGetchar);
ZN_BUILTIN(bPrintf);
ZN_BUILTIN(bMessageBox);
ZN_BUILTIN(bStatusWrite);
ZN_BUILTIN(bExit);
ZN_BUILTIN(bLength);
ZN_BUILTIN(bCharAt);
ZN_BUILTIN(bCharCode);
ZN_BUILTIN(bLeft);
ZN_BUILTIN(bRight);
ZN_BUILTIN(bMid);
ZN_BUILTIN(bSubstring);
ZN_BUILTIN(bFind);
ZN_BUILTIN(bRegexpFind);
ZN_BUILTIN(bFindOneOf);
ZN_BUILTIN(bCompare);
ZN_BUILTIN(bRepeat);
ZN_BUILTIN(bToUpper);
ZN_BUILTIN(bToLower);
ZN_BUILTIN(bTrim);
ZN_BUILTIN(bTrimLeft);
ZN_BUILTIN(bTrimRight);
ZN_BUILTIN(bReplace);
ZN_BUILTIN(bSplit);
ZN_BUILTIN(bConcat);
ZN_BUILTIN(bToString);
ZN_BUILTIN(bToInteger);
ZN_BUILTIN(bToDouble);
ZN_BUILTIN(bIsAlpha);
ZN_BUILTIN(bIsDigit);
ZN_BUILTIN(bInt);
ZN_BUILTIN(bDouble);
ZN_BUILTIN(bString);
ZN_BUILTIN(bFormat);
ZN_BUILTIN(bAbs);
ZN_BUILTIN(bMax);
ZN_BUILTIN(bMin);
ZN_BUILTIN(bSin);
ZN_BUILTIN(bCos);
ZN_BUILTIN(bTan);
ZN_BUILTIN(bSqrt);
ZN_BUILTIN(bFloor);
ZN_BUILTIN(bCeil);
ZN_BUILTIN(bRound);
ZN_BUILTIN(bPushBack);
ZN_BUILTIN(bGetCount);
ZN_BUILTIN(bIsMember);
ZN_BUILTIN(bIsKindOf);
ZN_BUILTIN(bRand);
ZN_BUILTIN(bSrand);
ZN_BUILTIN(bClock);
ZN_BUILTIN(bCurrentTime);
ZN_BUILTIN(bSleep);
ZN_BUILTIN(bGetYear);
ZN_BUILTIN(bGetMonth);
ZN_BUILTIN(bGetDay);
ZN_BUILTIN(bGetDayOfWeek);
ZN_BUILTIN(bGetHour);
ZN_BUILTIN(bGetMinute);
ZN_BUILTIN(bGetSecond);
ZN_BUILTIN(bBuildNumber);
ZN_BUILTIN(bGetEnv);
ZN_BUILTIN(bSetEnv);
ZN_BUILTIN(bSplitPath);
ZN_BUILTIN(bMakePath);
ZN_BUILTIN(bSystem);
ZN_BUILTIN(bWinExec);
ZN_BUILTIN(bShellExecute);
ZN_BUILTIN(bVicmd);
ZN_BUILTIN(bSendKeys);
ZN_BUILTIN(bGetBool);
ZN_BUILTIN(bGetInt);
ZN_BUILTIN(bGetText);
ZN_BUILTIN(bGetEnum);
ZN_BUILTIN(bSetBool);
ZN_BUILTIN(bSetInt);
ZN_BUILTIN(bSetText);
ZN_BUILTIN(bSetEnum);
ZN_BUILTIN(bInsertText);
ZN_BUILTIN(bTranslate);
ZN_BUILTIN(bGetLineCount);
ZN_BUILTIN(bGetLineText);
ZN_BUILTIN(bGetCursorPos);
ZN_BUILTIN(bSetCursorPos);
ZN_BUILTIN(bGetSelectedText);
ZN_BUILTIN(bDoCommand);
ZN_BUILTIN(bGetPathName);
ZN_BUILTIN(bGetTitle);
ZN_BUILTIN(bGetView);
ZN_BUILTIN(bClose);
ZN_BUILTIN(bGetOpenDocs);
ZN_BUILTIN(bGetOpenDocPath);
ZN_BUILTIN(bHttpGet);
ZN_BUILTIN(bHttpPost);
#undef ZN_BUILTIN

const SBuiltinEntry kConsole[] = {
    {u"clear", &v_bClear},
    {u"close", &v_bConsoleClose},
    {u"input", &v_bInput},
    {u"flush", &v_bFlush},
    {u"getch", &v_bGetch},
    {u"getchar", &v_bGetchar},
    {u"getLineCount", &v_bOutputLineCount},
    {u"getLineString", &v_bOutputLineText},
    {u"getLineText", &v_bOutputLineText},
    {u"open", &v_bOpen},
    {u"setCursor", &v_bSetCursor},
    {u"setpos", &v_bSetCursor},
    {u"write", &v_bWrite},
    {u"writeln", &v_bWriteln},
    {nullptr, nullptr},
};
const SBuiltinEntry kCout[] = {
    {u"clear", &v_bClear},
    {u"close", &v_bConsoleClose},
    {u"flush", &v_bFlush},
    {u"getLineCount", &v_bOutputLineCount},
    {u"getLineString", &v_bOutputLineText},
    {u"getLineText", &v_bOutputLineText},
    {u"open", &v_bOpen},
    {u"setCursor", &v_bSetCursor},
    {u"setpos", &v_bSetCursor},
    {u"write", &v_bWrite},
    {u"writeln", &v_bWriteln},
    {nullptr, nullptr},
};
const SBuiltinEntry kGlobalSettings[] = {
    {u"getBoolValue", &v_bGetBool},
    {u"setBoolValue", &v_bSetBool},
    {u"getEnumValue", &v_bGetEnum},
    {u"setEnumValue", &v_bSetEnum},
    {u"getIntValue", &v_bGetInt},
    {u"setIntValue", &v_bSetInt},
    {u"getTextValue", &v_bGetText},
    {u"setTextValue", &v_bSetText},
    {nullptr, nullptr},
};
const SBuiltinEntry kStatusBar[] = {{u"write", &v_bStatusWrite}, {nullptr, nullptr}};
const SBuiltinEntry kTheApp[] = {{u"exit", &v_bExit}, {nullptr, nullptr}};
const SBuiltinObjectEntry kObjects[] = {
    {u"console", kConsole},
    {u"cout", kCout},
    {u"globalSettings", kGlobalSettings},
    {u"statusBar", kStatusBar},
    {u"theApp", kTheApp},
    {nullptr, nullptr},
};

const SBuiltinEntry kMethods[] = {
    {u"charAt", &v_bCharAt},
    {u"charCode", &v_bCharCode},
    {u"compare", &v_bCompare},
    {u"doCommand", &v_bDoCommand},
    {u"execCommand", &v_bDoCommand},
    {u"find", &v_bFind},
    {u"regexpFind", &v_bRegexpFind},
    {u"findOneOf", &v_bFindOneOf},
    {u"getBoolValue", &v_bGetBool},
    {u"setBoolValue", &v_bSetBool},
    {u"getEnumValue", &v_bGetEnum},
    {u"setEnumValue", &v_bSetEnum},
    {u"getIntValue", &v_bGetInt},
    {u"setIntValue", &v_bSetInt},
    {u"getTextValue", &v_bGetText},
    {u"setTextValue", &v_bSetText},
    {u"pushBack", &v_bPushBack},
    {u"getCount", &v_bGetCount},
    {u"getCursorPos", &v_bGetCursorPos},
    {u"setCursorPos", &v_bSetCursorPos},
    {u"getDay", &v_bGetDay},
    {u"getDayOfWeek", &v_bGetDayOfWeek},
    {u"getHour", &v_bGetHour},
    {u"getLineCount", &v_bGetLineCount},
    {u"getLineString", &v_bGetLineText},
    {u"getLineText", &v_bGetLineText},
    {u"getMinute", &v_bGetMinute},
    {u"getMonth", &v_bGetMonth},
    {u"getPathName", &v_bGetPathName},
    {u"getSelectedText", &v_bGetSelectedText},
    {u"getTitle", &v_bGetTitle},
    {u"getView", &v_bGetView},
    {u"getYear", &v_bGetYear},
    {u"insertText", &v_bInsertText},
    {u"translate", &v_bTranslate},
    {u"isalpha", &v_bIsAlpha},
    {u"UTF16_isdigit", &v_bIsDigit},
    {u"isKindOf", &v_bIsKindOf},
    {u"isMember", &v_bIsMember},
    {u"getSecond", &v_bGetSecond},
    {u"left", &v_bLeft},
    {u"length", &v_bLength},
    {u"getCharCount", &v_bLength},
    {u"mid", &v_bMid},
    {u"repeat", &v_bRepeat},
    {u"right", &v_bRight},
    {u"substr", &v_bMid},
    {u"substring", &v_bSubstring},
    {u"toDouble", &v_bToDouble},
    {u"toInteger", &v_bToInteger},
    {u"toString", &v_bToString},
    {u"toLower", &v_bToLower},
    {u"toUpper", &v_bToUpper},
    {u"trim", &v_bTrim},
    {u"trimLeft", &v_bTrimLeft},
    {u"trimRight", &v_bTrimRight},
    {u"replace", &v_bReplace},
    {u"split", &v_bSplit},
    {u"concat", &v_bConcat},
    {u"close", &v_bClose},
    {u"getLength", &v_bLength},
    {u"abs", &v_bAbs},
    {u"max", &v_bMax},
    {u"min", &v_bMin},
    {u"sin", &v_bSin},
    {u"cos", &v_bCos},
    {u"tan", &v_bTan},
    {u"sqrt", &v_bSqrt},
    {u"floor", &v_bFloor},
    {u"ceil", &v_bCeil},
    {u"round", &v_bRound},
    {nullptr, nullptr},
};

const SBuiltinEntry kGlobals[] = {
    {u"buildNumber", &v_bBuildNumber},
    {u"clock", &v_bClock},
    {u"currentTime", &v_bCurrentTime},
    {u"double", &v_bDouble},
    {u"format", &v_bFormat},
    {u"getEnvironmentVariable", &v_bGetEnv},
    {u"setEnvironmentVariable", &v_bSetEnv},
    {u"getOpenDocPath", &v_bGetOpenDocPath},
    {u"getOpenDocs", &v_bGetOpenDocs},
    {u"getch", &v_bGetch},
    {u"httpGet", &v_bHttpGet},
    {u"httpPost", &v_bHttpPost},
    {u"getchar", &v_bGetchar},
    {u"input", &v_bInput},
    {u"int", &v_bInt},
    {u"makePath", &v_bMakePath},
    {u"messageBox", &v_bMessageBox},
    {u"shellExecute", &v_bShellExecute},
    {u"printf", &v_bPrintf},
    {u"rand", &v_bRand},
    {u"sleep", &v_bSleep},
    {u"splitPath", &v_bSplitPath},
    {u"srand", &v_bSrand},
    {u"string", &v_bString},
    {u"vicmd", &v_bVicmd},
    {u"sendKeys", &v_bSendKeys},
    {u"system", &v_bSystem},
    {u"winExec", &v_bWinExec},
    {u"flush", &v_bFlush},
    {u"write", &v_bWrite},
    {u"writeln", &v_bWriteln},
    {nullptr, nullptr},
};

}  // namespace

// ---------------------------------------------------------------------------

bool checkViewReceiver(CScriptRunner *r)
{
    const CScriptValue &v = receiver(r);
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
    if (v.tag != ST_DOCUMENT || v.i == 0 || !host())
        return false;
    if (!host()->isDocument(v.i)) {
        writeOut(QStringLiteral("\nZunoScript: 無効なドキュメントのメソッドをコールしています。\n"));
        return false;
    }
    return true;
}

void registerBuiltinGlobals()
{
    CScriptObject &symbols = scriptBuiltinSymbols();
    for (const SBuiltinObjectEntry *o = kObjects; o->name; ++o) {
        CScriptValue object;
        for (const SBuiltinEntry *m = o->members; m->name; ++m)
            object.setMember(QString::fromUtf16(m->name), *m->value);
        symbols.setMember(QString::fromUtf16(o->name), object);
    }
    for (const SBuiltinEntry *g = kGlobals; g->name; ++g)
        symbols.setMember(QString::fromUtf16(g->name), *g->value);
}

void registerBuiltinMethods()
{
    CScriptObject &methods = scriptMethodTable();
    for (const SBuiltinEntry *m = kMethods; m->name; ++m)
        methods.setMember(QString::fromUtf16(m->name), *m->value);
}

void installScriptBuiltins()
{
    setScriptBuiltinRegistrar(registerBuiltinGlobals, registerBuiltinMethods);
}

void clearBuiltinRegexpCache() {}

// ---------------------------------------------------------------------------
// format

QString scriptFormat(const QString &format, const CScriptValueVector &args, int first)
{
    QString out;
    int next = first;
    auto take = [&]() -> const CScriptValue * {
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
        const int start = i;
        ++i;
        std::string flags;
        while (i < n && QStringLiteral("-+ #0").contains(format.at(i)))
            flags += char(format.at(i++).unicode());
        std::string width;
        if (i < n && format.at(i) == u'*') {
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
                precision = std::to_string(p ? qMax(0, p->toInt()) : 0);
                ++i;
            } else {
                while (i < n && format.at(i).isDigit())
                    precision += char(format.at(i++).unicode());
            }
        }
        while (i < n && QStringLiteral("hlLqjzt").contains(format.at(i)))
            ++i;  // length modifiers carry no meaning here
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        const char16_t conv = format.at(i).unicode();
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
                QString ch = QChar(char16_t(value));
                const int w = width.empty() ? 0 : std::stoi(width);
                if (flags.find('-') != std::string::npos)
                    out += ch + QString(qMax(0, w - 1), u' ');
                else
                    out += QString(qMax(0, w - 1), u' ') + ch;
                break;
            }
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
            QString text = v ? v->toString() : QString();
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
        checkScriptStringLength(out.size());
    }
    return out;
}

// ---------------------------------------------------------------------------
// The capability gate

QString CScriptCapabilityGate::settingName(ECapability capability)
{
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
    IScriptHost *h = scriptHost();
    bool ok = false;
    if (runner && !runner->foreground && h) {
        int &answer = runner->capabilityAnswers[capability];
        if (answer < 0) {
            const QString policy = h->capabilityPolicy(settingName(capability));
            if (policy == u"allow")
                answer = 1;
            else if (policy == u"deny")
                answer = 0;
            else
                answer = h->askCapability(runner->scriptFileName, displayName(capability)) ? 1 : 0;
        }
        ok = answer == 1;
    }
    if (!ok)
        refuse(runner, displayName(capability));
    return ok;
}

bool CScriptCapabilityGate::keysNeedProgram(const QString &keys)
{
    return keys.contains(u'!');
}
