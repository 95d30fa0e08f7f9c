#pragma once
// CSourceReader: a token reader over the lines of an engine (or over one
// string, read as one line) for the outline parsers. It skips blanks and,
// in C mode, comments, preprocessor lines and inactive #if branches, and
// remembers where the comment in front of a declaration began.
//
// Tokens: words (ASCII letters, digits, "_"; a number when it starts with a
// digit), strings in C mode (the text keeps its quotes, a backslash escapes
// the next unit), and symbols of one unit or "::". Outside C mode the
// blanks after a word or symbol belong to its text.
//
// Preprocessor branches: the first branch of every #if is read; once a
// branch of a level was read, the later #elif and #else branches of that
// level are skipped; a branch that was not read gives way to the next. When
// the type evaluates the conditions (the engine's preprocessor states),
// lines that those states put in a false branch are skipped as well.
//
// A reader is made on the heap by openOnEngine or openOnText, held through
// its pointer and deleted by close. The engine must not change while it is
// read.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

class CEditEngine;
class CEngineLines;
struct SIfdefWalk;

class CSourceReader {
public:
    enum ETokenKind : quint8 { TokenEnd = 0, TokenWord = 1, TokenNumber = 2, TokenString = 3, TokenSymbol = 4 };

    static void openOnEngine(CSourceReader *&handle, CEditEngine *engine, bool cMode);
    static void openOnText(CSourceReader *&handle, const QString &text, bool cMode);
    // Deletes the reader and nulls the handle.
    static void close(CSourceReader *&handle);

    // The kind of the next token (TokenEnd at the end of the text).
    int nextToken();
    // The next nextToken returns the current token again.
    void pushBack();
    // The low 8 bits of the next unit that is not a blank, across lines,
    // without reading it; in C mode lines starting with "#" are passed over.
    // 0 at the end.
    int peekChar();

    int tokenKind() const { return m_tokenKind; }
    const QString &tokenText() const { return m_tokenText; }
    const QString &previousTokenText() const { return m_previousTokenText; }
    // Line (from 1) and column (UTF-16 units from 0) where the token starts.
    int tokenLine() const { return m_tokenLine; }
    int tokenColumn() const { return m_tokenColumn; }
    int currentLine() const { return m_currentLine; }
    // Where reading stands in the current line's text (null before the
    // first line).
    const QChar *currentPointer() const { return m_pos; }
    int commentLine() const { return m_commentLine; }
    void setCommentLine(int line) { m_commentLine = line; }
    // Reading starts again at the line (also after the end was reached):
    // the pushed-back mark, the comment line and the line-comment mark are
    // cleared; the branch stack and the token texts stay.
    void seekLine(int line);

    ~CSourceReader();

private:
    CSourceReader(CEditEngine *engine, const QString &text, bool cMode);

    // One level of #if nesting.
    struct SBranch {
        bool inactive = false;        // the branch being read is skipped
        bool parentInactive = false;  // the level around it is skipped
        bool branchRead = false;      // a branch of this level was read
    };

    // The next line with something to read; false at the end of the text.
    bool fetchLine();
    // A preprocessor line (first non-blank "#") at the line's text.
    void directiveLine(const QChar *text, const QChar *end, bool &inactive);
    // Whether the engine's preprocessor state puts the line in a false branch.
    bool engineSaysInactive(int line);
    // Skips blanks and comments up to the next token on the current line or
    // a later one; false at the end of the text.
    bool skipToToken();
    // Skips "/*…*/" comments and blanks right after a word (C mode).
    void skipBlanksAndBlockComments();
    bool lineText(int line, const QChar *&text, const QChar *&end) const;

    quint8 m_tokenKind = TokenEnd;
    bool m_pushedBack = false;
    QString m_sourceText;
    QString m_tokenText;
    QString m_previousTokenText;
    int m_tokenLine = 0;
    int m_tokenColumn = 0;
    int m_commentLine = 0;
    CEditEngine *m_engine = nullptr;
    // The engine's lines (null without an engine).
    const CEngineLines *m_lines = nullptr;
    bool m_cMode = false;
    bool m_atLineStart = true;
    bool m_lineCommentSeen = false;
    bool m_inBlockComment = false;
    int m_currentLine = 0;
    const QChar *m_pos = nullptr;
    const QChar *m_lineStart = nullptr;
    const QChar *m_lineEnd = nullptr;
    std::vector<SBranch> m_branches;
    // The engine's preprocessor states, walked forward line by line.
    std::unique_ptr<SIfdefWalk> m_walk;
    int m_walkLine = 0;
};
