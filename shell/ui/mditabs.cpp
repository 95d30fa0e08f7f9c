/*
 * Keeps one tab for each child frame in two lists that run in step: m_items holds the frame,
 * title, path and kind, and the tab bar shows them. The same index must mean the same tab in both,
 * so adding and removing change the two together. Titles and paths pass through store() and then
 * showItem(), both for a new tab and for a changed title. A click is only reported through
 * frameChosen, with the activation left to whoever is connected.
 */
#include "shell/ui/mditabs.h"

#include "engine/pathutil.h"
#include "settings/globalsettings.h"
#include "shell/ui/mainframe.h"
#include "views/ui/zmdichildwnd.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QTabBar>

#include <algorithm>

namespace {

// Like the two helpers after it, this falls back to the default in the settings table as long as
// no settings instance exists.
int tabsInt(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->ints[index] : globalIntTable[index].def;
}

int tabsEnum(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->getEnum(index) : globalEnumTable[index].def;
}

QString tabsString(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->strings[index] : QString::fromUtf16(globalStringTable[index].def);
}

// Values of MDITabsInsPos.
enum { InsBegin = 0, InsEnd = 1, InsLeft = 2, InsRight = 3, InsTitle = 4, InsPath = 5 };

}  // namespace

CMDITabs::CMDITabs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mdiTabs"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QTabBar(this);
    m_bar->setObjectName(QStringLiteral("mdiTabBar"));
    m_bar->setExpanding(false);
    m_bar->setDocumentMode(true);
    m_bar->setUsesScrollButtons(true);
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(12);
    m_bar->setFont(f);
    layout->addWidget(m_bar);
    layout->addStretch(0);
    // tabBarClicked comes from the mouse only, so setCurrentIndex() in addTab() or selectTabOf()
    // does not emit frameChosen. A click beside the tabs gives index -1, for which getTabFrame()
    // returns null.
    connect(m_bar, &QTabBar::tabBarClicked, this, [this](int index) {
        if (CZMDIChildWnd *frame = getTabFrame(index))
            Q_EMIT frameChosen(frame);
    });
}

CMDITabs::~CMDITabs() = default;

// The first matching test wins, so the order counts: Output and Grep are recognised by title only
// when there is no path, and a directory is ruled out before the suffix is compared. With prjtype
// "prj", "C:/work/app.PRJ" is a project.
quint8 CMDITabs::tabKind(const QString &title, const QString &path, const QString &prjtype)
{
    if (path.isEmpty() && title.startsWith(QLatin1String("Output")))
        return KindOutput;
    if (path.isEmpty() && title.startsWith(QLatin1String("Grep")))
        return KindGrep;
    if (path.size() >= 6 && path.startsWith(QLatin1String("http")))
        return KindHttp;
    if (!path.isEmpty() && QFileInfo(path).isDir())
        return KindDirectory;
    if (!path.isEmpty() && !prjtype.isEmpty() && QFileInfo(path).suffix().compare(prjtype, Qt::CaseInsensitive) == 0)
        return KindProject;
    return KindFile;
}

QString CMDITabs::shortenTitle(const QString &title, int maximum)
{
    QString t = title;
    // A title that names an existing directory is shortened as a path, any other as a title.
    if (!t.isEmpty() && QFileInfo(t).isDir())
        abbreviatePathBuffer(t, maximum, true, true);
    else
        abbreviateTitle(t, maximum, true);
    return t;
}

int CMDITabs::indexOf(const CZMDIChildWnd *frame) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].frame == frame)
            return int(i);
    return -1;
}

void CMDITabs::store(STabItem &item, const QString &title, const QString &path)
{
    item.title = shortenTitle(title, tabsInt(GI::MDITabMaxPath));
    item.path = path;
    item.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The kind is judged from the full title, since the shortened one may have lost its beginning.
    item.kind = tabKind(title, item.path, tabsString(GS::prjtype));
}

void CMDITabs::showItem(int index)
{
    const STabItem &it = m_items[size_t(index)];
    m_bar->setTabText(index, it.title);
    m_bar->setTabToolTip(index, it.path.isEmpty() ? it.title : it.path);
}

// A null frame or one that already has a tab is ignored. The new tab becomes the current one.
void CMDITabs::addTab(CZMDIChildWnd *frame, const QString &title, const QString &path)
{
    if (!frame || indexOf(frame) >= 0)
        return;
    STabItem item;
    item.frame = frame;
    store(item, title, path);
    const int n = count();
    const int current = currentIndex();
    // The end is the default, used for InsEnd and for unknown values.
    int at = n;
    switch (tabsEnum(GE::MDITabsInsPos)) {
    case InsBegin:
        at = 0;
        break;
    case InsLeft:
        at = current >= 0 && current < n ? current : 0;
        break;
    case InsRight:
        at = current >= 0 && current < n ? current + 1 : n;
        break;
    case InsTitle:
    case InsPath: {
        // Before the first tab that does not sort before the new one.
        const bool byPath = tabsEnum(GE::MDITabsInsPos) == InsPath;
        // Tabs without a path sort by title even in path order. With "a.txt" and "c.txt" present,
        // "b.txt" stops at index 1; an equal key puts the new tab before the old one.
        auto key = [byPath](const STabItem &t) { return byPath && !t.path.isEmpty() ? t.path : t.title; };
        at = 0;
        while (at < n && key(m_items[size_t(at)]).compare(key(item), Qt::CaseInsensitive) < 0)
            ++at;
        break;
    }
    default:
        break;
    }
    m_items.insert(m_items.begin() + at, item);
    m_bar->insertTab(at, QString());
    // Needs the entry and the bar's tab to exist already at this index.
    showItem(at);
    m_bar->setCurrentIndex(at);
}

void CMDITabs::setTabTitle(CZMDIChildWnd *frame, const QString &title, const QString &path)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    store(m_items[size_t(i)], title, path);
    showItem(i);
}

void CMDITabs::removeTab(CZMDIChildWnd *frame)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    m_items.erase(m_items.begin() + i);
    m_bar->removeTab(i);
}

void CMDITabs::selectTabOf(CZMDIChildWnd *frame)
{
    const int i = indexOf(frame);
    if (i >= 0)
        m_bar->setCurrentIndex(i);
}

int CMDITabs::currentIndex() const
{
    // An empty strip answers 0, not -1, so a caller must compare the result with count(), as
    // addTab() does.
    return m_items.empty() ? 0 : m_bar->currentIndex();
}

CZMDIChildWnd *CMDITabs::getTabFrame(int index) const
{
    const STabItem *it = item(index);
    return it ? it->frame : nullptr;
}

QString CMDITabs::getTabPath(int index) const
{
    const STabItem *it = item(index);
    return it ? it->path : QString();
}

// The pointer goes into m_items and is valid only until a tab is added or removed.
const STabItem *CMDITabs::item(int index) const
{
    return index >= 0 && index < count() ? &m_items[size_t(index)] : nullptr;
}

QString CMDITabs::tabText(int index) const
{
    return index >= 0 && index < count() ? m_bar->tabText(index) : QString();
}

CMDITabs *getMDITabs()
{
    CMainFrame *f = getMainFrame();
    return f ? f->mdiTabs() : nullptr;
}
