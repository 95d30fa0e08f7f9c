#include "views/ui/zmdichildwnd.h"

#include "outline/ui/outlinebar.h"

CZMDIChildWnd::CZMDIChildWnd(QWidget *parent) : QWidget(parent) {}

CZMDIChildWnd::~CZMDIChildWnd()
{
    if (COutlineBar *bar = getOutlineBar())
        bar->removeFrameItem(this);
}

void CZMDIChildWnd::reportToOutlineBar(int kind, QObject *document, const QString &title, const QString &titleN,
                                       const QString &path)
{
    COutlineBar *bar = getOutlineBar();
    if (!bar || (title == m_outlineTitle && titleN == m_outlineTitleN && path == m_outlinePath))
        return;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!m_inTitleUpdate && !bar->busy && !isClosing) {
        m_inTitleUpdate = true;
        bar->updateFrameItem(kind, this, document, titleN, slashed);
        m_inTitleUpdate = false;
    }
    m_outlineTitle = title;
    m_outlineTitleN = titleN;
    m_outlinePath = path;
}
