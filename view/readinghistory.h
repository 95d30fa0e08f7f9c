#pragma once
// The readings of the input method's results: the kana an input method
// showed while a text was being composed, kept newest first for the
// commands that hand an earlier reading back for another conversion. The
// history lives as long as the application and is not stored.

#include "engine/historylist.h"

#include <QString>

class CReadingHistory {
public:
    // Composition steps: each preedit text shown, then the committed text.
    // The last preedit made only of kana (and the long-vowel mark) is the
    // reading; a commit after one adds it and resets the chosen entry.
    void preeditShown(const QString &preedit);
    void committed(const QString &text);
    // The next older (newer) reading from the chosen entry; false when
    // there is none (the chosen entry stays).
    bool stepOlder(QString &reading);
    bool stepNewer(QString &reading);

    bool isEmpty() const { return m_list.isEmpty(); }
    int count() const { return m_list.count(); }
    int chosen() const { return m_index; }  // -1: none chosen
    QString at(int index) const { return m_list.getAt(index); }

    static bool isReadingText(const QString &text);

private:
    CHistoryList m_list{20};
    int m_index = -1;
    QString m_pending;
};

CReadingHistory &readingHistory();
