// Every command the default menus and key tables offer has a handler in
// some command target of the running application: a window of each kind is
// opened and its routing chain asked. The few ids that are meant to do
// nothing are listed with the reason.
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_views.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "script/ui/scriptrun.h"
#include "shell/ui/scriptwiring.h"
#include "views/ui/outputbar.h"
#include "shell/ui/znapp.h"

#include "apptestutil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <map>
#include <set>

namespace {

CZnApp *app()
{
    CZnApp *a = testApp("shell_test_commandcoverage", 900, 600);
    static bool wired = false;
    if (!wired) {
        wired = true;
        installScriptLayer(a, a->mainFrame());
    }
    return a;
}

// Ids offered by the defaults that have no effect on purpose (an empty
// handler or none).
const struct {
    int id;
    const char *reason;
} kWithoutEffect[] = {
    {ID_FILE_EXPORT_PDF, "PDF出力: the view commands give it an empty handler"},
    {ID_OPEN_IN_DEVSTUDIO, "DevStudio で開く: the development-environment opener has no effect in this system"},
    {ID_PROJECT_COPY_TODO_LISTS,
     "全てのToDoリストをコピー: the to-do list's context menu offers it, but neither the project document's nor the "
     "project view's commands give it a handler"},
};

const char *reasonWithoutEffect(int id)
{
    for (const auto &w : kWithoutEffect)
        if (w.id == id)
            return w.reason;
    return nullptr;
}

void collectMenuIds(const CMenuItemList *list, const QString &path, std::map<int, QString> &ids)
{
    if (!list)
        return;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const CMenuItem *item = list->at(i);
        if (item->isPopup())
            collectMenuIds(item->children(), path + u'/' + item->displayText(), ids);
        else if (item->isCommand() && item->cmdId)
            ids.emplace(int(item->cmdId), QStringLiteral("menu ") + path);
    }
}

bool inDynamicBlock(int id)
{
    for (const SCommandIdRange &r : kDynamicMenuIdRanges)
        if (id > r.first && id <= r.last)
            return true;
    return false;
}

// The routing chain of each kind of window, plus the bars' own targets.
std::vector<ICommandTarget *> allTargets()
{
    CMainFrame *frame = app()->mainFrame();
    CDocManager *mgr = CDocManager::instance();
    QDir dir(testAppDir()->path());
    const QString text = writeTestAppFile(QStringLiteral("cover.txt"), "text\n");
    const QString bin = writeTestAppFile(QStringLiteral("cover.bin"), QByteArray("\x01\x02", 2));
    const QString html = writeTestAppFile(QStringLiteral("cover.html"), "<html><body>x</body></html>");
    const QString prj = dir.filePath(QStringLiteral("cover.prj"));
    QFile::remove(prj);
    EXPECT_TRUE(QFile::copy(QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/project/step1.prj"), prj));
    EXPECT_TRUE(mgr->openPath(text));
    EXPECT_TRUE(mgr->openBinaryDocument(bin));
    EXPECT_TRUE(mgr->openDirectoryView(dir.path()));
    EXPECT_TRUE(mgr->openProject(prj));
    EXPECT_TRUE(mgr->openHtmlView(html));
    QApplication::processEvents();

    std::set<ICommandTarget *> seen;
    std::vector<ICommandTarget *> targets;
    const auto take = [&] {
        for (ICommandTarget *t : frame->dispatcher().chain())
            if (seen.insert(t).second)
                targets.push_back(t);
    };
    const QList<QMdiSubWindow *> subs = frame->mdiArea()->subWindowList();
    // The start page is left out: it asks the web host as it opens; its
    // menu's commands are the main frame's and the application's.
    EXPECT_GE(subs.size(), 5);
    for (QMdiSubWindow *sub : subs) {
        frame->mdiArea()->setActiveSubWindow(sub);
        QApplication::processEvents();
        take();
    }
    // The output bar answers while its pane holds the focus.
    if (COutputBar *bar = app()->outputBar()) {
        bar->show();
        app()->outputPaneFocused = true;
        take();
        app()->outputPaneFocused = false;
    }
    if (ICommandTarget *t = frame->outlineCommandTarget(); t && seen.insert(t).second)
        targets.push_back(t);
    return targets;
}

TEST(CommandCoverage, EveryDefaultMenuAndKeyCommandHasAHandler)
{
    app();
    std::map<int, QString> ids;
    CUserMenu menu;
    menu.assign();
    collectMenuIds(menu.items(), QString(), ids);
    const size_t menuIds = ids.size();
    for (int m = 0; m < KeyMapCount; ++m)
        for (bool unixVi : {false, true}) {
            SKeyMap map;
            buildDefaultKeyMap(map, m, unixVi);
            for (const SKeyBinding &b : map.bindings)
                if (b.cmd)
                    ids.emplace(int(b.cmd), QStringLiteral("key map ") + standardKeyMapName(m));
        }
    EXPECT_GT(menuIds, 300u);
    EXPECT_GT(ids.size(), menuIds);

    const std::vector<ICommandTarget *> targets = allTargets();
    int handled = 0;
    for (const auto &[id, where] : ids) {
        if (inDynamicBlock(id))
            continue;
        bool has = false;
        for (ICommandTarget *t : targets)
            has = has || t->hasCommandHandler(id);
        if (reasonWithoutEffect(id))
            continue;
        handled += has;
        EXPECT_TRUE(has) << id << " \"" << commandNameFromId(quint32(id)).toStdString() << "\" from "
                         << where.toStdString() << " has no handler";
    }
    EXPECT_GT(handled, 400);
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
}

}  // namespace
