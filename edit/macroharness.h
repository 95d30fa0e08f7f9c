#pragma once
// A headless macro host for tests and benchmarks: the vi harness's engine
// takes the replayed keys and records every key it processes into the
// command history (as the application's view host does); commands are
// collected, or handed to a test's handler.

#include "edit/cmdhistory.h"
#include "edit/viharness.h"

#include <QObject>

#include <functional>

class CMacroHarness : public CViHarness, public IMacroHost {
public:
    explicit CMacroHarness(const QString &textWithCaret = QString()) : CViHarness(textWithCaret)
    {
        history.macro = &macro;
        history.recording = &recording;
    }

    CCmdHistory history;
    CKeyboardMacro macro;
    bool recording = false;
    QObject viewObject;  // stands for the active text view
    bool hasView = true;
    // Commands that the replay sent; onCommand, when set, runs them.
    QList<int> sentCommands;
    std::function<void(int id)> onCommand;
    QStringList statusNotes;

    // IViHost: every processed key enters the history.
    void recordCommandCode(quint32 code) override { history.record(code); }

    // IMacroHost
    QObject *activeTextView() override { return hasView ? &viewObject : nullptr; }
    EViMode viMode() const override { return const_cast<CMacroHarness *>(this)->vi().mode; }
    void processKey(char16_t ch) override { vi().processKey(ch, 1); }
    void sendCommand(int id) override
    {
        history.record(CCmdHistory::commandCode(id));
        sentCommands << id;
        if (onCommand)
            onCommand(id);
    }
    void enterViCommandMode() override { vi().setMode(CViEngine::ModeCommand); }
    void enterInsertMode() override
    {
        if (vi().mode != CViEngine::ModeInsert)
            vi().enterInsertMode(false, false);
    }
    QString pendingKeys() const override { return const_cast<CMacroHarness *>(this)->vi().pendingKeys; }
    void resetVi() override
    {
        vi().countEntry = false;
        vi().reset();
    }
    void showStatus(const QString &text) override
    {
        statusNotes << text;
        CViHarness::showStatus(text);
    }
};
