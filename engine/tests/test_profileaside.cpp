// A profile entry written aside (on a thread of its own): it reaches the
// profile's file and shows in the profile, and a later writeProfileInt of the
// same entry is never overwritten by writes aside queued before it.
#include "engine/profile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ProfileAside, ReachesTheFileAndKeepsTheOrderOfWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CProfileStore &store = CProfileStore::instance();
    const QString file = dir.filePath(QStringLiteral("zuno.ini"));
    store.useFiles(file, dir.filePath(QStringLiteral("registry.ini")));
    const auto onDisk = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    writeProfileIntAside(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 7);
    waitForProfileWritesAside();
    EXPECT_TRUE(onDisk().contains("nExecCmd=7")) << onDisk().toStdString();
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), -1), 7);

    for (int i = 0; i < 50; ++i)
        writeProfileIntAside(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 100 + i);
    EXPECT_TRUE(writeProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), 1000));
    EXPECT_TRUE(store.sync());
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), -1), 1000);
    EXPECT_TRUE(onDisk().contains("nExecCmd=1000")) << onDisk().toStdString();
}

}  // namespace
