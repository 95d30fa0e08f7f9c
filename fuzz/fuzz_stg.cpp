// The settings-file import over any bytes: the type map, the global settings
// and type sections of a ".stg" file (any code) are read into a fresh
// settings manager whose store lies in a temporary folder, emptied for every
// input. Nothing may crash or hang, and nothing is read from or written
// outside that folder.

#include "engine/profile.h"
#include "settings/commands_env.h"
#include "settings/globalsettings_store.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir *dir = [] {
        setSettingsMessageHandler([](const QString &) {});
        setSettingsQuestionHandler([](const QString &) { return SettingsAnswer::No; });
        // Memory-backed when the system has it: the store is rewritten per input.
        return new QTemporaryDir(QDir(QStringLiteral("/dev/shm")).exists()
                                     ? QStringLiteral("/dev/shm/zn-fuzz-XXXXXX")
                                     : QDir::tempPath() + QStringLiteral("/zn-fuzz-XXXXXX"));
    }();
    const QString home = dir->filePath(QStringLiteral("home"));
    QDir(home).removeRecursively();
    QDir().mkpath(home);
    CSettingsStore::instance().setProgramDir(home);
    CProfileStore::instance().useFiles(home + QStringLiteral("/zuno.ini"), home + QStringLiteral("/registry.ini"));
    QDir().mkpath(CSettingsStore::instance().typeSettingsDir());
    // The confirmation of privileged settings says yes for half the inputs.
    const bool allow = size > 0 && (data[0] & 1);
    setPrivilegedConfirm([allow](const QString &, const QStringList &) { return allow; });

    const QString stg = dir->filePath(QStringLiteral("in.stg"));
    {
        QFile f(stg);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    CTypeSettingsMgr mgr;
    mgr.setMessageSink([](const QString &) {});
    mgr.loadTypeMap();
    mgr.importStg(stg);
    return 0;
}
