// The application's side of the find and replace dialogs (edit/ui/finddialogs.h).

#include "edit/ui/finddialogs.h"
#include "textwin/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/textviewapp.h"
#include "shell/appdocuments.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "view/layoutpos.h"
#include "view/ui/textviewhandle.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// Answers the find and replace dialogs from the application's live state: settings, engine,
// patterns, last search and history are fetched again at each call, so the one shared object keeps
// nothing itself. Stepping through windows rests on isTextView, which accepts a subwindow only
// when its child frame shows a text view and its document is not a console. nextTextWindowView
// picks a view that way, and activateWindowOf brings the frame around a given view to the front.
bool isTextView(QMdiSubWindow *sub, CZnView *&view)
{
    auto *frame = sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
    CViewPane *pane = frame ? frame->activeView() : nullptr;
    CZnDoc *doc = frame ? frame->document() : nullptr;
    view = pane ? pane->textView() : nullptr;
    return view && doc && !doc->isConsole;
}

class CAppFindApp final : public IFindApp {
public:
    CGlobalValues *globalSettings() override { return appGlobalValues(); }
    CViEngine *viEngine() override { return appViEngine(); }
    ISearchPatterns &searchPatterns() override { return *appSearchPatterns(); }
    QString lastSearchText() const override { return appState() ? appState()->lastSearchText : QString(); }
    bool lastSearchIsRegex() const override { return appState() && appState()->lastSearchIsRegex; }
    CHistoryList &findHistory() override { return appState()->findHistory; }
    void setHighlightAllMatches(bool on) override
    {
        if (CAppState *app = appState())
            app->highlightAllMatches = on;
    }
    // The open flag follows from the target: a view means the dialog is open, null means it has
    // closed. Both fields change together here.
    void setFindDialogTarget(QWidget *view) override
    {
        if (CAppState *app = appState()) {
            app->findDialogOpen = view != nullptr;
            app->findDialogTarget = view;
        }
    }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = appMainFrame())
            setFrameStatusText(f, text);
    }
    // Walks the subwindows in creation order, starting behind the one that holds the given view
    // and wrapping round. With three windows and the view in index 2 the order is 0, 1, 2, so its
    // own window is tried last and comes back when no other qualifies. A null or unfound view
    // leaves the start at -1, and the walk begins at index 0.
    CZnView *nextTextWindowView(CZnView *after) override
    {
        QMdiArea *area = frameMdiArea(appMainFrame());
        if (!area)
            return nullptr;
        const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
        int at = -1;
        for (int i = 0; i < subs.size(); ++i)
            if (after && subs[i]->isAncestorOf(CTextViewHandle(after).widget()))
                at = i;
        for (int k = 1; k <= subs.size(); ++k) {
            CZnView *v = nullptr;
            if (isTextView(subs[(at + k + subs.size()) % subs.size()], v))
                return v;
        }
        return nullptr;
    }
    // A document can be shown in several frames, so the frame is chosen by whether it contains
    // this view's widget, not by the document alone.
    void activateWindowOf(CZnView *v) override
    {
        CDocManager *mgr = CDocManager::instance();
        auto *doc = dynamic_cast<CZnDoc *>(CTextViewHandle(v).document());
        if (doc && mgr)
            for (CChildFrame *frame : mgr->framesOf(doc))
                if (frame->isAncestorOf(CTextViewHandle(v).widget())) {
                    if (CMainFrame *f = appMainFrame())
                        f->activateChildFrame(frame);
                    break;
                }
    }
    void pushJumpPosition(CZnView *view) override
    {
        if (IAppDocuments *docs = appDocuments())
            docs->pushJumpPosition(CTextViewHandle(view).widget(), CTextViewHandle(view).cursorPos());
    }
    bool hasGrepDialog() const override { return appState() && appState()->openGrepDialog; }
    void openGrepDialog(const QString &pattern) override
    {
        if (CAppState *app = appState(); app && app->openGrepDialog)
            app->openGrepDialog(pattern);
    }
};

}  // namespace

// Made at the first call and kept until the program ends; callers share it and must not delete it.
IFindApp *appFindApp()
{
    static CAppFindApp app;
    return &app;
}
