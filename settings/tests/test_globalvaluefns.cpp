// The narrow headers over the global values: the process-wide forms give
// nothing before the settings exist, and the diff log path nothing for an
// empty path; the script folder is the one "~zns" names.

#include "settings/difflogpath.h"
#include "settings/diraliases.h"
#include "settings/globalsettings.h"
#include "settings/globaltags.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(GlobalValueFns, ProcessWideFormsBeforeTheSettingsExist)
{
    ASSERT_EQ(globalValues(), nullptr);
    EXPECT_TRUE(globalDiffLogPathOf(QStringLiteral("/tmp/a.txt")).isEmpty());
    QStringList list{QStringLiteral("kept")};
    EXPECT_FALSE(globalTagsFileList(list));
    EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST(GlobalValueFns, ProcessWideFormsWithSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CGlobalSettings gs;
    gs.strings[GS::tags] = QStringLiteral("a/tags,b/tags");
    QStringList list;
    ASSERT_TRUE(globalTagsFileList(list));
    QStringList direct;
    gs.tagsFileList(direct);
    EXPECT_EQ(list, direct);

    gs.setEnum(GE::diffLogDir, 0);  // beside the document
    const QString doc = dir.filePath(QStringLiteral("a.txt"));
    EXPECT_TRUE(globalDiffLogPathOf(QString()).isEmpty());
    EXPECT_EQ(globalDiffLogPathOf(doc), gs.diffLogPathOf(doc));
    EXPECT_FALSE(globalDiffLogPathOf(doc).isEmpty());
}

TEST(GlobalValueFns, ScriptFolderIsTheZnsAlias)
{
    CGlobalSettings gs;
    gs.strings[GS::zunoScriptDir] = QStringLiteral("/scripts");
    gs.setDirAlias(QStringLiteral("work"), QStringLiteral("/w"));
    EXPECT_EQ(scriptFolderOf(gs), QStringLiteral("/scripts"));
    QString out;
    EXPECT_EQ(matchDirAlias(gs, QStringLiteral("zn"), out), 1);
    EXPECT_EQ(out, scriptFolderOf(gs));
    EXPECT_TRUE(lookupDirAlias(gs, QStringLiteral("work"), out));
    EXPECT_EQ(out, QStringLiteral("/w"));
    EXPECT_FALSE(lookupDirAlias(gs, QStringLiteral("zns"), out));
}
