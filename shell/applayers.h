#pragma once
// The layers that fill the application in: the script layer, the tab bar's
// transfer of tabs between instances, the completion popups and the
// application's own dialogs. The application holds one of each (not owned);
// without one it answers with the interface's defaults (those that show a
// window are defined in shell/ui).

#include <QString>
#include <QStringList>

#include <optional>

class CScriptRun;
class IScriptConsole;
class QWidget;
struct SCrashDialogValues;

// What the script layer offers the application. Without it there is no
// script pane and no console.
class IAppScriptLayer {
public:
    virtual ~IAppScriptLayer() = default;
    // Shows the top script's state in the script pane.
    virtual void updateScriptStatusPane() {}
    // The console of a running script (null: none).
    virtual IScriptConsole *scriptConsoleOf(CScriptRun *run)
    {
        (void)run;
        return nullptr;
    }
};

// Messages from other instances' main frames to the tab bar. Without a tab
// bar they are dropped.
class IAppTabTransfer {
public:
    virtual ~IAppTabTransfer() = default;
    // The instance (its process number) that took a tab dragged from here.
    virtual void setDropSource(qint64 process) { (void)process; }
    // A tab of this instance was opened by another one: close it.
    virtual void closeDraggedTab(int tab) { (void)tab; }
};

// The completion popup and the argument list as the completion layer
// offers them; without it there is no popup to prepare or close, and the
// argument list closes itself.
class IAppCompletionPopups {
public:
    virtual ~IAppCompletionPopups() = default;
    virtual bool prepareCompletionPopup(QWidget *owner)
    {
        (void)owner;
        return false;
    }
    virtual bool closeCompletionPopup() { return false; }
    // True when an argument list was open and closed.
    virtual bool closeArgListWnd();
};

// The application's own dialogs and message boxes; the defaults show them,
// tests answer instead.
class IAppDialogs {
public:
    virtual ~IAppDialogs() = default;
    // The delete dialog over a list's entries: the remaining entries, or none
    // for Cancel.
    virtual std::optional<QStringList> deleteDialog(const QStringList &entries, QWidget *parent);
    // A session file's failure.
    virtual void sessionMessage(const QString &text, QWidget *parent);
    // The crash dialog: true when the report is to be sent (values as the
    // user left them).
    virtual bool crashDialog(SCrashDialogValues &values, QWidget *parent);
    virtual void crashMessage(const QString &text);
};
