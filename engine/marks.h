#pragma once
// Remembered positions that follow the text: the process-wide global marks
// ('A'-'Z' and three more, bound to a file by path and to its engine while it
// is open) and the position history of recent edit places. The 29 local marks
// live in each engine (CEditEngine::marks).

#include "engine/textpos.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class CEditEngine;

constexpr int LocalMarkCount = 29;      // 'a'-'z', '<', '>', the internal mark
constexpr int MarkSelectionStart = 26;  // '<'
constexpr int MarkSelectionEnd = 27;    // '>'
constexpr int MarkInternal = 28;        // follows the end of a replace range
constexpr int GlobalMarkCount = 29;
constexpr int PositionHistorySize = 10;

// One entry of the global mark table or the position history.
struct SMarkEntry {
    STextPos pos;                   // line 0: empty entry
    QString path;                   // file the position belongs to
    CEditEngine *engine = nullptr;  // the open file's engine, null while closed
};

// A mark removed by a deletion, kept so that undoing it can put it back.
struct SSavedMark {
    bool global = false;
    quint16 index = 0;
    STextPos pos;
    friend bool operator==(const SSavedMark &a, const SSavedMark &b)
    {
        return a.global == b.global && a.index == b.index && a.pos == b.pos;
    }
};
using SavedMarkList = std::vector<SSavedMark>;

class CGlobalMarkTable {
public:
    static CGlobalMarkTable &instance();
    SMarkEntry *entry(int index);
    void clearAll();
    SMarkEntry entries[GlobalMarkCount];
};

class CPositionHistory {
public:
    static CPositionHistory &instance();
    void push(const STextPos &pos, const QString &path, CEditEngine *engine);
    SMarkEntry *entry(int index);
    SMarkEntry *back();
    SMarkEntry *forward();
    int currentIndex() const { return current; }
    void clearAll();

    // By slot, a ring: at(0) is the newest entry, so that a push of a new
    // place moves no entry. Loops that visit every entry may read them in
    // slot order.
    SMarkEntry entries[PositionHistorySize];
    int head = 0;
    int current = -1;
    SMarkEntry &at(int i)
    {
        const int s = head + i;
        return entries[s < PositionHistorySize ? s : s - PositionHistorySize];
    }
};

// 'a'-'z' → 0-25, '<' → 26, '>' → 27, anything else → -1.
int markIndexOfChar(QChar c);

// Global marks: entry 0-28, null above; storing above 28 is ignored.
SMarkEntry *getGlobalMark(int index);
void setGlobalMark(int index, const STextPos &pos, const QString &path, CEditEngine *engine);
// Binds every global mark whose path names the same file to the engine.
void bindGlobalMarksToEngine(const QString &path, CEditEngine *engine);
// Unbinds a closing engine: its global marks keep position and path but lose
// the engine; its position-history entries are removed (later ones move up).
void unbindEngineMarks(CEditEngine *engine);

// Position history (index 0 the newest). The path is taken without a
// trailing " *" modified mark.
void pushPositionHistory(const STextPos &pos, const QString &path, CEditEngine *engine);
SMarkEntry *getPositionHistoryEntry(int index);
SMarkEntry *positionHistoryBack();
SMarkEntry *positionHistoryForward();

// Whether two paths name the same file (canonical paths equal; for files
// that do not exist, the cleaned absolute paths).
bool isSameFilePath(const QString &a, const QString &b);
