#pragma once
// The one kind of object every search of the editor goes through: a caller
// sets a pattern (plain text or a regular expression, with the flags word
// below) and then asks for matches inside ranges of UTF-16 text it owns,
// usually one line (grep passes a whole decoded block).
//
// Flags word: 0x1 regular expression; 0x2 ignore case; 0x4 ignore width
// (half-/full-width forms, half-width katakana with voicing marks); 0x800,
// 0x1000, 0x2000 plain text: leave prolonged sound marks, the symbols
// . - _ / (and full-width forms) or spaces out of the pattern; 0x10000 keep
// capture groups; 0x20000 a match must begin at a word start; 0x40000 it must
// end at a word end; 0x80000 vi-style \( \) groups; 0x100000 "\n" in a
// regular expression means CR or LF. Other bits are kept and returned.
//
// The pattern the whole program shares is in search/programpattern.h, the
// replacement templates built from a match in search/replacetemplate.h.

#include "search/regexfold.h"
#include "search/regexprogram.h"
#include "search/unitscan.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <unordered_set>
#include <vector>

class CSearchPattern {
public:
    CSearchPattern();
    ~CSearchPattern();
    // A copy compiles the same pattern text with the same flags.
    CSearchPattern(const CSearchPattern &other);
    CSearchPattern &operator=(const CSearchPattern &other);

    // Sets and compiles; false with errorText set when the text is empty or
    // a regular expression does not compile. The same text with the same
    // flags as the pattern compiled last keeps that compilation (only the
    // last match is forgotten), so callers may set the pattern per key or
    // per line without paying for it again.
    bool setPattern(const char16_t *text, int length, uint32_t flags);
    bool setPattern(const QString &text, uint32_t flags)
    {
        return setPattern(reinterpret_cast<const char16_t *>(text.constData()), int(text.size()), flags);
    }
    // Several literal words; the earliest match of any word wins.
    bool setWordList(const std::vector<QString> &words);
    bool setWordList(const QStringList &words) { return setWordList(std::vector<QString>(words.begin(), words.end())); }
    // A regular expression built from groups of literal words.
    bool setWordGroups(const std::vector<std::vector<QString>> &groups);

    // First match in [begin, end) that starts at or after from; begin is the
    // start of the line (or block) that holds from.
    bool find(const char16_t *begin, const char16_t *end, const char16_t *from);
    bool find(const QChar *begin, const QChar *end, const QChar *from) { return find(u16(begin), u16(end), u16(from)); }
    // Last match in the line [first, last) that starts before limit and not
    // before minimumStart (null: first).
    bool findLastInLine(const char16_t *first, const char16_t *last, const char16_t *limit,
                        const char16_t *minimumStart = nullptr);
    bool findLastInLine(const QChar *first, const QChar *last, const QChar *limit, const QChar *minimumStart = nullptr)
    {
        return findLastInLine(u16(first), u16(last), u16(limit), u16(minimumStart));
    }
    // Whether the pattern matches exactly at pos.
    bool matchesAt(const char16_t *lineStart, const char16_t *lineEnd, const char16_t *pos);
    bool matchesAt(const QChar *lineStart, const QChar *lineEnd, const QChar *pos)
    {
        return matchesAt(u16(lineStart), u16(lineEnd), u16(pos));
    }
    bool matchesAtLineStart(const char16_t *lineStart, const char16_t *lineEnd)
    {
        return matchesAt(lineStart, lineEnd, lineStart);
    }
    bool matchesAtLineStart(const QChar *lineStart, const QChar *lineEnd)
    {
        return matchesAt(u16(lineStart), u16(lineEnd), u16(lineStart));
    }

    // Text of capturing group n + 1 (n from 0 to 8) of the last match.
    QString groupText(int n) const;
    void groupText(int n, QString &out) const { out = groupText(n); }

    // ---- state callers read ----
    bool hasPattern() const { return matchRoutine != nullptr; }
    bool isRegex() const { return flags & zn_search::FlagRegex; }
    bool anchoredAtLineStart() const { return isRegex() && program.anchorStart; }
    bool anchoredAtLineEnd() const { return isRegex() && program.anchorEnd; }
    bool isEmptyMatch() const { return matchBegin && matchBegin == matchEnd; }
    int matchLength() const { return matchBegin ? int(matchEnd - matchBegin) : 0; }
    const QChar *matchBeginChar() const { return reinterpret_cast<const QChar *>(matchBegin); }
    // The range the last search was given.
    const char16_t *subjectBegin() const { return program.textBegin; }
    const char16_t *subjectEnd() const { return program.textEnd; }
    const QChar *matchEndChar() const { return reinterpret_cast<const QChar *>(matchEnd); }
    QString patternText() const { return pattern; }
    uint32_t flagsWord() const { return flags; }
    // Line counting for grep: the counted character (counting off when not
    // positive) and the counter, which find() advances by the counted
    // characters it passes before the match (or to the range end).
    void setCountedChar(int unit) { program.countedChar = unit; }
    int countedChar() const { return program.countedChar; }
    void setLineCounter(int n) { program.lineCounter = n; }
    int lineCounter() const { return program.lineCounter; }

    // The compiled program of the pattern, built now if the pattern's
    // compilation left it for later (text found exactly needs none to be
    // found forward).
    CRegexProgram &compiledProgram()
    {
        ensureProgram();
        return program;
    }
    // Off: a regular expression of plain characters goes through the parser
    // like any other (tests compare the two ways).
    bool literalFastPath = true;

    // How many times this object has really compiled a pattern, failed
    // compilations included (a setting that kept the compiled one does not
    // count).
    int compileCount() const { return m_compiles; }

    // Replaces a literal so that it stands for itself inside a regular expression.
    static QString escapeRegexMeta(const QString &text);

    int errorCode = 0;
    QString errorText;
    const char16_t *matchBegin = nullptr;
    const char16_t *matchEnd = nullptr;
    int *currentSkipTable = nullptr;
    int wordCount = 0;
    std::vector<int> skipTables;
    std::vector<QString> words;
    CRegexProgram program;
    uint32_t flags = 0;
    QString pattern;
    int length = 0;
    using MatchRoutine = const char16_t *(CSearchPattern::*)(const char16_t *, const char16_t *, const char16_t *);
    MatchRoutine matchRoutine = nullptr;
    std::unordered_set<char16_t> ignorable;
    std::vector<uint8_t> repeatMarks;
    int itemCount = 0;
    // The exact plain pattern, found through its two rarest units.
    zn_search::SLiteralScan literal;

private:
    static const char16_t *u16(const QChar *p) { return reinterpret_cast<const char16_t *>(p); }
    bool compile(const char16_t *text, int length, uint32_t flags);
    void ensureProgram();
    // The program of an exact literal is built on first need.
    bool m_programPending = false;
    // What the kept compilation was made of; m_keyValid only while the
    // matching state above still belongs to it.
    QString m_keyText;
    uint32_t m_keyFlags = 0;
    bool m_keyFastScans = true;
    bool m_keyLiteralPath = true;
    bool m_keyValid = false;
    int m_compiles = 0;
    bool findUncounted(const char16_t *begin, const char16_t *end, const char16_t *from);
    void buildSkipTable(const QString &word, int *table);
    bool buildCharItems(uint32_t flags);
    const char16_t *skipScanWith(const int *table, const char16_t *word, int n, const char16_t *s, const char16_t *e,
                                 const char16_t *from);

    const char16_t *routineSkip(const char16_t *s, const char16_t *e, const char16_t *from);
    const char16_t *routineItems(const char16_t *s, const char16_t *e, const char16_t *from);
    const char16_t *routineWordList(const char16_t *s, const char16_t *e, const char16_t *from);
    const char16_t *routineRegexFree(const char16_t *s, const char16_t *e, const char16_t *from);
    const char16_t *routineRegexLineStart(const char16_t *s, const char16_t *e, const char16_t *from);
    const char16_t *routineRegexLineEnd(const char16_t *s, const char16_t *e, const char16_t *from);
};
