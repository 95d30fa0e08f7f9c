#pragma once
// The window of a text document inside the main frame's MDI area: a narrow
// overview column on the left (hidden until a type or a comparison asks for
// it) and the split panes of the document's views; during a two-pane
// comparison a second column shows the partner document. The caption shows
// the path or title, the modified mark, the code and newline tags and the
// window number.

#include "compare/ui/comparehost.h"
#include "frame/commandtarget.h"
#include "document/docui.h"
#include "document/doctextview.h"
#include "document/zndoc.h"
#include "frame/ui/zmdichildwnd.h"
#include "view/ui/znviewhost.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CEditEngine;
class QSplitter;
class CChildFrame;
class CViewViHost;
class CZnView;
class QMouseEvent;

// One pane of a document: its text view and the vi engine's host over it.
class CViewPane : public QWidget,
                  public CCommandMapTarget,
                  public IDocTextView,
                  public IZnViewFrameHost,
                  public IComparePane {
    Q_OBJECT
public:
    CViewPane(CZnDoc *doc, QWidget *parent = nullptr);
    ~CViewPane() override;
    CZnDoc *document() const override { return m_doc; }
    CZnView *textView() const override { return m_view; }
    QWidget *paneWidget() override { return this; }
    ICompareWindow *compareWindow() const override;
    // Null without an application vi engine.
    CViewViHost *viHost() const { return m_viHost.get(); }
    // The view in the same row of the other column during a two-pane
    // comparison (the text views follow each other while it is set).
    QPointer<CViewPane> linkedView;
    void setLinkedView(CViewPane *other);

    // IDocTextView
    QObject *activePaneOfFrame() const override;
    bool hasPartnerView() const override { return linkedView != nullptr; }
    void alignLinkedViews() override;
    bool isLayoutedMode() const override;
    void rebuildLayoutLines() override;
    void invalidateOverviewImage() override;
    void invalidateOverviewLines(int first, int last) override;
    void rebuildCsvBlocks(bool displayWidth) override;
    int csvBlockCount() override;

    // IZnViewFrameHost: keys of the mode's table run through the main
    // frame's dispatcher; the box-selection mode, the view's messages, the
    // double click's tag jump and the end of a comparison come with the vi
    // engine's host.
    bool runViewCommand(int commandId) override;
    bool boxSelectionMode() const override;
    qint64 viewMessage(EViewMsg message, const SViewParams &params) override;
    int overviewColumnWidth() const override;
    bool doubleClickAction() override;
    void endComparison() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindEngine();
    CChildFrame *frame() const;
    // Repaints the frame's overview column when it is shown.
    void updateOverviewPane();

    QPointer<CZnDoc> m_doc;
    CZnView *m_view = nullptr;
    std::unique_ptr<CViewViHost> m_viHost;
};

// The overview column (the overview image comes with the text view).
class COverviewPane : public QWidget {
    Q_OBJECT
public:
    explicit COverviewPane(QWidget *parent = nullptr);
    // Scrolls the pictured view so that the line at pane height y comes to
    // the middle of the view.
    void scrollToHeight(int y);

Q_SIGNALS:
    // A command of the pane's context menu ("設定(&Y)").
    void commandChosen(int id);

protected:
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    CChildFrame *frame() const;
    // The lines the picture stands for and its scale (lines per pixel row).
    double scale(CZnView *active) const;
    bool m_dragging = false;
};

class CChildFrame : public CZMDIChildWnd, public ICompareWindow {
    Q_OBJECT
Q_SIGNALS:
    void diffMarkChanged(bool on);

public:
    explicit CChildFrame(CZnDoc *doc, QWidget *parent = nullptr);
    ~CChildFrame() override;

    CZnDoc *document() const { return m_doc; }

    // ---- title ----
    // Window number among the frames of the same document (0 when alone);
    // the manager supplies it.
    std::function<int(const CChildFrame *)> windowNumberOf;
    void updateFrameTitle() override;
    // The same once the window has painted what is pending now: the first
    // edit after a save marks the title, and the key's rows go to the
    // screen first.
    void updateFrameTitleAfterPaint();

    // ---- panes ----
    QSplitter *outerSplitter() const { return m_outer; }
    QSplitter *innerSplitter() const { return m_inner; }
    COverviewPane *overviewPane() const { return m_overview; }
    bool overviewShown() const;
    void hideOverviewColumn();
    void showOverviewColumn();
    // A comparison shows the column; it stays while the document compares.
    void showComparisonOverview() override;
    // Shows the column while the document compares with its column shown or
    // its type has the overview image, hides it otherwise.
    void syncOverviewColumn() override;
    void repaintOverview() override;
    // Column 0 back to wibWidth (at least 20): the double click on its bar.
    void resetOverviewWidth();
    int rowCount() const override;
    int columnCount() const override;
    // The view at (row, column); null when there is none.
    CViewPane *viewAt(int row, int column) const override;
    CViewPane *activeView() const;
    QWidget *activePane() const override;
    // Splits into upper and lower, or left and right panes (at most two
    // each); refused during a comparison after asking whether to end it.
    bool splitRow();
    bool splitColumn();
    bool deleteRow(int row) override;
    bool deleteColumn(int column) override;
    // The split commands of a view: with one row (column) split, with two
    // take away the row (column) the view is not in.
    void toggleSplitRows(CViewPane *from);
    void toggleSplitColumns(CViewPane *from);
    // While a split bar is being dragged: ends the drag, keeping the bar
    // where it is (accept) or putting it back; false when no drag runs.
    bool stopTrackingIfActive(bool accept);
    // A row or column whose split bar was dragged to the edge goes (run when
    // a split bar is let go).
    void removeCollapsedPanes();
    // Moves the focus to the next (previous) pane: along the row, then to
    // the following row, wrapping round; nothing with a single pane.
    void activateNextPane(bool previous);
    // Row and column of a pane; false when it is not one of this frame's.
    bool paneCell(const CViewPane *pane, int &row, int &column) const;
    // Another pane got the focus: with two rows the other row is repainted.
    void paneFocused(CViewPane *pane);

    // ---- two-pane comparison layout ----
    QWidget *windowWidget() override { return this; }
    bool isComparing() const override { return m_partner != nullptr; }
    CZnDoc *partnerDocument() const { return m_partner; }
    // Puts the partner's views in a new first column (this document's views
    // move to the second); the partner's column takes diffSplitRatio percent
    // of the width that remains.
    bool openDiffPartnerColumn(CZnDoc *partner, int totalWidth) override;
    void clearDiffLayout() override;
    // Asked before a split during a comparison ("diff 状態では…").
    std::function<EDocAnswer(const QString &)> question;
    // Asked when the frame is about to close; false keeps it open.
    std::function<bool(CChildFrame *)> canClose;

    // The compare mark of the frame's tab while its document is compared
    // (the MDI tab bar shows it).
    bool hasDiffMark() const { return m_diffMark; }
    void setDiffMark(bool on) override;
    // Whether the frame was maximised when its comparison began.
    bool maximizedBeforeCompare = false;
    bool wasMaximizedBeforeCompare() const override { return maximizedBeforeCompare; }
    void setMaximizedBeforeCompare(bool on) override { maximizedBeforeCompare = on; }

    // Ends the comparisons this frame shows (before it closes).
    void endFrameComparisons();
    // Opens the type settings of the named type at a page ("全体イメージ設定").
    std::function<void(const QString &typeName, int pageKey)> openTypeSettingsDialog;

    // ICommandChainSource: the active view, the document, the frame.
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QSplitter *columnAt(int column) const;
    QSplitter *makeColumn(CZnDoc *doc, int rows);
    bool splitAllowed();
    void refreshFocusProxy();
    void setOverviewWidth();

    QPointer<CZnDoc> m_doc;
    QPointer<CZnDoc> m_partner;
    QSplitter *m_outer = nullptr;
    QSplitter *m_inner = nullptr;
    COverviewPane *m_overview = nullptr;
    bool m_comparisonOverviewShown = false;
    bool m_titleSet = false;
    bool m_titleUpdatePending = false;
    bool m_diffMark = false;
};
