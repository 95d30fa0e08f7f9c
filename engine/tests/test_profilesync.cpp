// Writing the profile when its folder cannot take it: the failure names the
// file and the system's reason.
#include "engine/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSkipped = 77;

// A folder of the given kind under root; empty when this machine cannot make
// it (the full disk needs a mount namespace of its own).
using FolderMaker = std::function<QString(const QString &root)>;

QString writableFolder(const QString &root)
{
    return root;
}

QString folderThatIsAFile(const QString &root)
{
    QFile f(root + QStringLiteral("/file"));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    return f.fileName();
}

QString fullDisk(const QString &root)
{
    const QString dir = root + QStringLiteral("/full");
    if (!QDir().mkpath(dir) || unshare(CLONE_NEWNS) != 0
        || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=16k") != 0)
        return {};
    const int fd = ::open(QFile::encodeName(dir + QStringLiteral("/fill")).constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return {};
    const char byte = 'x';
    while (::write(fd, &byte, 1) == 1) {
    }
    ::close(fd);
    return dir;
}

struct Case {
    const char *name;
    FolderMaker folder;
    int error;  // the system's error (its text is the reason); 0: written
};

// Runs the case in a child process (the mount stays there); the exit status
// tells what it found.
int runCase(const Case &c, const QString &root)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const QString dir = c.folder(root);
        if (dir.isEmpty())
            _exit(kSkipped);
        CProfileStore &store = CProfileStore::instance();
        store.useFiles(dir + QStringLiteral("/zuno.ini"), dir + QStringLiteral("/registry.ini"));
        store.profile().setValue(QStringLiteral("Settings/nExecCmd"), 12);
        store.registry().setValue(QStringLiteral("Settings/keyCountVicmd"), 181);
        const QString failure = store.syncFailure();
        const QString expected = c.error ? QDir::toNativeSeparators(dir + QStringLiteral("/zuno.ini: "))
                                               + QString::fromLocal8Bit(std::strerror(c.error))
                                         : QString();
        if (failure != expected) {
            fprintf(stderr, "%s: got \"%s\", wanted \"%s\"\n", c.name, qPrintable(failure), qPrintable(expected));
            _exit(1);
        }
        _exit(store.sync() == expected.isEmpty() ? 0 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProfileSync, FailureNamesTheFileAndTheSystemReason)
{
    const Case cases[] = {
        {"writable folder", writableFolder, 0},
        {"folder is a file", folderThatIsAFile, ENOTDIR},
        {"full disk", fullDisk, ENOSPC},
    };
    for (const Case &c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const int result = runCase(c, root.path());
        if (result == kSkipped) {
            std::printf("%s: skipped (no mount namespace here)\n", c.name);
            continue;
        }
        EXPECT_EQ(result, 0) << c.name;
    }
}

}  // namespace
