#pragma once
// CProjectFrame: the window of a project in the MDI area, holding its
// project view. Closing asks the application whether the project may go
// (its save question); "プロジェクトを閉じる" closes the frame.

#include "frame/ui/zmdichildwnd.h"

#include <functional>

class CProjectDoc;
class CProjectView;

class CProjectFrame : public CZMDIChildWnd {
    Q_OBJECT
public:
    explicit CProjectFrame(CProjectDoc *doc, QWidget *parent = nullptr);
    ~CProjectFrame() override;

    CProjectDoc *document() const { return m_doc; }
    CProjectView *view() const { return m_view; }
    QWidget *activePane() const override;
    void updateFrameTitle() override;
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;

    // Window number among the frames of the document (0 when alone).
    std::function<int(const CProjectFrame *)> windowNumberOf;
    // False keeps the frame open (the save question was cancelled).
    std::function<bool(CProjectFrame *)> queryClose;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    CProjectDoc *m_doc;
    CProjectView *m_view = nullptr;
};
