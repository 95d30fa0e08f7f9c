#pragma once
// CMDITabs: the main frame's tab bar, one tab per child frame of the MDI
// area. Frames are added where MDITabsInsPos says, their titles follow the
// frames' title updates (shortened to MDITabMaxPath), the active frame's tab
// is current, and a click on a tab activates its frame. Each tab knows the
// kind of its document (file, project, directory, output, web address, grep
// result) from its title and path.
//
// This holds the tabs themselves. The context menu, dragging, middle and
// double clicks, several rows and the kind icons come with the rest of the
// tab bar; until then the title keeps its " *" (no icon shows the state).

#include <QString>
#include <QWidget>

#include <vector>

class CZMDIChildWnd;
class QTabBar;

struct STabItem {
    QString title;  // shortened
    QString path;   // "/" separated; empty for untitled documents
    quint8 kind = 0;
    bool compareMark = false;  // set by comparisons (not drawn yet)
    CZMDIChildWnd *frame = nullptr;
};

class CMDITabs : public QWidget {
    Q_OBJECT
public:
    // Kinds of a tab.
    enum : quint8 { KindFile = 0, KindProject = 1, KindDirectory = 2, KindOutput = 3, KindHttp = 4, KindGrep = 9 };

    explicit CMDITabs(QWidget *parent = nullptr);
    ~CMDITabs() override;

    // A new tab for the frame at the MDITabsInsPos place; it becomes current.
    void addTab(CZMDIChildWnd *frame, const QString &title, const QString &path);
    // The frame's tab takes a new title and path (nothing without a tab).
    void setTabTitle(CZMDIChildWnd *frame, const QString &title, const QString &path);
    void removeTab(CZMDIChildWnd *frame);
    // The frame's tab becomes current.
    void selectTabOf(CZMDIChildWnd *frame);

    int count() const { return int(m_items.size()); }
    int currentIndex() const;
    // Null or empty outside the range.
    CZMDIChildWnd *getTabFrame(int index) const;
    QString getTabPath(int index) const;
    const STabItem *item(int index) const;
    // The text the tab shows.
    QString tabText(int index) const;

    // The kind of a tab from its title and path (prjtype names the project
    // extension).
    static quint8 tabKind(const QString &title, const QString &path, const QString &prjtype);
    // A title as the tab stores it: a directory's path shortened as a path,
    // any other title as a title (its " *" kept), to maximum characters.
    static QString shortenTitle(const QString &title, int maximum);

Q_SIGNALS:
    // The user clicked the frame's tab.
    void frameChosen(CZMDIChildWnd *frame);

private:
    int indexOf(const CZMDIChildWnd *frame) const;
    void store(STabItem &item, const QString &title, const QString &path);
    void showItem(int index);

    QTabBar *m_bar = nullptr;
    std::vector<STabItem> m_items;
};

// The tab bar of the main frame, or null.
CMDITabs *getMDITabs();
