// Commands of the outline bar's menu that act on the selected item.

#include "outline/ui/outlinecommands.h"

#include "engine/ui/clipboard.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_outline.h"
#include "settings/cmdids_search.h"
#include "settings/cmdids_select.h"
#include "engine/ui/desktopopen.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

COutlineBarCommands::COutlineBarCommands(COutlineBar *bar, IOutlineCommandsHost &hostRef) : m_bar(bar)
{
    IOutlineCommandsHost *host = &hostRef;
    CCommandMap &m = commandMap();
    auto enabledBy = [this](int id) { return [this, id](SCmdUIState &s) { s.enable(m_bar->isCommandEnabled(id)); }; };
    m.on(ID_COPY_FULL_PATH, [this] {
        if (QTreeWidgetItem *item = m_bar->currentItem())
            setClipboardText(m_bar->fullPathText(item));
    });
    m.on(ID_COPY_TITLE, [this] {
        if (QTreeWidgetItem *item = m_bar->currentItem())
            setClipboardText(item->text(0));
    });
    m.on(ID_OUTLINE_EXPLORER, [this] {
        // The folder opens in the desktop's file manager.
        const QString dir = m_bar->getItemPath(m_bar->currentItem());
        if (!dir.isEmpty() && QFileInfo(dir).isDir())
            openWithDesktop(QUrl::fromLocalFile(dir));
    });
    m.onUpdate(ID_OUTLINE_EXPLORER, enabledBy(ID_OUTLINE_EXPLORER));
    m.on(ID_OUTLINE_OPEN_IN_NEW_INSTANCE, [this, host] {
        // The document closes here and its file opens in a new instance.
        host->reopenInNewInstance(m_bar->getItemFrame(m_bar->documentItemOf(m_bar->currentItem())));
    });
    m.onUpdate(ID_OUTLINE_OPEN_IN_NEW_INSTANCE, enabledBy(ID_OUTLINE_OPEN_IN_NEW_INSTANCE));
    m.on(ID_OUTLINE_CLOSE_NODE, [this] { m_bar->handleKeyChar(u'Z'); });
    m.onUpdate(ID_OUTLINE_CLOSE_NODE, enabledBy(ID_OUTLINE_CLOSE_NODE));
    m.onUpdate(ID_OUTLINE_COPY, enabledBy(ID_OUTLINE_COPY));
    m.on(ID_GREP, [this, host] {
        // The grep dialog is preset with the item's folder and, for a file,
        // its name; other items give the current folder.
        const QTreeWidgetItem *item = m_bar->currentItem();
        const QString path = m_bar->getItemPath(item);
        QString folder = QDir::currentPath(), name;
        switch (m_bar->getItemKind(item)) {
        case COutlineBar::ItemOpenDirectory:
        case COutlineBar::ItemClosedDirectory:
            if (QFileInfo(path).isDir())
                folder = path;
            break;
        case COutlineBar::ItemOpenFile:
        case COutlineBar::ItemClosed:
            if (!path.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
                folder = QFileInfo(path).absolutePath();
                name = QFileInfo(path).fileName();
            }
            break;
        default:
            break;
        }
        host->runGrepDialog(folder, name);
    });
    // Copy and find do nothing while the tree has the focus.
    m.on(ID_EDIT_COPY, [] {});
    m.on(ID_FIND, [] {});
}
