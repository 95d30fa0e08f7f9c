#pragma once
// The vi engine's side of a view without text of its own (the binary,
// directory, HTML and project views): the engine's host for such a view. It makes the view the engine's active view, hands the
// view's keys to the engine (with a count, or after a reset for ":", "/"
// and "?"), and shows what the engine reports (status text, the command
// line, a new mode) through the main frame's side, IViBridgeFrame, which
// the application implements. The secondary views' one link to the engine
// (frame/ui/viewbridge.h) and the project view's host derive from it and
// add what the view answers.

#include "edit/vihost.h"

#include <QString>

class CViEngine;

// What the main frame does for a secondary view's vi engine.
class IViBridgeFrame {
public:
    virtual void showStatus(const QString &text) = 0;
    // The command line's text in the status bar (never empty).
    virtual void showCommandLine(const QString &text) = 0;
    // The key table and the mode panes follow the engine's mode.
    virtual void modeChanged() = 0;
    virtual void runCommand(int id) = 0;

protected:
    ~IViBridgeFrame() = default;
};

class CViBridge : public IViHost {
public:
    // vi may be null (no vi engine): then the engine calls do nothing.
    CViBridge(CViEngine *vi, IViBridgeFrame *frame);
    // The engine keeps no pointer to a view that is gone.
    ~CViBridge() override;

    CViEngine *viEngine() const { return m_vi; }
    // The view becomes the engine's active view.
    void activate();
    bool isEngineActiveView() const;
    // The engine's mode; fallback without an engine.
    EViMode engineMode(EViMode fallback) const;
    // A key for the engine; a count above 0 goes with it ("3/ab" finds the
    // third match). The mode is shown again afterwards.
    void passToEngine(char16_t ch, int count = 0);
    // The engine reset, then the keys (":", "/" and "?" opening its command line).
    void sendKeysToEngine(const QString &keys);
    // A capital mark: the engine's jump (to the line only after ').
    void jumpToEngineMark(char16_t letter, bool lineOnly);

    // IViHost: no text of its own; what the engine reports goes to the frame.
    CViewCore *viewCore() override { return nullptr; }
    CViewCursor *viCursor() override { return nullptr; }
    void showStatus(const QString &text) override;
    void showCommandLine(const QString &text) override;
    void modeChanged(EViMode mode) override;
    void runCommand(int id) override;

protected:
    IViBridgeFrame *frameSide() const { return m_frame; }
    // After the frame took a new mode (the binary view redraws its caret).
    virtual void afterModeChange() {}

private:
    CViEngine *m_vi;
    IViBridgeFrame *m_frame;
};
