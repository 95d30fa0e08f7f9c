#pragma once
// The jump-back stack: the positions that tag and search jumps return to,
// newest last, at most kMaxJumpBack (the oldest go). A record names the
// process whose view it points into. The application derives from it and
// goes back to a record through its documents.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <deque>

class CJumpBackStack {
public:
    struct SJumpBackEntry {
        quint32 process = 0;  // the process whose view the entry points into
        quint32 view = 0;     // that view's document id (0: forgotten)
        bool hasPath = false;
        QString path;  // or the title of an untitled document
        int line = 0;  // logical line and offset
        int column = 0;
    };
    static constexpr size_t kMaxJumpBack = 32;
    std::deque<SJumpBackEntry> jumpBackStack;  // newest last
    void pushJumpBack(const SJumpBackEntry &e);
    // A record received from another process ("r=" of an open request).
    bool pushJumpRecordFromText(const QString &text);
    // Drops the newest record (a jump that did not happen).
    void dropNewestJumpBack();
};
