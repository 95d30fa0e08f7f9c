#pragma once
// The HTML view inside the application: its environment (the status bar,
// the recently active views, tabs and the outline bar) and the open core's
// HTML documents and frames. The view reaches the vi engine through its
// link (shell/ui/viewbridgewiring.h).

#include "views/ui/htmlview.h"

#include <QPointer>

class CHtmlShellEnv : public IHtmlViewEnv {
public:
    explicit CHtmlShellEnv(CZHtmlView *view);

    // IHtmlViewEnv
    void setStatusText(const QString &text) override;
    void focusGained(CZHtmlView *view) override;
    void navigated(CZHtmlView *view) override;
    void activateOlderView() override;
    void activateNewerView() override;
    void viewGone(CZHtmlView *view) override;

private:
    void activateRecent(bool older);
    QPointer<CZHtmlView> m_view;
};

void installHtmlViewEnv();
