#pragma once
// A string-keyed map of integers that keeps insertion order.

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

// Iteration (GetStartPosition/GetNextAssoc) follows insertion order; a
// Position of 0 means none.
class CMapStringToInt {
public:
    using Position = qsizetype;

    explicit CMapStringToInt(int blockSize = 10);

    bool Lookup(const QString &key, int &value) const;
    void SetAt(const QString &key, int value);
    int &operator[](const QString &key);
    bool RemoveKey(const QString &key);
    int GetCount() const { return int(m_entries.size()); }
    Position GetStartPosition() const { return m_entries.empty() ? 0 : 1; }
    void GetNextAssoc(Position &pos, QString &key, int &value) const;
    // Sets this[key] = value for each entry of other; other entries stay.
    void copyFrom(const CMapStringToInt &other);

private:
    qsizetype indexOf(const QString &key) const;
    std::vector<std::pair<QString, int>> m_entries;
    QHash<QString, qsizetype> m_index;
};
