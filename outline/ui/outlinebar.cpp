/*
 * Keeps a dock tree of directories, projects, files and headings in step with the application's
 * windows. Item data roles say what an item stands for, m_items links items and frames both ways,
 * and m_kinds holds each frame's kind. updateFrameItem files a window's item and releaseItem takes
 * it away; both place items in sorted order. refreshHeadings hangs a document's outline below its
 * item, and selecting or activating an item turns it back into a frame and a line, sent out as
 * signals. handleKeyChar runs the one-key commands and keeps a prefix and a count between calls.
 */
#include "outline/ui/outlinebar.h"
#include "outline/outlinebuild.h"
#include "outline/outlineglobals.h"
#include "outline/ui/completiondlg.h"
#include "outline/ui/outlinetreectrl.h"

#include "engine/enginelines.h"
#include "engine/engineside.h"
#include "engine/pathquery.h"

#include "outline/headingtree.h"
#include "settings/typevalues.h"

#include "settings/cmdids_help.h"
#include "settings/cmdids_outline.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_views.h"

#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// The bar constructed last. The destructor clears it only when it still points to the bar being
// destroyed.
COutlineBar *gOutlineBar = nullptr;

// A non-empty text here is what makes an item a directory item; a leading "*" marks a pseudo
// directory. File items leave it empty and keep their path in the tooltip, which is therefore data
// and not just decoration.
constexpr int kFolderRole = Qt::UserRole + 1;
// The text line of a heading node. refreshHeadings can update it in place without rebuilding the
// tree.
constexpr int kHeadingLineRole = Qt::UserRole + 2;
constexpr int kNodeRole = Qt::UserRole + 3;  // a heading or scope node of a document's outline
// True for a node that groups headings without being an outline item itself; its heading index
// must not be used to look one up.
constexpr int kScopeRole = Qt::UserRole + 4;
// Index into the engine's outline items, meaningful as long as the tree and that list were built
// together.
constexpr int kHeadingIndexRole = Qt::UserRole + 5;
// The image number behind the icon. getItemKind reads it to recognise closed files, so it is state
// that must be set through setItemImage.
constexpr int kImageRole = Qt::UserRole + 6;

// The images of a directory item: open with a view, the My Computer ones
// for a pseudo directory.
int directoryImage(const QString &dir, bool open)
{
    if (dir.startsWith(u'*'))
        return open ? OutlineImage::MyComputer : OutlineImage::MyComputerClosed;
    return open ? OutlineImage::Dir : OutlineImage::DirClosed;
}

// "a.txt *" becomes "a.txt". Item texts are kept without the mark, so a file that turns modified
// changes its image but not its text or its sorted place.
QString stripModifiedMark(const QString &title)
{
    return title.endsWith(QLatin1String(" *")) ? title.left(title.size() - 2) : title;
}

}  // namespace

COutlineBar *getOutlineBar()
{
    return gOutlineBar;
}

bool isOutlineBarAlive()
{
    return gOutlineBar != nullptr;
}

// Searches first, then shows the bar and gives it the focus whether or not anything was found. The
// line joins the search history, and wrapping follows the user's setting.
bool outlineBarSearchLine(const QString &line)
{
    COutlineBar *bar = getOutlineBar();
    if (!bar)
        return false;
    const bool found = bar->searchByCommandLine(line, true, false);
    bar->show();
    bar->tree()->setFocus(Qt::OtherFocusReason);
    return found;
}

// Until a projects layer is set, calls go to one shared plain IOutlineProjects object, so callers
// need no null check.
IOutlineProjects &COutlineBar::projects() const
{
    static IOutlineProjects none;
    return m_projects ? *m_projects : none;
}

// Works like projects(): a shared plain host stands in while none is set.
IOutlineBarHost &COutlineBar::host() const
{
    static IOutlineBarHost none;
    return m_host ? *m_host : none;
}

COutlineBar::COutlineBar(QWidget *parent) : QDockWidget(QStringLiteral("アウトラインバー"), parent)
{
    m_tree = new COutlineTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("outlineTree"));
    setWidget(m_tree);
    // Focus given to the dock widget goes on to the tree.
    setFocusProxy(m_tree);
    gOutlineBar = this;
    setChildFrameList(this);
    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { activateItem(item, true); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { selectionChanged(item); });
}

// Turns a change of the current item into a change of view. m_reacting stays set while the signals
// go out, because their receivers may call back: syncToView and this method return at once during
// that time.
void COutlineBar::selectionChanged(QTreeWidgetItem *item)
{
    // Selections made by the program (selectItemQuietly) do not come here.
    if (!item || m_reacting)
        return;
    // A directory without a view has no window to show; it only becomes the current directory, and
    // only if it exists.
    if (const QString dir = directoryOf(item); !dir.isEmpty() && !getItemFrame(item)) {
        if (QDir(dir).exists())
            QDir::setCurrent(dir);
        return;
    }
    if (outlineDoubleClickStays()) {
        // The views stay as they are; a directory view of an open file's
        // folder shows the file.
        if (getItemKind(item) == ItemOpenFile)
            projects().showInDirectoryView(getItemPath(item));
        return;
    }
    QWidget *frame = getItemFrame(documentItemOf(item));
    if (!frame)
        return;
    m_reacting = true;
    // Moving between headings of one file keeps the same frame, so frameSelected is not sent again
    // for it.
    if (frame != m_lastFrame)
        Q_EMIT frameSelected(frame);
    if (isHeadingItem(item)) {
        const CEditEngine *engine = host().engineOfFrame(frame);
        const bool single = engine && engineOutline(*engine).items.size() <= 1;
        Q_EMIT headingLineChosen(frame, single ? 1 : std::max(1, headingLine(item)), false);
    }
    m_lastFrame = frame;
    m_reacting = false;
}

QTreeWidgetItem *COutlineBar::currentItem() const
{
    return m_tree->currentItem();
}

void COutlineBar::setCurrentItem(QTreeWidgetItem *item)
{
    m_tree->setCurrentItem(item);
}

int COutlineBar::topLevelItemCount() const
{
    return m_tree->topLevelItemCount();
}

QTreeWidgetItem *COutlineBar::topLevelItem(int index) const
{
    return m_tree->topLevelItem(index);
}

QTreeWidgetItem *COutlineBar::itemBelow(const QTreeWidgetItem *item) const
{
    return m_tree->itemBelow(item);
}

QTreeWidgetItem *COutlineBar::itemAbove(const QTreeWidgetItem *item) const
{
    return m_tree->itemAbove(item);
}

void COutlineBar::insertTopLevelItem(int index, QTreeWidgetItem *item)
{
    m_tree->insertTopLevelItem(index, item);
}

QTreeWidgetItem *COutlineBar::takeTopLevelItem(int index)
{
    return m_tree->takeTopLevelItem(index);
}

int COutlineBar::indexOfTopLevelItem(QTreeWidgetItem *item) const
{
    return m_tree->indexOfTopLevelItem(item);
}

void COutlineBar::scrollToItem(const QTreeWidgetItem *item)
{
    m_tree->scrollToItem(item);
}

bool COutlineBar::treeHasFocus() const
{
    return m_tree->hasFocus();
}

// Returns -1 for a null item and for one that never got an image.
int COutlineBar::itemImage(const QTreeWidgetItem *item)
{
    const QVariant v = item ? item->data(0, kImageRole) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void COutlineBar::setItemImage(QTreeWidgetItem *item, int image)
{
    // An unchanged image returns early, so repeated updates cause no item change and no repaint.
    if (!item || itemImage(item) == image)
        return;
    item->setData(0, kImageRole, image);
    item->setIcon(0, imageIcon(image));
}

// Writes one line per item, depth first: depth, image name and text, with 0 as the depth of
// top-level items. Collapsed items are included.
QString COutlineBar::dumpTree() const
{
    QString text;
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        const int image = itemImage(item);
        // The arguments go into a single arg call, which fills all places at once; a "%1" inside
        // an item's text is left as it is.
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(QString::number(depth), image < 0 ? QString() : outlineImageName(image), item->text(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i), 0);
    return text;
}

// Open items take their mark from their frame, while a closed member's mark is asked from the
// projects layer. Headings and closed directories have none.
QChar COutlineBar::itemMark(const QTreeWidgetItem *item) const
{
    switch (getItemKind(item)) {
    case ItemProject:
    case ItemOpenDirectory:
    case ItemOpenFile:
    case ItemHtml:
        return frameMark(getItemFrame(item));
    case ItemClosed: {
        QTreeWidgetItem *project = projectItemOf(item);
        return projects().closedMemberMark(getItemPath(item), project ? getItemFrame(project) : nullptr);
    }
    default:
        return QChar();
    }
}

void COutlineBar::applyColorSettings()
{
    uint32_t text = 0, background = 0;
    if (!outlineColors(text, background))
        return;
    // The low byte is red, the next green, the third blue: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    auto color = [](int ref) { return QColor(ref & 0xff, (ref >> 8) & 0xff, (ref >> 16) & 0xff); };
    QPalette pal = m_tree->palette();
    pal.setColor(QPalette::Text, color(int(text)));
    pal.setColor(QPalette::Base, color(int(background)));
    m_tree->setPalette(pal);
}

COutlineBar::~COutlineBar()
{
    // A newer bar may have taken the global pointer meanwhile, so it is cleared only if it is
    // still this one.
    if (gOutlineBar == this)
        gOutlineBar = nullptr;
    resetChildFrameList(this);
}

QString COutlineBar::directoryOf(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, kFolderRole).toString() : QString();
}

// Works out the kind from three sources in order: the directory role, the kind stored for the
// item's frame, and last the image, which tells a closed file from the rest. A heading has no
// directory role and no frame of its own and comes out as ItemNone, so callers that want its file
// go through documentItemOf first.
int COutlineBar::getItemKind(const QTreeWidgetItem *item) const
{
    if (!item)
        return ItemNone;
    QWidget *frame = getItemFrame(item);
    if (!directoryOf(item).isEmpty())
        return frame ? ItemOpenDirectory : ItemClosedDirectory;
    const auto kind = m_kinds.find(frame);
    if (kind == m_kinds.end())
        return outlineKindOfImage(itemImage(item)) == OutlineKindClosed ? int(ItemClosed) : int(ItemNone);
    switch (kind->second) {
    case KindProject:
        return ItemProject;
    case KindHtml:
        return ItemHtml;
    case KindDirectory:
        return ItemOpenDirectory;
    default:
        return ItemOpenFile;
    }
}

// The item must be out of the tree already, with its text and directory role set, because both
// decide its place. Equal texts go after those already there.
void COutlineBar::insertSorted(QTreeWidgetItem *parent, QTreeWidgetItem *item)
{
    // Files (and projects) come before directories; within each kind the
    // texts ascend without regard to case.
    const bool dir = !directoryOf(item).isEmpty();
    const int count = parent ? parent->childCount() : topLevelItemCount();
    int at = count;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *sibling = parent ? parent->child(i) : topLevelItem(i);
        const bool siblingDir = !directoryOf(sibling).isEmpty();
        // At the first directory a file has passed all the files and goes in here, while a
        // directory skips the files. With b.txt, D.txt and a folder present, c.txt goes to index 1
        // and z.txt to index 2.
        if (dir != siblingDir) {
            if (siblingDir) {
                at = i;
                break;
            }
            continue;
        }
        if (QString::compare(sibling->text(0), item->text(0), Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    if (parent)
        parent->insertChild(at, item);
    else
        insertTopLevelItem(at, item);
}

QTreeWidgetItem *COutlineBar::newDirectoryItem(const QString &dir)
{
    // The text drops the "*" of a pseudo directory but the role keeps it, since later lookups
    // compare the role.
    auto *it = new QTreeWidgetItem({dir.startsWith(u'*') ? dir.mid(1) : dir});
    it->setData(0, kFolderRole, dir);
    setItemImage(it, directoryImage(dir, false));
    insertSorted(nullptr, it);
    // Expansion belongs to the tree and not to the item, so it can only be set once the item has
    // been inserted.
    it->setExpanded(true);
    return it;
}

// Searches the top level only. Several items can stand for one folder; one with an open view wins,
// then the first closed one. A new item is made only when neither exists and create is set.
QTreeWidgetItem *COutlineBar::findDirectoryItem(const QString &dirIn, bool create)
{
    const QString dir = dirIn.startsWith(u'*') ? dirIn : QDir::cleanPath(dirIn);
    QTreeWidgetItem *closed = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = topLevelItem(i);
        const QString d = directoryOf(it);
        // Pseudo directories are compared by their exact text and are not handed to isSamePath.
        if (d.isEmpty() || !(d == dir || (!d.startsWith(u'*') && isSamePath(d, dir))))
            continue;
        if (getItemFrame(it))
            return it;
        if (!closed)
            closed = it;
    }
    if (closed || !create)
        return closed;
    return newDirectoryItem(dir);
}

QTreeWidgetItem *COutlineBar::folderItem(const QString &folder)
{
    return findDirectoryItem(folder, true);
}

// Connects to a frame's destruction once, however often it is called; the entry in m_kinds marks
// that as done. KindText is only a starting value, which callers overwrite with the real kind.
void COutlineBar::watchFrame(QWidget *frame)
{
    if (m_kinds.count(frame))
        return;
    m_kinds[frame] = KindText;
    // The frame is being destroyed here, so its pointer serves only as a key for the lookups.
    connect(frame, &QObject::destroyed, this, [this, frame] {
        removeFrameItem(frame);
        m_kinds.erase(frame);
    });
}

// Makes a directory item stand for the frame's view. The item's earlier frame loses its link, and
// the frame's earlier item is released, so after the call the two belong to each other alone. A
// null frame only unbinds.
void COutlineBar::bindItemToFrame(QTreeWidgetItem *item, QWidget *frame)
{
    if (!item)
        return;
    // Without this the item would keep two frames, and getItemFrame could return the old one.
    if (QWidget *old = getItemFrame(item); old && old != frame) {
        m_items.erase(old);
        if (m_lastFrame == old)
            m_lastFrame = nullptr;
    }
    if (!frame)
        return;
    if (findFrameItem(frame) != item)
        releaseItem(frame);
    watchFrame(frame);
    m_kinds[frame] = KindDirectory;
    m_items.set(frame, item);
    setItemImage(item, directoryImage(directoryOf(item), true));
}

// Takes a frame off the tree. What happens to its item depends on its kind: a directory that still
// holds items turns into a closed one, a member of a project that shows all its members stays as a
// closed file, and other items are deleted.
void COutlineBar::releaseItem(QWidget *frame)
{
    QTreeWidgetItem *item = m_items.item(frame);
    if (!item)
        return;
    // The link goes first: from here on the item counts as having no frame, which the checks below
    // rely on.
    m_items.erase(frame);
    if (m_lastFrame == frame)
        m_lastFrame = nullptr;
    const QString dir = directoryOf(item);
    if (!dir.isEmpty() && item->childCount() > 0) {
        // A closed directory now: it shows its folder again.
        item->setText(0, dir.startsWith(u'*') ? dir.mid(1) : dir);
        item->setToolTip(0, QString());
        setItemImage(item, directoryImage(dir, false));
        return;
    }
    // A project's item goes: the open files below it go back to their
    // folders first.
    auto isBelow = [item](const QTreeWidgetItem *x) {
        for (const QTreeWidgetItem *p = x ? x->parent() : nullptr; p; p = p->parent())
            if (p == item)
                return true;
        return false;
    };
    // Directory views below the item and files without a path are not moved; their links are
    // erased further down, before the item is deleted.
    for (const auto &[f, it] : COutlineFrameItems::Map(m_items.map()))
        if (isBelow(it) && !it->toolTip(0).isEmpty() && m_kinds[f] != KindDirectory)
            moveItemTree(folderItem(QDir::cleanPath(QFileInfo(it->toolTip(0)).absolutePath())), it, true);
    // A member file of a project that shows all its members stays as a
    // closed item.
    QTreeWidgetItem *project = projectItemOf(item);
    if (project && projects().projectShowsAll(getItemFrame(project)) && !item->toolTip(0).isEmpty()) {
        // The headings describe an open text, so they do not stay below the closed item.
        qDeleteAll(item->takeChildren());
        setItemImage(item, OutlineImage::FileClosed);
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    // Frames whose items still lie below let them go with it.
    m_items.eraseIf(isBelow);
    // Deletes everything below the item too, which is why links to the items below had to be
    // erased first; they would point to freed items.
    delete item;
    // A folder item left empty and without a view of its own goes as well.
    if (parent && parent->childCount() == 0 && !getItemFrame(parent))
        delete parent;
}

// The search begins at the parent, so a top-level project item is not its own project and gets
// null.
QTreeWidgetItem *COutlineBar::projectItemOf(const QTreeWidgetItem *item) const
{
    for (QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        if (getItemKind(p) == ItemProject)
            return p;
    return nullptr;
}

// Looks among the direct children of the project item only, so the same folder can also have an
// item at the top level. Returns null without a project item, or when nothing matches and create
// is false.
QTreeWidgetItem *COutlineBar::findProjectFolderItem(QTreeWidgetItem *projectItem, const QString &folderIn, bool create)
{
    if (!projectItem)
        return nullptr;
    const QString folder = QDir::cleanPath(folderIn);
    // The spelling the bar gives its folders first; then another spelling
    // of the same folder, which asks the file system.
    for (int i = 0; i < projectItem->childCount(); ++i)
        if (directoryOf(projectItem->child(i)) == folder)
            return projectItem->child(i);
    // The identity key is worked out once for the wanted folder, and for the children only after
    // the plain comparison found nothing.
    const QString key = pathIdentityKey(folder);
    for (int i = 0; i < projectItem->childCount(); ++i) {
        QTreeWidgetItem *c = projectItem->child(i);
        const QString d = directoryOf(c);
        if (!d.isEmpty() && pathIdentityKey(d) == key)
            return c;
    }
    if (!create)
        return nullptr;
    auto *it = new QTreeWidgetItem({folder});
    it->setData(0, kFolderRole, folder);
    setItemImage(it, directoryImage(folder, false));
    insertSorted(projectItem, it);
    it->setExpanded(true);
    projectItem->setExpanded(true);
    return it;
}

// Brings a project's subtree in line with its member list in three steps: open files move in or
// out, closed items that no longer belong are removed, and, with showAll, missing members are
// added as closed items. The order matters, because the later steps use the set of open members
// that the first one collects.
void COutlineBar::fileProjectMembers(QWidget *projectFrame, const QStringList &memberFiles, bool showAll)
{
    QTreeWidgetItem *projectItem = findFrameItem(projectFrame);
    if (!projectItem)
        return;
    // Paths are found in sets: a project of many members with many of them
    // open files them in one pass.
    CPathSet members;
    for (const QString &m : memberFiles)
        members.insert(m);
    auto folderOf = [](const QString &path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); };
    // Moving and deleting items can change the current item; the blocker keeps that from reaching
    // selectionChanged and switching views.
    const QSignalBlocker quiet(m_tree);
    // Open files: members under the project, the others back at their folder.
    CPathSet open;
    for (const auto &[frame, item] : COutlineFrameItems::Map(m_items.map())) {
        const auto kind = m_kinds.find(frame);
        // The project itself, other projects and directory views are never filed as members, even
        // if their path is listed.
        if (frame == projectFrame || kind == m_kinds.end() || kind->second == KindDirectory
            || kind->second == KindProject)
            continue;
        const QString path = item->toolTip(0);
        if (path.isEmpty())
            continue;
        // Only items on the wrong side are moved; a member already below this project stays where
        // it is.
        const bool inProject = projectItemOf(item) == projectItem;
        if (members.contains(path)) {
            open.insert(path);
            if (!inProject)
                moveItemTree(findProjectFolderItem(projectItem, folderOf(path), true), item, true);
        } else if (inProject) {
            moveItemTree(folderItem(folderOf(path)), item, true);
        }
    }
    // Closed items: gone when the project no longer shows them; the others
    // are remembered by folder item.
    QHash<const QTreeWidgetItem *, CPathSet> closedIn;
    // Walks backwards because deleting a child shifts the indexes after it. Folders are pruned
    // before they are tested, so one whose last closed file just went is removed too, unless it
    // has a view.
    std::function<void(QTreeWidgetItem *)> prune = [&](QTreeWidgetItem *parent) {
        for (int i = parent->childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *c = parent->child(i);
            if (!directoryOf(c).isEmpty()) {
                prune(c);
                if (c->childCount() == 0 && !getItemFrame(c))
                    delete c;
            } else if (getItemKind(c) == ItemClosed) {
                const QString path = c->toolTip(0);
                // A closed item stays only if showAll is set, the path is still a member, and no
                // open item shows the same file.
                if (!showAll || !members.contains(path) || open.contains(path))
                    delete c;
                else
                    closedIn[parent].insert(path);
            }
        }
    };
    prune(projectItem);
    if (!showAll)
        return;
    for (const QString &path : memberFiles) {
        if (open.contains(path))
            continue;
        QTreeWidgetItem *folder = findProjectFolderItem(projectItem, folderOf(path), true);
        // The pruning recorded which closed files each folder still shows. Adding each path as it
        // is shown also means that a member listed twice gets one item.
        CPathSet &shown = closedIn[folder];
        if (shown.contains(path))
            continue;
        shown.insert(path);
        auto *closed = new QTreeWidgetItem({QFileInfo(path).fileName()});
        closed->setToolTip(0, path);
        setItemImage(closed, OutlineImage::FileClosed);
        insertSorted(folder, closed);
    }
}

// A given frame settles the answer by itself. Otherwise the projects layer names the project that
// lists the path, and its item is looked for at the top level.
QTreeWidgetItem *COutlineBar::findProjectItem(const QString &path, QWidget *projectFrame) const
{
    if (projectFrame)
        return findFrameItem(projectFrame);
    QWidget *lister = !path.isEmpty() ? projects().projectFrameOfMember(path) : nullptr;
    for (int i = 0; lister && i < topLevelItemCount(); ++i)
        if (getItemKind(topLevelItem(i)) == ItemProject && getItemFrame(topLevelItem(i)) == lister)
            return topLevelItem(i);
    return nullptr;
}

// Null for a frame without an item and for one that lies in no project.
QWidget *COutlineBar::getFrameProject(const QWidget *frame) const
{
    QTreeWidgetItem *project = projectItemOf(findFrameItem(frame));
    return project ? getItemFrame(project) : nullptr;
}

// Returns the item already standing for the path, open or closed, and adds a closed one only if
// there is none. Calling it twice for a file therefore gives the same item.
QTreeWidgetItem *COutlineBar::addFrameItem(QTreeWidgetItem *projectItem, const QString &path)
{
    if (!projectItem || path.isEmpty())
        return nullptr;
    QTreeWidgetItem *folder = findProjectFolderItem(projectItem, QFileInfo(path).absolutePath(), true);
    for (int i = 0; i < folder->childCount(); ++i)
        if (directoryOf(folder->child(i)).isEmpty() && isSamePath(folder->child(i)->toolTip(0), path))
            return folder->child(i);
    auto *closed = new QTreeWidgetItem({QFileInfo(path).fileName()});
    closed->setToolTip(0, path);
    setItemImage(closed, OutlineImage::FileClosed);
    insertSorted(folder, closed);
    return closed;
}

// Moves an item into the folder it belongs to within the target's project. The target may be the
// project item or anything below it. Returns the item now standing there, or null without a
// project or a path.
QTreeWidgetItem *COutlineBar::moveIntoProject(QTreeWidgetItem *item, QTreeWidgetItem *target)
{
    QTreeWidgetItem *projectItem = getItemKind(target) == ItemProject ? target : projectItemOf(target);
    const QString path = item ? item->toolTip(0) : QString();
    if (!projectItem || path.isEmpty())
        return nullptr;
    QTreeWidgetItem *folder = findProjectFolderItem(projectItem, QFileInfo(path).absolutePath(), true);
    // Moving an item below itself would cut both off from the tree, so the target's ancestors are
    // checked first.
    for (const QTreeWidgetItem *p = target; p; p = p->parent())
        if (p == item) {
            // The item holds the target: only a closed copy goes in.
            auto *copy = new QTreeWidgetItem({item->text(0)});
            setItemImage(copy, OutlineImage::ProjectClosed);
            insertSorted(folder, copy);
            return copy;
        }
    if (item->parent() == folder)
        return item;
    // The member's closed item gives way to the open one.
    for (int i = folder->childCount() - 1; i >= 0; --i) {
        // The loop runs backwards so that deleting a child does not make it skip the next one.
        QTreeWidgetItem *c = folder->child(i);
        if (c != item && getItemKind(c) == ItemClosed && isSamePath(c->toolTip(0), path))
            delete c;
    }
    return moveItemTree(folder, item, true);
}

// Takes an item out of its project according to its kind: open files move to their top-level
// folder with their outline, a directory view gets a new top-level item, and closed items are
// deleted. A closed directory that still holds items stays.
void COutlineBar::detachFromProject(QTreeWidgetItem *item, const QString &path)
{
    if (!item)
        return;
    // Kept now because the item may be deleted below, while the emptied parent still has to be
    // cleaned up at the end.
    QTreeWidgetItem *parent = item->parent();
    switch (getItemKind(item)) {
    case ItemOpenFile:
    case ItemHtml:
        moveItemTree(folderItem(QDir::cleanPath(QFileInfo(path).absolutePath())), item, true);
        item->setExpanded(true);
        // Returns directly because moveItemTree has already removed the old folder if it became
        // empty.
        return;
    case ItemOpenDirectory: {
        // The view takes a top-level item of its own; the old one stays as
        // a closed directory while it holds items.
        QWidget *frame = getItemFrame(item);
        const QString dir = directoryOf(item);
        const QString title = item->text(0);
        // The link is dropped before the item can be deleted; bindItemToFrame then links the frame
        // to its new item.
        m_items.erase(frame);
        if (item->childCount() > 0) {
            item->setText(0, dir.startsWith(u'*') ? dir.mid(1) : dir);
            setItemImage(item, directoryImage(dir, false));
        } else {
            delete item;
        }
        QTreeWidgetItem *own = newDirectoryItem(dir);
        own->setText(0, title);
        bindItemToFrame(own, frame);
        break;
    }
    case ItemClosed:
        delete item;
        break;
    case ItemClosedDirectory:
        if (item->childCount() == 0)
            delete item;
        break;
    default:
        return;
    }
    if (parent && parent->childCount() == 0 && !getItemFrame(parent))
        delete parent;
}

// Creates or updates the item of a frame and returns it, or null without a frame. The path decides
// where the item goes; the title gives its text and, by a trailing " *", its modified image. It
// can be called again after each change: an existing item is moved or renamed, not doubled.
QTreeWidgetItem *COutlineBar::updateFrameItem(int kind, QWidget *frame, QObject *document, const QString &title,
                                              const QString &path)
{
    (void)document;
    if (!frame)
        return nullptr;
    QTreeWidgetItem *item = findFrameItem(frame);
    const QString text = stripModifiedMark(title);
    if (kind == KindDirectory) {
        // The view's item is the directory item of the folder it shows.
        const QString dir = path.startsWith(u'*') ? path : QDir::cleanPath(path);
        if (item && directoryOf(item) != dir) {
            QTreeWidgetItem *closed = findDirectoryItem(dir, false);
            // The item can simply take the new folder when it holds no files and no closed item
            // for that folder is waiting. Otherwise its files would end up under the wrong folder,
            // or the folder would be listed twice.
            if (item->childCount() > 0 || (closed && !getItemFrame(closed))) {
                // Its files stay under the closed directory; the view takes
                // the folder's item or one of its own.
                releaseItem(frame);
                item = nullptr;
            } else {
                item->setData(0, kFolderRole, dir);
                setItemImage(item, directoryImage(dir, true));
            }
        }
        if (!item) {
            QTreeWidgetItem *pending = m_pendingDirItem;
            // openDirectoryItem leaves the item it is opening here. That matters for a folder
            // inside a project, because findDirectoryItem would only look at the top level.
            if (pending && !getItemFrame(pending) && isSamePath(directoryOf(pending), dir)) {
                item = pending;
                m_pendingDirItem = nullptr;
            } else
                item = findDirectoryItem(dir, false);
            // A folder item that already has a view is not shared: a second view of the same
            // folder gets an item of its own.
            if (!item || getItemFrame(item))
                item = newDirectoryItem(dir);
            bindItemToFrame(item, frame);
        }
        m_kinds[frame] = KindDirectory;
        if (item->text(0) != text) {
            item->setText(0, text);
            QTreeWidgetItem *parent = item->parent();
            // Taking an item out of the tree loses its expansion and possibly the selection, so
            // both are noted and put back afterwards.
            const bool expanded = item->isExpanded();
            const bool selected = currentItem() == item;
            if (parent)
                parent->removeChild(item);
            else
                takeTopLevelItem(indexOfTopLevelItem(item));
            insertSorted(parent, item);
            item->setExpanded(expanded);
            if (selected)
                selectItemQuietly(item);
        }
        item->setToolTip(0, path);
        return item;
    }
    // A project's item stays at the top level; a file's goes under the item
    // of its folder, or of its project's folder when a project lists it.
    QTreeWidgetItem *parent = nullptr;
    // Projects, and documents without a path, keep a null parent and stay at the top level.
    if (!path.isEmpty() && kind != KindProject) {
        const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
        QWidget *projectFrame = projects().projectFrameOfMember(path);
        // A frame is not filed under itself when the lookup names it as the project of its own
        // path.
        QTreeWidgetItem *projectItem = projectFrame && projectFrame != frame ? findFrameItem(projectFrame) : nullptr;
        parent = projectItem ? findProjectFolderItem(projectItem, folder, true) : folderItem(folder);
        if (!item && projectItem)
            // The member's closed item becomes the open one.
            for (int i = 0; i < parent->childCount(); ++i) {
                QTreeWidgetItem *c = parent->child(i);
                if (!getItemFrame(c) && directoryOf(c).isEmpty() && isSamePath(c->toolTip(0), path)) {
                    item = c;
                    // Claiming the closed item keeps its place, and the file does not appear twice
                    // in the folder.
                    watchFrame(frame);
                    m_items.set(frame, item);
                    break;
                }
            }
    }
    if (item && item->parent() != parent) {
        // The file moved to another folder (save as): the item follows with
        // its outline.
        if (item->text(0) != text)
            item->setText(0, text);
        moveItemTree(parent, item, true);
    }
    if (!item) {
        item = new QTreeWidgetItem({text});
        insertSorted(parent, item);
        watchFrame(frame);
        m_items.set(frame, item);
    } else if (item->text(0) != text) {
        // A new name: the item takes its sorted place again.
        item->setText(0, text);
        // The parent is the same as before, so this only takes the item out and sorts it in again
        // under its new text.
        moveItemTree(parent, item, true);
    }
    m_kinds[frame] = kind;
    item->setToolTip(0, path);
    // With "autoOpenDirView" the closed folder a file lands in opens its
    // directory view in the background, once the file's frame is in place.
    if (outlineOpensDirView() && parent && !m_openingDirView && !path.startsWith(u'*') && !directoryOf(parent).isEmpty()
        && !getItemFrame(parent) && kind != KindProject) {
        // Runs from the event loop and looks the folder up again by its path, as the item may be
        // gone or have a view by then. The whole tree is searched, so folders inside projects are
        // found too.
        QTimer::singleShot(0, this, [this, dir = directoryOf(parent)] {
            for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
                if (directoryOf(*it) == dir && !getItemFrame(*it)) {
                    openDirectoryItem(*it, true);
                    break;
                }
        });
    }
    switch (kind) {
    case KindProject:
        // The mark is read from the title, since the item's text has already lost it.
        setItemImage(item, title.endsWith(QLatin1String(" *")) ? OutlineImage::ProjectModified : OutlineImage::Project);
        break;
    case KindHtml:
        setItemImage(item, OutlineImage::Html);
        break;
    default:
        setItemImage(item, title.endsWith(QLatin1String(" *")) ? OutlineImage::FileModified : OutlineImage::File);
        break;
    }
    return item;
}

void COutlineBar::removeFrameItem(QWidget *frame)
{
    releaseItem(frame);
}

QTreeWidgetItem *COutlineBar::findFrameItem(const QWidget *frame) const
{
    return m_items.item(frame);
}

QWidget *COutlineBar::getItemFrame(const QTreeWidgetItem *item) const
{
    return m_items.frame(item);
}

QTreeWidgetItem *COutlineFrameItems::item(const QWidget *frame) const
{
    const auto it = m_items.find(frame);
    return it == m_items.end() ? nullptr : it->second;
}

// Several frames may be linked to one item; the first in the set is returned.
QWidget *COutlineFrameItems::frame(const QTreeWidgetItem *item) const
{
    const auto it = m_frames.find(item);
    return it == m_frames.end() ? nullptr : const_cast<QWidget *>(*it->second.begin());
}

void COutlineFrameItems::set(const QWidget *frame, QTreeWidgetItem *item)
{
    // Erasing first removes the frame from its old item's set, which would otherwise still claim
    // it.
    erase(frame);
    m_items[frame] = item;
    m_frames[item].insert(frame);
}

void COutlineFrameItems::erase(const QWidget *frame)
{
    const auto it = m_items.find(frame);
    if (it == m_items.end())
        return;
    const auto back = m_frames.find(it->second);
    if (back != m_frames.end()) {
        back->second.erase(frame);
        // Empty sets are not kept: frame() takes the first element of any set it finds and relies
        // on there being one.
        if (back->second.empty())
            m_frames.erase(back);
    }
    m_items.erase(it);
}

// Selects without telling selectionChanged, so no view is switched and the current directory
// stays. m_lastFrame is not changed either.
void COutlineBar::selectItemQuietly(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QSignalBlocker quiet(m_tree);
    setCurrentItem(item);
    scrollToItem(item);
}

// Does nothing for the frame handled last, so a heading selected within that file is not replaced
// by the file's item.
void COutlineBar::selectFrameItem(QWidget *frame)
{
    if (frame == m_lastFrame)
        return;
    QTreeWidgetItem *item = findFrameItem(frame);
    if (!item)
        return;
    m_lastFrame = frame;
    const QSignalBlocker quiet(m_tree);
    setCurrentItem(item);
    scrollToItem(item);
}

// Icons are drawn on first use and cached by half the image number, so images 2k and 2k + 1 share
// one picture.
QIcon COutlineBar::imageIcon(int image)
{
    static std::map<int, QIcon> icons;
    const int pair = image / 2;
    auto it = icons.find(pair);
    if (it != icons.end())
        return it->second;
    // Our own 16-pixel pictures: folders, files, projects and the heading
    // kinds, each in its colour with a letter.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill(Qt::white);
    QString letter;
    bool folder = false;
    switch (outlineKindOfImage(image)) {
    case OutlineKindOpenDirectory:
    case OutlineKindClosedDirectory:
        folder = true;
        fill = outlineKindOfImage(image) == OutlineKindOpenDirectory ? QColor(240, 200, 80) : QColor(200, 180, 130);
        break;
    case OutlineKindProject:
        fill = QColor(120, 170, 240);
        letter = QStringLiteral("P");
        break;
    case OutlineKindHtml:
        fill = QColor(250, 150, 90);
        letter = QStringLiteral("W");
        break;
    case OutlineKindGlobal:
        fill = QColor(170, 120, 220);
        letter = QStringLiteral("G");
        break;
    case OutlineKindHeading:
        // The dialog's rule icons arrive as Class + 2 * icon. Icon 0 gives the letter C, and icon
        // 2 is two pairs further and gives the digit 2.
        if (pair == OutlineImage::Class / 2) {
            fill = QColor(70, 130, 220);
            letter = QStringLiteral("C");
        } else {
            fill = QColor(90, 180, 110);
            letter = QString::number(std::max(1, pair - OutlineImage::Class / 2));
        }
        break;
    default:
        fill = outlineKindOfImage(image) == OutlineKindClosed ? QColor(225, 225, 225) : QColor(Qt::white);
        if (image == OutlineImage::FileModified)
            letter = QStringLiteral("*");
        break;
    }
    p.setPen(QColor(80, 80, 80));
    p.setBrush(fill);
    if (folder) {
        p.drawRect(1, 4, 13, 10);
        p.drawRect(1, 2, 6, 2);
    } else if (outlineKindOfImage(image) == OutlineKindOpenFile || outlineKindOfImage(image) == OutlineKindClosed) {
        p.drawRect(3, 1, 10, 14);
    } else {
        p.drawEllipse(1, 1, 14, 14);
    }
    if (!letter.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    }
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return icons.emplace(pair, QIcon(pm)).first->second;
}

// Climbs from a heading or scope node to the item of its document. Other items are returned
// unchanged, and null stays null.
QTreeWidgetItem *COutlineBar::documentItemOf(QTreeWidgetItem *item) const
{
    while (item && item->parent() && item->data(0, kNodeRole).toBool())
        item = item->parent();
    return item && item->data(0, kNodeRole).toBool() ? nullptr : item;
}

// Brings the headings below a document up to date, with the current item standing in for null.
// There are three outcomes: nothing when the text has not changed, new line numbers only when the
// outline has the same shape, and otherwise a full rebuild. force skips both shortcuts.
void COutlineBar::refreshHeadings(QTreeWidgetItem *item, bool force)
{
    item = documentItemOf(item ? item : currentItem());
    const QWidget *frame = getItemFrame(item);
    CEditEngine *engine = frame ? host().engineOfFrame(frame) : nullptr;
    if (!engine)
        return;
    const CEngineLines *lines = engineSide<CEngineLines>(engine);
    // An unchanged text keeps its outline.
    if (!force && engineOutline(*engine).serial == lines->changeSerial()
        && (item->childCount() > 0 || engineOutline(*engine).items.empty()))
        return;
    // The serial noted here is what the next call compares with to see whether the text has
    // changed.
    engineOutline(*engine).serial = lines->changeSerial();
    SOutlineItemList fresh;
    buildOutline(*engine, fresh, lines->typeSettings());
    if (!force && item->childCount() > 0 && sameOutlineShape(engineOutline(*engine).items, fresh)) {
        // Only the lines moved: the tree stays as it is.
        takeOverOutlineLines(engineOutline(*engine).items, fresh);
        // The same shape means that the stored indexes still fit the items, so only the lines are
        // rewritten. Selection and folding survive, which a rebuild would lose. Scope nodes keep
        // the line they had.
        std::function<void(QTreeWidgetItem *)> update = [&](QTreeWidgetItem *node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QTreeWidgetItem *c = node->child(i);
                const int index = c->data(0, kHeadingIndexRole).toInt();
                if (!c->data(0, kScopeRole).toBool() && index >= 0 && index < int(engineOutline(*engine).items.size()))
                    c->setData(0, kHeadingLineRole, engineOutline(*engine).items[size_t(index)].line);
                update(c);
            }
        };
        update(item);
        return;
    }
    engineOutline(*engine).items = std::move(fresh);
    const STypeValues *ts = typeValuesOf(lines->typeSettings());
    // Sorting applies to the nodes shown only; the engine's items keep their order, and each node
    // remembers its item by index.
    const bool sortItems = ts && ts->bools[TB::outlineSortItems];
    const bool noCase = ts && ts->bools[TB::outlineSortNoCase];
    const std::vector<SHeadingNode> nodes = buildHeadingNodes(engineOutline(*engine).items, sortItems, noCase);
    for (QTreeWidgetItem *child : item->takeChildren())
        delete child;
    std::vector<QTreeWidgetItem *> made;
    made.reserve(nodes.size());
    for (const SHeadingNode &n : nodes) {
        // A node's parent is an index into the nodes already made, so parents must come before
        // their children. With parents -1, 0 and 0, the first node goes below the document and the
        // next two below the first.
        QTreeWidgetItem *parent = n.parent < 0 ? item : made[size_t(n.parent)];
        auto *child = new QTreeWidgetItem(parent, {n.text});
        child->setData(0, kNodeRole, true);
        child->setData(0, kScopeRole, n.scope);
        child->setData(0, kHeadingIndexRole, n.data);
        setItemImage(child, n.image);
        // Scope nodes have no item of their own and take the line of the first outline item, or 0
        // if there is none.
        const int firstLine = engineOutline(*engine).items.empty() ? 0 : engineOutline(*engine).items.front().line;
        child->setData(0, kHeadingLineRole, n.scope ? firstLine : engineOutline(*engine).items[size_t(n.data)].line);
        made.push_back(child);
    }
    item->setExpanded(true);
    for (QTreeWidgetItem *m : made)
        m->setExpanded(true);
}

void COutlineBar::clearHeadings()
{
    QTreeWidgetItem *item = documentItemOf(currentItem());
    const QWidget *frame = getItemFrame(item);
    CEditEngine *engine = frame ? host().engineOfFrame(frame) : nullptr;
    if (!engine)
        return;
    // The selection moves to the document first, because the selected heading may be among the
    // items deleted below.
    selectItemQuietly(item);
    // A serial that differs from the current one makes the next refresh analyse again. With the
    // right serial and an empty item list, refreshHeadings would take the cleared outline for an
    // up-to-date one and return.
    engineOutline(*engine).serial = engineSide<CEngineLines>(engine)->changeSerial() - 1;
    engineOutline(*engine).items.clear();
    engineOutline(*engine).built = false;
    for (QTreeWidgetItem *child : item->takeChildren())
        delete child;
}

// Selects the heading the view's cursor is in, or the document's item when itemIndex is negative
// or not in the tree. It keeps still while selectionChanged is running, as the view is then
// following the tree.
void COutlineBar::syncToView(QWidget *frame, int itemIndex)
{
    QTreeWidgetItem *docItem = findFrameItem(frame);
    if (!docItem || m_reacting)
        return;
    QTreeWidgetItem *match = nullptr;
    if (itemIndex >= 0) {
        // Depth first; a match inside a matching node's subtree wins.
        std::function<QTreeWidgetItem *(QTreeWidgetItem *)> find = [&](QTreeWidgetItem *node) -> QTreeWidgetItem * {
            for (int i = 0; i < node->childCount(); ++i) {
                QTreeWidgetItem *c = node->child(i);
                if (QTreeWidgetItem *inner = find(c))
                    return inner;
                if (!c->data(0, kScopeRole).toBool() && c->data(0, kHeadingIndexRole).toInt() == itemIndex)
                    return c;
            }
            return nullptr;
        };
        match = find(docItem);
    }
    selectItemQuietly(match ? match : docItem);
}

// Lists the headings below the current item, indented by two blanks per level and ended with CR
// LF. The selected item itself is not listed, and for an item whose first child is not a heading
// the text is empty.
QString COutlineBar::headingTreeText() const
{
    QString text;
    std::function<void(const QTreeWidgetItem *, int)> append = [&](const QTreeWidgetItem *node, int depth) {
        for (int i = 0; i < node->childCount(); ++i) {
            const QTreeWidgetItem *c = node->child(i);
            if (!isHeadingItem(c))
                return;
            text += QString(2 * depth, u' ') + c->text(0) + QLatin1String("\r\n");
            append(c, depth + 1);
        }
    };
    if (const QTreeWidgetItem *item = currentItem())
        append(item, 0);
    return text;
}

void COutlineBar::copyHeadingTree()
{
    const QString text = headingTreeText();
    // An empty result leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

// Returns 0 for anything but a heading or scope node, which callers raise to 1 where they need a
// real line.
int COutlineBar::headingLine(const QTreeWidgetItem *item)
{
    return item && item->data(0, kNodeRole).toBool() ? item->data(0, kHeadingLineRole).toInt() : 0;
}

bool COutlineBar::isHeadingItem(const QTreeWidgetItem *item)
{
    return item && item->data(0, kNodeRole).toBool();
}

// ---- One-key commands ----

void COutlineBar::activateItem(QTreeWidgetItem *item, bool focus)
{
    if (!item)
        return;
    QTreeWidgetItem *docItem = documentItemOf(item);
    QWidget *frame = getItemFrame(docItem);
    if (!frame) {
        // focus tells a deliberate activation from a search passing by: only the former opens
        // closed files and directories.
        if (focus)
            openClosedItem(docItem);
        return;
    }
    // A heading sends its line in both cases, with focus handed on, while a file without focus
    // sends nothing.
    if (isHeadingItem(item))
        Q_EMIT headingLineChosen(frame, std::max(1, headingLine(item)), focus);
    else if (focus)
        Q_EMIT frameChosen(frame);
}

// Handles items without a frame: a closed directory opens its view, and a closed file goes to the
// projects layer with its project's frame, or null outside a project. Other kinds are ignored.
void COutlineBar::openClosedItem(QTreeWidgetItem *item)
{
    const int kind = getItemKind(item);
    if (kind == ItemClosedDirectory) {
        openDirectoryItem(item, false);
        return;
    }
    if (kind != ItemClosed)
        return;
    const QString path = getItemPath(item);
    QTreeWidgetItem *project = projectItemOf(item);
    if (!path.isEmpty())
        projects().openClosedFile(path, project ? getItemFrame(project) : nullptr);
}

// Opens a view for a closed directory item; items that are not directories or already have a view
// are left alone. m_openingDirView blocks a nested call and also keeps updateFrameItem from
// scheduling another opening while this one runs.
void COutlineBar::openDirectoryItem(QTreeWidgetItem *item, bool background)
{
    const QString dir = directoryOf(item);
    if (dir.isEmpty() || getItemFrame(item) || m_openingDirView)
        return;
    // The view that opens takes this item as its own.
    QTreeWidgetItem *project = projectItemOf(item);
    m_pendingDirItem = item;
    m_openingDirView = true;
    projects().openDirectoryView(dir, project ? getItemFrame(project) : nullptr, background);
    m_openingDirView = false;
    // Cleared even if no view took the item, so that it cannot be handed to a later view.
    m_pendingDirItem = nullptr;
}

void COutlineBar::setExpandedAll(QTreeWidgetItem *item, bool expanded)
{
    if (!item)
        return;
    item->setExpanded(expanded);
    for (int i = 0; i < item->childCount(); ++i)
        setExpandedAll(item->child(i), expanded);
}

// A null QChar stands for no mark.
QChar COutlineBar::frameMark(const QWidget *frame) const
{
    const auto it = m_marks.find(frame);
    return it == m_marks.end() ? QChar() : it->second;
}

void COutlineBar::setFrameMark(QWidget *frame, QChar mark)
{
    if (!frame)
        return;
    if (mark.isNull())
        m_marks.erase(frame);
    else
        m_marks[frame] = mark;
    // Marks are kept outside the items, so changing one does not make the tree repaint by itself.
    m_tree->viewport()->update();
}

// Returns the first match in tree order. Closed members are asked for their mark only when the
// wanted one is not null, so an unmarked member never matches.
QTreeWidgetItem *COutlineBar::findItemByMark(QChar mark) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (QWidget *frame = getItemFrame(*it); frame && frameMark(frame) == mark)
            return *it;
        if (getItemKind(*it) == ItemClosed && !mark.isNull() && itemMark(*it) == mark)
            return *it;
    }
    return nullptr;
}

// For an open item the mark goes to the bar and to the projects layer; a closed member has no
// frame, so its mark lives in the projects layer alone.
void COutlineBar::setItemMark(QTreeWidgetItem *item, QChar mark)
{
    if (QWidget *frame = getItemFrame(item)) {
        setFrameMark(frame, mark);
        projects().markFrameMember(frame, mark);
    } else if (getItemKind(item) == ItemClosed) {
        QTreeWidgetItem *project = projectItemOf(item);
        projects().markClosedMember(getItemPath(item), project ? getItemFrame(project) : nullptr, mark);
        m_tree->viewport()->update();
    }
}

// Top-level items count as level 1 and are open when depth is greater than that: depth 1 folds all
// of them, depth 2 opens them and folds their children. Items below a folded one keep their state.
void COutlineBar::showLevels(int depth)
{
    std::function<void(QTreeWidgetItem *, int)> apply = [&](QTreeWidgetItem *item, int d) {
        item->setExpanded(d < depth);
        if (d < depth) {
            for (int i = 0; i < item->childCount(); ++i)
                apply(item->child(i), d + 1);
        }
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        apply(topLevelItem(i), 1);
}

// Projects and directories are opened at each level reached, and other items are folded, which
// hides the headings of files.
void COutlineBar::collapseBelowFiles()
{
    std::function<void(QTreeWidgetItem *)> apply = [&](QTreeWidgetItem *item) {
        const int kind = getItemKind(item);
        const bool open = kind == ItemProject || kind == ItemOpenDirectory || kind == ItemClosedDirectory;
        item->setExpanded(open);
        if (open) {
            for (int i = 0; i < item->childCount(); ++i)
                apply(item->child(i));
        }
    };
    m_tree->setUpdatesEnabled(false);
    for (int i = 0; i < topLevelItemCount(); ++i)
        apply(topLevelItem(i));
    m_tree->setUpdatesEnabled(true);
}

// Closes what the item stands for, or the current item when given null. A directory with open
// files closes just those files and keeps its own view, and a second call then closes the view. A
// heading has no frame, so nothing closes for it.
void COutlineBar::closeSelectedItem(QTreeWidgetItem *item)
{
    if (!item)
        item = currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : indexOfTopLevelItem(item);
    auto siblingAt = [&](int i) -> QTreeWidgetItem * {
        if (i < 0)
            return nullptr;
        return parent ? parent->child(i) : topLevelItem(i);
    };
    // closeFrame, when set, replaces the plain widget close.
    auto close = [this](QWidget *frame) {
        if (closeFrame)
            closeFrame(frame);
        else
            frame->close();
    };
    // The item to select afterwards is chosen while the tree is still whole: the next sibling,
    // then the previous one, then the parent.
    QTreeWidgetItem *next = siblingAt(index + 1);
    if (!next)
        next = siblingAt(index - 1);
    if (!next)
        next = parent;
    // The frames are collected before any is closed, because closing removes children from the
    // item being walked.
    std::vector<QWidget *> frames;
    const int kind = getItemKind(item);
    if (kind == ItemOpenDirectory || kind == ItemClosedDirectory) {
        for (int i = 0; i < item->childCount(); ++i) {
            const int k = getItemKind(item->child(i));
            if (k == ItemOpenFile || k == ItemHtml)
                frames.push_back(getItemFrame(item->child(i)));
        }
        if (!frames.empty()) {
            if (QDir(directoryOf(item)).exists())
                QDir::setCurrent(directoryOf(item));
            for (QWidget *f : frames)
                close(f);
            return;
        }
    }
    if (QWidget *frame = getItemFrame(item))
        close(frame);
    m_tree->setFocus(Qt::OtherFocusReason);
    // The neighbour may have gone with the frame.
    bool alive = false;
    // Only compares pointers and never follows next, which may already have been deleted.
    for (QTreeWidgetItemIterator it(m_tree); *it && !alive; ++it)
        alive = *it == next;
    if (alive && next)
        selectItemQuietly(next);
}

// Looks for a text match from the current item on, and past the end if wrapping is allowed. The
// start item itself is not tested. Returns false without a current item, for an empty or invalid
// pattern, and when nothing matches.
bool COutlineBar::searchTree(bool forward, const QString &pattern, bool wrapSilently)
{
    QTreeWidgetItem *start = currentItem();
    if (!start || pattern.isEmpty())
        return false;
    QRegularExpression re(pattern,
                          outlineIgnoreCaseFor(pattern) ? QRegularExpression::CaseInsensitiveOption
                                                        : QRegularExpression::NoPatternOption);
    if (!re.isValid())
        return false;
    // Stepping goes by visible rows, so items below a folded parent are not searched.
    auto step = [&](QTreeWidgetItem *item) { return forward ? itemBelow(item) : itemAbove(item); };
    auto found = [&](QTreeWidgetItem *item, bool moveAlways) {
        selectItemQuietly(item);
        // In the mode where selecting leaves the views alone, a direct hit only selects the
        // heading. A hit after wrapping moves the view in either mode.
        const bool toView = moveAlways || !outlineDoubleClickStays();
        if (isHeadingItem(item) && toView)
            activateItem(item, false);
        return true;
    };
    for (QTreeWidgetItem *it = step(start); it; it = step(it)) {
        if (re.match(it->text(0)).hasMatch())
            return found(it, false);
    }
    if (!wrapSilently) {
        // Mode 2 never wraps and mode 1 asks first; other values wrap without a question, as
        // wrapSilently does.
        const int mode = outlineWrapScan();
        if (mode == 2)
            return false;
        if (mode == 1) {
            const int answer = confirmWrap
                                   ? confirmWrap()
                                   : QMessageBox::question(this,
                                                           QStringLiteral("Zuno"),
                                                           QStringLiteral("先頭または末尾から検索しますか？"),
                                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer != QMessageBox::Yes) {
                selectItemQuietly(start);
                return false;
            }
        }
    }
    QTreeWidgetItem *it = nullptr;
    if (forward) {
        it = topLevelItemCount() ? topLevelItem(0) : nullptr;
    } else {
        // The last visible row is found by walking down from the first.
        for (QTreeWidgetItem *last = topLevelItemCount() ? topLevelItem(0) : nullptr; last; last = itemBelow(last))
            it = last;
    }
    // Runs only as far as the start. With five rows and the start at the third, a forward search
    // tests 4 and 5, then 1 and 2.
    for (; it && it != start; it = step(it)) {
        if (re.match(it->text(0)).hasMatch())
            return found(it, true);
    }
    return false;
}

// Runs one typed character. Digits add to m_count, and ', `, m and z are kept in m_prefix until
// the next character completes them. Any other key is a command of its own, and both fields are
// reset before a command runs.
void COutlineBar::handleKeyChar(char16_t ch)
{
    // A line being typed on the vi command line takes the key.
    if (host().commandLineBusy()) {
        host().passToCommandLine(ch);
        return;
    }
    // The low byte of the character is joined to 0xfe in the upper half: "j" (0x6a) is recorded as
    // 0x00fe006a. Keys passed to the command line above are not recorded here.
    host().recordKey((quint32(0xfe) << 16) | (ch & 0xff));
    QTreeWidgetItem *cur = currentItem();
    if (m_prefix) {
        const char16_t prefix = m_prefix;
        // Cleared before the second character is looked at, so an invalid one cancels the command
        // instead of leaving it waiting.
        m_prefix = 0;
        m_count = 0;
        if (prefix == u'm') {
            // Marks are ASCII letters, digits or a blank, and need an item with a frame or a
            // closed file to sit on.
            const bool valid = (ch < 0x80 && QChar(ch).isLetterOrNumber()) || ch == u' ';
            QWidget *frame = getItemFrame(cur);
            const bool closed = getItemKind(cur) == ItemClosed;
            if (valid && (frame || closed)) {
                // A mark names one item at a time, so the earlier holder loses it first. Doing
                // this after the new mark is set could clear the new one when the item is marked
                // again with the same character.
                if (QTreeWidgetItem *old = findItemByMark(QChar(ch)))
                    setItemMark(old, QChar());
                setItemMark(cur, QChar(ch));
            }
        } else if (prefix == u'z') {
            if (ch >= u'1' && ch <= u'9')
                showLevels(ch - u'0');
            else if (ch == u'f')
                collapseBelowFiles();
        } else if (QTreeWidgetItem *marked = findItemByMark(QChar(ch))) {
            selectItemQuietly(marked);
            // Both ' and ` select the marked item, but only ' activates it as well.
            if (prefix == u'\'')
                activateItem(marked, true);
        }
        return;
    }
    if (ch >= u'0' && ch <= u'9') {
        // "1" then "2" gives 1 * 10 + 2 = 12. A lone 0 leaves the count at zero, which then works
        // as 1.
        m_count = m_count * 10 + (ch - u'0');
        return;
    }
    if (ch == u'\'' || ch == u'`' || ch == u'm' || ch == u'z') {
        m_prefix = ch;
        return;
    }
    const int count = m_count ? m_count : 1;
    // The count is used up by whatever command follows, even one that takes no notice of it.
    m_count = 0;
    // Unlike selectItemQuietly this lets selectionChanged run, so moving with the keys can also
    // switch the view.
    auto select = [this](QTreeWidgetItem *item) {
        if (item) {
            setCurrentItem(item);
            scrollToItem(item);
        }
    };
    auto isFolderLike = [this](QTreeWidgetItem *item) {
        const int k = getItemKind(item);
        return k == ItemProject || k == ItemOpenDirectory || k == ItemClosedDirectory;
    };
    switch (ch) {
    case u'j':
    case u'k':
        for (int i = 0; i < count && cur; ++i) {
            QTreeWidgetItem *next = ch == u'j' ? itemBelow(cur) : itemAbove(cur);
            // A count larger than the rows left stops at the last row reached.
            if (!next)
                break;
            cur = next;
        }
        select(cur);
        break;
    case u'[':
    case u']':
        for (int i = 0; i < count && cur; ++i) {
            QTreeWidgetItem *it = cur;
            // Steps at least once, so a folder that is already selected is left. If no further
            // folder or project is found, the cursor ends on the first or last visible row.
            do {
                QTreeWidgetItem *next = ch == u']' ? itemBelow(it) : itemAbove(it);
                if (!next)
                    break;
                it = next;
            } while (!isFolderLike(it));
            cur = it;
        }
        select(cur);
        break;
    case u'h':
        for (int i = 0; i < count && cur; ++i) {
            // Folding and going to the parent each use up one count: on an expanded item, "2h"
            // folds it and then selects its parent.
            if (cur->isExpanded() && cur->childCount()) {
                cur->setExpanded(false);
            } else if (cur->parent()) {
                cur = cur->parent();
            }
        }
        select(cur);
        break;
    case u' ':
    case u'l':
        for (int i = 0; i < count && cur; ++i) {
            // Each count does one thing: build a missing outline, unfold, or enter the first
            // child. As a built outline is left unfolded, "2l" on a file not yet analysed goes on
            // to its first heading.
            if (getItemKind(cur) == ItemOpenFile && cur->childCount() == 0) {
                refreshHeadings(cur);
            } else if (getItemKind(cur) == ItemClosed) {
                openClosedItem(cur);
                // Returns without selecting, because opening the file may rearrange the tree and
                // cur should not be used after that.
                return;
            } else if (cur->childCount() && !cur->isExpanded()) {
                cur->setExpanded(true);
            } else if (cur->childCount()) {
                cur = cur->child(0);
            }
        }
        select(cur);
        break;
    case u'\n':
    case u'\r':
    case u'o':
        activateItem(cur, true);
        break;
    case u'H':
        while (cur && cur->parent())
            cur = cur->parent();
        select(cur);
        break;
    case u'a':
        // Runs without force, so an outline whose text has not changed is kept as it is.
        refreshHeadings(cur);
        break;
    case u'A':
        clearHeadings();
        break;
    case u'c':
        if (cur)
            cur->setExpanded(false);
        break;
    case u'C':
        setExpandedAll(cur, false);
        break;
    case u'e':
    case u'E':
        if (ch == u'E')
            setExpandedAll(cur, true);
        else if (cur)
            cur->setExpanded(true);
        if (cur)
            scrollToItem(cur);
        break;
    case u'/':
    case u'?':
    case u':':
        // Remembers the item a search starts from, since the selection may change while the line
        // is typed. Ex commands do not need it.
        if (ch != u':')
            m_searchStart = cur;
        host().openCommandLine(ch);
        break;
    case u'P':
    case u'p':
    case u'y':
        if (isHeadingItem(cur))
            headingOperation(cur, ch == u'P' ? HeadingPutBefore : ch == u'p' ? HeadingPutAfter : HeadingYank);
        break;
    case u'x':
        if (isHeadingItem(cur))
            headingOperation(cur, HeadingDelete);
        else
            closeSelectedItem(cur);
        break;
    case u'Z':
        if (cur && !isHeadingItem(cur)) {
            // An open directory: its files first, then its view.
            const bool twice = getItemKind(cur) == ItemOpenDirectory;
            // The frame is noted before closing, as cur may be deleted by the first call. If the
            // directory held no open files, that call closed the view itself, and the lookup by
            // frame tells whether a second one is still due.
            QWidget *frame = getItemFrame(cur);
            closeSelectedItem(cur);
            if (twice && frame && findFrameItem(frame))
                closeSelectedItem(findFrameItem(frame));
        }
        break;
    case u'w':
    case u'W':
        resizeBy(ch == u'w', count);
        break;
    case u'R':
        host().runCommand(ID_OUTLINE_REFRESH);
        break;
    case u'M':
        if (cur) {
            // The menu opens at the lower left corner of the selected row.
            const QRect r = m_tree->visualItemRect(cur);
            showContextMenu(m_tree->viewport()->mapToGlobal(r.bottomLeft()));
        }
        break;
    case u'i': {
        QString text = QStringLiteral("\r\n");
        for (const QString &entry : host().documentHistory())
            text += entry + QStringLiteral("\r\n");
        host().writeOutput(text);
        break;
    }
    case u'!': {
        const int kind = getItemKind(cur);
        if (kind == ItemOpenDirectory || kind == ItemClosedDirectory)
            host().writeOutput(kind == ItemOpenDirectory ? QStringLiteral("DIR opend\n")
                                                         : QStringLiteral("DIR closed\n"));
        break;
    }
    case u'n':
    case u'N':
        if (!lastSearchPattern.isEmpty())
            searchTree(ch == u'n' ? lastSearchForward : !lastSearchForward, lastSearchPattern, false);
        m_tree->setFocus(Qt::OtherFocusReason);
        break;
    case u'q':
    case u'g':
    case u'Q':
    case u'G':
        Q_EMIT viewFocusRequested(getItemFrame(documentItemOf(cur)), ch == u'Q' || ch == u'G');
        break;
    case 0x1b:
        Q_EMIT statusText(QStringLiteral("[%1] (Ctrl + L でコマンド一覧)").arg(QDir::currentPath().left(260)));
        break;
    default:
        break;
    }
}

// ---- Heading ranges ----

bool COutlineBar::getHeadingRange(QTreeWidgetItem *item, int &startLine, int &endLine) const
{
    QTreeWidgetItem *docItem = documentItemOf(item);
    const QWidget *frame = getItemFrame(docItem);
    const CEditEngine *engine = frame ? host().engineOfFrame(frame) : nullptr;
    if (!engine)
        return false;
    const CEngineLines *lines = engineSide<CEngineLines>(engine);
    if (!isHeadingItem(item)) {
        // The end line is exclusive, so any item that is not a heading stands for the whole text:
        // with 100 lines the range is 1 to 101.
        startLine = 1;
        endLine = lines->lineCount() + 1;
        return true;
    }
    // Scope nodes stand for the first item.
    const int index = item->data(0, kScopeRole).toBool() ? 0 : item->data(0, kHeadingIndexRole).toInt();
    // Turns an outline index into the first line of the heading and the line after its last.
    headingLineRange(engineOutline(*engine).items, index, lines->lineCount(), startLine, endLine);
    return true;
}

// Finds the heading's lines and leaves the work on the text to the host. Nothing happens when the
// item belongs to no open text.
void COutlineBar::headingOperation(QTreeWidgetItem *item, int op)
{
    int startLine = 0, endLine = 0;
    if (!item || !getHeadingRange(item, startLine, endLine))
        return;
    QWidget *frame = getItemFrame(documentItemOf(item));
    host().headingRangeOp(frame, op, startLine, endLine);
    if (op == HeadingDelete)
        if (QTreeWidgetItem *docItem = findFrameItem(frame))
            refreshHeadings(docItem);
}

// ---- Search from the command line, size, menu ----

bool COutlineBar::searchByCommandLine(const QString &line, bool addToHistory, bool wrapSilently)
{
    // The first character gives the direction, "/" for down and anything else for up; the rest is
    // the pattern. A line with only that character repeats the last pattern, and fails if there is
    // none.
    if (line.isEmpty())
        return false;
    const bool forward = line[0] == u'/';
    const QString pattern = line.size() == 1 ? lastSearchPattern : line.mid(1);
    if (pattern.isEmpty())
        return false;
    // The direction is stored for every search with a pattern, but the pattern only for those that
    // join the history.
    lastSearchForward = forward;
    if (addToHistory) {
        lastSearchPattern = pattern;
        host().searchPatternChosen(pattern, forward);
    }
    // The search starts from the item selected when the line opened.
    for (QTreeWidgetItemIterator it(m_tree); *it && m_searchStart; ++it) {
        if (*it == m_searchStart) {
            selectItemQuietly(m_searchStart);
            break;
        }
    }
    return searchTree(forward, pattern, wrapSilently);
}

// Each step is 20 pixels, so "3w" adds 60. A floating bar changes its width; a docked one changes
// the dimension its dock area lets vary.
void COutlineBar::resizeBy(bool widen, int steps)
{
    const int delta = (widen ? 20 : -20) * std::max(1, steps);
    if (isFloating()) {
        resize(std::max(1, width() + delta), height());
        return;
    }
    auto *main = qobject_cast<QMainWindow *>(parentWidget());
    if (!main)
        return;
    const Qt::DockWidgetArea area = main->dockWidgetArea(this);
    // Bars docked at the top or bottom span the window's width, so their height is changed
    // instead.
    const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    // A docked bar may take up to 99 percent of the main window. A size of zero or less is
    // dropped: at 50 pixels, "3W" would give -10 and changes nothing.
    const int limit = int(0.99 * (horizontal ? main->height() : main->width()));
    const int size = std::min(limit, (horizontal ? height() : width()) + delta);
    if (size <= 0)
        return;
    main->resizeDocks({this}, {size}, horizontal ? Qt::Vertical : Qt::Horizontal);
}

// A directory item gives its folder, and a pseudo directory gives nothing. Other items, headings
// included, give their document's path.
QString COutlineBar::getItemPath(const QTreeWidgetItem *item) const
{
    if (!item)
        return QString();
    if (const QString dir = directoryOf(item); !dir.isEmpty())
        return dir.startsWith(u'*') ? QString() : dir;
    QTreeWidgetItem *docItem = documentItemOf(const_cast<QTreeWidgetItem *>(item));
    QWidget *frame = getItemFrame(docItem);
    // The host's answer for an open frame comes first; the tooltip is used when the host has none
    // or the item is closed.
    if (frame)
        if (const std::optional<QString> path = host().pathOfFrame(frame))
            return *path;
    return docItem ? docItem->toolTip(0) : QString();
}

void COutlineBar::showContextMenu(const QPoint &globalPos)
{
    if (host().trackUserPopup(11, globalPos))
        return;
    // The bar's own list when the user menu has no outline popup.
    struct SItem {
        int id;
        const char16_t *text;
    } const items[] = {{ID_DOCUMENT_INFO, u"ﾄﾞｷｭﾒﾝﾄﾌﾟﾛﾊﾟﾃｨ(&P)"},
                       {ID_GREP, u"gr&ep"},
                       {ID_OUTLINE_EXPLORER, u"exp&lorer"},
                       {ID_OUTLINE_ANALYSE, u"ｱｳﾄﾗｲﾝ解析(&A)"},
                       {ID_OUTLINE_CLEAR, u"ｱｳﾄﾗｲﾝ解析解除(&U)"},
                       {ID_OUTLINE_COPY, u"解析結果をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&C)"},
                       {ID_OUTLINE_EXPAND_ALL, u"ﾉｰﾄﾞ全展開(&N)"},
                       {ID_OUTLINE_FOLD_NODE, u"ﾉｰﾄ折り畳み(&C)"},
                       {ID_OUTLINE_FOLD_BELOW_FILES, u"ファイル未満のﾉｰﾄﾞ折り畳み(&U)"},
                       {0, nullptr},
                       {ID_COPY_FULL_PATH, u"ﾌﾙﾊﾟｽをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&F)"},
                       {ID_COPY_TITLE, u"ﾀｲﾄﾙをｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰ(&T)"},
                       {ID_OUTLINE_OPEN_IN_NEW_INSTANCE, u"現文書を別の&Zunoで開く"},
                       {0, nullptr},
                       {ID_OUTLINE_REFRESH, u"ﾘﾌﾚｯｼｭ(&R)"},
                       {ID_PROJECT_ADD_CHILDREN, u"子ｱｲﾃﾑをﾌﾟﾛｼﾞｪｸﾄに追加(&K)"},
                       {ID_PROJECT_ADD_ITEM, u"ﾌﾟﾛｼﾞｪｸﾄに追加(&S)"},
                       {ID_PROJECT_REMOVE, u"ﾌﾟﾛｼﾞｪｸﾄから削除(&D)"},
                       {ID_PROJECT_TODO_SCAN_ITEM, u"T&oDoスキャン"},
                       {0, nullptr},
                       {ID_OUTLINE_CLOSE_NODE, u"ﾃﾞｨﾚｸﾄﾘ・ﾌｧｲﾙを閉じる(&Z)"},
                       {ID_OUTLINE_CLOSE, u"閉じる(&X)"}};
    QMenu menu(this);
    for (const SItem &item : items) {
        if (!item.text) {
            menu.addSeparator();
            continue;
        }
        QAction *a = menu.addAction(QString::fromUtf16(item.text));
        // The command id travels with the action, so the chosen entry can be run without comparing
        // texts.
        a->setData(item.id);
        a->setEnabled(isCommandEnabled(item.id));
    }
    // exec returns null when the menu is dismissed without a choice.
    QAction *chosen = menu.exec(globalPos);
    if (chosen)
        host().runCommand(chosen->data().toInt());
}

// Decides from the current item which menu commands can run. Commands not listed here are enabled
// regardless of the item.
bool COutlineBar::isCommandEnabled(int id) const
{
    QTreeWidgetItem *cur = currentItem();
    const int kind = getItemKind(cur);
    const bool dir = kind == ItemOpenDirectory || kind == ItemClosedDirectory;
    switch (id) {
    case ID_DOCUMENT_INFO:
        return kind == ItemProject || kind == ItemOpenFile;
    case ID_OUTLINE_EXPLORER:
    case ID_OUTLINE_CLOSE_NODE:
        // Pseudo directories have an empty path, so they are left out here.
        return dir && !getItemPath(cur).isEmpty();
    case ID_OUTLINE_COPY:
        return kind == ItemOpenFile && cur->childCount() > 0;
    case ID_OUTLINE_OPEN_IN_NEW_INSTANCE:
        return kind == ItemOpenFile && !getItemPath(cur).isEmpty();
    case ID_OUTLINE_REFRESH:
        return cur && (kind == ItemProject || projectItemOf(cur));
    case ID_PROJECT_ADD_CHILDREN:
        return dir;
    case ID_PROJECT_ADD_ITEM: {
        // A pseudo directory stands for no folder on disk and cannot be added to a project.
        if (!cur || directoryOf(cur).startsWith(u'*'))
            return false;
        // Without a frame the kind decides, which rules headings out. With one, a directory view
        // always qualifies and a document needs a path.
        if (!getItemFrame(cur))
            return kind == ItemProject || dir || kind == ItemOpenFile || kind == ItemClosed;
        return kind == ItemOpenDirectory || !getItemPath(cur).isEmpty();
    }
    case ID_PROJECT_REMOVE:
    case ID_PROJECT_TODO_SCAN_ITEM:
        // The item's parent lies in a project.
        return cur && projectItemOf(cur) && !isHeadingItem(cur);
    default:
        return true;
    }
}

QString COutlineBar::fullPathText(QTreeWidgetItem *item) const
{
    QString path = getItemPath(item);
    if (!isHeadingItem(item))
        return path;
    // A heading: the path, a blank and the headings from the outermost, joined by ".".
    QStringList names;
    // Collected from the inside out, hence the prepend: "Bar" below "Foo" in /src/a.c gives
    // "/src/a.c Foo.Bar". Scope nodes count as headings here.
    for (QTreeWidgetItem *it = item; isHeadingItem(it); it = it->parent())
        names.prepend(it->text(0));
    return path + u' ' + names.join(u'.');
}

// ---- The command list ----

const std::vector<COutlineBar::SCommandRow> &COutlineBar::commandList()
{
    // key is what a chosen row feeds back to handleKeyChar, while usage is only shown; a "*"
    // before the usage marks commands that are not plain single strokes in the list's own
    // notation.
    static const std::vector<SCommandRow> rows = {
        {u" ", u"*[Space]", u"子アイテムに移動・展開"},
        {u"/", u"/<pat>Enter", u"下方向文字列検索"},
        {u"?", u"?<pat>Enter", u"上方向文字列検索"},
        {u":", u":<ex-command>", u"ex コマンド"},
        {u"'", u"'<char>", u"マークされたファイルをアクティブに"},
        {u"`", u"`<char>", u"マークされたファイルアイテムを選択"},
        {u"[", u"*[", u"上のディレクトリまたはプロジェクトアイテムにカーソル移動"},
        {u"]", u"*]", u"下のディレクトリまたはプロジェクトアイテムにカーソル移動"},
        {u"a", u"a", u"アウトライン解析"},
        {u"A", u"A", u"アウトライン解析をクリア"},
        {u"c", u"c", u"アイテムを折り畳む"},
        {u"C", u"C", u"アイテム、子アイテムを全て折り畳む"},
        {u"e", u"e", u"アイテムを展開"},
        {u"E", u"E", u"アイテム、子アイテムを全て展開"},
        {u"h", u"*h", u"親アイテムに移動・折り畳み"},
        {u"H", u"H", u"ルートアイテムに移動"},
        {u"i", u"i", u"アクティブドキュメント履歴"},
        {u"j", u"*j", u"カーソル下移動"},
        {u"k", u"*k", u"カーソル上移動"},
        {u"l", u"*l", u"子アイテムに移動・展開"},
        {u"m", u"m<char>", u"ファイルをマーク"},
        {u"M", u"M", u"ポップアップメニュー"},
        {u"n", u"n", u"同方向再検索"},
        {u"N", u"N", u"逆方向再検索"},
        {u"\n", u"Enter", u"未オープンファイルオープン"},
        {u"o", u"o", u"未オープンファイルオープン"},
        {u"q", u"q", u"ビューにフォーカスを移す"},
        {u"Q", u"Q", u"アウトラインバーをクローズし、ビューにフォーカスを移す"},
        {u"R", u"R", u"プロジェクトメンバをリフレッシュ"},
        {u"w", u"*w", u"アウトラインバー表示幅拡大"},
        {u"W", u"*W", u"アウトラインバー表示幅縮小"},
        {u"x", u"x", u"ファイルまたはディレクトリ下の全てのファイルを閉じる"},
        {u"z", u"z<数字>", u"<数字>レベルのアイテム以下を折り畳み"},
        {u"zf", u"zf", u"ファイルアイテム以下を折り畳み"},
        {u"Z", u"Z", u"ディレクトリとディレクトリ下の全てのファイルを閉じる"},
    };
    return rows;
}

void COutlineBar::showCommandList()
{
    // The three lists run in parallel, one entry per command row.
    QStringList keys, usages, descriptions;
    for (const SCommandRow &row : commandList()) {
        keys << QString::fromUtf16(row.key);
        usages << QString::fromUtf16(row.usage);
        descriptions << QString::fromUtf16(row.description);
    }
    QString chosen;
    // pickCommand, when set, takes the place of the dialog and returns the chosen key.
    if (pickCommand) {
        chosen = pickCommand(keys, usages, descriptions);
    } else {
        CCompletionDlg dlg(window());
        dlg.title = QStringLiteral("コマンド一覧");
        dlg.texts = keys;
        dlg.formats = usages;
        dlg.descriptions = descriptions;
        if (dlg.exec() == QDialog::Accepted)
            chosen = dlg.resultText;
    }
    // A row with a trailing blank (the Space row) still names its key.
    if (!keys.contains(chosen) && chosen.endsWith(u' ') && keys.contains(chosen.chopped(1)))
        chosen.chop(1);
    // Text that is not one of the keys is ignored. Only the first character is sent on, so
    // choosing m leaves the mark command waiting for the next typed character.
    if (!chosen.isEmpty() && keys.contains(chosen))
        handleKeyChar(chosen[0].unicode());
}

// ---- Dragging a file onto another item ----

int COutlineBar::dropActionFor(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    // Dropping an item on itself or on its own parent has no meaning and is refused.
    if (!dragged || !target || target == dragged || target == dragged->parent())
        return DropNone;
    const int kind = getItemKind(target);
    // An item without a path, such as an unsaved document, cannot join a project; it can only be
    // compared with an open file.
    if (getItemPath(dragged).isEmpty())
        return kind == ItemOpenFile ? DropCompare : DropNone;
    // Members lie below a folder item of their project, so a project found as grandparent already
    // holds the file. Dropping it there again gives DropNone.
    const QTreeWidgetItem *grandParent = dragged->parent() ? dragged->parent()->parent() : nullptr;
    if ((kind == ItemProject && target != grandParent) || (kind == ItemOpenDirectory && !target->parent()))
        return DropAddToProject;
    return kind == ItemOpenFile ? DropCompare : DropNone;
}

// Only announces the drop; receivers of the signals do the work. Both items need a frame, and the
// target's is passed first.
void COutlineBar::dropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    if (!dragged || !target || target == dragged)
        return;
    QWidget *draggedFrame = getItemFrame(dragged);
    QWidget *targetFrame = getItemFrame(target);
    if (!draggedFrame || !targetFrame)
        return;
    if (getItemKind(target) == ItemProject)
        Q_EMIT addToProjectRequested(targetFrame, draggedFrame);
    else if (getItemKind(target) == ItemOpenFile)
        Q_EMIT compareRequested(targetFrame, draggedFrame);
}

// Takes an item with all its children to its sorted place under newParent, or to the top level
// when that is null. deleteOld removes the old parent if the move emptied it, so callers must not
// use that parent afterwards. Links to frames stay valid, because the item itself is kept and not
// copied.
QTreeWidgetItem *COutlineBar::moveItemTree(QTreeWidgetItem *newParent, QTreeWidgetItem *item, bool deleteOld)
{
    if (!item)
        return nullptr;
    QTreeWidgetItem *oldParent = item->parent();
    const bool selected = currentItem() == item;
    // The tree forgets the expansion of items taken out: it is put back.
    std::vector<std::pair<QTreeWidgetItem *, bool>> expanded;
    // Covers the whole subtree, so headings folded by the user stay folded after the move.
    std::function<void(QTreeWidgetItem *)> save = [&](QTreeWidgetItem *it) {
        expanded.emplace_back(it, it->isExpanded());
        for (int i = 0; i < it->childCount(); ++i)
            save(it->child(i));
    };
    save(item);
    {
        // Taking out the current item makes the tree select another one; the blocker hides this
        // passing change from selectionChanged.
        const QSignalBlocker quiet(m_tree);
        if (!deleteOld && oldParent && oldParent != newParent) {
            // A closed placeholder stays where the item was.
            auto *placeholder = new QTreeWidgetItem({item->text(0)});
            setItemImage(placeholder, OutlineImage::FileClosed);
            // Inserted at the item's index before the item is taken out, so the placeholder ends
            // up in exactly its place.
            oldParent->insertChild(oldParent->indexOfChild(item), placeholder);
        }
        if (oldParent)
            oldParent->removeChild(item);
        else
            takeTopLevelItem(indexOfTopLevelItem(item));
        insertSorted(newParent, item);
    }
    // Done only after the insertion, when the items belong to the tree again and can hold an
    // expansion.
    for (const auto &[it, open] : expanded)
        it->setExpanded(open);
    if (selected)
        selectItemQuietly(item);
    // A parent with a view of its own stays even when it is empty, and a move within the same
    // parent never deletes it.
    if (deleteOld && oldParent && oldParent != newParent && oldParent->childCount() == 0 && !getItemFrame(oldParent))
        delete oldParent;
    return item;
}
