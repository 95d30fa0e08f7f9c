// The ex command line over any text: each input line is typed after ':' into
// a headless vi engine on a small document (ranges, addresses, patterns,
// substitutions, :g, maps, :set and every command word), then the change is
// undone. Saves are refused by the file layer, the profile lies in a
// temporary folder and the working folder is a temporary one; commands that
// go to the window are only recorded. Nothing may crash or hang.

#include "edit/viharness.h"
#include "engine/fileload.h"
#include "engine/profile.h"
#include "fuzz/scratchfolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// The input runs in a temporary folder; the fuzzer's own (where it reads
// its corpus by relative names) comes back after each input.
QString g_runFolder, g_ownFolder;

// The file layer's writer for this target: nothing is ever written.
class CRefusingWriter : public ISaveFileWriter {
public:
    bool open(const QString &) override { return false; }
    bool write(const char *, qint64) override { return false; }
    bool commit() override { return false; }
    void cancel() override {}
    QString errorString() const override { return QStringLiteral("refused"); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const bool ready = [] {
        static QTemporaryDir dir(scratchFolderTemplate());
        g_runFolder = dir.path();
        g_ownFolder = QDir::currentPath();
        CProfileStore::instance().useFiles(dir.filePath(QStringLiteral("zuno.ini")),
                                           dir.filePath(QStringLiteral("registry.ini")));
        setSaveFileWriterFactory([] { return std::make_unique<CRefusingWriter>(); });
        return true;
    }();
    (void)ready;
    if (size > 4096)
        return 0;
    QDir::setCurrent(g_runFolder);
    CViHarness h(QStringLiteral("|alpha beta\n\tgamma 12 delta\n\nepsilon, zeta; eta\nalpha again\n"));
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int commands = 0;
    for (const QString &line : input.split(u'\n')) {
        if (++commands > 8)
            break;
        // Escape leaves any prompt or pending state the line left behind.
        h.keys(u':' + line + u'\r');
        h.keys(QStringLiteral("\x1b\x1b"));
    }
    h.undoAll();
    QDir::setCurrent(g_ownFolder);
    return 0;
}
