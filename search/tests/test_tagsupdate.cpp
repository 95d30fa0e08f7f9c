// Regenerating one saved file's tags into its folder's tags file.

#include "search/tags.h"
#include "search/tagsupdate.h"
#include "search/tests/tagstestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Tags two files one after the other, then tags the first again after an edit. The merged file
// must match, byte for byte, what a single ctags run over both files writes, so order and headers
// count as well as the entries.
TEST(TagsUpdate, SavedFileTagsJoinTheFolderTags)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Resolves symbolic links in the temporary path, so the file paths below name the folder in
    // its real form.
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + "/a.c", "int alpha(void) { return 1; }\nint zeta;\n");
    // The name begins with a dash and holds a space, so it would be read as an option or split in
    // two if it reached ctags unprepared.
    writeFile(root + "/-b c.c", "int beta;\nint omega;\n");
    QString message;
    // The first file makes the tags file; the second is merged into it.
    ASSERT_TRUE(generateTagsForFile(root + "/a.c", QStringLiteral("ctags"), &message)) << message.toStdString();
    ASSERT_TRUE(generateTagsForFile(root + "/-b c.c", QStringLiteral("ctags"), &message)) << message.toStdString();
    // The edit renames alpha and drops zeta. Merging must therefore remove the old lines of a.c,
    // not just add new ones.
    writeFile(root + "/a.c", "int alpha2(void) { return 1; }\n");
    // The program string may carry arguments after the name; it is not just a path.
    ASSERT_TRUE(generateTagsForFile(root + "/a.c", QStringLiteral("ctags --sort=yes"), &message));

    QProcess p;
    p.setWorkingDirectory(root);
    // The reference goes to full, so the merged tags file is not overwritten before the
    // comparison.
    p.start(QStringLiteral("ctags"), {"-f", "full", "a.c", "./-b c.c"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(readFile(root + "/tags"), readFile(root + "/full"));
    EXPECT_TRUE(readFile(root + "/tags").contains("alpha2\ta.c\t"));
    EXPECT_FALSE(readFile(root + "/tags").contains("zeta"));
    // The exact list also proves that no intermediate file stays behind in the folder.
    EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name), (QStringList{"-b c.c", "a.c", "full", "tags"}));
    // The database instance outlives this test, so it is emptied before the temporary folder goes
    // away.
    CTagsDatabase::instance().clear();
}

// Needs no installed ctags, since neither program string can be started: one is empty, the other
// names a missing path.
TEST(TagsUpdate, GeneratorFailuresLeaveTheTagsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    writeFile(root + "/a.c", "int alpha;\n");
    // A hand-written entry without ctags header lines, so a rewrite of the file would show in the
    // comparison below.
    writeFile(root + "/tags", "alpha\ta.c\t1;\"\tv\n");
    struct Case {
        const char *program;
        const char *message;
    } cases[] = {
        {"",
         "tags ファイル生成プログラムが指定されていません。\r\n[Global Settings]-[その他]-[tags ファイル生成プログラム]"
         "\r\nを設定してください。"},
        {"/nonexistent/ctags",
         "/nonexistent/ctags の起動に失敗しました。\r\n[Global Settings]-[その他]-[tags ファイル生成プログラム] "
         "を正しく設定するか、\r\n[Type Settings]-[その他]-[保存時に tags ファイル自動更新] を OFF にしてください。"},
    };
    for (const Case &c : cases) {
        // A fresh string for each case keeps the text of the previous failure from satisfying the
        // check.
        QString message;
        EXPECT_FALSE(generateTagsForFile(root + "/a.c", QString::fromUtf8(c.program), &message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(readFile(root + "/tags"), "alpha\ta.c\t1;\"\tv\n");
        EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name), (QStringList{"a.c", "tags"}));
    }
}

TEST(TagsUpdate, ProjectMembersJoinTheProjectTags)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
        GTEST_SKIP() << "universal-ctags is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath("src/deep"));
    writeFile(root + "/src/a.c", "int alpha(void) { return 1; }\nint zeta;\n");
    writeFile(root + "/src/deep/b.c", "int beta;\n");
    QString message;
    // The project folder's tags file names members relative to the folder.
    ASSERT_TRUE(updateProjectMemberTags(root + "/", root + "/src/a.c", "ctags", &message)) << message.toStdString();
    // The first call gave the folder with a trailing slash and this one without; both must reach
    // the same tags file.
    ASSERT_TRUE(updateProjectMemberTags(root, root + "/src/deep/b.c", "ctags", &message));
    writeFile(root + "/src/a.c", "int alpha2(void) { return 1; }\n");
    ASSERT_TRUE(updateProjectMemberTags(root, root + "/src/a.c", "ctags", &message));

    QProcess p;
    p.setWorkingDirectory(root);
    // The ./ matters: ctags writes paths as given, and the merged file names members in that form.
    p.start(QStringLiteral("ctags"), {"-f", "full", "./src/a.c", "./src/deep/b.c"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(readFile(root + "/tags"), readFile(root + "/full"));
    EXPECT_TRUE(readFile(root + "/tags").contains("beta\t./src/deep/b.c\t"));
    EXPECT_FALSE(readFile(root + "/tags").contains("zeta"));
    // Just plain files of the root are listed, so src does not appear, and a tags file made there
    // would go unnoticed here.
    EXPECT_EQ(QDir(root).entryList(QDir::Files, QDir::Name), (QStringList{"full", "tags"}));
    EXPECT_FALSE(updateProjectMemberTags(root, root + "/src/a.c", "", &message));
    CTagsDatabase::instance().clear();
}
