#pragma once
// The reading side of a text engine: the lines of CEngineLines (with the
// state of CEngineState), the flags of each line, character counts and an
// iterator over the lines. CEditEngine derives from it; code that reads a
// text and its line flags takes a CEngineText, code that only reads lines
// a CEngineLines (engine/enginelines.h).
//
// Positions are STextPos {line from 1, offset in UTF-16 units}; a line's text
// includes its newline (CR LF, LF or CR) and only the last line may lack one.

#include "engine/conddirective.h"
#include "engine/enginelines.h"
#include "engine/linemgr.h"

#include <QChar>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

class CEngineText;

// Iterator over the lines of an engine.
struct CLineIterator {
    const CEngineText *engine = nullptr;
    int line = 0;
    CLineIterator &operator++()
    {
        ++line;
        return *this;
    }
    friend bool operator==(const CLineIterator &a, const CLineIterator &b)
    {
        return a.engine == b.engine && a.line == b.line;
    }
    friend bool operator!=(const CLineIterator &a, const CLineIterator &b) { return !(a == b); }
    const QChar *text(int &length) const;
    const SLineRecord *record() const;
};

class CEngineText : public CEngineLines {
public:
    CEngineText(const CEngineText &) = delete;
    CEngineText &operator=(const CEngineText &) = delete;

    // ---- reading (the lines themselves are CEngineLines') ----
    void convertNewlines(QString &text) const;
    int countCharacters(int &nonBlank, int &all) const;
    CLineIterator linesBegin() const { return CLineIterator{this, 1}; }
    CLineIterator linesEnd() const { return CLineIterator{this, lineCount() + 1}; }

    // ---- per-line flags ----
    int getLineColorState(int line) const;
    void setLineColorState(int line, int state);
    int getLineColorSubState(int line) const;
    void setLineColorSubState(int line, int state);
    int getLineDiffMark(int line) const;
    void setLineDiffMark(int line, int mark);
    void resetDiffMarks();
    void clearDiffMarkBits();
    bool isLineGlobalCmdMarked(int line) const;
    void setLineGlobalCmdMarked(int line, bool on);
    bool isLineChanged(int line) const { return lineMgr->isLineChanged(line); }
    void clearChangeMarks() { lineMgr->clearChangeMarks(); }
    void markAllLinesSaved() { lineMgr->markAllLinesSaved(); }
    // Forgets every line's heading level (the rules that find headings
    // changed); the serial counts the calls, so that a level kept aside
    // (an undo record's) is known to have been found under other rules.
    void invalidateHeadingLevels();
    quint64 headingRulesSerial() const { return m_headingRulesSerial; }

    // ---- what reading the text found ----
    // Matching brackets found so far (the view's bracket search keeps them
    // here; every line-level change drops them).
    const std::vector<std::pair<STextPos, STextPos>> &bracketPairs() const { return m_bracketPairs; }
    void addBracketPair(const STextPos &open, const STextPos &close) { m_bracketPairs.emplace_back(open, close); }
    void clearBracketPairs() { m_bracketPairs.clear(); }
    // The conditional directives of the text, ascending, with the colouring
    // state the walk over them left at each.
    const std::vector<SDirectiveEntry> &directiveLines() const { return m_directiveLines; }
    void setDirectiveState(std::size_t index, int state) { m_directiveLines[index].state = state; }

protected:
    CEngineText() = default;
    ~CEngineText() = default;

    std::vector<std::pair<STextPos, STextPos>> m_bracketPairs;
    std::vector<SDirectiveEntry> m_directiveLines;
    quint64 m_headingRulesSerial = 0;
};
