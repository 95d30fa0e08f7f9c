#pragma once
// The directory view inside the application: its panes' environment (the
// vi engine's command line and searches, the status bar, opening files,
// the outline bar) and the ex commands that act on the active pane ("cd",
// "dircomp", "rename", "mkdir", "new").

#include "edit/ui/vibridge.h"
#include "views/ui/dirview.h"

#include <QPointer>

class CExCommandRegistry;
class CViEngine;
struct SExCall;
class CZnApp;

class CDirShellEnv : public IDirViewEnv, public CViBridge {
public:
    bool outlineBarSearch(const QString &line) override;
    CDirShellEnv(CDirView *view, CViEngine *vi);

    // IDirViewEnv
    void setStatusText(const QString &text) override;
    bool openFile(const QString &path, int how) override;
    bool openDirectoryView(const QString &path) override;
    EViMode viMode() const override;
    void passToViEngine(char16_t ch) override;
    void sendViKeys(const QString &keys) override;
    void focusGained(CDirView *view) override;
    void focusOutlineBar() override;
    void jumpToMark(char16_t letter, bool lineOnly) override;
    void toFront(CDirView *view) override;
    bool expandMacros(const QString &text, const QString &path, QString &out) override;
    void addRecentDirectory(const QString &path) override;
    bool addFilesToProject(const QStringList &paths) override;
    bool runKeyTable(QKeyEvent *e) override;
    void recordKey(char16_t ch) override;
    void showOutput() override;
    bool trackUserPopup(int popupIndex, const QPoint &globalPos) override;
    void openSettings(int page) override;
    void runAppCommand(int id) override;
    void activateFrame(QWidget *frame) override;
    bool compareDocuments(const QString &a, const QString &b) override;

    CDirView *dirView() const { return m_view.data(); }

    // IViHost (the rest comes with the bridge)
    bool isEditable() const override { return false; }
    bool passKey(char16_t ch, int count) override;
    QString documentTitle() const override;
    void messageBox(const QString &text) override;
    bool findHexString(const QString &text, bool forward) override;
    QString currentDirectory() const override;
    void recordCommandCode(quint32 code) override;

    // The ex commands that act on the active pane.
    static void registerExCommands(CExCommandRegistry &registry);

private:
    // The pane an ex command was typed for; null when it is none.
    static CDirShellEnv *of(const SExCall &call);
    // A path typed in an ex command, relative to the pane's folder.
    QString exFullPath(const QString &typed) const;
    QPointer<CDirView> m_view;
};

// Installs the environment maker of the directory panes.
void installDirectoryViewEnv(CZnApp *app);
