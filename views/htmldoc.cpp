/*
 * Holds the state of a web view's document without reading any page. A completed navigation sets
 * path and title through setPathName, then replaces the title with the one htmlTitleOfLocation
 * derives. Both titles pass through setTitle, so one navigation can send titleChanged twice.
 */
#include "views/htmldoc.h"

std::function<void(CZHtmlDoc *)> CZHtmlDoc::onDocumentDestroyed;

namespace {

const QLatin1String kHttp("http://");

}  // namespace

CZHtmlDoc::CZHtmlDoc(QObject *parent) : QObject(parent) {}

CZHtmlDoc::~CZHtmlDoc()
{
    if (onDocumentDestroyed)
        onDocumentDestroyed(this);
}

bool CZHtmlDoc::onOpenDocument(const QString &address)
{
    m_address = address;
    return true;
}

void CZHtmlDoc::setPathName(const QString &address, bool addToRecentList)
{
    if (!address.startsWith(kHttp))
        return;
    const qsizetype slash = address.lastIndexOf(u'/');
    if (slash >= kHttp.size()) {
        m_path = address;
        setTitle(address.mid(slash));
    } else {
        m_path = address + u'/';
        setTitle(QStringLiteral("/"));
    }
    if (addToRecentList && addToRecentFileList)
        addToRecentFileList(m_path);
}

void CZHtmlDoc::navigateComplete(const QString &location)
{
    setPathName(location, true);
    setTitle(htmlTitleOfLocation(location));
}

void CZHtmlDoc::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged(title);
}

QString htmlTitleOfLocation(const QString &location)
{
    if (!location.startsWith(kHttp))
        return location;
    QString t = location.mid(kHttp.size());
    const qsizetype q = t.indexOf(u'?');
    if (q >= 1)
        t.truncate(q);
    return t;
}
