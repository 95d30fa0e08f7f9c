// The directory view's window: keys typed into a pane reach the pane's
// commands, the file operations it runs, renaming, the clipboard formats
// file managers read, and drops that report what was really done.

#include "views/dirdoc.h"
#include "views/ui/diraliasdlg.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"

#include "settings/globalsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

int argc = 1;
char arg0[] = "views_test_dirview_ui";
char *argv[] = {arg0, nullptr};

QApplication *app()
{
    static QApplication *a = qApp ? static_cast<QApplication *>(qApp) : new QApplication(argc, argv);
    return a;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct SFixture {
    QTemporaryDir tmp;
    QString left, right;
    CDirDoc doc;
    std::unique_ptr<CDirFrame> frame;
    QStringList messages;
    SFixture()
    {
        app();
        left = tmp.path() + QStringLiteral("/left");
        right = tmp.path() + QStringLiteral("/right");
        QDir().mkpath(left);
        QDir().mkpath(right);
        write(left + QStringLiteral("/a.txt"), "a");
        write(left + QStringLiteral("/b.txt"), "b");
        doc.setPaneDir(0, left);
        doc.setPaneDir(1, right);
        doc.readPane(0);
        doc.readPane(1);
        frame = std::make_unique<CDirFrame>(&doc);
        frame->resize(900, 500);
        frame->initialUpdate();
        frame->show();
        CDirView::messageHook = [this](const QString &t) { messages << t; };
        CDirView::questionHook = [](const QString &) { return int(QMessageBox::Yes); };
        CDirView::conflictHook = [](const QString &) { return EConflictAnswer::Overwrite; };
    }
    ~SFixture()
    {
        CDirView::messageHook = nullptr;
        CDirView::questionHook = nullptr;
        CDirView::conflictHook = nullptr;
    }
    CDirView *view(int c) { return frame->view(c); }
    void type(int c, const QString &keys)
    {
        for (QChar ch : keys)
            QTest::keyClick(view(c)->list(), ch.toLatin1());
    }
};

}  // namespace

TEST(DirViewUi, KeysCopyCompareAndRename)
{
    SFixture f;
    // "j" to a.txt, "c" copies it to the right pane.
    f.type(0, QStringLiteral("jc"));
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/a.txt")));
    EXPECT_EQ(f.view(1)->pane().rowCount(), 2);
    // "-" compares: b.txt only on the left.
    f.type(0, QStringLiteral("-"));
    ASSERT_TRUE(f.view(0)->pane().compareMode);
    EXPECT_EQ(f.view(0)->pane().rows()[2].mark, QChar(u'+'));
    f.type(0, QStringLiteral("-"));
    EXPECT_FALSE(f.view(1)->pane().compareMode);

    // Renaming keeps the entry in its folder.
    f.view(0)->pane().selectItemByText(QStringLiteral("b.txt"));
    QString message;
    for (const char *bad : {"../b.txt", "sub/b.txt", ".", ".."}) {
        EXPECT_FALSE(f.view(0)->renameEntry(QString::fromLatin1(bad), message)) << bad;
        EXPECT_FALSE(message.isEmpty());
    }
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/b.txt")));
    EXPECT_FALSE(f.view(0)->renameEntry(QStringLiteral("a.txt"), message));
    EXPECT_EQ(message, f.left + QStringLiteral("/a.txt は既に存在しています。"));
    EXPECT_TRUE(f.view(0)->renameEntry(QStringLiteral("c d.txt"), message)) << message.toStdString();
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/c d.txt")));
    EXPECT_EQ(f.view(0)->pane().rows()[size_t(f.view(0)->pane().focusedRow())].text, QStringLiteral("c d.txt"));

    // Copying onto itself is refused with the message.
    f.type(1, QStringLiteral("="));
    f.type(0, QStringLiteral("c"));
    EXPECT_EQ(f.messages.last(), QStringLiteral("同一ディレクトリ間でコピーすることはできません。"));
}

TEST(DirViewUi, TrashThenPermanentDelete)
{
    SFixture f;
    const QByteArray keep = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(f.tmp.path() + QStringLiteral("/data")));
    f.view(0)->pane().selectItemByText(QStringLiteral("a.txt"));
    f.type(0, QStringLiteral("x"));
    if (keep.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", keep);
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFile::exists(f.tmp.path() + QStringLiteral("/data/Trash/files/a.txt")));
    // "X" asks and deletes for good; a folder with files stays.
    QDir().mkpath(f.left + QStringLiteral("/full/inner"));
    f.view(0)->pane().refresh();
    f.view(0)->pane().selectItemByText(QStringLiteral("full"));
    QStringList questions;
    CDirView::questionHook = [&](const QString &q) {
        questions << q;
        return int(QMessageBox::Yes);
    };
    f.type(0, QStringLiteral("X"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("を削除します。\r\nよろしいですか？")));
    EXPECT_TRUE(QDir(f.left + QStringLiteral("/full")).exists());
    EXPECT_TRUE(f.messages.last().startsWith(QStringLiteral("ディレクトリを削除できませんでした。")));
    f.view(0)->pane().selectItemByText(QStringLiteral("b.txt"));
    f.type(0, QStringLiteral("X"));
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/b.txt")));
}

TEST(DirViewUi, ClipboardAndDrops)
{
    SFixture f;
    f.view(0)->pane().selectItemByText(QStringLiteral("a.txt"));
    f.type(0, QStringLiteral("y"));
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    const QString url = QUrl::fromLocalFile(f.left + QStringLiteral("/a.txt")).toString();
    EXPECT_EQ(clip->data(QStringLiteral("x-special/gnome-copied-files")), ("copy\n" + url).toUtf8());
    EXPECT_EQ(clip->urls().value(0).toLocalFile(), f.left + QStringLiteral("/a.txt"));
    // "p" in the other pane copies the file there.
    f.type(1, QStringLiteral("p"));
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/a.txt")));
    EXPECT_TRUE(QFile::exists(f.left + QStringLiteral("/a.txt")));

    // A drop moves and says so; a failed one says nothing was done.
    auto drop = [&](const QStringList &paths) {
        QMimeData *data = fileListMimeData(paths, false);
        const Qt::DropAction done = f.view(1)->dropFiles(data, QPoint(100, 300), Qt::NoModifier);
        delete data;
        return done;
    };
    EXPECT_EQ(drop({f.left + QStringLiteral("/b.txt")}), Qt::MoveAction);
    EXPECT_TRUE(QFile::exists(f.right + QStringLiteral("/b.txt")));
    EXPECT_FALSE(QFile::exists(f.left + QStringLiteral("/b.txt")));
    EXPECT_EQ(drop({f.left + QStringLiteral("/missing.txt")}), Qt::IgnoreAction);
    // Only local files count.
    auto *web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.com/x"))});
    EXPECT_TRUE(localFilesOf(web).isEmpty());
    delete web;
}

TEST(DirViewUi, AliasDialogKeys)
{
    app();
    CGlobalSettings gs;
    gs.setDirAlias(QStringLiteral("a1"), QStringLiteral("/one"));
    gs.setDirAlias(QStringLiteral("a2"), QStringLiteral("/two"));
    CDirAliasDlg dlg(gs, std::nullopt);
    ASSERT_EQ(dlg.list()->topLevelItemCount(), 3);
    QTest::keyClick(dlg.list(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dlg.list()->currentItem()->text(0), QStringLiteral("~(HOME)"));
    QTest::keyClick(dlg.list(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(dlg.list()->currentItem()->text(0), QStringLiteral("a1"));
    QTest::keyClick(dlg.list(), Qt::Key_J, Qt::ControlModifier);
    dlg.accept();
    EXPECT_EQ(dlg.selectedDir, QStringLiteral("/two"));
}
