// The documents and the main frame as the application's output panes see
// them.
#include "shell/ui/outputhost.h"

#include "textwin/ui/childframe.h"
#include "shell/appstate.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "views/ui/outputbar.h"
#include "views/ui/outputpanes.h"

namespace {

// Each call looks up the document manager or the frame afresh and keeps neither. While there is no
// manager, the lookups give null or an empty list and the actions do nothing.
class CAppOutputPanesHost final : public IOutputPanesHost {
public:
    // state is kept as a plain pointer and is not owned. It must not be null and must outlive the
    // host, because updateAlternateFile uses it without a test.
    CAppOutputPanesHost(CAppState *state, std::function<CMainFrame *()> frame)
        : m_state(state), m_frame(std::move(frame))
    {
    }

    COutputBar *outputBar() const override
    {
        CMainFrame *f = m_frame();
        // The cast gives null when the frame's bar is not a COutputBar, so callers have one null
        // case for both a missing frame and a missing bar.
        return f ? qobject_cast<COutputBar *>(f->outputBar()) : nullptr;
    }
    CZnDoc *newDocument() override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->newDocument() : nullptr;
    }
    void giveBackUntitledNumber() override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->giveBackUntitledNumber();
    }
    void activateDocument(CZnDoc *doc) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->activate(doc);
    }
    void closeDocument(CZnDoc *doc) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->closeDocument(doc, false);
    }
    CZnView *firstTextView(const CZnDoc *doc) const override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->firstTextView(doc) : nullptr;
    }
    std::vector<CZnDoc *> documents() const override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr ? mgr->documents() : std::vector<CZnDoc *>();
    }
    CZnView *textViewOf(QObject *docView) const override
    {
        // docView may be a pane or the text view itself. A pane gives its inner text view,
        // anything else is tried as a view, and an object that is neither gives null.
        auto *pane = qobject_cast<CViewPane *>(docView);
        return pane ? pane->textView() : qobject_cast<CZnView *>(docView);
    }
    void activateView(CZnView *view, CZnDoc *doc) override
    {
        // A document can have several views, so the frame is asked for this very view. Without a
        // frame only the document can be named.
        if (CMainFrame *f = getMainFrame())
            f->activateChildFrame(view);
        else
            activateDocument(doc);
    }
    QObject *textFrameOf(QWidget *view) const override
    {
        // The climb starts at view itself, so a child frame passed in is its own answer. A view
        // outside any child frame, or a null one, ends the loop with null.
        QWidget *frame = view;
        while (frame && !qobject_cast<CChildFrame *>(frame))
            frame = frame->parentWidget();
        return frame;
    }
    void updateAlternateFile(const QString &title, const QString &path, QObject *frame) override
    {
        m_state->updateAlternateFile(title, path, frame);
    }

private:
    CAppState *m_state;
    std::function<CMainFrame *()> m_frame;
};

}  // namespace

std::unique_ptr<IOutputPanesHost> makeOutputPanesHost(CAppState *state, std::function<CMainFrame *()> frame)
{
    return std::make_unique<CAppOutputPanesHost>(state, std::move(frame));
}
