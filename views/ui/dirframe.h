#pragma once
// CDirFrame: the window of a directory view in the MDI area: two CDirView
// panes side by side, in equal halves after every resize.

#include "frame/ui/zmdichildwnd.h"

#include <QPointer>

#include <functional>

class CDirDoc;
class CDirView;
class QSplitter;

class CDirFrame : public CZMDIChildWnd {
    Q_OBJECT
public:
    explicit CDirFrame(CDirDoc *doc, QWidget *parent = nullptr);
    ~CDirFrame() override;

    CDirDoc *document() const { return m_doc; }
    CDirView *view(int column) const { return column == 0 ? m_left : m_right; }
    // The pane with the focus last (the left one at first).
    CDirView *activeView() const;
    QWidget *activePane() const override;
    // Fills both panes.
    void initialUpdate();

    void updateFrameTitle() override;
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;

    // Window number among the frames of the document (0 when alone).
    std::function<int(const CDirFrame *)> windowNumberOf;
    // Set from the constructor until both panes exist.
    bool creating = true;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<CDirDoc> m_doc;
    QSplitter *m_split = nullptr;
    CDirView *m_left = nullptr, *m_right = nullptr;
    QPointer<CDirView> m_active;
};
