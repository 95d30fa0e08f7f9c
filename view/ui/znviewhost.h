#pragma once
// What the program around a text window does for it, as three small
// interfaces the window calls and the application implements (tests fake
// them):
//   IZnViewAppHost     program-wide: the status bar, the command history,
//                      the word-edit tip, the start-up ex command, the caret
//                      blink, the page turn, the output bar's focus (one for
//                      all windows: CZnView::setAppHost),
//   IZnViewPointerHost program-wide: what clicks, links and drops that are
//                      not text lead to (CZnView::setPointerHost),
//   IZnViewFrameHost   one window's place: its commands, messages, overview
//                      column and double click (CZnView::setFrameHost).
// Every call has a default that does nothing (or answers "no"), which is
// what a window without a host does.

#include "frame/viewmessages.h"

#include <QString>
#include <QtGlobal>
#include <QtCore/qnamespace.h>

class CZnView;
class QMimeData;
class QPoint;
struct SLayoutPos;

class IZnViewAppHost {
public:
    // Status-bar text of a view.
    virtual void showStatus(const QString &text) { (void)text; }
    // A command code for the application's command history (the Tab-key
    // block indent and unindent of a selection).
    virtual void recordCommand(quint32 code) { (void)code; }
    // Once caret and pointer have rested: whether a word next to the caret
    // was edited before (the word-edit tip shows).
    virtual bool offerWordTip(CZnView &view)
    {
        (void)view;
        return false;
    }
    // The pending start-up ex command ("-cmd="): taken and run on the view,
    // true; false when none waits.
    virtual bool runPendingExCommand(CZnView &view)
    {
        (void)view;
        return false;
    }
    // A view showed its caret at once: the main frame's blink counter restarts.
    virtual void caretBlinkReset() {}
    // The one-shot page-turn request: true once, when a page down that
    // scrolls a view is to turn the page.
    virtual bool takePageTurnRequest() { return false; }
    // The output bar's edit control has the focus (the half-page commands
    // leave the view alone then).
    virtual bool outputPaneFocused() { return false; }

protected:
    ~IZnViewAppHost() = default;
};

class IZnViewPointerHost {
public:
    // A press: the completion popups close, the view goes to the front of
    // the recently active views.
    virtual void pressed(CZnView *view) { (void)view; }
    // The context menu at a screen point; false when no menu came up.
    virtual bool contextMenu(CZnView *view, const QPoint &globalPos, bool hasSelection)
    {
        (void)view;
        (void)globalPos;
        (void)hasSelection;
        return false;
    }
    // The link at a position: 0 none, 1 wiki link (text: file, tag), 2 URL,
    // 3 shell link.
    virtual int linkAt(CZnView *view, const SLayoutPos &pos, QString &text, QString &tag)
    {
        (void)view;
        (void)pos;
        (void)text;
        (void)tag;
        return 0;
    }
    // Opens a URL (2) or a shell link (3).
    virtual void openLink(CZnView *view, int kind, const QString &text)
    {
        (void)view;
        (void)kind;
        (void)text;
    }
    // Opens (or finds, or makes) the document of a path: its first text
    // view, or null.
    virtual CZnView *openDocument(CZnView *view, const QString &path)
    {
        (void)view;
        (void)path;
        return nullptr;
    }
    // The view shows an output or grep-result document.
    virtual bool isOutputDocument(const CZnView *view)
    {
        (void)view;
        return false;
    }
    // The view and its cursor go onto the jump-back stack.
    virtual void pushJumpBack(CZnView *view) { (void)view; }
    // Files come over a view: whether the right button drives the drag.
    virtual void filesEntering(bool rightButton) { (void)rightButton; }
    // Files dropped on a view go to the main frame's file drop.
    virtual bool dropFiles(CZnView *view, const QMimeData *data)
    {
        (void)view;
        (void)data;
        return false;
    }
    // A dragged tab over and onto a view goes to the main frame.
    virtual Qt::DropAction tabDragOver(CZnView *view, const QMimeData *data, const QPoint &point)
    {
        (void)view;
        (void)data;
        (void)point;
        return Qt::MoveAction;
    }
    virtual bool dropTab(CZnView *view, const QMimeData *data, const QPoint &point)
    {
        (void)view;
        (void)data;
        (void)point;
        return false;
    }

protected:
    ~IZnViewPointerHost() = default;
};

class IZnViewFrameHost {
public:
    // Runs a command id; false when it is not handled there (the view then
    // runs its own cursor and selection commands).
    virtual bool runViewCommand(int commandId)
    {
        (void)commandId;
        return false;
    }
    // Whether the application's box-selection mode is on: selections made
    // by extending from the caret are then boxes.
    virtual bool boxSelectionMode() const { return false; }
    // The view's private messages the view does not answer itself (edits,
    // conversions, the clipboard, the vi engine, the document and frame).
    virtual qint64 viewMessage(EViewMsg message, const SViewParams &params)
    {
        (void)message;
        (void)params;
        return 0;
    }
    // The width of the frame's overview column (0: none).
    virtual int overviewColumnWidth() const { return 0; }
    // What a double click (or F9 without a link) does after placing the
    // cursor: the tag jump; true when it acted.
    virtual bool doubleClickAction() { return false; }
    // Ends the comparison the view takes part in.
    virtual void endComparison() {}

protected:
    ~IZnViewFrameHost() = default;
};
