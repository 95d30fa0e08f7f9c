#pragma once
// Word-edit recording: the document keeps the words next to the cursor,
// and after each change within one line compares them with the words
// after it; a change that turned one word into another (or typed or
// deleted a whole word) becomes a record of the program-wide history that
// word prediction offers again.

#include "engine/textpos.h"

#include <QString>

#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

class CEngineText;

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
    // value of either; saving writes the ten newest records whose texts are
    // both set, oldest first.
    void loadFromProfile();
    void saveToProfile() const;

    bool popupActive = false;
    QString latestBefore, latestAfter;

    // The prediction popup's rows: a replacement or a search, with the
    // index of its entry (0 the oldest).
    struct SCandidate {
        bool isReplacement = false;
        int index = 0;
    };
    std::vector<SCandidate> candidates;
    // Fills the candidates and their rows: for each looked-up word (the word
    // at the caret, the word before it) the replacements recorded for it,
    // newest first ("置換 '%s'→'%s'"; one after-text equal to the first
    // listed is skipped), then a search for every distinct before-text,
    // newest first ("検索 '%s'").
    QStringList buildCandidates(const QStringList &lookups);

    // The view's word-edit tip: the word it offers (a before-text of some
    // record) and the word that Escape told it not to offer again.
    QString offeredWord;
    QString suppressedWord;
    // The tip's choice for the words around the caret: the word after, then
    // the word before, that is not empty, not the latest before-text nor
    // the suppressed word, and was edited before. The latest pair becomes
    // (empty, that word); false (and nothing offered) when neither is.
    bool offerWordTip(const QString &wordAfter, const QString &wordBefore);

private:
    std::deque<SWordEdit> m_entries;
};

// The history of the program.
CWordEditHistory &wordEditHistory();

// The word before the cursor (only when a word ends exactly there), the
// word after it and the end of that word with its trailing blanks, all on
// the cursor's line.
void getWordsAround(const CEngineText &engine, const STextPos &at, SWordContext &before, SWordContext &after,
                    STextPos &afterEnd);

// The record of a one-line change at `start` (removed units, inserted
// units), from the snapshots before the change (before0, after0, end0) and
// after it (before1, after1); none when the change made no word edit.
std::optional<SWordEdit> makeWordEdit(const SWordContext &before0, const SWordContext &after0, const STextPos &end0,
                                      const STextPos &start, int removed, int inserted, const SWordContext &before1,
                                      const SWordContext &after1);
