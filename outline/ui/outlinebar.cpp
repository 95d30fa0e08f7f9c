#include "outline/ui/outlinebar.h"

#include <QDir>
#include <QFileInfo>

namespace {

COutlineBar *gOutlineBar = nullptr;

constexpr int kFolderRole = Qt::UserRole + 1;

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

QTreeWidgetItem *COutlineBar::folderItem(const QString &folder)
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *it = topLevelItem(i);
        if (it->data(0, kFolderRole).toBool() && it->text(0) == folder)
            return it;
    }
    auto *it = new QTreeWidgetItem({folder});
    it->setData(0, kFolderRole, true);
    addTopLevelItem(it);
    sortItems(0, Qt::AscendingOrder);
    it->setExpanded(true);
    return it;
}

QTreeWidgetItem *COutlineBar::updateFrameItem(int kind, QWidget *frame, QObject *document, const QString &title,
                                              const QString &path)
{
    (void)kind, (void)document;
    if (!frame)
        return nullptr;
    QTreeWidgetItem *item = findFrameItem(frame);
    const QString text = stripModifiedMark(title);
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
        m_items[frame] = item;
        connect(frame, &QObject::destroyed, this, [this, frame] { removeFrameItem(frame); });
    } else if (item->text(0) != text) {
        item->setText(0, text);
    }
    item->setToolTip(0, path);
    return item;
}

void COutlineBar::removeFrameItem(QWidget *frame)
{
    const auto it = m_items.find(frame);
    if (it == m_items.end())
        return;
    QTreeWidgetItem *item = it->second;
    m_items.erase(it);
    if (m_lastFrame == frame)
        m_lastFrame = nullptr;
    QTreeWidgetItem *parent = item->parent();
    delete item;
    if (parent && parent->childCount() == 0)
        delete parent;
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
