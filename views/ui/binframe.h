#pragma once
// CBinChildFrame: the window of a binary document in the MDI area: the
// overview column (CBinOutline, width wibWidth) beside up to 2 x 2 panes of
// CBinView. The caption is the title (or the path) with the code's suffix
// and the window number.

#include "frame/ui/zmdichildwnd.h"

#include <QPointer>

#include <functional>

class CBinDoc;
class CBinOutline;
class CBinView;
class QSplitter;

class CBinChildFrame : public CZMDIChildWnd {
    Q_OBJECT
public:
    explicit CBinChildFrame(CBinDoc *doc, QWidget *parent = nullptr);
    ~CBinChildFrame() override;

    CBinDoc *document() const { return m_doc; }
    CBinOutline *outlinePane() const { return m_outline; }
    // The pane with the focus last (pane 0,0 at first).
    CBinView *activeView() const;
    QWidget *activePane() const override;
    // Pane (0,0).
    CBinView *firstView() const;
    CBinView *viewAt(int row, int column) const;
    int rowCount() const;
    int columnCount() const;
    // With one row (column): split; with two: the other row (column) goes.
    void toggleSplitRows();
    void toggleSplitColumns();

    // Window number among the frames of the document (0 when alone).
    std::function<int(const CBinChildFrame *)> windowNumberOf;
    // Asked when the frame is about to close; false keeps it open.
    std::function<bool(CBinChildFrame *)> canClose;
    // Every new pane (the application wires its status and vi engine).
    std::function<void(CBinView *)> paneCreated;
    // The document's commands (save, reload), filled by the application.
    CCommandMapTarget documentTarget;

    void updateFrameTitle() override;
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    CBinView *makeView(const CBinView *likeThis);
    QSplitter *rowAt(int row) const;

    QPointer<CBinDoc> m_doc;
    QSplitter *m_outer = nullptr;
    QSplitter *m_rows = nullptr;
    CBinOutline *m_outline = nullptr;
    QPointer<CBinView> m_active;
};

// The caption of a binary frame (path or title, code suffix, window number).
QString binFrameCaption(const QString &path, const QString &title, bool modified, int code, int windowNumber,
                        bool fullPath, bool charCode);
