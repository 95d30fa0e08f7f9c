#pragma once
// Provenance of what runs later at the user's keys: the redo record, the vi
// maps and ex aliases, the abbreviations, the registers that '@' or a map
// replays, the keyboard macro and the recent commands the dynamic macro
// repeats, the last ex command that '&' repeats, the key assignments and the
// menu items. A script's request that writes into one of them leaves
// commands behind that the user runs later without seeing them; they stay the script's work (see
// engine/effectgate.h). Each item keeps the effect judge that was installed
// when it was written (its provenance) and runs under it again when a key
// replays it; what the user typed, the rc file or a dialog wrote keeps none.
//
// Contract:
// - Every place that keeps keys or commands for a later key is a store: a
//   CPlantedStore object with a name, made once by the code that replays
//   it. The stores list themselves (plantedStores()); a test walks every
//   store under each policy, and a store no test names fails it.
// - An item takes its provenance when it is written: heldEffectJudge() at
//   that moment. Writing part of an item (appending to a register, keys
//   added to a recording) while a judge is installed gives the whole item
//   that judge too; an item written whole without a judge loses any it had.
//   CPlantedText does both for text; other items keep an EffectJudgeRef
//   beside their value and use plantedJudge() when they change.
// - Replaying an item installs its provenance for the replay (CReplayScope)
//   joined with the judge already installed: an effect is allowed only when
//   both allow it. A user's map that replays a script's register runs it
//   under the script's judge; a script's map that replays the user's
//   register runs that under the script's. A refusal is logged and "ask"
//   asks as the judge does for the script's own run.
// - Replacing a command the user relies on (an ex alias under the name of a
//   built-in command) and changing the key or menu assignments are
//   privileged settings, judged when they are made. The key assignments
//   keep a provenance per binding and a menu one per item: the bindings or
//   items a change placed or altered take its judge, the others keep theirs
//   (settings/keyassignjudge.h). The settings store that keeps them keeps a
//   mark beside each binding or item that had a judge when it was saved;
//   reading the store gives every marked one savedScriptJudge() and every
//   other none, so a script's binding stays the script's work after the
//   next start. A store without marks reads as the user's own.
// - What runs again unseen from a history is a store: the last ex command
//   that '&' repeats, the recent commands. What the user recalls from a
//   history onto the command line (the ex lines, the searches) is shown
//   there before Enter runs it: it is the user's. A search pattern that 'n'
//   repeats finds text and runs nothing.
// - A file the program reads keys, commands or settings from later (the rc
//   file at start-up, a type's abbreviation files, the settings files that
//   hold the key and menu assignments and the capability policies) keeps no
//   provenance on disk. Touching one while a judge is installed (reading,
//   creating or writing it, back to the document's own path too) is a
//   privileged change: effectAllowed(File) and fileWriteAllowed ask the
//   Setting capability as well. The code that reads such files names them
//   (CPlantedFiles).

#include "engine/effectgate.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// One place that keeps keys or commands for a later key. Objects live for
// the program's whole run (namespace-scope statics of the code that replays).
class CPlantedStore {
public:
    explicit CPlantedStore(const char *name);
    CPlantedStore(const CPlantedStore &) = delete;
    CPlantedStore &operator=(const CPlantedStore &) = delete;
    const char *name() const { return m_name; }
    // How often an item of the store has been replayed (with or without a
    // provenance), for tests that check a route reached the store.
    int replays() const { return m_replays.load(); }

private:
    friend class CReplayScope;
    const char *m_name;
    std::atomic<int> m_replays{0};
};

// Files the program reads keys, commands or settings from later, named by
// the code that reads them: paths() gives them as they stand now (they
// need not exist; a path ending in '/' names a folder's whole tree).
// Objects live for the program's whole run. isPlantedFile() and paths() are
// asked on the user-interface thread, where the judges of requests are
// installed and the program's settings live (a script's own thread asks
// through its host).
class CPlantedFiles {
public:
    CPlantedFiles(const char *name, std::function<QStringList()> paths);
    CPlantedFiles(const CPlantedFiles &) = delete;
    CPlantedFiles &operator=(const CPlantedFiles &) = delete;
    const char *name() const { return m_name; }
    QStringList paths() const { return m_paths ? m_paths() : QStringList(); }

private:
    const char *m_name;
    std::function<QStringList()> m_paths;
};

// Whether path (absolute or relative to the current folder, existing or
// not, through links) is one of the planted files.
bool isPlantedFile(const QString &path);

// Every store made so far, in the order they were made.
std::vector<const CPlantedStore *> plantedStores();

// The judge of the items a settings store marks as a script's, made once per
// reading of the store (its items share it): it answers as a script's run
// that starts now, from the capability policies as they stand when it is
// first asked (the script layer makes that judge,
// setSavedScriptJudgeMaker); without a maker it refuses everything.
EffectJudgeRef savedScriptJudge();
void setSavedScriptJudgeMaker(std::function<EffectJudgeRef()> maker);

// Both judges must allow; either may be null (the other answers alone).
EffectJudgeRef joinedEffectJudge(const EffectJudgeRef &a, const EffectJudgeRef &b);

// The provenance of what is written now: the judge installed on this thread.
inline EffectJudgeRef plantedJudge()
{
    return heldEffectJudge();
}

// The provenance of an item that was partly rewritten now: it keeps its own
// and takes the current judge's too.
inline EffectJudgeRef taintedJudge(const EffectJudgeRef &own)
{
    return joinedEffectJudge(own, heldEffectJudge());
}

// While it lives, the replay of an item of store runs under its provenance
// (joined with the judge already installed); a null provenance changes
// nothing.
class CReplayScope {
public:
    CReplayScope(CPlantedStore &store, const EffectJudgeRef &provenance);
    CReplayScope(const CReplayScope &) = delete;
    CReplayScope &operator=(const CReplayScope &) = delete;

private:
    CEffectJudgeScope m_scope;
};

// Text kept for a later key, with its provenance. Assigning a whole text
// takes the current judge; appending joins it; reading hands out the text.
class CPlantedText {
public:
    CPlantedText() = default;
    CPlantedText(const QString &text) : m_text(text), m_judge(plantedJudge()) {}
    CPlantedText &operator=(const QString &text)
    {
        m_text = text;
        m_judge = plantedJudge();
        return *this;
    }
    CPlantedText &operator+=(const QString &text)
    {
        m_text += text;
        m_judge = taintedJudge(m_judge);
        return *this;
    }
    CPlantedText &operator+=(QChar ch)
    {
        m_text += ch;
        m_judge = taintedJudge(m_judge);
        return *this;
    }
    void clear()
    {
        m_text.clear();
        m_judge.reset();
    }
    // The same as assigning the one character, with room for `room` more
    // kept or made: a buffer no one else holds is written again.
    void restart(QChar ch, qsizetype room)
    {
        if (m_text.isDetached() && m_text.capacity() > room) {
            m_text.truncate(0);
        } else {
            m_text = QString();
            m_text.reserve(room + 1);
        }
        m_text += ch;
        m_judge = plantedJudge();
    }
    const QString &text() const { return m_text; }
    operator const QString &() const { return m_text; }
    const EffectJudgeRef &judge() const { return m_judge; }

    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype size() const { return m_text.size(); }
    QChar operator[](qsizetype i) const { return m_text[i]; }
    QChar back() const { return m_text.back(); }
    QString mid(qsizetype from, qsizetype n = -1) const { return m_text.mid(from, n); }
    bool endsWith(const QString &s) const { return m_text.endsWith(s); }
    bool endsWith(QChar c) const { return m_text.endsWith(c); }
    bool startsWith(const QString &s) const { return m_text.startsWith(s); }
    std::string toStdString() const { return m_text.toStdString(); }
    // Texts compare by their text alone.
    friend bool operator==(const CPlantedText &a, const CPlantedText &b) { return a.m_text == b.m_text; }
    friend bool operator==(const CPlantedText &a, QLatin1StringView b) { return a.m_text == b; }
    friend bool operator==(const CPlantedText &a, const QString &b) { return a.m_text == b; }
    friend bool operator==(const QString &a, const CPlantedText &b) { return a == b.m_text; }

private:
    QString m_text;
    EffectJudgeRef m_judge;
};
