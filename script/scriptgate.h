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

#include <memory>

class CScriptRunner;

// A run's answers, one per capability (-1: not asked yet, 0 refused, 1
// allowed), shared by the run and the judges its requests leave behind.
struct SScriptCapabilityAnswers {
    int answer[4] = {-1, -1, -1, -1};
};

class CScriptCapabilityGate {
public:
    enum ECapability { Program = 0, File = 1, Network = 2, PrivilegedSetting = 3, Count = 4 };

    // The global setting that holds a capability's policy.
    static QString settingName(ECapability capability);
    // The capability's name as the question and the refusal line show it.
    static QString displayName(ECapability capability);
    // Whether the run may use the capability (asks or answers from its cache).
    static bool allow(CScriptRunner *runner, ECapability capability);
    // The same for a run known by its answers and script name; a foreground
    // evaluation is refused without asking.
    static bool allow(SScriptCapabilityAnswers &answers, const QString &script, bool foreground,
                      ECapability capability);
    // Keys that reach the shell (":!", "!" filters) need the program capability.
    static bool keysNeedProgram(const QString &keys);
    // Commands that start programs (the external command) need it too.
    static bool commandNeedsProgram(int commandId);
};

// Judges the effects of a run's requests while they run on the
// user-interface thread, and of the work they leave for later: a process
// asks the program capability, a file read, write or creation the file
// capability, a connection the network one and a privileged setting its
// own, each through the run's gate (its policy, its answers and its refusal
// line). It holds what it needs of the run, so it outlives the run.
class CScriptEffectJudge : public IEffectJudge {
public:
    explicit CScriptEffectJudge(CScriptRunner *runner);
    // A run of its own, named script in the questions, with no answers yet
    // (what a settings store marks as a script's answers this way).
    explicit CScriptEffectJudge(const QString &script);
    bool allowEffect(EEffect effect, const QString &what) override;

private:
    std::shared_ptr<SScriptCapabilityAnswers> m_answers;
    QString m_script;
    bool m_foreground;
};
