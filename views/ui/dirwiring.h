#pragma once
// The directory view inside the application: its panes' environment (the
// status bar, opening files, the outline bar, the command history) over the
// application's host (views/ui/viewshost.h). The panes reach the vi engine
// through their link (views/ui/viewbridgewiring.h) and register their ex
// commands themselves (views/ui/dirviewex.cpp).

#include "views/ui/dirview.h"
#include "views/ui/viewshost.h"

#include <QPointer>

class CDirAppEnv : public IDirViewEnv {
public:
    CDirAppEnv(CDirView *view, const SViewsHost &host);

    // IDirViewEnv
    void setStatusText(const QString &text) override;
    bool openFile(const QString &path, int how) override;
    bool openDirectoryView(const QString &path) override;
    void focusGained(CDirView *view) override;
    void focusOutlineBar() override;
    void toFront(CDirView *view) override;
    bool expandMacros(const QString &text, const QString &path, QString &out) override;
    void addRecentDirectory(const QString &path) override;
    bool addFilesToProject(const QStringList &paths) override;
    void recordKey(char16_t ch) override;
    void showOutput() override;
    bool trackUserPopup(int popupIndex, const QPoint &globalPos) override;
    void openSettings(int page) override;
    void runAppCommand(int id) override;
    bool closeFrame() override;
    void activateFrame(QWidget *frame) override;
    bool compareDocuments(const QString &a, const QString &b) override;

private:
    QPointer<CDirView> m_view;
    SViewsHost m_host;
};

// Installs the environment maker of the directory panes.
void installDirectoryViewEnv(const SViewsHost &host);
