// The outline bar in the running application: the item an HTML view gets
// and the grep dialog started from an item.

#include "engine/tests/eventually.h"
#include "apptestutil.h"
#include "outline/headingtree.h"
#include "outline/ui/outlinebar.h"
#include "search/ui/grepdlg.h"
#include "settings/cmdids_search.h"
#include "outline/ui/outlinecommands.h"
#include "shell/ui/outlineapp.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/htmlview.h"
#include "document/zndoc.h"
#include "settings/globalsettings.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <QDir>
#include <QFileInfo>

namespace {

CZnApp *app()
{
    return testApp("shell_test_outlinebar_app", 900, 600);
}

}  // namespace

// An HTML view's item shows the HTML image and counts as an HTML item.
TEST(OutlineBarApp, HtmlViewIsAnHtmlItem)
{
    app();
    CDocManager *mgr = CDocManager::instance();
    const QString local = writeTestAppFile(QStringLiteral("page.html"), "<html><body><p>page</p></body></html>");
    mgr->openPath(QStringLiteral("file://") + local);
    ASSERT_EQ(mgr->htmlDocuments().size(), 1u);
    CZHtmlFrame *frame = mgr->htmlFramesOf(mgr->htmlDocuments()[0])[0];
    COutlineBar *bar = getOutlineBar();
    ASSERT_TRUE(bar);
    QTreeWidgetItem *item = bar->findFrameItem(frame);
    ASSERT_TRUE(item);
    EXPECT_EQ(COutlineBar::itemImage(item), int(OutlineImage::Html));
    EXPECT_EQ(bar->getItemKind(item), int(COutlineBar::ItemHtml));
    frame->parentWidget()->close();
    ZN_EXPECT_EVENTUALLY(mgr->htmlDocuments().empty(), 5000);
}

// The bar's grep hands the dialog the item's folder (and a file's name);
// the process's current folder stays where it was.
TEST(OutlineBarApp, GrepFromAnItemPresetsTheDialog)
{
    app();
    QDir(testAppDir()->path()).mkpath(QStringLiteral("sub"));
    const QString file = writeTestAppFile(QStringLiteral("sub/note.txt"), "x\n");
    CZnDoc *doc = CDocManager::instance()->openPath(file);
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    COutlineBar *bar = getOutlineBar();
    ASSERT_TRUE(bar);
    QTreeWidgetItem *fileItem = bar->findFrameItem(CDocManager::instance()->framesOf(doc).front());
    ASSERT_TRUE(fileItem && fileItem->parent());
    const QString folder = QFileInfo(file).absolutePath();
    // A document taking the focus makes its folder the current one; that
    // rule is off here so the folder seen is only the dialog's.
    const int followFile = globalSettingsInstance()->bools[GB::cdCrntFileDir];
    globalSettingsInstance()->bools[GB::cdCrntFileDir] = 0;
    const QString elsewhere = QDir::currentPath() == folder ? QDir::rootPath() : QDir::currentPath();
    QDir::setCurrent(elsewhere);
    const struct {
        QTreeWidgetItem *item;
        QString folder, name;
    } rows[] = {
        {fileItem, folder, QStringLiteral("note.txt")},
        {fileItem->parent(), folder, QString()},
    };
    const std::unique_ptr<COutlineBarCommands> commands = makeOutlineCommands(bar);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.item->text(0).toStdString());
        bar->setCurrentItem(row.item);
        QDir::setCurrent(elsewhere);  // choosing a folder item makes it current
        withDialog<CGrepDlg>([&] { EXPECT_TRUE(commands->onCommand(ID_GREP)); },
                             [&](CGrepDlg &dlg) {
                                 EXPECT_EQ(QDir::cleanPath(dlg.folder), row.folder);
                                 if (!row.name.isEmpty()) {
                                     EXPECT_EQ(dlg.fileTypes, row.name);
                                 }
                             });
        EXPECT_EQ(QDir::currentPath(), elsewhere);
    }
    globalSettingsInstance()->bools[GB::cdCrntFileDir] = followFile;
    doc->setModifiedFlag(false);
    CDocManager::instance()->closeDocument(doc, false);
}

// With "olDblclkToView" on, choosing an open file in the tree leaves the
// active directory view of its folder in front and selects the file's row
// there; a directory view of another folder keeps its selection.
TEST(OutlineBarApp, ChosenFileIsSelectedInTheDirectoryViewOfItsFolder)
{
    app();
    CDocManager *mgr = CDocManager::instance();
    QDir(testAppDir()->path()).mkpath(QStringLiteral("shown/other"));
    const QString a = writeTestAppFile(QStringLiteral("shown/a_first.txt"), "a\n");
    const QString b = writeTestAppFile(QStringLiteral("shown/b_second.txt"), "b\n");
    CZnDoc *docA = mgr->openPath(a);
    CZnDoc *docB = mgr->openPath(b);
    ASSERT_TRUE(docA && docB);
    const int stays = globalSettingsInstance()->bools[GB::olDblclkToView];
    globalSettingsInstance()->bools[GB::olDblclkToView] = 1;
    COutlineBar *bar = getOutlineBar();
    ASSERT_TRUE(bar);
    for (const QString &folder :
         {QFileInfo(a).absolutePath(), QFileInfo(a).absolutePath() + QStringLiteral("/other")}) {
        SCOPED_TRACE(folder.toStdString());
        CDirDoc *dir = mgr->openDirectoryView(folder);
        ASSERT_TRUE(dir);
        QApplication::processEvents();
        CDirFrame *frame = mgr->directoryFramesOf(dir).front();
        CDirView *view = frame->activeView();
        ASSERT_TRUE(view);
        const int before = view->pane().focusedRow();
        for (CZnDoc *doc : {docA, docB}) {
            bar->setCurrentItem(bar->findFrameItem(mgr->framesOf(doc).front()));
            QApplication::processEvents();
            EXPECT_EQ(app()->mainFrame()->mdiArea()->activeSubWindow()->widget(), frame);
            const bool ownFolder = !folder.endsWith(QLatin1String("other"));
            const int row = view->pane().focusedRow();
            if (ownFolder) {
                ASSERT_GE(row, 0);
                EXPECT_EQ(view->pane().rows()[size_t(row)].text, QFileInfo(doc->pathName()).fileName());
                EXPECT_TRUE(view->pane().isSelected(row));
            } else
                EXPECT_EQ(view->pane().focusedRow(), before);
        }
        frame->parentWidget()->close();
        QApplication::processEvents();
    }
    globalSettingsInstance()->bools[GB::olDblclkToView] = stays;
    mgr->closeAll(false);
}
