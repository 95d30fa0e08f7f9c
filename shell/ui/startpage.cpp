/*
 * Shows a read-only text page, fetched from a web service, in a child window of its own.
 * openStartPage builds the document and its frame, hands the frame over with callbacks describing
 * its lifetime, and then starts the view, which creates its editor and loads the text. The view
 * makes itself the vi engine's active view when it takes focus or receives a key for vi, and
 * withdraws in its destructor. Other keys can run commands of the key table; typed characters do
 * not edit the page.
 */
#include "shell/ui/startpage.h"

#include "frame/ui/viewbridge.h"
#include "edit/viengine.h"
#include "outline/ui/outlinebar.h"
#include "shell/ui/mainframe.h"
#include "view/ui/mditabs.h"
#include "frame/ui/nofocusedit.h"
#include "online/ui/webserviceui.h"
#include "shell/ui/opendoc.h"
#include "frame/ui/zstatusbar.h"
#include "shell/ui/znapp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

// ---------------------------------------------------------------- view

StartPageView::StartPageView(StartPageDoc *doc, QWidget *parent) : QWidget(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
}

StartPageView::~StartPageView()
{
    // Withdraws only if this view is still the active one, so another view's registration
    // survives. Without this the engine would keep a pointer to a destroyed view.
    if (CZnApp *app = znApp())
        if (CViEngine *vi = app->viEngine(); vi && vi->activeView == this)
            vi->setActiveView(nullptr);
}

void StartPageView::onInitialUpdate()
{
    m_edit = new NoFocusEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setGeometry(rect());
    m_edit->show();
    fetchInfo();
}

void StartPageView::fetchInfo()
{
    const SServiceReply reply = runWebServiceUi(this, startPageTextRequest(webServiceVersionText()), false);
    // A failed request leaves the page blank.
    if (!reply.ok() || !m_edit)
        return;
    QTextCursor c = m_edit->textCursor();
    c.movePosition(QTextCursor::End);
    // CR LF (or a lone CR) ends a line, as in the text the host wrote.
    QString text = decodeInfoText(reply.body);
    // The pair is replaced before the lone CR; the other way round, each CR LF would become two
    // line ends. "a\r\nb\rc" gives three lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    c.insertText(text);
    m_edit->setTextCursor(c);
    m_edit->ensureCursorVisible();
}

void StartPageView::keyPressEvent(QKeyEvent *e)
{
    CZnApp *app = znApp();
    CViEngine *vi = app ? app->viEngine() : nullptr;
    if (!vi) {
        QWidget::keyPressEvent(e);
        return;
    }
    // On the command line, keys are translated to characters for vi; in other modes only a colon
    // is passed on, which leaves ch at 0 for the rest.
    const bool commandLine = vi->mode == EViMode::CommandLine;
    char16_t ch = 0;
    if (commandLine) {
        ch = viCommandLineChar(e, false);
    } else if (e->text() == QLatin1String(":")) {
        ch = u':';
    }
    if (!ch) {
        // Keys of the key table (commands) still work; characters do nothing.
        if (CMainFrame *f = getMainFrame(); f && !commandLine)
            if (const int cmd = f->commandForKeyEvent(e); cmd && f->runCommand(cmd, true))
                return;
        // Accepting the key keeps it from travelling on to the parent widgets.
        e->accept();
        return;
    }
    vi->setActiveView(this);
    vi->processKey(ch, 1);
    // The mode is read after processKey, since the key may just have changed it.
    modeChanged(vi->mode);
}

void StartPageView::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    if (CZnApp *app = znApp())
        if (CViEngine *vi = app->viEngine())
            vi->setActiveView(this);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<StartPageChildFrame *>(w)) {
            if (CMDITabs *tabs = getMDITabs())
                tabs->selectTabOf(frame);
            break;
        }
}

void StartPageView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize can arrive before onInitialUpdate has made the editor. No layout manages it, so its
    // size is set by hand.
    if (m_edit)
        m_edit->setGeometry(rect());
}

void StartPageView::showStatus(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

void StartPageView::showCommandLine(const QString &text)
{
    CMainFrame *f = getMainFrame();
    if (!f || !f->zStatusBar() || text.isEmpty())
        return;
    f->zStatusBar()->showCommandLine(text, int(text.size()));
}

void StartPageView::modeChanged(EViMode)
{
    if (CMainFrame *f = getMainFrame()) {
        f->selectAccelTableForMode();
        f->updateModePanes();
    }
}

void StartPageView::runCommand(int id)
{
    if (CMainFrame *f = getMainFrame())
        f->runCommand(id);
}

// ---------------------------------------------------------------- frame

StartPageChildFrame::StartPageChildFrame(StartPageDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new StartPageView(doc, this);
    layout->addWidget(m_view);
    // Focus given to the frame lands on the view, whose focusInEvent then selects the tab.
    setFocusProxy(m_view);
}

QWidget *StartPageChildFrame::activePane() const
{
    return m_view;
}

void StartPageChildFrame::updateFrameTitle()
{
    m_windowText = QStringLiteral("StartPage");
    m_listTitle = m_windowText;
    m_tabTitle = m_windowText;
    m_tabPath.clear();
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    reportToOutlineBar(1, m_doc, m_windowText, m_windowText, QString());
    Q_EMIT titleUpdated(m_windowText);
}

void StartPageChildFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    chain.push_back(this);
}

void StartPageChildFrame::closeEvent(QCloseEvent *e)
{
    // From here on the frames callback in openStartPage stops listing this frame, although the
    // object still exists.
    isClosing = true;
    e->accept();
}

// ---------------------------------------------------------------- document manager

StartPageView *CDocManager::openStartPage()
{
    auto *doc = new StartPageDoc(this);
    auto *frame = new StartPageChildFrame(doc);
    frame->resize(600, 400);
    QPointer<StartPageDoc> guard(doc);
    // Asked while the frame is being destroyed too: then it is no longer a
    // start page frame and must not be cast to one.
    QPointer<QObject> frameGuard(frame);
    SFrameOwner owner;
    owner.frames = [frameGuard] {
        std::vector<CZMDIChildWnd *> out;
        if (auto *f = qobject_cast<StartPageChildFrame *>(frameGuard.data()); f && !f->isClosing)
            out.push_back(f);
        return out;
    };
    owner.title = [] { return QStringLiteral("StartPage"); };
    // The document is a child of the manager and may already be gone, hence the guard.
    owner.lastFrameGone = [guard] {
        if (guard)
            guard->deleteLater();
    };
    // The frame is adopted before the view starts, so the editor is created and the text fetched
    // with the frame already registered.
    adoptFrame(frame, m_startFrames, owner);
    StartPageView *view = frame->view();
    view->onInitialUpdate();
    view->setFocus(Qt::OtherFocusReason);
    return view;
}
