/*
 * Binds a text view's conversion and ruled-line commands to its command map. Each handler fetches
 * the view core from the host when it runs, does its edit and then has the view report the
 * cursor's move. The ruled-line mode and pen weight live in the application and so are shared by
 * all views; setAppRuledLineMode carries a change of mode to the views and the main frame.
 */
#include "shell/ui/viewtoolcmds.h"

#include "edit/ruledpen.h"
#include "edit/textconv.h"
#include "edit/viewconvert.h"
#include "shell/commandtarget.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "view/viewlinemgr.h"
#include "view/viewcore.h"

#include <QApplication>
#include <utility>

#include <QApplication>
#include <utility>

namespace {

// Without a view core the answer is false: conversions then stay enabled but do nothing, and the
// box frame command is disabled.
bool hasBoxSelection(CViewViHost *host)
{
    CViewCore *c = host->viewCore();
    return c && c->selectionKind == SelectionBox;
}

int ruledWeight()
{
    CZnApp *app = znApp();
    return app ? app->ruledLineWeight : 1;
}

void afterRuledEdit(CViewViHost *host)
{
    if (CZnView *v = host->view()) {
        v->ensureCursorVisible();
        Q_EMIT v->cursorMoved();
    }
}

}  // namespace

void setAppRuledLineMode(bool on)
{
    CZnApp *app = znApp();
    if (!app)
        return;
    // Set before the views and the frame are told, so that whatever they read from the application
    // is already the new mode.
    app->ruledLineMode = on;
    const CGlobalSettings *g = globalSettingsInstance();
    // Box selection gives way only when the ruled mode is switched on and the setting asks for it;
    // switching off does not bring it back.
    if (on && g && g->bools[GB::exclusiveBoxKeisen])
        app->boxSelectMode = false;
    // Every text view reads its keys through the tables of the mode.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<CZnView *>(w))
            v->setRuledLineMode(on);
    if (CMainFrame *f = getMainFrame()) {
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
}

// The handlers capture host as a plain pointer, so it must outlive the bindings in the map.
void bindViewToolCommands(CCommandMap &map, CViewViHost *host)
{
    // Conversions: 32999 + kind below 26, 33671 + kind from 26.
    const auto convert = [host](unsigned kind) {
        if (CViewCore *c = host->viewCore()) {
            convertSelection(host, c, kind);
            if (CZnView *v = host->view())
                Q_EMIT v->cursorMoved();
        }
    };
    const auto notInBox = [host](SCmdUIState &st) { st.enabled = !hasBoxSelection(host); };
    // Kinds 18-23 have no command of the catalogue (scripts reach 19, 22
    // and 23 through the string conversion).
    for (const auto &[first, last] : {std::pair{0u, 17u}, std::pair{24u, 25u}}) {
        map.onRange(commandOfTransKind(first), commandOfTransKind(last), [convert](int id) {
            convert(unsigned(id - commandOfTransKind(0)));
        });
        map.onUpdateRange(commandOfTransKind(first), commandOfTransKind(last), notInBox);
    }
    // The second block does not follow on from the first, so it is decoded from its own start:
    // kind 27 has id 33698, and 33698 - 33697 + 26 gives 27. Subtracting the id of kind 0 would
    // give 699.
    map.onRange(commandOfTransKind(26), commandOfTransKind(35), [convert](int id) {
        convert(unsigned(id - commandOfTransKind(26) + 26));
    });
    map.onUpdateRange(commandOfTransKind(26), commandOfTransKind(35), notInBox);

    // Ruled lines: the pen steps, the frame around a box, rows and columns.
    const auto pen = [host](auto step) {
        CViewCore *c = host->viewCore();
        if (!c)
            return;
        // Built anew for each command, so a changed pen weight takes effect with the next stroke.
        CRuledLineOps ops(host, c, ruledWeight());
        step(ops);
        afterRuledEdit(host);
    };
    // The flag of the four step calls selects erasing: false in the draw commands, true in the
    // erase commands.
    map.on(ID_RULED_DRAW_LEFT, [pen] { pen([](CRuledLineOps &o) { o.ruledLeft(false); }); });
    map.on(ID_RULED_DRAW_RIGHT, [pen] { pen([](CRuledLineOps &o) { o.ruledRight(false); }); });
    map.on(ID_RULED_DRAW_UP, [pen] { pen([](CRuledLineOps &o) { o.ruledUp(false); }); });
    map.on(ID_RULED_DRAW_DOWN, [pen] { pen([](CRuledLineOps &o) { o.ruledDown(false); }); });
    map.on(ID_RULED_ERASE_LEFT, [pen] { pen([](CRuledLineOps &o) { o.ruledLeft(true); }); });
    map.on(ID_RULED_ERASE_RIGHT, [pen] { pen([](CRuledLineOps &o) { o.ruledRight(true); }); });
    map.on(ID_RULED_ERASE_UP, [pen] { pen([](CRuledLineOps &o) { o.ruledUp(true); }); });
    map.on(ID_RULED_ERASE_DOWN, [pen] { pen([](CRuledLineOps &o) { o.ruledDown(true); }); });
    map.on(ID_BOX_DRAW_RULED_LINES, [pen] { pen([](CRuledLineOps &o) { o.drawBoxRuled(); }); });
    map.onUpdate(ID_BOX_DRAW_RULED_LINES, [host](SCmdUIState &st) { st.enabled = hasBoxSelection(host); });
    map.on(ID_RULED_INSERT_PREV, [pen, host] {
        // In the cell view mode the command belongs to the CSV records.
        CViewCore *c = host->viewCore();
        if (c && c->getLineMgr() && c->getLineMgr()->params().csvViewMode)
            return;
        pen([](CRuledLineOps &o) { o.insertRuledRowBefore(); });
    });
    map.on(ID_RULED_LINE_MODE, [] {
        if (CZnApp *app = znApp())
            setAppRuledLineMode(!app->ruledLineMode);
    });
    map.onUpdate(ID_RULED_LINE_MODE, [](SCmdUIState &st) {
        CZnApp *app = znApp();
        st.setCheck(app && app->ruledLineMode ? 1 : 0);
    });
    for (int weight : {1, 2}) {
        const int id = weight == 1 ? ID_RULED_LINE_THIN : ID_RULED_LINE_THICK;
        // weight is captured by value, as the loop variable is gone when the command runs. With no
        // application, ruledWeight() gives 1 and the thin entry shows as chosen.
        map.on(id, [weight] {
            if (CZnApp *app = znApp())
                app->ruledLineWeight = weight;
        });
        map.onUpdate(id, [weight](SCmdUIState &st) { st.setRadio(ruledWeight() == weight); });
    }
}
