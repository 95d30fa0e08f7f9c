// The program's version, build date and file checksum.
#include "online/programinfo.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

int monthFromName(const QString &name)
{
    static const char *const names[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

SBuildDate parseBuildDate(const QString &text)
{
    // The compiler pads a one-digit day with a second space, as in "Jan  2 2026"; skipping empty
    // parts still leaves three.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    SBuildDate d;
    if (parts.size() == 3) {
        d.month = monthFromName(parts[0]);
        d.day = parts[1].toInt();
        d.year = parts[2].toInt();
    }
    return d;
}

SBuildDate programBuildDate()
{
    return parseBuildDate(QStringLiteral(__DATE__));
}

qint64 programFileChecksum(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A file shorter than 64 bytes has nothing to sum and gives 0, as distinct from -1 for one
    // that can't be opened.
    if (f.size() < 64 || !f.seek(64))
        return 0;
    quint32 sum = 0;
    // The index runs on across chunks, so the result doesn't depend on the chunk size. One to
    // three bytes left at the end of the file are not summed.
    quint32 index = 0;
    QByteArray chunk;
    while (!(chunk = f.read(1 << 16)).isEmpty()) {
        // Chunks are multiples of four bytes except at the end of the file.
        const int words = int(chunk.size() / 4);
        const uchar *p = reinterpret_cast<const uchar *>(chunk.constData());
        for (int i = 0; i < words; ++i, p += 4) {
            // Assembling the word byte by byte makes it little-endian on every host.
            const quint32 w = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
            sum ^= w ^ ++index;
        }
    }
    return sum;
}
