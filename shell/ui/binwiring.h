#pragma once
// The binary editor's panes inside the application: the environment a pane
// works in (the vi engine's mode, registers and command line, the status
// bar, boxes) and the vi engine's host for the pane (keys it passes on, ex
// commands, the '/' and '?' searches).

#include "edit/ui/vibridge.h"
#include "views/binviewcore.h"

#include <QPointer>

class CBinView;
class CExCommandRegistry;
struct SExCall;
class CViEngine;
class CZnApp;

class CBinShellEnv : public IBinViewEnv, public CViBridge {
public:
    bool outlineBarSearch(const QString &line) override;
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
    using CViBridge::modeChanged;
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

    // IViHost (the rest comes with the bridge)
    bool passKey(char16_t ch, int count) override;
    QString documentTitle() const override;
    void redraw() override;
    void messageBox(const QString &text) override;
    bool findHexString(const QString &text, bool forward) override;

    // The ex commands of a binary pane: the range fill, :resize, the file
    // and window commands.
    static void registerExCommands(CExCommandRegistry &registry);

protected:
    // The pane redraws its caret in the new mode.
    void afterModeChange() override;

private:
    // The pane an ex command was typed for; null when it is none.
    static CBinShellEnv *of(const SExCall &call);
    QPointer<CBinView> m_view;
};

// Installs the environment maker of the binary panes.
void installBinaryViewEnv(CZnApp *app);
