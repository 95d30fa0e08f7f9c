#pragma once
// What the application does for the mouse and for drops in text views:
// closing popups on a press, the box mode, the context menu (the user
// menu's popups, else the built-in one), links, and files dropped on a view.
// The main window's part comes through IViewPointerFrame, the rest through
// IViewPointerApp; the application implements both and installs them once.

#include <QList>
#include <QString>

class CZnDoc;
class CZnView;
class QAction;
class QMimeData;
class QPoint;
class QWidget;

class IViewPointerFrame {
public:
    // An MDI child of the main window becomes the active one.
    virtual void activateWindow(QWidget *subWindow) = 0;
    // The user menu's popup (1 plain, 2 with a selection) at a screen
    // point; false when it has none.
    virtual bool trackUserPopup(int popupIndex, const QPoint &globalPos) = 0;
    // The actions enabled and checked as their commands' update rules say.
    virtual void updateCommandActions(const QList<QAction *> &actions) = 0;
    virtual void runCommand(int id) = 0;
    // Files dragged in with the right button (the drop then asks how).
    virtual void setFileDropRightButton(bool rightButton) = 0;
    virtual bool dropFiles(const QMimeData *data, CZnView *view) = 0;
    virtual bool dropTab(const QMimeData *data) = 0;

protected:
    ~IViewPointerFrame() = default;
};

class IViewPointerApp {
public:
    // The main window; null while there is none.
    virtual IViewPointerFrame *frame() = 0;
    // The completion popups of the view's window close.
    virtual void closeCompletionPopups(CZnView *view) = 0;
    // The view goes to the head of the recently active views.
    virtual void moveViewToFront(CZnView *view) = 0;
    // The view shows an output or grep-result document.
    virtual bool isOutputDocument(const CZnView *view) = 0;
    // The view's caret recorded for the jump back.
    virtual void pushJumpPosition(CZnView *view) = 0;
    // Whether documents can be opened (the document layer is there).
    virtual bool canOpenDocuments() = 0;
    // The application's open of a path; the text view of the window it
    // shows, or null.
    virtual CZnView *openDocumentFile(const QString &path) = 0;
    // A new document of the path (a template for its extension may fill
    // it), or null; its first text view.
    virtual CZnDoc *newDocument(const QString &path) = 0;
    virtual CZnView *firstTextView(CZnDoc *doc) = 0;

protected:
    ~IViewPointerApp() = default;
};

// The text views' pointer host over the application's side (null: the
// views' defaults).
void installViewMouseHooks(IViewPointerApp *app);
