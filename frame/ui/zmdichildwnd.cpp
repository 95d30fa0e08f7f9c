/*
 * Keeps the one global pointer to the installed frame list and passes it each frame's changed
 * titles and, on destruction, its removal.
 */
#include "frame/ui/zmdichildwnd.h"

namespace {
IChildFrameList *gFrameList = nullptr;
}

IChildFrameList *childFrameList()
{
    return gFrameList;
}

void setChildFrameList(IChildFrameList *list)
{
    gFrameList = list;
}

void resetChildFrameList(IChildFrameList *list)
{
    // A list that has already been replaced leaves its successor installed.
    if (gFrameList == list)
        gFrameList = nullptr;
}

CZMDIChildWnd::CZMDIChildWnd(QWidget *parent) : QWidget(parent) {}

CZMDIChildWnd::~CZMDIChildWnd()
{
    if (IChildFrameList *list = childFrameList())
        list->forgetFrame(this);
}

void CZMDIChildWnd::reportToOutlineBar(int kind, QObject *document, const QString &title, const QString &titleN,
                                       const QString &path)
{
    IChildFrameList *list = childFrameList();
    if (!list || (title == m_outlineTitle && titleN == m_outlineTitleN && path == m_outlinePath))
        return;
    QString slashed = path;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The flag stops a nested report if reportFrame() leads back here; the remembered texts are
    // updated only afterwards, so the comparison above would not.
    if (!m_inTitleUpdate && !list->isRebuilding() && !isClosing) {
        m_inTitleUpdate = true;
        list->reportFrame(kind, this, document, titleN, slashed);
        m_inTitleUpdate = false;
    }
    m_outlineTitle = title;
    m_outlineTitleN = titleN;
    m_outlinePath = path;
}
