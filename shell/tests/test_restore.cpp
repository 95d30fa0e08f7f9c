// Restoring a file to an older revision from its generation backups.
#include "dochooksspy.h"
#include "engine/editengine.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "shell/ui/opendoc.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "document/docenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>

namespace {

// Tests restoring notes.txt from a backup log. The fixture redirects the profile store, then
// writes a four-line file and its hand-made UTF-16 log. That log holds a full text for revision
// 1.2 and a diff for 1.1. Each test calls restoreGeneration with a date or a tag, then checks the
// opened document, the captured output lines or the file on disk. The log path depends on the
// settings, so they are reset before it is asked for.
void writeUtf16Le(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    f.write(bytes);
}

class RestoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder outlives the suite's tests. The store is pointed at it before the
        // settings object is constructed.
        static QTemporaryDir profileDir;
        CProfileStore::instance().useFiles(profileDir.filePath("profile.ini"), profileDir.filePath("registry.ini"));
        static CGlobalSettings settings;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        globalSettingsInstance()->resetToDefaults();
        // Logs beside the files, so the test knows where they are.
        globalSettingsInstance()->enums[GE::diffLogDir] = 0;
        docEnv() = SDocEnvironment();
        area.resize(600, 400);
        mgr.setMdiArea(&area);
        mgrEnv.emplace(mgr);
        mgrEnv->onStatusText = [](const QString &) {};
        mgrEnv->onOutputText = [this](const QString &t) { output << t; };
        // Cancel is returned at once, so a question cannot block the test on a dialog.
        mgrEnv->onQuestion = [](const QString &) { return EDocAnswer::Cancel; };
        mgrEnv->onFindHolder = [](const QString &) { return QString(); };
        QDir::setCurrent(dir.path());

        file = dir.filePath("notes.txt");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one\r\ntwo\r\nthree\r\nfour\r\n");
        f.close();
        const QString log = globalSettingsInstance()->diffLogPathOf(file);
        ASSERT_FALSE(log.isEmpty());
        // The last section is the whole text of 1.2. The diff "3a4 > four" leads from 1.1 to 1.2,
        // so going back to 1.1 drops "four" and leaves three lines.
        writeUtf16Le(log,
                     "# diffLog ver 0.3 charset=UTF16\r\n"
                     "\r\n# 2026/03/01 09:00:00 1.1\r\n3a4\r\n> four\r\n"
                     "\r\n# 2026/03/02 09:00:00 1.2\r\n"
                     "# latest\r\none\r\ntwo\r\nthree\r\nfour\r\n");
    }
    void TearDown() override { mgr.closeAll(false); }

    QTemporaryDir dir;
    QMdiArea area;
    // Members are destroyed in reverse order: mgrEnv before the manager it refers to, and the
    // manager before the area it was given.
    CDocManager mgr;
    std::optional<CDocManagerTestEnv> mgrEnv;
    QStringList output;
    QString file;
};

TEST_F(RestoreTest, OpensTheFileWithTheRevisionCurrentAtTheDate)
{
    ASSERT_TRUE(mgr.restoreGeneration(file, true, "2026/03/01 12:00:00"));
    CZnDoc *doc = mgr.findOpenDocument(file);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->engine()->text(), "one\r\ntwo\r\nthree\r\n");
    EXPECT_TRUE(doc->isModified());
    // The line names the stamp of the revision found, 09:00:00, not the 12:00:00 that was asked
    // for.
    EXPECT_EQ(output, QStringList{"2026/03/01 09:00:00 " + file + "\r\n"});
    // The file itself is untouched until the user saves.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n"));
}

TEST_F(RestoreTest, AnOpenDocumentTakesTheRevisionAndKeepsItsCode)
{
    CZnDoc *doc = mgr.openPath(file);
    ASSERT_TRUE(doc);
    const int code = doc->engine()->charCode();
    // The date equals the stamp of 1.1, so a revision counts as current from its own second on.
    ASSERT_TRUE(mgr.restoreGeneration(file, true, "2026/03/01 09:00:00"));
    EXPECT_EQ(mgr.findOpenDocument(file), doc);
    EXPECT_EQ(doc->engine()->text(), "one\r\ntwo\r\nthree\r\n");
    // The log is UTF-16, yet the document keeps the code it was opened with.
    EXPECT_EQ(doc->engine()->charCode(), code);
    EXPECT_EQ(doc->engine()->filePath(), file);
}

TEST_F(RestoreTest, NothingToRestore)
{
    // The newest revision is current at this date; a missing log; no document.
    EXPECT_FALSE(mgr.restoreGeneration(file, true, "2026/03/05 00:00:00"));
    EXPECT_FALSE(mgr.restoreGeneration(dir.filePath("other.txt"), true, "2026/03/01 00:00:00"));
    // With false the last argument is looked up as a tag instead of a date.
    EXPECT_FALSE(mgr.restoreGeneration(file, false, "no such tag"));
    EXPECT_EQ(mgr.findOpenDocument(file), nullptr);
    EXPECT_TRUE(output.isEmpty());
}

}  // namespace

int main(int argc, char **argv)
{
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
