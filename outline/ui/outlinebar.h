#pragma once
// COutlineBar: the tree at the side of the main frame that lists the open
// child frames under the folders of their files. Frames report themselves
// through updateFrameItem whenever their title changes and removeFrameItem
// when they go; a view gaining the focus selects its frame's item.
//
// This holds the window list only: frame items under folder items. Headings,
// projects, closed files and the bar's own commands come with the rest of
// the outline bar.

#include <QTreeWidget>

#include <map>

class COutlineBar : public QTreeWidget {
    Q_OBJECT
public:
    // Item kinds of updateFrameItem.
    enum EFrameKind {
        KindText = 0,
        KindStartPage = 1,
        KindBinary = 2,
        KindProject = 3,
        KindHtml = 4,
        KindDirectory = 5
    };

    explicit COutlineBar(QWidget *parent = nullptr);
    ~COutlineBar() override;

    // Creates or refreshes the frame's item: its text is the title without a
    // trailing " *"; with a path it lies under the item of the path's folder
    // (created when missing), else at the top level. Nothing for a closing
    // frame (null returned).
    QTreeWidgetItem *updateFrameItem(int kind, QWidget *frame, QObject *document, const QString &title,
                                     const QString &path);
    // The frame goes: its item goes, and its folder item when that is left
    // empty.
    void removeFrameItem(QWidget *frame);
    QTreeWidgetItem *findFrameItem(const QWidget *frame) const;
    // The frame bound to an item; null for folder items.
    QWidget *getItemFrame(const QTreeWidgetItem *item) const;
    // Selects the frame's item without reacting to the selection (nothing
    // when it is the last frame selected).
    void selectFrameItem(QWidget *frame);
    // Set while the bar rebuilds its items: frames skip their updates.
    bool busy = false;

Q_SIGNALS:
    // The user chose a frame's item (Enter or a double click).
    void frameChosen(QWidget *frame);

private:
    QTreeWidgetItem *folderItem(const QString &folder);
    std::map<const QWidget *, QTreeWidgetItem *> m_items;
    const QWidget *m_lastFrame = nullptr;
};

// The outline bar of the main frame, or null.
COutlineBar *getOutlineBar();
// The outline bar exists and has its window.
bool isOutlineBarAlive();
