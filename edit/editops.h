#pragma once
// The core edit operations of a text view: every change that a command, a
// vi key or a script makes to the text goes through these. They sit between
// the commands and the view's line manager, and decide what happens to the
// selection, the caret and the vi registers. Positions are layout positions
// of the view (equal to logical ones when the view neither wraps nor folds).
//
// Every operation that changes text first asks the view's edit check and
// does nothing when the document is read-only or still loading.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CEditEngine;
class CEngineEdit;
class CViewCore;
class CViewLineMgr;
class CViEngine;
class IViHost;
struct SOutlineMatch;
struct SLayoutPos;
struct STextPos;

// Undo merge kinds of typed insertions.
enum : int { MergeNone = 0, MergeLine = 1, MergeWhole = 2 };

class CEditOps {
public:
    // vi may be null (no registers: deletes into a register only delete).
    CEditOps(IViHost *host, CViewCore *core, CViEngine *vi = nullptr);

    bool isEditable() const;
    CViewCore *core() const { return m_core; }
    CViewLineMgr *lineMgr() const;

    // Typed and inserted text; replaces a stream selection.
    void insertString(const QString &text, bool moveCaret = true, int mergeKind = MergeNone, bool keepUnmarked = false);
    void insertChars(const QChar *chars, int length, bool moveCaret, int mergeKind);
    // Cancels the selection, puts the caret on pos and inserts there.
    void insertAt(const SLayoutPos &pos, const QString &text);
    // Appends after the last character, no check, no caret move.
    void appendText(const QString &text);
    // mergeKind: the typing merge of insertString (typing over a selection).
    bool replaceRange(const SLayoutPos &from, const SLayoutPos &to, const QString &text, QString *removedOut = nullptr,
                      bool caretAtStart = false, int mergeKind = MergeNone);
    bool replaceText(const SLayoutPos &from, const SLayoutPos &to, const QString &text, QString *removedOut = nullptr,
                     bool caretAtStart = false, int mergeKind = MergeNone);
    bool deleteRange(const SLayoutPos &from, const SLayoutPos &to, bool toRegister, bool clampToLastChar = false,
                     bool keepCursor = false, bool lineWise = false);
    // Overwrites count characters at the caret (0: the length of the text),
    // never past the line end.
    bool overwriteText(const QString &text, int count, QString *removedOut = nullptr, bool caretAtStart = false);
    // Writes keys (printable ASCII) over the characters from the caret as
    // overwriteText does for each key of them in turn (one character each,
    // inserted past the line end), as one edit; `covered` receives the units
    // each key took (0 past the line end) and `removedOut` what they took.
    // False, with nothing done, where the keys one by one would differ: a
    // ruled line after the caret gives or takes its blanks key by key.
    bool overwriteKeys(QStringView keys, QString &removedOut, std::vector<int> &covered);
    void deleteBackward(int count, bool viStyle);
    void deleteForward(int count, bool viStyle, bool clampToLastChar);

    // Inserts the whole text of another engine at the caret; the caret goes
    // after it.
    bool insertDocumentAtCaret(const CEditEngine &other);
    // Inserts a local file's text at the caret, read with the type settings
    // of its extension in its detected code, with the template expansion
    // when asked; a file that cannot be read gives the message box
    // "指定ファイルをオープンできませんでした。" and false.
    bool insertFileAtCursor(const QString &path, bool expandTemplate = false);
    // The names of dropped files as inserted at the caret: full paths or the
    // last components, each followed by the newline when there are several.
    static QString droppedFileNames(const QStringList &paths, bool fullPaths, const QString &newline);

    // ---- insertion commands ----
    // The current local time by a C time format, inserted at the caret;
    // recordDot: also into the '.' repeat while it is recorded.
    void insertDateTime(const QString &format, bool recordDot);
    // Short text n (1-10) of the type: with a stream selection its
    // before/after pair wraps the selection as one undo step, else the
    // plain text is inserted; false when the text is empty.
    bool insertShortText(int n);
    // The text of short text n as the menu shows it and the command uses
    // it: the selection form with a stream selection.
    QString shortTextOf(int n) const;
    // Template expansion of a short text (the document's path and today).
    void expandShortTextTemplate(QString &text, const QString &documentPath) const;
    // A line end and the next list item's prefix of a heading line.
    bool insertNextListItem();
    // The prefix of the next item after a heading line matched by a rule:
    // the indentation, the bullet (literal rule) or the number plus one
    // (sequence rule) and the blanks after it; false for other rules.
    static bool nextListItemPrefix(QString &out, const char16_t *lineStart, const char16_t *lineEnd,
                                   const SOutlineMatch &match);
    // The user's name and mail address for template expansion.
    static inline std::function<void(QString &name, QString &mail)> userInfo;
    // Replaces a range by a local file's text as one undo step.
    bool replaceWithFile(const SLayoutPos &from, const SLayoutPos &to, const QString &path);
    // The document is an output or grep-result document.
    bool isOutputDocument() const;

    // Boxes (layout lines and 1-based display columns, both ends included).
    void blankBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn, bool ownUndoGroup);
    void deleteBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn, bool ownUndoGroup);
    void deleteBoxSelection(bool ownUndoGroup);
    void getBoxRect(int &firstLine, int &lastLine, int &leftColumn, int &rightColumn) const;
    // Inserts text at a display column of a layout line, padding the line
    // with spaces when it is shorter.
    void insertAtColumn(int line, int column, const QString &text, bool pad);

    // The range of count document lines from a layout line, clipped to the end.
    void lineRangeForCount(int line, int count, SLayoutPos &from, SLayoutPos &to, bool logical) const;
    // Deletes count lines from the caret's line (the newline before them when
    // they end the text) and puts the caret on the first non-blank after.
    bool deleteLines(int count);
    // The caret after a line-wise delete: off the empty place after the
    // final line end onto the line before when the delete took that line
    // end (leavePastEnd), then on the first non-blank (the last character of
    // a blank line).
    void caretAfterLineDelete(bool leavePastEnd);
    void caretAfterLineDelete(bool leavePastEnd, int line);
    // Opens an empty line below (or above) a line with the auto-indent of the
    // type; the caret goes onto it.
    bool openLine(int line, bool above);
    // Opens an empty line below line (above it) with the auto-indent that
    // indentLine gives; byLogical takes the logical lines of both. The vi
    // engine notes the indent and its line (autoIndentLine, autoIndentText)
    // so that an unused indent goes again; the position history records the
    // caret. A fold at the line opens first.
    bool openLineBelow(int line, int indentLine, bool byLogical);
    bool openLineAbove(int line, int indentLine, bool byLogical);
    // Opens `times` lines below the caret's line, each holding text after
    // the indent lastIndent, as one insertion (a counted o or O after its
    // first lines): the same result as openLine then insertString per line
    // where the auto-indent gives every new line that indent. False, with
    // nothing done, where it would not (the auto-indent gives another), or
    // where each line needs its own step (a fold at the line, a selection).
    bool openLinesBelowWith(const QString &text, int times, int mergeKind, const QString &lastIndent);
    // When the caret stands at the end of the indentation lastIndent on
    // layout line indentLine and the line holds nothing else, the
    // indentation goes, folded into the insertion that made it in the undo
    // history; the caret goes to the line's start. True when it went.
    bool removeUnusedAutoIndent(int indentLine, const QString &lastIndent);
    // Ctrl+E: the character of the line above at the caret's display column
    // is inserted (its line end as a line break when the line above ends
    // before that column); nothing on line 1.
    bool insertCharFromAbove();
    // Toggles the case of count characters from the caret (not past the line
    // end); the caret goes after them, pulled back onto the last character.
    bool toggleCase(int count);

    // ---- indentation of new lines ----
    // The indentation for a new line next to a layout line, C-style: below
    // (Enter, o) or above (O) it. offset: where the text considered ends on
    // that line, -1 for the whole line; 0 or an offset inside the line's
    // indentation gives the indentation (up to the offset).
    bool computeAutoIndent(int layoutLine, int offset, QString &indent, bool below) const;
    // The indentation after a line whose text (up to length, -1: all of it)
    // ends with an opening markup tag: one tab width past the tag's '<';
    // false when the line ends no opening tag.
    bool computeTagIndent(int layoutLine, int length, QString &indent) const;
    // The "switch" or "case" line that a case label typed on a layout line
    // belongs under (blocks closed above are passed over); the line
    // (layout) and its whole text.
    bool findEnclosingSwitchLine(int &layoutLine, QString &text) const;
    // The layout line's document line holding the '{' that a '}' typed at
    // the position would close; 0 when none. (Document line.)
    int matchingOpenBraceLine(int layoutLine, int offset) const;

    // ---- commands on the text at the caret ----
    // Swaps the argument (or, in CSV view mode, the cell) at the caret with
    // its neighbour on the right or left; false when nothing moved.
    bool shiftArgument(bool right);
    // The cell swap at a position in CSV view mode; the caret follows the cell.
    bool swapCellAt(const SLayoutPos &pos, bool right);
    // Box-selects the 1-based cell column of the table block that holds the
    // logical line; false when there is none.
    bool selectCsvColumn(int logicalLine, int column);
    // The cell commands of the CSV view mode over the selection (a stream:
    // its range in one engine undo group; a box: each line's range from the
    // box's left to its right column, one undo group; none: the caret's cell).
    enum ECellCommand { CellQuote, CellUnquote, CellDrawBorder, CellEraseBorder };
    bool cellCommand(ECellCommand kind);
    // In CSV view mode an empty record (one separator fewer than the caret
    // line's cells) before or after the caret's line; false for a line of
    // fewer than two cells.
    bool insertEmptyCsvRecord(bool after);
    // Splits cells: with a box selection every line of the box at the box's
    // left column (one undo group), else the cell at the caret; the
    // selection is cancelled.
    bool splitCells();
    // One argument of a source line (offsets into the line's text).
    struct SArgumentSpan {
        int start = 0;
        int length = 0;
        bool firstInParens = false;
        bool closedByParen = false;
    };
    // The comma-separated arguments of a line, nested lists included, sorted
    // by start; false when a quoted text is not closed.
    static bool parseArgumentList(std::vector<SArgumentSpan> &spans, const QString &text, int length);
    // Moves past the closing quote (a backslash makes the next character
    // literal); false when the end comes first.
    static bool skipQuoted(const QChar *&p, const QChar *end, QChar quote);
    static void skipSpaces(const QChar *&p, const QChar *end);
    // Resolves the #if block whose #if line is the caret's line; elsewhere a
    // message box and false.
    bool resolveIfBlockAtCaret();
    // Adds delta at the caret: to the digits of a number from a digit or a
    // '-' under the caret (the sign stays outside: -5 + 1 is -6; leading
    // zeros stay), else moves the word through its group of the type's
    // "keywordList", else moves an ASCII letter round its alphabet or a
    // full-width Latin letter within its own 26. False when nothing changed.
    bool incrementAtCaret(qint64 delta);
    // The word under the caret between "true" and "false" (either case).
    bool toggleTrueFalse();
    // Swaps the case of count ASCII and full-width Latin letters from the
    // caret (not past the line end); without any the caret only moves on.
    // A stream selection is toggled whole instead, the caret at its start.
    void toggleCaseAtCaret(int count);

    // ---- clipboard ----
    // Copies the selection (a box as a box); without one the word under the
    // caret (false on a blank or when there is none). append: a stream
    // selection follows the clipboard's text without a separator.
    bool copyToClipboard(bool append);
    // copyToClipboard (false), then the selection, the box or the copied
    // word is deleted.
    bool cutToClipboard();
    // The word under the caret on its line; false on blanks or a line end.
    bool wordAtCaret(SLayoutPos &from, SLayoutPos &to) const;
    // The regular-expression pastes: the clipboard's text escaped (escape)
    // between open and close, into the vi command line while it is open
    // (as literal text up to its first line break, never as keys), else
    // at the caret. False when the clipboard holds no text.
    bool pasteRegex(const QString &open, const QString &close, const std::function<void(QString &)> &escape);
    // An entry of the clipboard history chosen in its dialog: inserted at the
    // caret and put on the clipboard, or (atCursor false) only put on the
    // clipboard unless it is the first entry (the clipboard's text now).
    void useClipboardHistoryEntry(const QString &entry, bool atCursor, bool isFirst);
    // Output documents: a text pasted while a script waits for console
    // input goes to the script instead; true when it was taken.
    static inline std::function<bool(const QString &)> consolePasteHook;
    // Every line of the text gets the global "quoteStr" in front; nothing
    // follows a final line end.
    static void quoteLines(QString &text, const QString &prefix);
    // Every CR LF, lone CR and lone LF becomes newlineText.
    static void convertNewlines(QString &text, const QString &newlineText);
    // Drops the run at the end of the text made of characters of the set.
    static void trimTrailingChars(QString &text, const QString &set);
    // The text of a range as text, also marked as whole lines when lineWise;
    // afterwards vi's visual mode ends.
    bool copyRangeToClipboard(const SLayoutPos &from, const SLayoutPos &to, bool lineWise);
    // The selected text of the view as a box.
    bool copyBoxToClipboard();
    // Pastes a text as a box: its lines go into consecutive lines at the box
    // selection's top-left corner, else at the caret's line and column (lines
    // shorter than the column are padded); the caret does not move.
    void pasteBoxText(const QString &text);
    // Puts each text into consecutive layout lines at a display column, the
    // last of them into nextLine - 1; overwriteWidth 0 inserts, otherwise
    // each replaces that many columns.
    void pasteBoxLines(int nextLine, int column, const QStringList &lines, int overwriteWidth);

    // The innermost markup tag left open before a layout position: its name
    // and the leading blanks of the line it opens on; false when none.
    bool findUnclosedTag(const SLayoutPos &pos, QString &name, QString &indent) const;
    // Inserts at the caret the field of the line above that starts at the
    // caret's display column and ends before any of the separators.
    bool insertFieldFromAbove(const QString &separators);
    // Records the caret in the program-wide position history.
    void pushPositionHistory();

    // ---- lines of a range (layout lines, both ends included) ----
    // Renumbers the nth number (0 and 1: the first) of each line that starts
    // a document line from first to last: the first line found keeps its
    // number, each later one gets the previous plus step, keeping leading
    // zeros; with onlyMarked only the lines carrying the :g mark.
    void renumber(int first, int last, int nth, int step, bool onlyMarked);
    // Re-wraps the paragraphs of the document lines from first to before end
    // (-1: up to the first empty line) to a display width; the caret goes to
    // the first line.
    void reflowParagraph(int first, int end, int width);
    // Pastes the clipboard at the caret: a box as a box (by the box format,
    // or with "boxPasteObeyBoxMode" by the box mode), else as text, quoted
    // with quoted and with the document's newlines when
    // "changeNewLineToDocNewLine" is on.
    void pasteClipboard(bool quoted);

    // ---- deletion commands ----
    // From the caret to the start of the next word (a ruled line right of
    // the word keeps its column), to the logical line end, from the start
    // of the word before, from the smart line head; a stream selection is
    // deleted instead. Nothing while the vi engine is on its command line.
    bool deleteToWordEnd();
    bool deleteToLineEnd();
    bool deleteFromWordStart();
    bool deleteToLineStart();
    // The selection (stream or box), else one line from the caret's line.
    bool deleteOneLine();

    // ---- line commands (the selected lines, else the whole document) ----
    // Sorts by UTF-16 code value, stably; a box selection sorts its lines by
    // the text from its left column. Descending is the ascending order
    // reversed.
    bool sortSelectedLines(bool ascending);
    bool reverseSelectedLines();
    // Deletes the lines that hold nothing but their line end.
    void deleteEmptyLines();
    // Puts begin at the start and end before the line end of each line.
    bool insertAtLineEnds(const QString &begin, const QString &end);
    // Soft breaks of the layout become line ends (indented like the
    // continuation when "indentToSpace" is on).
    bool convertLayoutNewlines();
    // The line ends of the lines become newlineText.
    void changeNewlines(const QString &newlineText);
    // Alignment 0 left, 1 centre, 2 right: of a box, of the ruled cell
    // around the caret, or of lines in the layout width.
    enum EAlign { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    bool alignLines(int type);
    bool canAlign() const;
    // The selected lines (layout), else 1 to the last line.
    void commandLines(int &first, int &last) const;
    // Each selected line (else the caret's line) of the form "#define rest"
    // (blanks allowed around '#') hands its rest to the vi engine's define
    // command; the number of lines handed over.
    int registerSelectedDefines();

    // Runs an edit command of the view that needs no dialog by its
    // catalogue id; false when the id is not one of them.
    bool runEditCommand(int id);
    // The enabled state of such a command; -1 when the id is not one of them.
    int editCommandEnabled(int id) const;
    // The C time format of a date or time command.
    QString dateCommandFormat(int id) const;

    bool undo();
    bool redo();

    // Set while the paste command runs: a selection it replaces is not
    // copied to the clipboard.
    static inline bool pasteInProgress = false;
    void beginUndoGroup();
    void endUndoGroup();
    // One undo step for everything done while it lives, also when the
    // operations inside open and close groups of their own.
    class CUndoStep {
    public:
        explicit CUndoStep(CEditOps &ops);
        ~CUndoStep();
        CUndoStep(const CUndoStep &) = delete;
        CUndoStep &operator=(const CUndoStep &) = delete;
        // Forgets the document (it was closed meanwhile).
        void dismiss() { m_engine = nullptr; }

    private:
        CEngineEdit *m_engine;
    };

    // The document's newline and LF-to-document conversion.
    QString newline() const;
    void toDocumentNewlines(QString &text) const;
    // The logical text of the layout line's document line without its line end.
    QString logicalLineText(int layoutLine) const;
    // The caret's logical position; `line` receives its logical line's text.
    STextPos logicalCaret(QString &line) const;
    // The leading blanks of a text.
    // unit written `times` times over, in a buffer of huge pages where it is
    // large (a count on an insert makes tens of megabytes at once).
    static QString repeatedText(const QString &unit, int times);
    static QString leadingBlanks(QStringView text);

private:
    void afterEdit();
    void afterUndoStep();
    bool settingOn(int index) const;
    int settingInt(int index) const;
    QString settingString(int index) const;
    // editAtDiff "clear": the edit ends the view's document comparison.
    void comparisonRule();
    // The ruled-line element at or right of a position on its line and the
    // text up to it; false when there is none.
    bool blanksTail(const SLayoutPos &at, SLayoutPos &element, QString &tail) const;
    static void dropTrailingBlanks(QString &tail, int most);
    IViHost *m_host;
    CViewCore *m_core;
    CViEngine *m_vi;
};
