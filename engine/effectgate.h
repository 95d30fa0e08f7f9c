#pragma once
// The effect gate: the one question every place asks before it starts a
// process, writes or creates a file for a user-named path, or opens a
// network connection. While a script's request runs on the user-interface
// thread (keys it sent, and the registers, macros, maps, ex commands and
// command ids those keys reach), the script layer installs a judge for the
// run; the judge answers from the run's capability policies ("deny" refuses
// with the run's refusal line, "ask" asks once per run, "allow" lets it run).
// Without a judge (no script behind the work) every effect is allowed.
//
// Contract:
// - effectAllowed() is cheap when no judge is installed and may be called
//   from any thread; a judge only answers on the thread that installed it,
//   other threads are not behind the script and pass.
// - A refused effect leaves no trace: the caller returns before it touches
//   the file, the process table or the network, and reports a failure.
// - Writing a file back to the path it was read from is the document's own
//   path and needs no question; every other write or creation asks.

#include <QString>

enum class EEffect { Program, File, Network };

class IEffectJudge {
public:
    virtual ~IEffectJudge() = default;
    // Whether the effect may happen; what names the program, path or address.
    virtual bool allowEffect(EEffect effect, const QString &what) = 0;
};

// Asks the installed judge, if any.
bool effectAllowed(EEffect effect, const QString &what);

// Installs a judge for the current thread while it lives; scopes nest (the
// innermost judge answers) and restore the previous judge when they end.
class CEffectJudgeScope {
public:
    explicit CEffectJudgeScope(IEffectJudge *judge);
    ~CEffectJudgeScope();
    CEffectJudgeScope(const CEffectJudgeScope &) = delete;
    CEffectJudgeScope &operator=(const CEffectJudgeScope &) = delete;

private:
    IEffectJudge *m_previous;
};

// Whether a judge is installed on the current thread.
bool effectJudgeActive();

// Asks before writing path unless it is ownPath (the file the text was read
// from); an existing file and its own path compare by their canonical paths.
bool fileWriteAllowed(const QString &path, const QString &ownPath);
