/*
 * Shows one project document as three tabs: the member files, the to-do entries found in them, and
 * a graph of the members. The document holds the data; the lists are copies whose rows carry
 * member indexes, so a change goes to the document first and onUpdate or refreshAllViews then
 * refills them. Opening files, questions to the user and the vi command line go through env. Keys
 * from the lists arrive in eventFilter, pass to handleKeyChar and end in the same methods that the
 * command map calls. initialUpdate has to run once to tie the view to the document and reopen
 * saved members.
 */
#include "views/ui/projectview.h"

#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "frame/ui/viewbridge.h"
#include "search/tagsupdate.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_edit.h"
#include "settings/cmdids_help.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_views.h"
#include "views/projectsettings.h"
#include "views/vizsettings.h"
#include "views/ui/definedlg.h"
#include "views/ui/projectdialogs.h"
#include "outline/ui/completiondlg.h"
#include "views/ui/visualize.h"
#include "view/ui/itemviewlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {

// The values are column numbers of the to-do list, so their order has to match the headers and
// widths given to makeList in the constructor. Sorting and searching address the columns by these
// names.
enum TodoColumn { ColCreated, ColS, ColP, ColFile, ColLine, ColTag, ColText };
// Both roles are stored on column 0, whatever column shows the value. The first holds an index
// into the document's members, the second the line number of a to-do entry; the index is good only
// until the members change and the list is filled again.
constexpr int kRoleMember = Qt::UserRole + 1;
constexpr int kRoleLine = Qt::UserRole + 2;

// A blank marker sorts as '[': after the capitals, before the small letters.
QChar sortMarker(const QString &s)
{
    // An empty text and a single space count as the same marker. By code, 'Z' is 0x5A, '[' is 0x5B
    // and 'a' is 0x61, which puts a blank between the two groups of letters; digits come before
    // all of them.
    const QChar c = s.isEmpty() ? QChar(u' ') : s[0];
    return c == u' ' ? QChar(u'[') : c;
}

// Both lists are flat, so no space is kept for expanders, and rows share one height, which spares
// Qt from measuring each of them. There may be fewer widths than headers, but not more.
QTreeWidget *makeList(const QStringList &headers, const QList<int> &widths, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

}  // namespace

// Lists the files below a folder whose last suffix is in the given list, as full paths when the
// folder is one. The suffix is lowered before the comparison, so the extensions must come in lower
// case: "cpp" finds A.CPP, while "CPP" finds nothing. A folder's own files come sorted before
// those of its subfolders: b.c, a.c and sub/0.c give a.c, b.c, sub/0.c.
QStringList collectFilesByExtension(const QString &folder, const QStringList &extensions)
{
    QStringList out;
    QDirIterator it(
        folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::NoIteratorFlags);
    QStringList subdirs;
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        // Names with a leading dot are passed over, folders such as .git with them. Links are not
        // followed, so a link back to a parent folder can't make the recursion endless.
        if (fi.fileName().startsWith(u'.') || fi.isSymLink())
            continue;
        if (fi.isDir()) {
            subdirs << fi.filePath();
            continue;
        }
        if (extensions.contains(fi.suffix().toLower()))
            out << fi.filePath();
    }
    out.sort();
    subdirs.sort();
    for (const QString &d : subdirs)
        out << collectFilesByExtension(d, extensions);
    return out;
}

// Asks for the restore point in a dialog that starts in date mode with today at midnight. On
// cancel it returns false and leaves both results as the caller set them; otherwise byDate tells
// how the text in point is to be read.
bool IProjectViewEnv::askRestorePoint(QWidget *parent, bool &byDate, QString &point)
{
    CRestoreDlg dlg(parent);
    dlg.setFields(CRestoreDlg::ModeDate, QDate::currentDate(), QTime(0, 0), QString());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    byDate = dlg.mode() == CRestoreDlg::ModeDate;
    point = dlg.restorePoint();
    return true;
}

// Builds the three pages and the connections, but reads nothing from the document yet; that is
// left to initialUpdate. The default env made here supplies the host calls until another is put in
// its place. The pages must be added in this order, since the tab numbers 0, 1 and 2 are used
// throughout for members, to-dos and graph.
CProjectView::CProjectView(CProjectDoc *doc, QWidget *parent)
    : QWidget(parent), env(std::make_unique<IProjectViewEnv>()), m_doc(doc)
{
    setObjectName(QStringLiteral("projectView"));
    setAcceptDrops(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 2);
    lay->setSpacing(2);
    m_pathLabel = new QLabel(this);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lay->addWidget(m_pathLabel);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("projectTabs"));
    lay->addWidget(m_tabs, 1);

    auto *memberPage = new QWidget(m_tabs);
    auto *ml = new QVBoxLayout(memberPage);
    ml->setContentsMargins(0, 0, 0, 0);
    m_memberStatus = new QLabel(memberPage);
    m_members = makeList({QStringLiteral("ファイル名"), QStringLiteral("フルパス名")}, {200, 440}, memberPage);
    m_members->setObjectName(QStringLiteral("memberList"));
    m_members->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ml->addWidget(m_memberStatus);
    ml->addWidget(m_members, 1);
    m_tabs->addTab(memberPage, QStringLiteral("メンバ"));

    auto *todoPage = new QWidget(m_tabs);
    auto *tl = new QVBoxLayout(todoPage);
    tl->setContentsMargins(0, 0, 0, 0);
    m_todoStatus = new QLabel(todoPage);
    m_todos = makeList({QStringLiteral("Created"),
                        QStringLiteral("S"),
                        QStringLiteral("P"),
                        QStringLiteral("FileName"),
                        QStringLiteral("Line"),
                        QStringLiteral("Tag"),
                        QStringLiteral("Description")},
                       {72, 24, 24, 128, 64, 64, 1000},
                       todoPage);
    m_todos->setObjectName(QStringLiteral("todoList"));
    m_todos->setSelectionMode(QAbstractItemView::SingleSelection);
    // A header reports clicks only for clickable sections, and the sort connection below depends
    // on that signal. The sorting is done in sortTodoList, so the widget's own sorting stays off.
    m_todos->header()->setSectionsClickable(true);
    tl->addWidget(m_todoStatus);
    tl->addWidget(m_todos, 1);
    m_tabs->addTab(todoPage, QStringLiteral("ToDo"));

    auto *graphPage = new QWidget(m_tabs);
    auto *gl = new QVBoxLayout(graphPage);
    gl->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    m_layoutButton = new QPushButton(QStringLiteral("位置更新"), graphPage);
    m_layoutButton->setObjectName(QStringLiteral("layoutButton"));
    m_reloadButton = new QPushButton(QStringLiteral("再読込"), graphPage);
    m_reloadButton->setObjectName(QStringLiteral("reloadButton"));
    m_moduleCheck = new QCheckBox(QStringLiteral("モジュール表示"), graphPage);
    m_moduleCheck->setObjectName(QStringLiteral("moduleCheck"));
    bar->addWidget(m_layoutButton);
    bar->addWidget(m_reloadButton);
    bar->addWidget(m_moduleCheck);
    bar->addStretch(1);
    gl->addLayout(bar);
    m_graph = new CVisualize(graphPage);
    gl->addWidget(m_graph, 1);
    m_tabs->addTab(graphPage, QStringLiteral("Visualize"));

    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &CProjectView::layoutTick);
    // One button starts and stops the layout; setLayoutRunning changes its caption to match.
    connect(m_layoutButton, &QPushButton::clicked, this, [this] { setLayoutRunning(!m_layoutRunning); });
    connect(m_reloadButton, &QPushButton::clicked, this, [this] { rebuildGraph(true); });
    // Connected to clicked and not to toggled: the setChecked calls in initialUpdate and
    // toggleModuleDisplay emit no clicked signal, so they don't come back here.
    connect(m_moduleCheck, &QCheckBox::clicked, this, [this](bool on) { toggleModuleDisplay(on); });
    // Connected after the pages are added, because adding the first one already makes tab 0
    // current and would overwrite the tab stored in the document. A real switch is kept in the
    // document and marks it modified; a switch to the tab already stored does not.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!m_doc || tab < 0 || m_doc->actTabIndex == tab)
            return;
        m_doc->actTabIndex = tab;
        m_doc->setModified(true);
    });
    // A click on the column already sorted by turns the order round; a click on another column
    // starts ascending.
    connect(m_todos->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        setTodoSort(column, column == m_sortColumn ? !m_sortAscending : true);
    });
    connect(m_members, &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedMembers(); });
    connect(m_todos, &QTreeWidget::itemDoubleClicked, this, [this] { openTodoEntry(); });
    m_graph->openNode = [this](const SVizNode &n) { env->openPath(n.path, 0); };
    for (QWidget *w :
         {static_cast<QWidget *>(m_members), static_cast<QWidget *>(m_todos), static_cast<QWidget *>(m_graph)})
        w->installEventFilter(this);
    // The graph asks this for a path to tell C and C++ sources from other members. Only the last
    // suffix counts, in any case, so Main.CPP passes and main.cpp.bak does not.
    m_graph->graph().isCppFile = [](const QString &path) {
        static const QStringList cpp = {QStringLiteral("c"),
                                        QStringLiteral("cpp"),
                                        QStringLiteral("cc"),
                                        QStringLiteral("cxx"),
                                        QStringLiteral("h"),
                                        QStringLiteral("hpp"),
                                        QStringLiteral("hh"),
                                        QStringLiteral("hxx"),
                                        QStringLiteral("inl")};
        return cpp.contains(QFileInfo(path).suffix().toLower());
    };
    buildCommands();
    // Focus given to the view lands in the member list, which is why most keys reach the view
    // through eventFilter and not through keyPressEvent.
    setFocusProxy(m_members);
}

CProjectView::~CProjectView() = default;

int CProjectView::currentTab() const
{
    return m_tabs->currentIndex();
}

// A number out of range is brought to the nearest tab, so a stored 7 shows the graph and -1 the
// members.
void CProjectView::setCurrentTab(int tab)
{
    m_tabs->setCurrentIndex(std::clamp(tab, 0, 2));
}

// Gives the document callbacks into this view, fills the pages and then starts opening the members
// saved as open. The document must be loaded by now, as its column width, tab and module flag are
// read here.
void CProjectView::initialUpdate()
{
    // The limits keep an odd stored width usable: 0 becomes 40, so the column can still be seen,
    // and 5000 becomes 2000.
    m_members->setColumnWidth(0, std::clamp(m_doc->memFileColumnWd, 40, 2000));
    // The document asks for the width when it needs it and so gets the current one, including what
    // the user has dragged since.
    m_doc->memberColumnWidth = [this] { return m_members->columnWidth(0); };
    // Lets the document read where a member's node lies at the moment. For a path without a node
    // it returns false and leaves x and y untouched.
    m_doc->graphPosition = [this](const QString &path, double &x, double &y) {
        const SVizNode *n = m_graph->graph().findNodeByPath(path);
        if (!n)
            return false;
        x = n->x;
        y = n->y;
        return true;
    };
    m_moduleCheck->setChecked(m_doc->viewModule);
    onUpdate();
    // The members that were open when the project was saved open again, a
    // slice at a time (the window answers in between), the last one active.
    if (!m_doc->autoOpen)
        return;
    SOpenRow row;
    for (const SProjectMember &m : m_doc->members)
        if (m.open && !m.isDirectory)
            row.documents.push_back({m.fullPath, 0});
    if (row.documents.empty())
        return;
    // Checked when the turn of each file comes, so a member deleted from disk in the meantime is
    // passed over.
    row.accept = [this](const QString &path) { return fileExists(path); };
    // Marking the members open does not make the project a changed one; the
    // lists follow once for a slice, not once for each member.
    auto modified = std::make_shared<bool>(false);
    // The flag is shared because both callbacks are copied and run after this function has
    // returned. It is read anew at each slice: a project the user changed between two slices stays
    // modified, and an unchanged one stays unchanged. Every hold needs the release in endSlice, or
    // the views would stop following.
    row.beginSlice = [this, modified] {
        *modified = m_doc->isModified();
        m_doc->holdViewUpdates();
    };
    row.endSlice = [this, modified] {
        m_doc->setModified(*modified);
        m_doc->releaseViewUpdates();
    };
    env->openRowBehind(std::move(row), this);
}

// Turns the row into the steps of a sliced opener and starts it. A row without an accept test
// opens every document. The steps use this env after the function has returned, so it has to live
// until the row is done.
void IProjectViewEnv::openRowBehind(SOpenRow row, QObject *owner)
{
    CSlicedOpener::SSteps steps;
    steps.open = [this, accept = row.accept](const SSessionDocument &d) {
        if (!accept || accept(d.path))
            openPath(d.path, d.line);
        // A path that was not accepted gives true as well, the same answer as for one that was
        // opened.
        return true;
    };
    steps.beginSlice = row.beginSlice;
    steps.endSlice = row.endSlice;
    (new CSlicedOpener(std::move(row.documents), std::move(steps), owner))->start();
}

// Refills the whole view from the document. The rows are made anew, so no item pointer taken
// before this call may be used after it.
void CProjectView::onUpdate()
{
    m_pathLabel->setText(m_doc->pathName);
    // Showing the stored tab is not a change by the user. Without the blocker, a stored number
    // that setCurrentTab had to clamp would be written back and mark the project modified.
    const QSignalBlocker block(m_tabs);
    setCurrentTab(m_doc->actTabIndex);
    fillMemberList();
    fillTodoList();
    sortTodoList();
    // The graph follows the member list.
    QStringList paths;
    for (const SProjectMember &m : m_doc->members)
        paths << m.fullPath;
    // The lists are compared in member order, so a changed order rebuilds the graph just as an
    // added or removed member does. When nothing changed the graph is left alone, and the nodes
    // keep the places the layout or the user gave them.
    if (paths != m_graphMembers)
        rebuildGraph(false);
}

// Shows the members sorted by name without regard to case, leaving the document's own order as it
// is. Only the index list is sorted; equal names keep their member order. Members with an empty
// name get no row and are not counted in the status line.
void CProjectView::fillMemberList()
{
    m_members->clear();
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
    std::vector<int> order;
    for (size_t i = 0; i < m_doc->members.size(); ++i)
        if (!m_doc->members[i].name.isEmpty())
            order.push_back(int(i));
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_doc->members[size_t(a)].name.compare(m_doc->members[size_t(b)].name, Qt::CaseInsensitive) < 0;
    });
    QList<QTreeWidgetItem *> items;
    for (int i : order) {
        const SProjectMember &m = m_doc->members[size_t(i)];
        auto *item = new QTreeWidgetItem;
        QString name;
        getFileName(m.fullPath, name);
        item->setText(0, name);
        // A member outside the project folder shows where it leads.
        item->setText(1, m.fullPath);
        if (m_doc->isOutsideProject(i))
            item->setToolTip(1, QStringLiteral("プロジェクトのフォルダの外: ") + m.fullPath);
        item->setIcon(0, m.isDirectory ? dirIcon : (m.open ? openIcon : fileIcon));
        // After sorting, the row number no longer matches the member index. With the members "b"
        // and "a", row 0 shows "a" and stores 1 here; the selection is led back to the members
        // through this value.
        item->setData(0, kRoleMember, i);
        items << item;
    }
    m_members->addTopLevelItems(items);
    m_memberStatus->setText(QStringLiteral("%1個のプロジェクトメンバが登録されています。").arg(items.size()));
}

// Writes one row for each to-do entry, in member order and then entry order; onUpdate calls
// sortTodoList afterwards to bring back the chosen order. The counts for today, yesterday and the
// last seven days come from the to-do log and not from the rows.
void CProjectView::fillTodoList()
{
    m_todos->clear();
    STodoStatistics stats;
    m_doc->readTodoLog(stats);
    QList<QTreeWidgetItem *> items;
    for (size_t i = 0; i < m_doc->members.size(); ++i) {
        const SProjectMember &m = m_doc->members[i];
        for (const STodoEntry &e : m.todos) {
            auto *item = new QTreeWidgetItem;
            // A date of 0 means none and leaves the cell blank. The year comes first so that the
            // plain text sort also sorts by time: "24/12/31" stands before "25/01/01".
            item->setText(ColCreated,
                          e.date ? QDateTime::fromSecsSinceEpoch(e.date).toString(QStringLiteral("yy/MM/dd"))
                                 : QString());
            item->setText(ColS, QString(QChar(e.marker1)));
            item->setText(ColP, QString(QChar(e.marker2)));
            item->setText(ColFile, m.name);
            item->setText(ColLine, QString::number(e.line));
            item->setTextAlignment(ColLine, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(ColTag, e.tag);
            item->setText(ColText, e.text);
            item->setData(0, kRoleMember, int(i));
            item->setData(0, kRoleLine, e.line);
            items << item;
        }
    }
    m_todos->addTopLevelItems(items);
    showStatusCounts(stats);
    const int count = int(items.size());
    m_todoStatus->setText(
        QStringLiteral("%1件のToDo項目があります。今日：対処%2/登録%3、昨日：対処%4/登録%5、最近7日間：対処%6/登録%7")
            .arg(count)
            .arg(stats.removedToday)
            .arg(stats.addedToday)
            .arg(stats.removedYesterday)
            .arg(stats.addedYesterday)
            .arg(stats.removedWeek)
            .arg(stats.addedWeek));
}

void CProjectView::showStatusCounts(const STodoStatistics &) {}

void CProjectView::setTodoSort(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    sortTodoList();
}

void CProjectView::sortTodoList()
{
    // A negative column means that no sort has been chosen; the rows then stay in the order of
    // fillTodoList.
    if (m_sortColumn < 0)
        return;
    QList<QTreeWidgetItem *> rows;
    // Taking an item out hands it over to this list, so each one has to be added again below or it
    // would leak and vanish from the view.
    while (m_todos->topLevelItemCount())
        rows << m_todos->takeTopLevelItem(0);
    const int column = m_sortColumn;
    // Orders by the S marker and then by file name. The S column uses it directly, the P column
    // for rows with the same P marker.
    auto bySAndFile = [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const QChar sa = sortMarker(a->text(ColS)), sb = sortMarker(b->text(ColS));
        if (sa != sb)
            return sa < sb ? -1 : 1;
        return a->text(ColFile).compare(b->text(ColFile), Qt::CaseInsensitive);
    };
    auto compare = [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        if (column == ColS)
            return bySAndFile(a, b);
        if (column == ColP) {
            const QChar pa = sortMarker(a->text(ColP)), pb = sortMarker(b->text(ColP));
            if (pa != pb)
                return pa < pb ? -1 : 1;
            return bySAndFile(a, b);
        }
        // Line numbers are compared as numbers, as text would put 10 before 9. The other columns
        // compare as text without regard to case, and ties fall to the S marker.
        int r = 0;
        if (column == ColLine)
            r = a->text(ColLine).toInt() - b->text(ColLine).toInt();
        else
            r = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        if (r)
            return r;
        const QChar sa = sortMarker(a->text(ColS)), sb = sortMarker(b->text(ColS));
        return sa == sb ? 0 : (sa < sb ? -1 : 1);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        const int r = compare(a, b);
        // Descending order asks for r > 0 and does not negate the ascending test: equal rows must
        // give false both ways, or the comparison would not be a valid order for stable_sort.
        return m_sortAscending ? r < 0 : r > 0;
    });
    m_todos->addTopLevelItems(rows);
    m_todos->header()->setSortIndicatorShown(true);
    m_todos->header()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (!m_todos->selectedItems().isEmpty())
        m_todos->scrollToItem(m_todos->selectedItems().front());
}

// ---- the graph ----

void CProjectView::rebuildGraph(bool forced)
{
    CVizGraph &g = m_graph->graph();
    const bool autoLoad = vizAutoLoadIncludes();
    // Includes are read when forced, as by the reload button, or when the project's value is 0.
    // With 2 the general setting decides; any other value leaves them out.
    const bool withIncludes = forced || m_doc->autoLoadVizInfo == 0 || (m_doc->autoLoadVizInfo == 2 && autoLoad);
    // Remembers the members this graph was built from, for onUpdate to compare against.
    m_graphMembers.clear();
    for (const SProjectMember &m : m_doc->members)
        m_graphMembers << m.fullPath;
    // A pane not shown yet has no size: the nodes spread over a usual one.
    const int w = m_graph->isVisible() ? m_graph->width() : std::max(m_graph->width(), 640);
    const int h = m_graph->isVisible() ? m_graph->height() : std::max(m_graph->height(), 400);
    g.build(m_doc->members, w, h, withIncludes);
    // The build starts from the plain members, so the pairs of the module display have to be made
    // again. The nodes are measured first, in the same order as in toggleModuleDisplay.
    if (m_doc->viewModule) {
        m_graph->measureNodes();
        g.buildPairs();
    }
    m_graph->update();
}

// Starts or stops the animated layout. Each start also resets the clock, so the time limit in
// layoutTick counts from the latest start.
void CProjectView::setLayoutRunning(bool on)
{
    m_layoutRunning = on;
    m_layoutButton->setText(on ? QStringLiteral("更新停止") : QStringLiteral("位置更新"));
    if (on) {
        m_layoutClock.start();
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

// One step of the layout, run by the timer every 100 ms; a full run is therefore at most about
// 1800 steps.
void CProjectView::layoutTick()
{
    m_graph->graph().layoutStep();
    m_graph->update();
    // The animation stops by itself after three minutes.
    if (m_layoutClock.elapsed() >= 180 * 1000)
        setLayoutRunning(false);
}

void CProjectView::toggleModuleDisplay(bool on)
{
    m_doc->viewModule = on;
    m_moduleCheck->setChecked(on);
    CVizGraph &g = m_graph->graph();
    if (on) {
        m_graph->measureNodes();
        g.buildPairs();
    } else {
        g.removePairs();
    }
    m_graph->update();
}

// ---- members ----

QStringList CProjectView::selectedMemberPaths() const
{
    // Returns copies of the paths, so callers may change the members while going through them.
    // With nothing selected the current row stands in; an index that no longer fits the members is
    // skipped.
    QStringList out;
    QList<QTreeWidgetItem *> items = m_members->selectedItems();
    if (items.isEmpty() && m_members->currentItem())
        items << m_members->currentItem();
    for (QTreeWidgetItem *item : items) {
        const int n = item->data(0, kRoleMember).toInt();
        if (n >= 0 && n < int(m_doc->members.size()))
            out << m_doc->members[size_t(n)].fullPath;
    }
    return out;
}

void CProjectView::openSelectedMembers()
{
    for (const QString &path : selectedMemberPaths()) {
        env->openPath(path, 0);
        // The member is looked up by path after the file was opened, so no index is carried across
        // openPath. A directory is opened too, but not marked as open.
        const int n = m_doc->findMember(path);
        if (n >= 0 && !m_doc->members[size_t(n)].isDirectory)
            m_doc->setMemberOpenAt(n, true);
    }
    fillMemberList();
}

// Opens the file of the selected entry at its line, or of the current row when none is selected.
// Only the first selected row counts, as the list allows just one.
void CProjectView::openTodoEntry()
{
    QList<QTreeWidgetItem *> items = m_todos->selectedItems();
    if (items.isEmpty() && m_todos->currentItem())
        items << m_todos->currentItem();
    if (items.isEmpty())
        return;
    const int n = m_doc->findMemberByName(items.front()->text(ColFile));
    if (n < 0)
        return;
    env->openPath(m_doc->members[size_t(n)].fullPath, items.front()->data(0, kRoleLine).toInt());
}

// Removes the selected members and puts the selection near the place where they were. Unlike
// opening, it does not fall back to the current row: with nothing selected, nothing is removed.
void CProjectView::removeSelectedMembers()
{
    QList<QTreeWidgetItem *> items = m_members->selectedItems();
    if (items.isEmpty())
        return;
    int first = m_members->topLevelItemCount();
    QStringList names;
    // All paths are gathered before the first removal, since each removal shifts the indexes the
    // rows hold.
    for (QTreeWidgetItem *item : items) {
        first = std::min(first, m_members->indexOfTopLevelItem(item));
        const int n = item->data(0, kRoleMember).toInt();
        if (n >= 0 && n < int(m_doc->members.size()))
            names << m_doc->members[size_t(n)].fullPath;
    }
    for (const QString &full : names)
        m_doc->removeMember(full);
    refreshAllViews();
    const int count = m_members->topLevelItemCount();
    if (count > 0) {
        // The row that moved up into the gap is selected, or the last one. Removing rows 3 and 4
        // of five gives first = 3 and count = 3, so row 2 is taken.
        QTreeWidgetItem *item = m_members->topLevelItem(std::min(first, count - 1));
        m_members->setCurrentItem(item);
        item->setSelected(true);
    }
}

// Adds files or folders as members. The project file itself is refused with a message and the
// remaining paths still go in; a project without a path yet has nothing to compare with.
void CProjectView::addMemberFiles(const QStringList &paths)
{
    for (const QString &p : paths) {
        if (!m_doc->pathName.isEmpty() && isSamePath(p, m_doc->pathName)) {
            env->message(QStringLiteral("自分自身をメンバに加えることはできません。"));
            continue;
        }
        m_doc->addMember(p);
    }
    refreshAllViews();
}

void CProjectView::refreshAllViews()
{
    // Every view of the project and the outline bar follow the members.
    if (m_doc->hasWindows())
        m_doc->windows().updateAllViews();
    else
        onUpdate();
}

void CProjectView::dropPaths(const QStringList &pathsIn, bool rightButton)
{
    QStringList paths = pathsIn;
    // One folder dropped with the right button stands for the matching files below it, provided
    // the project names extensions. In all other cases a dropped folder becomes a member itself.
    if (paths.size() == 1 && rightButton && QFileInfo(paths.front()).isDir()) {
        const QStringList extensions = m_doc->parseExtList();
        if (!extensions.isEmpty())
            paths = collectFilesByExtension(paths.front(), extensions);
    }
    for (const QString &p : paths)
        m_doc->addMember(p);
    refreshAllViews();
}

// Runs the tags program over the member files, with the project folder as its working directory.
// Returns false when the list file can't be made or the program fails; messageOut may be null.
bool CProjectView::generateTags(QString *messageOut)
{
    const QString program = tagsProgramSetting(QStringLiteral("ctags"));
    // The setting can name several tags files and the first one is written: "tags,../tags" gives
    // "tags", which for a project in /work/p becomes /work/p/tags.
    QString output = tagsFilesSetting(QStringLiteral("tags")).section(u',', 0, 0).trimmed();
    if (output.isEmpty())
        output = QStringLiteral("tags");
    if (!isAbsolutePath(output))
        output = QDir::cleanPath(makeFullPath(QString(output), m_doc->projectDirectory));
    // The list of members goes to a private temporary file, one full path a
    // line in UTF-8, which the generator reads with -L.
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/zuno-tags-XXXXXX.list"));
    if (!list.open()) {
        if (messageOut)
            *messageOut = QStringLiteral("テンポラリディレクトリが設定されていません。");
        return false;
    }
    for (const SProjectMember &m : m_doc->members)
        if (!m.isDirectory)
            list.write(m.fullPath.toUtf8() + '\n');
    // The program opens the list by its name, so lines still in the buffer would be missing for
    // it. The file is deleted when list goes out of scope, and the run has to be over by then.
    list.flush();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = runTagsProgram(program,
                                   {QStringLiteral("-L"), list.fileName(), QStringLiteral("-f"), output},
                                   m_doc->projectDirectory,
                                   messageOut);
    QApplication::restoreOverrideCursor();
    return ok;
}

// ---- generation backups ----

void CProjectView::backupMembers(bool withTag)
{
    QString tag;
    if (withTag && (!env->askBackupTag(tag) || tag.isEmpty()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_doc->backupMembers(tag);
    QApplication::restoreOverrideCursor();
}

void CProjectView::showBackupHistory()
{
    QDate to = QDate::currentDate();
    // The range offered starts seven days back: on 10 March it runs from 3 March to 10 March. The
    // user may change both ends before the text goes to the output.
    QDate from = to.addDays(-7);
    if (!env->askHistoryRange(from, to))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = m_doc->backupHistoryText(from.toString(QStringLiteral("yyyy/MM/dd")),
                                                  to.toString(QStringLiteral("yyyy/MM/dd")));
    QApplication::restoreOverrideCursor();
    m_doc->env().appendOutput(text);
}

// Brings the members back to a date or another restore point. A cancelled question, an empty point
// or a refused confirmation returns before any file is touched.
void CProjectView::restoreMembers()
{
    bool byDate = true;
    QString point;
    if (!env->askRestorePoint(this, byDate, point))
        return;
    if (point.isEmpty())
        return;
    // Members outside the project folder are named before anything is
    // written over them.
    const QStringList outside = m_doc->membersOutsideProject();
    if (!outside.isEmpty()
        && !(env->confirm(QStringLiteral("次のメンバはプロジェクトのフォルダの外にあります。\r\n%1\r\n復元しますか？")
                              .arg(outside.join(QStringLiteral("\r\n"))))))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The document goes through the members and calls back for each path to restore. The callback
    // refers to local variables, so it must not be kept beyond this call.
    m_doc->restoreMembers([&](const QString &path) { return env->restoreGeneration(path, byDate, point); });
    QApplication::restoreOverrideCursor();
}

void CProjectView::reopenAsText()
{
    if (m_doc->isModified()) {
        // The answer is negative for cancel, 0 for no and positive for yes. With no, the text view
        // shows the file as last saved; when saving fails nothing is opened, as the text would not
        // match the project.
        const int answer =
            env->askYesNoCancel(QStringLiteral("プロジェクト内容が修正されています。\r\n保存しますか？"));
        if (answer < 0)
            return;
        if (answer > 0 && !m_doc->saveToFile(m_doc->pathName)) {
            env->message(m_doc->errorMessage);
            return;
        }
    }
    if (!m_doc->pathName.isEmpty())
        env->openAsText(m_doc->pathName);
}

// ---- commands and keys ----

void CProjectView::buildCommands()
{
    CCommandMap &m = commandMap();
    m.on(ID_PROJECT_OPEN_FILE, [this] { openSelectedMembers(); });
    m.onUpdate(ID_PROJECT_OPEN_FILE, [this](SCmdUIState &s) { s.enable(!m_members->selectedItems().isEmpty()); });
    m.on(ID_PROJECT_REMOVE_MEMBER, [this] { removeSelectedMembers(); });
    m.onUpdate(ID_PROJECT_REMOVE_MEMBER, [this](SCmdUIState &s) { s.enable(!m_members->selectedItems().isEmpty()); });
    m.on(ID_PROJECT_ADD_MEMBER_FILE, [this] { addMemberFiles(env->chooseFiles()); });
    m.on(ID_PROJECT_ADD_MEMBER_DIRECTORY, [this] {
        const QString dir = env->chooseFolder();
        if (!dir.isEmpty())
            addMemberFiles({dir});
    });
    m.on(ID_PROJECT_REFRESH, [this] {
        if (m_doc->refreshDirectoryMembers())
            onUpdate();
    });
    // Refreshing goes by the project's extension list, so without one the command is disabled.
    m.onUpdate(ID_PROJECT_REFRESH, [this](SCmdUIState &s) { s.enable(!m_doc->extList.isEmpty()); });
    m.on(ID_PROJECT_TODO_SCAN, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (const QString &p : selectedMemberPaths())
            m_doc->rescanMemberFile(p);
        QApplication::restoreOverrideCursor();
        onUpdate();
    });
    m.onUpdate(ID_PROJECT_TODO_SCAN, [this](SCmdUIState &s) { s.enable(currentTab() == 0); });
    // Two command ids share this scan. The wait cursor is a stack in Qt, so each set needs its
    // restore before onUpdate fills the lists.
    auto scanAll = [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_doc->rescanAllMembers();
        QApplication::restoreOverrideCursor();
        onUpdate();
    };
    m.on(ID_PROJECT_TODO_SCAN_ALL, scanAll);
    m.on(ID_PROJECT_SCAN_ALL_MEMBERS, scanAll);
    m.on(ID_TAGS_GENERATE, [this] {
        QString msg;
        if (!generateTags(&msg) && !msg.isEmpty())
            env->message(msg);
    });
    m.on(ID_BACKUP_MEMBER_FILES, [this] { backupMembers(false); });
    m.onUpdate(ID_BACKUP_MEMBER_FILES, [](SCmdUIState &s) { s.enable(true); });
    m.on(ID_PROJECT_BACKUP_TAG, [this] { backupMembers(true); });
    m.on(ID_BACKUP_HISTORY, [this] { showBackupHistory(); });
    m.on(ID_PROJECT_RESTORE_MEMBER, [this] { restoreMembers(); });
    m.on(ID_REOPEN_AS_TEXT, [this] { reopenAsText(); });
    m.on(ID_DEFINE_DIALOG, [this] { showDefineDialog(m_doc->symbolTable.get(), m_doc, this); });
    m.on(ID_PROJECT_PROPERTIES, [this] { env->showProperties(); });
    m.on(ID_DOCUMENT_INFO, [this] { env->showProperties(); });
    m.on(ID_SELECT_ALL, [this] { m_members->selectAll(); });
    // The lists move their own selection with the arrow keys; the key
    // table's cursor-down command is taken here so that it goes no further.
    m.on(ID_CURSOR_DOWN, [] {});
    // The three selection commands of the graph are enabled only while its tab is in front and at
    // least one node is selected.
    auto graphSelection = [this](SCmdUIState &s) {
        s.enable(currentTab() == 2 && !m_graph->graph().selection.empty());
    };
    m.on(ID_PROJECT_ADD_INCLUDED, [this] { m_graph->selectIncludeTargets(); });
    m.onUpdate(ID_PROJECT_ADD_INCLUDED, graphSelection);
    m.on(ID_PROJECT_ADD_INCLUDERS, [this] { m_graph->selectIncluders(); });
    m.onUpdate(ID_PROJECT_ADD_INCLUDERS, graphSelection);
    m.on(ID_PROJECT_CLEAR_SELECTION, [this] { m_graph->clearSelection(); });
    m.onUpdate(ID_PROJECT_CLEAR_SELECTION, graphSelection);
    // The key table's Enter, Esc and Backspace: the vi command line's while
    // it is open.
    auto commandLineOpen = [this] { return env->viMode() == EViMode::CommandLine; };
    m.on(ID_ESCAPE, [this, commandLineOpen] {
        if (commandLineOpen()) {
            env->passToVi(QChar(27), false);
        } else if (currentTab() == 2) {
            m_graph->clearSelection();
        }
    });
    m.on(ID_NEWLINE, [this, commandLineOpen] {
        if (commandLineOpen()) {
            env->passToVi(QChar(u'\n'), false);
        } else {
            handleKeyChar(u'\r');
        }
    });
    // Ctrl+L reaches the view as the key table's completion command.
    m.on(ID_COMPLETE_BACKWARD, [this] { showCommandList(); });
    // Outside the command line Backspace does nothing, yet the command is still taken here.
    m.on(ID_BACKSPACE, [this, commandLineOpen] {
        if (commandLineOpen())
            env->passToVi(QChar(8), false);
    });
}

// Carries out one typed character and returns true when it was used up. The order matters: an open
// command line comes first, then the second key of a mark, then the single-key commands, so that x
// typed after a quote doesn't remove members.
bool CProjectView::handleKeyChar(QChar c)
{
    // The vi command line takes every key while it is open.
    if (env->viMode() == EViMode::CommandLine) {
        env->passToVi(c, false);
        return true;
    }
    // The key after ' or ` is always used up and ends the prefix. 'A jumps to mark A with lineOnly
    // true, `A with false; a small letter opens the marked item, and any other key just cancels.
    if (!m_markPrefix.isNull()) {
        const bool lineOnly = m_markPrefix == u'\'';
        m_markPrefix = QChar();
        if (c >= u'A' && c <= u'Z') {
            env->jumpToMark(c, lineOnly);
        } else if (c >= u'a' && c <= u'z') {
            env->openMarkedItem(c);
        }
        return true;
    }
    const int tab = currentTab();
    CItemViewList list(tab == 0 ? m_members : m_todos);
    switch (c.unicode()) {
    case u'\t':
        // Goes round the tabs: 0, 1, 2, and from 2 on to (2 + 1) % 3 = 0.
        setCurrentTab((tab + 1) % 3);
        return true;
    case u'\r':
    case u'\n':
    case u'o':
        if (tab == 0)
            openSelectedMembers();
        else
            openTodoEntry();
        return true;
    case u' ':
        if (tab == 0 && m_members->currentItem()) {
            // Turns the row's selection over and steps down, so repeated spaces mark or unmark a
            // run of members.
            QTreeWidgetItem *item = m_members->currentItem();
            item->setSelected(!item->isSelected());
            listCtrlMoveDown(list, false, true, false);
        }
        return true;
    case u'\'':
    case u'`':
        m_markPrefix = c;
        return true;
    case u'/':
    case u'?':
        // The starting row has to be noted before the first character reaches the command line,
        // because searchList goes back to it with every change. A colon opens the line without
        // this step.
        beginSearch(true, c == u'/');
        [[fallthrough]];
    case u':':
        env->passToVi(c, true);
        return true;
    case u'n':
    case u'N': {
        const QString pattern = listCtrlSearchPattern();
        if (pattern.isEmpty())
            return true;
        // n keeps the direction of the last search and N reverses it. After a backward search, n
        // gives false == true, so backward, and N gives false == false, so forward.
        const bool forward = listCtrlSearchForward() == (c == u'n');
        beginSearch(false, forward);
        findInList(pattern, forward);
        return true;
    }
    case u'j':
        if (tab == 0)
            listCtrlMoveDown(list, false, true, false);
        else
            listCtrlSelectNext(list);
        return true;
    case u'k':
        if (tab == 0)
            listCtrlMoveUp(list, false, true, false);
        else
            listCtrlSelectPrevious(list);
        return true;
    case u'q':
        env->focusOutlineBar();
        return true;
    case u'x':
        if (tab == 0)
            removeSelectedMembers();
        return true;
    default:
        return false;
    }
}

QTreeWidget *CProjectView::activeList() const
{
    return currentTab() == 0 ? m_members : m_todos;
}

// Notes the row a search starts from. A new search with / or ? clears the selection first; n and N
// keep it.
void CProjectView::beginSearch(bool deselect, bool forward)
{
    CItemViewList list(activeList());
    if (deselect)
        listCtrlDeselectAll(list, true);
    m_searchStart = listCtrlCurrentItem(list, forward);
}

bool CProjectView::searchList(const QString &pattern, bool forward)
{
    // Each change of the line searches again from where the search began.
    CItemViewList list(activeList());
    // The noted row may be gone if the list was refilled with fewer rows in the meantime, hence
    // the range check.
    if (m_searchStart >= 0 && m_searchStart < list.itemCount())
        list.setFocusedItem(m_searchStart);
    const bool found = listCtrlSearchFromCommandLine(list, (forward ? u'/' : u'?') + pattern, true, searchColumn());
    // In the to-do list the hit is selected as well as focused, since openTodoEntry prefers the
    // selected row and would otherwise open an older one.
    if (found && list.view() == m_todos)
        listCtrlFocusAndSelect(list, listCtrlFocusedItem(list));
    // Without a hit the item the search began at is selected again.
    if (!found)
        listCtrlFocusAndSelect(list, m_searchStart);
    return found;
}

// Members are searched by file name, to-do entries by their description.
int CProjectView::searchColumn() const
{
    return activeList() == m_members ? 0 : ColText;
}

bool CProjectView::findInList(const QString &pattern, bool forward)
{
    CItemViewList list(activeList());
    if (listCtrlFindItem(list, forward, pattern, true, searchColumn())) {
        if (list.view() == m_todos)
            listCtrlFocusAndSelect(list, listCtrlFocusedItem(list));
        return true;
    }
    // Without a hit the remembered item is selected and focused again.
    listCtrlFocusAndSelect(list, m_searchStart);
    return false;
}

// Shared by all views. When set, it is called in place of running the dialog, and its return value
// counts as the user's acceptance.
std::function<bool(CCompletionDlg &)> CProjectView::commandListHook;

// Lists the single-key commands and runs the chosen one as if it had been typed: the first
// character of the result goes to handleKeyChar. A key added to this table therefore needs a case
// there. While the vi command line is open, the same command completes that line instead.
void CProjectView::showCommandList()
{
    if (env->viMode() == EViMode::CommandLine) {
        env->completeCommandLine();
        return;
    }
    static const struct {
        const char16_t *key, *label, *description;
    } rows[] = {
        {u"\r", u"[Enter]", u"選択ファイルをオープン"},
        {u"j", u"j", u"カーソル下移動"},
        {u"k", u"k", u"カーソル上移動"},
        {u"o", u"o", u"選択ファイルをオープン"},
        {u"q", u"q", u"アウトラインバーにフォーカスを移す"},
        {u"x", u"x", u"プロジェクトから削除"},
    };
    CCompletionDlg dlg(window());
    dlg.title = QStringLiteral("コマンド一覧");
    for (const auto &r : rows) {
        dlg.texts << QString::fromUtf16(r.key);
        dlg.formats << QString::fromUtf16(r.label);
        dlg.descriptions << QString::fromUtf16(r.description);
    }
    const bool accepted = commandListHook ? commandListHook(dlg) : dlg.exec() == QDialog::Accepted;
    if (accepted && !dlg.resultText.isEmpty())
        handleKeyChar(dlg.resultText.front());
}

// Shows the user's own popup if there is one, else the built-in menu. Each entry asks the command
// map for its state as the menu is built, so it is enabled under the same rules as the command
// elsewhere.
void CProjectView::showContextMenu(const QPoint &globalPos)
{
    if (env->trackUserPopup(globalPos))
        return;
    QMenu menu(this);
    struct SItem {
        int id;
        const char16_t *text;
    };
    // The letter after the tab is only displayed in the shortcut column; the key itself is handled
    // by handleKeyChar.
    for (const SItem &item : {SItem{ID_PROJECT_OPEN_FILE, u"ﾌｧｲﾙを開く(&O)\to"},
                              SItem{ID_PROJECT_REMOVE_MEMBER, u"ﾒﾝﾊﾞから削除(&X)\tx"},
                              SItem{ID_PROJECT_REFRESH, u"ﾘﾌﾚｯｼｭ(&R)"},
                              SItem{ID_PROJECT_PROPERTIES, u"ﾌﾟﾛｼﾞｪｸﾄﾌﾟﾛﾊﾟﾃｨ(&P)"}}) {
        QAction *a = menu.addAction(QString::fromUtf16(item.text));
        SCmdUIState state;
        commandMap().update(item.id, state);
        a->setEnabled(state.enabled);
        const int id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { commandMap().dispatch(id); });
    }
    menu.exec(globalPos);
}

void CProjectView::contextMenuEvent(QContextMenuEvent *e)
{
    // A menu called up by the keyboard has no useful mouse position, so it opens just inside the
    // view's upper left corner.
    showContextMenu(e->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : e->globalPos());
}

// Takes keys that reach the view itself and were not used up by eventFilter. Characters typed with
// Ctrl or Alt are left to the base class.
void CProjectView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Delete && currentTab() == 0) {
        removeSelectedMembers();
        return;
    }
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        handleKeyChar(u'\t');
        return;
    }
    if (!e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && handleKeyChar(e->text().front()))
        return;
    QWidget::keyPressEvent(e);
}

// Sees the events of both lists and the graph before they do; returning true keeps an event from
// the widget. Keys of the graph are not handled here. For the lists the order is command line,
// Ctrl+L, Delete, the list's vi keys, and last the single characters of handleKeyChar.
bool CProjectView::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::FocusIn)
        env->activated();
    // The vi command line's keys come before any shortcut.
    if (e->type() == QEvent::ShortcutOverride && watched != m_graph && env->viMode() == EViMode::CommandLine) {
        // Accepting the override makes Qt send the key as an ordinary key press instead of firing
        // a shortcut, and the branch below then hands it to the command line.
        e->accept();
        return true;
    }
    if (e->type() == QEvent::KeyPress && watched != m_graph) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // While the vi command line is open it takes the keys, Ctrl+L
        // completing it.
        if (env->viMode() == EViMode::CommandLine) {
            if (k->key() == Qt::Key_L && k->modifiers() == Qt::ControlModifier) {
                showCommandList();
                return true;
            }
            if (const char16_t ch = viCommandLineChar(k, false))
                handleKeyChar(QChar(ch));
            // Keys that give no character are used up too; otherwise an arrow key would move the
            // list under the open command line.
            return true;
        }
        if (k->key() == Qt::Key_L && k->modifiers() == Qt::ControlModifier) {
            showCommandList();
            return true;
        }
        if (k->key() == Qt::Key_Delete && currentTab() == 0) {
            removeSelectedMembers();
            return true;
        }
        // Escape skips the list's key handling. The member list, which allows several selected
        // rows, passes true as the last argument and the to-do list false.
        if (k->key() != Qt::Key_Escape && (watched == m_members || watched == m_todos)) {
            CItemViewList list(static_cast<QTreeWidget *>(watched));
            if (listCtrlHandleViKey(list,
                                    listCtrlVirtualKey(k->key()),
                                    k->modifiers() & Qt::ShiftModifier,
                                    k->modifiers() & Qt::ControlModifier,
                                    watched == m_members))
                return true;
        }
        if (k->key() == Qt::Key_Tab && plain)
            return handleKeyChar(u'\t');
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && plain)
            return handleKeyChar(u'\r');
        // A character that handleKeyChar doesn't know goes on to the list, which may use it for
        // its own keyboard search.
        if (plain && !k->text().isEmpty() && k->text().front().isPrint() && handleKeyChar(k->text().front()))
            return true;
    }
    if (e->type() == QEvent::Wheel && watched == m_graph) {
        auto *w = static_cast<QWheelEvent *>(e);
        // Each wheel event scales the graph by 0.9 or 1.1. One step in and one step out do not
        // cancel exactly: 1.1 × 0.9 = 0.99.
        m_graph->graph().zoom(w->angleDelta().y() < 0 ? 0.9 : 1.1, m_doc->viewModule);
        m_graph->update();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CProjectView::dragEnterEvent(QDragEnterEvent *e)
{
    if (e->mimeData()->hasUrls()) {
        // The buttons are noted while the drag enters, because the drop comes with the release of
        // the button and may no longer report it. dropEvent joins both values to recognise a drag
        // with the right button.
        m_dragButtons = e->buttons();
        e->acceptProposedAction();
    }
}

void CProjectView::dragMoveEvent(QDragMoveEvent *e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CProjectView::dropEvent(QDropEvent *e)
{
    QStringList paths;
    // Only local files can become members; web addresses are left out. If nothing remains, the
    // drop is not accepted.
    for (const QUrl &u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    if (paths.isEmpty())
        return;
    e->acceptProposedAction();
    dropPaths(paths, (m_dragButtons | e->buttons()) & Qt::RightButton);
}
