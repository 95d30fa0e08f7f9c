// Generation backups from the editor: the revision list of a log (rows,
// keys, deleting), comparing with, opening and restoring a revision, the
// ex commands and the history listing.
#include "edit/viengine.h"
#include "engine/editengine.h"
#include "search/difflog.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_tools.h"
#include "settings/globalsettings.h"
#include "textwin/ui/childframe.h"
#include "compare/ui/difflogcmds.h"
#include "edit/ui/difflogdlg.h"
#include "textwin/ui/viewvihost.h"
#include "document/zndoc.h"
#include "document/docui.h"
#include "view/ui/znview.h"

#include "apptestutil.h"
#include "dochooksspy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <deque>

namespace {

// Each test reaches the application through this one function, so its name and window size are
// given in a single place.
CZnApp *app()
{
    return testApp("shell_test_difflogui", 1000, 700);
}

// A scripted user: ask() takes its replies from the front of answers, while questions and messages
// keep what was shown, in order, for the tests to compare.
class CAnsweringUi : public IDocUi {
public:
    EDocAnswer ask(const QString &t) override
    {
        // The question is recorded before the queue is looked at, so one that got no prepared
        // answer can still be checked.
        questions << t;
        // An empty queue answers Cancel. A question nobody expected therefore does not block the
        // test, and the action that asked does not go ahead.
        if (answers.empty())
            return EDocAnswer::Cancel;
        const EDocAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const QString &t) override { messages << t; }
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
    QStringList messages, questions;
    std::deque<EDocAnswer> answers;
};

// A fixed time lets rows, titles and listings be compared as literal text. threeRevisions adds a
// minute per revision: 07:08:09, 07:09:09 and 07:10:09.
const QDateTime kTime(QDate(2024, 5, 6), QTime(7, 8, 9));

class DiffLogUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The interface in place is remembered before it is replaced, because TearDown has to put
        // it back before the fixture and its ui member are gone.
        previousUi = &docUi();
        setDocUi(&ui);
        outputSpy.emplace(output);
        // The commands of a pane find the log through these settings, while the tests use the path
        // in log. Both have to lead to logs/a.txt.difflog.
        globalSettingsInstance()->enums[GE::diffLogDir] = 0;
        globalSettingsInstance()->strings[GS::diffLogExt] = QStringLiteral("difflog");
        QDir(testAppDir()->path()).mkpath(QStringLiteral("logs"));
        doc = testAppDir()->filePath(QStringLiteral("logs/a.txt"));
        log = doc + QStringLiteral(".difflog");
        // Every test uses the same two paths. A log left by the test before would put its
        // revisions in front of the new ones and shift rows and numbers.
        QFile::remove(log);
        QFile::remove(doc);
    }
    void TearDown() override
    {
        // The documents are closed first, while the scripted interface and the output spy are
        // still there to take whatever closing them calls.
        CDocManager::instance()->closeAll(false);
        outputSpy.reset();
        setDocUi(previousUi);
    }
    // Revisions 1.1 "a", 1.2 "a b" (with a comment), 1.3 "a b c"; the file
    // holds the newest.
    void threeRevisions()
    {
        // Each text adds one line to the one before, so the revision an engine holds can be told
        // from its text alone.
        const char *texts[] = {"a\n", "a\nb\n", "a\nb\nc\n"};
        for (int i = 0; i < 3; ++i) {
            const QString t = QString::fromLatin1(texts[i]);
            CEditEngine e(t.constData(), int(t.size()));
            ASSERT_TRUE(writeDiffLog(e,
                                     log,
                                     1,
                                     e.lineCount(),
                                     doc,
                                     kTime.addSecs(60 * i),
                                     i == 1 ? QStringLiteral("second") : QString(),
                                     QString()));
        }
        writeTestAppFile(QStringLiteral("logs/a.txt"), "a\nb\nc\n");
    }
    CViewPane *openDoc()
    {
        CZnDoc *d = CDocManager::instance()->openPath(doc);
        // ASSERT cannot be used in a function that returns a value. The failure is noted here,
        // null is returned, and the callers stop on it with their own ASSERT.
        EXPECT_TRUE(d);
        return d ? CDocManager::instance()->framesOf(d).front()->viewAt(0, 0) : nullptr;
    }
    static QStringList rows(CDiffLogDlg &d)
    {
        QStringList r;
        for (int i = 0; i < d.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *it = d.list()->topLevelItem(i);
            // The columns are time, number and comment. A revision without a comment ends in a
            // bare '|', as in "2024/05/06 07:10:09|1.3|".
            r << it->text(0) + u'|' + it->text(1) + u'|' + it->text(2);
        }
        return r;
    }
    static int selectedRow(CDiffLogDlg &d)
    {
        QTreeWidgetItem *it = d.list()->currentItem();
        // An item can be current without being selected. Both are asked for, so -1 also covers a
        // list that merely has a current item.
        return it && it->isSelected() ? d.list()->indexOfTopLevelItem(it) : -1;
    }
    // The keys go to the list widget and not to the dialog, as they do when the list has the
    // focus.
    static void key(CDiffLogDlg &d, Qt::Key k) { QTest::keyClick(d.list(), k); }

    CAnsweringUi ui;
    // Borrowed, not owned: it is only kept to be handed back to setDocUi.
    IDocUi *previousUi = nullptr;
    // The output window as the documents write to it.
    struct SOutputSpy final : CDocAppHooksSpy {
        QString &output;
        explicit SOutputSpy(QString &out) : output(out) {}
        void appendOutput(const QString &t) override { output += t; }
    };
    // Optional so that its life ends in TearDown. output is declared after it and thus destroyed
    // earlier, and the spy holds a reference to that string.
    std::optional<SOutputSpy> outputSpy;
    QString output, doc, log;
};

TEST_F(DiffLogUi, RevisionListRowsKeysAndDeleting)
{
    threeRevisions();
    CDiffLogDlg dlg(log);
    // exec() blocks until the dialog closes, so the checks sit in the second function, which gets
    // the dialog while it is open.
    withDialog<CDiffLogDlg>(
        [&] { dlg.exec(); },
        [&](CDiffLogDlg &d) {
            // The list shows the newest revision first. readLogRevisions below gives the opposite
            // order, with 1.1 at index 0.
            EXPECT_EQ(rows(d),
                      (QStringList{
                          "2024/05/06 07:10:09|1.3|", "2024/05/06 07:09:09|1.2|second", "2024/05/06 07:08:09|1.1|"}));
            // Nothing selected: Delete says so; Up takes the last row, Down the first.
            key(d, Qt::Key_Delete);
            EXPECT_EQ(ui.messages.value(0),
                      QStringLiteral("削除対象を選択してから Delete または x を押してください。"));
            key(d, Qt::Key_K);
            EXPECT_EQ(selectedRow(d), 2);
            key(d, Qt::Key_Up);
            EXPECT_EQ(selectedRow(d), 1);
            key(d, Qt::Key_J);
            // J has already gone from row 1 to row 2, the last one, so Down has to stay there and
            // not wrap round to the top.
            key(d, Qt::Key_Down);
            EXPECT_EQ(selectedRow(d), 2);
            // The newest cannot go.
            key(d, Qt::Key_K);
            // Two steps up from row 2 reach row 0, which is revision 1.3.
            key(d, Qt::Key_K);
            key(d, Qt::Key_X);
            EXPECT_EQ(ui.messages.value(1), QStringLiteral("最新差分ログ項目は削除できません。"));
            // The middle one goes after Yes; No keeps it.
            key(d, Qt::Key_J);
            // No answer is queued here, so the question gets Cancel and the row stays.
            key(d, Qt::Key_X);
            EXPECT_EQ(d.list()->topLevelItemCount(), 3);
            ui.answers = {EDocAnswer::Yes};
            key(d, Qt::Key_X);
            // Index 1 is the second question. Index 0 was the cancelled one, which also shows that
            // the newest revision was refused without asking.
            EXPECT_EQ(ui.questions.value(1),
                      QStringLiteral("'2024/05/06 07:09:09' の差分ログを削除します。\r\nよろしいですか？"));
            EXPECT_EQ(d.list()->topLevelItemCount(), 2);
        });
    // The log keeps the other two revisions, each rebuildable.
    std::vector<SDiffLogHeader> revs;
    ASSERT_EQ(readLogRevisions(log, revs), EDiffLogState::Ok);
    ASSERT_EQ(revs.size(), 2u);
    // The remaining revisions keep their numbers; deleting 1.2 does not renumber them.
    EXPECT_EQ(revs[0].number, QStringLiteral("1.1"));
    CEditEngine e;
    // Revision 1.1 has to come out whole although 1.2, which stood between it and the newest, is
    // gone.
    ASSERT_TRUE(loadRevisionText(e, log, QString(), QStringLiteral("1.1")));
    EXPECT_EQ(e.text(), QStringLiteral("a\n"));

    // Deleting the oldest row.
    CDiffLogDlg again(log);
    withDialog<CDiffLogDlg>([&] { again.exec(); },
                            [&](CDiffLogDlg &d) {
                                // With nothing selected K takes the last row, here revision 1.1.
                                key(d, Qt::Key_K);
                                ui.answers = {EDocAnswer::Yes};
                                key(d, Qt::Key_Delete);
                                EXPECT_EQ(rows(d), QStringList{"2024/05/06 07:10:09|1.3|"});
                            });
    ASSERT_EQ(readLogRevisions(log, revs), EDiffLogState::Ok);
    EXPECT_EQ(revs.size(), 1u);
}

TEST_F(DiffLogUi, DamagedAndOldLogsListNothing)
{
    // The first text has no log header at all. The second has one of an older version, which gets
    // a message of its own.
    const struct {
        QString text;
        const char *message;
    } cases[] = {
        {QStringLiteral("not a log\r\n"), "バックアップファイル内容が不正です。"},
        {QStringLiteral("# diffLog ver 0.2 charset=UTF16\r\n# 2024/05/06 07:08:09\r\n# latest\r\na\n"),
         "バックアップファイルが古い形式です。\r\nファイルを修正・保存し、バックアップファイルを更新してください。"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeDiffLogText(log, c.text));
        // Cleared before the dialog is constructed, so a message given during construction counts
        // as well as one given in exec().
        ui.messages.clear();
        CDiffLogDlg dlg(log);
        withDialog<CDiffLogDlg>([&] { dlg.exec(); },
                                [&](CDiffLogDlg &d) { EXPECT_EQ(d.list()->topLevelItemCount(), 0); });
        // The whole list is compared, so a second message would fail the test too.
        EXPECT_EQ(ui.messages, QStringList{QString::fromUtf8(c.message)});
    }
    // A missing log: an empty list and no message.
    QFile::remove(log);
    ui.messages.clear();
    CDiffLogDlg dlg(log);
    withDialog<CDiffLogDlg>([&] { dlg.exec(); }, [&](CDiffLogDlg &d) { EXPECT_EQ(d.list()->topLevelItemCount(), 0); });
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DiffLogUi, DiffOpenAndGetFromTheList)
{
    threeRevisions();
    CViewPane *pane = openDoc();
    ASSERT_TRUE(pane);
    // Opens the revision list through the pane's command, selects a row and clicks a button. Rows
    // count from the newest: 1 is revision 1.2 and 2 is revision 1.1.
    auto choose = [&](int row, int button) {
        withDialog<CDiffLogDlg>([&] { pane->onCommand(ID_BACKUP_MANAGE); },
                                [&](CDiffLogDlg &d) {
                                    d.list()->setCurrentItem(d.list()->topLevelItem(row));
                                    qobject_cast<QPushButton *>(d.button(button))->click();
                                });
    };
    // Diff: revision 1.1 in a temporary document, compared with this one.
    choose(2, CDiffLogDlg::IdDiff);
    CZnDoc *revision = pane->document()->compareDoc;
    ASSERT_TRUE(revision);
    EXPECT_TRUE(revision->isTemporary);
    // Filling the temporary document with the revision's text must not count as an edit.
    EXPECT_FALSE(revision->isModified());
    EXPECT_EQ(revision->title(), QStringLiteral("2024/05/06 07:08:09 a.txt"));
    EXPECT_EQ(revision->engine()->text(), QStringLiteral("a\n"));
    EXPECT_EQ(pane->document()->engine()->getLineDiffMark(2), 2);

    // Get: a modified document asks first; Cancel keeps everything.
    pane->onCommand(ID_COMPARE_CLEAR);
    // Only the flag is set. The text stays at its three lines, so the check after Cancel can
    // compare it with the file's content.
    pane->document()->setModifiedFlag(true);
    ui.answers = {EDocAnswer::Cancel};
    choose(1, CDiffLogDlg::IdGet);
    // This is the first question of the test: Diff, used on the unmodified document, asked
    // nothing.
    EXPECT_EQ(ui.questions.value(0), QStringLiteral("ドキュメントが修正されています。\r\n現在の状態を保存しますか？"));
    EXPECT_EQ(pane->document()->engine()->text(), QStringLiteral("a\nb\nc\n"));
    // No: the text becomes revision 1.2, modified, and one undo brings it back.
    ui.answers = {EDocAnswer::No};
    choose(1, CDiffLogDlg::IdGet);
    EXPECT_EQ(pane->document()->engine()->text(), QStringLiteral("a\nb\n"));
    EXPECT_TRUE(pane->document()->isModified());
    pane->onCommand(ID_EDIT_UNDO);
    EXPECT_EQ(pane->document()->engine()->text(), QStringLiteral("a\nb\nc\n"));
}

TEST_F(DiffLogUi, ExCommandsAndTheHistory)
{
    threeRevisions();
    CViewPane *pane = openDoc();
    ASSERT_TRUE(pane && pane->viHost());
    CViEngine *vi = app()->viEngine();
    ASSERT_TRUE(vi);
    // The ex commands are given to the one engine of the application, not to a pane, so this
    // pane's host is made the active one first.
    pane->viHost()->activate();
    vi->executeExCommand(QStringLiteral("dlg 1.1"));
    // The answer queue is empty, and a question would have been cancelled. The changed text thus
    // shows that an unmodified document is replaced without asking.
    EXPECT_EQ(pane->document()->engine()->text(), QStringLiteral("a\n"));
    // A comment saves the document with it as a new revision.
    vi->executeExCommand(QStringLiteral("dlc back to one line"));
    std::vector<SDiffLogHeader> revs;
    ASSERT_EQ(readLogRevisions(log, revs), EDiffLogState::Ok);
    ASSERT_EQ(revs.size(), 4u);
    // The revisions are read oldest first, so the one just saved is at the back.
    EXPECT_EQ(revs.back().comment, QStringLiteral("back to one line"));
    EXPECT_FALSE(pane->document()->isModified());

    // The history of the logs of a folder over the last days.
    const QString text =
        diffLogHistoryText(QFileInfo(log).absolutePath(), QStringLiteral("difflog"), QDate(2024, 5, 7), 2);
    // Two days ending on 7 May take in 6 May. The revision saved by dlc is missing because its own
    // time lies outside that period.
    EXPECT_EQ(text,
              QStringLiteral("\r\ndiffloghistory\n\n"
                             "1.1     2024/05/06 07:08:09 a.txt\n"
                             "1.2     2024/05/06 07:09:09 a.txt\tsecond\n"
                             "1.3     2024/05/06 07:10:09 a.txt\n"));
    // One day is 7 May alone, on which nothing was logged, and only the heading remains.
    EXPECT_EQ(diffLogHistoryText(QFileInfo(log).absolutePath(), QStringLiteral("difflog"), QDate(2024, 5, 7), 1),
              QStringLiteral("\r\ndiffloghistory\n\n"));
}

TEST_F(DiffLogUi, PeriodAndTagDialogs)
{
    CDiffLogHistDlg period;
    // The fields carry the dates both ways: they fill the date editors when the dialog opens and
    // hold the chosen dates after it was accepted.
    period.from = QDate(2024, 5, 1);
    period.to = QDate(2024, 5, 6);
    withDialog<CDiffLogHistDlg>([&] { period.exec(); },
                                [](CDiffLogHistDlg &d) {
                                    EXPECT_EQ(d.dateEdit(CDiffLogHistDlg::IdFrom)->date(), QDate(2024, 5, 1));
                                    // Only the editor is changed here; the check of period.to
                                    // after exec() shows that accept() brought the date back into
                                    // the field.
                                    d.dateEdit(CDiffLogHistDlg::IdTo)->setDate(QDate(2024, 5, 9));
                                    d.accept();
                                });
    EXPECT_EQ(period.to, QDate(2024, 5, 9));
    CDiffLogTagDlg tag;
    withDialog<CDiffLogTagDlg>([&] { tag.exec(); },
                               [](CDiffLogTagDlg &d) {
                                   EXPECT_TRUE(d.tagEdit()->text().isEmpty());
                                   d.tagEdit()->setText(QStringLiteral("release"));
                                   d.accept();
                               });
    EXPECT_EQ(tag.tag, QStringLiteral("release"));
}

}  // namespace
