// The release check's dialogs, offscreen.

#include "online/ui/updatedialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives the two dialogs without a user. Because exec() blocks, a zero-delay timer is queued
// first; it fires once the dialog's own event loop runs, reads and clicks the widgets, and ends
// with a click or reject() that closes the dialog. The result code and the dialog's fields are
// compared after exec() returns.
struct UpdateDialogs : ::testing::Test {
    static void SetUpTestSuite()
    {
        // Static because QApplication keeps a reference to argc and uses argv for as long as it
        // lives.
        static int argc = 1;
        static char arg0[] = "test_updatedialogs";
        static char *argv[] = {arg0, nullptr};
        static QApplication *a = new QApplication(argc, argv);
        (void)a;
    }
};

TEST_F(UpdateDialogs, AutoUpdateDialogShowsTheBuildAndSavesTheCheckAtOnce)
{
    CAutoUpdateDlg dlg;
    dlg.version = QStringLiteral("4.02.003");
    dlg.autoCheck = 1;
    QList<bool> saved;
    int pages = 0;
    dlg.autoCheckChanged = [&](bool on) { saved << on; };
    dlg.openDownloadPage = [&] { ++pages; };
    bool stillOpenAfterPage = false;
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.versionEdit()->text(), QStringLiteral("4.02.003"));
        EXPECT_TRUE(dlg.versionEdit()->isReadOnly());
        EXPECT_TRUE(dlg.autoCheckBox()->isChecked());
        // The box starts checked from autoCheck = 1, so the two clicks report false and then true,
        // in that order.
        dlg.autoCheckBox()->click();  // off
        dlg.autoCheckBox()->click();  // on again
        dlg.pageButton()->click();
        stillOpenAfterPage = dlg.isVisible();
        dlg.updateButton()->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(saved, (QList<bool>{false, true}));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(stillOpenAfterPage);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("自動更新"));
}

TEST_F(UpdateDialogs, BuildDialogReturnsTheEntry)
{
    CUPGradeDlg dlg;
    dlg.build = QStringLiteral("4.02.001");
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.buildEdit()->text(), QStringLiteral("4.02.001"));
        dlg.buildEdit()->setText(QStringLiteral("junk"));
        dlg.reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.build, QStringLiteral("4.02.001"));  // cancelled: unchanged

    // The same dialog object runs a second time, now starting from the build that the cancelled
    // run left in place.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.buildEdit()->setText(QStringLiteral("4.02.005"));
        dlg.findChildren<QPushButton *>().first()->click();  // OK
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.build, QStringLiteral("4.02.005"));
}

}  // namespace
