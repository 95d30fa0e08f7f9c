// Load (code detected, or given) and an unedited save: the file's bytes
// come back, unless the save asks first (characters in two forms, JIS
// escapes written otherwise).

#include "engine/appservices.h"
#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/fileload.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The file layer of this target: the bytes of a save stay in memory, so an
// input costs no file, no rename and no wait for the disk.
QByteArray g_written;

class CMemoryWriter : public ISaveFileWriter {
public:
    bool open(const QString &) override
    {
        m_bytes.clear();
        return true;
    }
    bool write(const char *data, qint64 size) override
    {
        m_bytes.append(data, qsizetype(size));
        return true;
    }
    bool commit() override
    {
        g_written = std::move(m_bytes);
        return true;
    }
    void cancel() override { m_bytes.clear(); }
    QString errorString() const override { return QString(); }

private:
    QByteArray m_bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool ready = [] {
        setSaveFileWriterFactory([] { return std::make_unique<CMemoryWriter>(); });
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const int code = data[0] % 7;  // 0 detects
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qint64 n = qint64(size - 1);
    CEditEngine engine;
    if (!engine.loadFromMemory(nullptr, 0, bytes, n, code, true, nullptr))
        std::abort();
    // A path that names no file: nothing on the disk is read or written.
    const QString path = QStringLiteral("/nonexistent-zuno-fuzz/f.txt");
    g_written.clear();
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
    const bool foreignMark = engine.hasBom() && !QByteArrayView(bytes, n).startsWith(bomBytes(engine.charCode()));
    if (saved && engine.charCode() != CharCodeJis && !foreignMark && g_written != QByteArray(bytes, n))
        std::abort();
    return 0;
}
