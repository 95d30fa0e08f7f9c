#pragma once
// Compressed prefix tree (radix tree) of the keywords of one highlight rule.
// Siblings begin with different characters (ignoring ASCII case in a tree of
// an ignore-case rule); a lookup costs the length of the keyword.

#include <QChar>
#include <QString>

#include <memory>

class CUnitSet;

struct SKeywordNode {
    bool terminal = false;
    QString label;
    std::unique_ptr<SKeywordNode> child;
    std::unique_ptr<SKeywordNode> next;
    ~SKeywordNode();
};

class CKeywordTree {
public:
    explicit CKeywordTree(bool ignoreCase = false) : m_ignoreCase(ignoreCase) {}
    void insert(const QString &keyword);
    // Length of the longest keyword at pos (text up to end), 0 when none.
    int match(const char16_t *pos, const char16_t *end) const;
    // Adds the first unit of every keyword (an ASCII letter in both cases
    // in an ignore-case tree).
    void addFirstUnits(CUnitSet &set) const;
    bool empty() const { return !m_root; }
    const SKeywordNode *root() const { return m_root.get(); }
    void clear() { m_root.reset(); }

private:
    void insertInto(std::unique_ptr<SKeywordNode> &list, const QString &keyword);
    int matchList(const SKeywordNode *node, const char16_t *pos, const char16_t *end) const;
    std::unique_ptr<SKeywordNode> m_root;
    bool m_ignoreCase;
};

bool isKeywordWordChar(char16_t c);
