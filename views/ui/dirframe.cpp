/*
 * Puts the two panes of a directory document side by side and keeps track of which one acts for
 * the window. A pane's focused signal sets m_active, and activePane, the command chain and the
 * frame's own focus follow it. A title change in the document runs updateFrameTitle, which passes
 * the text on to the sub window and the outline bar.
 */
#include "views/ui/dirframe.h"

#include "views/dirdoc.h"
#include "views/ui/dirview.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QSplitter>

CDirFrame::CDirFrame(CDirDoc *doc, QWidget *parent) : CZMDIChildWnd(parent), m_doc(doc)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setChildrenCollapsible(false);
    lay->addWidget(m_split);
    m_left = new CDirView(doc, 0, m_split);
    m_right = new CDirView(doc, 1, m_split);
    m_left->setMinimumWidth(200);
    m_right->setMinimumWidth(200);
    m_split->addWidget(m_left);
    m_split->addWidget(m_right);
    m_left->setOtherView(m_right);
    m_right->setOtherView(m_left);
    m_active = m_left;
    for (CDirView *v : {m_left, m_right})
        connect(v, &CDirView::focused, this, [this](CDirView *view) {
            m_active = view;
            setFocusProxy(view);
        });
    setFocusProxy(m_left);
    connect(doc, &CDirDoc::titleChanged, this, &CDirFrame::updateFrameTitle);
    // Stays after the creation of the splitter: resizeEvent uses m_split as soon as this is false.
    creating = false;
}

CDirFrame::~CDirFrame() = default;

CDirView *CDirFrame::activeView() const
{
    return m_active ? m_active.data() : m_left;
}

QWidget *CDirFrame::activePane() const
{
    return activeView();
}

void CDirFrame::initialUpdate()
{
    m_left->initialUpdate();
    m_right->initialUpdate();
}

void CDirFrame::resizeEvent(QResizeEvent *e)
{
    CZMDIChildWnd::resizeEvent(e);
    if (!creating && width() > 0) {
        // Neither half goes below 200, the minimum width of the panes; a width of 1001 splits into
        // 500 and 501.
        const int half = std::max(200, m_split->width() / 2);
        m_split->setSizes({half, std::max(200, m_split->width() - half)});
    }
}

void CDirFrame::updateFrameTitle()
{
    if (!m_doc)
        return;
    const int n = windowNumberOf ? windowNumberOf(this) : 0;
    m_windowText = m_doc->title() + (n > 0 ? QStringLiteral(":%1").arg(n) : QString());
    m_listTitle = m_windowText;
    setWindowTitle(m_windowText);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->setWindowTitle(m_windowText);
    QString path = m_doc->pathName();
    // The path gets a closing slash unless it has one or starts with an asterisk.
    if (!path.startsWith(u'*') && !path.endsWith(u'/'))
        path += u'/';
    reportToOutlineBar(5, m_doc, m_doc->title(), m_listTitle, path);
    Q_EMIT titleUpdated(m_windowText);
}

void CDirFrame::appendCommandTargets(std::vector<ICommandTarget *> &chain)
{
    // The pane goes into the chain ahead of the frame.
    if (CDirView *v = activeView())
        chain.push_back(v);
    chain.push_back(this);
}

void CDirFrame::closeEvent(QCloseEvent *e)
{
    isClosing = true;
    e->accept();
}
