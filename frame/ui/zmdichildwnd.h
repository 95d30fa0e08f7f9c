#pragma once
// CZMDIChildWnd: what every child frame of the main frame's MDI area is: a
// widget that routes commands through its active view, its document and
// itself, keeps its caption (window text and list title with the window
// number) and can refuse to close. Text frames and the secondary views'
// frames derive from it. Frames report themselves to the list of frames (the
// outline bar) through IChildFrameList, which the list installs while it
// exists.

#include "frame/commandtarget.h"

#include <QWidget>

// The list that shows every child frame under the folder of its file.
class IChildFrameList {
public:
    // The list is rebuilding itself: frames hold their reports.
    virtual bool isRebuilding() const = 0;
    // Creates or refreshes the frame's entry (kind: COutlineBar's frame kinds).
    virtual void reportFrame(int kind, QWidget *frame, QObject *document, const QString &title,
                             const QString &path) = 0;
    // The frame goes: so does its entry.
    virtual void forgetFrame(QWidget *frame) = 0;

protected:
    ~IChildFrameList() = default;
};

// The list frames report to; null when there is none. The list installs
// itself and takes itself back (only the installed list can).
IChildFrameList *childFrameList();
void setChildFrameList(IChildFrameList *list);
void resetChildFrameList(IChildFrameList *list);

class CZMDIChildWnd : public QWidget, public CCommandMapTarget, public ICommandChainSource {
    Q_OBJECT
public:
    explicit CZMDIChildWnd(QWidget *parent = nullptr);
    ~CZMDIChildWnd() override;

    // Recomputes the caption, the tab text and the list title.
    virtual void updateFrameTitle() {}
    // The pane that takes the keys (the one focused last); null when none.
    virtual QWidget *activePane() const { return nullptr; }
    QString windowText() const { return m_windowText; }
    QString listTitle() const { return m_listTitle; }
    // Set from the first close request until the frame is gone.
    bool isClosing = false;

    // Tells the outline bar the frame's item (kind, document, numbered title,
    // path) when title, numbered title or path changed since the last report;
    // not while a report runs, while the bar rebuilds or while closing.
    void reportToOutlineBar(int kind, QObject *document, const QString &title, const QString &titleN,
                            const QString &path);
    // What the frame's tab shows: the numbered title (the list title until a
    // title update sets it) and the document's path.
    QString tabTitle() const { return m_tabTitle.isEmpty() ? m_listTitle : m_tabTitle; }
    QString tabPath() const { return m_tabPath; }

Q_SIGNALS:
    void titleUpdated(const QString &windowText);

protected:
    QString m_windowText, m_listTitle;
    // What the outline bar was told last.
    QString m_outlineTitle, m_outlineTitleN, m_outlinePath;
    QString m_tabTitle, m_tabPath;
    bool m_inTitleUpdate = false;
};
