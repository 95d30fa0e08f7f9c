// Every command the default menus and key tables offer has a handler in
// some command target of the running application, and each kind of window
// (text, binary, directory, project, HTML, the output pane) answers what it
// offers in its own routing chain, from the keyboard macro and ":cmd" too:
// a window of each kind is opened and its chain asked. The few ids that are
// meant to do nothing are listed with the reason.
#include "automation/ui/automation.h"
#include "automation/ui/automationhost.h"
#include "edit/cmdhistory.h"
#include "edit/viengine.h"
#include "settings/cmdcatalog.h"
#include "settings/cmdids.h"
#include "settings/cmdids_file.h"
#include "settings/globalsettings.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_output.h"
#include "settings/cmdids_print.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_views.h"
#include "settings/keymap.h"
#include "settings/menu.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "script/ui/scriptrun.h"
#include "shell/ui/scriptwiring.h"
#include "views/bindoc.h"
#include "views/dirdoc.h"
#include "views/ui/binframe.h"
#include "views/ui/dirframe.h"
#include "views/ui/htmlview.h"
#include "views/ui/outputbar.h"
#include "views/ui/projectframe.h"
#include "shell/ui/automationhost.h"
#include "shell/ui/znapp.h"
#include "textwin/ui/childframe.h"
#include "view/ui/znview.h"

#include "apptestutil.h"
#include "keytable_not_taken.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <functional>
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

// A file for each kind of document, named `stem` and the kind's extension,
// in the test application's folder (the directory view shows that folder).
struct SKindFiles {
    explicit SKindFiles(const char *stem)
        : dir(testAppDir()->path()),
          text(writeTestAppFile(QStringLiteral("%1.txt").arg(QLatin1String(stem)), "text\n")),
          bin(writeTestAppFile(QStringLiteral("%1.bin").arg(QLatin1String(stem)), QByteArray("\x01\x02", 2))),
          html(writeTestAppFile(QStringLiteral("%1.html").arg(QLatin1String(stem)), "<html><body>x</body></html>")),
          prj(dir.filePath(QStringLiteral("%1.prj").arg(QLatin1String(stem))))
    {
        QFile::remove(prj);
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZN_SOURCE_DIR "/views/tests/golden/project/step1.prj"), prj));
    }
    QDir dir;
    QString text, bin, html, prj;
};

// The routing chain of each kind of window, plus the bars' own targets.
std::vector<ICommandTarget *> allTargets()
{
    CMainFrame *frame = app()->mainFrame();
    CDocManager *mgr = CDocManager::instance();
    const SKindFiles f("cover");
    EXPECT_TRUE(mgr->openPath(f.text));
    EXPECT_TRUE(mgr->openBinaryDocument(f.bin));
    EXPECT_TRUE(mgr->openDirectoryView(f.dir.path()));
    EXPECT_TRUE(mgr->openProject(f.prj));
    EXPECT_TRUE(mgr->openHtmlView(f.html));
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

// ---------------------------------------------------------------- each kind of window

// Whether a window is one of the kind.
using KindTest = bool (*)(QWidget *frame);

template <class Frame> bool frameIs(QWidget *w)
{
    return qobject_cast<Frame *>(w) != nullptr;
}

// The kinds of window and the popups of the menu definition each offers
// (its menu bar, its context menus, the overview column's and the tab's
// menus). Every kind also takes the key tables: the keys a window leaves
// go to them. The output bar's pane has a context menu of its own.
const struct SWindowKind {
    const char *name;
    KindTest is;  // null: the output bar's pane
    std::vector<int> popups;
} kWindowKinds[] = {
    {"text",
     &frameIs<CChildFrame>,
     {MenuTextView, MenuTextViewContext, MenuTextViewSelectionContext, MenuOverviewContext, MenuMdiTabsContext}},
    {"binary",
     &frameIs<CBinChildFrame>,
     {MenuBinaryView, MenuBinaryViewContext, MenuOverviewContext, MenuMdiTabsContext}},
    {"directory", &frameIs<CDirFrame>, {MenuDirectoryView, MenuDirectoryViewContext, MenuMdiTabsContext}},
    {"project",
     &frameIs<CProjectFrame>,
     {MenuProjectView, MenuProjectViewContext, MenuTodoListContext, MenuMdiTabsContext}},
    {"HTML", &frameIs<CZHtmlFrame>, {MenuMdiTabsContext}},
    {"output", nullptr, {}},
};

// The output pane's own context menu.
const int kOutputContextIds[] = {ID_EDIT_COPY,
                                 ID_OUTPUT_COPY_TO_NEW_DOCUMENT,
                                 ID_OUTPUT_CLEAR,
                                 ID_TAGS_JUMP_DEFINITION,
                                 ID_OUTPUT_COLOR_SETTINGS,
                                 ID_OUTPUT_SETTINGS};

// The ids a kind of window offers, each with where it comes from: its
// menus and context menus, and the ids of the key tables it takes.
std::map<int, QString> offeredIds(const SWindowKind &kind, const std::set<int> &notTaken)
{
    std::map<int, QString> ids;
    CUserMenu menu;
    menu.assign();
    for (int popup : kind.popups)
        if (const CMenuItem *item = menu.topLevelPopup(popup))
            collectMenuIds(item->children(), item->displayText(), ids);
    if (!kind.is)
        for (int id : kOutputContextIds)
            ids.emplace(id, QStringLiteral("output context menu"));
    // What a menu offers is answered whatever the key tables hold.
    for (const auto &[id, where] : ids)
        EXPECT_FALSE(notTaken.count(id)) << id << " is offered by " << where.toStdString() << " of a " << kind.name
                                         << " window: it cannot be left to the text windows";
    for (int m = 0; m < KeyMapCount; ++m)
        for (bool unixVi : {false, true}) {
            SKeyMap map;
            buildDefaultKeyMap(map, m, unixVi);
            for (const SKeyBinding &b : map.bindings)
                if (b.cmd && !notTaken.count(b.cmd))
                    ids.emplace(int(b.cmd), QStringLiteral("key map ") + standardKeyMapName(m));
        }
    std::erase_if(ids, [](const auto &e) { return inDynamicBlock(e.first) || reasonWithoutEffect(e.first); });
    return ids;
}

// The key-table ids a kind of window does not take (keytable_not_taken.h).
const std::set<int> &notTakenBy(const char *kind)
{
    static const std::set<int> none;
    static std::map<std::string, std::set<int>> lists;
    if (lists.empty())
        for (const SKeyTableIdsNotTaken &g : kKeyTableIdsNotTaken)
            for (const std::vector<int> *ids : {&kTextEditingIds, &g.ids})
                lists[g.kind].insert(ids->begin(), ids->end());
    const auto it = lists.find(kind);
    return it == lists.end() ? none : it->second;
}

// Makes a window of the kind the active one (the output pane: focused, with
// no window active, so that only the pane, the main frame and the
// application answer). False when none is open.
bool activateKind(const SWindowKind &kind)
{
    CMainFrame *frame = app()->mainFrame();
    app()->outputPaneFocused = false;
    if (!kind.is) {
        COutputBar *bar = app()->outputBar();
        if (!bar)
            return false;
        bar->show();
        frame->mdiArea()->setActiveSubWindow(nullptr);
        QApplication::processEvents();
        app()->outputPaneFocused = true;
        return true;
    }
    for (QMdiSubWindow *sub : frame->mdiArea()->subWindowList())
        if (kind.is(sub->widget())) {
            frame->mdiArea()->setActiveSubWindow(sub);
            QApplication::processEvents();
            return frame->mdiArea()->activeSubWindow() == sub;
        }
    return false;
}

// The text view a script's doCommand runs through: the active text
// window's pane (null in other kinds of window).
CZnView *scriptView()
{
    auto *frame = qobject_cast<CChildFrame *>(app()->getActiveView());
    return frame && frame->activeView() ? frame->activeView()->textView() : nullptr;
}

// Watches the main frame's dispatcher without letting a command run: which
// ids reached it and whether a target of the chain answered.
class CRouteProbe {
public:
    CRouteProbe()
    {
        app()->mainFrame()->dispatcher().setObserver([this](int id, ICommandTarget *answering) {
            m_seen.emplace_back(id, answering != nullptr);
            return false;
        });
    }
    ~CRouteProbe() { app()->mainFrame()->dispatcher().setObserver({}); }
    // Whether the last dispatch was the id and answered; forgets it.
    bool answered(int id)
    {
        const bool ok = !m_seen.empty() && m_seen.back().first == id && m_seen.back().second;
        m_seen.clear();
        return ok;
    }

private:
    std::vector<std::pair<int, bool>> m_seen;
};

// Each kind of window answers every id its menus, context menus and key
// tables offer in its own routing chain (not through another kind's
// window), and the id reaches that answer also from a keyboard macro's
// replay, from ":cmd", from the automation object's doCommand (another
// program over the bus) and, in a text window, from a script's doCommand
// (through the script's view).
TEST(CommandCoverage, EveryKindOfWindowAnswersWhatItOffersOnEveryRoute)
{
    app();
    // Every kind of window open once, none left from before.
    CDocManager::instance()->closeAll(false);
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    allTargets();
    CZunoApp automation(makeAutomationHost(app()));
    for (const SWindowKind &kind : kWindowKinds) {
        SCOPED_TRACE(kind.name);
        if (!activateKind(kind)) {
            ADD_FAILURE() << "no " << kind.name << " window";
            continue;
        }
        const std::set<int> &notTaken = notTakenBy(kind.name);
        const std::map<int, QString> ids = offeredIds(kind, notTaken);
        EXPECT_GT(ids.size(), 50u);
        const std::vector<ICommandTarget *> chain = app()->mainFrame()->dispatcher().chain();
        const auto answers = [&chain](int id) {
            return std::any_of(
                chain.begin(), chain.end(), [id](ICommandTarget *t) { return t->hasCommandHandler(id); });
        };
        QString list;
        CRouteProbe probe;
        for (const auto &[id, where] : ids) {
            if (!answers(id)) {
                list += QStringLiteral("\n  %1 \"%2\" from %3").arg(id).arg(commandNameFromId(quint32(id)), where);
                continue;
            }
            replayCode(CCmdHistory::commandCode(id), app()->macroHost());
            EXPECT_TRUE(probe.answered(id)) << id << " from a keyboard macro";
            app()->viEngine()->executeExCommand(QStringLiteral("cmd %1").arg(id));
            EXPECT_TRUE(probe.answered(id)) << id << " from :cmd";
            automation.doCommand(ushort(id));
            EXPECT_TRUE(probe.answered(id)) << id << " from the automation's doCommand";
            if (CZnView *view = scriptView()) {
                view->runCommand(id);
                EXPECT_TRUE(probe.answered(id)) << id << " from a script's doCommand";
            }
        }
        EXPECT_TRUE(list.isEmpty()) << "ids without a handler in a " << kind.name << " window:" << list.toStdString();
        // An id the window has come to answer leaves the list.
        for (int id : notTaken)
            EXPECT_FALSE(answers(id)) << id << " is answered in a " << kind.name
                                      << " window now: take it off the ids it does not take";
    }
    app()->outputPaneFocused = false;
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
}

// ":q" in the last text window ends the editor only when no other document
// is open: a binary, directory, project or HTML window keeps it running.
TEST(CommandCoverage, QuitEndsTheEditorOnlyWithTheLastDocumentOfAnyKind)
{
    app();
    CDocManager *mgr = CDocManager::instance();
    CGlobalSettings *gs = globalSettingsInstance();
    gs->bools[GB::exitAtQCmd] = 1;
    gs->bools[GB::exitQcmdIgnDirView] = 0;
    const SKindFiles f("quit");
    const struct {
        const char *kind;
        std::function<bool()> open;
    } others[] = {
        {"binary", [&] { return mgr->openBinaryDocument(f.bin) != nullptr; }},
        {"directory", [&] { return mgr->openDirectoryView(f.dir.path()) != nullptr; }},
        {"project", [&] { return mgr->openProject(f.prj) != nullptr; }},
        {"HTML", [&] { return mgr->openHtmlView(f.html) != nullptr; }},
        {"none", [] { return true; }},
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.kind);
        mgr->closeAll(false);
        app()->mainFrame()->mdiArea()->closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the last window may have left a new empty document.
        mgr->closeAll(false);
        ASSERT_EQ(mgr->documents().size() + mgr->binaryDocuments().size() + mgr->projectDocuments().size()
                      + mgr->htmlDocuments().size() + mgr->directoryDocuments().size(),
                  0u);
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(mgr->openPath(f.text));
        QApplication::processEvents();
        bool exited = false;
        app()->mainFrame()->dispatcher().setObserver([&exited](int id, ICommandTarget *) {
            exited = exited || id == ID_APP_EXIT;
            return id != ID_APP_EXIT;
        });
        app()->viEngine()->executeExCommand(QStringLiteral("q"));
        app()->mainFrame()->dispatcher().setObserver({});
        EXPECT_FALSE(mgr->findOpenDocument(f.text));
        EXPECT_EQ(exited, std::string(other.kind) == "none");
    }
    mgr->closeAll(false);
    app()->mainFrame()->mdiArea()->closeAllSubWindows();
}

}  // namespace
