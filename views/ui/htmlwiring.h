#pragma once
// The HTML view inside the application: its environment (the status bar,
// the recently active views, tabs and the outline bar) over the
// application's host (views/ui/viewshost.h). The view reaches the vi engine
// through its link (views/ui/viewbridgewiring.h).

#include "views/ui/htmlview.h"
#include "views/ui/viewshost.h"

#include <QPointer>

class CHtmlAppEnv : public IHtmlViewEnv {
public:
    CHtmlAppEnv(CZHtmlView *view, const SViewsHost &host);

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
    SViewsHost m_host;
};

void installHtmlViewEnv(const SViewsHost &host);
