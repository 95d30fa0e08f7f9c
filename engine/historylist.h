#pragma once
// CHistoryList: a bounded most-recent-first list of texts (search patterns,
// commands, file names) stored in a profile section as "str1" (newest),
// "str2", ... No two entries are equal and the count never exceeds the
// maximum. Used from the user-interface thread only.

#include <QString>
#include <QStringList>

class CHistoryList {
public:
    explicit CHistoryList(int maximum = 20);
    // A list whose write was deferred writes it before it goes.
    ~CHistoryList();
    CHistoryList(const CHistoryList &) = default;
    CHistoryList &operator=(const CHistoryList &) = default;

    void setSection(const QString &section) { m_section = section; }
    QString section() const { return m_section; }
    int maximum() const { return m_maximum; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QStringList &entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    // The text becomes the head; an equal entry is removed, else the oldest
    // is dropped when the list is full. With skipEmpty an empty text is ignored.
    void add(const QString &text, bool skipEmpty = true);
    // Entry at index (0 = newest); empty when out of range.
    QString getAt(int index) const;
    // index + 1 and that entry (below 0 or at the last entry: 0); false with
    // out empty when the list is empty.
    bool getNext(QString &out, int &index) const;
    // index - 1 and that entry (below 1 or beyond the count: the oldest).
    bool getPrev(QString &out, int &index) const;
    // As getNext, then on towards older entries until one begins with the
    // prefix; false with out empty (index unchanged) when none does.
    bool findNextWithPrefix(QString &out, int &index, const QString &prefix) const;
    // As getPrev, then on towards newer entries down to 0.
    bool findPrevWithPrefix(QString &out, int &index, const QString &prefix) const;

    // Writes "str1".. up to the count (stopping at the first empty entry)
    // and removes stale higher-numbered values; nothing without a section.
    void saveToProfile() const;
    // saveToProfile() a little later, through the profile store's deferred
    // writes: the path of a command that adds an entry (every search) does
    // not rewrite the profile each time; the store writes the list before
    // the profile is read elsewhere and at exit.
    void saveLater();
    // Reads "str<maximum>" down to "str1" and adds each non-empty one, so
    // "str1" ends as the head.
    void loadFromProfile();

private:
    int m_maximum;
    QString m_section;
    QStringList m_entries;
};
