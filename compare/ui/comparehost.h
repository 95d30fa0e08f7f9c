#pragma once
// What the comparison and the generation-backup commands need of the text
// windows and of the application, in three small parts:
//
//   IComparePane     a text pane: its view and document, its widget (the
//                    focus, the dialogs' parent) and the window holding it;
//                    the panes of the text windows implement it.
//   ICompareWindow   a text document's window: its split panes, the
//                    partner column of a two-pane comparison, the overview
//                    column and the compare mark of its tab; the text
//                    windows implement it.
//   ICompareHost     the application: the documents' windows, opening and
//                    making documents, the pane of an ex command, the last
//                    drop, the previous document and the output. It is
//                    implemented once and installed with installComparison().
//
// The comparison finds a pane's partner through the text view it is linked
// with: the partner is the pane among that view's parents.

#include <QString>
#include <QStringList>

#include <vector>

class CZnDoc;
class CZnView;
class ICompareWindow;
class IViHost;
class QWidget;

class IComparePane {
public:
    virtual CZnView *textView() const = 0;
    virtual CZnDoc *document() const = 0;
    // The pane's widget: it takes the focus, parents the dialogs and its
    // life is the pane's.
    virtual QWidget *paneWidget() = 0;
    // The window that holds the pane; null when it stands in none.
    virtual ICompareWindow *compareWindow() const = 0;

protected:
    ~IComparePane() = default;
};

class ICompareWindow {
public:
    // The window's widget; its parent is the MDI sub-window.
    virtual QWidget *windowWidget() = 0;
    // The split panes, row by row; viewAt is null where there is none.
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual IComparePane *viewAt(int row, int column) const = 0;
    virtual bool deleteRow(int row) = 0;
    virtual bool deleteColumn(int column) = 0;
    // The two-pane layout: the partner's views in a new first column.
    virtual bool isComparing() const = 0;
    virtual bool openDiffPartnerColumn(CZnDoc *partner, int totalWidth) = 0;
    virtual void clearDiffLayout() = 0;
    // The overview column: shown for the comparison, shown or hidden as the
    // document's type wants after it, repainted.
    virtual void showComparisonOverview() = 0;
    virtual void syncOverviewColumn() = 0;
    virtual void repaintOverview() = 0;
    // The compare mark of the window's tab.
    virtual void setDiffMark(bool on) = 0;
    // Whether the window was maximised when its comparison began (it is
    // maximised again when the comparison ends).
    virtual bool wasMaximizedBeforeCompare() const = 0;
    virtual void setMaximizedBeforeCompare(bool on) = 0;

protected:
    ~ICompareWindow() = default;
};

class ICompareHost {
public:
    // The windows of an open document, the first one first.
    virtual std::vector<ICompareWindow *> windowsOf(CZnDoc *doc) const = 0;
    // A new window for the document; null when none could be made.
    virtual ICompareWindow *newWindowOf(CZnDoc *doc) = 0;
    // Brings the document's first window to the front.
    virtual void activateDocument(CZnDoc *doc) = 0;
    // The open document of that path; null when there is none.
    virtual CZnDoc *findOpenDocument(const QString &path) const = 0;
    // Opens a file in a window of its own; null when it could not be opened.
    virtual CZnDoc *openDocument(const QString &path) = 0;
    // A new document without a file holding text, of the file type that
    // goes with the extension; null when none could be made.
    virtual CZnDoc *newTemporaryDocument(const QString &title, const QString &text, const QString &extension) = 0;
    // The pane of the text window whose vi host runs an ex command. False
    // when the host is no text window's (or there is no main window); pane
    // is null when its view stands in no pane.
    virtual bool textWindowPane(IViHost *view, IComparePane *&pane) const = 0;
    // The path of the document active before the current one; empty when
    // there is none.
    virtual QString previousDocumentPath() const = 0;
    // The files of the last drop on the main window, in the drop's order.
    virtual QStringList lastDroppedFiles() const = 0;
    // The columns of the output bar's pane (at least 1); 0 without a bar.
    virtual int outputBarColumns() const = 0;
    // One undo group for a listing written to the output view.
    virtual void beginOutputBlock() = 0;
    virtual void endOutputBlock() = 0;

protected:
    ~ICompareHost() = default;
};

// The application's part, installed once before the first window opens
// (null: the comparison refuses what needs it). It outlives every window.
void installComparison(ICompareHost *host);
ICompareHost *compareHost();
