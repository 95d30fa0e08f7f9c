// A project view inside the application: its environment and its host
// for the vi engine.

#include "views/ui/projectwiring.h"

#include "edit/ui/vibridge.h"
#include "edit/vientry.h"
#include "edit/vistate.h"
#include "engine/ui/filechooser.h"
#include "outline/ui/outlinebar.h"
#include "settings/menu.h"
#include "views/projectdoc.h"
#include "views/ui/projectdialogs.h"
#include "views/ui/projectframe.h"
#include "views/ui/projectview.h"
#include "document/docui.h"

#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

// The project view as the vi engine sees it: no text, keys handed back to
// the view, "/" and "?" searching its active list.
class CProjectViHost : public CViBridge {
public:
    // Both arguments for the base are passed on as they are; the view goes into a QPointer, which
    // turns null once the widget is destroyed.
    CProjectViHost(CProjectView *view, CViEngine *vi, IViBridgeFrame *frame) : CViBridge(vi, frame), m_view(view) {}
    bool isEditable() const override { return false; }
    // A count below 1 still runs the key once, so 0 gives one call and 3 gives three calls of
    // handleKeyChar. m_view is tested again on each round because a key's command may destroy the
    // view; the loop then stops and the result is false.
    bool passKey(char16_t ch, int count) override
    {
        for (int i = 0; m_view && i < std::max(1, count); ++i)
            m_view->handleKeyChar(QChar(ch));
        return m_view != nullptr;
    }
    QString documentTitle() const override
    {
        return m_view && m_view->document() ? m_view->document()->titleWithoutModifiedMark() : QString();
    }
    void messageBox(const QString &text) override { docUi().message(text); }
    bool findHexString(const QString &text, bool forward) override
    {
        // The search is the view's own searchList on its active list; with the view gone it counts
        // as no hit.
        return m_view && m_view->searchList(text, forward);
    }

private:
    QPointer<CProjectView> m_view;
};

// The application around a project view: members opened, files and
// folders chosen, questions, backups and restores through the document
// manager; and the vi engine's side (its command line, searches and marks,
// the outline bar's marked items) when there is an engine.
class CProjectAppViewEnv final : public IProjectViewEnv {
public:
    // The frame must already have its view when an engine exists, since the vi host is built on
    // frame->view() here. Without an engine the constructor leaves early and m_host stays null, so
    // m_host is set exactly when m_vi is, and the methods below test only m_vi before using it.
    CProjectAppViewEnv(CProjectFrame *frame, const SViewsHost &host, std::unique_ptr<IProjectDocuments> documents)
        : m_docs(std::move(documents)), m_views(host), m_frame(frame)
    {
        m_vi = host.app->viEngine();
        if (!m_vi)
            return;
        m_host = std::make_unique<CProjectViHost>(frame->view(), m_vi, &host.frame->viSide());
    }

    void openPath(const QString &path, int line) override { m_docs->openPath(path, line); }
    void openRowBehind(SOpenRow row, QObject *owner) override { m_docs->openRowBehind(std::move(row), owner); }
    QStringList chooseFiles() override
    {
        // The dialog starts in the project's directory and takes several existing files at once; a
        // cancel gives the empty list that the interface defines as cancelled.
        QFileDialog dlg(m_frame, QStringLiteral("ﾒﾝﾊﾞﾌｧｲﾙを追加"));
        dlg.setFileMode(QFileDialog::ExistingFiles);
        dlg.setOption(QFileDialog::DontUseNativeDialog, true);
        dlg.setDirectory(m_frame->document()->projectDirectory);
        return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
    }
    QString chooseFolder() override
    {
        QString dir;
        // The leading :: is needed: inside the class the plain name finds this member, which takes
        // no arguments, and hides the global function.
        return ::chooseFolder(m_frame, dir) ? dir : QString();
    }
    void message(const QString &text) override { docUi().message(text); }
    // Any answer but Yes, a cancel included, counts as no.
    bool confirm(const QString &text) override { return ask(text) == EDocAnswer::Yes; }
    int askYesNoCancel(const QString &text) override
    {
        const EDocAnswer a = ask(text);
        return a == EDocAnswer::Yes ? 1 : a == EDocAnswer::No ? 0 : -1;
    }
    bool askBackupTag(QString &tag) override { return m_docs->askBackupTag(m_frame, tag); }
    bool askHistoryRange(QDate &from, QDate &to) override { return m_docs->askHistoryRange(m_frame, from, to); }
    bool restoreGeneration(const QString &path, bool byDate, const QString &point) override
    {
        return m_docs->restoreGeneration(path, byDate, point);
    }
    void openAsText(const QString &path) override { m_docs->reopenAsText(m_frame->document(), path); }
    void showProperties() override
    {
        // The dialog is filled from the document, and the settings are written back only after it
        // was accepted, so a cancel changes nothing. The view and the outline bar are refreshed
        // after that, so both work from the new settings.
        CProjectDoc *d = m_frame->document();
        CPrjPropDlg dlg(m_frame);
        dlg.setFields(projectSettingsOf(*d));
        if (dlg.exec() != QDialog::Accepted)
            return;
        applyProjectSettings(*d, dlg.fields());
        m_frame->view()->onUpdate();
        m_docs->fileProjectMembers(d);
    }
    bool trackUserPopup(const QPoint &pos) override
    {
        // Without an engine the answer is false, which tells the view that there is no user popup.
        if (!m_vi)
            return false;
        return m_views.frame->trackUserPopup(MenuProjectViewContext, pos);
    }

    // Insert without an engine matches the default of the interface.
    EViMode viMode() const override { return m_vi ? viState(m_vi)->mode : EViMode::Insert; }
    void passToVi(QChar c, bool reset) override
    {
        if (!m_vi)
            return;
        // The two calls are not interchangeable: a key that needs a reset first goes as a string
        // of one character, any other as its plain code unit.
        if (reset)
            m_host->sendKeysToEngine(QString(c));
        else
            m_host->passToEngine(c.unicode());
    }
    void completeCommandLine() override
    {
        if (m_vi)
            viCompleteCommandLine(*m_vi);
    }
    void jumpToMark(QChar letter, bool lineOnly) override
    {
        if (!m_vi)
            return;
        m_host->activate();
        m_host->jumpToEngineMark(letter.unicode(), lineOnly);
    }
    void openMarkedItem(QChar letter) override
    {
        if (!m_vi)
            return;
        // There may be no outline bar, or no item with this mark; both end here without a message.
        COutlineBar *bar = getOutlineBar();
        QTreeWidgetItem *item = bar ? bar->findItemByMark(letter) : nullptr;
        if (!item)
            return;
        // An item that already has a frame is never opened a second time. Its frame is activated
        // if its parent is an MDI subwindow inside an area, and the method returns in either case.
        if (QWidget *frame = bar->getItemFrame(item)) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(frame->parentWidget()))
                if (QMdiArea *mdi = sub->mdiArea())
                    mdi->setActiveSubWindow(sub);
            return;
        }
        if (bar->getItemKind(item) == COutlineBar::ItemClosed)
            m_docs->openPath(bar->getItemPath(item), 0);
    }
    void focusOutlineBar() override
    {
        if (m_vi)
            m_views.frame->focusOutlineBar();
    }
    void activated() override
    {
        if (m_vi)
            m_host->activate();
    }

private:
    // The manager's question (its own answerer, else the user's).
    EDocAnswer ask(const QString &text) { return m_docs->ask(text); }

    std::unique_ptr<IProjectDocuments> m_docs;
    SViewsHost m_views;
    // Not owned: the frame has to outlive this environment, which uses it as dialog parent and to
    // reach the document and the view.
    CProjectFrame *m_frame;
    CViEngine *m_vi = nullptr;
    // Declared last, so it is destroyed first, while the other members still exist.
    std::unique_ptr<CProjectViHost> m_host;
};

}  // namespace

// Takes over the documents' side, leaving the caller's pointer null. Call it once the frame has
// its view.
std::unique_ptr<IProjectViewEnv> makeProjectViewEnv(CProjectFrame *frame, const SViewsHost &host,
                                                    std::unique_ptr<IProjectDocuments> documents)
{
    return std::make_unique<CProjectAppViewEnv>(frame, host, std::move(documents));
}
