#pragma once
// CScriptCapabilityGate: the one check every built-in passes before it runs
// a program, touches a file, uses the network or writes a privileged
// setting. Each capability has a global policy, "ask" (the default),
// "allow" or "deny"; "ask" asks once per run, naming the script and the
// capability. Evaluations on the user-interface thread (the calculator,
// expression replacement) are refused without asking. A refusal writes one
// output line and the built-in returns its failure value.

#include "engine/effectgate.h"

#include <QString>

class CScriptRunner;

class CScriptCapabilityGate {
public:
    enum ECapability { Program = 0, File = 1, Network = 2, PrivilegedSetting = 3, Count = 4 };

    // The global setting that holds a capability's policy.
    static QString settingName(ECapability capability);
    // The capability's name as the question and the refusal line show it.
    static QString displayName(ECapability capability);
    // Whether the run may use the capability (asks or answers from its cache).
    static bool allow(CScriptRunner *runner, ECapability capability);
    // Keys that reach the shell (":!", "!" filters) need the program capability.
    static bool keysNeedProgram(const QString &keys);
    // Commands that start programs (the external command) need it too.
    static bool commandNeedsProgram(int commandId);
};

// Judges the effects of a run's requests while they run on the
// user-interface thread: a process asks the program capability, a file
// write or creation the file capability, a connection the network one, each
// through the run's gate (its policy, its answers and its refusal line).
class CScriptEffectJudge : public IEffectJudge {
public:
    explicit CScriptEffectJudge(CScriptRunner *runner) : m_runner(runner) {}
    bool allowEffect(EEffect effect, const QString &what) override;

private:
    CScriptRunner *m_runner;
};
