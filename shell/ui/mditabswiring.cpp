/*
 * Connects the tab bar to the rest of the program. installMdiTabs gives the bar a static host
 * object, through which it closes, saves, compares and opens documents, gives the application a
 * second static object for requests from other instances, and registers the tab commands, which
 * act on the bar's context index or else its current one. installWindowListCommand registers the
 * window list, whose entries are collected from the application's recent views each time it runs.
 * Text frames are found by a cast at each call, so a frame of another class just fails it.
 * Requests to another instance carry 4-byte little-endian values.
 */
#include "shell/ui/mditabswiring.h"

#include "shell/applayers.h"
#include "settings/cmdids_window.h"
#include "textwin/ui/childframe.h"
#include "compare/ui/compare.h"
#include "compare/ui/compareglobals.h"
#include "handover/ui/handoverlink.h"
#include "shell/ui/mainframe.h"
#include "view/mditabsettings.h"
#include "view/ui/mditabs.h"
#include "shell/ui/opendoc.h"
#include "view/ui/winlistdlg.h"
#include "view/ui/textviewhandle.h"
#include "shell/ui/znapp.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QtEndian>

namespace {

// The child frame around a view.
CZMDIChildWnd *frameOf(QWidget *view)
{
    // The walk starts at the widget itself, so a view that is itself a child frame is found too. A
    // null view gives null.
    for (QWidget *w = view; w; w = w->parentWidget())
        if (auto *f = qobject_cast<CZMDIChildWnd *>(w))
            return f;
    return nullptr;
}

CChildFrame *textFrame(CZMDIChildWnd *f)
{
    // Gives null for a null frame and for a frame of another class; the host's methods use that to
    // turn down what needs a text document.
    return qobject_cast<CChildFrame *>(f);
}

bool closeFrame(CZMDIChildWnd *frame)
{
    if (!frame)
        return false;
    // Closing can delete the frame, so it is watched before the close and looked at again after
    // it.
    QPointer<CZMDIChildWnd> guard(frame);
    bool closed = false;
    // The sub-window is what the MDI area lists, so it is the one closed where there is one; a
    // frame outside the area is closed directly.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame->parentWidget()))
        closed = sub->close();
    else
        closed = frame->close();
    // With delete-on-close the deletion is deferred, so the frame usually still lives here. Its
    // tab goes at once instead of waiting for the frame's destroyed signal.
    if (closed && guard)
        if (CMDITabs *tabs = getMDITabs())
            tabs->removeTab(frame);
    return closed;
}

// The program around the tab bar: frames, documents, the other instances
// of this user and the main frame's menus.
class CTabsHost final : public IMDITabsHost {
public:
    CZnApp *app = nullptr;
    QPointer<CMainFrame> frame;

    bool closeFrame(CZMDIChildWnd *w) override { return ::closeFrame(w); }
    bool isTextFrame(CZMDIChildWnd *w) override { return textFrame(w) != nullptr; }
    bool isModified(CZMDIChildWnd *w) override
    {
        CChildFrame *t = textFrame(w);
        return t && t->document() && t->document()->isModified();
    }
    bool saveFrame(CZMDIChildWnd *w) override
    {
        CChildFrame *t = textFrame(w);
        return t && t->document() && t->document()->onSaveDocument(t->document()->pathName());
    }
    void compareFrames(CZMDIChildWnd *target, CZMDIChildWnd *dragged) override
    {
        CChildFrame *t = textFrame(target), *d = textFrame(dragged);
        if (!t || !d || !t->activeView() || !d->document())
            return;
        // The flag stays up during the comparison, and the message strings still pending are
        // dropped before it comes down again.
        app->suppressStatusText = true;
        compareWithDocument(t->activeView(), d->document(), diffOutputSetting());
        if (frame)
            frame->discardPendingMessageStrings();
        app->suppressStatusText = false;
    }
    bool openInNewInstance(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        return mgr && mgr->openInNewInstance(path, 0);
    }
    // The instance the tab came from closes it once its drag is over: the
    // file opens here without asking whether to switch to that instance.
    bool openHere(const QString &path) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!mgr || !app->installedDocumentLayer())
            return false;
        // While receivingHandover is set, handToHolder returns false at once, so the other
        // instance is not asked although it still has the file. The earlier value is put back, not
        // cleared, so a handover already running keeps its flag.
        const bool before = mgr->receivingHandover;
        mgr->receivingHandover = true;
        // The layer returns the first text frame. A path that opens as a directory, project or
        // binary window therefore counts as not opened.
        const bool opened = app->documentLayer().openDocumentFile(path) != nullptr;
        mgr->receivingHandover = before;
        return opened;
    }
    std::vector<qint64> knownInstances() override
    {
        std::vector<qint64> out;
        // A server may be listed with its directory, so the file name alone is turned into a
        // process id. Names that give no positive id are left out.
        for (const QString &name : otherProcessServers(QCoreApplication::applicationPid()))
            if (const qint64 pid = pidOfProcessServer(QFileInfo(name).fileName()); pid > 0)
                out.push_back(pid);
        return out;
    }
    // The instance that took a tab tells the one it came from, which closes it.
    bool askToClose(qint64 pid, quint64 frameId) override
    {
        const QString server = processServerName(pid);
        // Both payloads are four bytes with the low byte first: process id 4660 (0x1234) travels
        // as 34 12 00 00. The frame id is cut to its low 32 bits, and CTabTransfer widens it again
        // on the other side.
        QByteArray own(4, '\0'), id(4, '\0');
        qToLittleEndian<quint32>(quint32(QCoreApplication::applicationPid()), own.data());
        qToLittleEndian<quint32>(quint32(frameId), id.data());
        // The source instance first learns which process took the tab and then gets the request to
        // close it. The answer to the first message is ignored; a negative answer to the second
        // counts as failure.
        sendHandover(server, EHandoverKind::SetDropSource, own, 3000);
        return sendHandover(server, EHandoverKind::CloseDraggedTab, id, 3000) >= 0;
    }
    bool tellDropSource(qint64 pid) override
    {
        QByteArray own(4, '\0');
        qToLittleEndian<quint32>(quint32(QCoreApplication::applicationPid()), own.data());
        return sendHandover(processServerName(pid), EHandoverKind::SetDropSource, own, 3000) >= 0;
    }
    // An untitled output or grep document with text goes to another instance.
    bool handOverText(CZMDIChildWnd *w, qint64 pid) override
    {
        CChildFrame *t = textFrame(w);
        CZnDoc *doc = t ? t->document() : nullptr;
        // Accepts just a document without a path that is marked isConsole and has text; the rest
        // return false before anything is sent.
        if (!doc || !doc->pathName().isEmpty() || !doc->isConsole || doc->isEmpty())
            return false;
        return app->handOverOutputText(doc, pid > 0 ? processServerName(pid) : QString());
    }
    void closeAll() override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->closeAll(true);
    }
    void closeFolder(const QString &folder, bool subtree) override
    {
        if (CDocManager *mgr = CDocManager::instance())
            mgr->closing().closeFolder(folder, subtree);
    }
    std::optional<QString> documentTitle(CZMDIChildWnd *w) override
    {
        CChildFrame *t = textFrame(w);
        // A frame without a text document is asked for its own list title, so w must not be null
        // here.
        return t && t->document() ? t->document()->getTitleWithoutModifiedMark() : w->listTitle();
    }
    bool userMenu(const QPoint &globalPos) override { return frame && frame->trackUserPopup(12, globalPos); }
    void runCommand(int id) override
    {
        if (frame)
            frame->runCommand(id);
    }
    int ask(const QString &question) override
    {
        // The caller gets the number of the QMessageBox button. Esc or closing the box counts as
        // Cancel.
        return int(QMessageBox::question(frame,
                                         QCoreApplication::applicationName(),
                                         question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    }
};

// Other instances' requests about tabs dragged between them.
class CTabTransfer final : public IAppTabTransfer {
public:
    void setDropSource(qint64 pid) override
    {
        if (CMDITabs *t = getMDITabs())
            t->setDropSource(pid);
    }
    void closeDraggedTab(int frameId) override
    {
        // The cast to quint32 comes before the widening so that the sign is not extended: -1
        // becomes 4294967295, not 18446744073709551615.
        if (CMDITabs *t = getMDITabs())
            t->closeDraggedTab(quint64(quint32(frameId)));
    }
};

}  // namespace

void installMdiTabs(CZnApp *app, CMainFrame *frame)
{
    CMDITabs *tabs = frame ? frame->mdiTabs() : nullptr;
    if (!app || !tabs)
        return;
    const QPointer<CMainFrame> f(frame);
    // Static because the bar keeps using the host after this function returns. A second call
    // points the same object at the new application and frame.
    static CTabsHost host;
    host.app = app;
    host.frame = frame;
    CMDITabs::setHost(&host);
    static CTabTransfer transfer;
    app->setTabTransfer(&transfer);

    // The bar grows by rows of 26 pixels.
    QObject::connect(tabs, &CMDITabs::rowsChanged, frame, [f](int rows) {
        // At least one row's height is kept: 0 rows give 26 pixels, 3 rows give 78.
        if (f && f->tabBarPlace())
            f->tabBarPlace()->setFixedHeight(std::max(1, rows) * CMDITabs::kRowHeight);
    });

    // The commands of the tab menu act on the tab under the click (the
    // current one when the menu was not used).
    CCommandMap &m = app->commandMap();
    // Worked out when a command runs, not when it is registered, so it follows later clicks and
    // tab changes.
    const auto target = [tabs] { return tabs->contextIndex() >= 0 ? tabs->contextIndex() : tabs->currentIndex(); };
    m.on(ID_TAB_CLOSE, [tabs, target] { tabs->closeTab(target()); });
    m.on(ID_TAB_CLOSE_SAME_DIRECTORY, [tabs, target] { tabs->closeTabFolder(target()); });
    m.on(ID_TAB_CLOSE_UNDER_DIRECTORY, [tabs, target] { tabs->closeTabSubtree(target()); });
    m.on(ID_TAB_MOVE_FIRST, [tabs, target] { tabs->moveTabToFront(target()); });
    m.on(ID_TAB_MOVE_LAST, [tabs, target] { tabs->moveTabToEnd(target()); });
    m.on(ID_TABS_SORT_BY_PATH, [tabs] { tabs->sortByPath(); });
    m.on(ID_TABS_SORT_BY_TITLE, [tabs] { tabs->sortByTitle(); });
    m.on(ID_TAB_COPY_FULL_PATH, [tabs, target] { tabs->copyTabPath(target()); });
    m.on(ID_TAB_COPY_TITLE, [tabs, target] { tabs->copyTabTitle(target()); });
    m.on(ID_TAB_OPEN_IN_NEW_INSTANCE, [tabs, target] { tabs->openTabInNewInstance(target()); });
    m.on(ID_TAB_CLOSE_OTHERS, [tabs, target] { tabs->closeOtherTabs(target()); });
    // Passes -1, which is no tab's index, as the tab to keep.
    m.on(ID_TAB_CLOSE_ALL, [tabs] { tabs->closeOtherTabs(-1); });
    m.on(ID_TAB_CLOSE_GREP_VIEWS, [tabs] {
        // Runs from the end because a closed tab moves the later ones down; the indexes still to
        // be visited stay valid.
        for (int i = tabs->count() - 1; i >= 0; --i)
            if (const STabItem *it = tabs->item(i); it && it->kind == CMDITabs::KindGrep)
                tabs->closeTab(i);
    });
    m.on(ID_TABS_HIDE, [f] {
        if (f)
            f->setTabBarVisibleAndStore(false);
    });
    // The setting is stored before the frame is given its visibility again. The value passed is
    // the present one, so a hidden bar stays hidden.
    const auto place = [f, tabs](int where) {
        setTabsPositionSetting(where);
        if (f)
            f->setTabBarVisible(f->tabBarVisible());
        tabs->update();
    };
    m.on(ID_TABS_TOP, [place] { place(0); });
    m.on(ID_TABS_BOTTOM, [place] { place(1); });
    // The settings dialog at the tab section.
    m.on(ID_TAB_SETTINGS, [f] {
        if (f)
            f->openGlobalSettingsDialog(5);
    });
    m.on(ID_NEXT_WINDOW, [tabs] { tabs->activateNextTab(); });
    m.on(ID_PREV_WINDOW, [tabs] { tabs->activatePreviousTab(); });
}

void installWindowListCommand(CZnApp *app, CMainFrame *frame)
{
    if (!app || !frame)
        return;
    // The command stays in the application's map, so the frame is watched and checked when the
    // command runs.
    const QPointer<CMainFrame> f(frame);
    app->commandMap().on(ID_FREQUENT_WINDOW_LIST, [app, f] {
        if (!f)
            return;
        std::vector<CWinListDlg::SEntry> entries;
        for (QWidget *w : app->recentViews()) {
            const CTextViewHandle view = CTextViewHandle::of(w);
            CZMDIChildWnd *child = frameOf(w);
            if (!view || !child || view.isOutputPane())
                continue;
            entries.push_back({w, child->windowText(), view.document() ? view.document()->filePath() : QString()});
        }
        CWinListDlg dlg(entries, f);
        // The dialog calls this while it is open. A modified document's tab is selected before
        // close() is called, so the user can see which document a save question is about. The
        // result tells the dialog whether the window went.
        dlg.closeView = [](QWidget *view) {
            CZMDIChildWnd *child = frameOf(view);
            if (!child)
                return false;
            const CTextViewHandle v = CTextViewHandle::of(view);
            if (v && v.document() && v.document()->isModified())
                if (CMDITabs *tabs = getMDITabs())
                    tabs->selectTabOf(child);
            return child->close();
        };
        if (dlg.exec() != QDialog::Accepted || !dlg.chosenView())
            return;
        QWidget *view = dlg.chosenView();
        // Activating the frame puts the focus on its active pane, so the chosen view takes the
        // focus afterwards; the other order could leave it in another pane of the same frame.
        if (CZMDIChildWnd *child = frameOf(view))
            f->activateChildFrame(child);
        view->setFocus(Qt::OtherFocusReason);
    });
}
