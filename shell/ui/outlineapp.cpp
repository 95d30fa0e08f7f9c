/*
 * Connects the outline bar to the running application. The bar's requests arrive at small adapter
 * classes, which pass them on to the main frame, the document manager or the shared application
 * parts, and do nothing or return an empty result where such a part is absent. wireOutlineBar
 * gives the bar its host, handles a window dropped on another and adds the projects' side.
 * makeOutlineCommands builds the menu commands on a host of their own.
 */
#include "shell/ui/outlineapp.h"

#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinecommands.h"
#include "outline/ui/outlinewiring.h"
#include "compare/ui/compare.h"
#include "compare/ui/compareglobals.h"
#include "compare/ui/greprunner.h"
#include "textwin/ui/childframe.h"
#include "shell/framestatus.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/projectoutlinehost.h"
#include "textwin/ui/viewvihost.h"
#include "shell/appparts.h"
#include "shell/appstate.h"
#include "shell/ui/textviewapp.h"
#include "views/ui/outputpanes.h"
#include "views/ui/projectoutline.h"

namespace {

// Null for a frame that is not a text window, such as a project frame; the callers here test for
// it.
CViewPane *paneOfFrame(QWidget *frame)
{
    auto *child = qobject_cast<CChildFrame *>(frame);
    return child ? child->activeView() : nullptr;
}

// The application as the outline bar sees it.
class CAppOutline final : public IOutlineApp {
public:
    explicit CAppOutline(CMainFrame *frame) : m_frame(frame) {}
    CViEngine *viEngine() override { return appViEngine(); }
    ITextViewHost *textHostOfFrame(QWidget *frame) override
    {
        CViewPane *pane = paneOfFrame(frame);
        // A pane whose view is not a text view has no host to offer, so null is returned for it
        // too.
        return pane && pane->textView() ? pane->viHost() : nullptr;
    }
    CEditEngine *engineOfFrame(const QWidget *frame) override
    {
        const auto *child = qobject_cast<const CChildFrame *>(frame);
        CZnDoc *doc = child ? child->document() : nullptr;
        return doc ? doc->engine() : nullptr;
    }
    void recordKey(quint32 code) override
    {
        if (CAppState *app = appState())
            app->recordHistory(code);
    }
    void runCommand(int id) override { m_frame->runCommand(id); }
    bool trackUserPopup(int index, const QPoint &pos) override { return m_frame->trackUserPopup(index, pos); }
    void setStatusText(const QString &text) override
    {
        if (CMainFrame *f = getMainFrame())
            f->setStatusText(text);
    }
    void writeOutput(const QString &text) override
    {
        if (COutputPanes *panes = appOutputPanes())
            panes->appendOutput(text, true, false);
    }
    QStringList documentHistory() override
    {
        CAppState *app = appState();
        return app ? app->activeDocumentHistory.entries() : QStringList();
    }
    void setSearchPattern(const QString &pattern) override
    {
        if (ISearchPatterns *patterns = appSearchPatterns())
            patterns->setSearchPattern(pattern, true);
    }

private:
    CMainFrame *m_frame;
};

// What the bar's menu commands ask of the application.
class CAppOutlineCommandsHost final : public IOutlineCommandsHost {
public:
    void reopenInNewInstance(QWidget *frame) override
    {
        CViewPane *pane = paneOfFrame(frame);
        CZnDoc *doc = pane ? pane->document() : nullptr;
        CDocManager *mgr = CDocManager::instance();
        if (!doc || !mgr || doc->pathName().isEmpty())
            return;
        // The path is copied first, because closing can destroy the document. The new instance
        // starts only if the close succeeded, so a refused close leaves the file open here alone.
        const QString path = doc->pathName();
        if (mgr->closeDocument(doc, true))
            mgr->openInNewInstance(path, 0);
    }
    void runGrepDialog(const QString &folder, const QString &fileTypes) override
    {
        if (CGrepRunner *grep = appGrepRunner())
            grep->runDialog(QString(), false, folder, fileTypes);
    }
};

}  // namespace

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame)
{
    // Neither object has a Qt parent, so both live on the heap until the bar is destroyed. The
    // host was built on a reference to app, and is therefore deleted before it.
    auto *app = new CAppOutline(frame);
    auto *host = new COutlineAppHost(*app);
    bar->setHost(host);
    QObject::connect(bar, &QObject::destroyed, [app, host] {
        delete host;
        delete app;
    });
    // With frame as the context object, the connection ends when the main frame is destroyed, so
    // the captured pointer is not used after that.
    QObject::connect(bar, &COutlineBar::compareRequested, frame, [frame](QWidget *target, QWidget *dragged) {
        CViewPane *targetPane = paneOfFrame(target);
        CViewPane *draggedPane = paneOfFrame(dragged);
        if (!targetPane || !draggedPane || !draggedPane->document())
            return;
        frame->activateChildFrame(target);
        QString message;
        compareWithDocument(targetPane, draggedPane->document(), diffOutputSetting(), &message);
        // An empty message means there is nothing to report, and the status bar keeps its text.
        if (!message.isEmpty())
            frame->setStatusText(message);
    });
    wireProjectOutline(bar, &projectOutlineHost());
}

std::unique_ptr<COutlineBarCommands> makeOutlineCommands(COutlineBar *bar)
{
    // The commands are built on a reference to this host, so it is static and serves every set of
    // commands made here.
    static CAppOutlineCommandsHost host;
    auto commands = std::make_unique<COutlineBarCommands>(bar, host);
    installProjectOutlineCommands(commands->commandMap(), bar, &projectOutlineHost());
    return commands;
}
