#pragma once
// Word completion of a text view: the analysis of the text before the caret,
// the collection of candidates (words of the document and its includes,
// word files, headings, generators) and what happens when one is taken.
//
// Positions are logical document positions (line from 1, offset in UTF-16
// units); the view converts them where it edits or shows the popup. The
// view itself is reached through ICompletionView, which the text window
// implements and the tests fake over a bare engine.

#include "engine/textpos.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

class CEditEngine;
class CEngineLines;
class CTypeSettings;
class CGlobalValues;

// What completion needs from its text view.
class ICompletionView {
public:
    virtual ~ICompletionView() = default;
    virtual CEditEngine *engine() = 0;
    // The engine's lines (null like engine()).
    const CEngineLines *engineLines();
    virtual const CTypeSettings *typeSettings() = 0;
    // The global settings; null in a bare test.
    virtual const CGlobalValues *globals() { return nullptr; }
    // The document's full path, empty when it has none.
    virtual QString documentPath() { return QString(); }
    virtual STextPos caret() = 0;
    virtual void setCaret(const STextPos &pos) = 0;
    // Replaces [from, to) by text; the caret goes after it.
    virtual void replaceRange(const STextPos &from, const STextPos &to, const QString &text) = 0;
    // Inserts at the caret; the caret after the text or left before it.
    virtual void insertString(const QString &text, bool caretAfter) = 0;
    // One undo group around several edits.
    virtual void beginUndoGroup() {}
    virtual void endUndoGroup() {}
    // The vi engine: its mode (0 insert, 1 command, 2 visual, 3 command line;
    // -1 without vi), a key handed to it, the repeat text of the insert, and
    // the command-line completion.
    virtual int viMode() { return -1; }
    virtual void processKey(char16_t ch) { (void)ch; }
    virtual void appendInsertedText(const QString &text) { (void)text; }
    virtual void completeCommandLine() {}
    // The completion popup of the application.
    virtual bool popupVisible() { return false; }
    virtual void popupSelectPrevious() {}
    virtual void popupSelectNext() {}
    virtual void showPopup(const STextPos &at, const QStringList &candidates, int index)
    {
        (void)at;
        (void)candidates;
        (void)index;
    }
    virtual void closePopup() {}
    virtual QString popupSelectedText() { return QString(); }
    virtual int popupSelectedIndex() { return -1; }
    // Help while typing for a character at a position (not typed).
    virtual void triggerInputHelp(char16_t ch, const STextPos &pos) { (void)ch, (void)pos; }
    // The calculator: the value of an expression; false with a message.
    virtual bool evaluateExpression(const QString &expression, QString &result)
    {
        (void)expression;
        (void)result;
        return false;
    }
    virtual void showMessage(const QString &text) { (void)text; }
    // The innermost open element at a position (the type's empty elements
    // excepted); false when none.
    virtual bool findUnclosedTag(const STextPos &pos, QString &name)
    {
        (void)pos;
        (void)name;
        return false;
    }
    // The document was changed outside the edits above; redraw.
    virtual void textChanged() {}
    // The stream selection; false without one.
    virtual bool streamSelection(STextPos &from, STextPos &to)
    {
        (void)from;
        (void)to;
        return false;
    }
    // Keys for the vi engine (an escape leaves insert mode).
    virtual void sendViKeys(const QString &keys) { (void)keys; }
};

// The abbreviation command: the selection or the word that ends at the
// caret is looked up in the type's table, then in the global one, and
// replaced by the text part of its expansion (a carriage return a line
// break); the part from the first escape on goes to the vi engine as
// keys. False when nothing was expanded.
bool expandAbbreviation(ICompletionView &view);

class CCompletion {
public:
    explicit CCompletion(ICompletionView *view);
    ~CCompletion();

    // ---- commands ----
    void staticCompletion();
    void dynamicCompletion(bool noTypeReference);
    void forwardCompletion();
    // The markup commands: the end tag and a new start tag of the element
    // whose end tag is at the caret, and the Zen-Coding expansion of the
    // word before the caret.
    bool canInsertEndStartTag();
    bool insertEndStartTag();
    bool zenCoding();
    // A pick (0) or a typed character sent back by the popup.
    void completionPopupInput(char16_t ch);

    // ---- analysis and collection ----
    bool collectCandidates(bool isStatic, bool noTypeReference);
    // Copies the list; the index to open on (or -1).
    int copyCandidates(QStringList &out) const;
    bool previousCandidate(QString &out);

    // ---- state (read by the view and the tests) ----
    const QString &prefix() const { return m_prefix; }
    const STextPos &wordStart() const { return m_wordStart; }
    bool inString() const { return m_inString; }
    bool closingTagMode() const { return m_closingTagMode; }
    const QString &closingTag() const { return m_closingTag; }
    const STextPos &parenPos() const { return m_parenPos; }
    bool namedIteratorSnippets() const { return m_namedIteratorSnippets; }
    int selectedIndexOverride() const { return m_selectedIndexOverride; }

    // ---- pieces used by the collection, open for the generators ----
    void addCandidate(const QString &text, const STextPos &pos);
    void addCandidateFirst(const QString &text);
    void clearCandidates();
    // Scans one engine for the key (see the word, line and heading modes).
    void scanWordsForCompletion(const CEngineLines &engine, const QString &key, int kind, bool fromFile, bool lineMode,
                                const STextPos &caret);

private:
    using Node = std::list<QString>::iterator;

    const CTypeSettings *type();
    bool typeBool(int index);
    QString lineText(int line);
    bool isCpp();
    bool isHtml();
    void commonPart(const STextPos &start, const STextPos &caret);
    bool collectColumnValues(int column, const STextPos &caret);
    void addNumberFormats();
    void addFileNames(const QString &prefix, const QString &folder, const QStringList &extensions);
    void addFileNamesInCurrentDir(const QString &prefix);
    void addIncludeFileNames(const QString &prefix, const QStringList &tokens);
    QStringList completionExtensions();
    void scanHeadings(const CEngineLines &engine, const QString &key, const STextPos &caret);
    void scanIncludes(const QString &line, const QString &key);
    void collectStatic();
    bool prepareClosingTag(const STextPos &caret);
    void parenWrap();
    void parenForward();
    void braceCompletion();
    void runCalculator(const STextPos &caret, int equalsOffset);
    bool htmlContinuation();
    void showList(int shift);
    // C++ member, scope and snippet steps.
    bool accessSpecifiers(const STextPos &caret);
    bool memberCandidates(const STextPos &operatorEnd, bool isDot, const STextPos &caret);
    bool scopeCandidates(const QString &scope, const QString &prefix);
    bool constructorInitialisers(const STextPos &caret);
    void iteratorSnippets(const STextPos &caret);

    ICompletionView *m_view;
    std::list<QString> m_candidates;
    Node m_current;
    bool m_hasCurrent = false;
    int m_selectedIndexOverride = -1;
    STextPos m_wordStart;
    STextPos m_wordStartKey;
    STextPos m_caretAtCollection;
    QString m_prefix;
    QString m_lastInserted;
    QString m_closingTag;
    bool m_closingTagMode = false;
    STextPos m_parenPos;
    bool m_lastMode = false;
    bool m_inString = false;
    bool m_namedIteratorSnippets = false;
    // Per collection.
    QHash<QString, Node> m_seen;
    QSet<QString> m_includedFiles;
    QStringList m_ignoreTags;
};

// ---- generators without a view ----

// The number forms offered after a number being typed (hex to decimal, or
// the hexadecimal forms and the grouped form of a decimal number).
QStringList numberFormatCandidates(const QString &prefix);
// A CSV cell as completion offers it: a trailing backslash dropped, or the
// backslash before the closing quote of a quoted value.
QString normalizeCellValue(const QString &value);
// Include-line tokens of the text before the caret: quotes are tokens of
// their own in preprocessor lines, comments end the tokens.
QStringList preprocessorTokens(const QString &textBeforeCaret);
// Code tokens of a text (identifier runs, strings, single units; comments
// skipped); the start offset of each goes to starts when given.
QStringList codeTokens(const QString &text, bool quotesPlain, QList<int> *starts = nullptr);
// Brace completion's target: the offset of the last token of the text when
// it is "{".
bool lastTokenIsOpenBrace(const QString &text, int &offset);
int lastTokenStart(const QString &text);
bool lastTokenIsStatementEnd(const QString &text);
