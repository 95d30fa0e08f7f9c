// The settings-file import over any bytes: the type map, the global settings
// and type sections of a ".stg" file (any code) are read into a fresh
// settings manager whose store lies in a folder of its own for every input.
// Nothing may crash or hang, and nothing is read from or written outside
// that folder.
//
// What a first start leaves (the store with every global setting at its
// default, the built-in type map, the global settings read back from that
// store) is made once. Each input starts from a copy of it: the store's
// files written back, the values and the type map copied, instead of
// writing all the defaults and reading them back again.

#include "engine/profile.h"
#include "fuzz/scratchfolder.h"
#include "settings/commands_env.h"
#include "settings/globalsettings_store.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

struct SFirstStart {
    QTemporaryDir dir{scratchFolderTemplate()};
    QByteArray profile;   // zuno.ini
    QByteArray registry;  // registry.ini
    std::unique_ptr<CTypeSettingsMgr> settings;
    int inputs = 0;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Plain system calls: the folder of every input is made and removed again,
// and Qt's file classes cost several times as much for it.
void writeAll(const QString &path, const char *data, qsizetype size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size_t(size)) != ssize_t(size))
        std::abort();
    ::close(fd);
}

void makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        std::abort();
}

void removeFolder(const QString &path)
{
    ::nftw(
        QFile::encodeName(path).constData(),
        [](const char *p, const struct stat *, int, struct FTW *) {
            ::remove(p);
            return 0;
        },
        16,
        FTW_DEPTH | FTW_PHYS);
}

// Points the settings store at a new folder holding the given store files
// (none: an empty store).
void useHome(const QString &home, const QByteArray *profile, const QByteArray *registry)
{
    makeFolder(home);
    CSettingsStore::instance().setProgramDir(home);
    const QString profilePath = home + QStringLiteral("/zuno.ini");
    const QString registryPath = home + QStringLiteral("/registry.ini");
    if (profile)
        writeAll(profilePath, profile->constData(), profile->size());
    if (registry)
        writeAll(registryPath, registry->constData(), registry->size());
    CProfileStore::instance().useFiles(profilePath, registryPath);
    makeFolder(CSettingsStore::instance().typeSettingsDir());
}

// The values of the global settings, as reading them from the store gives.
void copyValues(CGlobalSettings &to, const CGlobalSettings &from)
{
    to.dirAlias = from.dirAlias;
    std::copy(std::begin(from.bools), std::end(from.bools), std::begin(to.bools));
    std::copy(std::begin(from.ints), std::end(from.ints), std::begin(to.ints));
    std::copy(std::begin(from.strings), std::end(from.strings), std::begin(to.strings));
    std::copy(std::begin(from.enums), std::end(from.enums), std::begin(to.enums));
    to.seqNumPrefixList = from.seqNumPrefixList;
    to.seqNumPostfixList = from.seqNumPostfixList;
    // The link tags live outside the object; an input before may have set them.
    to.parseWikiLinkTag();
}

SFirstStart &firstStart()
{
    static SFirstStart *start = [] {
        setSettingsMessageHandler([](const QString &) {});
        setSettingsQuestionHandler([](const QString &) { return SettingsAnswer::No; });
        auto *s = new SFirstStart;
        // The settings objects stay to the end; only the folder goes then.
        std::atexit([] { firstStart().dir.remove(); });
        const QString home = s->dir.filePath(QStringLiteral("first"));
        useHome(home, nullptr, nullptr);
        s->settings = std::make_unique<CTypeSettingsMgr>();
        s->settings->setMessageSink([](const QString &) {});
        s->settings->loadTypeMap();  // reads the empty store and writes every default
        CProfileStore::instance().sync();
        s->profile = readAll(home + QStringLiteral("/zuno.ini"));
        s->registry = readAll(home + QStringLiteral("/registry.ini"));
        return s;
    }();
    return *start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    SFirstStart &start = firstStart();
    // A folder of its own per input (a new name: the settings library keeps
    // what it read of a file by its name), the one before removed.
    const QString previous = start.dir.filePath(QStringLiteral("in%1").arg(start.inputs));
    ++start.inputs;
    const QString home = start.dir.filePath(QStringLiteral("in%1").arg(start.inputs));
    useHome(home, &start.profile, &start.registry);
    removeFolder(previous);
    // The confirmation of privileged settings says yes for half the inputs.
    const bool allow = size > 0 && (data[0] & 1);
    setPrivilegedConfirm([allow](const QString &, const QStringList &) { return allow; });

    const QString stg = home + QStringLiteral("/in.stg");
    writeAll(stg, reinterpret_cast<const char *>(data), qsizetype(size));
    CTypeSettingsMgr mgr;
    mgr.setMessageSink([](const QString &) {});
    // The state loadTypeMap leaves over the first start's store.
    copyValues(*mgr.globalSettings(), *start.settings->globalSettings());
    mgr.typeMap = start.settings->typeMap;
    mgr.importStg(stg);
    return 0;
}
