// The Save As and Open dialogs: the rules between their controls, what they
// hand back, the directory lists, and a Save As through the document that
// writes the chosen code and newlines.
#include "engine/editengine.h"
#include "settings/cmdids_file.h"
#include "settings/globalsettings.h"
#include "document/zndoc.h"
#include "shell/ui/opendoc.h"
#include "frame/ui/zfiledialog.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

CZnApp *app()
{
    return testApp("shell_test_filedialogs_app", 800, 500);
}

class FileDialogs : public ::testing::Test {
protected:
    // Widgets need a running application, so it is fetched before a test builds its first dialog.
    void SetUp() override { app(); }
    // The document manager is shared by the tests, so documents a test opened are closed before
    // the next one starts.
    void TearDown() override { CDocManager::instance()->closeAll(false); }
};

// True only when all the radios are enabled; one greyed radio is enough for false.
bool radiosEnabled(const CZFileDialog &d)
{
    for (QAbstractButton *b : d.newlineGroup()->buttons())
        if (!b->isEnabled())
            return false;
    return true;
}

TEST_F(FileDialogs, BomFollowsTheCodeAndKeepsItsMark)
{
    CZFileDialog d(false, QString(), QString(), QString());
    // The dialog is driven through its public fields: they are set first, initControls() copies
    // them into the controls, and readControls() copies the controls back.
    d.codeIndex = 5;
    d.bom = true;
    d.initControls();
    EXPECT_TRUE(d.bomCheck()->isEnabled());
    // The steps alternate between codes with and without a byte order mark, so each one has to
    // flip the enabled state set by the step before.
    const struct {
        const char *code;
        bool bomEnabled;
    } steps[] = {{"JIS", false}, {"UTF-16 Little Endian", true}, {"SJIS", false}, {"UTF-8", true}, {"EUC", false}};
    for (const auto &s : steps) {
        d.codeList()->setCurrentText(QString::fromLatin1(s.code));
        EXPECT_EQ(d.bomCheck()->isEnabled(), s.bomEnabled) << s.code;
        EXPECT_TRUE(d.bomCheck()->isChecked()) << s.code << ": the check mark stays";
    }
    d.readControls();
    // The last step chose EUC, which is entry 1 of the list. The mark is still handed back as true
    // although its box is greyed for that code.
    EXPECT_EQ(d.codeIndex, 1);
    EXPECT_TRUE(d.bom);
}

TEST_F(FileDialogs, NewlineRadiosWaitForTheChangeBox)
{
    const struct {
        int index;    // newline index given
        int radio;    // radio checked at the start
        bool change;  // "改行ｺｰﾄﾞ変更" given
        bool buffer;  // "ﾊﾞｯﾌｧも変更" given
    } cases[] = {
        {0, 0, false, false},
        {2, 2, false, true},
        {1, 1, true, false},
        {7, 0, false, false},  // out of range: the first radio
    };
    for (const auto &c : cases) {
        // Each case gets its own dialog, so no control state carries over from the case before.
        CZFileDialog d(false, QString(), QString(), QString());
        d.newlineIndex = c.index;
        d.changeNewline = c.change;
        d.updateNewlineInBuffer = c.buffer;
        d.initControls();
        EXPECT_EQ(d.newlineGroup()->checkedId(), c.radio) << c.index;
        EXPECT_EQ(radiosEnabled(d), c.change) << c.index;
        EXPECT_EQ(d.bufferCheck()->isEnabled(), c.change) << c.index;
        EXPECT_EQ(d.bufferCheck()->isChecked(), c.buffer) << c.index;
        // Greyed or not, the chosen index is handed back.
        d.readControls();
        // The radio is compared, not the index given: 7 selects radio 0 and comes back as 0, so an
        // index out of range is not preserved.
        EXPECT_EQ(d.newlineIndex, c.radio) << c.index;
        EXPECT_EQ(d.changeNewline, c.change) << c.index;
    }
    // Clicking the change box enables the radios and the buffer box, and
    // clicking it again greys them.
    CZFileDialog d(false, QString(), QString(), QString());
    d.initControls();
    d.changeNewlineCheck()->click();
    EXPECT_TRUE(radiosEnabled(d));
    EXPECT_TRUE(d.bufferCheck()->isEnabled());
    // The field follows the click at once; readControls() has not been called here.
    EXPECT_TRUE(d.changeNewline);
    d.changeNewlineCheck()->click();
    EXPECT_FALSE(radiosEnabled(d));
    EXPECT_FALSE(d.bufferCheck()->isEnabled());
    EXPECT_FALSE(d.changeNewline);
}

TEST_F(FileDialogs, ClosingReadsTheControlsAlsoOnCancel)
{
    CZFileDialog d(false, QString(), QString(), QString());
    d.codeIndex = 0;
    d.backupComment = QStringLiteral("前回");
    // exec() blocks until the dialog is closed, so the controls are changed in the second
    // callback, which must end the dialog itself with reject().
    withDialog<CZFileDialog>([&] { EXPECT_EQ(d.exec(), QDialog::Rejected); },
                             [](CZFileDialog &shown) {
                                 EXPECT_EQ(shown.commentEdit()->text(), QStringLiteral("前回"));
                                 shown.codeList()->setCurrentIndex(5);
                                 shown.bomCheck()->setChecked(true);
                                 // The change box is ticked before a radio is clicked, because
                                 // click() does nothing on a disabled button.
                                 shown.changeNewlineCheck()->setChecked(true);
                                 shown.newlineGroup()->button(1)->click();
                                 shown.bufferCheck()->setChecked(true);
                                 shown.commentEdit()->setText(QStringLiteral("版 2"));
                                 shown.reject();
                             });
    // The fields hold the new values even though the dialog was rejected. A caller has to go by
    // the result of exec() and cannot tell a cancel from unchanged fields.
    EXPECT_EQ(d.codeIndex, 5);
    EXPECT_TRUE(d.bom);
    EXPECT_TRUE(d.changeNewline);
    EXPECT_EQ(d.newlineIndex, 1);
    EXPECT_TRUE(d.updateNewlineInBuffer);
    EXPECT_EQ(d.backupComment, QStringLiteral("版 2"));
}

TEST_F(FileDialogs, PickingADirectoryKeepsTheTypedName)
{
    QTemporaryDir a, b;
    // The two lists differ in order and length: entry 0 is the first folder in the recent list but
    // the second one in the favourites. A handler reading the wrong list would land in the wrong
    // folder.
    const QStringList recent{a.path(), b.path()};
    const QStringList favourite{b.path()};
    CZFileDialog save(false, QString(), QString(), QString(), nullptr, recent, favourite);
    CFileOpenDlg open(QStringLiteral("ファイルを開く"), QString(), nullptr, recent, favourite);
    const struct {
        QFileDialog *dlg;
        QComboBox *list;
        int entry;
        QString dir;
    } cases[] = {
        {&save, save.recentList(), 1, b.path()},
        {&save, save.favouriteList(), 0, b.path()},
        {&save, save.recentList(), 0, a.path()},
        {&open, open.recentList(), 1, b.path()},
        {&open, open.favouriteList(), 0, b.path()},
    };
    // The lists hold the entries in order, nothing chosen.
    for (QComboBox *list : {save.recentList(), open.recentList()}) {
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), a.path());
        EXPECT_EQ(list->itemText(1), b.path());
    }
    save.show();
    open.show();
    for (const auto &c : cases) {
        // Starts each case from a neutral folder. The first two cases both lead to the second
        // folder, so without this step the second would pass even if nothing happened.
        c.dlg->setDirectory(QDir::tempPath());
        // This is the object name of the name field in Qt's own file dialog. A native platform
        // dialog has no such child, and the check below would then stop the test.
        QLineEdit *name = c.dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(QStringLiteral("typed name.txt"));
        // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so
        // the signal is sent by hand.
        Q_EMIT c.list->activated(c.entry);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(c.dlg->directory()).canonicalPath(), QDir(c.dir).canonicalPath());
        EXPECT_EQ(name->text(), QStringLiteral("typed name.txt"));
    }
}

TEST_F(FileDialogs, OpenDialogHandsBackBinaryMode)
{
    for (bool check : {true, false}) {
        CFileOpenDlg d(QStringLiteral("ファイルを開く"), QString());
        // Starts from the opposite of the wanted value, so the final check can pass only if the
        // box was really read back. It is read on reject() too.
        d.binaryMode = !check;
        withDialog<CFileOpenDlg>([&] { d.exec(); },
                                 [&](CFileOpenDlg &shown) {
                                     EXPECT_EQ(shown.binaryCheck()->isChecked(), !check);
                                     shown.binaryCheck()->setChecked(check);
                                     shown.reject();
                                 });
        EXPECT_EQ(d.binaryMode, check);
    }
}

// Save As through the document: the dialog starts from the document's code
// and newlines, and the file gets the ones chosen; "ﾊﾞｯﾌｧも変更" goes to the
// global setting.
TEST_F(FileDialogs, SaveAsWritesTheChosenCodeAndNewlines)
{
    const QString src = writeTestAppFile(QStringLiteral("sjis.txt"), QByteArray("\x93\xfa\x96\x7b\r\nx\r\n"));
    CZnDoc *doc = CDocManager::instance()->openPath(src);
    ASSERT_TRUE(doc);
    // Sets the code explicitly, so the entry the dialog starts from does not depend on what
    // opening the file chose.
    doc->engine()->setCharCode(1);  // SJIS
    const QString out = testAppDir()->filePath(QStringLiteral("euc.txt"));
    CGlobalSettings *gs = globalSettingsInstance();
    ASSERT_TRUE(gs);
    // Starts from false, so that the true seen after saving must come from the dialog.
    gs->bools[GB::updateNewlineInBuffer] = false;
    withDialog<CZFileDialog>([&] { ASSERT_TRUE(app()->mainFrame()->dispatcher().dispatch(ID_FILE_SAVE_AS)); },
                             [&](CZFileDialog &d) {
                                 // The engine counts codes from 1 and the list from 0: code 1
                                 // shows as entry 0, and EUC, entry 1, ends up as code 2 in the
                                 // engine.
                                 EXPECT_EQ(d.codeList()->currentIndex(), 0);
                                 EXPECT_EQ(d.newlineGroup()->checkedId(), 0);
                                 EXPECT_FALSE(d.changeNewlineCheck()->isChecked());
                                 EXPECT_FALSE(radiosEnabled(d));
                                 d.codeList()->setCurrentText(QStringLiteral("EUC"));
                                 d.changeNewlineCheck()->click();
                                 d.newlineGroup()->button(1)->click();
                                 d.bufferCheck()->setChecked(true);
                                 d.selectFile(out);
                                 // QFileDialog makes accept() protected while QDialog has it
                                 // public. The call is virtual, so the file dialog's own version
                                 // still runs.
                                 static_cast<QDialog &>(d).accept();
                             });
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << out.toStdString();
    // Both CR LF pairs of the source come out as a bare LF, and the characters before the first
    // one are written in the new code.
    EXPECT_EQ(f.readAll(), QByteArray("\xc6\xfc\xcb\xdc\nx\n"));
    // The open document moves over to the new file: path, code and newline kind all follow the
    // choice.
    EXPECT_EQ(doc->filePath(), out);
    EXPECT_EQ(doc->engine()->charCode(), 2);
    EXPECT_EQ(doc->engine()->newlineCode(), 1);
    EXPECT_TRUE(gs->bools[GB::updateNewlineInBuffer]);
    // The settings object outlives this test, so the flag is put back.
    gs->bools[GB::updateNewlineInBuffer] = false;
}

}  // namespace
