// The outline bar in the running application: the item an HTML view gets
// and the grep dialog started from an item.

#include "apptestutil.h"
#include "outline/headingtree.h"
#include "outline/ui/outlinebar.h"
#include "search/ui/grepdlg.h"
#include "settings/cmdids_search.h"
#include "outline/ui/outlinecommands.h"
#include "shell/ui/outlineapp.h"
#include "views/ui/htmlview.h"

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
    QTRY_VERIFY(mgr->htmlDocuments().empty());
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
