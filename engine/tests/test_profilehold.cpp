// Held profile writes: while a hold is taken the stores' files stay as they
// were on the disk, whatever writes, syncs, views and turns of the event
// loop come; every value is read back at once in the process; the last
// release writes them all.
#include "engine/profile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QCoreApplication *app()
{
    static int argc = 1;
    static char arg0[] = "engine_test_profilehold";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication *a = new QCoreApplication(argc, argv);
    return a;
}

QByteArray onDisk(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Turns of the event loop, where a settings object writes itself.
void turns()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

class ProfileHold : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        profile = dir.filePath(QStringLiteral("zuno.ini"));
        registry = dir.filePath(QStringLiteral("registry.ini"));
        store().useFiles(profile, registry);
        store().profile().setValue(QStringLiteral("Settings/before"), 1);
        store().registry().setValue(QStringLiteral("Settings/Text/before"), 2);
        ASSERT_TRUE(store().sync());
        profileBytes = onDisk(profile);
        registryBytes = onDisk(registry);
    }
    void TearDown() override
    {
        while (store().writesHeld())
            store().releaseWrites();
    }
    static CProfileStore &store() { return CProfileStore::instance(); }
    // Writes of every kind the start makes.
    void writeEverything()
    {
        store().profile().setValue(QStringLiteral("Settings/nExecCmd"), 12);
        EXPECT_TRUE(store().sync());
        EXPECT_TRUE(store().syncFailure().isEmpty());
        {
            // A type read, and saved while it is read.
            ProfileView view = store().viewOf(store().registry());
            view->beginGroup(QStringLiteral("Settings/Text"));
            view->setValue(QStringLiteral("tabWidth"), 4);
            {
                ProfileView inner = store().viewOf(store().registry());
                inner->beginGroup(QStringLiteral("Settings/OUTPUT"));
                inner->setValue(QStringLiteral("wrap"), 1);
                store().syncView(*inner);
            }
            store().syncView(*view);
        }
        {
            ProfileView view = store().viewOf(store().profile());
            view->setValue(QStringLiteral("misc/openCount"), 3);
        }
        writeProfileString(QStringLiteral("Settings"), QStringLiteral("typeMap"), QStringLiteral("txt=Text;"));
        // A count written aside (by its own thread) as a document opens.
        writeProfileIntAside(QStringLiteral("Settings"), QStringLiteral("nExecAside"), 7);
        waitForProfileWritesAside();
        turns();
    }
    void expectOnDiskAsBefore()
    {
        EXPECT_EQ(onDisk(profile), profileBytes);
        EXPECT_EQ(onDisk(registry), registryBytes);
    }
    void expectAllOnDisk()
    {
        const QByteArray p = onDisk(profile), r = onDisk(registry);
        for (const char *line : {"before=1", "nExecCmd=12", "nExecAside=7", "typeMap=\"txt=Text;\""})
            EXPECT_TRUE(p.contains(line)) << line << " in\n" << p.constData();
        EXPECT_TRUE(p.contains("openCount=3")) << p.constData();
        for (const char *line : {"before=2", "tabWidth=4", "wrap=1"})
            EXPECT_TRUE(r.contains(line)) << line << " in\n" << r.constData();
    }

    QTemporaryDir dir;
    QString profile, registry;
    QByteArray profileBytes, registryBytes;
};

}  // namespace

TEST_F(ProfileHold, WithoutAHoldEveryWriteReachesTheDisk)
{
    writeEverything();
    expectAllOnDisk();
}

TEST_F(ProfileHold, HeldWritesStayInTheProcessUntilTheLastRelease)
{
    store().holdWrites();
    store().holdWrites();
    writeEverything();
    expectOnDiskAsBefore();
    // Read back at once, through the stores and through a new view.
    EXPECT_EQ(store().profile().value(QStringLiteral("Settings/nExecCmd")).toInt(), 12);
    EXPECT_EQ(store().viewOf(store().registry())->value(QStringLiteral("Settings/Text/tabWidth")).toInt(), 4);
    EXPECT_EQ(getProfileInt(QStringLiteral("misc"), QStringLiteral("openCount"), 0), 3);
    EXPECT_EQ(getProfileInt(QStringLiteral("Settings"), QStringLiteral("nExecAside"), 0), 7);

    store().releaseWrites();
    EXPECT_TRUE(store().writesHeld());
    turns();
    expectOnDiskAsBefore();

    store().releaseWrites();
    EXPECT_FALSE(store().writesHeld());
    expectAllOnDisk();
    // Later writes go to the disk as ever.
    store().profile().setValue(QStringLiteral("Settings/after"), 5);
    turns();
    EXPECT_TRUE(onDisk(profile).contains("after=5"));
}
