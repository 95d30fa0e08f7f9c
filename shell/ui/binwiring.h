#pragma once
// The binary editor's panes inside the application: what a pane's
// environment needs of the application (the status bar, the outline bar,
// the search history, menus, the main frame's commands) and the open core's binary documents
// and frames. The panes reach the vi engine through their link
// (shell/ui/viewbridgewiring.h) and register their ex commands themselves
// (views/ui/binviewex.cpp).

#include "views/ui/binviewenv.h"

#include <QPointer>

class CZnApp;

class CBinShellEnv : public CBinViewViEnv {
public:
    CBinShellEnv(CBinView *view, CViEngine *vi);

    // IBinViewEnv
    void setStatusText(const QString &t) override;
    void showOutlineBar() override;
    bool scrollBeyondEOF() const override;
    QStringList searchHistory() const override;
    void addSearchHistory(const QString &text) override;
    bool trackUserPopup(int popupIndex, int x, int y) override;
    void focusGained() override;
    void edited() override;
    bool runAppCommand(int id) override;
    bool openFile(const QString &path, int how) override;
};

// Installs the environment maker of the binary panes.
void installBinaryViewEnv(CZnApp *app);
