// What a termination signal keeps of unsaved text: the names a user finds
// the text by, the files written (one that cannot be is left out), and the
// list the next start tells once.
#include "shell/unsavedrescue.h"

#include "engine/profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QDateTime kWhen(QDate(2026, 12, 25), QTime(1, 21, 0));

TEST(UnsavedRescue, NamesKeepTheFileNameFirstAndTheExtensionLast)
{
    const struct {
        const char *name;
        const char *taken;  // already in the folder (null: none)
        const char *file;
    } rows[] = {
        {"/home/u/src/target.txt", nullptr, "target-20261225-012100.txt"},
        {"Zuno1", nullptr, "Zuno1-20261225-012100"},
        {"/home/u/.bashrc", nullptr, ".bashrc-20261225-012100"},
        {"/home/u/a.tar.gz", nullptr, "a.tar-20261225-012100.gz"},
        {"/home/u/target.txt", "target-20261225-012100.txt", "target-20261225-012100-2.txt"},
        {"/home/u/", nullptr, "untitled-20261225-012100"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const auto taken = [&](const QString &n) { return r.taken && n == QLatin1String(r.taken); };
        EXPECT_EQ(rescueFileName(QString::fromUtf8(r.name), kWhen, taken), QString::fromUtf8(r.file));
    }
}

TEST(UnsavedRescue, EachTextGetsItsOwnFileAndTheNextStartHearsOnce)
{
    QTemporaryDir dir;
    CProfileStore::instance().useFiles(dir.filePath("profile.ini"), dir.filePath("registry.ini"));
    const QString folder = rescueFolderIn(dir.path());
    const auto bytesWriter = [](const QByteArray &b) {
        return [b](const QString &path) { return writeRescuedBytes(path, b); };
    };
    const std::vector<SRescueItem> items = {
        {"/w/a.txt", bytesWriter("first")},
        {"/w/b.txt", [](const QString &) { return false; }},  // could not be written
        {"/elsewhere/a.txt", bytesWriter("second")},          // the same name
    };
    const QStringList written = rescueUnsavedTexts(items, folder, kWhen);
    ASSERT_EQ(written, QStringList({folder + "/a-20261225-012100.txt", folder + "/a-20261225-012100-2.txt"}));
    QFile one(written[0]), two(written[1]);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), "first");
    EXPECT_EQ(two.readAll(), "second");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);

    // Nothing to keep makes no folder.
    EXPECT_TRUE(rescueUnsavedTexts({}, dir.filePath("none"), kWhen).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));

    rememberRescuedTexts(written.mid(0, 1));
    rememberRescuedTexts(written.mid(1));
    const QStringList told = takeRescuedTexts();
    EXPECT_EQ(told, written);
    EXPECT_TRUE(rescuedTextsMessage(told).endsWith(written.join(u'\n')));
    EXPECT_TRUE(takeRescuedTexts().isEmpty());
}

}  // namespace
