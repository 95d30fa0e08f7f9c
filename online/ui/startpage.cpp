/*
 * Shows the fetched information text in a read-only edit control inside an MDI child frame, and
 * lets the vi engine treat that page as its active view. The frame creates the view, but the edit
 * control appears only with onInitialUpdate, which then fetches the text. Keys arrive at the view,
 * which hands them to the engine or to the main window's key table; the engine's output comes back
 * through the IViHost methods and goes on to IStartPageHost.
 */
#include "online/ui/startpage.h"

#include "edit/vientry.h"
#include "edit/vistate.h"
#include "frame/ui/nofocusedit.h"
#include "frame/ui/viewbridge.h"
#include "online/ui/webserviceui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

// ---------------------------------------------------------------- view

StartPageView::StartPageView(StartPageDoc *doc, IStartPageHost &host, QWidget *parent)
    : QWidget(parent), m_doc(doc), m_host(host)
{
    setFocusPolicy(Qt::StrongFocus);
}

StartPageView::~StartPageView()
{
    // Detaches the engine only if it still points here; another view may have become active, and
    // clearing that one would cut it off.
    if (CViState *vi = viState(m_host.startPageVi()); vi && vi->activeView == this)
        vi->setActiveView(nullptr);
}

void StartPageView::onInitialUpdate()
{
    m_edit = new NoFocusEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setGeometry(rect());
    m_edit->show();
    // Comes last because the text is inserted into the edit control made above.
    fetchInfo();
}

void StartPageView::fetchInfo()
{
    const SServiceReply reply = runWebServiceUi(this, startPageTextRequest(webServiceVersionText()), false);
    // A failed exchange leaves the page as it was.
    if (!reply.ok() || !m_edit)
        return;
    QTextCursor c = m_edit->textCursor();
    // The text goes to the end, so a second fetch adds below the first and replaces nothing.
    c.movePosition(QTextCursor::End);
    // CR LF (or a lone CR) ends a line, as in the text the host wrote.
    QString text = decodeInfoText(reply.body);
    // The pairs must go first: replacing lone CRs first would turn "a\r\nb" into "a\n\nb", with an
    // empty line too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    c.insertText(text);
    m_edit->setTextCursor(c);
    m_edit->ensureCursorVisible();
}

void StartPageView::keyPressEvent(QKeyEvent *e)
{
    CViEngine *vi = m_host.startPageVi();
    if (!vi) {
        QWidget::keyPressEvent(e);
        return;
    }
    CViState *state = viState(vi);
    const bool commandLine = state->mode == EViMode::CommandLine;
    char16_t ch = 0;
    // While the command line is open, keys are translated for it; in other modes just ':' yields a
    // character, and that opens the command line.
    if (commandLine) {
        ch = viCommandLineChar(e, false);
    } else if (e->text() == QLatin1String(":")) {
        ch = u':';
    }
    if (!ch) {
        // Keys of the key table (commands) still work; characters do nothing.
        if (!commandLine && m_host.runKeyTable(e))
            return;
        e->accept();
        return;
    }
    // The engine must point at this page before it handles the key, since its status and command
    // line output goes to the active view.
    state->setActiveView(this);
    viProcessKey(*vi, ch, 1);
    modeChanged(state->mode);
}

void StartPageView::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    if (CViState *vi = viState(m_host.startPageVi()))
        vi->setActiveView(this);
    // The frame is looked up through the parents, so the tab follows the focus however deeply the
    // view is nested.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *frame = qobject_cast<StartPageChildFrame *>(w)) {
            m_host.selectTabOf(frame);
            break;
        }
}

void StartPageView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A resize can arrive before onInitialUpdate has made the edit control.
    if (m_edit)
        m_edit->setGeometry(rect());
}

void StartPageView::showStatus(const QString &text)
{
    m_host.showStatusText(text);
}

void StartPageView::showCommandLine(const QString &text)
{
    if (!text.isEmpty())
        m_host.showCommandLineText(text);
}

void StartPageView::modeChanged(EViMode)
{
    m_host.showViMode();
}

void StartPageView::runCommand(int id)
{
    m_host.runFrameCommand(id);
}

// ---------------------------------------------------------------- frame

StartPageChildFrame::StartPageChildFrame(StartPageDoc *doc, IStartPageHost &host, QWidget *parent)
    : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new StartPageView(doc, host, this);
    layout->addWidget(m_view);
    // Focus given to the frame lands on the view, which handles the keys.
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
    // The cast fails when the frame isn't inside an MDI subwindow; then the frame's own title is
    // enough.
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
    isClosing = true;
    e->accept();
}
