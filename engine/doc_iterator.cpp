/*
 * Walks a document by UTF-16 unit or by word, with a line end counting as one position whatever
 * its length. Character reads and single steps fetch their line through lineAt, whose two cached
 * lines serve moves back and forth over a line boundary. The word moves combine getChar's classes
 * with those single steps, and their forward loops stop because getChar gives kCharClassEnd at the
 * end of the text.
 */
#include "engine/doc_iterator.h"

#include "engine/appservices.h"
#include "engine/charclass.h"
#include "engine/enginetext.h"
#include "engine/lineend.h"
#include "engine/unitaccess.h"

doc_iterator::doc_iterator(const CEngineText *doc, const STextPos &position)
    : line(position.line), offset(position.offset), document(doc)
{
}

const doc_iterator::SLine &doc_iterator::lineAtOther(int l) const
{
    // A hit in the slot not used last just makes it the newest; a miss overwrites the older slot.
    // The returned reference points into the cache, so the second miss after this call reuses its
    // slot.
    const int other = 1 - m_newest;
    if (m_lines[other].number == l && m_lines[other].document == document && document) {
        m_newest = other;
        return m_lines[other].line;
    }
    m_newest = 1 - m_newest;
    SCachedLine &c = m_lines[m_newest];
    c.document = document;
    c.number = l;
    c.line = readLine(l);
    return c.line;
}

doc_iterator::SLine doc_iterator::readLine(int l) const
{
    SLine s;
    if (!document || l < 1 || l > document->lineCount())
        return s;
    int length = 0;
    const QChar *t = document->getLineText(l, length);
    if (!t)
        return s;
    s.text = u16(t);
    s.content = int(lineContentEnd(s.text, length) - s.text);
    // For "ab\r\n" content is 2 and length 4, so hasEnd is true; a last line without a newline has
    // content equal to length.
    s.hasEnd = s.content < length;
    s.valid = true;
    return s;
}

int doc_iterator::endLine() const
{
    if (!document)
        return 1;
    if (m_endDocument != document) {
        // Text ending in a newline has its end one line further: three such lines give 4, reached
        // at offset 0.
        m_endLine = document->lineCount() + (document->endsWithNewline() ? 1 : 0);
        m_endDocument = document;
    }
    return m_endLine;
}

bool doc_iterator::isAtStart() const
{
    return line < 1 || (line == 1 && offset <= 0);
}

bool doc_iterator::isAtEnd() const
{
    if (!document)
        return true;
    if (line < endLine())
        return false;
    if (document->endsWithNewline() || line > endLine())
        return true;
    return offset >= lineAt(line).content;
}

int doc_iterator::getChar(char16_t &ch) const
{
    ch = 0;
    if (isAtEnd())
        return kCharClassEnd;
    const SLine s = lineAt(line);
    if (!s.valid)
        return kCharClassEnd;
    // ch stays 0 on a line end, so callers must tell it by the class.
    if (offset >= s.content)
        return s.hasEnd ? kCharClassLineEnd : kCharClassEnd;
    ch = s.text[offset];
    return getCharClass(ch);
}

const char16_t *doc_iterator::charPointer(int &width) const
{
    width = 1;
    if (isAtEnd())
        return nullptr;
    const SLine s = lineAt(line);
    // The first unit of a line end can be pointed at, so getCode gives that unit where getChar
    // leaves ch at 0.
    if (!s.valid || offset < 0 || offset > s.content || (offset == s.content && !s.hasEnd))
        return nullptr;
    return s.text + offset;
}

char16_t doc_iterator::getCode() const
{
    int w;
    const char16_t *p = charPointer(w);
    return p ? *p : char16_t(0);
}

bool doc_iterator::moveForward(int n)
{
    // False means the iterator started at the end; stopping after fewer than n steps still gives
    // true.
    if (isAtEnd())
        return false;
    for (int i = 0; i < n && !isAtEnd(); ++i) {
        const SLine s = lineAt(line);
        if (!s.valid)
            break;
        if (offset >= s.content) {
            ++line;
            offset = 0;
        } else {
            ++offset;
        }
    }
    return true;
}

bool doc_iterator::moveBackward(int n)
{
    if (isAtStart())
        return false;
    // A line far past the end fails here before anything moves, since line - 1 cannot be read.
    if (line > 1 && !lineAt(line - 1).valid)
        return false;
    for (int i = 0; i < n && !isAtStart(); ++i) {
        if (offset <= 0) {
            const SLine prev = lineAt(line - 1);
            if (!prev.valid)
                return false;
            --line;
            offset = prev.content;
        } else {
            --offset;
        }
    }
    return true;
}

void doc_iterator::readSettings(bool &htmlTag, bool &dollarPrefix) const
{
    htmlTag = false;
    dollarPrefix = false;
    if (!document)
        return;
    if (m_settingsDocument != document) {
        IAppServices &app = appServices();
        m_htmlTag = app.typeBool(document->typeSettings(), QStringLiteral("htmlTag"));
        m_dollarPrefix = app.typeBool(document->typeSettings(), QStringLiteral("dollarPrefixWord"));
        m_settingsDocument = document;
    }
    htmlTag = m_htmlTag;
    dollarPrefix = m_dollarPrefix;
}

// One word step forward; false when at the end of the text.
bool doc_iterator::stepWordForward(bool htmlTag, bool dollarPrefix)
{
    char16_t ch;
    const int c = getChar(ch);
    switch (c) {
    case kCharClassEnd:
        return false;
    case kCharClassLineEnd:
    case kCharClassControl:
        moveForward(1);
        return true;
    case kCharClassKanji:
        // Iteration marks join the kanji before them, but a kanji after the marks starts a new
        // word.
        while (getChar() == kCharClassKanji)
            moveForward(1);
        while (getChar() == kCharClassIteration)
            moveForward(1);
        return true;
    case kCharClassBlank:
    case kCharClassWord:
    case kCharClassPunct: {
        bool allDollar = true;
        bool first = true;
        char16_t cur;
        // With htmlTag a "<" ends the run unless it is the first character, which must be taken or
        // the step would not advance.
        while (getChar(cur) == c && (first || !htmlTag || cur != u'<')) {
            allDollar = allDollar && cur == u'$';
            first = false;
            moveForward(1);
        }
        // With dollarPrefix "$name" is one word, while a run holding any other character stops
        // before the name.
        if (allDollar && dollarPrefix && getChar() == kCharClassWord)
            while (getChar() == kCharClassWord)
                moveForward(1);
        return true;
    }
    default:
        while (getChar() == c)
            moveForward(1);
        return true;
    }
}

bool doc_iterator::moveWordForward(int n, bool crossLines, bool skipTrailingBlanks, bool crossAtLast)
{
    bool htmlTag, dollarPrefix;
    readSettings(htmlTag, dollarPrefix);
    for (int i = 0; i < n; ++i) {
        if (!stepWordForward(htmlTag, dollarPrefix))
            break;
        const bool last = i == n - 1;
        if (!last || skipTrailingBlanks) {
            while (getChar() == kCharClassBlank)
                moveForward(1);
        }
        // Between words, line ends are crossed whatever crossLines says; after the last one,
        // skipTrailingBlanks, crossLines and crossAtLast must all be set.
        if (!last || (skipTrailingBlanks && crossLines && crossAtLast)) {
            for (int c = getChar(); c == kCharClassBlank || c == kCharClassLineEnd; c = getChar())
                moveForward(1);
        }
    }
    return true;
}

bool doc_iterator::moveWordBackward(int n, bool crossLines)
{
    bool htmlTag, dollarPrefix;
    readSettings(htmlTag, dollarPrefix);
    for (int i = 0; i < n; ++i) {
        // 1. Back over the blanks (and line ends when crossing lines) before the word.
        if (!moveBackward(1))
            return true;
        for (;;) {
            if (isAtStart())
                return true;
            const int b = getChar();
            if (b != kCharClassBlank && !(crossLines && b == kCharClassLineEnd))
                break;
            moveBackward(1);
        }
        // 2. The class of the word's last character.
        const int c = getChar();
        if (c == kCharClassEnd)
            return true;
        // 3. Back to the character before the word. Reaching the start with
        // the word still running leaves the iterator on the start.
        auto backWhile = [&](auto inWord) -> bool {
            for (;;) {
                // Read before the move, since the "<" test below concerns the character just left.
                const char16_t off = getCode();
                if (!moveBackward(1))
                    return false;
                if (htmlTag && off == u'<' && (c == kCharClassWord || c == kCharClassPunct))
                    return true;  // the "<" begins the word
                // Tested before the start check: in "(ab" the start holds "(", so the word begins
                // one further on.
                if (!inWord(getChar()))
                    return true;
                if (isAtStart())
                    return false;
            }
        };
        bool stepForward = true;
        if (c == kCharClassLineEnd || c == kCharClassControl) {
            // Such a character is a word of its own; step 5 returns onto it.
            moveBackward(1);
        } else if (c == kCharClassIteration) {
            stepForward = backWhile([](int k) { return k == kCharClassIteration; });
            if (stepForward && getChar() == kCharClassKanji)
                stepForward = backWhile([](int k) { return k == kCharClassKanji; });
        } else {
            stepForward = backWhile([c](int k) { return k == c; });
        }
        // The iterator already stands on the word's first character, and step 5 would pass it.
        if (!stepForward)
            return true;
        // 4. A "$" run before a word joins it.
        if (c == kCharClassWord && dollarPrefix) {
            while (getCode() == u'$') {
                if (isAtStart())
                    return true;
                moveBackward(1);
            }
        }
        // 5. Onto the word's first character.
        moveForward(1);
    }
    return true;
}

bool doc_iterator::moveToWordStart()
{
    if (isAtStart())
        return true;
    // moveWordBackward leaves the current character first, so from a word's start it finds the
    // word before. Going forward again from there tells the cases apart: in "ab cd", offset 3
    // gives start 0 and next 3, so the iterator stays, while offset 4 gives start 3 and next 5, so
    // it moves to 3.
    doc_iterator start(*this);
    start.moveWordBackward(1, false);
    if (isAtEnd()) {
        setPosition(start.position());
        return true;
    }
    doc_iterator next(start);
    next.moveWordForward(1, true, true, true);
    if (next.position() != position())
        setPosition(start.position());
    return true;
}
