// The start-up rc file: which file, whether it may run, its lines.
#include "engine/codec.h"
#include "shell/rcfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// A failed open ends only this helper, because ASSERT_TRUE returns from the function it stands in;
// the calling test goes on. The bytes are flushed when f is destroyed, so callers can read the
// file straight after the call.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

TEST(RcFile, ZunorcBeforeExrcAndNothingWithoutEither)
{
    QTemporaryDir dir;
    EXPECT_EQ(rcFileToRun(dir.path()), QString());
    writeFile(dir.filePath(".exrc"), "set ic\n");
    // Paths are compared as strings, so a folder given with a trailing slash must not yield a
    // doubled one.
    EXPECT_EQ(rcFileToRun(dir.path() + "/"), dir.filePath(".exrc"));
    // The .exrc from above is still there, so this checks precedence.
    writeFile(dir.filePath(".zunorc"), "set noic\n");
    EXPECT_EQ(rcFileToRun(dir.path()), dir.filePath(".zunorc"));
}

TEST(RcFile, OnlyAPrivateRegularFileRuns)
{
    QTemporaryDir dir;
    const QString rc = dir.filePath(".zunorc");
    writeFile(rc, "x\n");
    // Set outright, since the mode of a new file depends on the umask.
    QFile::setPermissions(rc, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(rcFileIsTrusted(rc));
    QString why;
    QFile::setPermissions(rc, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
    EXPECT_FALSE(rcFileIsTrusted(rc, &why));
    EXPECT_FALSE(why.isEmpty());
    QFile::setPermissions(rc, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
    EXPECT_FALSE(rcFileIsTrusted(rc));
    const QString link = dir.filePath(".exrc");
    // The target is made acceptable again, so the refusal below can come only from the link
    // itself.
    QFile::setPermissions(rc, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(rc, link));
    EXPECT_FALSE(rcFileIsTrusted(link));
    EXPECT_FALSE(rcFileIsTrusted(dir.path()));
    EXPECT_FALSE(rcFileIsTrusted(dir.filePath("missing")));
}

TEST(RcFile, CommentsAndWholeLinesInTheDetectedCode)
{
    // Comment and empty lines drop out, a bar does not split a line, CR LF is removed whole,
    // leading blanks stay, and the last line needs no line end.
    const QString text = QString::fromUtf8("# comment\n/ also a comment\n\nset ts=4 | set ic\r\n  map 表 x\nlast");
    const QStringList want{"set ts=4 | set ic", QString::fromUtf8("  map 表 x"), "last"};
    EXPECT_EQ(rcFileCommands(text.toUtf8()), want);
    EXPECT_EQ(rcFileCommands(encodeText(text, 1).bytes), want);
}
