#pragma once
// The binary editor's panes inside the application: what a pane's
// environment needs of the application (the status bar, the outline bar,
// the search history, menus, the main frame's commands) over the
// application's host (views/ui/viewshost.h). The panes reach the vi engine
// through their link (views/ui/viewbridgewiring.h) and register their ex
// commands themselves (views/ui/binviewex.cpp).

#include "views/ui/binview.h"
#include "views/ui/binviewenv.h"
#include "views/ui/viewshost.h"

class CBinAppEnv : public CBinViewViEnv {
public:
    CBinAppEnv(CBinView *view, const SViewsHost &host);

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

private:
    SViewsHost m_host;
};

// Installs the environment maker of the binary panes.
void installBinaryViewEnv(const SViewsHost &host);
