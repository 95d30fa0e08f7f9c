// Load (code detected, or given) and an unedited save: the file's bytes
// come back, unless the save asks first (characters in two forms, JIS
// escapes written otherwise).

#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/fileload.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir dir;
    const int code = data[0] % 7;  // 0 detects
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qint64 n = qint64(size - 1);
    CEditEngine engine;
    if (!engine.loadFromMemory(nullptr, 0, bytes, n, code, true, nullptr))
        std::abort();
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile::remove(path);
    SSaveOptions refuse;
    bool asked = false;
    refuse.confirmUnmappable = [&](qint64, const QString &) {
        asked = true;
        return false;
    };
    const bool saved = engine.saveWholeFile(path, true, QString(), &refuse);
    if (!saved && !asked)
        std::abort();
    // A mark of another code at the start of a file read in a given code is
    // measured as a mark and written as this code's own (as the loader is
    // specified); such files are left out.
    const bool foreignMark = engine.hasBom && !QByteArrayView(bytes, n).startsWith(bomBytes(engine.charCode));
    if (saved && engine.charCode != CharCodeJis && !foreignMark) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        if (f.readAll() != QByteArray(bytes, n))
            std::abort();
    }
    return 0;
}
