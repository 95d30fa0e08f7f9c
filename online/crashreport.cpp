/*
 * Saves what a crash would lose and turns its details into text for the dialog and the report.
 * Document contents and the log line are written as UTF-16LE. After a fatal signal,
 * readCrashRecord parses the record and crashDetailsFromRecord formats it with the same helpers
 * that serve other callers; for an exception, demangledTypeName and callHistoryHere supply the
 * type and the call chain. buildCrashReportForm encodes the finished texts for sending. The
 * functions share no changing state, so the caller carries results from one to the next.
 */
#include "online/crashreport.h"

#include "engine/enginetext.h"
#include "online/programinfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QtEndian>

#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>

QString crashFileName()
{
    return QStringLiteral("zunocrsh.out");
}

QString crashLogName()
{
    return QStringLiteral("zunocrsh.log");
}

QString crashRecordName()
{
    return QStringLiteral("zunocrsh.rec");
}

QString crashReportPath()
{
    return QStringLiteral("/zuno/zunoCrash.php");
}

namespace {

QString withoutTrailingSlash(QString dir)
{
    // The size test keeps the root folder: "/" stays "/", while "/home/u//" becomes "/home/u".
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes the text as UTF-16LE.
bool writeUtf16(QFile &f, const QChar *text, qsizetype n)
{
    // Each UTF-16 unit takes two bytes, low byte first on every host, so "A" is written as 41 00.
    // A character outside the basic plane passes through as its two surrogates.
    QByteArray bytes(n * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(bytes.data());
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<quint16>(text[i].unicode(), out + 2 * i);
    return f.write(bytes) == bytes.size();
}

bool writeUtf16(QFile &f, const QString &text)
{
    return writeUtf16(f, text.constData(), text.size());
}

}  // namespace

QString crashFolder(const QString &homeDir, const QString &dataDir)
{
    if (!homeDir.isEmpty() && QFileInfo(homeDir).isDir())
        return withoutTrailingSlash(homeDir);
    // Made now: the fatal-signal handler can only write into a folder that exists.
    if (!dataDir.isEmpty() && QDir().mkpath(dataDir) && QFileInfo(dataDir).isWritable())
        return withoutTrailingSlash(dataDir);
    return withoutTrailingSlash(QDir::homePath());
}

bool writeCrashFile(const QString &path, const std::vector<SCrashDocument> &documents)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly))
        return false;
    // The mode given to open applies only to a file it creates; this call also narrows one left by
    // an earlier crash.
    f.setPermissions(kOwnerOnly);
    const QString blank(QChar(u' '));
    bool ok = true;
    for (const SCrashDocument &d : documents) {
        if (!d.text && !d.project)
            continue;
        // The write stands before "&& ok" on purpose: after a failure the remaining documents are
        // still attempted, and ok only remembers that something went wrong. Swapping the operands
        // would stop all later output.
        ok = writeUtf16(f, QStringLiteral("■ ") + d.name + QStringLiteral("\r\n")) && ok;
        if (d.project) {
            for (const QString &line : d.projectLines)
                ok = writeUtf16(f, blank + line + QStringLiteral("\r\n")) && ok;
            continue;
        }
        const int n = d.text->lineCount();
        // Lines count from 1. The explicit length is what bounds the text, and a null line ends
        // this document only, so the next one is still written.
        for (int line = 1; line <= n; ++line) {
            int length = 0;
            const QChar *t = d.text->getLineText(line, length);
            if (!t)
                break;
            ok = writeUtf16(f, blank) && writeUtf16(f, t, length) && ok;
        }
    }
    return f.flush() && ok;
}

QString crashLogLine(const QDateTime &localTime)
{
    // Without an AM/PM mark in the format, "hh" counts 0 to 23. The blank at its end separates the
    // time from the version.
    return localTime.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss ")) + QString::fromUtf16(ZnApp::kVersionStamp)
           + QStringLiteral("\r\n");
}

bool appendCrashLogLine(const QString &path, const QDateTime &localTime)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        return false;
    return writeUtf16(f, crashLogLine(localTime)) && f.flush();
}

QString formatCommandHistory(const std::vector<uint32_t> &oldestFirst)
{
    QString out;
    for (const uint32_t code : oldestFirst)
        out += QString::asprintf("%04x ", code);
    return out;
}

QString osVersionText()
{
    // The kernel's release ("6.1.0-18-amd64") gives the three numbers.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")).match(QSysInfo::kernelVersion());
    // A part the release lacks is captured as an empty text and converts to 0, so "6.1" yields
    // "6.1.0". A release that does not start with a digit yields "0.0.0".
    const auto part = [&m](int n) { return m.hasMatch() ? m.captured(n).toInt() : 0; };
    return QString::asprintf("%d.%d.%d ", part(1), part(2), part(3)) + QSysInfo::prettyProductName();
}

QString formatCrashAddress(const SCrashRegisters &r)
{
    return QString::asprintf("%016llx(a:%016llx/b:%016llx/c:%016llx/d:%016llx/si:%016llx/di:%016llx/bp:%016llx/"
                             "sp:%016llx)",
                             static_cast<unsigned long long>(r.address),
                             static_cast<unsigned long long>(r.a),
                             static_cast<unsigned long long>(r.b),
                             static_cast<unsigned long long>(r.c),
                             static_cast<unsigned long long>(r.d),
                             static_cast<unsigned long long>(r.si),
                             static_cast<unsigned long long>(r.di),
                             static_cast<unsigned long long>(r.bp),
                             static_cast<unsigned long long>(r.sp));
}

QByteArray buildCrashReportForm(const SCrashReportForm &form)
{
    // Encoding also protects the form's structure: "a&b" becomes "a%26b", so a typed "&" or "="
    // cannot start another field.
    const auto enc = [](const QString &s) { return QUrl::toPercentEncoding(s); };
    QByteArray body = "act=post&build=" + enc(QString::fromUtf16(ZnApp::kVersionStamp));
    if (form.sendNameMail)
        body += "&userName=" + enc(form.userName) + "&userMail=" + enc(form.userMail);
    body += "&os=" + enc(form.osVersion);
    body += "&nc=" + QByteArray::number(form.executedCommands);
    body += "&ecode=" + enc(form.exceptionCode);
    body += "&adr=" + enc(form.address);
    body += "&command=" + enc(form.commandHistory);
    if (!form.description.isEmpty())
        body += "&detail=" + enc(form.description);
    body += "&funcCallHist=" + enc(form.callHistory);
    return body;
}

// Parses "key=value" lines and skips those it cannot use, so a record cut short still gives what
// it holds. A readable signal line decides the result. When the file cannot be opened, out keeps
// its former contents; otherwise it is reset first.
bool readCrashRecord(const QString &path, SCrashRecord &out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The limit bounds the memory a damaged or oversized record can take.
    const QByteArray text = f.read(64 * 1024);
    bool sawSignal = false;
    out = SCrashRecord();
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq), value = line.mid(eq + 1);
        bool ok = false;
        if (key == "signal") {
            out.signal = value.toInt(&ok);
            sawSignal = ok;
            continue;
        }
        // Apart from the signal, which is decimal, values are hexadecimal: "address=1f" is read as
        // 31. Entries past the limits of 64 return addresses and 20 commands are dropped.
        const quint64 v = value.toULongLong(&ok, 16);
        if (!ok)
            continue;
        SCrashRegisters &r = out.registers;
        if (key == "address")
            r.address = v;
        else if (key == "a")
            r.a = v;
        else if (key == "b")
            r.b = v;
        else if (key == "c")
            r.c = v;
        else if (key == "d")
            r.d = v;
        else if (key == "si")
            r.si = v;
        else if (key == "di")
            r.di = v;
        else if (key == "bp")
            r.bp = v;
        else if (key == "sp")
            r.sp = v;
        else if (key == "ret" && out.returnAddresses.size() < 64)
            out.returnAddresses.push_back(v);
        else if (key == "cmd" && out.commands.size() < 20)
            out.commands.push_back(uint32_t(v));
    }
    return sawSignal;
}

// The file paths and osVersion stay empty for the caller to fill. The signal is printed in
// hexadecimal, so 11 becomes "0000000b".
SCrashDetails crashDetailsFromRecord(const SCrashRecord &record)
{
    SCrashDetails d;
    d.exceptionCode = QString::asprintf("%08x", unsigned(record.signal));
    d.address = formatCrashAddress(record.registers);
    d.commandHistory = formatCommandHistory(record.commands);
    for (const quint64 a : record.returnAddresses)
        d.callHistory += QString::asprintf("/%llx", static_cast<unsigned long long>(a));
    return d;
}

QString demangledTypeName(const char *name)
{
    if (!name)
        return QStringLiteral("unknown exception");
    int status = 0;
    // The result is allocated with malloc and must be released with free, which accepts the null
    // of a failed call. In that case the raw name is returned.
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && text ? text : name);
    std::free(text);
    return out;
}

QString callHistoryHere()
{
    void *frames[22];
    const int n = ::backtrace(frames, 22);
    QString out;
    // Frame 0 lies in this function itself and is skipped, which leaves frames 1 to 20 for the
    // callers.
    for (int i = 1; i < n && i <= 20; ++i)
        out += QString::asprintf("/%llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(frames[i])));
    return out;
}
