// File operations of the directory view on a fixture of awkward names and
// links: copies compared with "cp -a", moves across filesystems with a
// failure injected, the trash, and permission errors as an unprivileged
// user.

#include "engine/fileops.h"
#include "views/fileoperation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the whole content of an existing file; the parent folder must already be there. A
// failed open is reported as a fatal failure but returns from this helper alone, so the calling
// test runs on. The file is closed on return, so other processes see the full bytes.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty one in
// comparisons.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A tree with blanks, a newline, a leading "-", Japanese, links to a folder
// outside, a dangling link, a loop and an executable.
void makeFixture(const QString &root, const QString &outside)
{
    // mkpath makes root on the way to the inner folders, so the writes and links below have a
    // place to go.
    QDir().mkpath(root + QStringLiteral("/sub dir/深い"));
    QDir().mkpath(outside);
    // Reached from the tree only through the link "to-outside"; a copy that followed the link
    // would bring this file along.
    write(outside + QStringLiteral("/secret"), "outside");
    write(root + QStringLiteral("/plain.txt"), "plain");
    write(root + QStringLiteral("/with blank.txt"), "blank");
    write(root + QStringLiteral("/new\nline"), "newline");
    write(root + QStringLiteral("/-leading"), "dash");
    write(root + QStringLiteral("/日本語.txt"), "にほんご");
    write(root + QStringLiteral("/sub dir/深い/file"), QByteArray(200000, 'x'));
    const QByteArray r = QFile::encodeName(root);
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), (r + "/to-outside").constData()), 0);
    // symlink() stores the text without looking for the target, so a dangling link is created
    // without error.
    ASSERT_EQ(::symlink("missing-target", (r + "/dangling").constData()), 0);
    // ".." is taken from the folder holding the link, so this one leads back to root: a walk that
    // followed links would go through "sub dir/loop/sub dir/loop" again and again.
    ASSERT_EQ(::symlink("..", (r + "/sub dir/loop").constData()), 0);
    // loop1 and loop2 name each other, so neither can be resolved; only calls that look at the
    // link itself succeed on them.
    ASSERT_EQ(::symlink("loop2", (r + "/loop1").constData()), 0);
    ASSERT_EQ(::symlink("loop1", (r + "/loop2").constData()), 0);
    // The modes are set by chmod because it ignores the umask. 0751 and 0750 differ from what
    // newly made files and folders usually get, so a copy that drops modes shows up in listing().
    write(root + QStringLiteral("/run.sh"), "#!/bin/sh\n");
    ::chmod((r + "/run.sh").constData(), 0751);
    ::chmod((r + "/sub dir").constData(), 0750);
}

// Returns standard output followed by standard error, so an empty string means the program printed
// nothing; the exit code is not part of the result. No shell is involved, so blanks and newlines
// in arguments need no quoting.
QString run(const QString &program, const QStringList &args, const QString &dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// "%y %m %p %l" of every entry below dir, sorted.
QString listing(const QString &dir)
{
    // Running find inside dir keeps the paths relative, so trees in different places give equal
    // text, for example "l 777 ./src/dangling missing-target". The entries end in NUL because one
    // fixture name contains a newline. Contents and times are not listed.
    QString out = run(QStringLiteral("find"),
                      {QStringLiteral("."), QStringLiteral("-printf"), QStringLiteral("%y %m %p %l\\0")},
                      dir);
    QStringList lines = out.split(QChar(0), Qt::SkipEmptyParts);
    // find reports entries in directory order, which may differ between two equal trees.
    lines.sort();
    return lines.join(u'|');
}

// Plays the user: each question takes the next answer from the front of the list, and the targets
// asked about are kept in order. With the list empty the answer is Cancel, so an unplanned
// question stops the operation instead of overwriting.
struct SAnswers : IFileOperationUi {
    std::vector<EConflictAnswer> answers;
    QStringList asked;
    EConflictAnswer conflict(const QString &target) override
    {
        asked << target;
        if (answers.empty())
            return EConflictAnswer::Cancel;
        const EConflictAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

}  // namespace

TEST(FileOperation, CopyEqualsCpA)
{
    QTemporaryDir t;
    const QString src = t.path() + QStringLiteral("/src"), ours = t.path() + QStringLiteral("/ours"),
                  theirs = t.path() + QStringLiteral("/theirs");
    makeFixture(src, t.path() + QStringLiteral("/outside"));
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    CFileOperation op;
    ASSERT_TRUE(op.copy({src}, ours)) << op.errorString().toStdString();
    // cp is silent on success, so any text here is an error message.
    EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), src, theirs}), QString());
    // diff compares the file contents. Without --no-dereference it would follow the links and
    // stumble over the loops and the dangling one.
    EXPECT_EQ(run(QStringLiteral("diff"),
                  {QStringLiteral("-r"),
                   QStringLiteral("--no-dereference"),
                   ours + QStringLiteral("/src"),
                   theirs + QStringLiteral("/src")}),
              QString());
    // Adds what diff -r leaves out, above all the permission bits.
    EXPECT_EQ(listing(ours), listing(theirs));
    // No temporary names are left beside the copy.
    EXPECT_EQ(QDir(ours).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("src")});
    // The link to the outside folder is a link in the copy.
    EXPECT_TRUE(QFileInfo(ours + QStringLiteral("/src/to-outside")).isSymLink());

    // Into itself or below: refused, nothing written.
    EXPECT_FALSE(op.copy({src}, src + QStringLiteral("/sub dir")));
    EXPECT_TRUE(op.errorString().contains(src));
    // The refusal has to come before the first write, or a partial copy would lie inside the
    // source.
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/sub dir/src")));
    EXPECT_FALSE(op.move({src}, src));
}

TEST(FileOperation, ConflictsAskPerName)
{
    QTemporaryDir t;
    const QString a = t.path() + QStringLiteral("/a"), b = t.path() + QStringLiteral("/b");
    QDir().mkpath(a + QStringLiteral("/d"));
    QDir().mkpath(b + QStringLiteral("/d"));
    write(a + QStringLiteral("/one"), "new1");
    write(a + QStringLiteral("/two"), "new2");
    write(a + QStringLiteral("/d/in"), "newin");
    write(b + QStringLiteral("/one"), "old1");
    write(b + QStringLiteral("/two"), "old2");
    write(b + QStringLiteral("/d/in"), "oldin");
    write(b + QStringLiteral("/d/keep"), "keep");
    SAnswers ui;
    // Used in the order of the sources: "d/in" and "one" are overwritten, "two" is skipped. Both
    // sides have a folder "d", but folders are merged without a question, so three answers are
    // enough.
    ui.answers = {EConflictAnswer::Overwrite, EConflictAnswer::Overwrite, EConflictAnswer::Skip};
    CFileOperation op(&ui);
    const QStringList sources{a + QStringLiteral("/d"), a + QStringLiteral("/one"), a + QStringLiteral("/two")};
    // A skipped name does not make the copy fail.
    ASSERT_TRUE(op.copy(sources, b)) << op.errorString().toStdString();
    EXPECT_EQ(ui.asked,
              (QStringList{b + QStringLiteral("/d/in"), b + QStringLiteral("/one"), b + QStringLiteral("/two")}));
    EXPECT_EQ(read(b + QStringLiteral("/d/in")), "newin");
    // Only the source's names are touched in a merged folder; replacing "d" as a whole would lose
    // this file.
    EXPECT_EQ(read(b + QStringLiteral("/d/keep")), "keep");
    EXPECT_EQ(read(b + QStringLiteral("/one")), "new1");
    EXPECT_EQ(read(b + QStringLiteral("/two")), "old2");

    // Cancel stops before anything changes.
    write(a + QStringLiteral("/one"), "newer");
    // The three answers are used up by now, so the next conflict gets Cancel from SAnswers.
    ui.asked.clear();
    EXPECT_FALSE(op.move({a + QStringLiteral("/one")}, b));
    EXPECT_TRUE(op.cancelled());
    EXPECT_EQ(read(a + QStringLiteral("/one")), "newer");
    EXPECT_EQ(read(b + QStringLiteral("/one")), "new1");

    // A move in one filesystem renames, links as links.
    ASSERT_EQ(::symlink("/etc", QFile::encodeName(a + QStringLiteral("/lnk")).constData()), 0);
    ASSERT_TRUE(op.move({a + QStringLiteral("/lnk")}, b));
    EXPECT_TRUE(QFileInfo(b + QStringLiteral("/lnk")).isSymLink());
    // exists() follows links, so isSymLink() is asked as well to be sure that the link itself is
    // gone.
    EXPECT_FALSE(QFileInfo(a + QStringLiteral("/lnk")).exists() || QFileInfo(a + QStringLiteral("/lnk")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));

    // Deleting for good: a link goes, its target stays; a full folder stays.
    CFileOperation del;
    EXPECT_TRUE(del.removeForGood(b + QStringLiteral("/lnk")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
    // "d" still holds "in" and "keep"; only the caller's own emptying of a folder would let it go.
    EXPECT_FALSE(del.removeForGood(b + QStringLiteral("/d")));
    EXPECT_TRUE(del.errorString().contains(b + QStringLiteral("/d")));
    EXPECT_TRUE(QFileInfo::exists(b + QStringLiteral("/d/keep")));
}

TEST(FileOperation, CrossFilesystemMoveKeepsSourcesOnFailure)
{
    QTemporaryDir disk;
    QTemporaryDir ram(QStringLiteral("/dev/shm/zn-move-XXXXXX"));
    struct stat a, b;
    // The device numbers must differ: on one filesystem a rename would do, and the copying and
    // cleaning up tested here would not run.
    if (!ram.isValid() || ::stat(QFile::encodeName(disk.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(ram.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second filesystem";
    const QString src = disk.path() + QStringLiteral("/src");
    makeFixture(src, disk.path() + QStringLiteral("/outside"));
    write(disk.path() + QStringLiteral("/loose.txt"), "loose");
    // Taken over the whole disk folder, so it covers loose.txt and the outside folder as well as
    // src.
    const QString before = listing(disk.path());

    CFileOperation op;
    int files = 0;
    // Calls 1 and 2 return true and the third returns false, so the move breaks off partway
    // through its files.
    op.beforeFileWrite = [&files](const QString &) { return ++files != 3; };
    EXPECT_FALSE(op.move({disk.path() + QStringLiteral("/loose.txt"), src}, ram.path()));
    EXPECT_TRUE(op.errorString().contains(QStringLiteral("移動元のファイルはそのまま残っています")));
    // Sources may go only after everything has arrived: loose.txt, first in the list, must still
    // be here although the failure came later.
    EXPECT_EQ(listing(disk.path()), before);
    // What had been written before the failure is taken away again, hidden names included.
    EXPECT_TRUE(QDir(ram.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Without the failure everything arrives and the sources go.
    op.beforeFileWrite = nullptr;
    QTemporaryDir reference;
    // The reference has to be made before the move, which takes src away.
    run(QStringLiteral("cp"), {QStringLiteral("-a"), src, reference.path()});
    ASSERT_TRUE(op.move({disk.path() + QStringLiteral("/loose.txt"), src}, ram.path()))
        << op.errorString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_FALSE(QFileInfo::exists(disk.path() + QStringLiteral("/loose.txt")));
    EXPECT_EQ(read(ram.path() + QStringLiteral("/loose.txt")), "loose");
    EXPECT_EQ(listing(ram.path() + QStringLiteral("/src")), listing(reference.path() + QStringLiteral("/src")));
}

TEST(FileOperation, TrashKeepsRecords)
{
    QTemporaryDir t;
    const QByteArray keep = qgetenv("XDG_DATA_HOME");
    // Sends the trash into the temporary folder, so the test leaves the user's own trash alone.
    qputenv("XDG_DATA_HOME", QFile::encodeName(t.path() + QStringLiteral("/data")));
    QDir().mkpath(t.path() + QStringLiteral("/data"));
    const QString dir = t.path() + QStringLiteral("/work");
    QDir().mkpath(dir + QStringLiteral("/folder"));
    write(dir + QStringLiteral("/with blank 日本.txt"), "x");
    ASSERT_EQ(::symlink("/etc", QFile::encodeName(dir + QStringLiteral("/lnk")).constData()), 0);
    QString error;
    const bool ok = deleteToRecycleBin(
        {dir + QStringLiteral("/with blank 日本.txt"), dir + QStringLiteral("/folder"), dir + QStringLiteral("/lnk")},
        &error);
    // The variable is put back before the first ASSERT, since a failing one leaves the test at
    // once. Null means it was not set, and setting it to an empty value would not be the same.
    if (keep.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", keep);
    ASSERT_TRUE(ok) << error.toStdString();
    const QString trash = t.path() + QStringLiteral("/data/Trash");
    QStringList files =
        QDir(trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    files.sort();
    EXPECT_EQ(files,
              (QStringList{QStringLiteral("folder"), QStringLiteral("lnk"), QStringLiteral("with blank 日本.txt")}));
    // The link itself is put in the trash, not the folder it points to.
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/lnk")).isSymLink());
    const QByteArray info = read(trash + QStringLiteral("/info/with blank 日本.txt.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    // The record's file name keeps its blanks, while the Path inside is percent-encoded, a blank
    // becoming %20.
    EXPECT_TRUE(info.contains("with%20blank%20")) << info.constData();
    EXPECT_TRUE(info.contains("DeletionDate="));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc/passwd")));
}

TEST(FileOperation, PermissionErrorsNameTheReason)
{
    // Set only for the second run started below; it names the folder to work in and keeps that run
    // from starting another.
    const QByteArray given = qgetenv("ZN_PERMISSION_DIR");
    if (::geteuid() == 0 && given.isEmpty()) {
        // Root passes every permission check: the case runs again as nobody.
        QTemporaryDir t(QStringLiteral("/tmp/zn-perm-XXXXXX"));
        ::chmod(QFile::encodeName(t.path()).constData(), 0777);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZN_PERMISSION_DIR"), t.path());
        p.setProcessEnvironment(env);
        // The program path is resolved here because /proc/self/exe, opened by setpriv, would be
        // setpriv. Clearing the groups drops the access root's supplementary groups would give.
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=65534"),
                 QStringLiteral("--regid=65534"),
                 QStringLiteral("--clear-groups"),
                 QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                 QStringLiteral("--gtest_filter=FileOperation.PermissionErrorsNameTheReason")});
        ASSERT_TRUE(p.waitForFinished(60000));
        // The unprivileged user may be unable to reach or start the test program; that says
        // nothing about file operations, so the case is skipped.
        if (p.exitCode() == 127 || p.readAllStandardError().contains("Permission denied"))
            GTEST_SKIP() << "cannot run as an unprivileged user here";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().constData();
        // The second run has made the checks; as root, the writes expected to fail below would
        // succeed.
        return;
    }
    QTemporaryDir own;
    // In the second run this is the folder the first run opened to everyone; an ordinary user
    // works in its own.
    const QString base = given.isEmpty() ? own.path() : QFile::decodeName(given);
    const QString ro = base + QStringLiteral("/readonly"), src = base + QStringLiteral("/src");
    QDir().mkpath(ro);
    QDir().mkpath(src);
    write(src + QStringLiteral("/f"), "data");
    ::chmod(QFile::encodeName(ro).constData(), 0555);
    CFileOperation op;
    EXPECT_FALSE(op.copy({src + QStringLiteral("/f")}, ro));
    // The message names the folder that refused the write as well as the reason.
    EXPECT_TRUE(op.errorString().contains(ro)) << op.errorString().toStdString();
    EXPECT_TRUE(op.errorString().contains(QStringLiteral("アクセス権がありません"))) << op.errorString().toStdString();
    EXPECT_TRUE(QDir(ro).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(op.move({src + QStringLiteral("/f")}, ro));
    EXPECT_EQ(read(src + QStringLiteral("/f")), "data");
    // A file that cannot be read.
    ::chmod(QFile::encodeName(src + QStringLiteral("/f")).constData(), 0);
    // base can be written to, so only reading the source can fail, and the message has to name the
    // source.
    EXPECT_FALSE(op.copy({src + QStringLiteral("/f")}, base));
    EXPECT_TRUE(op.errorString().contains(src + QStringLiteral("/f")));
    ::chmod(QFile::encodeName(ro).constData(), 0755);
}
