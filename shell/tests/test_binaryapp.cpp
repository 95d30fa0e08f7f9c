// The binary editor inside the application: its context menus from the user
// menu, the settings command, and what a binary pane's activation tells the
// rest of the application.
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "settings/ui/menu_builder.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "views/ui/binframe.h"
#include "views/ui/binoutline.h"
#include "views/ui/binview.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTimer>

namespace {

CZnApp *app() { return testApp("shell_test_binaryapp", 900, 600); }

QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString p = testAppDir()->filePath(name);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
}

struct SSeenItem {
    int id;
    bool enabled;
};

// Opens the context menu of a widget, records its command items and
// triggers the one with chooseId (0: none).
std::vector<SSeenItem> contextMenuOf(QWidget *w, int chooseId = 0)
{
    std::vector<SSeenItem> seen;
    QTimer::singleShot(50, [&seen, chooseId] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction *choose = nullptr;
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) {
                seen.push_back({int(menuActionCommand(a)), a->isEnabled()});
                if (chooseId && int(menuActionCommand(a)) == chooseId)
                    choose = a;
            }
        if (choose)
            choose->trigger();
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(120, 40), w->mapToGlobal(QPoint(120, 40)));
    QApplication::sendEvent(w, &e);
    QApplication::processEvents();
    return seen;
}

class BinaryAppTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    void TearDown() override { CDocManager::instance()->closeAll(false); }
    CDocManager &mgr() { return *CDocManager::instance(); }
};

} // namespace

// The pane's menu is the user menu's "バイナリビュー右ボタン" with states from
// the routing chain; its settings item opens the settings dialog at the
// binary view's page. The overview column's menu is "全体イメージ右ボタン",
// its only item disabled.
TEST_F(BinaryAppTest, ContextMenusComeFromTheUserMenu)
{
    CBinDoc *doc = mgr().openBinaryDocument(writeFile("menu.bin", QByteArray("\x10\x20\x30", 3)));
    ASSERT_TRUE(doc);
    CBinChildFrame *frame = mgr().binaryFramesOf(doc).front();
    CBinView *view = frame->activeView();
    view->setFocus();
    QApplication::processEvents();
    int page = -1;
    app()->mainFrame()->globalSettingsDialog = [&page](int p) { page = p; };
    const std::vector<SSeenItem> items = contextMenuOf(view->viewport(), ID_BINARY_VIEW_SETTINGS);
    ASSERT_EQ(items.size(), 7u);
    const int ids[] = {ID_EDIT_UNDO, ID_EDIT_REDO,  ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_SELECT_ALL,
                       ID_BINARY_VIEW_SETTINGS};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, ids[i]) << i;
    EXPECT_FALSE(items[0].enabled); // nothing to undo
    EXPECT_FALSE(items[3].enabled); // nothing selected
    EXPECT_TRUE(items[4].enabled);
    EXPECT_EQ(page, 16);
    app()->mainFrame()->globalSettingsDialog = nullptr;

    const std::vector<SSeenItem> overview = contextMenuOf(frame->outlinePane());
    ASSERT_EQ(overview.size(), 1u);
    EXPECT_EQ(overview[0].id, ID_OVERVIEW_SETTINGS);
    EXPECT_FALSE(overview[0].enabled);
}
