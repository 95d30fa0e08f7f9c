#pragma once
// The docked output bar and its read-only text pane. The pane has an engine
// of its own over the "OUTPUT" type settings, shown by a view core that is
// no text view and painted by the text view's painter. Text enters only by
// COutputBar::appendText, paste and the script console's echo; typed
// characters go to a waiting script or, for ':', to the ex command line.

#include "frame/commandtarget.h"
#include "view/ui/znview.h"

#include <QDockWidget>

#include <functional>
#include <memory>

class CEditEngine;
class CEngineOwner;
class CEngineLines;
class CTypeSettings;
class ICommandLineInput;
class IScriptConsole;
class QKeyEvent;

// What the output pane needs of the program around it: the key interpreter
// of the ex command line, the waiting script, its type settings and the
// main window's key table and commands.
class IOutputPaneHost {
public:
    virtual ~IOutputPaneHost() = default;
    // The key interpreter behind the ex command line (null: none).
    virtual ICommandLineInput *commandLine() = 0;
    // The application's first running script, or null.
    virtual IScriptConsole *firstScriptConsole() = 0;
    // The type settings of the pane ("OUTPUT"; null without a manager).
    virtual CTypeSettings *outputTypeSettings() = 0;
    // The pane took (lost) the keyboard focus.
    virtual void setOutputPaneFocused(bool focused) = 0;
    // The mode panes of the status bar, after a key went to the command line.
    virtual void updateModePanes() = 0;
    // The main window's key table: running the command of a key as a key
    // does (true when the key has one, whether or not it ran); running a
    // command (as a key does when fromKey) and its menu state.
    virtual bool runKeyEvent(const QKeyEvent *event) = 0;
    virtual void runCommand(int id, bool fromKey) = 0;
    virtual void updateCommandUI(int id, SCmdUIState &state) = 0;
    // The active view (Escape gives it the focus back) and the parent of
    // the pane's context menu (null: the pane).
    virtual QWidget *activeView() = 0;
    virtual QWidget *menuParent() = 0;
};

class COutputEditCtrl : public CZnView, public CCommandMapTarget {
    Q_OBJECT
public:
    // host: not owned, outlives the pane.
    COutputEditCtrl(IOutputPaneHost &host, QWidget *parent = nullptr);
    ~COutputEditCtrl() override;

    // Inserts at the end; the caret follows to the new end, in view.
    void appendAtEnd(const QString &text);
    // Inserts at the caret; the caret follows.
    void insertAtCursor(const QString &text);
    // The whole text, line ends as stored.
    QString getText() const;
    // A new empty engine (the main frame empties the pane this way when it
    // goes to the tray); dropEngine frees the engine.
    void resetText();
    void dropEngine();
    bool hasSelection() const;
    CEditEngine *engine() const;
    // The lines of the pane's engine (null like engine()).
    const CEngineLines *engineLines() const;
    // The type settings of the pane ("OUTPUT"; null without a manager).
    CTypeSettings *outputTypeSettings() const;
    IOutputPaneHost &host() const { return m_host; }

    // IViewCoreHost
    bool isOutputPane() const override { return true; }

    // The script that owns the console, or null (the application's first
    // running script; tests set their own).
    std::function<IScriptConsole *()> scriptConsole;
    // Handles the pane's key before the key table: the console keys, the
    // vi command line's keys. True when consumed.
    bool preTranslateKey(int key, Qt::KeyboardModifiers mods, const QString &text);

Q_SIGNALS:
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void afterChange();
    IOutputPaneHost &m_host;
    std::unique_ptr<CEngineOwner> m_engine;
};

class COutputBar : public QDockWidget {
    Q_OBJECT
public:
    // host: not owned, outlives the bar.
    COutputBar(IOutputPaneHost &host, QWidget *parent = nullptr);
    COutputEditCtrl *pane() const { return m_pane; }

    // Shows the bar when hidden and appends to the pane (nothing for "").
    void appendText(const QString &text);
    // Empties the pane: marks of its engine go, caret to (1, 0).
    void clear();
    void reloadSettings();
    void reloadColors();
    // Half-width columns a listing may use in the pane.
    int getColumnCount() const;
    // (width - scroll-bar width) / 6, rounded down to even, minus 1.
    static int columnCountFor(int paneWidth, int scrollBarWidth);

    // The tag jump of a layout line of the pane (the search layer); the
    // callback gives the logical line that holds a layout line.
    std::function<void(COutputEditCtrl *pane, int layoutLine, const std::function<QString(int)> &lineText)> tagJump;
    void tagJumpAtCursor();
    // Copies the whole text into a new document (the document layer).
    std::function<void(const QString &text)> copyToNewDocument;
    // Paste into the pane (or to a waiting script).
    void paste();

private:
    void buildCommandMap();
    COutputEditCtrl *m_pane = nullptr;
    QColor m_textColor;
};
