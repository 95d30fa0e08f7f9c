#pragma once
// What the secondary views (the directory, binary and HTML views) need of
// the application around them, in three small parts that the application
// implements and hands over once with installSecondaryViews():
//
//   IViewsFrame      the main frame: the status bar, its commands, key
//                    table and menus, the child frames, the outline bar's
//                    dock, the output and the vi engine's frame side.
//   IViewsApp        the application's state: the vi engine, the recently
//                    active views, the alternate file, the command and
//                    search histories, the tool macros.
//   IViewsDocuments  the open documents: a file or folder opened for a
//                    view, two files compared, files added to a project.
//
// The views' environments (dirwiring.h, binwiring.h, htmlwiring.h) and
// their link to the vi engine (viewbridgewiring.h) are built on these and
// nothing else of the application.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <vector>

class CViEngine;
class CZMDIChildWnd;
class IViBridgeFrame;
class QKeyEvent;
class QObject;
class QWidget;

class IViewsFrame {
public:
    virtual void setStatusText(const QString &text) = 0;
    // An application command; false when nothing ran it. fromKey: the key
    // table ran it.
    virtual bool runCommand(int id, bool fromKey = false) = 0;
    // Runs the command the main frame's key table binds to the key, as a
    // key does; false when it binds none.
    virtual bool runKeyEvent(const QKeyEvent *e) = 0;
    // The user menu's popup at a screen position; false when it has none.
    virtual bool trackUserPopup(int popupIndex, const QPoint &globalPos) = 0;
    // The global settings dialog at a page.
    virtual void openSettings(int page) = 0;
    // Brings a child frame to the front; false when there is no main frame
    // to do it.
    virtual bool activateFrame(QWidget *frame) = 0;
    // The tab of a child frame is selected.
    virtual void selectTabOf(CZMDIChildWnd *frame) = 0;
    // The outline bar's dock shows and takes the focus.
    virtual void focusOutlineBar() = 0;
    // Shift+Esc: the output.
    virtual void showOutput() = 0;
    // What the main frame does for a secondary view's vi engine.
    virtual IViBridgeFrame &viSide() = 0;

protected:
    ~IViewsFrame() = default;
};

class IViewsApp {
public:
    // The program's vi engine; null without one.
    virtual CViEngine *viEngine() const = 0;
    // The list of recently active views, newest first.
    virtual void viewToFront(QWidget *view) = 0;
    virtual void viewGone(QWidget *view) = 0;
    virtual std::vector<QWidget *> recentViews() const = 0;
    // The file the alternate-file command returns to.
    virtual void updateAlternateFile(const QString &title, const QString &path, QObject *frame) = 0;
    // Whether the outline bar activated the view just now (the flag drops).
    virtual bool takeActivatedFromOutlineBar() = 0;
    // A code for the command history.
    virtual void recordCommand(quint32 code) = 0;
    // The program-wide search history.
    virtual QStringList searchHistory() const = 0;
    virtual void addSearchHistory(const QString &text) = 0;
    // The macros of an external-tool command line expanded with path as the
    // current file; false (and a message, possibly empty) when that fails.
    virtual bool expandMacros(QString &out, const QString &text, const QString &path, QString &message) = 0;

protected:
    ~IViewsApp() = default;
};

class IViewsDocuments {
public:
    // Opens a file: how 0 by its contents, 1 in the binary editor, 2 as
    // text; false when nothing opened.
    virtual bool openFile(const QString &path, int how) = 0;
    // A directory in a view of its own.
    virtual bool openDirectoryView(const QString &path) = 0;
    // Both files are open: the first text view of a's document compares
    // itself with b's document.
    virtual bool compareDocuments(const QString &a, const QString &b) = 0;
    // Files added to an open project the user picks (the owner's window for
    // the question); false when there is no project to add them to.
    virtual bool addFilesToProject(const QStringList &paths, QWidget *owner) = 0;

protected:
    ~IViewsDocuments() = default;
};

// The application's three parts; they outlive every view.
struct SViewsHost {
    IViewsFrame *frame = nullptr;
    IViewsApp *app = nullptr;
    IViewsDocuments *documents = nullptr;
};

// Installs the environments of the directory, binary and HTML views and
// their links to the vi engine over the host (every part set).
void installSecondaryViews(const SViewsHost &host);
