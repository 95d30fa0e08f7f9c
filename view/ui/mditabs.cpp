/*
 * Draws and runs the bar of document tabs: it keeps one item per child frame, lays the items out
 * in one scrolling row or several wrapped ones, and turns clicks, menus and drags into requests to
 * the installed host. Painting and hit testing use the row starts and sizes that relayout leaves
 * behind, so it runs after a change of items or widths. Frames reach the bar through addTab,
 * setTabTitle and removeTab; in the other direction activate emits frameChosen. Indexes shift when
 * tabs move or close, so code spanning such a change keeps the frame pointer or frame id.
 */
#include "view/ui/mditabs.h"

#include "engine/dragformats.h"
#include "engine/pathabbrev.h"
#include "settings/cmdids_window.h"
#include "frame/ui/repaintafter.h"
#include "frame/ui/zmdichildwnd.h"
#include "view/mditabsettings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QtEndian>

#include <algorithm>

namespace {

// Red sits in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The top byte
// is ignored.
QColor refColor(int ref)
{
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

// Values of MDITabsInsPos.
enum { InsBegin = 0, InsEnd = 1, InsLeft = 2, InsRight = 3, InsTitle = 4, InsPath = 5 };

bool iconsShown()
{
    return tabsShowIcons();
}

bool multiRows()
{
    return tabsMultiRows();
}

// 1, 2 or 3.
int tabStyle()
{
    // The setting counts from 0 and the painting code from 1: a stored 0 becomes style 1, and a
    // stored 7 is held at 3.
    return std::clamp(tabsStyleSetting() + 1, 1, 3);
}

bool atBottom()
{
    return tabsPositionSetting() == 1;
}

const QColor kFace(240, 240, 240);
const QColor kShadow(160, 160, 160);
const QColor kHighlight(255, 255, 255);

// The folder of a tab: a directory itself, a file's containing folder; with
// a trailing separator; empty without a path.
QString folderOf(const STabItem &t)
{
    // The result is compared as text by pathLess and by the underlining in paintEvent, so the
    // trailing separator has to be there in both cases: a directory "/a" and a file "/a/x.txt"
    // both give "/a/".
    if (t.path.isEmpty())
        return QString();
    if (t.kind == CMDITabs::KindDirectory)
        return t.path.endsWith(u'/') ? t.path : t.path + u'/';
    // Looks for forward slashes alone, which works because store converts backslashes before it
    // keeps a path. A bare name without a slash has no folder.
    const qsizetype slash = t.path.lastIndexOf(u'/');
    return slash < 0 ? QString() : t.path.left(slash + 1);
}

// The built-in tab menu: ids and texts; 0 a separator, -1 opens the
// position sub-menu, -2 closes it.
struct STabMenuRow {
    int id;
    const char16_t *text;
};
// contextMenuEvent walks these rows in order, so the rows between -1 and -2 land in the sub-menu.
// Positive ids travel as the action's data and are the ones handed to the host as commands.
const STabMenuRow kTabMenu[] = {
    {ID_TAB_CLOSE, u"文書を閉じる(&C)"},
    {ID_TAB_CLOSE_SAME_DIRECTORY, u"同じﾃﾞｨﾚｸﾄﾘのﾌｧｲﾙを全て閉じる"},
    {ID_TAB_CLOSE_UNDER_DIRECTORY, u"ﾃﾞｨﾚｸﾄﾘ以下のﾌｧｲﾙを全て閉じる"},
    {ID_TAB_MOVE_FIRST, u"最初に移動(&B)"},
    {ID_TAB_MOVE_LAST, u"最後に移動(&E)"},
    {0, nullptr},
    {ID_TABS_SORT_BY_PATH, u"ﾌﾙﾊﾟｽで昇順ｿｰﾄ(&A)"},
    {ID_TABS_SORT_BY_TITLE, u"ﾀｲﾄﾙで昇順ｿｰﾄ(&S)"},
    {0, nullptr},
    {ID_TAB_COPY_FULL_PATH, u"ﾌﾙﾊﾟｽをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&F)"},
    {ID_TAB_COPY_TITLE, u"ﾀｲﾄﾙをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&T)"},
    {ID_TAB_OPEN_IN_NEW_INSTANCE, u"現文書を別の&Zunoで開く"},
    {0, nullptr},
    {-1, u"MDI Tabs 位置(&P)"},
    {ID_TABS_TOP, u"上(&top)"},
    {ID_TABS_BOTTOM, u"下(&bottom)"},
    {-2, nullptr},
    {ID_TABS_HIDE, u"MDI Tabs 非表示(&H)"},
    {ID_TAB_SETTINGS, u"設定(&Y)"},
    {ID_TAB_OPEN_IN_NEW_INSTANCE, u"タブ文書を他のZunoで開く"},
    {ID_TAB_CLOSE_OTHERS, u"他のタブを全て閉じる"},
    {ID_TAB_CLOSE_ALL, u"タブを全て閉じる"},
    {ID_TAB_CLOSE_GREP_VIEWS, u"Grep結果ビューをすべて閉じる"},
};

}  // namespace

// ---------------------------------------------------------------------------
// Tab-drag data

QByteArray encodeTabDrag(const STabDragData &d)
{
    // The record is 8 bytes of process id, 8 bytes of frame id, then the path as UTF-16 and a
    // terminating zero unit, all little-endian. The buffer starts out zeroed, so the terminator
    // needs no write of its own: "/a" takes 16 + 2 * 3 = 22 bytes.
    QByteArray out(16 + 2 * (d.path.size() + 1), '\0');
    qToLittleEndian<qint64>(d.processId, out.data());
    qToLittleEndian<quint64>(d.frameId, out.data() + 8);
    for (qsizetype i = 0; i < d.path.size(); ++i)
        qToLittleEndian<quint16>(d.path[i].unicode(), out.data() + 16 + 2 * i);
    return out;
}

bool decodeTabDrag(const QByteArray &bytes, STabDragData &d)
{
    // The shortest record is the 16-byte head plus the terminator of an empty path, which stands
    // for an untitled tab.
    if (bytes.size() < 18)
        return false;
    d.processId = qFromLittleEndian<qint64>(bytes.constData());
    d.frameId = qFromLittleEndian<quint64>(bytes.constData() + 8);
    d.path.clear();
    // The bound i + 1 keeps the two-byte read inside the data when its length is odd. Bytes after
    // the terminator are ignored. On a false return d may already be partly filled, so callers use
    // it only after true.
    for (qsizetype i = 16; i + 1 < bytes.size(); i += 2) {
        const quint16 u = qFromLittleEndian<quint16>(bytes.constData() + i);
        if (u == 0)
            return true;
        d.path += QChar(u);
    }
    return false;  // no NUL: not our record
}

// ---------------------------------------------------------------------------
// The tabs

bool IMDITabsHost::closeFrame(CZMDIChildWnd *frame)
{
    return frame->close();
}

namespace {
// A plain pointer that the bar does not own or delete; whoever installs a host has to uninstall it
// before destroying it.
IMDITabsHost *g_tabsHost = nullptr;
}

void CMDITabs::setHost(IMDITabsHost *host)
{
    g_tabsHost = host;
}

IMDITabsHost *CMDITabs::installedHost()
{
    return g_tabsHost;
}

IMDITabsHost &CMDITabs::host()
{
    // The base class stands in while no host is installed, so callers can use the reference
    // without a null check. Code that must know whether a real host exists asks installedHost,
    // which returns null in that case.
    static IMDITabsHost none;
    return g_tabsHost ? *g_tabsHost : none;
}

CMDITabs::CMDITabs(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mdiTabs"));
    // Tells Qt not to clear the widget before painting, which obliges paintEvent to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Without tracking, moves arrive only while a button is held, and the close button under the
    // pointer would not appear.
    setMouseTracking(true);
    setAcceptDrops(true);
    m_font = font();
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("mdiTabsScroll"));
    m_scrollBar->setSingleStep(8);
    // Scroll bar actions come in through this link to scroll(), and m_scroll drives the bar back
    // through the same link, so the link must exist before setBar.
    m_scrollLink = std::make_unique<CScrollBarLink>(m_scrollBar, [this](int code, int thumb) { scroll(code, thumb); });
    m_scroll.setBar(m_scrollLink.get());
    m_scroll.setLineStep(8);
}

CMDITabs::~CMDITabs() = default;

quint8 CMDITabs::tabKind(const QString &title, const QString &path, const QString &prjtype)
{
    // The order of the tests decides the kind. Output and Grep are recognised by title, and just
    // for tabs without a path, so a saved file called "Output.txt" is still a file. The web test
    // comes before isDir so that such an address is not looked up on disk.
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
    // A title that names an existing directory is shortened as a path; other titles go through the
    // title rule.
    if (!t.isEmpty() && QFileInfo(t).isDir())
        abbreviatePathBuffer(t, maximum, true, true);
    else
        abbreviateTitle(t, maximum, true);
    return t;
}

bool CMDITabs::titleLess(const STabItem &a, const STabItem &b)
{
    return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
}

bool CMDITabs::pathLess(const STabItem &a, const STabItem &b)
{
    // Sorts by folder, then a directory before its own files, then by file name, ignoring case:
    // "/a/" as a directory, "/a/x.txt", "/a/b/y.txt". Tabs without a folder have an empty key, so
    // they come first and are ordered among themselves by title.
    const QString fa = folderOf(a), fb = folderOf(b);
    if (fa.isEmpty() && fb.isEmpty())
        return titleLess(a, b);
    const int c = fa.compare(fb, Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    const bool da = a.kind == KindDirectory, db = b.kind == KindDirectory;
    if (da != db)
        return da;  // a directory before the files directly inside it
    return QFileInfo(a.path).fileName().compare(QFileInfo(b.path).fileName(), Qt::CaseInsensitive) < 0;
}

int CMDITabs::indexOf(const CZMDIChildWnd *frame) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].frame == frame)
            return int(i);
    return -1;
}

int CMDITabs::indexOfId(quint64 frameId) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].frameId == frameId)
            return int(i);
    return -1;
}

// The width is fixed here and summed by the layout code. A title 40 pixels wide gives 40 + 12 + 1
// + 3 = 56, or 72 with icons, so a change of title, font or icon setting needs a new measurement.
int CMDITabs::measure(const STabItem &item) const
{
    // Six pixels on either side of the text, one for the current tab's bold
    // (drawn twice, a pixel apart) and the slant of the trapezoid style.
    return QFontMetrics(m_font).horizontalAdvance(item.title) + 12 + 1 + 3 + (iconsShown() ? 16 : 0);
}

void CMDITabs::store(STabItem &item, const QString &title, const QString &path, bool stripMark)
{
    // Only the kept title is shortened. The modified flag and the kind are taken from the full
    // title, since shortening could cut off the part they look at.
    item.title = shortenTitle(title, tabsMaxPathSetting());
    item.modified = title.endsWith(QLatin1String(" *"));
    // With icons the icon shows the modified state.
    if (stripMark && iconsShown() && item.title.size() >= 3 && item.title.endsWith(QLatin1String(" *")))
        item.title.chop(2);
    item.path = path;
    item.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    item.kind = tabKind(title, item.path, tabsProjectType());
    // m_totalWidth is a running sum of the item widths: the old width leaves before the new one
    // enters. A fresh item therefore has to come in with width 0.
    m_totalWidth -= item.width;
    item.width = measure(item);
    m_totalWidth += item.width;
}

void CMDITabs::addTab(CZMDIChildWnd *frame, const QString &title, const QString &path)
{
    // A frame has at most one tab; adding it again changes nothing, not even the title.
    if (!frame || indexOf(frame) >= 0)
        return;
    STabItem item;
    item.frame = frame;
    // The counter moves on for each tab, so an id keeps naming the same tab while indexes shift.
    // Drags and requests from other instances rely on that.
    item.frameId = m_nextFrameId++;
    store(item, title, path, false);
    const int n = count();
    // An empty bar also has m_current 0, so -1 marks that there is no current tab to insert
    // beside.
    const int current = n > 0 ? m_current : -1;
    int at = n;
    switch (tabsInsertPosition()) {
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
        const auto less = tabsInsertPosition() == InsPath ? pathLess : titleLess;
        CZMDIChildWnd *cur = getTabFrame(m_current);
        // Tabs may have been moved by hand since the last insertion, so the list is put in order
        // before the place is searched. The current tab is remembered by frame and found again, as
        // its index changes with the sort.
        std::sort(m_items.begin(), m_items.end(), less);
        if (cur)
            m_current = indexOf(cur);
        at = 0;
        // Stops at the first tab that is not less than the new one, so a new tab goes in front of
        // tabs with an equal key.
        while (at < n && less(m_items[size_t(at)], item))
            ++at;
        break;
    }
    default:
        break;
    }
    m_items.insert(m_items.begin() + at, item);
    // The new tab becomes the current one without frameChosen being emitted. The layout comes
    // before ensureVisible, which needs the new total width and the visible width.
    m_current = at;
    relayout();
    ensureVisible(at);
    update();
}

void CMDITabs::setTabTitle(CZMDIChildWnd *frame, const QString &title, const QString &path)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    // Here the mark may be stripped when icons are on, because the icon then carries the modified
    // dot.
    store(m_items[size_t(i)], title, path, true);
    relayout();
    // A title changes with the first edit after a save (its mark): the
    // text's rows reach the screen first.
    repaintAfterWindowPaint(this);
}

void CMDITabs::removeTab(CZMDIChildWnd *frame)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    // The width has to be taken from the sum while the item still exists.
    m_totalWidth -= m_items[size_t(i)].width;
    m_items.erase(m_items.begin() + i);
    // With tab 3 current, removing tab 1 makes it 2, the same document. Removing the current tab
    // itself keeps the index, which then names the right-hand neighbour, unless it was the last
    // one. The result stays at 0 for an empty bar.
    if (m_current > i || m_current >= count())
        m_current = std::max(0, m_current - 1);
    // The hovered index may now belong to another tab, so no close button is shown until the next
    // mouse move.
    m_hover = false;
    relayout();
    update();
}

void CMDITabs::selectTabOf(CZMDIChildWnd *frame)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    // Follows an activation that happened elsewhere: unlike activate it emits no frameChosen, so a
    // listener that activates the frame does not start a loop.
    m_current = i;
    ensureVisible(i);
    update();
}

void CMDITabs::setDiffMark(CZMDIChildWnd *frame, bool on)
{
    const int i = indexOf(frame);
    if (i < 0)
        return;
    m_items[size_t(i)].compareMark = on;
    update();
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

const STabItem *CMDITabs::item(int index) const
{
    // The bounds check for the getters built on it. The pointer leads into m_items and becomes
    // invalid once tabs are added, removed or moved.
    return index >= 0 && index < count() ? &m_items[size_t(index)] : nullptr;
}

QString CMDITabs::tabText(int index) const
{
    const STabItem *it = item(index);
    return it ? it->title : QString();
}

void CMDITabs::setCurrent(int index)
{
    if (index < 0 || index >= count())
        return;
    m_current = index;
    ensureVisible(index);
    update();
}

void CMDITabs::activate(int index)
{
    if (CZMDIChildWnd *f = getTabFrame(index)) {
        // The bar is updated before the signal, so a slot that asks for the current tab already
        // sees the new one.
        setCurrent(index);
        Q_EMIT frameChosen(f);
    }
}

// ---------------------------------------------------------------------------
// Operations

void CMDITabs::activateNextTab()
{
    if (count() >= 2)
        activate((m_current + 1) % count());
}

void CMDITabs::activatePreviousTab()
{
    // Adding count() before the modulo keeps the value from going negative: from tab 0 of 4 it is
    // (0 + 4 - 1) % 4 = 3.
    if (count() >= 2)
        activate((m_current + count() - 1) % count());
}

void CMDITabs::closeTab(int index, const QString &keepPath)
{
    CZMDIChildWnd *frame = getTabFrame(index);
    if (!frame)
        return;
    IMDITabsHost &h = host();
    // With a path to keep, a frame that holds it as a project stays open. closeOtherTabs passes
    // the path of the tab it keeps.
    if (!keepPath.isEmpty() && h.projectHolds(frame, keepPath))
        return;
    // Both values are taken before closing, because the close can call removeTab, which changes
    // m_current and the count.
    const bool wasCurrent = index == m_current;
    const int before = count();
    h.closeFrame(frame);
    // Closing moves to the right-hand neighbour, not to the frame active before.
    if (wasCurrent && indexOf(frame) < 0 && count() < before && count() >= 2)
        activate(std::min(index, count() - 1));
}

void CMDITabs::closeOtherTabs(int index)
{
    // A negative index means there is no tab to keep.
    if (index < 0) {
        host().closeAll();
        return;
    }
    CZMDIChildWnd *keep = getTabFrame(index);
    if (!keep)
        return;
    const QString keepPath = getTabPath(index);
    // Runs from the right so that a closed tab does not shift those still to be visited. The kept
    // tab is compared by frame, since its index drops when tabs to its left close.
    for (int i = count() - 1; i >= 0; --i)
        if (getTabFrame(i) != keep)
            closeTab(i, keepPath);
}

void CMDITabs::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    CZMDIChildWnd *cur = getTabFrame(m_current);
    STabItem it = m_items[size_t(from)];
    m_items.erase(m_items.begin() + from);
    // The target counts in the list after the removal, so the tab ends up exactly at index to:
    // moving 1 to 3 in a, b, c, d gives a, c, d, b.
    m_items.insert(m_items.begin() + to, it);
    m_current = std::max(0, indexOf(cur));
    relayout();
    update();
}

void CMDITabs::moveTabToFront(int index)
{
    if (index > 0 && index < count())
        moveTab(index, 0);
}

void CMDITabs::moveTabToEnd(int index)
{
    if (index >= 0 && index < count() - 1)
        moveTab(index, count() - 1);
}

void CMDITabs::sortBy(bool (*less)(const STabItem &, const STabItem &))
{
    if (count() < 2)
        return;
    CZMDIChildWnd *cur = getTabFrame(m_current);
    // Tabs with equal keys may change places, as std::sort does not keep their order. The current
    // document is carried over by its frame.
    std::sort(m_items.begin(), m_items.end(), less);
    m_current = std::max(0, indexOf(cur));
    relayout();
    ensureVisible(m_current);
    update();
}

void CMDITabs::sortByTitle()
{
    sortBy(titleLess);
}

void CMDITabs::sortByPath()
{
    sortBy(pathLess);
}

void CMDITabs::closeTabFolder(int index)
{
    closeFolderOf(index, false);
}

void CMDITabs::closeTabSubtree(int index)
{
    closeFolderOf(index, true);
}

void CMDITabs::closeFolderOf(int index, bool subtree)
{
    // The folder of the tab's document, without its trailing separator.
    if (getTabPath(index).isEmpty())
        return;
    // The empty-path test also turns away an index out of range, so the direct access is within
    // bounds. "/a/b/x.txt" gives "/a/b"; the root "/" keeps its only character.
    QString folder = folderOf(m_items[size_t(index)]);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    host().closeFolder(folder, subtree);
}

void CMDITabs::copyTabTitle(int index)
{
    CZMDIChildWnd *frame = getTabFrame(index);
    if (!frame)
        return;
    // The host's title is preferred because the one on the tab may be shortened. The modified mark
    // is not part of what is copied.
    QString title = host().documentTitle(frame).value_or(tabText(index));
    if (title.endsWith(QLatin1String(" *")))
        title.chop(2);
    QApplication::clipboard()->setText(title);
}

void CMDITabs::copyTabPath(int index)
{
    // Tests the item and not the path: an untitled tab puts empty text on the clipboard, an
    // invalid index leaves the clipboard alone.
    if (!item(index))
        return;
    QString path = getTabPath(index);
    if (!tabsPathSlash())
        path.replace(u'/', u'\\');
    QApplication::clipboard()->setText(path);
}

void CMDITabs::openTabInNewInstance(int index)
{
    CZMDIChildWnd *frame = getTabFrame(index);
    const QString path = getTabPath(index);
    IMDITabsHost &h = host();
    if (frame && path.isEmpty()) {
        // An output or grep document's text goes to the new instance; any
        // other untitled document stays here.
        h.handOverText(frame, 0);
        return;
    }
    // Without the program around the bar there is no other instance to open in.
    if (!frame || !installedHost())
        return;
    // A modified document is saved before it is closed, so that the new instance reads the current
    // text. Any answer but Yes, or a failed save, leaves the document where it is.
    if (h.isModified(frame)) {
        const int answer = h.ask(QStringLiteral("文書が編集されています。\n保存し、別フレームでオープンしますか？"));
        if (answer != 0x00004000 || !h.saveFrame(frame))  // Yes
            return;
    }
    // The document is released here before the other instance opens it. The path was copied at the
    // start, as the tab that held it goes away with the frame.
    if (!h.closeFrame(frame))
        return;
    h.openInNewInstance(path);
}

// ---------------------------------------------------------------------------
// Rows, scrolling and hit testing

void CMDITabs::updateSizes()
{
    const int cx = width();
    m_clientWidth = cx;
    // With a bar 333 pixels wide and a single row, 299 are visible for tabs, the tab area ends at
    // 300, and the scroll bar starts at 303 with 331 - 303 = 28 pixels.
    m_visibleWidth = std::max(cx - 34, 0);
    m_tabAreaWidth = multiRows() ? cx : cx - 33;
    const int x = m_tabAreaWidth + 3;
    // With several rows the bar is not needed, and it is placed beyond the right edge as well as
    // hidden by updateScrollRange.
    m_scrollBar->setGeometry(multiRows() ? x + 1000 : x, 4, std::max(0, m_clientWidth - 2 - x), 12);
}

void CMDITabs::relayout()
{
    // The order matters: rows are broken at the client width set here, and the scroll range needs
    // the visible width.
    updateSizes();
    if (multiRows())
        m_scroll.setPos(0);
    layoutRows();
    updateScrollRange();
}

void CMDITabs::layoutRows()
{
    const int before = rowCount();
    // There is one row even without tabs, so the row starts are not empty and tabRect can index
    // them.
    m_rowStarts.assign(1, 0);
    if (multiRows() && m_clientWidth > 0 && m_clientWidth < m_totalWidth) {
        int rowWidth = 0;
        for (int i = 0; i < count(); ++i) {
            const int w = m_items[size_t(i)].width;
            // A row is broken before the tab that would overflow it: four tabs of 100 in 250
            // pixels give the starts 0 and 2. The test for a filled row lets a tab wider than the
            // bar have a row to itself instead of leaving an empty one before it.
            if (rowWidth > 0 && rowWidth + w > m_clientWidth) {
                m_rowStarts.push_back(i);
                rowWidth = 0;
            }
            rowWidth += w;
        }
    }
    // Sent on a change alone, since whoever resizes the bar in reply causes a resizeEvent and with
    // it another relayout.
    if (rowCount() != before)
        Q_EMIT rowsChanged(rowCount());
}

void CMDITabs::updateScrollRange()
{
    const bool single = !multiRows();
    m_scrollBar->setVisible(single && m_totalWidth > m_visibleWidth && m_visibleWidth > 0);
    if (!single)
        return;
    // A position reached by whole tabs may lie past the last full page: the
    // range grows to hold it.
    const int pos = std::clamp(m_scroll.pos(), 0, std::max(0, m_totalWidth));
    // With 500 pixels of tabs, 250 visible and position 300, the range becomes max(500, 550) =
    // 550. The range is set before the position so that the position fits into it.
    m_scroll.setRange(std::max(m_totalWidth, pos + m_visibleWidth), std::max(1, m_visibleWidth));
    m_scroll.setPos(pos);
}

int CMDITabs::rowOf(int index) const
{
    int row = 0;
    // The last row whose first tab is not beyond the index wins: with starts 0 and 2, tab 1 is in
    // row 0 and tab 3 in row 1.
    for (size_t r = 1; r < m_rowStarts.size(); ++r)
        if (index >= m_rowStarts[r])
            row = int(r);
    return row;
}

QRect CMDITabs::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return QRect();
    const int row = rowOf(index);
    int x = 0;
    for (int i = m_rowStarts[size_t(row)]; i < index; ++i)
        x += m_items[size_t(i)].width;
    // Only a single row scrolls. A tab scrolled out to the left gets a negative x, which painting
    // and hit testing expect.
    if (rowCount() == 1)
        x -= m_scroll.pos();
    return QRect(x, row * kRowHeight, m_items[size_t(index)].width, kRowHeight);
}

void CMDITabs::ensureVisible(int index)
{
    // Wrapped rows show all tabs, and without a visible width there is nothing to fit a tab into.
    if (multiRows() || count() < 2 || m_visibleWidth == 0 || index < 0 || index >= count())
        return;
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_items[size_t(i)].width;
    const int right = left + m_items[size_t(index)].width;
    const int current = m_scroll.pos();
    int pos = current;
    if (left < current) {
        pos = left;
    } else if (right - current > m_visibleWidth) {
        // Whole tabs from the first visible one until the tab fits.
        int i = 0;
        pos = 0;
        while (i < count() && pos + m_items[size_t(i)].width <= current)
            pos += m_items[size_t(i++)].width;
        // Drops tabs from the left one at a time so that the row starts at a tab's edge. With tabs
        // of 100, 250 visible and position 0, tab 3 ends at 400: dropping two gives position 200
        // and 200 pixels up to its end. The bound i < index keeps a tab wider than the view
        // starting at its own left edge.
        while (i < index && right - pos > m_visibleWidth)
            pos += m_items[size_t(i++)].width;
    }
    // The range first holds the new position, then the position follows.
    m_scroll.setRange(std::max(m_totalWidth, pos + m_visibleWidth), std::max(1, m_visibleWidth));
    m_scroll.setPos(pos);
    updateScrollRange();
}

void CMDITabs::scroll(int code, int position)
{
    // The user's scrolling stays within the last full page.
    m_scroll.setRange(std::max(0, m_totalWidth), std::max(1, m_visibleWidth));
    // The end of a thumb drag is treated like one more step of it. Afterwards updateScrollRange
    // sets the range again for the position reached.
    m_scroll.onScroll(code == CScrollPos::SB_THUMBPOSITION ? int(CScrollPos::SB_THUMBTRACK) : code, position);
    updateScrollRange();
    update();
}

int CMDITabs::hitTest(const QPoint &point, bool *middleThird, bool *onIcon) const
{
    int index = -1;
    // Tabs are tested one pixel to the right of where tabRect places them.
    const int x = point.x() - 1;
    if (rowCount() > 1) {
        const int row = point.y() / kRowHeight;
        if (row >= 0 && row < rowCount()) {
            // A row ends where the next one starts, the last row at the end of the list.
            const int last = row + 1 < rowCount() ? m_rowStarts[size_t(row) + 1] : count();
            int left = 0;
            for (int i = m_rowStarts[size_t(row)]; i < last; ++i) {
                const int w = m_items[size_t(i)].width;
                if (x >= left && x < left + w) {
                    index = i;
                    break;
                }
                left += w;
            }
        }
    } else if (point.y() >= 5 && point.y() <= 23 && point.x() >= 1 && point.x() <= m_tabAreaWidth - 1) {
        int left = 0;
        for (int i = 0; i < count(); ++i) {
            const int w = m_items[size_t(i)].width;
            // The scroll position is added to compare in the coordinates of the unscrolled row.
            // The interval is half open, so a pixel between two tabs belongs to one of them.
            if (x + m_scroll.pos() >= left && x + m_scroll.pos() < left + w) {
                index = i;
                break;
            }
            left += w;
        }
    }
    if (index >= 0) {
        const QRect r = tabRect(index);
        const int w = r.width();
        // Both outputs are optional and stay untouched on a miss, so callers set them beforehand.
        // For a 100-pixel tab w / 3 is 33, and the middle runs from 33 up to, but not including,
        // 67.
        if (middleThird)
            *middleThird = point.x() >= r.left() + w / 3 && point.x() < r.left() + w - w / 3;
        if (onIcon)
            *onIcon = point.x() < r.left() + 16;
    }
    return index;
}

void CMDITabs::checkHover()
{
    // Asks for the cursor's position instead of waiting for an event. While a press or drag is
    // going on, the hover state is left as it is.
    if (!m_hover || m_dragState != 0)
        return;
    if (hitTest(mapFromGlobal(QCursor::pos())) < 0) {
        m_hover = false;
        m_hoverIndex = -1;
        update();
    }
}

void CMDITabs::onSettingsChanged()
{
    if (multiRows())
        m_scroll.setPos(0);
    for (STabItem &it : m_items) {
        // The icon setting changes the widths, so each item is measured again and the sum
        // corrected along with it before the rows are laid out.
        m_totalWidth -= it.width;
        it.width = measure(it);
        m_totalWidth += it.width;
    }
    relayout();
    update();
}

void CMDITabs::resizeEvent(QResizeEvent *)
{
    relayout();
}

// ---------------------------------------------------------------------------
// Painting

void CMDITabs::drawIcon(QPainter &p, const STabItem &it, int index, int x, int y) const
{
    const QRect r(x, y, 12, 12);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The close button takes the place of the icon under the pointer; the click on it is handled
    // by mousePressEvent and mouseReleaseEvent. This branch returns early and so restores the
    // painter itself.
    if (m_hover && index == m_hoverIndex) {
        // The close button.
        p.setPen(QPen(QColor(64, 64, 64), 1));
        p.setBrush(QColor(224, 224, 224));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(QPen(QColor(160, 0, 0), 2));
        p.drawLine(r.left() + 3, r.top() + 3, r.right() - 3, r.bottom() - 3);
        p.drawLine(r.right() - 3, r.top() + 3, r.left() + 3, r.bottom() - 3);
        p.restore();
        return;
    }
    QColor fill;
    switch (it.kind) {
    case KindProject:
        fill = QColor(96, 176, 96);
        break;
    case KindDirectory:
        fill = QColor(232, 196, 80);
        break;
    case KindOutput:
        fill = QColor(128, 128, 128);
        break;
    case KindHttp:
        fill = QColor(80, 128, 224);
        break;
    case KindGrep:
        fill = QColor(192, 96, 192);
        break;
    default:
        fill = QColor(255, 255, 255);
        break;
    }
    // The comparison mark overrides the colour of the kind, but the shape still tells a directory
    // from a file.
    if (it.compareMark)
        fill = QColor(96, 200, 200);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(fill);
    if (it.kind == KindDirectory) {
        p.drawRect(QRect(x, y + 2, 11, 9));
        p.drawRect(QRect(x, y, 5, 2));
    } else {
        p.drawRect(QRect(x + 1, y, 9, 11));
        p.drawLine(x + 3, y + 3, x + 8, y + 3);
        p.drawLine(x + 3, y + 6, x + 8, y + 6);
    }
    if (it.modified) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(QRect(x + 6, y + 6, 6, 6));
    }
    p.restore();
}

void CMDITabs::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const int style = tabStyle();
    const bool bottom = atBottom();
    const int H = height(), W = width();
    p.fillRect(rect(), kFace);
    const QColor bg = refColor(int(tabsBackground()));
    const QColor trapezoidBg = refColor(int(tabsTrapezoidBackground()));
    for (int row = 0; row < rowCount(); ++row) {
        const int top = row * kRowHeight;
        const QRect band(0, top + 3, W, kRowHeight - 3);
        if (style == 1 || style == 3) {
            if (row == 0 || style == 3 || true)
                p.fillRect(band, style == 1 ? bg : trapezoidBg);
            p.setPen(kShadow);
            p.drawLine(0, top + 2, W, top + 2);
        }
        // The edge that faces the documents.
        const int edge = bottom ? top : top + kRowHeight - 1;
        p.setPen(kShadow);
        p.drawLine(0, edge, W, edge);
        p.setPen(kHighlight);
        p.drawLine(0, bottom ? edge + 1 : edge - 1, W, bottom ? edge + 1 : edge - 1);
    }
    p.setFont(m_font);
    // An untitled current tab has no folder; the empty string then switches the underlining off,
    // so that untitled tabs are not marked as belonging together.
    const QString currentFolder = count() > 0 ? folderOf(m_items[size_t(m_current)]) : QString();
    const QRect dirty = e->rect();
    const auto drawTab = [&](int i) {
        const STabItem &it = m_items[size_t(i)];
        const QRect r = tabRect(i);
        // Of many tabs only those in the painted part are drawn.
        if (!r.intersects(dirty))
            return;
        const bool cur = i == m_current;
        const int top = r.top() + 3;
        const int bot = r.top() + kRowHeight - 2;
        if (style == 3) {
            const int slant = 3;
            // The narrow side points away from the documents: at the bottom for a bar below them,
            // at the top for one above. The corners are listed clockwise from the upper left, and
            // the highlight line further down picks its end by these positions.
            const QPolygon trap = bottom ? QPolygon({QPoint(r.left(), top),
                                                     QPoint(r.right(), top),
                                                     QPoint(r.right() - slant, bot),
                                                     QPoint(r.left() + slant, bot)})
                                         : QPolygon({QPoint(r.left() + slant, top),
                                                     QPoint(r.right() - slant, top),
                                                     QPoint(r.right(), bot),
                                                     QPoint(r.left(), bot)});
            p.setPen(cur ? kShadow : QColor(Qt::black));
            p.setBrush(cur ? kFace : bg);
            p.drawPolygon(trap);
            if (cur) {
                p.setPen(kHighlight);
                p.drawLine(trap[0], trap[bottom ? 3 : 1]);
                // Open towards the documents.
                p.setPen(kFace);
                p.drawLine(r.left() + 1, bottom ? top : bot, r.right() - 1, bottom ? top : bot);
            }
        } else if (cur) {
            const QRect box(r.left(), top, r.width() - 1, bot - top);
            p.fillRect(box, style == 2 ? bg : kFace);
            p.setPen(kHighlight);
            p.drawLine(box.topLeft(), box.topRight());
            p.drawLine(box.topLeft(), box.bottomLeft());
            p.setPen(kShadow);
            p.drawLine(box.topRight(), box.bottomRight());
            if (style == 2)
                p.drawLine(box.bottomLeft(), box.bottomRight());
        } else if (i + 1 != m_current) {
            p.setPen(kShadow);
            p.drawLine(r.right(), top + 3, r.right(), bot - 3);
        }
        int textX = r.left() + 6;
        if (iconsShown()) {
            drawIcon(p, it, i, r.left() + 5, r.top() + 8);
            textX += 16;
        }
        QFont f = m_font;
        f.setUnderline(!cur && !currentFolder.isEmpty() && folderOf(it) == currentFolder);
        p.setFont(f);
        p.setPen(Qt::black);
        // The text is centred in the tab's height: a face with Japanese
        // glyphs is taller than the pixel size says, and a fixed box cut
        // their lower part off.
        const QRect tr(textX, top + 1, r.right() - textX, bot - top - 1);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, it.title);
        if (cur)  // bold by drawing twice
            p.drawText(tr.translated(1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, it.title);
        p.setFont(m_font);
        // The place a dragged tab would go, and a comparison drop.
        if (m_dragState == 1 && i == m_dropTarget && m_dropTarget != m_dragSource) {
            if (m_dropCompare) {
                p.fillRect(QRect(r.left() + 5, r.top() + 8, 12, 12), QColor(96, 200, 200));
            } else {
                // Matches where moveTab puts the tab: dragged to the left it lands before the
                // target, so the marker stands at the target's left edge; dragged to the right it
                // lands after it.
                const int mx = m_dropTarget < m_dragSource ? r.left() : r.right() - 7;
                const QPolygon marker(
                    {QPoint(mx, r.top() + 3), QPoint(mx + 7, r.top() + 3), QPoint(mx + 3, r.top() + 10)});
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 200));
                p.drawPolygon(marker);
            }
        }
    };
    // Trapezoids are drawn from both ends towards the current tab, and that one last, so its
    // outline lies over those of its neighbours.
    if (style == 3) {
        for (int i = 0; i < m_current && i < count(); ++i)
            drawTab(i);
        for (int i = count() - 1; i > m_current; --i)
            drawTab(i);
        if (count() > 0)
            drawTab(m_current);
    } else {
        for (int i = 0; i < count(); ++i)
            drawTab(i);
    }
    // The position indicator of a single row that can scroll.
    if (rowCount() == 1 && !multiRows() && m_totalWidth > m_visibleWidth && m_visibleWidth > 0) {
        const QRect frame(m_tabAreaWidth + 3, 19, std::max(0, m_clientWidth - 2 - (m_tabAreaWidth + 3)), 5);
        p.setPen(kShadow);
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        // Scales the scroll state to the frame: with 26 inner pixels, 520 pixels of tabs, 299
        // visible and position 100, the block starts 5 pixels in and is 14 wide. The minimum of 1
        // keeps it visible among very many tabs.
        const int inner = frame.width() - 2;
        const int x0 = frame.left() + 1 + inner * m_scroll.pos() / std::max(1, m_totalWidth);
        const int w = std::max(1, inner * m_visibleWidth / std::max(1, m_totalWidth));
        p.fillRect(QRect(x0, frame.top() + 1, w, frame.height() - 2), QColor(0, 0, 240));
    }
    (void)H;
}

bool CMDITabs::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = hitTest(help->pos());
        // The tip shows the full path, which the shortened title may hide. The rectangle passed
        // along makes Qt drop the tip when the pointer leaves the tab.
        if (i >= 0 && !getTabPath(i).isEmpty())
            QToolTip::showText(help->globalPos(), getTabPath(i), this, tabRect(i).adjusted(2, 5, -2, -3));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------------------
// Mouse

void CMDITabs::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    bool middle = false, icon = false;
    const int i = hitTest(p, &middle, &icon);
    if (m_hover) {
        m_hover = false;
        update();
    }
    if (event->button() == Qt::MiddleButton) {
        if (i >= 0 && tabsMiddleClickCloses())
            closeTab(i);
        return;
    }
    if (event->button() != Qt::LeftButton || i < 0)
        return;
    m_pressIndex = i;
    m_pressPoint = p;
    // State 4 is a press on the close button: nothing is activated, and the tab closes if the
    // release comes on the same icon. State 1 activates at once and may become a drag.
    if (icon && iconsShown()) {
        m_dragState = 4;
        return;
    }
    m_dragState = 1;
    activate(i);
}

void CMDITabs::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A small movement during a click stays a click; from the platform's drag distance on,
    // startDrag takes over and returns after the drop.
    if (m_dragState == 1 && (event->buttons() & Qt::LeftButton)
        && (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(m_pressIndex);
        return;
    }
    if (m_dragState != 0)
        return;
    // The close button replaces the icon, so without icons there is no hover state to follow.
    const int i = iconsShown() ? hitTest(p) : -1;
    const bool hover = i >= 0;
    if (hover != m_hover || i != m_hoverIndex) {
        m_hover = hover;
        m_hoverIndex = i;
        update();
    }
}

void CMDITabs::mouseReleaseEvent(QMouseEvent *event)
{
    bool icon = false;
    const int i = hitTest(event->position().toPoint(), nullptr, &icon);
    // The state is cleared before closeTab, which may ask the user something and let other events
    // in meanwhile.
    const int state = std::exchange(m_dragState, 0);
    if (state == 4 && event->button() == Qt::LeftButton && i == m_pressIndex && icon)
        closeTab(i);
    m_pressIndex = -1;
    relayout();
    update();
}

void CMDITabs::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int i = hitTest(event->position().toPoint());
    if (i >= 0 && event->button() == Qt::LeftButton && tabsDoubleClickCloses())
        closeTab(i);
}

void CMDITabs::leaveEvent(QEvent *)
{
    if (m_hover && m_dragState == 0) {
        m_hover = false;
        m_hoverIndex = -1;
        update();
    }
}

void CMDITabs::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key gives no useful pointer position, so a point just inside the bar is taken,
    // which falls on the first visible tab.
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard)
        global = mapToGlobal(QPoint(5, 5));
    // Stored before any menu opens, since a chosen command needs to know which tab was meant. It
    // is -1 beside the tabs.
    m_contextIndex = hitTest(mapFromGlobal(global));
    IMDITabsHost &h = host();
    // A true result means the host has shown a menu of its own, and the built-in one is skipped.
    if (h.userMenu(global))
        return;
    QMenu menu(this);
    QMenu *current = &menu;
    for (const STabMenuRow &row : kTabMenu) {
        if (row.id == 0)
            current->addSeparator();
        else if (row.id == -1)
            current = menu.addMenu(QString::fromUtf16(row.text));
        else if (row.id == -2)
            current = &menu;
        else
            current->addAction(QString::fromUtf16(row.text))->setData(row.id);
    }
    QAction *chosen = menu.exec(global);
    // Leaving the menu without a choice gives a null action.
    if (chosen && chosen->data().toInt() > 0)
        h.runCommand(chosen->data().toInt());
}

// ---------------------------------------------------------------------------
// Dragging tabs

QMimeData *CMDITabs::tabDragData(int index) const
{
    const STabItem *it = item(index);
    if (!it)
        return nullptr;
    // The caller takes ownership: startDrag passes the data to a QDrag or deletes it after the
    // hook.
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeMdiTab),
                  encodeTabDrag(STabDragData{QCoreApplication::applicationPid(), it->frameId, it->path}));
    return data;
}

void CMDITabs::startDrag(int index)
{
    const STabItem *it = item(index);
    if (!it)
        return;
    m_dragSource = index;
    m_dropTarget = -1;
    m_dropCompare = false;
    droppedOutside = false;
    // The drag is followed by id because tabs may be added, closed or moved while it runs.
    m_draggedFrameId = it->frameId;
    m_closeAfterDrag = false;
    m_dropSourceProcess = 0;
    QMimeData *data = tabDragData(index);
    Qt::DropAction result = Qt::IgnoreAction;
    if (dragExec) {
        result = dragExec(data);
        delete data;
    } else {
        auto *d = new QDrag(this);
        d->setMimeData(data);
        // Runs an event loop until the drop, so closeDraggedTab, setDropSource and the drop
        // handlers can set the members read below. That is why these were reset first.
        result = d->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    // Another instance that took a file tab asks us to close it meanwhile
    // (closeDraggedTab); one that took an untitled tab told us who it is
    // (setDropSource) and receives an output document's text; a drop on our
    // own frame outside the bar opens the document in a new instance.
    const int dragged = indexOfId(m_draggedFrameId);
    // At most one outcome is carried out. The close request comes first, because the other
    // instance has the document by then and opening it once more would duplicate it.
    if (m_closeAfterDrag) {
        if (dragged >= 0)
            closeTab(dragged);
    } else if (dragged >= 0 && getTabPath(dragged).isEmpty() && m_dropSourceProcess > 0) {
        host().handOverText(getTabFrame(dragged), m_dropSourceProcess);
    } else if (result != Qt::IgnoreAction && droppedOutside) {
        if (const int i = indexOfId(m_draggedFrameId); i >= 0)
            openTabInNewInstance(i);
    }
    m_closeAfterDrag = false;
    m_dropSourceProcess = 0;
    droppedOutside = false;
    // Kept for a request that arrives just after the drag has ended. A cancelled drag stores 0, so
    // a late request finds nothing.
    m_lastDraggedFrameId = result != Qt::IgnoreAction && dragged >= 0 ? m_draggedFrameId : 0;
    m_lastDragEnd.start();
    m_draggedFrameId = 0;
    m_dragState = 0;
    m_dragSource = m_dropTarget = -1;
    m_dropCompare = false;
    relayout();
    update();
}

// The tab of the drag that ended last, when the request comes soon enough.
bool CMDITabs::takeLateDragTab(quint64 frameId)
{
    // Refused while a drag is running, for another id, for a tab already gone or after
    // kLateDropRequestMs. Clearing the id on success makes the permission good for one request.
    if (frameId == 0 || m_draggedFrameId != 0 || frameId != m_lastDraggedFrameId || indexOfId(frameId) < 0
        || !m_lastDragEnd.isValid() || m_lastDragEnd.elapsed() > kLateDropRequestMs)
        return false;
    m_lastDraggedFrameId = 0;
    return true;
}

bool CMDITabs::closeDraggedTab(quint64 frameId)
{
    if (takeLateDragTab(frameId)) {
        // The caller gets its answer first and the tab closes from the event loop, as closing may
        // ask the user. The index is looked up again then, because the tab may be gone.
        QTimer::singleShot(0, this, [this, frameId] {
            if (const int i = indexOfId(frameId); i >= 0)
                closeTab(i);
        });
        return true;
    }
    if (frameId == 0 || frameId != m_draggedFrameId || indexOfId(frameId) < 0)
        return false;
    // The tab closes once the drag is over (a modified document asks first).
    m_closeAfterDrag = true;
    return true;
}

bool CMDITabs::setDropSource(qint64 processId)
{
    if (processId <= 0 || processId == QCoreApplication::applicationPid())
        return false;
    IMDITabsHost &h = host();
    const std::vector<qint64> known = h.knownInstances();
    // Only a process the host lists as a running instance may be named as the receiver of the
    // text.
    if (std::find(known.begin(), known.end(), processId) == known.end())
        return false;
    // After the drag: an untitled tab hands its text over now (a file tab
    // waits for the close request).
    const quint64 frameId = m_lastDraggedFrameId;
    const int late = m_draggedFrameId == 0 ? indexOfId(frameId) : -1;
    // takeLateDragTab stands last because it uses up the permission. For a tab with a path the
    // test stops before it, leaving the permission to closeDraggedTab.
    if (late >= 0 && getTabPath(late).isEmpty() && takeLateDragTab(frameId)) {
        QTimer::singleShot(0, this, [this, frameId, processId] {
            if (const int i = indexOfId(frameId); i >= 0)
                host().handOverText(getTabFrame(i), processId);
        });
        return true;
    }
    if (m_draggedFrameId == 0)
        return false;
    // During the drag the process is just noted; startDrag hands the text over once the drag loop
    // has returned.
    m_dropSourceProcess = processId;
    return true;
}

bool CMDITabs::receiveForeignTab(const QMimeData *data)
{
    STabDragData d;
    if (!data || !decodeTabDrag(data->data(QString::fromLatin1(kMimeMdiTab)), d))
        return false;
    if (d.processId == QCoreApplication::applicationPid())
        return false;
    IMDITabsHost &h = host();
    // Only one of this user's running editors.
    const std::vector<qint64> known = h.knownInstances();
    if (std::find(known.begin(), known.end(), d.processId) == known.end())
        return false;
    // An untitled tab: its instance sends an output document's text (m=)
    // once it knows who took it.
    if (d.path.isEmpty())
        return h.tellDropSource(d.processId);
    // The document is opened here before the source is asked to close it, so a failed open leaves
    // the tab where it was.
    if (!h.openHere(d.path))
        return false;
    h.askToClose(d.processId, d.frameId);
    return true;
}

void CMDITabs::dragEnterEvent(QDragEnterEvent *event)
{
    // Looks at the format alone; the record itself is decoded on each move and on the drop.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kMimeMdiTab))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

void CMDITabs::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dragOverTabs(event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

bool CMDITabs::dragOverTabs(const QMimeData *data, const QPoint &point)
{
    STabDragData d;
    if (!data || !decodeTabDrag(data->data(QString::fromLatin1(kMimeMdiTab)), d))
        return false;
    if (d.processId != QCoreApplication::applicationPid())
        return true;  // another instance's tab: no marks
    bool middle = false;
    const int target = hitTest(point, &middle);
    const int source = indexOfId(d.frameId);
    IMDITabsHost &h = host();
    // The middle third of another tab means a comparison, and just between two text frames;
    // elsewhere on the tab the drop moves it.
    const bool compare = target >= 0 && source >= 0 && target != source && middle && h.isTextFrame(getTabFrame(source))
                         && h.isTextFrame(getTabFrame(target));
    // Moves arrive in quick succession, so the bar is repainted only when the marks change. State
    // 1 is what makes paintEvent draw them.
    if (target != m_dropTarget || compare != m_dropCompare || m_dragSource != source) {
        m_dragSource = source;
        m_dropTarget = target;
        m_dropCompare = compare;
        m_dragState = 1;
        update();
    }
    return true;
}

void CMDITabs::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropCompare = false;
    m_dropTarget = -1;
    update();
}

void CMDITabs::dropEvent(QDropEvent *event)
{
    const Qt::DropAction a = dropOnTabs(event->mimeData(), event->position().toPoint());
    if (a == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(a);
    event->accept();
}

Qt::DropAction CMDITabs::dropOnTabs(const QMimeData *data, const QPoint &point)
{
    STabDragData d;
    if (!data || !decodeTabDrag(data->data(QString::fromLatin1(kMimeMdiTab)), d))
        return Qt::IgnoreAction;
    // Says that the drop hit the bar, so startDrag does not open the document in a new instance.
    droppedOutside = false;
    if (d.processId != QCoreApplication::applicationPid())
        return receiveForeignTab(data) ? Qt::MoveAction : Qt::IgnoreAction;
    bool middle = false;
    const int target = hitTest(point, &middle);
    const int source = indexOfId(d.frameId);
    IMDITabsHost &h = host();
    if (target >= 0 && source >= 0 && target != source && middle && h.isTextFrame(getTabFrame(source))
        && h.isTextFrame(getTabFrame(target))) {
        CZMDIChildWnd *targetFrame = getTabFrame(target);
        activate(target);
        h.compareFrames(targetFrame, getTabFrame(source));
    } else if (target >= 0 && source >= 0 && target != source) {
        // After the move the dragged tab sits at the target index, so activating the target
        // activates the dragged document. A tab dropped on itself is just activated.
        moveTab(source, target);
        activate(target);
    } else if (target >= 0) {
        activate(target);
    }
    m_dropCompare = false;
    m_dropTarget = -1;
    update();
    return Qt::CopyAction;  // nothing for the source to do
}
