// Requests between running processes: tokens, frames and server names.
#include "shell/handover.h"

#include "shell/appstartup.h"
#include "shell/commandline.h"
#include "shell/openrequest.h"

#include <QDir>
#include <QtEndian>

// Turns requests between processes into bytes and back. A token is one UTF-16 unit, '=' and a
// value; a list of them is encoded as NUL-ended little-endian strings and wrapped in a frame with
// an 8-byte header. The receiving side takes frames off the front of a buffer and parses a token
// payload up to its first empty string. Jump-back origins travel as text in an "r=" token, and
// server names carry the pid that is read back from them.
std::vector<SHandoverToken> parseHandoverTokens(const QByteArray &data)
{
    std::vector<SHandoverToken> out;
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
        // Only a string without '=' as its second unit is dropped; "l=" is kept with an empty
        // value.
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
    // This extra NUL is the empty string that ends parsing, so "l=5" alone takes 5 units, 10
    // bytes. An empty token in the list would end it early in the same way.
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

// False with ok true means that more bytes are needed; false with ok false means a bad header, and
// the buffer is emptied because the next frame's start is unknown.
bool takeHandoverFrame(QByteArray &buffer, EHandoverKind &kind, QByteArray &payload, bool &ok)
{
    ok = true;
    if (buffer.size() < 8)
        return false;
    const quint32 k = qFromLittleEndian<quint32>(buffer.constData());
    const quint32 n = qFromLittleEndian<quint32>(buffer.constData() + 4);
    // Checked before waiting for the payload, so a bad size never makes the caller collect bytes
    // for it. Command has to stay the highest kind, or the kinds above it are refused.
    if (n > kMaxHandoverBytes || k > quint32(EHandoverKind::Command)) {
        buffer.clear();
        ok = false;
        return false;
    }
    if (quint64(buffer.size()) < 8u + n)
        return false;
    kind = EHandoverKind(k);
    payload = buffer.mid(8, qsizetype(n));
    // Bytes of the next frame stay: with 16 bytes buffered and a payload of 5, 13 go and 3 remain.
    buffer.remove(0, 8 + qsizetype(n));
    return true;
}

QStringList startupHandoverTokens(const CZCommandLineInfo &info, int line, const QString &typeName,
                                  const QString &currentDir)
{
    QStringList t;
    if (info.hasOption(ZnOpt::NoMRU))
        t << QStringLiteral("?=M");
    if (info.hasOption(ZnOpt::NoDiffLog))
        t << QStringLiteral("?=N");
    if (info.hasOption(ZnOpt::Diff))
        t << QStringLiteral("?=D");
    if (line > 0)
        t << QStringLiteral("l=%1").arg(line);
    if (!typeName.isEmpty())
        t << QStringLiteral("t=") + typeName;
    const QDir base(currentDir.isEmpty() ? QDir::currentPath() : currentDir);
    for (const QString &f : expandFileArguments(info.files, base.path())) {
        if (f.isEmpty())
            continue;
        // Addresses skip the path functions, which would put them below the base folder and fold
        // their double slashes.
        const bool address = f.startsWith(QLatin1String("http://")) || f.startsWith(QLatin1String("https://"))
                             || f.startsWith(QLatin1String("file:///"));
        t << QStringLiteral("f=") + (address ? f : QDir::cleanPath(base.absoluteFilePath(f)));
    }
    if (info.hasOption(ZnOpt::Cmd) && !info.exCommand.isEmpty())
        t << QStringLiteral("x=") + info.exCommand;
    return t;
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

// Takes the text after "r=" and writes out only when every part is valid.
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
    out = o;
    return true;
}

QString processServerFileName(qint64 pid)
{
    return QString::fromUtf16(ZnApp::kMainWindowClass) + u'-' + currentUserName() + u'-' + QString::number(pid);
}

// The reverse of processServerFileName: 0 for another prefix or when the rest is not a positive
// number. For user "a", a name ending in "-a-b-12" leaves "b-12" and gives 0.
qint64 pidOfProcessServer(const QString &fileName)
{
    const QString prefix = QString::fromUtf16(ZnApp::kMainWindowClass) + u'-' + currentUserName() + u'-';
    if (!fileName.startsWith(prefix))
        return 0;
    bool ok = false;
    const qint64 pid = fileName.mid(prefix.size()).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}
