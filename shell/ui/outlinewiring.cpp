/*
 * Connects the outline bar to the application object, its vi engine and the main frame.
 * COutlineHost answers the bar's requests: keys typed in the bar go to the vi engine's command
 * line, and operations on a heading's lines run on the text view of the frame they belong to.
 * wireOutlineBar installs that host, compares windows dropped on each other and adds the projects'
 * side. The menu commands go through a separate host, shared by the COutlineCommands objects.
 */
#include "shell/ui/outlinewiring.h"

#include "edit/viengine.h"
#include "engine/editengine.h"
#include "outline/ui/headingrangeop.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/outlinetreectrl.h"
#include "settings/cmdids.h"
#include "settings/globalsettings.h"
#include "compare/ui/compare.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/projectoutlinehost.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "view/ui/znview.h"
#include "view/viewlinemgr.h"
#include "views/ui/projectoutline.h"


#include <algorithm>

namespace {

CViewPane *paneOfFrame(QWidget *frame)
{
    auto *child = qobject_cast<CChildFrame *>(frame);
    return child ? child->activeView() : nullptr;
}

// P, p, y, x on a heading's lines [startLine, endLine) of the frame's text.
void headingRangeOp(QWidget *frame, int op, int startLine, int endLine)
{
    // The operation needs a text view with line data, its vi host and the engine together; if one
    // is missing, it is dropped without a message.
    CZnApp *app = znApp();
    CViewPane *pane = paneOfFrame(frame);
    CZnView *view = pane ? pane->textView() : nullptr;
    CViewViHost *host = pane ? pane->viHost() : nullptr;
    CViEngine *vi = app ? app->viEngine() : nullptr;
    if (!view || !host || !vi || !view->lineMgr())
        return;
    runHeadingRangeOp(view, host, vi, op, startLine, endLine);
    // The outcome comes back as the engine's message, which is shown in the status bar unless it
    // is empty.
    if (!vi->message.isEmpty() && getMainFrame())
        getMainFrame()->setStatusText(vi->message);
}

// The application as the outline bar sees it: the vi engine's command line,
// the documents' engines, the output, the main frame's commands and menus.
class COutlineHost final : public IOutlineBarHost {
public:
    explicit COutlineHost(CMainFrame *frame) : m_frame(frame) {}
    CEditEngine *engineOfFrame(const QWidget *frame) override
    {
        const auto *child = qobject_cast<const CChildFrame *>(frame);
        CZnDoc *doc = child ? child->document() : nullptr;
        return doc ? doc->engine() : nullptr;
    }
    void openCommandLine(char16_t key) override
    {
        CZnApp *app = znApp();
        CViEngine *vi = app ? app->viEngine() : nullptr;
        if (!vi)
            return;
        // The reset drops a half-typed command, so that the key starts afresh. The flag goes up
        // before the key is processed, so the engine already knows that the command line was
        // opened from the outline.
        vi->reset();
        vi->outlineCommandLine = true;
        vi->processKey(key, 1);
    }
    bool commandLineBusy() override
    {
        CZnApp *app = znApp();
        const CViEngine *vi = app ? app->viEngine() : nullptr;
        // Command-line mode alone is not enough: the line must begin with ":", "/" or "?". So ":w"
        // counts as busy, while an empty line or one with another first character does not.
        if (!vi || vi->mode != EViMode::CommandLine || vi->commandLine.isEmpty())
            return false;
        const QChar first = vi->commandLine[0];
        return first == u':' || first == u'/' || first == u'?';
    }
    void passToCommandLine(char16_t ch) override
    {
        if (CZnApp *app = znApp(); app && app->viEngine())
            app->viEngine()->processKey(ch, 1);
    }
    void recordKey(quint32 code) override
    {
        if (CZnApp *app = znApp())
            app->recordHistory(code);
    }
    // The leading :: in the body selects the free function above; without it the method would call
    // itself.
    void headingRangeOp(QWidget *frame, int op, int startLine, int endLine) override
    {
        ::headingRangeOp(frame, op, startLine, endLine);
    }
    void runCommand(int id) override { m_frame->runCommand(id); }
    bool trackUserPopup(int index, const QPoint &pos) override { return m_frame->trackUserPopup(index, pos); }
    void writeOutput(const QString &text) override
    {
        if (CZnApp *app = znApp())
            app->appendOutput(text, true, false);
    }
    QStringList documentHistory() override
    {
        QStringList list;
        if (CZnApp *app = znApp())
            list = app->activeDocumentHistory.entries();
        // The bar gets the history in the opposite order to the one stored: entries a, b, c are
        // returned as c, b, a.
        std::reverse(list.begin(), list.end());
        return list;
    }
    void searchPatternChosen(const QString &pattern, bool forward) override
    {
        CZnApp *app = znApp();
        if (!app)
            return;
        // The pattern is set even when there is no vi engine; only the direction, which later
        // repeats of the search can follow, needs one.
        app->setSearchPattern(pattern, true);
        if (CViEngine *vi = app->viEngine())
            vi->searchForward = forward;
    }

private:
    CMainFrame *m_frame;
};

}  // namespace

void wireOutlineBar(COutlineBar *bar, CMainFrame *frame)
{
    auto *host = new COutlineHost(frame);
    bar->setHost(host);
    // The host has no Qt parent, so it is deleted here, when the bar goes.
    QObject::connect(bar, &QObject::destroyed, [host] { delete host; });
    QObject::connect(bar, &COutlineBar::compareRequested, frame, [frame](QWidget *target, QWidget *dragged) {
        CViewPane *targetPane = paneOfFrame(target);
        CViewPane *draggedPane = paneOfFrame(dragged);
        if (!targetPane || !draggedPane || !draggedPane->document())
            return;
        // The window dropped on becomes the active one before the comparison starts, and the
        // dragged window supplies the document to compare with.
        frame->activateChildFrame(target);
        const CGlobalSettings *g = globalSettingsInstance();
        QString message;
        // Without global settings the diff output option counts as off.
        compareWithDocument(targetPane, draggedPane->document(), g && g->bools[GB::diffOutput], &message);
        if (!message.isEmpty())
            frame->setStatusText(message);
    });
    wireProjectOutline(bar, &projectOutlineHost());
}

namespace {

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
        // The path has to be copied before the close, which may take the document with it. If the
        // close is refused, no second instance is started.
        const QString path = doc->pathName();
        if (mgr->closeDocument(doc, true))
            mgr->openInNewInstance(path, 0);
    }
    void runGrepDialog(const QString &folder, const QString &fileTypes) override
    {
        if (CZnApp *app = znApp())
            app->runGrepDialog(QString(), false, folder, fileTypes);
    }
};

IOutlineCommandsHost &appOutlineCommandsHost()
{
    // Built on first use and kept until the program ends, since the base class of COutlineCommands
    // is handed a reference to it.
    static CAppOutlineCommandsHost host;
    return host;
}

}  // namespace

COutlineCommands::COutlineCommands(COutlineBar *bar) : COutlineBarCommands(bar, appOutlineCommandsHost())
{
    // The projects' commands go into the map of the base class, which is complete by the time this
    // body runs.
    installProjectOutlineCommands(commandMap(), bar, &projectOutlineHost());
}
