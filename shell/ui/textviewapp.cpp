/*
 * Answers what the text views' commands ask of the running application: edit modes, dropped files,
 * type settings, windows, outline headings and completion. Three stateless adapters are handed out
 * by accessor functions, two of which give null while there is no application state. The adapters
 * look up the state, the main frame and the document manager at the call and do nothing or give a
 * neutral answer when one is absent. The ruled-line and box modes live in the application state;
 * their two setters keep them apart when the settings make them exclusive, and then refresh the
 * main frame.
 */
#include "shell/ui/textviewapp.h"

#include "edit/ui/viewdispcmds.h"
#include "settings/globalvalues.h"

#include "frame/ui/zmdichildwnd.h"
#include "outline/outlinebuild.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/viewcompletion.h"
#include "document/wordedit.h"
#include "script/scriptrunner.h"
#include "settings/cmdids_drop.h"
#include "settings/cmdids_search.h"
#include "settings/typesettingsmgr.h"
#include "textwin/ui/childframe.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/appshellcommands.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputpanes.h"
#include "view/ui/textviewhandle.h"

#include <QApplication>
#include <QMenu>
#include <QPoint>

namespace {

// The search starts with the widget itself and climbs through its parents, so a frame passed in is
// returned as it is. Null means that the widget stands in no child frame.
CChildFrame *frameOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *f = qobject_cast<CChildFrame *>(w))
            return f;
    return nullptr;
}

// The mode setters go through the file's own functions, because a mode change must also reach the
// other mode, the views and the main frame. The line weight has no such followers and is written
// directly; it reads as 1 without an application.
class CAppEditModes final : public IEditModes {
public:
    bool ruledLineMode() const override { return appState() && appState()->ruledLineMode; }
    void setRuledLineMode(bool on) override { setAppRuledLineMode(on); }
    bool boxSelectMode() const override { return appState() && appState()->boxSelectMode; }
    void setBoxSelectMode(bool on) override { setAppBoxSelectMode(on); }
    int ruledLineWeight() const override { return appState() ? appState()->ruledLineWeight : 1; }
    void setRuledLineWeight(int weight) override
    {
        if (CAppState *app = appState())
            app->ruledLineWeight = weight;
    }
};

class CTextViewApp final : public ITextViewApp {
public:
    bool outputPaneFocused() const override { return appOutputPanes() && appOutputPanes()->outputPaneFocused; }
    bool clipboardHistoryOn() const override { return appState() && appState()->clipboardHistoryOn; }
    QStringList clipboardHistory() const override
    {
        CMainFrame *f = getMainFrame();
        return f ? f->clipboardHistory() : QStringList();
    }
    QStringList lastDroppedFiles() const override
    {
        CMainFrame *f = getMainFrame();
        return f ? f->lastDroppedFiles : QStringList();
    }
    // The value 1 opens the files as text and 2 as binary; other values open them with both flags
    // off.
    void openDroppedFiles(int how) override
    {
        CMainFrame *f = getMainFrame();
        CDocManager *mgr = CDocManager::instance();
        if (!f || !mgr)
            return;
        // The list is copied first, so the loop stays valid even if opening a file changes the
        // frame's kept list.
        const QStringList files = f->lastDroppedFiles;
        // Both flags belong to the manager and affect other opens too, so their old values return
        // after the last file.
        const bool keepText = mgr->forceText, keepBinary = mgr->openAsBinary;
        mgr->forceText = how == 1;
        mgr->openAsBinary = how == 2;
        for (const QString &path : files)
            mgr->openDocumentFile(path);
        mgr->forceText = keepText;
        mgr->openAsBinary = keepBinary;
    }
    QStringList typeNames() const override
    {
        QStringList types;
        if (CTypeSettingsMgr *mgr = appTypeSettingsMgr())
            mgr->collectTypeNames(types);
        return types;
    }
    void openTypeFlagsSheet(CTypeSettings *type) override
    {
        if (CMainFrame *f = getMainFrame())
            f->openTypeFlagsSheet(type);
    }
    void openTypeSettingsDialog(CTypeSettings *type, CZnDoc *doc) override
    {
        if (CMainFrame *f = getMainFrame())
            f->openTypeSettingsDialog(type, doc, 0);
    }
    // Goes through the widgets of the whole application, because the views of one type can lie in
    // several child frames.
    void viewsReapplied() override
    {
        // A type's overview image switched on or off shows or hides the column.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *f = qobject_cast<CChildFrame *>(w))
                f->syncOverviewColumn();
    }
    // The search begins at the view's parent. A null view or one outside a child frame leaves the
    // active window unchanged.
    void activateWindowOf(CZnView *view) override
    {
        CChildFrame *frame = view ? frameOf(CTextViewHandle(view).widget()->parentWidget()) : nullptr;
        CMainFrame *f = getMainFrame();
        if (frame && f)
            f->activateChildFrame(frame);
    }
    // The pane at row 0, column 0 stands for the whole window: whichever split holds the given
    // view, it is the first pane's text view that moves to the front.
    void moveWindowToFront(CZnView *view) override
    {
        COutputPanes *panes = appOutputPanes();
        CChildFrame *f = frameOf(CTextViewHandle(view).widget());
        CViewPane *first = f ? f->viewAt(0, 0) : nullptr;
        if (panes && first && first->textView())
            panes->moveViewToFront(CTextViewHandle(first->textView()).widget());
    }
    void runExternalCommand(CZnView *view) override
    {
        if (IAppShellCommands *shell = appShellCommands())
            shell->runExternalCommand(CTextViewHandle(view).widget());
    }
    // Finds the outline item for a line and copies its text. It gives false, with heading
    // untouched, when the outline setting is off, the bar or the engine is absent, or no item
    // matches.
    bool outlineHeadingAt(CZnView *view, int line, QString &heading) override
    {
        const CGlobalValues *g = appGlobalValues();
        COutlineBar *bar = getOutlineBar();
        CEditEngine *e = view ? CTextViewHandle(view).engine() : nullptr;
        if (!g || !g->bools[GB::outlineAnlzCG] || !bar || !e)
            return false;
        QWidget *frame = CTextViewHandle(view).widget()->parentWidget();
        while (frame && !qobject_cast<CZMDIChildWnd *>(frame))
            frame = frame->parentWidget();
        // The headings are refreshed before the lookup, so that the index is searched in the
        // renewed outline. A frame without an item in the bar skips this and uses the outline as
        // it stands.
        if (QTreeWidgetItem *item = frame ? bar->findFrameItem(frame) : nullptr)
            bar->refreshHeadings(item);
        const int index = engineOutline(*e).findItemIndex(line);
        // A negative index means no match; the upper bound protects the access to the items below.
        if (index < 0 || index >= int(engineOutline(*e).items.size()))
            return false;
        heading = engineOutline(*e).items[size_t(index)].text;
        return true;
    }
    void reopenInNewInstance(CZnDoc *doc) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!doc || !mgr)
            return;
        // The path is read before closing, since the document may be gone afterwards. If the close
        // is refused, for instance because the user cancels, no second instance is started.
        const QString path = doc->filePath();
        if (mgr->closeDocument(doc, false))
            mgr->openInNewInstance(path, 0);
    }
};

class CAppCompletion final : public IViewCompletionApp {
public:
    bool evaluateCalculation(const QString &expression, bool allowDigitCommas, QString &result) override
    {
        return evaluateScriptExpression(expression.constData(),
                                        expression.constData() + expression.size(),
                                        nullptr,
                                        result,
                                        false,
                                        allowDigitCommas,
                                        0,
                                        0);
    }
    void openDocument(const QString &path) override
    {
        if (IAppDocuments *docs = appDocuments())
            docs->documentLayer().openDocumentFile(path);
    }
};

}  // namespace

IEditModes *appEditModes()
{
    static CAppEditModes modes;
    // The static object exists regardless, but it is offered only while there is state behind it;
    // callers should ask again instead of keeping the pointer.
    return appState() ? &modes : nullptr;
}

ITextViewApp *textViewApp()
{
    static CTextViewApp app;
    return appState() ? &app : nullptr;
}

IViewCompletionApp *completionApp()
{
    static CAppCompletion completion;
    return &completion;
}

bool offerWordTip(CZnView &view)
{
    CZnDoc *doc = nullptr;
    // Climbs from the view to the nearest pane that has a document. The walk ends at the top of
    // the parent chain with null, which is answered like a document that records no edits.
    for (QWidget *w = CTextViewHandle(&view).widget(); w && !doc; w = w->parentWidget())
        if (auto *p = qobject_cast<CViewPane *>(w))
            doc = p->document();
    if (!doc || !doc->recordWordEdits)
        return false;
    return wordEditHistory().offerWordTip(doc->wordAfterCursor().text, doc->wordBeforeCursor().text);
}

// The order matters: the state changes first, then the views take the key tables of the mode, and
// last the main frame picks its accelerators and redraws the panes from the new state.
void setAppRuledLineMode(bool on)
{
    CAppState *app = appState();
    if (!app)
        return;
    app->ruledLineMode = on;
    const CGlobalValues *g = globalValues();
    // The box flag is cleared directly and not through setAppBoxSelectMode; the pane update at the
    // end then shows both changes at once.
    if (on && g && g->bools[GB::exclusiveBoxKeisen])
        app->boxSelectMode = false;
    // Every text view reads its keys through the tables of the mode.
    for (QWidget *w : QApplication::allWidgets())
        if (const CTextViewHandle v = CTextViewHandle::of(w))
            v.setRuledLineMode(on);
    if (CMainFrame *f = getMainFrame()) {
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
}

void setAppBoxSelectMode(bool on)
{
    CAppState *app = appState();
    if (!app)
        return;
    app->boxSelectMode = on;
    const CGlobalValues *g = globalValues();
    // This call cannot undo the box mode just set, because setAppRuledLineMode clears the box flag
    // only when it is turning the ruled-line mode on. Turning box selection off leaves the
    // ruled-line mode alone.
    if (on && app->ruledLineMode && g && g->bools[GB::exclusiveBoxKeisen])
        setAppRuledLineMode(false);
    if (CMainFrame *f = getMainFrame())
        f->updateModePanes();
}

// Blocks until the menu closes. The rows carry command ids as action data, so the chosen action
// leads straight to the frame's command handling.
void showFileDropMenu(CMainFrame *frame, const QPoint &global)
{
    if (!frame)
        return;
    static const std::pair<int, const char16_t *> rows[] = {
        {ID_DROPPED_OPEN, u"ファイルオープン"},
        {ID_DROPPED_OPEN_AS_TEXT, u"テキストとしてオープン"},
        {ID_DROPPED_OPEN_BINARY, u"バイナリモードでオープン"},
        {ID_COMPARE_DROPPED_FILE, u"文書比較(&diff)"},
        {ID_INSERT_DROPPED_FILES, u"ファイル挿入"},
        {ID_INSERT_DROPPED_NAMES, u"ファイル名挿入"},
        {ID_INSERT_DROPPED_PATHS, u"フルパス名挿入"},
        {ID_ASSOCIATE_FILE, u"Zunoに関連付ける"},
    };
    QMenu menu(frame);
    for (const auto &[id, text] : rows) {
        QAction *a = menu.addAction(QString::fromUtf16(text));
        a->setData(id);
        // The frame decides for each row whether the command is available, starting from a fresh
        // state so that one row's answer does not carry over to the next.
        SCmdUIState st;
        frame->updateCommandUI(id, st);
        a->setEnabled(st.enabled);
    }
    // Null means that the menu was dismissed without a choice, and no command runs.
    if (QAction *chosen = menu.exec(global))
        frame->runCommand(chosen->data().toInt());
}
