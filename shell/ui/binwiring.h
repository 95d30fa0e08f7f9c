#pragma once
// The binary editor's panes inside the application: the environment a pane
// works in (the vi engine's mode, registers and searches, the status bar,
// boxes, the main frame's commands) and the open core's binary documents
// and frames. The panes reach the vi engine through their link
// (shell/ui/viewbridgewiring.h) and register their ex commands themselves
// (views/ui/binviewex.cpp).

#include "views/binviewcore.h"

#include <QPointer>

class CBinView;
class CViEngine;
class CZnApp;
class IViewViLink;

class CBinShellEnv : public IBinViewEnv {
public:
    CBinShellEnv(CBinView *view, CViEngine *vi);

    // IBinViewEnv
    EViMode viMode() const override;
    void setViMode(EViMode mode) override;
    char16_t visualChar() const override;
    void setVisualChar(char16_t c) override;
    QString registerText() override;
    void setRegisterText(const QString &text) override;
    void passToViEngine(char16_t ch, int count = 0) override;
    bool viSearchForward() const override;
    void setViSearchForward(bool f) override;
    QString lastSearchText() const override;
    void setLastSearchText(const QString &t) override;
    void setSearchPattern(const QString &t) override;
    int wrapScan() const override;
    bool askWrap() override;
    void setStatusText(const QString &t) override;
    void message(const QString &t) override;
    void modeChanged() override;
    void showOutlineBar() override;
    bool scrollBeyondEOF() const override;
    int wheelScrollLines() const override;
    void activated() override;
    bool isActiveView() const override;
    QStringList searchHistory() const override;
    void addSearchHistory(const QString &text) override;
    bool trackUserPopup(int popupIndex, int x, int y) override;
    void focusGained() override;
    void edited() override;
    bool runAppCommand(int id) override;
    bool openFile(const QString &path, int how) override;

private:
    // The pane's link to the vi engine (null while the pane is built).
    IViewViLink *link() const;
    QPointer<CBinView> m_view;
    CViEngine *m_vi;
};

// Installs the environment maker of the binary panes.
void installBinaryViewEnv(CZnApp *app);
