/*
 * Fills the application-wide command table with handlers that toggle vi mode, ruled-line
 * protection, ruled-line and box selection and the line weight, and opens the header or source
 * counterpart of the active document. Each toggle or weight row is paired with an update handler
 * that reads the same state back, so menu marks follow the value and not the click. The vi and
 * protection flags are written to the registry at once; the other modes are only set in memory
 * here.
 */
#include "shell/framestatus.h"
#include "settings/globalvalues.h"
#include "shell/ui/appcmds.h"
#include "frame/cmdregistry.h"

#include "settings/cmdids_file.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_tools.h"
#include "settings/typesettingsmgr.h"
#include "textwin/cmdlinehost.h"
#include "shell/framecmds.h"
#include "shell/ui/textviewapp.h"
#include "shell/ui/znapp.h"
#include "document/zndoc.h"
#include "view/ui/textviewwidget.h"

#include <QFileInfo>

namespace {

// The application's own values win over the process-wide ones; the result can still be null, so
// callers test it.
CGlobalValues *globals(CZnApp *app)
{
    return app->getGlobalValues() ? app->getGlobalValues() : globalValues();
}

void saveGlobalsAndTypeMap(CZnApp *app)
{
    if (CGlobalValues *g = globals(app))
        g->saveToRegistry();
    if (CTypeSettingsMgr *mgr = app->getTypeSettingsMgr())
        mgr->saveToRegistry();
}

}  // namespace

void switchHeaderSource(CZnApp *app)
{
    CZnView *view = activeTextViewOf(app->getActiveView());
    auto *doc = view && textViewDocument(view) ? dynamic_cast<CZnDoc *>(textViewDocument(view)) : nullptr;
    if (!doc || doc->pathName().isEmpty())
        return;
    const QStringList candidates = headerSourceCandidates(doc->pathName());
    if (candidates.isEmpty())
        return;
    // The first candidate that is a regular file wins, so the order of the list decides when both
    // x.cpp and x.c exist. A directory of that name is passed over.
    for (const QString &path : candidates)
        if (QFileInfo(path).isFile()) {
            app->openDocumentByPath(path, false);
            return;
        }
    if (CMainFrame *f = app->mainFrame())
        setFrameStatusText(f, QStringLiteral("ファイルが存在しません。"));
}

static void bindApplicationModeCommands(CCommandMap &m, CZnApp *app)
{
    m.on(ID_VI_ENABLE, [app] {
        CGlobalValues *g = globals(app);
        if (!g)
            return;
        g->bools[GB::vi] = !g->bools[GB::vi];
        // Saved before the early return below, so that switching vi on is stored as well as
        // switching it off.
        saveGlobalsAndTypeMap(app);
        if (g->bools[GB::vi])
            return;
        // Without vi the editor is modeless: insert mode and no command line.
        if (ICommandLineHost *host = app->commandLineHost()) {
            host->reset();
            host->setMode(EViMode::Insert);
        }
        if (CMainFrame *f = app->mainFrame()) {
            setFrameStatusText(f, QString());
            updateFrameModePanes(f);
        }
    });
    m.onUpdate(ID_VI_ENABLE, [app](SCmdUIState &s) { s.setCheck(globals(app) && globals(app)->bools[GB::vi]); });
    m.on(ID_RULED_LINE_PROTECT, [app] {
        if (CGlobalValues *g = globals(app)) {
            g->bools[GB::keisenProtect] = !g->bools[GB::keisenProtect];
            g->saveToRegistry();
        }
    });
    m.onUpdate(ID_RULED_LINE_PROTECT,
               [app](SCmdUIState &s) { s.setCheck(globals(app) && globals(app)->bools[GB::keisenProtect]); });
    // The text view answers these first; here they work without one.
    m.on(ID_RULED_LINE_MODE, [app] { setAppRuledLineMode(!app->ruledLineMode); });
    m.onUpdate(ID_RULED_LINE_MODE, [app](SCmdUIState &s) { s.setCheck(app->ruledLineMode); });
    m.on(ID_BOX_SELECT_MODE, [app] { setAppBoxSelectMode(!app->boxSelectMode); });
    m.onUpdate(ID_BOX_SELECT_MODE, [app](SCmdUIState &s) { s.setCheck(app->boxSelectMode); });
    // Both rows write one field, and the radio mark compares against it: with weight 2 stored, the
    // thick row is marked and the thin one is not.
    for (int weight : {1, 2}) {
        const int id = weight == 1 ? ID_RULED_LINE_THIN : ID_RULED_LINE_THICK;
        m.on(id, [app, weight] { app->ruledLineWeight = weight; });
        m.onUpdate(id, [app, weight](SCmdUIState &s) { s.setRadio(app->ruledLineWeight == weight); });
    }
    m.on(ID_FILE_SWITCH_HEADER_SOURCE, [app] { switchHeaderSource(app); });
}

const CCommandRegistration kApplicationModeCommands(ECmdScope::Application, 10, "application modes",
                                                    &bindApplicationModeCommands);
