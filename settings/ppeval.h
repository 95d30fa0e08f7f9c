#pragma once
// Preprocessor conditions: the define map seam, directive-line
// classification, the #if expression evaluator and the nesting state word
// that greys out lines in false branches.

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// One symbol of a define map: whether it is defined and its integer value.
struct SDefInfo {
    uint8_t defined = 0;
    int value = 0;
    QString text;      // the value of a symbol defined with a text
    uint8_t kind = 0;  // 0 integer value, 1 no value, 2 text value
};

// The map of #define symbols a document's conditions are evaluated with
// (a project's map; the engine keeps a pointer to one, see setIfdefDefines()).
class CMapStringToDefInfo {
public:
    virtual ~CMapStringToDefInfo() = default;
    // True and the symbol's record when the map holds the name.
    virtual bool Lookup(QStringView name, SDefInfo &out) const = 0;
};

// A define map kept in a hash table.
class CSimpleDefineMap : public CMapStringToDefInfo {
public:
    void define(const QString &name, int value = 1, bool defined = true)
    {
        m_map.insert(name, SDefInfo{uint8_t(defined ? 1 : 0), value, QString()});
    }
    void defineText(const QString &name, const QString &text) { m_map.insert(name, SDefInfo{1, 0, text, 2}); }
    // A project's table: each call creates the record when it is missing and
    // keeps the fields it does not name (an earlier text stays when the
    // symbol later gets a number or no value).
    void setIntValue(const QString &name, int value)
    {
        SDefInfo &d = m_map[name];
        d.defined = 1;
        d.kind = 0;
        d.value = value;
    }
    void setDefined(const QString &name, bool defined)
    {
        SDefInfo &d = m_map[name];
        d.defined = defined ? 1 : 0;
        d.kind = 1;
        d.value = 0;
    }
    void setTextValue(const QString &name, const QString &text)
    {
        SDefInfo &d = m_map[name];
        d.defined = 1;
        d.kind = 2;
        d.text = text;
    }
    qsizetype size() const { return m_map.size(); }
    const QHash<QString, SDefInfo> &entries() const { return m_map; }
    void remove(const QString &name) { m_map.remove(name); }
    bool contains(const QString &name) const { return m_map.contains(name); }
    void clear() { m_map.clear(); }
    bool Lookup(QStringView name, SDefInfo &out) const override;

private:
    QHash<QString, SDefInfo> m_map;
};

// Directive kinds and condition values.
enum : int {
    kDirectiveNone = 0,
    kDirectiveIf = 1,     // #if
    kDirectiveIfdef = 2,  // #ifdef, #ifndef
    kDirectiveElse = 3,
    kDirectiveElif = 4,
    kDirectiveEndif = 5,
};
enum : int { kCondFalse = 0, kCondTrue = 1, kCondUndecided = 2 };

// Whether [lineStart, lineEnd) is a conditional directive; kind and value
// as above. `evaluate` allows the names of #ifdef and #ifndef to be looked
// up; #if and #elif expressions are always evaluated (names missing from the
// map, or no map, make them undecided).
bool classifyDirectiveLine(const char16_t *lineStart, const char16_t *lineEnd, const CMapStringToDefInfo *defineMap,
                           int &kind, int &value, bool evaluate);

// Evaluates a condition expression [pos, end) (stops at "//"). Returns the
// condition value: 0 false, 1 true, 2 undecided.
int evaluateCondition(const char16_t *pos, const char16_t *end, const CMapStringToDefInfo *defineMap,
                      long long *result = nullptr);

// The conditional-nesting state: three bits per level, the current level in
// the lowest bits (0x01 inside a conditional, 0x02 the current branch is
// inactive, 0x04 a branch has been taken). The word holds eight levels;
// deeper levels move to `outer` (innermost last) instead of being lost.
struct SIfdefState {
    static constexpr int WordLevels = 8;
    uint32_t word = 0;
    std::vector<uint8_t> outer;

    SIfdefState() = default;
    explicit SIfdefState(uint32_t w) : word(w) {}
    bool isInactive() const { return (word & 0x02) != 0; }
    int depth() const;
    friend bool operator==(const SIfdefState &a, const SIfdefState &b)
    {
        return a.word == b.word && a.outer == b.outer;
    }
    friend bool operator!=(const SIfdefState &a, const SIfdefState &b) { return !(a == b); }
};

// Applies a directive of the given kind and value to the state.
void nextIfdefState(SIfdefState &state, int kind, int value);
