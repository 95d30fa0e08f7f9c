// The project view's commands on backups, restores, the project file as text
// and member documents closing; the restore and define dialogs.

#include "settings/cmdids_tools.h"
#include "settings/cmdids_views.h"
#include "settings/ppeval.h"
#include "views/projectdoc.h"
#include "outline/ui/completiondlg.h"
#include "views/ui/definedlg.h"
#include "views/ui/projectdialogs.h"
#include "views/ui/projectview.h"
#include "view/ui/itemviewlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimeEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Never destroyed: key events leave input devices that must not outlive it.
QApplication *app()
{
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The application around a project view, as far as a test fills it in:
// each call goes to the function set (unset: the interface's default).
struct SFakeEnv : IProjectViewEnv {
    std::function<bool(QString &)> onAskBackupTag;
    std::function<bool(QDate &, QDate &)> onAskHistoryRange;
    std::function<bool(bool &, QString &)> onAskRestorePoint;
    std::function<bool(const QString &, bool, const QString &)> onRestoreGeneration;
    std::function<bool(const QString &)> onConfirm;
    std::function<int(const QString &)> onAskYesNoCancel;
    std::function<void(const QString &)> onOpenAsText;
    std::function<EViMode()> onViMode;
    std::function<void(QChar, bool)> onPassToVi;
    std::function<void(QChar, bool)> onJumpToMark;
    std::function<void(QChar)> onOpenMarkedItem;
    std::function<void()> onCompleteCommandLine;
    std::function<void()> onFocusOutlineBar;

    bool askBackupTag(QString &tag) override { return onAskBackupTag && onAskBackupTag(tag); }
    bool askHistoryRange(QDate &from, QDate &to) override { return onAskHistoryRange && onAskHistoryRange(from, to); }
    bool askRestorePoint(QWidget *parent, bool &byDate, QString &point) override
    {
        return onAskRestorePoint ? onAskRestorePoint(byDate, point)
                                 : IProjectViewEnv::askRestorePoint(parent, byDate, point);
    }
    bool restoreGeneration(const QString &path, bool byDate, const QString &point) override
    {
        return onRestoreGeneration && onRestoreGeneration(path, byDate, point);
    }
    bool confirm(const QString &text) override { return onConfirm && onConfirm(text); }
    int askYesNoCancel(const QString &text) override { return onAskYesNoCancel ? onAskYesNoCancel(text) : 0; }
    void openAsText(const QString &path) override
    {
        if (onOpenAsText)
            onOpenAsText(path);
    }
    EViMode viMode() const override { return onViMode ? onViMode() : EViMode::Insert; }
    void passToVi(QChar c, bool reset) override
    {
        if (onPassToVi)
            onPassToVi(c, reset);
    }
    void jumpToMark(QChar letter, bool lineOnly) override
    {
        if (onJumpToMark)
            onJumpToMark(letter, lineOnly);
    }
    void openMarkedItem(QChar letter) override
    {
        if (onOpenMarkedItem)
            onOpenMarkedItem(letter);
    }
    void completeCommandLine() override
    {
        if (onCompleteCommandLine)
            onCompleteCommandLine();
    }
    void focusOutlineBar() override
    {
        if (onFocusOutlineBar)
            onFocusOutlineBar();
    }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A project in a temporary folder with two files and a folder as members;
// backup logs go to "logs/" and the output is collected.
struct SProjectFixture {
    QTemporaryDir dir;
    CProjectDoc doc;
    std::unique_ptr<CProjectView> view;
    SFakeEnv *env = nullptr;
    QString output;
    // Backup logs in "logs/", the output into `output`.
    struct SLogsAndOutput final : IProjectDocEnv {
        SProjectFixture &f;
        explicit SLogsAndOutput(SProjectFixture &fixture) : f(fixture) {}
        QString diffLogPathFor(const QString &p) override
        {
            return f.path(QStringLiteral("logs/") + QFileInfo(p).fileName() + QStringLiteral(".difflog"));
        }
        void appendOutput(const QString &text) override { f.output += text; }
    };
    SProjectFixture()
    {
        app();
        doc.setPathName(path(QStringLiteral("p.prj")));
        writeFile(path(QStringLiteral("a.c")), "int a;\n");
        writeFile(path(QStringLiteral("src/b.h")), "int b;\n");
        QDir().mkpath(path(QStringLiteral("folder")));
        for (const char *name : {"a.c", "src/b.h", "folder"})
            doc.addMember(path(QString::fromLatin1(name)));
        doc.setModified(false);
        doc.setEnv(std::make_unique<SLogsAndOutput>(*this));
        QDir().mkpath(path(QStringLiteral("logs")));
        view = std::make_unique<CProjectView>(&doc);
        auto fake = std::make_unique<SFakeEnv>();
        env = fake.get();
        view->env = std::move(fake);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    bool run(int id) { return view->commandMap().dispatch(id); }
};

}  // namespace

// A backup stores one revision per member file (folders passed over), names
// each log and counts them; a tagged backup carries its tag and a cancelled
// tag dialog stores nothing.
TEST(ProjectCommands, BackupsOfEveryMember)
{
    SProjectFixture f;
    ASSERT_TRUE(f.run(ID_BACKUP_MEMBER_FILES));
    const QString logA = f.path(QStringLiteral("logs/a.c.difflog"));
    const QString logB = f.path(QStringLiteral("logs/b.h.difflog"));
    EXPECT_EQ(f.output,
              QStringLiteral("updated ") + logA + QStringLiteral("\r\nupdated ") + logB
                  + QStringLiteral("\r\nupdated 2 backup file(s).\r\n"));
    EXPECT_FALSE(QFileInfo::exists(f.path(QStringLiteral("logs/folder.difflog"))));

    // An unchanged file gives no new revision.
    f.output.clear();
    f.run(ID_BACKUP_MEMBER_FILES);
    EXPECT_EQ(f.output, QStringLiteral("updated 0 backup file(s).\r\n"));

    f.output.clear();
    f.env->onAskBackupTag = [](QString &) { return false; };
    f.run(ID_PROJECT_BACKUP_TAG);
    EXPECT_TRUE(f.output.isEmpty());

    f.env->onAskBackupTag = [](QString &tag) {
        tag = QStringLiteral("release-1");
        return true;
    };
    f.run(ID_PROJECT_BACKUP_TAG);
    EXPECT_TRUE(f.output.endsWith(QStringLiteral("updated 2 backup file(s).\r\n"))) << f.output.toStdString();
    const QString log = QString::fromUtf16(reinterpret_cast<const char16_t *>(readFile(logA).constData() + 2),
                                           (readFile(logA).size() - 2) / 2);
    EXPECT_TRUE(log.contains(QStringLiteral("release-1"))) << log.toStdString();
}

// The history lists the revisions of the chosen days under the members'
// relative names, sorted by date; other days and cancelled dialogs give
// nothing.
TEST(ProjectCommands, BackupHistoryOverTheChosenDays)
{
    SProjectFixture f;
    f.doc.backupMembers();
    f.output.clear();
    const QDate today = QDate::currentDate();
    f.env->onAskHistoryRange = [&](QDate &from, QDate &to) {
        EXPECT_EQ(to, today);
        EXPECT_LT(from, to);
        return true;
    };
    f.run(ID_BACKUP_HISTORY);
    ASSERT_TRUE(f.output.startsWith(QStringLiteral("\r\ndiffloghistory\n\n"))) << f.output.toStdString();
    const QStringList rows = f.output.mid(18).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << f.output.toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" a.c")) || rows[1].endsWith(QStringLiteral(" a.c")));
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" src/b.h")) || rows[1].endsWith(QStringLiteral(" src/b.h")));
    EXPECT_LE(rows[0].mid(8), rows[1].mid(8));

    f.output.clear();
    f.env->onAskHistoryRange = [&](QDate &from, QDate &to) {
        from = to = today.addDays(-30);
        return true;
    };
    f.run(ID_BACKUP_HISTORY);
    EXPECT_EQ(f.output, QStringLiteral("\r\ndiffloghistory\n\n"));
    f.output.clear();
    f.env->onAskHistoryRange = [](QDate &, QDate &) { return false; };
    f.run(ID_BACKUP_HISTORY);
    EXPECT_TRUE(f.output.isEmpty());
}

// Restoring goes over the member files with the chosen point; the count or
// "no files restored." ends the output. A member outside the project folder
// is named first and nothing is written when the user says no.
TEST(ProjectCommands, RestoreEveryMemberFile)
{
    struct SCase {
        const char *name;
        bool byDate;
        const char *point;
        bool restores;
        const char *output;
    };
    const SCase cases[] = {
        {"by date", true, "2026/03/01 00:00:00", true, "2 files restored.\r\n"},
        {"by tag", false, "release-1", true, "2 files restored.\r\n"},
        {"nothing to restore", true, "2026/03/01 00:00:00", false, "no files restored.\r\n"},
    };
    for (const SCase &c : cases) {
        SProjectFixture f;
        QStringList calls;
        f.env->onAskRestorePoint = [&](bool &byDate, QString &point) {
            byDate = c.byDate;
            point = QString::fromLatin1(c.point);
            return true;
        };
        f.env->onRestoreGeneration = [&](const QString &path, bool byDate, const QString &point) {
            calls << QFileInfo(path).fileName() + (byDate ? QStringLiteral(" date ") : QStringLiteral(" tag ")) + point;
            return c.restores;
        };
        f.run(ID_PROJECT_RESTORE_MEMBER);
        const QString how = c.byDate ? QStringLiteral(" date ") : QStringLiteral(" tag ");
        EXPECT_EQ(calls,
                  (QStringList{QStringLiteral("a.c") + how + QString::fromLatin1(c.point),
                               QStringLiteral("b.h") + how + QString::fromLatin1(c.point)}))
            << c.name;
        EXPECT_EQ(f.output, QString::fromLatin1(c.output)) << c.name;
    }

    SProjectFixture f;
    writeFile(f.dir.filePath(QStringLiteral("../outside-") + QFileInfo(f.dir.path()).fileName() + QStringLiteral(".c")),
              "x\n");
    const QString outside = QDir::cleanPath(f.dir.filePath(QStringLiteral("../outside-"))
                                            + QFileInfo(f.dir.path()).fileName() + QStringLiteral(".c"));
    f.doc.addMember(outside);
    QString question;
    int restored = 0;
    f.env->onAskRestorePoint = [](bool &byDate, QString &point) {
        byDate = true;
        point = QStringLiteral("2026/03/01 00:00:00");
        return true;
    };
    f.env->onRestoreGeneration = [&](const QString &, bool, const QString &) { return ++restored > 0; };
    f.env->onConfirm = [&](const QString &text) {
        question = text;
        return false;
    };
    f.run(ID_PROJECT_RESTORE_MEMBER);
    EXPECT_TRUE(question.contains(outside)) << question.toStdString();
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(f.output.isEmpty());
    f.env->onConfirm = [](const QString &) { return true; };
    f.run(ID_PROJECT_RESTORE_MEMBER);
    EXPECT_EQ(restored, 3);
    QFile::remove(outside);
}

// The project file reopens as text after the question: Cancel stops, Yes
// saves first, No goes on without saving.
TEST(ProjectCommands, ReopenAsText)
{
    struct SCase {
        int answer;
        bool reopened;
        bool saved;
    };
    for (const SCase &c : {SCase{-1, false, false}, SCase{1, true, true}, SCase{0, true, false}}) {
        SProjectFixture f;
        f.doc.setModified(true);
        QString reopened;
        f.env->onAskYesNoCancel = [&](const QString &) { return c.answer; };
        f.env->onOpenAsText = [&](const QString &path) { reopened = path; };
        f.run(ID_REOPEN_AS_TEXT);
        EXPECT_EQ(!reopened.isEmpty(), c.reopened) << c.answer;
        if (c.reopened) {
            EXPECT_EQ(reopened, f.doc.pathName);
        }
        EXPECT_EQ(QFileInfo::exists(f.doc.pathName), c.saved) << c.answer;
    }
}

// A member document closing clears the member's open mark; the project turns
// modified only when it reopens members, and nothing happens while it
// closes itself.
TEST(ProjectCommands, MemberClosed)
{
    struct SCase {
        bool autoOpen;
        bool closing;
        bool open;
        bool modified;
    };
    for (const SCase &c :
         {SCase{false, false, false, false}, SCase{true, false, false, true}, SCase{true, true, true, false}}) {
        SProjectFixture f;
        f.doc.autoOpen = c.autoOpen;
        f.doc.members[0].open = true;
        f.doc.setModified(false);
        f.doc.closing = c.closing;
        struct SCounting final : IProjectDocWindows {
            int &updates;
            explicit SCounting(int &n) : updates(n) {}
            void updateAllViews() override { ++updates; }
        };
        int updates = 0;
        f.doc.setWindows(std::make_unique<SCounting>(updates));
        f.doc.onMemberClosed(f.path(QStringLiteral("a.c")));
        EXPECT_EQ(f.doc.members[0].open, c.open) << c.autoOpen << c.closing;
        EXPECT_EQ(f.doc.isModified(), c.modified) << c.autoOpen << c.closing;
        EXPECT_EQ(updates > 0, !c.closing);
    }
}

// Typing a tag chooses the tag mode; the date mode's point is the date and
// the time together.
TEST(RestoreDialog, ModesAndPoint)
{
    app();
    CRestoreDlg dlg;
    dlg.setFields(CRestoreDlg::ModeDate, QDate(2026, 3, 1), QTime(9, 5, 7), QString());
    EXPECT_EQ(dlg.mode(), CRestoreDlg::ModeDate);
    EXPECT_EQ(dlg.restorePoint(), QStringLiteral("2026/03/01 09:05:07"));
    for (const char *key : {"v", "2"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(dlg.tagEdit, &press);
    }
    EXPECT_EQ(dlg.mode(), CRestoreDlg::ModeTag);
    EXPECT_EQ(dlg.restorePoint(), QStringLiteral("v2"));
    CRestoreDlg fresh;
    EXPECT_EQ(fresh.mode(), CRestoreDlg::ModeNone);
}

namespace {

QStringList rows(const CDefineDlg &dlg, int column)
{
    QStringList out;
    for (int i = 0; i < dlg.list->topLevelItemCount(); ++i)
        out << dlg.list->topLevelItem(i)->text(column);
    return out;
}

void selectRow(CDefineDlg &dlg, int row)
{
    dlg.list->clearSelection();
    dlg.list->topLevelItem(row)->setSelected(true);
}

}  // namespace

// What the rows show and what they store back: a negative number comes back
// as text, a symbol without value and one with an empty text alike, and the
// last of two rows of a symbol wins.
TEST(DefineDialog, RowsShownAndStored)
{
    app();
    CSimpleDefineMap table;
    table.setIntValue(QStringLiteral("NEG"), -5);
    table.setDefined(QStringLiteral("FLAG"), true);
    table.setTextValue(QStringLiteral("EMPTY"), QString());
    table.setTextValue(QStringLiteral("NAME"), QStringLiteral("abc"));
    table.setDefined(QStringLiteral("GONE"), false);
    CDefineDlg dlg(&table, QStringLiteral("demo.prj"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("define ダイアログ（project:'demo.prj'）"));
    EXPECT_EQ(rows(dlg, 1), (QStringList{"EMPTY", "FLAG", "GONE", "NAME", "NEG"}));
    EXPECT_EQ(rows(dlg, 0), (QStringList{"define", "define", "undef", "define", "define"}));
    EXPECT_EQ(rows(dlg, 2), (QStringList{"", "", "", "abc", "-5"}));
    EXPECT_FALSE(dlg.addButton->isEnabled());
    EXPECT_TRUE(dlg.defineCheck->isChecked());

    dlg.symbolEdit->setText(QStringLiteral("NAME"));
    dlg.valueEdit->setText(QStringLiteral("12"));
    EXPECT_TRUE(dlg.addButton->isEnabled());
    dlg.onAdd();
    dlg.accept();

    struct SWant {
        const char *name;
        uint8_t defined, kind;
        int value;
        const char *text;
    };
    const SWant want[] = {
        {"NEG", 1, 2, 0, "-5"},
        {"FLAG", 1, 1, 0, ""},
        {"EMPTY", 1, 1, 0, ""},
        {"GONE", 0, 1, 0, ""},
        {"NAME", 1, 0, 12, ""},
    };
    EXPECT_EQ(table.size(), 5);
    for (const SWant &w : want) {
        SDefInfo d;
        ASSERT_TRUE(table.Lookup(QString::fromLatin1(w.name), d)) << w.name;
        EXPECT_EQ(d.defined, w.defined) << w.name;
        EXPECT_EQ(d.kind, w.kind) << w.name;
        EXPECT_EQ(d.value, w.value) << w.name;
        if (w.kind == 2) {
            EXPECT_EQ(d.text, QString::fromLatin1(w.text)) << w.name;
        }
    }
    CDefineDlg own(nullptr, QString());
    EXPECT_EQ(own.windowTitle(), QStringLiteral("define ダイアログ（Zuno インスタンス）"));
}

// Header clicks: values as numbers (9 before 10), symbols by code unit (upper
// case first); the same header reverses, a third click goes back.
TEST(DefineDialog, Sorting)
{
    app();
    CSimpleDefineMap table;
    table.setIntValue(QStringLiteral("b"), 10);
    table.setIntValue(QStringLiteral("B"), 9);
    table.setIntValue(QStringLiteral("a"), -1);
    CDefineDlg dlg(&table, QString());
    EXPECT_EQ(rows(dlg, 1), (QStringList{"B", "a", "b"}));
    dlg.sortByColumn(1);
    EXPECT_EQ(rows(dlg, 1), (QStringList{"b", "a", "B"}));
    dlg.sortByColumn(1);
    EXPECT_EQ(rows(dlg, 1), (QStringList{"B", "a", "b"}));
    dlg.sortByColumn(2);
    EXPECT_EQ(rows(dlg, 2), (QStringList{"-1", "9", "10"}));
    dlg.sortByColumn(2);
    EXPECT_EQ(rows(dlg, 2), (QStringList{"10", "9", "-1"}));
}

// A row being edited follows the fields (also after a sort moved it); the
// deletes keep the edited row straight; delete-all asks first.
TEST(DefineDialog, EditingAndDeleting)
{
    app();
    CSimpleDefineMap table;
    for (const char *n : {"A", "B", "C"})
        table.setIntValue(QString::fromLatin1(n), 1);
    CDefineDlg dlg(&table, QString());
    selectRow(dlg, 2);
    dlg.loadSelection();
    EXPECT_EQ(dlg.editedRow(), 2);
    EXPECT_EQ(dlg.symbolEdit->text(), QStringLiteral("C"));
    dlg.symbolEdit->setText(QStringLiteral("Z"));
    dlg.valueEdit->setText(QStringLiteral("7"));
    dlg.defineCheck->click();
    EXPECT_EQ(dlg.list->topLevelItem(2)->text(0), QStringLiteral("undef"));
    EXPECT_EQ(dlg.list->topLevelItem(2)->text(1), QStringLiteral("Z"));
    EXPECT_EQ(dlg.list->topLevelItem(2)->text(2), QStringLiteral("7"));
    dlg.sortByColumn(1);  // descending: Z B A
    EXPECT_EQ(dlg.editedRow(), 0);
    selectRow(dlg, 2);
    dlg.onDelete();  // after the edited row
    EXPECT_EQ(dlg.editedRow(), 0);
    selectRow(dlg, 0);
    dlg.onDelete();  // the edited row itself
    EXPECT_EQ(dlg.editedRow(), -1);
    dlg.symbolEdit->setText(QStringLiteral("ignored"));
    EXPECT_EQ(rows(dlg, 1), (QStringList{"B"}));

    dlg.confirm = [](const QString &) { return false; };
    dlg.onDeleteAll();
    EXPECT_EQ(dlg.list->topLevelItemCount(), 1);
    dlg.confirm = [](const QString &) { return true; };
    dlg.onDeleteAll();
    EXPECT_EQ(dlg.list->topLevelItemCount(), 0);
}

// Grep ends the dialog with OK and its symbol without storing the rows; the
// project still turns modified and the settings are applied again. Grep
// without a selection does nothing; cancel changes nothing.
TEST(DefineDialog, GrepAndJumpFromTheDialog)
{
    app();
    CProjectDoc project;
    project.symbolTable->setIntValue(QStringLiteral("DEBUG"), 1);
    project.setModified(false);
    QStringList calls;
    SDefineDialogHooks &hooks = defineDialogHooks();
    const SDefineDialogHooks saved = hooks;
    hooks.reapplySettings = [&] { calls << QStringLiteral("reapply"); };
    hooks.openGrep = [&](const QString &s) { calls << QStringLiteral("grep ") + s; };
    hooks.jumpToTag = [&](const QString &s) { calls << QStringLiteral("jump ") + s; };
    hooks.run = [](CDefineDlg &dlg) {
        dlg.onGrep();  // no selection: nothing
        EXPECT_EQ(dlg.action(), CDefineDlg::ActionNone);
        dlg.list->clear();
        dlg.symbolEdit->setText(QStringLiteral("DEBUG"));
        dlg.valueEdit->setText(QStringLiteral("abc"));
        dlg.onAdd();
        selectRow(dlg, 0);
        dlg.onGrep();
        return dlg.result();
    };
    EXPECT_TRUE(showDefineDialog(project.symbolTable.get(), &project));
    EXPECT_EQ(calls, (QStringList{"reapply", "grep DEBUG"}));
    EXPECT_TRUE(project.isModified());
    SDefInfo d;
    ASSERT_TRUE(project.symbolTable->Lookup(QStringLiteral("DEBUG"), d));
    EXPECT_EQ(d.kind, 0);

    calls.clear();
    project.setModified(false);
    hooks.run = [](CDefineDlg &dlg) {
        dlg.list->clear();
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(showDefineDialog(project.symbolTable.get(), &project));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(project.isModified());
    EXPECT_EQ(project.symbolTable->size(), 1);
    hooks = saved;
}

namespace {

// A project view over members a.c, b.c, bb.c and c.h, with the vi engine's
// side recorded.
struct SKeysFixture {
    QTemporaryDir dir;
    CProjectDoc doc;
    std::unique_ptr<CProjectView> view;
    SFakeEnv *env = nullptr;
    QStringList calls;
    EViMode mode = EViMode::Insert;
    QString pattern;
    bool forward = true;
    const SListViHooks keepHooks = listViHooks();
    SKeysFixture()
    {
        app();
        doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
        for (const char *name : {"a.c", "b.c", "bb.c", "c.h"})
            doc.addMember(dir.filePath(QString::fromLatin1(name)));
        view = std::make_unique<CProjectView>(&doc);
        view->onUpdate();
        view->setCurrentTab(0);
        auto fake = std::make_unique<SFakeEnv>();
        env = fake.get();
        view->env = std::move(fake);
        env->onViMode = [this] { return mode; };
        env->onPassToVi = [this](QChar c, bool reset) {
            calls << (reset ? QStringLiteral("reset ") : QString()) + QStringLiteral("vi ") + c;
        };
        // The program's search pattern and direction, as the application gives them.
        listViHooks().programPattern = [this] { return pattern; };
        listViHooks().searchForward = [this] { return forward; };
        env->onJumpToMark = [this](QChar c, bool lineOnly) {
            calls << (lineOnly ? QStringLiteral("line ") : QStringLiteral("pos ")) + c;
        };
        env->onOpenMarkedItem = [this](QChar c) { calls << QStringLiteral("item ") + c; };
        env->onCompleteCommandLine = [this] { calls << QStringLiteral("complete"); };
        env->onFocusOutlineBar = [this] { calls << QStringLiteral("outline"); };
    }
    ~SKeysFixture() { listViHooks() = keepHooks; }
    QTreeWidget *members() const { return view->memberList(); }
    QString current() const
    {
        QTreeWidget *list = view->currentTab() == 0 ? view->memberList() : view->todoList();
        return list->currentItem() ? list->currentItem()->text(view->currentTab() == 0 ? 0 : 6) : QString();
    }
    QStringList selected() const
    {
        QStringList out;
        for (QTreeWidgetItem *i : members()->selectedItems())
            out << i->text(0);
        return out;
    }
    void keys(const QString &text)
    {
        for (QChar c : text)
            view->handleKeyChar(c);
    }
};

}  // namespace

// A mark prefix waits for its letter: capitals jump with the vi engine (' to
// the line, ` to the position), small letters go to the outline bar's marked
// item, anything else only ends the prefix.
TEST(ProjectViewKeys, MarkPrefixes)
{
    struct SCase {
        const char *keys;
        QStringList calls;
    };
    const SCase cases[] = {
        {"'A", {"line A"}},
        {"`B", {"pos B"}},
        {"'a", {"item a"}},
        {"`z", {"item z"}},
        {"'1q", {"outline"}},
        {"q", {"outline"}},
    };
    for (const SCase &c : cases) {
        SKeysFixture f;
        f.keys(QString::fromLatin1(c.keys));
        EXPECT_EQ(f.calls, c.calls) << c.keys;
        EXPECT_TRUE(f.view->pendingMarkPrefix().isNull()) << c.keys;
        EXPECT_EQ(f.doc.members.size(), 4u) << c.keys;
    }
}

// With the vi command line open every key is the engine's: "x" removes
// nothing, and Ctrl+L completes the line instead of listing commands.
TEST(ProjectViewKeys, CommandLineTakesTheKeys)
{
    SKeysFixture f;
    f.members()->topLevelItem(0)->setSelected(true);
    f.mode = EViMode::CommandLine;
    f.keys(QStringLiteral("x'A"));
    EXPECT_EQ(f.calls, (QStringList{"vi x", "vi '", "vi A"}));
    EXPECT_EQ(f.doc.members.size(), 4u);
    bool listed = false;
    CProjectView::commandListHook = [&](CCompletionDlg &) { return listed = true; };
    f.view->showCommandList();
    EXPECT_FALSE(listed);
    EXPECT_EQ(f.calls.back(), QStringLiteral("complete"));
    CProjectView::commandListHook = nullptr;
}

// "/" deselects and opens the engine's line; the search then moves to the
// matching row from the one current before it, wrapping; a miss selects that
// row again. "n" and "N" repeat the engine's last search (N the other way);
// without one they do nothing.
TEST(ProjectViewKeys, ListSearches)
{
    SKeysFixture f;
    f.members()->setCurrentItem(f.members()->topLevelItem(2));  // bb.c
    f.members()->topLevelItem(3)->setSelected(true);
    f.keys(QStringLiteral("/"));
    EXPECT_EQ(f.calls, (QStringList{"reset vi /"}));
    EXPECT_TRUE(f.selected().isEmpty());
    EXPECT_TRUE(f.view->searchList(QStringLiteral("^a"), true));
    EXPECT_EQ(f.current(), QStringLiteral("a.c"));  // wrapped past the end
    EXPECT_TRUE(f.selected().isEmpty());            // the member list only moves

    f.keys(QStringLiteral("/"));
    EXPECT_FALSE(f.view->searchList(QStringLiteral("zzz"), true));
    EXPECT_EQ(f.current(), QStringLiteral("a.c"));
    EXPECT_EQ(f.selected(), (QStringList{"a.c"}));

    f.keys(QStringLiteral("n"));  // no pattern yet
    EXPECT_EQ(f.current(), QStringLiteral("a.c"));
    f.pattern = QStringLiteral("B");  // a capital: case counts
    f.keys(QStringLiteral("n"));
    EXPECT_EQ(f.current(), QStringLiteral("a.c"));
    f.pattern = QStringLiteral("b");
    f.keys(QStringLiteral("n"));
    EXPECT_EQ(f.current(), QStringLiteral("b.c"));
    f.keys(QStringLiteral("n"));
    EXPECT_EQ(f.current(), QStringLiteral("bb.c"));
    f.keys(QStringLiteral("N"));
    EXPECT_EQ(f.current(), QStringLiteral("b.c"));
    f.forward = false;
    f.keys(QStringLiteral("n"));
    EXPECT_EQ(f.current(), QStringLiteral("bb.c"));
}

// On the to-do tab a search hit selects the row it finds (the description
// column is searched).
TEST(ProjectViewKeys, TodoSearchSelects)
{
    SKeysFixture f;
    for (const char *text : {"TODO one", "TODO two", "TODO three"}) {
        STodoEntry e;
        e.line = 1;
        e.text = QString::fromLatin1(text);
        f.doc.members[0].todos.push_back(e);
    }
    f.view->onUpdate();
    f.view->setCurrentTab(1);
    f.view->todoList()->setCurrentItem(f.view->todoList()->topLevelItem(0));
    f.keys(QStringLiteral("/"));
    ASSERT_TRUE(f.view->searchList(QStringLiteral("three"), true));
    EXPECT_EQ(f.current(), QStringLiteral("TODO three"));
    ASSERT_EQ(f.view->todoList()->selectedItems().size(), 1);
    EXPECT_EQ(f.view->todoList()->selectedItems().front()->text(6), QStringLiteral("TODO three"));
}

// Ctrl+L lists the one-letter commands; the row taken runs as its key.
TEST(ProjectViewKeys, CommandList)
{
    SKeysFixture f;
    f.members()->setCurrentItem(f.members()->topLevelItem(0));
    QStringList shown;
    CProjectView::commandListHook = [&](CCompletionDlg &dlg) {
        shown = dlg.formats;
        dlg.resultText = QStringLiteral("j");
        return true;
    };
    f.view->showCommandList();
    CProjectView::commandListHook = nullptr;
    EXPECT_EQ(shown, (QStringList{"[Enter]", "j", "k", "o", "q", "x"}));
    EXPECT_EQ(f.current(), QStringLiteral("b.c"));
}

// The tags file of the project's members is the one universal-ctags writes
// when run by hand over the same files: names with blanks, a leading "-" and
// Japanese reach the generator whole and are never read as options.
TEST(ProjectCommands, TagsFileAsCtagsWritesIt)
{
    app();
    if (QStandardPaths::findExecutable(QStringLiteral("ctags")).isEmpty())
        GTEST_SKIP() << "ctags is not installed";
    QTemporaryDir dir;
    CProjectDoc doc;
    doc.setPathName(dir.filePath(QStringLiteral("p.prj")));
    struct SFile {
        const char *name;
        const char *text;
    };
    const SFile files[] = {
        {"a b.c", "int with_blank(void) { return 1; }\n"},
        {"-lead.c", "#define LEAD 2\nstatic int lead_fn(int x) { return x; }\n"},
        {"日本語.c", "struct kanji { int v; };\nint kanji_fn(void) { return 3; }\n"},
        {"sub/-x y.h", "typedef int nested_t;\n"},
    };
    QStringList paths;
    for (const SFile &f : files) {
        const QString path = dir.filePath(QString::fromUtf8(f.name));
        writeFile(path, f.text);
        doc.addMember(path);
        paths << QDir::cleanPath(path);
    }
    CProjectView view(&doc);
    QString message;
    ASSERT_TRUE(view.generateTags(&message)) << message.toStdString();
    const QByteArray ours = readFile(dir.filePath(QStringLiteral("tags")));

    QProcess ctags;
    ctags.setWorkingDirectory(dir.path());
    // By hand: the full paths as arguments (this ctags takes no "--"; a
    // full path never reads as an option).
    ctags.start(QStringLiteral("ctags"),
                QStringList{QStringLiteral("-f"), dir.filePath(QStringLiteral("hand.tags"))} + paths);
    ASSERT_TRUE(ctags.waitForFinished(60000));
    ASSERT_EQ(ctags.exitCode(), 0) << ctags.readAllStandardError().toStdString();
    const QByteArray byHand = readFile(dir.filePath(QStringLiteral("hand.tags")));
    ASSERT_FALSE(byHand.isEmpty());
    EXPECT_EQ(ours, byHand);
    for (const char *name : {"with_blank", "lead_fn", "LEAD", "kanji_fn", "nested_t"})
        EXPECT_TRUE(ours.contains(QByteArray(name) + '\t')) << name;
}

// The lists answer the list keys of the program's list windows: Ctrl+F and
// Ctrl+B page the member list, Shift+Space extends the selection from the
// nearest selected member to the focused one; the to-do list moves focus
// and selection together.
TEST(ProjectViewKeys, ListKeysPageAndExtend)
{
    SKeysFixture f;
    for (int i = 0; i < 60; ++i)
        f.doc.addMember(f.dir.filePath(QStringLiteral("m%1.c").arg(i, 2, 10, QChar(u'0'))));
    f.view->onUpdate();
    f.view->resize(400, 300);
    f.view->show();
    QTreeWidget *list = f.members();
    CItemViewList l(list);
    const auto key = [](QWidget *w, int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
    };
    listCtrlGoTop(l);
    key(list, Qt::Key_F, Qt::ControlModifier);
    const int page = l.focusedItem();
    EXPECT_GT(page, 0);
    EXPECT_EQ(page, listCtrlPageTopIndex(l));
    key(list, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(l.focusedItem(), 0);
    listCtrlFocusAndSelect(l, 1);
    l.setFocusedItem(4);
    key(list, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(f.selected().size(), 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(l.isItemSelected(i)) << i;
    EXPECT_EQ(f.doc.members.size(), 64u);
}

// Each label with an access key ("(&P)") leads to its field; without one Qt
// shows the "&" itself and the key does nothing.
TEST(ProjectDialogs, AccessKeyLabelsLeadToTheirFields)
{
    app();
    for (const bool newProject : {true, false}) {
        CPrjPropDlg d(nullptr, newProject);
        int withKey = 0;
        for (const QLabel *label : d.findChildren<QLabel *>()) {
            if (!label->text().contains(u'&'))
                continue;
            ++withKey;
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
        EXPECT_GE(withKey, newProject ? 4 : 2);
    }
}
