#pragma once
// The start page: a read-only window with the information text the web
// services' host publishes ("/zuno/info.txt", UTF-16LE, at most 4096 bytes).
// It opens once the information check proved that the host answers: at
// start-up (unless a file is named or -nosp is given) and by the start-page
// command, which activates the page when it is open already. Typing ':'
// opens the ex command line; other characters do nothing.

#include "edit/vihost.h"
#include "frame/ui/zmdichildwnd.h"

#include <QPointer>
#include <QWidget>

class CViEngine;
class NoFocusEdit;
class QKeyEvent;

// What the start page needs of the application: the vi engine and the main
// window's key table, status line, command line, mode panes and tab bar.
// It outlives every start page.
class IStartPageHost {
public:
    // The vi engine; null when there is none.
    virtual CViEngine *startPageVi() const = 0;
    // The main window's key table runs the key's command; false when it ran
    // none.
    virtual bool runKeyTable(QKeyEvent *e) = 0;
    virtual void showStatusText(const QString &text) = 0;
    // The open command line's text with the caret at its end.
    virtual void showCommandLineText(const QString &text) = 0;
    // The main window shows the engine's mode again (its key table, the mode
    // panes).
    virtual void showViMode() = 0;
    virtual void runFrameCommand(int id) = 0;
    // The frame's tab becomes the selected one.
    virtual void selectTabOf(CZMDIChildWnd *frame) = 0;

protected:
    ~IStartPageHost() = default;
};

class StartPageDoc : public QObject {
    Q_OBJECT
public:
    explicit StartPageDoc(QObject *parent = nullptr) : QObject(parent) {}
    QString title() const { return QStringLiteral("StartPage"); }
};

class StartPageView : public QWidget, public IViHost {
    Q_OBJECT
public:
    StartPageView(StartPageDoc *doc, IStartPageHost &host, QWidget *parent = nullptr);
    ~StartPageView() override;

    StartPageDoc *document() const { return m_doc; }
    NoFocusEdit *edit() const { return m_edit; }
    // Builds the edit control and fetches the text.
    void onInitialUpdate();
    // The exchange for the information text.
    void fetchInfo();

    // IViHost
    CViewCore *viewCore() override { return nullptr; }
    CViewCursor *viCursor() override { return nullptr; }
    bool isEditable() const override { return false; }
    QString documentTitle() const override { return QStringLiteral("StartPage"); }
    void showStatus(const QString &text) override;
    void showCommandLine(const QString &text) override;
    void modeChanged(EViMode mode) override;
    void runCommand(int id) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QPointer<StartPageDoc> m_doc;
    IStartPageHost &m_host;
    NoFocusEdit *m_edit = nullptr;
};

class StartPageChildFrame : public CZMDIChildWnd {
    Q_OBJECT
public:
    StartPageChildFrame(StartPageDoc *doc, IStartPageHost &host, QWidget *parent = nullptr);
    StartPageView *view() const { return m_view; }
    StartPageDoc *document() const { return m_doc; }
    QWidget *activePane() const override;
    void updateFrameTitle() override;
    void appendCommandTargets(std::vector<ICommandTarget *> &chain) override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QPointer<StartPageDoc> m_doc;
    StartPageView *m_view = nullptr;
};
