#pragma once
// The effect gate: the one question every place asks before it starts a
// process, reads, writes or creates a file for a user-named path, opens a
// network connection or changes a setting that names a program to run.
// While a script's request runs on the user-interface thread (keys it sent,
// and the registers, macros, maps, ex commands and command ids those keys
// reach), the script layer installs a judge for the run; the judge answers
// from the run's capability policies ("deny" refuses with the run's refusal
// line, "ask" asks once per run, "allow" lets it run). Without a judge (no
// script behind the work) every effect is allowed.
//
// Contract:
// - effectAllowed() is cheap when no judge is installed and may be called
//   from any thread; it asks the judge installed on the calling thread.
// - Work a judged request leaves for later (a timer, a paint, another
//   thread: a page's pictures fetched when it paints) is still the
//   request's work: whoever schedules it either asks before it hands the
//   work on, or keeps heldEffectJudge() with the work and installs it
//   (CEffectJudgeScope) where the work runs. A held judge stays valid after
//   the run has ended.
// - A refused effect leaves no trace: the caller returns before it touches
//   the file, the process table, the network or the setting, and reports a
//   failure.
// - Writing a file back to the path it was read from is the document's own
//   path and needs no question; every other write or creation asks. A file
//   the program later reads commands or settings from (a planted file,
//   engine/plantedkeys.h) asks the Setting capability as well, whoever
//   touches it and however. The
//   generation backup of such a save goes where the user's settings put it
//   (a script cannot move it: those settings are privileged) and needs none
//   either.
// - A setting or mapping that makes a later, unjudged action start a program
//   (a program's path, a script folder, a map to a shell command) is judged
//   when it is made: Setting for such settings, Program for such maps.

#include <QString>

#include <memory>

enum class EEffect { Program, File, Network, Setting };

class IEffectJudge {
public:
    virtual ~IEffectJudge() = default;
    // Whether the effect may happen; what names the program, path, address
    // or setting.
    virtual bool allowEffect(EEffect effect, const QString &what) = 0;
};

using EffectJudgeRef = std::shared_ptr<IEffectJudge>;

// Asks the judge installed on this thread, if any.
bool effectAllowed(EEffect effect, const QString &what);

// Installs a judge for the current thread while it lives; scopes nest (the
// innermost judge answers) and restore the previous judge when they end. A
// null judge lets everything pass inside the scope.
class CEffectJudgeScope {
public:
    explicit CEffectJudgeScope(EffectJudgeRef judge);
    ~CEffectJudgeScope();
    CEffectJudgeScope(const CEffectJudgeScope &) = delete;
    CEffectJudgeScope &operator=(const CEffectJudgeScope &) = delete;

private:
    EffectJudgeRef m_previous;
};

// Whether a judge is installed on the current thread.
bool effectJudgeActive();

// The judge installed on this thread (null when none), to keep with work
// that runs later or elsewhere.
EffectJudgeRef heldEffectJudge();

// Asks before writing path unless it is ownPath (the file the text was read
// from); an existing file and its own path compare by their canonical paths.
bool fileWriteAllowed(const QString &path, const QString &ownPath);
