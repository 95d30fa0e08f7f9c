// The file layer of a save: a rename over the target where that changes
// nothing but the bytes; in place where a rename would change the owner, a
// hard link or needs a folder that cannot be written; a failed in-place
// write leaves the old bytes; errors name the system's reason.

#include "test_loadsave_support.h"

#include "engine/syserror.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace loadsave_test;

namespace {

class SaveFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { setSaveFileChecks({}); }
    QString path(const QString &name) const { return dir.filePath(name); }

    static ino_t inodeOf(const QString &p)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_ino : 0;
    }

    // A document read from `p` with one edit: "new " in front.
    bool editAndSave(const QString &p, CEditEngine &e)
    {
        if (!e.resetAndLoad(nullptr, p, CharCodeUtf8))
            return false;
        STextPos at(1, 0);
        e.insertText(at, QStringLiteral("new "));
        return e.saveWholeFile(p, true);
    }

    QStringList leftovers() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        names.removeIf([](const QString &n) { return !n.contains(QLatin1String(".zn-")); });
        return names;
    }

    QTemporaryDir dir;
    CFakeServices services;
    SServicesGuard guard{&services};
};

TEST_F(SaveFile, RenameKeepsOwnerAndNeverLeavesTemporaries)
{
    const QString p = path(QStringLiteral("a.txt"));
    ASSERT_TRUE(writeBytes(p, "text\n"));
    const ino_t before = inodeOf(p);
    CEditEngine e;
    ASSERT_TRUE(editAndSave(p, e)) << e.lastSaveError().toStdString();
    EXPECT_EQ(readBytes(p), QByteArray("new text\n"));
    EXPECT_NE(inodeOf(p), before);  // replaced as a whole
    EXPECT_TRUE(leftovers().isEmpty());

    // Another user's file stays theirs (as root the new file is given away;
    // otherwise the file is written in place).
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 4321, 4322), 0);
        ASSERT_TRUE(editAndSave(p, e));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
        EXPECT_EQ(readBytes(p), QByteArray("new new text\n"));
    }
}

// Each case where a rename would change more than the bytes writes in place:
// the file keeps its inode (and so its links and owner).
TEST_F(SaveFile, InPlaceWhereARenameWouldChangeMore)
{
    const QString p = path(QStringLiteral("b.txt"));
    const QString other = path(QStringLiteral("b-link.txt"));
    const struct {
        const char *what;
        bool hardLink;
        bool folderWritable;
        bool ownerKept;
    } cases[] = {
        {"hard link", true, true, true},
        {"folder not writable", false, false, true},
        {"owner would change", false, true, false},
    };
    for (const auto &c : cases) {
        QFile::remove(p);
        QFile::remove(other);
        ASSERT_TRUE(writeBytes(p, "text\n"));
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(p).constData(), QFile::encodeName(other).constData()), 0);
        }
        SSaveFileChecks checks;
        const bool folderWritable = c.folderWritable;
        const bool ownerKept = c.ownerKept;
        checks.folderWritable = [=](const QString &) { return folderWritable; };
        checks.ownerKept = [=](int, const struct stat &) { return ownerKept; };
        setSaveFileChecks(checks);
        const ino_t before = inodeOf(p);
        CEditEngine e;
        ASSERT_TRUE(editAndSave(p, e)) << c.what << ": " << e.lastSaveError().toStdString();
        EXPECT_EQ(readBytes(p), QByteArray("new text\n")) << c.what;
        EXPECT_EQ(inodeOf(p), before) << c.what;
        if (c.hardLink) {
            EXPECT_EQ(readBytes(other), QByteArray("new text\n"));
        }
        EXPECT_TRUE(leftovers().isEmpty()) << c.what;
        // A shorter text leaves no old tail.
        CEditEngine shorter;
        ASSERT_TRUE(shorter.resetAndLoad(nullptr, p, CharCodeUtf8));
        shorter.deleteText(STextPos(1, 0), STextPos(1, 4));
        ASSERT_TRUE(shorter.saveWholeFile(p, true));
        EXPECT_EQ(readBytes(p), QByteArray("text\n")) << c.what;
    }
}

// A write that fails half-way through the file puts the old bytes back.
TEST_F(SaveFile, FailedInPlaceWriteLeavesTheOldBytes)
{
    const QString p = path(QStringLiteral("c.txt"));
    QByteArray old;
    for (int i = 0; i < 5000; ++i)
        old += "old line " + QByteArray::number(i) + '\n';
    ASSERT_TRUE(writeBytes(p, old));
    SSaveFileChecks checks;
    checks.folderWritable = [](const QString &) { return false; };
    checks.failInPlaceWrite = [](int fd) {
        // Part of the file is already overwritten when the disk gives out.
        const char junk[] = "JUNKJUNKJUNK";
        (void)!::pwrite(fd, junk, sizeof junk - 1, 100);
        errno = ENOSPC;
        return true;
    };
    setSaveFileChecks(checks);
    CEditEngine e;
    EXPECT_FALSE(editAndSave(p, e));
    EXPECT_EQ(readBytes(p), old);
    EXPECT_TRUE(e.isModified());
    // The system's reason, not an unknown error.
    EXPECT_TRUE(e.lastSaveError().contains(systemErrorText(ENOSPC))) << e.lastSaveError().toStdString();
    EXPECT_TRUE(leftovers().isEmpty());
}

// Refusals say why.
// Every failure names the system's reason, in Japanese.
TEST_F(SaveFile, ErrorsNameTheReason)
{
    const QString loop = path(QStringLiteral("loop"));
    ASSERT_EQ(::symlink("loop2", QFile::encodeName(loop).constData()), 0);
    ASSERT_EQ(::symlink("loop", QFile::encodeName(path(QStringLiteral("loop2"))).constData()), 0);
    const struct {
        QString target;
        bool folderWritable;
        int error;
        const char *reason;
    } cases[] = {
        {path(QStringLiteral("no/such/folder/x.txt")), true, ENOENT, "ファイルまたはディレクトリが存在しません"},
        {path(QStringLiteral("new.txt")), false, EACCES, "アクセス権がありません"},
        {path(QString(300, u'n')), true, ENAMETOOLONG, "ファイル名が長すぎます"},
        {loop, true, ELOOP, "シンボリックリンクが循環しているか、多すぎます"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        SSaveFileChecks checks;
        if (!c.folderWritable)
            checks.folderWritable = [](const QString &) { return false; };
        setSaveFileChecks(checks);
        CEditEngine e;
        e.loadFromMemory(nullptr, 0, "x\n", 2, CharCodeUtf8, true, nullptr);
        EXPECT_FALSE(e.saveWholeFile(c.target, true));
        EXPECT_EQ(systemErrorText(c.error), QString::fromUtf8(c.reason));
        EXPECT_TRUE(e.lastSaveError().contains(QString::fromUtf8(c.reason))) << e.lastSaveError().toStdString();
        EXPECT_EQ(saveFailedMessage(e.lastSaveError()),
                  QStringLiteral("ファイル保存できませんでした。 ") + e.lastSaveError());
    }
    // The links of the loop stay links.
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("loop2"))).isSymLink());
    EXPECT_EQ(unresolvedLinkError(loop), ELOOP);
}

// The message of a failed save shows in a box whole: a long path gets
// places where the box may wrap it, and nothing of it is lost.
TEST_F(SaveFile, FailedSaveMessageWrapsInABox)
{
    CEditEngine e;
    e.loadFromMemory(nullptr, 0, "x\n", 2, CharCodeUtf8, true, nullptr);
    const QString name = QString(150, u'名') + QStringLiteral(".txt");  // 454 bytes
    ASSERT_FALSE(e.saveWholeFile(path(name), true));
    const QString message = saveFailedMessage(e.lastSaveError(), QStringLiteral("\r\n"));
    ASSERT_TRUE(message.contains(name));
    const struct {
        QString text;
        int run;
    } cases[] = {
        {message, 40},
        {QStringLiteral("short words stay as they are"), 40},
        {QStringLiteral("/a/b"), 40},
        {QString(10, u'x') + QStringLiteral("😀😀") + QString(10, u'y'), 11},
    };
    for (const auto &c : cases) {
        const QString shown = wrappableMessage(c.text, c.run);
        QString back = shown;
        back.remove(QChar(0x200B));
        EXPECT_EQ(back, c.text);
        // No run longer than asked without a place to break.
        int since = 0, longest = 0;
        for (QChar ch : shown) {
            since = ch.isSpace() || ch == QChar(0x200B) ? 0 : since + 1;
            longest = std::max(longest, since);
        }
        EXPECT_LE(longest, c.run + 1) << shown.toStdString();
        // A surrogate pair is never split.
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            EXPECT_FALSE(shown[i].isHighSurrogate() && !shown[i + 1].isLowSurrogate());
    }
    EXPECT_EQ(wrappableMessage(QStringLiteral("/a/b"), 40), QStringLiteral("/\u200Ba/\u200Bb"));
}

// A box keeps a deep path's start and its file's name, "…" between, so
// that a 10,000-character path gives a box a few lines high; short texts
// stay as they are.
TEST(BoxMessage, LongRunsKeepTheirEnds)
{
    const QString deep = QStringLiteral("/tmp/") + QString(10000, u'd') + QStringLiteral("/missing.txt");
    const QString pair = QStringLiteral("😀");
    const struct {
        QString text;
        QString start, end;  // what the shortened run keeps (empty: unchanged)
    } cases[] = {
        {QStringLiteral("short words stay as they are"), {}, {}},
        {QStringLiteral("/a/b/c.txt が見つかりません。"), {}, {}},
        {deep + QStringLiteral(" が見つかりません。"), QStringLiteral("/tmp/ddd"), QStringLiteral("dd/missing.txt")},
        {wrappableMessage(deep), QStringLiteral("/tmp/ddd"), QStringLiteral("dd/missing.txt")},
        {pair.repeated(300), pair, pair},
    };
    for (const auto &c : cases) {
        const QString shown = boxMessage(c.text);
        QString back = shown;
        back.remove(QChar(0x200B));
        if (c.start.isEmpty()) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_TRUE(back.startsWith(c.start)) << back.toStdString();
        const QString run = back.section(u' ', 0, 0);
        EXPECT_TRUE(run.endsWith(c.end)) << back.toStdString();
        EXPECT_LE(run.size(), 240);
        EXPECT_EQ(run.count(QChar(0x2026)), 1);
        EXPECT_EQ(back.mid(run.size()), c.text.mid(c.text.indexOf(u' ') < 0 ? c.text.size() : c.text.indexOf(u' ')));
        for (qsizetype i = 0; i + 1 < shown.size(); ++i)
            EXPECT_FALSE(shown[i].isHighSurrogate() && !shown[i + 1].isLowSurrogate());
    }
}

// A box's text of many words or lines (a 10,000-character path with blanks
// or line ends in it) keeps its first and last rows, "…" between, so that
// the box stays within the screen with its buttons in reach; a text of a
// few rows stays as it is.
TEST(BoxMessage, ManyRowsKeepTheFirstAndTheLast)
{
    QString spaced = QStringLiteral("/tmp/deep");
    for (int i = 0; spaced.size() < 10000; ++i)
        spaced += QStringLiteral("/spaced folder %1 ").arg(i, 3, 10, QChar(u'0')) + QString(60, u'x');
    spaced += QStringLiteral("/missing name.txt");
    QString broken = QStringLiteral("/tmp");
    for (int i = 0; broken.size() < 10000; ++i)
        broken += QStringLiteral("/line%1\n").arg(i);
    broken += QStringLiteral("/missing.txt");
    const QString question = QStringLiteral("' は存在しません。新規作成しますか？");
    const QString rescued =
        QStringLiteral("前回の終了時に保存されていなかった変更を、次のファイルに書き出しました。\n\n"
                       "/home/user/.config/Kelto/unsaved/a-20261225-073341.txt\n"
                       "/home/user/.config/Kelto/unsaved/b-20261225-073341.txt");
    const struct {
        QString text;
        QString start, end;  // what the shortened text keeps (empty: unchanged)
    } cases[] = {
        {u'\'' + spaced + question,
         QStringLiteral("'/tmp/deep/spaced folder 000 x"),
         QStringLiteral("/missing name.txt") + question},
        {u'\'' + broken + question, QStringLiteral("'/tmp/line0\n/line1\n"), QStringLiteral("/missing.txt") + question},
        {QStringLiteral("日本語の長い文です ").repeated(1000),
         QStringLiteral("日本語の長い文です 日本語"),
         QStringLiteral("長い文です ")},
        {rescued, {}, {}},
        {QStringLiteral("line\n").repeated(19), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        const QString shown = boxMessage(c.text);
        if (c.start.isEmpty()) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        QString back = shown;
        back.remove(QChar(0x200B));
        EXPECT_TRUE(back.startsWith(c.start)) << back.toStdString();
        EXPECT_TRUE(back.endsWith(c.end)) << back.toStdString();
        EXPECT_EQ(back.count(QChar(0x2026)), 1);
        EXPECT_LE(back.count(u'\n'), 20);
        EXPECT_LE(back.size(), 21 * 60);
    }
}

// A link to a missing file creates that file and stays a link; a chain of
// links that ends nowhere is not replaced by a file.
TEST_F(SaveFile, LinksThatLeadNowhere)
{
    const QString link = path(QStringLiteral("link")), chain = path(QStringLiteral("chain"));
    ASSERT_EQ(::symlink("made.txt", QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::symlink("link2", QFile::encodeName(chain).constData()), 0);
    ASSERT_EQ(::symlink("gone.txt", QFile::encodeName(path(QStringLiteral("link2"))).constData()), 0);
    EXPECT_EQ(unresolvedLinkError(link), 0);
    CEditEngine e;
    e.loadFromMemory(nullptr, 0, "x\n", 2, CharCodeUtf8, true, nullptr);
    EXPECT_TRUE(e.saveWholeFile(link, true)) << e.lastSaveError().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(path(QStringLiteral("made.txt"))), QByteArray("x\n"));
    EXPECT_FALSE(e.saveWholeFile(chain, true));
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link2"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("gone.txt"))));
}

// A file whose size reads as 0 (a system file) is read to its end.
TEST_F(SaveFile, FileWithoutASizeIsReadToItsEnd)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly) || maps.size() != 0)
        GTEST_SKIP() << "no /proc/self/maps of size 0";
    CEditEngine e;
    ASSERT_TRUE(e.resetAndLoad(nullptr, maps.fileName(), CharCodeAuto));
    EXPECT_TRUE(services.messages.empty());
    EXPECT_GT(e.lineCount(), 5);
    int len = 0;
    const QChar *first = e.getLineText(1, len);
    ASSERT_TRUE(first);
    // Each line starts with an address range "from-to ".
    EXPECT_TRUE(QString(first, len).contains(u'-'));
}

// Opening a FIFO must not wait for a writer; a folder or a device is no
// text file either. Each is refused with a message at once.
TEST_F(SaveFile, LoadRefusesFilesThatAreNotRegular)
{
    const QString fifo = path(QStringLiteral("f.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &p : {fifo, dir.path(), QStringLiteral("/dev/null")}) {
        services.messages.clear();
        CEditEngine e;
        EXPECT_FALSE(e.resetAndLoad(nullptr, p, CharCodeAuto)) << p.toStdString();
        ASSERT_EQ(services.messages.size(), 1u) << p.toStdString();
        EXPECT_EQ(services.messages[0], notRegularFileMessage(p));
    }
}

}  // namespace
