#pragma once
// Word-edit recording: the document keeps the words next to the cursor,
// and after each change within one line compares them with the words
// after it; a change that turned one word into another (or typed or
// deleted a whole word) becomes a record of the program-wide history that
// word prediction offers again.

#include "engine/textpos.h"

#include <QString>

#include <deque>
#include <optional>

class CEditEngine;

// A word next to the cursor; an empty text means no word (texts longer
// than 64 characters are kept empty, with their start).
struct SWordContext {
    STextPos start{0, 0};
    QString text;
};

struct SWordEdit {
    STextPos start{0, 0};
    QString before, after;
};

class CWordEditHistory {
public:
    static constexpr int kMaxEntries = 100;
    // Typing on in the word of the last record extends that record;
    // otherwise older equal records go, the record is appended and the
    // oldest drop beyond the limit. The latest pair follows the last entry.
    void record(const SWordEdit &edit);
    bool hasBefore(const QString &text) const;
    const std::deque<SWordEdit> &entries() const { return m_entries; }
    void clear();
    // A record kept as it is (a stored pair read back at start-up).
    void append(const SWordEdit &edit);

    // The profile section "wordEdit": pairs "before%d"/"after%d" from 1 to
    // 10. Loading appends the stored pairs at (0, 0) up to the first empty
    // value of either; saving writes the ten oldest records.
    void loadFromProfile();
    void saveToProfile() const;

    bool popupActive = false;
    QString latestBefore, latestAfter;

private:
    std::deque<SWordEdit> m_entries;
};

// The history of the program.
CWordEditHistory &wordEditHistory();

// The word before the cursor (only when a word ends exactly there), the
// word after it and the end of that word with its trailing blanks, all on
// the cursor's line.
void getWordsAround(const CEditEngine &engine, const STextPos &at, SWordContext &before, SWordContext &after,
                    STextPos &afterEnd);

// The record of a one-line change at `start` (removed units, inserted
// units), from the snapshots before the change (before0, after0, end0) and
// after it (before1, after1); none when the change made no word edit.
std::optional<SWordEdit> makeWordEdit(const SWordContext &before0, const SWordContext &after0, const STextPos &end0,
                                      const STextPos &start, int removed, int inserted, const SWordContext &before1,
                                      const SWordContext &after1);
