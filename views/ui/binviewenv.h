#pragma once
// The binary pane's environment over the program's vi engine: the engine's
// mode, visual mode, current register, search direction and text are the
// pane's; keys for the engine and the mode shown go through the pane's link
// (frame/ui/viewbridge.h). Without an engine the pane keeps that state
// itself (IBinViewEnv's defaults). The application derives from it for the
// rest (the status bar, the outline bar, the search history, menus).

#include "views/binviewcore.h"

#include <QPointer>

class CBinView;
class CViEngine;
class IViewViLink;

class CBinViewViEnv : public IBinViewEnv {
public:
    // vi may be null (no vi engine).
    CBinViewViEnv(CBinView *view, CViEngine *vi);

    EViMode viMode() const override;
    void setViMode(EViMode mode) override;
    bool viCommandsOn() const override;
    char16_t visualChar() const override;
    void setVisualChar(char16_t c) override;
    QString registerText() override;
    void setRegisterText(const QString &text) override;
    void passToViEngine(char16_t ch, int count = 0) override;
    bool viSearchForward() const override;
    void setViSearchForward(bool f) override;
    QString lastSearchText() const override;
    void setLastSearchText(const QString &t) override;
    // The text and the program's search history.
    void setSearchPattern(const QString &t) override;
    int wrapScan() const override;
    bool askWrap() override;
    // A box; the status bar when there is no one to click it away.
    void message(const QString &t) override;
    void modeChanged() override;
    int wheelScrollLines() const override;
    void activated() override;
    bool isActiveView() const override;

protected:
    CBinView *view() const { return m_view; }

private:
    // The pane's link to the vi engine (null while the pane is built).
    IViewViLink *link() const;
    QPointer<CBinView> m_view;
    CViEngine *m_vi;
};
