/*
 * Holds a project's view in an MDI child window, keeps the window's title in step with the
 * document and decides whether it may close. The document is borrowed, while the view is a child
 * widget that Qt deletes with the frame. windowNumberOf and queryClose are set from outside and
 * may be empty: the title then carries no number and closing is not questioned.
 */
#include "views/ui/projectframe.h"

#include "settings/cmdids_views.h"
#include "views/projectdoc.h"
#include "views/ui/projectview.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

CProjectFrame::CProjectFrame(CProjectDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("projectFrame"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_view = new CProjectView(doc, this);
    lay->addWidget(m_view);
    setFocusProxy(m_view);
    // The window the frame lies in closes (closing the frame alone would
    // leave an empty window behind, the project and its members open).
    commandMap().on(ID_PROJECT_CLOSE, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
}

CProjectFrame::~CProjectFrame() = default;

QWidget *CProjectFrame::activePane() const
{
    return m_view;
}

void CProjectFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    // Title "a" with window number 2 gives "a:2"; 0 adds nothing.
    const int n = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = m_doc->title() + (n > 0 ? QStringLiteral(":%1").arg(n) : QString());
    m_listTitle = m_windowText;
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    reportToOutlineBar(3, nullptr, m_doc->titleWithoutModifiedMark(), m_listTitle, m_doc->pathName);
    Q_EMIT titleUpdated(m_windowText);
}

void CProjectFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    chain.push_back(m_view);
    chain.push_back(this);
}

void CProjectFrame::closeEvent(QCloseEvent *e)
{
    if (!isClosing && queryClose && !queryClose(this)) {
        e->ignore();
        return;
    }
    // Remembered so that a further close event passes without asking again.
    isClosing = true;
    e->accept();
}
