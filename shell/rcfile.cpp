// The start-up rc file.
#include "shell/rcfile.h"

#include "engine/charcode.h"
#include "engine/codec.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

QString rcFileToRun(const QString &homeDir)
{
    QString home = homeDir;
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    for (const char *name : {"/.zunorc", "/.exrc"}) {
        const QString path = home + QLatin1String(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

bool rcFileIsTrusted(const QString &path, QString *why)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // lstat describes a link itself and not its target, so the regular-file test below refuses
    // links.
    if (::lstat(native.constData(), &st) != 0)
        return refuse(QStringLiteral("読めません"));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("通常のファイルではありません"));
    if (st.st_uid != ::getuid())
        return refuse(QStringLiteral("所有者が違います"));
    // Mode 0644 passes; 0664 and 0646 do not.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(QStringLiteral("他のユーザーが書き込めます"));
    return true;
}

QStringList rcFileCommands(const QByteArray &bytes)
{
    int bom = 0;
    const int code = detectCharCode(0, bytes.constData(), bytes.constData() + bytes.size(), bom);
    // The byte order mark is skipped, or it would become part of the first command.
    const QString text = decodeText(QByteArrayView(bytes.constData() + bom, bytes.size() - bom), code).text;
    QStringList out;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only the very first character counts: "# x" is dropped, but " # x" with a leading blank
        // is kept.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'/'))
            continue;
        out << line;
    }
    return out;
}
