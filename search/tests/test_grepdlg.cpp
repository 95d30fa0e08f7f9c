// The grep dialog offscreen: the folder keys, the favourites, Enter in the
// folder list, and the progress dialog's stop keys.

#include "search/grep.h"
#include "search/ui/grepdlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Creates the one QApplication that widgets need before any of them is built, on the first call,
// and hands the same object to later callers. It is never deleted, so it lasts until the process
// ends.
QApplication *app()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does; locals
    // that end with the call would leave it dangling.
    static int argc = 1;
    static char arg0[] = "search_test_grepdlg";
    static char *argv[] = {arg0, nullptr};
    static QApplication *a = new QApplication(argc, argv);
    return a;
}

TEST(GrepDlg, FolderKeysFavouritesAndEnterInTheFolderList)
{
    app();
    QTemporaryDir tmp;
    // Resolves symbolic links in the temporary path, since the expected strings below are built
    // from root and compared exactly.
    const QString root = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    CGrepDlg dlg;
    dlg.folder = root + QStringLiteral("/a/b");
    dlg.dirHistory = {root, QStringLiteral("/")};
    dlg.initControls();
    dlg.show();
    QWidget *focus = dlg.patternBox();
    // The key goes to the pattern box, not the folder box, so the shortcut has to work from there
    // too: a/b becomes a.
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dlg.folderBox()->currentText(), root + QStringLiteral("/a"));
    EXPECT_EQ(dlg.dirList()->directory(), root + QStringLiteral("/a"));
    // the chain from "/" then the subfolders of the shown folder
    EXPECT_EQ(dlg.dirList()->entries().front(), QStringLiteral("00o/"));
    EXPECT_TRUE(dlg.dirList()->entries().back().endsWith(QStringLiteral("cb")));

    dlg.setDirText(QStringLiteral("/"));
    QTest::keyClick(dlg.folderBox(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dlg.folderBox()->currentText(), QStringLiteral("/"));  // the root has no parent

    // From "/", the second history entry, Ctrl+P has to bring back root, the first.
    QTest::keyClick(dlg.folderBox(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dlg.folderBox()->currentText(), root);

    dlg.setDirText(root + QStringLiteral("/a"));
    dlg.addCurrentToFavorites();
    // The second call adds a duplicate, which must change neither the stored list nor the box.
    dlg.addCurrentToFavorites();
    EXPECT_EQ(dlg.favoriteDirs, QStringList{root + QStringLiteral("/a")});
    EXPECT_EQ(dlg.favoriteBox()->count(), 1);

    // Enter in the folder list enters the selected folder; the dialog stays
    dlg.dirList()->setDirectory(root + QStringLiteral("/a"));
    dlg.dirList()->setFocus();
    // Subfolders come last in the list and a holds only b, so the last row is b.
    dlg.dirList()->setCurrentRow(int(dlg.dirList()->entries().size()) - 1);
    QTest::keyClick(dlg.dirList(), Qt::Key_Return);
    EXPECT_EQ(dlg.dirList()->directory(), root + QStringLiteral("/a/b"));
    EXPECT_EQ(dlg.folderBox()->currentText(), root + QStringLiteral("/a/b"));
    EXPECT_TRUE(dlg.isVisible());
    // 0 is also QDialog::Rejected, so only the visibility check above shows that Enter did not
    // close the dialog.
    EXPECT_EQ(dlg.result(), 0);

    // with a pattern, Enter in the pattern box confirms
    dlg.patternBox()->setEditText(QStringLiteral("needle"));
    dlg.patternBox()->setFocus();
    QTest::keyClick(dlg.patternBox()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.pattern, QStringLiteral("needle"));
    EXPECT_EQ(dlg.folder, root + QStringLiteral("/a/b"));
}

TEST(GrepDlg, VolumeTypeDigits)
{
    EXPECT_EQ(CDriveComboBox::typeDigit("ext4", QStringLiteral("/")), QStringLiteral("1"));
    EXPECT_EQ(CDriveComboBox::typeDigit("vfat", QStringLiteral("/media/usb")), QStringLiteral("0"));
    EXPECT_EQ(CDriveComboBox::typeDigit("nfs4", QStringLiteral("/net")), QStringLiteral("2"));
    EXPECT_EQ(CDriveComboBox::typeDigit("iso9660", QStringLiteral("/media/cd")), QStringLiteral("3"));
    EXPECT_EQ(CDriveComboBox::typeDigit("tmpfs", QStringLiteral("/tmp")), QStringLiteral("4"));
}

TEST(GrepDlg, ProgressDialogStopsTheRunAndStays)
{
    app();
    CGrepJob job;
    {
        // The inner scope destroys the dialog before job, so dialogGone can be read afterwards.
        CTermGrepDlg dlg(&job, nullptr);
        dlg.setPattern(QStringLiteral("needle"));
        // This path has 16 + 80 + 4 = 100 characters, so the label must shorten it to pass the
        // limit of 56.
        dlg.showFolder(QStringLiteral("/very/long/path/") + QString(80, QLatin1Char('x')) + QStringLiteral("/end"));
        EXPECT_LE(dlg.folderText().size(), 56);
        // A plain QDialog hides on Escape; this one must only request the abort and stay open.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(job.abortRequested);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(job.dialogGone);
    }
    EXPECT_TRUE(job.dialogGone);
}

}  // namespace
