// Requests between running processes: tokens, frames and server names.
#include "handover/handover.h"

#include "handover/instancenames.h"
#include "settings/typename.h"

#include <QDir>
#include <QtEndian>

// Turns requests into bytes and back, and judges which received tokens may run. openHandoverTokens
// builds the strings of an open request, encodeHandoverTokens packs a token list and handoverFrame
// puts the header in front. In the other direction takeHandoverFrame cuts a frame off a growing
// buffer, parseHandoverTokens splits a token list and handoverTokenAcceptable judges a single
// token. Nothing is kept between calls here: the buffer that takeHandoverFrame works on belongs to
// its caller. The remaining functions make the names of process servers and text blocks and read
// the pid back out of them.
std::vector<SHandoverToken> parseHandoverTokens(const QByteArray &data)
{
    std::vector<SHandoverToken> out;
    // Rounding down keeps unitAt inside the data: 7 bytes give units 0 to 2.
    const qsizetype units = data.size() / 2;
    auto unitAt = [&](qsizetype i) { return char16_t(qFromLittleEndian<quint16>(data.constData() + 2 * i)); };
    qsizetype i = 0;
    while (i < units) {
        const qsizetype start = i;
        while (i < units && unitAt(i) != 0)
            ++i;
        const qsizetype length = i - start;
        ++i;  // the NUL (or past the end)
        if (length == 0)
            break;
        // The length is tested first so that unit start + 1 still belongs to this token. "f="
        // passes with an empty value; "file=x" is skipped and reading goes on behind its NUL.
        if (length < 2 || unitAt(start + 1) != u'=')
            continue;
        SHandoverToken t;
        t.key = unitAt(start);
        t.value.reserve(length - 2);
        for (qsizetype k = start + 2; k < start + length; ++k)
            t.value.append(QChar(unitAt(k)));
        out.push_back(std::move(t));
    }
    return out;
}

QByteArray encodeHandoverTokens(const QStringList &tokens)
{
    QByteArray out;
    auto put = [&out](char16_t u) {
        char b[2];
        qToLittleEndian<quint16>(u, b);
        out.append(b, 2);
    };
    for (const QString &t : tokens) {
        for (QChar c : t)
            put(c.unicode() ? c.unicode() : u' ');  // a NUL inside a value would end it early
        put(0);
    }
    // The list "l=3" becomes 10 bytes: three units, their NUL and this one. An empty string among
    // the tokens would look like this end to the reader.
    put(0);
    return out;
}

QByteArray handoverFrame(EHandoverKind kind, const QByteArray &payload)
{
    QByteArray out(8, '\0');
    qToLittleEndian<quint32>(quint32(kind), out.data());
    qToLittleEndian<quint32>(quint32(payload.size()), out.data() + 4);
    out.append(payload);
    return out;
}

bool handoverPayloadFits(EHandoverKind kind, quint64 n)
{
    switch (kind) {
    case EHandoverKind::Tokens:
    case EHandoverKind::StartupTokens:
        return n <= kMaxHandoverBytes;
    case EHandoverKind::ReloadRecentFiles:
        return n == 0;
    case EHandoverKind::Command:
    case EHandoverKind::SetDropSource:
    case EHandoverKind::CloseDraggedTab:
        return n == 4;
    // These are the lengths pidOfSharedBlock takes: eight hex digits and one to ten decimal
    // digits, enough for any 32-bit tick.
    case EHandoverKind::FetchBlock:
        return n >= 9 && n <= 18;
    }
    return false;
}

bool takeHandoverFrame(QByteArray &buffer, EHandoverKind &kind, QByteArray &payload, bool &ok)
{
    ok = true;
    // False with ok still true means "not yet": the caller keeps the buffer and adds to it.
    if (buffer.size() < 8)
        return false;
    const quint32 k = qFromLittleEndian<quint32>(buffer.constData());
    const quint32 n = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // Judged from the header alone, so an oversized frame is refused before its payload is
    // collected.
    if (k > quint32(EHandoverKind::Last) || !handoverPayloadFits(EHandoverKind(k), n)) {
        buffer.clear();
        ok = false;
        return false;
    }
    // n is at most kMaxHandoverBytes by now, so the 32-bit sum 8u + n cannot wrap.
    if (quint64(buffer.size()) < 8u + n)
        return false;
    // A token list is whole UTF-16 units ending in a NUL; anything else is
    // damaged and refused whole.
    if (isTokenKind(EHandoverKind(k)) && n > 0
        && (n % 2 != 0 || buffer.at(8 + qsizetype(n) - 1) != 0 || buffer.at(8 + qsizetype(n) - 2) != 0)) {
        buffer.clear();
        ok = false;
        return false;
    }
    kind = EHandoverKind(k);
    payload = buffer.mid(8, qsizetype(n));
    // Only this frame goes; the start of a following one stays for the next call.
    buffer.remove(0, 8 + qsizetype(n));
    return true;
}

QStringList openHandoverTokens(const QString &path, int line, const QString &tagsAddress, const SJumpBackOrigin &origin)
{
    QStringList t;
    if (line > 0)
        t << QStringLiteral("l=%1").arg(line);
    t << QStringLiteral("f=") + path;
    if (!tagsAddress.isEmpty())
        t << QStringLiteral("j=") + tagsAddress;
    if (origin.valid)
        t << QStringLiteral("r=%1%2 %3 %4")
                 .arg(origin.process, 8, 16, QLatin1Char('0'))
                 .arg(origin.view, 8, 16, QLatin1Char('0'))
                 .arg(origin.line)
                 .arg(origin.offset);
    return t;
}

bool parseJumpBackText(const QString &text, SJumpBackOrigin &out)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts[0].size() != 16)
        return false;
    bool okProcess = false, okView = false, okLine = false, okOffset = false;
    SJumpBackOrigin o;
    o.process = parts[0].left(8).toUInt(&okProcess, 16);
    o.view = parts[0].mid(8).toUInt(&okView, 16);
    o.line = parts[1].toInt(&okLine);
    o.offset = parts[2].toInt(&okOffset);
    if (!okProcess || !okView || !okLine || !okOffset || o.line < 1 || o.offset < 0)
        return false;
    o.valid = true;
    // Assigned only after every check, so a malformed text leaves out as it was.
    out = o;
    return true;
}

QString processServerFileName(qint64 pid)
{
    return QString::fromUtf16(ZnApp::kMainWindowClass) + u'-' + currentUserName() + u'-' + QString::number(pid);
}

qint64 pidOfProcessServer(const QString &fileName)
{
    // Stripping the whole prefix, instead of splitting at '-', allows a user name that itself
    // holds a '-'.
    const QString prefix = QString::fromUtf16(ZnApp::kMainWindowClass) + u'-' + currentUserName() + u'-';
    if (!fileName.startsWith(prefix))
        return 0;
    bool ok = false;
    const qint64 pid = fileName.mid(prefix.size()).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

namespace {

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return true;
    return false;
}

bool isDecimal(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    // Compared with the ASCII digits, so signs, spaces and the digits of other scripts are
    // refused.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

bool handoverTokenAcceptable(const SHandoverToken &token)
{
    const QString &v = token.value;
    if (v.contains(u'\n') || v.contains(u'\r'))
        return false;
    switch (token.key) {
    case u'?':
        return v == QLatin1String("M") || v == QLatin1String("N") || v == QLatin1String("D");
    case u'o':
        return !v.isEmpty() && !hasControlCharacter(v);
    case u'f':
    case u'c':
        if (v.isEmpty() || hasControlCharacter(v))
            return false;
        return v.startsWith(u'/') || v.startsWith(QLatin1String("http://")) || v.startsWith(QLatin1String("https://"))
               || v.startsWith(QLatin1String("file:///"));
    case u'l':
        // Nine digits reach 999999999 at most, which fits an int, so toInt cannot overflow.
        return isDecimal(v, 9) && v.toInt() > 0;
    case u'j':
        if (hasControlCharacter(v))
            return false;
        // An empty value fails both tests and is refused.
        return v.startsWith(u'/') || isDecimal(v, 9);
    case u'm':
        return pidOfSharedBlock(v) > 0;
    case u't':
        return !v.isEmpty() && isSafeTypeName(v);
    case u'v': {
        // Empty parts are kept, so a doubled space makes four parts and the value is refused.
        const QStringList parts = v.split(u' ');
        return parts.size() == 3 && parts[0].size() == 8 && isDecimal(parts[1], 9) && isDecimal(parts[2], 9);
    }
    case u'r': {
        SJumpBackOrigin o;
        return parseJumpBackText(v, o);
    }
    case u'x':
        return !v.trimmed().isEmpty();
    default:
        return false;
    }
}

QString sharedBlockName(qint64 pid, quint32 tick)
{
    // Pid 4660 (0x1234) and tick 987 give "00001234987".
    return QStringLiteral("%1%2").arg(quint32(pid), 8, 16, QLatin1Char('0')).arg(tick);
}

qint64 pidOfSharedBlock(const QString &name)
{
    if (name.size() < 9 || name.size() > 18)
        return 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool digit = c >= u'0' && c <= u'9';
        const bool hex = digit || (c >= u'a' && c <= u'f');
        // The first eight characters must be lower-case hex, as sharedBlockName writes them, and
        // the rest decimal. "00001234987" gives 4660 back.
        if (i < 8 ? !hex : !digit)
            return 0;
    }
    bool ok = false;
    const qint64 pid = name.left(8).toLongLong(&ok, 16);
    return ok && pid > 0 ? pid : 0;
}
