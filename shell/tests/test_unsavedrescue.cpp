// What a termination signal keeps of unsaved text: the names a user finds
// the text by, the files written (one that cannot be is left out), and the
// list the next start tells once.
#include "shell/unsavedrescue.h"

#include "engine/profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QDateTime kWhen(QDate(2026, 12, 25), QTime(1, 21, 0));

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray bytesAt(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder, as paths relative to it.
QStringList filesUnder(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A profile folder, a document folder, a runtime folder and a temporary
// folder in one temporary folder; places() names them as the program does.
struct SPlacesFixture {
    QTemporaryDir dir;
    SPlacesFixture()
    {
        for (const char *f : {"cfg", "docs", "run", "tmp"})
            QDir(dir.path()).mkpath(f);
    }
    QString path(const QString &rel) const { return dir.filePath(rel); }
    SRescuePlaces places(bool runtime = true) const
    {
        return {path("cfg"), runtime ? path("run") : QString(), path("tmp")};
    }
    // The profile folder replaced by a file, as a user's mistake or a
    // broken disk leaves it.
    void profileIsAFile() const
    {
        QDir(path("cfg")).removeRecursively();
        QFile f(path("cfg"));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
};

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
    const SRescueOutcome outcome = rescueUnsavedTexts(items, SRescuePlaces{dir.path(), {}, {}}, kWhen);
    const QStringList written = outcome.kept;
    ASSERT_EQ(written, QStringList({folder + "/a-20261225-012100.txt", folder + "/a-20261225-012100-2.txt"}));
    QFile one(written[0]), two(written[1]);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), "first");
    EXPECT_EQ(two.readAll(), "second");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(outcome.lost, QStringList({"/w/b.txt"}));

    // Nothing to keep makes no folder.
    EXPECT_TRUE(rescueUnsavedTexts({}, SRescuePlaces{dir.filePath("none"), {}, {}}, kWhen).empty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none")));

    rememberRescuedTexts({written.mid(0, 1), {}});
    rememberRescuedTexts({written.mid(1), {}});
    const SRescuePlaces places{dir.path(), {}, {}};
    const SRescueOutcome told = takeRescuedTexts(places);
    EXPECT_EQ(told.kept, written);
    EXPECT_TRUE(rescuedTextsMessage(told).endsWith(written.join(u'\n')));
    EXPECT_TRUE(takeRescuedTexts(places).empty());
}

// A copy goes to the first place that takes it whole: the profile folder,
// the document's own folder beside its file, the runtime folder, the
// temporary folder. A place whose copy comes out short (a full disk whose
// writer claimed success) is passed over and what it wrote removed; a
// text no place takes is named as lost and leaves nothing behind.
TEST(UnsavedRescue, ACopyGoesToTheFirstPlaceThatTakesItWhole)
{
    const QString tmpFolder = "tmp/zuno4-unsaved-" + QString::number(::geteuid());
    const struct {
        const char *what;
        bool profileIsAFile;
        const char *name;      // relative to the fixture when it has a '/'
        bool runtime;
        const char *shortIn;   // a place whose writes come out short
        const char *kept;      // relative; null: lost
    } rows[] = {
        {"as before", false, "docs/a.txt", true, nullptr, "cfg/unsaved/a-20261225-012100.txt"},
        {"beside the file", true, "docs/a.txt", true, nullptr, "docs/a.txt.unsaved-20261225-012100"},
        {"untitled: the runtime folder", true, "Zuno1", true, nullptr, "run/zuno4-unsaved/Zuno1-20261225-012100"},
        {"no runtime folder", true, "Zuno1", false, nullptr, "tmp/zuno4-unsaved-UID/Zuno1-20261225-012100"},
        {"a full profile disk", false, "docs/a.txt", true, "cfg", "docs/a.txt.unsaved-20261225-012100"},
        {"full beside the file too", false, "docs/a.txt", true, "*docs", "run/zuno4-unsaved/a-20261225-012100.txt"},
        {"everything full", false, "docs/a.txt", true, "*", nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        SPlacesFixture f;
        if (r.profileIsAFile)
            f.profileIsAFile();
        const QString name = QString(r.name).contains(u'/') ? f.path(r.name) : QString(r.name);
        const QString shortIn = r.shortIn ? QString(r.shortIn) : QString();
        const auto refused = [&](const QString &path) {
            const QString rel = QDir(f.dir.path()).relativeFilePath(path);
            if (shortIn == "*")
                return true;
            if (shortIn == "*docs")
                return rel.startsWith("cfg/") || rel.startsWith("docs/");
            return !shortIn.isEmpty() && rel.startsWith(shortIn + "/");
        };
        const QByteArray text = "unsaved text\n";
        const SRescueItem item{name,
                               [&](const QString &path) {
                                   return writeRescuedBytes(path, refused(path) ? text.left(3) : text);
                               },
                               text.size()};
        const QStringList before = filesUnder(f.dir.path());
        const SRescueOutcome out = rescueUnsavedTexts({item}, f.places(r.runtime), kWhen);
        if (!r.kept) {
            EXPECT_TRUE(out.kept.isEmpty()) << out.kept.join(' ').toStdString();
            EXPECT_EQ(out.lost, QStringList{name});
            EXPECT_EQ(filesUnder(f.dir.path()), before);
            continue;
        }
        const QString kept = f.path(QString(r.kept).replace("tmp/zuno4-unsaved-UID", tmpFolder));
        ASSERT_EQ(out.kept, QStringList{kept});
        EXPECT_TRUE(out.lost.isEmpty());
        EXPECT_EQ(bytesAt(kept), text);
        EXPECT_EQ(modeOf(kept), 0600u);
        // Nothing else was left behind.
        QStringList expected = before;
        expected << QDir(f.dir.path()).relativeFilePath(kept);
        expected.sort();
        EXPECT_EQ(filesUnder(f.dir.path()), expected);
    }
}

// Unsaved text is the user's alone: the folders made for it are 0700 (one
// of an earlier version, 0755, is narrowed), every copy is 0600 whatever
// the document's own mode or the umask; a folder that is a link or no
// folder is never written into.
TEST(UnsavedRescue, FoldersAreTheUsersAloneAndCopiesTooAndLinksAreRefused)
{
    SPlacesFixture f;
    QDir().mkpath(f.path("cfg/unsaved"));
    QFile::setPermissions(f.path("cfg/unsaved"), QFileDevice::Permissions(0x7755));
    ASSERT_EQ(modeOf(f.path("cfg/unsaved")), 0755u);
    QFile doc(f.path("docs/open.txt"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    const mode_t mask = ::umask(0);
    const auto restore = qScopeGuard([mask] { ::umask(mask); });
    // A writer that makes a file of its own, as a save through a temporary
    // file and a rename does, with the mode it finds.
    const auto writer = [](const QString &path) {
        const mode_t found = modeOf(path);
        const QString temp = path + ".new";
        if (!writeRescuedBytes(temp, "text"))
            return false;
        ::chmod(QFile::encodeName(temp).constData(), found);
        return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
    };
    const SRescueOutcome first =
        rescueUnsavedTexts({{f.path("docs/open.txt"), writer, 4}, {"Zuno2", writer, 4}}, f.places(), kWhen);
    ASSERT_EQ(first.kept.size(), 2);
    EXPECT_EQ(modeOf(f.path("cfg/unsaved")), 0700u);
    for (const QString &p : first.kept)
        EXPECT_EQ(modeOf(p), 0600u) << p.toStdString();

    // The profile refused: beside the file, 0600 though the folder is the
    // user's; the runtime and temporary folders are made 0700.
    f.profileIsAFile();
    const SRescueOutcome second =
        rescueUnsavedTexts({{f.path("docs/open.txt"), writer, 4}, {"Zuno2", writer, 4}}, f.places(), kWhen);
    ASSERT_EQ(second.kept.size(), 2);
    EXPECT_EQ(modeOf(second.kept[0]), 0600u);
    EXPECT_EQ(modeOf(f.path("run/zuno4-unsaved")), 0700u);
    EXPECT_EQ(modeOf(second.kept[1]), 0600u);
    writeRescuedBytes(f.path("tmp/other"), "x");
    EXPECT_EQ(modeOf(f.path("tmp/other")), 0600u);

    // A link where a folder of the program's should be (another user's
    // trap in the shared temporary folder) is passed over.
    QDir(f.path("run/zuno4-unsaved")).removeRecursively();
    QDir().mkpath(f.path("elsewhere"));
    QFile::link(f.path("elsewhere"), f.path("run/zuno4-unsaved"));
    QFile::link(f.path("elsewhere"), f.path("tmp/zuno4-unsaved-" + QString::number(::geteuid())));
    const SRescueOutcome third = rescueUnsavedTexts({{"Zuno3", writer, 4}}, f.places(), kWhen);
    EXPECT_TRUE(third.kept.isEmpty()) << third.kept.join(' ').toStdString();
    EXPECT_EQ(third.lost, QStringList{"Zuno3"});
    EXPECT_TRUE(QDir(f.path("elsewhere")).isEmpty());
}

// Where the profile cannot be written the list goes beside the copies, in
// the first folder of the program's that takes it; the next start reads it
// (with the profile's own list), names what was kept and what was lost, and
// removes it.
TEST(UnsavedRescue, TheListBesideTheCopiesIsToldOnceWithWhatWasLost)
{
    SPlacesFixture f;
    CProfileStore::instance().useFiles(f.path("profile.ini"), f.path("registry.ini"));
    f.profileIsAFile();
    const SRescueOutcome outcome{{f.path("docs/a.txt.unsaved-20261225-012100")}, {"Zuno1"}};
    ASSERT_TRUE(recordRescuedTexts(outcome, f.places()));
    const QString record = f.path("run/zuno4-unsaved/rescued.list");
    EXPECT_EQ(modeOf(record), 0600u);
    rememberRescuedTexts({{f.path("cfg2/unsaved/b-20261225-012100.txt")}, {}});

    const SRescueOutcome told = takeRescuedTexts(f.places());
    EXPECT_EQ(told.kept,
              QStringList({f.path("cfg2/unsaved/b-20261225-012100.txt"), f.path("docs/a.txt.unsaved-20261225-012100")}));
    EXPECT_EQ(told.lost, QStringList{"Zuno1"});
    EXPECT_FALSE(QFileInfo::exists(record));
    EXPECT_TRUE(takeRescuedTexts(f.places()).empty());
    // A list in a folder others may write is none of the program's.
    ASSERT_TRUE(recordRescuedTexts(outcome, f.places()));
    QFile::setPermissions(f.path("run/zuno4-unsaved"), QFileDevice::Permissions(0x7777));
    EXPECT_TRUE(takeRescuedTexts(f.places()).empty());
    EXPECT_TRUE(QFileInfo::exists(record));
    EXPECT_EQ(rescuedTextsMessage(told),
              "前回の終了時に保存されていなかった変更を、次のファイルに書き出しました。\n\n"
                  + told.kept.join(u'\n')
                  + "\n\n前回の終了時に保存されていなかった次の文書の変更は、書き出せませんでした。\n\nZuno1");
    EXPECT_EQ(rescuedTextsMessage({{}, {"Zuno1", "/w/b.txt"}}),
              "前回の終了時に保存されていなかった次の文書の変更は、書き出せませんでした。\n\nZuno1\n/w/b.txt");

    // No place at all: false, and the caller says so.
    const SRescuePlaces none{f.path("cfg"), QString(), f.path("docs/a.txt")};
    EXPECT_FALSE(recordRescuedTexts(outcome, none));
}

}  // namespace
