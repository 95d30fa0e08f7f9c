#pragma once
// The HTML view inside the application: its environment (the vi engine's
// command line, the status bar, the recently active views, tabs and the
// outline bar) and the open core's HTML documents and frames.

#include "edit/ui/vibridge.h"
#include "views/ui/htmlview.h"

#include <QPointer>

class CViEngine;
class CZnApp;

class CHtmlShellEnv : public IHtmlViewEnv, public CViBridge {
public:
    CHtmlShellEnv(CZHtmlView *view, CViEngine *vi);

    // IHtmlViewEnv
    EViMode viMode() const override;
    void passToViEngine(char16_t ch) override;
    void sendViKeys(const QString &keys) override;
    bool runKeyTable(QKeyEvent *e) override;
    void setStatusText(const QString &text) override;
    void focusGained(CZHtmlView *view) override;
    void navigated(CZHtmlView *view) override;
    void activateOlderView() override;
    void activateNewerView() override;
    void viewGone(CZHtmlView *view) override;

    // IViHost (the rest comes with the bridge)
    bool isEditable() const override { return false; }
    QString documentTitle() const override;
    QString currentDirectory() const override;

private:
    void activateRecent(bool older);
    QPointer<CZHtmlView> m_view;
};

void installHtmlViewEnv(CZnApp *app);
