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
class CTypeSettings;
class IScriptConsole;

class COutputEditCtrl : public CZnView, public CCommandMapTarget {
    Q_OBJECT
public:
    explicit COutputEditCtrl(QWidget *parent = nullptr);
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
    CEditEngine *engine() const { return m_engine.get(); }
    // The type settings of the pane ("OUTPUT"; null without a manager).
    static CTypeSettings *outputTypeSettings();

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
    std::unique_ptr<CEditEngine> m_engine;
};

class COutputBar : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputBar(QWidget *parent = nullptr);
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
