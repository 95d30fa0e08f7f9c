#include "outline/ui/outlinebar.h"

#include "engine/editengine.h"
#include "engine/pathutil.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

COutlineBar *gOutlineBar = nullptr;

constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kHeadingLineRole = Qt::UserRole + 2;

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

CProjectDoc *getDocumentProject(const CZnDoc *doc)
{
    // No frame is filed under a project while projects cannot be opened.
    (void)doc;
    return nullptr;
}

COutlineBar::COutlineBar(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    gOutlineBar = this;
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (QWidget *frame = getItemFrame(item))
            Q_EMIT frameChosen(frame);
    });
}

COutlineBar::~COutlineBar()
{
    if (gOutlineBar == this)
        gOutlineBar = nullptr;
}

QString COutlineBar::directoryOf(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, kFolderRole).toString() : QString();
}

int COutlineBar::getItemKind(const QTreeWidgetItem *item) const
{
    if (!item)
        return ItemNone;
    QWidget *frame = getItemFrame(item);
    if (!directoryOf(item).isEmpty())
        return frame ? ItemOpenDirectory : ItemClosedDirectory;
    const auto kind = m_kinds.find(frame);
    if (kind == m_kinds.end())
        return ItemNone;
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

QTreeWidgetItem *COutlineBar::newDirectoryItem(const QString &dir)
{
    auto *it = new QTreeWidgetItem({dir.startsWith(u'*') ? dir.mid(1) : dir});
    it->setData(0, kFolderRole, dir);
    addTopLevelItem(it);
    sortItems(0, Qt::AscendingOrder);
    it->setExpanded(true);
    return it;
}

QTreeWidgetItem *COutlineBar::findDirectoryItem(const QString &dirIn, bool create)
{
    const QString dir = dirIn.startsWith(u'*') ? dirIn : QDir::cleanPath(dirIn);
    QTreeWidgetItem *closed = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = topLevelItem(i);
        const QString d = directoryOf(it);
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

void COutlineBar::watchFrame(QWidget *frame)
{
    if (m_kinds.count(frame))
        return;
    m_kinds[frame] = KindText;
    connect(frame, &QObject::destroyed, this, [this, frame] {
        removeFrameItem(frame);
        m_kinds.erase(frame);
    });
}

void COutlineBar::bindItemToFrame(QTreeWidgetItem *item, QWidget *frame)
{
    if (!item)
        return;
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
    m_items[frame] = item;
}

void COutlineBar::releaseItem(QWidget *frame)
{
    const auto it = m_items.find(frame);
    if (it == m_items.end())
        return;
    QTreeWidgetItem *item = it->second;
    m_items.erase(it);
    if (m_lastFrame == frame)
        m_lastFrame = nullptr;
    const QString dir = directoryOf(item);
    if (!dir.isEmpty() && item->childCount() > 0) {
        // A closed directory now: it shows its folder again.
        item->setText(0, dir.startsWith(u'*') ? dir.mid(1) : dir);
        item->setToolTip(0, QString());
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    delete item;
    if (parent && parent->childCount() == 0 && !getItemFrame(parent))
        delete parent;
}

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
            if (item->childCount() > 0 || (closed && !getItemFrame(closed))) {
                // Its files stay under the closed directory; the view takes
                // the folder's item or one of its own.
                releaseItem(frame);
                item = nullptr;
            } else {
                item->setData(0, kFolderRole, dir);
            }
        }
        if (!item) {
            item = findDirectoryItem(dir, false);
            if (!item || getItemFrame(item))
                item = newDirectoryItem(dir);
            bindItemToFrame(item, frame);
        }
        m_kinds[frame] = KindDirectory;
        if (item->text(0) != text) {
            item->setText(0, text);
            sortItems(0, Qt::AscendingOrder);
        }
        item->setToolTip(0, path);
        return item;
    }
    QTreeWidgetItem *parent = path.isEmpty() ? nullptr : folderItem(QDir::cleanPath(QFileInfo(path).absolutePath()));
    if (item && item->parent() != parent) {
        // The file moved to another folder (save as): the item follows.
        removeFrameItem(frame);
        item = nullptr;
    }
    if (!item) {
        item = new QTreeWidgetItem({text});
        if (parent) {
            parent->addChild(item);
            parent->sortChildren(0, Qt::AscendingOrder);
        } else {
            addTopLevelItem(item);
        }
        watchFrame(frame);
        m_items[frame] = item;
    } else if (item->text(0) != text) {
        item->setText(0, text);
    }
    m_kinds[frame] = kind;
    item->setToolTip(0, path);
    return item;
}

void COutlineBar::removeFrameItem(QWidget *frame)
{
    releaseItem(frame);
}

QTreeWidgetItem *COutlineBar::findFrameItem(const QWidget *frame) const
{
    const auto it = m_items.find(frame);
    return it == m_items.end() ? nullptr : it->second;
}

QWidget *COutlineBar::getItemFrame(const QTreeWidgetItem *item) const
{
    for (const auto &[frame, it] : m_items)
        if (it == item)
            return const_cast<QWidget *>(frame);
    return nullptr;
}

void COutlineBar::selectItemQuietly(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QSignalBlocker quiet(this);
    setCurrentItem(item);
    scrollToItem(item);
}

void COutlineBar::selectFrameItem(QWidget *frame)
{
    if (frame == m_lastFrame)
        return;
    QTreeWidgetItem *item = findFrameItem(frame);
    if (!item)
        return;
    m_lastFrame = frame;
    const QSignalBlocker quiet(this);
    setCurrentItem(item);
    scrollToItem(item);
}

void COutlineBar::refreshHeadings(QTreeWidgetItem *item)
{
    const QWidget *frame = getItemFrame(item);
    CEditEngine *engine = frame && engineOfFrame ? engineOfFrame(frame) : nullptr;
    if (!engine)
        return;
    SOutlineItemList items;
    engine->buildOutline(items, engine->typeSettings);
    engine->outlineItems = items;
    std::stable_sort(engine->outlineItems.begin(),
                     engine->outlineItems.end(),
                     [](const SOutlineItem &a, const SOutlineItem &b) { return a.line < b.line; });
    for (QTreeWidgetItem *child : item->takeChildren())
        delete child;
    for (const SOutlineItem &o : engine->outlineItems) {
        auto *child = new QTreeWidgetItem(item, {o.text});
        child->setData(0, kHeadingLineRole, o.line);
    }
    item->setExpanded(true);
}

int COutlineBar::headingLine(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kHeadingLineRole).toInt() : 0;
}
