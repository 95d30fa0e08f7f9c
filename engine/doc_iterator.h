#pragma once
// doc_iterator: walks a document's text character by character and word by
// word across lines, classifying each character with getCharClass. Besides
// the classes of the character table it gives 0 at the end of the text and
// 1 at a line-end position (the one position after a line's content when
// the line has a line end). Word moves read the file type's settings
// "htmlTag" (a "<" starts a new word) and "dollarPrefixWord" (a run of "$"
// joins the word that follows it) at their start.
//
// An iterator keeps the last line it read: it reads the text as it stood
// then, so it lives for one look at the text and is not kept across edits.

#include "engine/textpos.h"

class CEngineText;

class doc_iterator {
public:
    doc_iterator() = default;
    doc_iterator(const CEngineText *document, const STextPos &position);
    doc_iterator(const doc_iterator &) = default;
    doc_iterator &operator=(const doc_iterator &) = default;

    int line = 1;
    int offset = 0;
    const CEngineText *document = nullptr;

    STextPos position() const { return STextPos(line, offset); }
    void setPosition(const STextPos &p)
    {
        line = p.line;
        offset = p.offset;
    }

    bool isAtStart() const;
    bool isAtEnd() const;
    // The class at the position (0 at the end of the text, 1 at a line-end
    // position with ch 0); ch receives the unit.
    int getChar(char16_t &ch) const;
    int getChar() const
    {
        char16_t ch;
        return getChar(ch);
    }
    // Pointer to the unit at the position (width 1); null at the end.
    const char16_t *charPointer(int &width) const;
    // The unit at the position; 0 at the end of the text.
    char16_t getCode() const;

    // n single steps; false at the end (start) of the text.
    bool moveForward(int n = 1);
    bool moveBackward(int n = 1);
    bool stepBack(int n = 1) { return moveBackward(n); }

    bool moveWordForward(int n, bool crossLines, bool skipTrailingBlanks, bool crossAtLast);
    bool skipWords(int n, bool crossLines) { return moveWordForward(n, crossLines, false, false); }
    bool moveWordBackward(int n, bool crossLines);
    bool moveToWordStart();

    friend bool operator==(const doc_iterator &a, const doc_iterator &b) { return a.position() == b.position(); }
    friend bool operator!=(const doc_iterator &a, const doc_iterator &b) { return !(a == b); }

private:
    struct SLine {
        const char16_t *text = nullptr;
        int content = 0;  // units before the line end
        bool hasEnd = false;
        bool valid = false;
    };
    struct SCachedLine {
        const CEngineText *document = nullptr;
        int number = 0;
        SLine line;
    };
    // The line's text, read once: a walk over a long word asks for its line
    // (and a step back for the line before) at every character. Two lines
    // are kept, the one read last replacing the other.
    const SLine &lineAt(int l) const
    {
        const SCachedLine &c = m_lines[m_newest];
        if (c.number == l && c.document == document && document)
            return c.line;
        return lineAtOther(l);
    }
    const SLine &lineAtOther(int l) const;
    SLine readLine(int l) const;
    mutable SCachedLine m_lines[2];
    mutable int m_newest = 0;
    // endLine(), read once.
    mutable const CEngineText *m_endDocument = nullptr;
    mutable int m_endLine = 0;
    int endLine() const;
    void readSettings(bool &htmlTag, bool &dollarPrefix) const;
    // The word settings, read once per iterator and its copies (a word
    // walk reads them at every step otherwise).
    mutable const CEngineText *m_settingsDocument = nullptr;
    mutable bool m_htmlTag = false;
    mutable bool m_dollarPrefix = false;
    bool stepWordForward(bool htmlTag, bool dollarPrefix);
};
