// The update archive's readers: the input is read as a plain archive by the
// record walker, and gzip-wrapped into a compressed archive that goes through
// the digest check and the bounded decompression before its content is
// walked too. What must hold for every input: no crash, no read outside the
// file, every record accepted lies wholly inside it, records follow each
// other without gaps, and every accepted name is relative with no empty, "."
// or ".." part.

#include "fuzz/scratchfolder.h"
#include "updater/updatearchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}

void checkRecords(const std::vector<SArchiveRecord> &records, quint64 fileSize)
{
    quint64 expectedEnd = 0;
    for (const SArchiveRecord &r : records) {
        if (r.dataOffset > fileSize || fileSize - r.dataOffset < r.size)
            fail("record past the end");
        if (r.dataOffset <= expectedEnd + 4)
            fail("record overlaps the one before");
        expectedEnd = r.dataOffset + r.size;
        if (r.name.isEmpty() || r.name.startsWith(u'/') || r.name.contains(u'\\'))
            fail("name not relative");
        for (QStringView part : QStringView(r.name).split(u'/'))
            if (part.isEmpty() || part == u"." || part == u"..")
                fail("name has an empty, '.' or '..' part");
    }
    if (!records.empty() && expectedEnd != fileSize)
        fail("records do not cover the file");
}

void scanBuffer(const QByteArray &bytes)
{
    const auto size = quint64(bytes.size());
    const ArchiveReader reader = [&bytes, size](quint64 offset, char *buffer, qint64 length) -> qint64 {
        if (offset > size || length < 0 || size - offset < quint64(length))
            fail("read outside the file");
        memcpy(buffer, bytes.constData() + offset, size_t(length));
        return length;
    };
    std::vector<SArchiveRecord> records;
    QString error;
    const bool ok = scanArchive(reader, size, records, error);
    if (ok)
        checkRecords(records, size);
    else if (error.isEmpty())
        fail("refused without a message");
}

QByteArray gzipped(const QByteArray &data)
{
    z_stream zs{};
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        abort();
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size())) + 32), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        abort();
    out.truncate(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

void decompressFile(const QByteArray &fileBytes, bool plainLimitSmall)
{
    // Memory-backed when the system has it: the files are rewritten per input.
    static QTemporaryDir dir(scratchFolderTemplate());
    const QString gz = dir.filePath(QStringLiteral("zn1.za.gz"));
    {
        QFile f(gz);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(fileBytes) != fileBytes.size())
            abort();
    }
    SDecompressOptions options;
    options.sha256 = QString::fromLatin1(QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex());
    options.maxPlainBytes = plainLimitSmall ? 64 : 1 << 20;
    QString plain, error;
    if (decompressArchive(gz, plain, error, options)) {
        QFile p(plain);
        if (!p.open(QIODevice::ReadOnly))
            fail("plain archive missing after success");
        const QByteArray content = p.readAll();
        if (content.size() > options.maxPlainBytes)
            fail("plain archive over the limit");
        scanBuffer(content);
    } else if (error.isEmpty()) {
        fail("refused without a message");
    }
    QFile::remove(plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    scanBuffer(bytes);
    // Raw input as the compressed file (mostly refused by the gzip check, or a
    // damaged stream when the fuzzer keeps the magic), then the input wrapped
    // in a valid gzip stream so that the walker sees decompressed content.
    decompressFile(bytes, false);
    if (size > 0)
        decompressFile(gzipped(bytes), (data[0] & 1) != 0);
    return 0;
}
