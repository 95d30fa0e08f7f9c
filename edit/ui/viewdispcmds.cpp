/*
 * Binds the display, wrapping, fold and section commands of a text view into its pane's command
 * map. The handlers keep the host, not the view, and ask it again at each call, so a command acts
 * on the view the host has at that moment. Settings commands change the type settings reached
 * through the view's text engine and then have the open views take their settings again. Fold,
 * section and presentation commands go straight to the view and change no settings here.
 */
#include "edit/ui/viewdispcmds.h"
#include "frame/cmdregistry.h"

#include "engine/enginecsv.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_view.h"
#include "settings/typesettings.h"
#include "settings/ui/settingsdlg.h"
#include "frame/commandtarget.h"
#include "edit/ui/textviewhost.h"
#include "document/zndoc.h"
#include "view/ui/znview.h"

#include <QApplication>

namespace {

// The wait cursor while a command lays out or measures a whole document.
class CWaitCursorScope {
public:
    // Qt keeps override cursors on a stack, so scopes may nest.
    CWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Runs on every way out of the scope, early returns included, so each cursor set is matched by
    // one restore.
    ~CWaitCursorScope() { QApplication::restoreOverrideCursor(); }
    // A copy would restore twice for one set and take away the cursor of an outer scope.
    CWaitCursorScope(const CWaitCursorScope &) = delete;
    CWaitCursorScope &operator=(const CWaitCursorScope &) = delete;
};

// Null without a view, a text engine or settings; the handlers then do nothing and the update
// handlers disable their command.
CTypeSettings *typeOf(ITextViewHost *host)
{
    CZnView *v = host->view();
    const CEngineText *e = v ? v->getEngineText() : nullptr;
    return e ? e->typeSettings() : nullptr;
}

// Null as well when the view's document is not a CZnDoc, so callers need a way on without it.
CZnDoc *docOf(ITextViewHost *host)
{
    CZnView *v = host->view();
    return v && v->document() ? dynamic_cast<CZnDoc *>(v->document()) : nullptr;
}

// The cell view mode or its separator changed: the document's table
// blocks are measured again.
void rebuildCells(ITextViewHost *host)
{
    CWaitCursorScope wait;
    // A document does the rebuild where there is one; only otherwise is the view's own engine
    // asked directly.
    if (CZnDoc *doc = docOf(host))
        doc->rebuildCsvBlocks(false);
    else if (CZnView *v = host->view(); v && v->getEngineCsv())
        v->getEngineCsv()->rebuildCsvBlocks();
}

// The views, then their windows, take the changed settings.
void reapplySettings(ITextViewHost *host, CZnView *hint)
{
    reapplySettingsToViews(hint);
    if (ITextViewApp *app = host->viewApp())
        app->viewsReapplied();
}

// Switches the wrapping of the view's type: 0 is none, 1 at a column, 2 at the window. The current
// view is laid out here and then passed as the hint, so the sweep over the other views does not
// lay it out a second time.
void wrapCommand(ITextViewHost *host, int layout)
{
    CZnView *v = host->view();
    CTypeSettings *ts = typeOf(host);
    if (!v || !ts)
        return;
    CWaitCursorScope wait;
    // Selection ends are layout positions, which would point at other text once the lines are
    // wrapped differently.
    v->viewCore().cancelSelection();
    ts->enums[TE::layout] = layout;
    ts->save();
    // The argument tells only wrapped from unwrapped, since 1 and 2 both give true. The exact mode
    // has to be in the settings before this call.
    v->relayoutLines(layout != 0);
    v->ensureCursorVisible(false);
    reapplySettings(host, v);
}

}  // namespace

// Finds the views by scanning the application's widgets, so no list of views has to be kept in
// step with windows opening and closing.
void reapplySettingsToViews(CZnView *hint)
{
    // Hidden widgets are reported too, so a view that is not on screen also gets the new settings.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *v = qobject_cast<CZnView *>(w);
        if (!v || v == hint || !v->lineMgr())
            continue;
        // Must be read before the settings are applied, to compare with the count afterwards.
        const int visible = v->viewCore().visibleLines;
        v->applyTypeSettings();
        v->invalidateOverviewImage();
        // A changed line count can leave the caret outside the window: with 40 visible lines
        // before and 30 after, a caret on row 35 would be lost from sight. With an equal count no
        // scrolling is asked for.
        if (v->viewCore().visibleLines != visible)
            v->ensureCursorVisible(false);
        v->redraw();
    }
}

// The handlers hold host as a plain pointer, so the host must outlive the map.
static void bindViewDisplayCommands(CCommandMap &map, ITextViewHost *host)
{
    // Copied into the handlers, because this local is gone when they run.
    const auto view = [host] { return host->view(); };
    const auto hasType = [host](SCmdUIState &st) { st.enabled = typeOf(host) != nullptr; };

    // ---- cell view mode and separator ----
    map.on(ID_VIEW_CSV_MODE, [host] {
        CTypeSettings *ts = typeOf(host);
        if (!ts)
            return;
        ts->bools[TB::ViewCSVMode] = !ts->bools[TB::ViewCSVMode];
        ts->save();
        // The cells are measured with the new mode before the views take the settings and repaint.
        rebuildCells(host);
        // No hint: the current view has not laid itself out here, so the sweep must include it.
        reapplySettings(host, nullptr);
    });
    map.onUpdate(ID_VIEW_CSV_MODE, [host](SCmdUIState &st) {
        const CTypeSettings *ts = typeOf(host);
        st.enabled = ts != nullptr;
        // The && binds tighter than the ?:, so missing settings give an unchecked item.
        st.check = ts && ts->bools[TB::ViewCSVMode] ? 1 : 0;
    });
    const std::pair<int, int> separators[] = {
        {ID_CSV_SEPARATOR_COMMA, 0}, {ID_CSV_SEPARATOR_TAB, 1}, {ID_CSV_SEPARATOR_USER, 2}};
    for (const auto &[id, value] : separators) {
        // A plain copy, since a lambda cannot capture a structured binding before C++20 and the
        // table itself ends with this function.
        const int xsv = value;
        map.on(id, [host, xsv] {
            CTypeSettings *ts = typeOf(host);
            if (!ts)
                return;
            ts->enums[TE::XSV] = xsv;
            ts->save();
            rebuildCells(host);
            reapplySettings(host, nullptr);
        });
        map.onUpdate(id, [host, xsv](SCmdUIState &st) {
            const CTypeSettings *ts = typeOf(host);
            st.enabled = ts != nullptr;
            // At most one of the three items is checked: a stored value of 1 checks the tab item
            // only.
            st.check = ts && ts->enums[TE::XSV] == xsv ? 1 : 0;
        });
    }

    // ---- wrapping ----
    const std::pair<int, int> wraps[] = {{ID_WRAP_NONE, 0}, {ID_WRAP_AT_COLUMN, 1}, {ID_WRAP_AT_WINDOW, 2}};
    for (const auto &[id, value] : wraps) {
        const int layout = value;
        map.on(id, [host, layout] { wrapCommand(host, layout); });
        map.onUpdate(id, [host, layout](SCmdUIState &st) {
            const CTypeSettings *ts = typeOf(host);
            st.enabled = ts != nullptr;
            st.check = ts && ts->enums[TE::layout] == layout ? 1 : 0;
        });
    }

    // ---- line numbers, overview column, presentation mode ----
    map.on(ID_VIEW_LINE_NUMBERS, [host, view] {
        CTypeSettings *ts = typeOf(host);
        CZnView *v = view();
        if (!ts || !v)
            return;
        ts->bools[TB::number] = !ts->bools[TB::number];
        v->applyTypeSettings();
        // The sweep skips the view named as the hint, which is why this view applies its settings
        // before and redraws itself after.
        reapplySettings(host, v);
        v->redraw();
    });
    map.onUpdate(ID_VIEW_LINE_NUMBERS, [host](SCmdUIState &st) {
        const CTypeSettings *ts = typeOf(host);
        st.enabled = ts != nullptr;
        st.check = ts && ts->bools[TB::number] ? 1 : 0;
    });
    map.on(ID_VIEW_OVERVIEW, [host] {
        CTypeSettings *ts = typeOf(host);
        if (!ts)
            return;
        ts->bools[TB::outlineImage] = !ts->bools[TB::outlineImage];
        ts->save();
        reapplySettings(host, nullptr);
        if (CZnDoc *doc = docOf(host))
            doc->redrawViews();
    });
    map.onUpdate(ID_VIEW_OVERVIEW, [host](SCmdUIState &st) {
        const CTypeSettings *ts = typeOf(host);
        st.enabled = ts != nullptr;
        st.check = ts && ts->bools[TB::outlineImage] ? 1 : 0;
    });
    map.on(ID_PRESENTATION_MODE, [view] {
        if (CZnView *v = view()) {
            // The mode belongs to this one view, so no other view has to be refreshed.
            v->setPresentationMode(!v->presentationMode());
            v->redraw();
        }
    });
    map.onUpdate(ID_PRESENTATION_MODE, [view](SCmdUIState &st) {
        CZnView *v = view();
        st.enabled = v != nullptr;
        st.check = v && v->presentationMode() ? 1 : 0;
    });

    // ---- font size and the horizontal range ----
    map.on(ID_VIEW_FONT, [host, view] {
        CTypeSettings *ts = typeOf(host);
        CZnView *v = view();
        if (!ts || !v)
            return;
        // Goes into the dialog as the starting value and comes back as the chosen one. Working on
        // a copy leaves the settings untouched when the dialog is cancelled.
        int size = int(ts->ints[TI::fontSize]);
        if (!runFontSizeDialog(v, size))
            return;
        ts->ints[TI::fontSize] = size;
        // The resolution is at least 72: a screen at 96 keeps 96, a reported 0 becomes 72. Size
        // and resolution are both set before the font is created.
        ts->setDpi(std::max(72, v->logicalDpiY()));
        ts->createFont();
        ts->parseTabPositions();
        v->applyTypeSettings();
        reapplySettings(host, v);
        ts->save();
    });
    map.onUpdate(ID_VIEW_FONT, hasType);
    // The colour sheet of the view's type.
    map.on(ID_COLOR_SETTINGS, [host] {
        CTypeSettings *ts = typeOf(host);
        ITextViewApp *app = host->viewApp();
        if (ts && app)
            app->openTypeFlagsSheet(ts);
    });
    map.onUpdate(ID_COLOR_SETTINGS, hasType);
    // The settings dialog on the view's type and document.
    map.on(ID_SETTINGS_DIALOG, [host] {
        CTypeSettings *ts = typeOf(host);
        ITextViewApp *app = host->viewApp();
        // A view whose document is not a CZnDoc still gets the dialog, with a null document.
        if (ts && app)
            app->openTypeSettingsDialog(ts, docOf(host));
    });
    map.on(ID_HSCROLL_FIT_LONGEST_LINE, [view] {
        CZnView *v = view();
        const CEngineText *e = v ? v->getEngineText() : nullptr;
        if (!e)
            return;
        CWaitCursorScope wait;
        // The maximum over the lines: lengths 12, 80 and 35 give 80, and a text without lines
        // gives 0.
        int longest = 0;
        for (int l = 1, n = e->lineCount(); l <= n; ++l) {
            int len = 0;
            // Called for the length it writes into len; the text itself is not used.
            e->getLineText(l, len);
            longest = std::max(longest, len);
        }
        // Set before the scroll bars are updated, so that they take the new range.
        v->setLongestLineLength(longest);
        v->viewCore().updateScrollBars();
        v->redraw();
    });

    // ---- folds ----
    const auto notCompared = [view](SCmdUIState &st) {
        // Folding by level is off while the line manager has a partner, and also without a view or
        // a line manager.
        CZnView *v = view();
        st.enabled = v && v->lineMgr() && !v->lineMgr()->partner;
    };
    map.on(ID_FOLD, [view] {
        if (CZnView *v = view())
            v->foldCommand();
    });
    map.onUpdate(ID_FOLD, [view](SCmdUIState &st) {
        CZnView *v = view();
        st.enabled = v && v->canFold();
    });
    map.on(ID_UNFOLD, [view] {
        if (CZnView *v = view())
            v->unfoldAtCursor();
    });
    map.onUpdate(ID_UNFOLD, [view](SCmdUIState &st) {
        CZnView *v = view();
        st.enabled = v && v->canUnfoldAtCursor();
    });
    map.on(ID_UNFOLD_ALL, [view] {
        if (CZnView *v = view())
            v->unfoldAll();
    });
    // The same levels 1 to 3 serve both kinds of folding; ID_FOLD_INDENT_2, for example, ends in
    // foldRegions(2, true).
    const struct {
        int id;
        int level;
        bool byIndent;
    } levels[] = {{ID_FOLD_LEVEL_1, 1, false},
                  {ID_FOLD_LEVEL_2, 2, false},
                  {ID_FOLD_LEVEL_3, 3, false},
                  {ID_FOLD_INDENT_1, 1, true},
                  {ID_FOLD_INDENT_2, 2, true},
                  {ID_FOLD_INDENT_3, 3, true}};
    for (const auto &l : levels) {
        // Copies, because l refers into a local table that no longer exists when the handler runs.
        const int level = l.level;
        const bool byIndent = l.byIndent;
        map.on(l.id, [view, level, byIndent] {
            if (CZnView *v = view())
                v->foldRegions(level, byIndent);
        });
        map.onUpdate(l.id, notCompared);
    }

    // ---- section moves over headings or difference blocks ----
    map.on(ID_PREV_SECTION, [view] {
        if (CZnView *v = view())
            v->sectionMove(false);
    });
    map.on(ID_NEXT_SECTION, [view] {
        if (CZnView *v = view())
            v->sectionMove(true);
    });
}

// This object exists for its constructor, which hands the binder to the registry at program start;
// nothing else in the file calls the binder.
const CCommandRegistration kViewDisplayCommands(ECmdScope::TextViewHost, 40, "view display", &bindViewDisplayCommands);
