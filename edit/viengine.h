#pragma once
// CViEngine: the one modal key interpreter shared by every text view. It
// holds the input mode, the vi command being typed (counts, prefix,
// operator, motion, register), the '.' record, the registers, the histories
// and the table of character equivalents of the in-line find. It never owns
// a view: the view a key works on is found anew for every command
// (targetView) and reached only through IViHost.
//
// Modes: 0 insert (also modeless editing when vi is off), 1 vi command,
// 2 overwrite, 3 command line.
//
// Key strings (sendKeys): every UTF-16 unit is a key, a CR followed by LF is
// one LF. A unit whose low byte is 0xFF (for example U+00FF) is an escape
// unless the feed is literal: the unit after it names a special key, its low
// byte the virtual-key code (0x25 Left, 0x26 Up, 0x27 Right, 0x28 Down,
// 0x24 Home, 0x23 End, 0x21 PageUp, 0x22 PageDown, 0x2E Delete) and its high
// byte the modifiers: 0x04 Shift, 0x08 Ctrl, 0x20 move by logical lines.
// viKeyEscape() builds such a pair. Esc is U+001B, Enter U+000D, Backspace
// U+0008 and Tab U+0009 as themselves.
//
// The engine hands out the views it works on as IViHost (targetView and the
// view members), so its header brings the host interface along. The state
// the rest of the program reads (CViState) and the settings reader
// (CViOptions) are its bases.

#include "edit/editops.h"
#include "edit/excommand.h"
#include "edit/vihost.h"
#include "edit/vilimits.h"
#include "edit/vioptions.h"
#include "edit/vistate.h"
#include "settings/vimode.h"
#include "view/layoutpos.h"

#include <QString>
#include <functional>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

class COperationScope;
class CGlobalSettings;
class IExApplication;
class CTypeSettings;
class CViewCore;
class CViewCursor;

class CEditEngine;
class COperationScope;
class CSearchPattern;
class CGlobalMarkTable;

// The value of a substitution's expression replacement against the
// pattern's last match ("(???)" and false when it fails or no evaluator is
// installed). The replace dialog uses it too.
bool evalExpressionText(const CSearchPattern &pattern, QString &out, const QString &expression);
struct SMarkEntry;
struct SViCompletionList;
struct STextPos;

// The global marks 'A'-'Z' and the marks of the jump commands.
CGlobalMarkTable &getGlobalMarkTable();
// The path a mark entry belongs to.
QString markPath(const SMarkEntry &entry);
// A document closes: its global marks keep path and position but lose the
// engine, and its entries leave the position history.
void forgetDocumentMarks(CEditEngine *engine);

// The escape pair of a special key for sendKeys.
QString viKeyEscape(int virtualKey, int modifiers = 0);

// One register: text (newlines as in the document), kind and fold record.
struct SRegister {
    CPlantedText text;
    quint8 kind = 0;  // 0 character-wise, 1 line-wise, 2 box
    std::vector<int> folds;
};

// One mapping of the ':map' table: the keys it stands for, and whether it
// is being expanded (a mapping never fires inside itself).
struct SKeyMapEntry {
    int busy = 0;
    CPlantedText rhs;
};

// The vi key-map table of the ':map' commands (distinct from the key-binding
// maps of the settings, SKeyMap).
struct SViKeyMapTable {
    QString pendingMapKeys;                // keys typed that may still begin a mapping
    std::map<QString, SKeyMapEntry> maps;  // exact, case-sensitive keys
};

class CViEngine : public CViOptions, public CViState {
public:
    // One row of the ex command table: its name, its flags (ExRange...,
    // ExFileArgument, ExEdits of edit/excommand.h), the handler that runs it
    // in the engine or, without one, the id the host carries it out by.
    struct SExCommandEntry {
        const char16_t *name;
        quint32 flags;
        void (*handler)(CViEngine *vi, SExCommandArgs *args);
        EExCommand id;
        const char16_t *syntax;
        const char16_t *description;
    };

    // Bits of the key table's flags.
    enum : quint32 {
        KeyEdits = 0x01,
        KeyRepeatable = 0x02,
        KeyMotion = 0x04,
        KeyLineWise = 0x08,
        KeyOperator = 0x10,
        KeyVisual = 0x20,
    };
    // The modes under the engine's short names.
    static constexpr EViMode ModeInsert = EViMode::Insert;
    static constexpr EViMode ModeCommand = EViMode::Command;
    static constexpr EViMode ModeOverwrite = EViMode::Overwrite;
    static constexpr EViMode ModeCommandLine = EViMode::CommandLine;

    // A count repeats a command at most this often (a typed count itself
    // saturates only at the largest int: G and '|' take it whole); repeated
    // texts of inserts and puts may not grow beyond kMaxRepeatUnits UTF-16
    // units.
    static constexpr int kMaxCount = kViMaxCount;
    static constexpr qint64 kMaxRepeatUnits = kViMaxRepeatUnits;

    explicit CViEngine(CGlobalSettings *settings = nullptr);
    ~CViEngine();
    CViEngine(const CViEngine &) = delete;
    CViEngine &operator=(const CViEngine &) = delete;

    // ---- views ----
    IViHost *targetView() const;
    // A view going away (a ":q" may close the one a key works on): the
    // engine forgets it wherever it holds it.
    void forgetView(IViHost *view)
    {
        for (IViHost **p : {&activeView, &explicitView, &defaultView, &m_view})
            if (*p == view)
                *p = nullptr;
        if (m_scopeDepth > 0)
            m_forgottenViews.push_back(view);
    }

    // ---- modes and reset ----
    void setMode(EViMode m);
    void resetCommandState(bool fromCommandLine, bool clearFlags);
    void reset();

    // ---- counts, flags, registers ----
    // The count in force, cut to kMaxCount; typedCount is the same uncut.
    int effectiveCount() const;
    int typedCount() const;
    bool awaitsCharArgument() const;
    int registerIndex();
    CPlantedText &currentRegister();
    std::vector<int> &currentFoldRecord();
    int currentRegisterKind();
    void setCurrentRegisterKind(int kind);
    void selectRegister(char16_t ch);
    void storeToRegister(const QString &text);
    void pushNumberedRegister(const QString &text, int kind, const std::vector<int> &folds);
    // Register `index` as registerIndex() counts them (0-9, then 'a'-'z').
    const SRegister &registerAt(int index) const { return registers[registerSlot(index)]; }
    const SRegister &unnamedRegister() const { return unnamed; }
    void setRegister(char16_t name, const QString &text, int kind);
    void yankLines(int count, bool showMessage, bool pushNumbered);
    void yankRange(const SLayoutPos &from, const SLayoutPos &to, bool lineWiseYank, bool pushNumbered);
    void yankBox();
    void showStatus(const QString &text);
    void printToOutput(const QString &text);

    // ---- keys ----
    bool processKey(char16_t ch, int count = 1);
    // processKey's work, without its guard against running out of memory.
    bool takeKey(char16_t ch, int count);
    int keyNesting = 0;  // processKey calls open
    // Takes back what the operation changed in the view's text.
    void takeBackOperation(const COperationScope &operation, IViHost *view);
    bool dispatchViKey(char16_t ch, int count, bool &handledAsMotion);
    void applyOperator();
    bool sendKeys(const QString &keys, bool literal = false);
    // Every key of the string is a command-mode key, also when the vi layer
    // is off (a finished command returns to command mode, not to insert
    // mode, until the string ends); the previous mode comes back afterwards
    // unless a key left insert or another mode open.
    void sendKeysAsViCommand(const QString &keys);
    void executeRegister(char16_t ch);
    void dotRepeat();
    // The caret was moved by a cursor key or a click during an insert: what
    // '.' repeats from here on is an insert of the text typed after the move.
    void stopRecordingInsert();
    void insertTyped(const QString &text);

    // ---- motions ----
    void loadCharEquivalents();
    // The units f, F, t and T with `ch` stop at: `ch` and, when set so, its
    // full-width and other equivalents.
    QString findTargets(char16_t ch) const;
    bool matchesCharAt(const QChar *p, char16_t ch) const;
    bool findChar(char16_t ch);
    bool zCommand(char16_t ch);
    void foldLevelCommand(char16_t ch);
    void foldHeadings(int level);

    // ---- operators and edits ----
    void changeLines(int n);
    void replaceChars(char16_t ch, int n);
    void overwriteAtCursor(char16_t ch, int n);
    void shiftLineRange(int first, int last, bool left, int times);
    bool shiftArgument(bool right, int n);
    void putAfter(int n);
    void putBefore(int n);
    void putSource(QString &text, int &kind, std::vector<int> &folds);
    void numberCommand(char16_t ch, int n);

    // ---- insert and overwrite ----
    void enterInsertMode(bool keepCount, bool redraw);
    void insertModeChar(char16_t ch, int count);
    // In insert mode, the run of keys from `from` that would each go into
    // the text as typed (no abbreviation, line end or control key but a tab
    // that stays a tab among them, and a key with a typing rule only where
    // the keys before it in the run leave the rule nothing to do) typed as
    // one insertion: the same text, undo step, '.' record and inserted-text
    // register as key by key, in time linear in the run and not in the
    // line. Returns the keys taken; 0 (nothing done) for fewer than two or
    // when a key would do more than go in. `repeating`: the keys are the
    // inserted text that '.' types again (insertModeChar's keys, not
    // processKey's: nothing is recorded).
    int typeRunAsOne(const QString &keys, int from, bool repeating = false);
    // How many more keys the engine takes: kViMaxKeys less those taken, one
    // by one or in runs, under the fuzzer; no bound elsewhere.
    qint64 keyRoom() const;
    // typeRunAsOne in overwrite mode: a run of printable ASCII keys written
    // over the text as one edit, with what each key took kept for
    // Backspace. overwriteKeysAsOne writes such keys (false, nothing done,
    // where the editor must take them one by one).
    int overwriteRunAsOne(const QString &keys, int from);
    bool overwriteKeysAsOne(QStringView run);
    void overwriteChar(char16_t ch);
    bool finishBoxInsert(IViHost *view);
    bool computeBraceIndent(IViHost *view, QString &out);
    static bool isCaseLabelLine(QStringView text, int end, int *caret, const CTypeSettings *ts);
    void toggleOverwriteMode();
    // Abbreviation expansion while typing; true when it handled the key.
    bool expandAbbreviation(char16_t ch, int count);

    // ---- visual mode ----
    // n lines from a layout line, line-wise, the anchor at the start; by
    // document lines, each document line counts once with all its layout
    // lines. Never beyond the end of the text.
    void selectLines(int firstLine, int n, bool byDocumentLines);
    // The range an ex command works on as the view's selection: whole lines
    // (from the start line through the end line, the end line only when the
    // end offset is above 0) or the exact range.
    void selectRangeForCommand(const SLayoutPos &from, const SLayoutPos &to, bool anchorAtEnd, bool wholeLines);

    // ---- key maps and ex aliases ----
    bool addMapping(const QString &key, const QString &rhs);
    bool removeMapping(const QString &key);
    bool lookupMapping(const QString &keys, SKeyMapEntry *&entry, bool &partial);
    void listMappings(QString &out) const;
    bool keyMapMatch(char16_t ch);
    bool visualKeyOverride() const;

    // ---- marks ----
    bool setMarkCommand(char16_t ch);
    bool jumpToMarkLine(char16_t ch);
    bool jumpToMark(char16_t ch);

    // ---- command line ----
    // Opens the line with lastKey as its prefix (':' with a range, '/' and '?').
    void openCommandLine(bool withRange);
    void openExCommandLine();
    void openSearchLine(char16_t key);
    // A key typed on the line; false when the line refused it.
    bool commandLineChar(char16_t ch, int count = 1);
    // A non-empty text replaces the line; the line is shown in the status bar.
    void showCommandLine(const QString &text, bool cursorToEnd);
    void commandLineInputString(const QString &text);
    // Puts text into the open command line at its caret as it stands, up to
    // its first line break: no unit of it acts as a key.
    void insertCommandLineText(const QString &text);
    // The line as shown: a control character as '^' and the character + 0x40;
    // caret gets the shown caret index.
    QString commandLineDisplayText(int *caret = nullptr) const;
    // Cursor and history keys on the line (virtual key, modifier bits 0x04
    // Shift, 0x08 Ctrl); false when Shift is held or the key is not one of them.
    bool commandLineKeyDown(int vk, int modifiers, int count = 1);
    // The Delete key: the character at the caret.
    void commandLineDelete();
    // The edit control changed the text itself (paste, mouse).
    void commandLineTextChanged(const QString &text, int caret);
    // For a ":" line with a substitute, global or vglobal command: whether its
    // pattern is still being typed (else its replacement is), the typed
    // pattern and replacement and where that part starts and ends in the
    // line; false when neither is being typed.
    bool substituteLineParts(bool &inPattern, QString &pattern, QString &replacement, int *partStart = nullptr,
                             int *partEnd = nullptr);
    // Runs the ':' line without its prefix.
    void runCommandLine();
    // Multi-level redo: an older vi command from the history, beginning with
    // the keys typed so far, on the line as ":vicmd " + the command.
    void recallViCommand();
    // The completion key: in command mode the vi command list (after an
    // operator its motions); on a '/' or '?' line the regular-expression
    // list, or the search options once they have begun; on a ':' line the
    // ex completion. The line and its edit control get the result.
    void completeCommandLine();
    // Ex completion: the regular-expression list inside the pattern of :s,
    // :g or :v, :set option names and colour names, else command names and
    // ex aliases after the range.
    void completeExCommandLine();
    // A key from the symbol candidates that ":tagsjump" completion shows. A
    // letter or '_' joins the command line and the hits of the longer name
    // are shown (or the message that there are none); Esc leaves the line
    // as it is and Backspace goes to it; anything else, a pick (0) among
    // them, jumps to the selected line, records the command line in the ex
    // history and ends it.
    void symbolJumpKey(char16_t ch, const QString &selectedLine);
    // File-name completion of a file argument: placeholders expanded, the
    // entries of its folder beginning with its name (directories with a
    // '/'); one is taken, several go to the picker. False when nothing was
    // chosen, with error set when the expansion failed.
    bool completeFileName(const QString &path, QString &result, QString &error);
    // Runs the '/' or '?' line; true when it ran (found tells the result).
    bool doSearch(bool &found, bool &aborted, QString &searchMessage);
    bool searchLineEntered(const QString &line);

    // ---- ex commands ----
    // The rows the line is matched against, up to a row without a name: the
    // built-in rows, then those the features added (CExCommandRegistry).
    static const SExCommandEntry *exCommandTable();
    static const SExCommandEntry *builtinExCommandTable();
    void executeExCommand(const QString &text);
    // Opens the folds of a layout-mode view over document lines first …
    // last: each fold head from the view line of the first line (or of the
    // fold that hides it) on whose document line lies before the last line.
    // True when one was opened.
    static bool openFoldsInRange(CViewLineMgr *m, int first, int last);
    const SExCommandEntry *findExCommand(const QChar *&cursor, const QChar *&end, bool &bang, QString &name,
                                         bool skipBlanks);
    bool parseRange(int &status, const QChar *&cursor, const QChar *end, int &first, int &last, int current,
                    int lineCount, int maxAddress);
    int parseRangePrefix(const QString &text);
    // The view's edit permission for an ex command (false without a text view).
    static bool isTargetEditable(IViHost *view);

    // ---- vi search ----
    void searchNext(int n);
    void searchPrevious(int n);
    void searchWord(bool forward, bool stopAtBraceLine);
    void searchAfterWord();
    void searchBeforeWord();
    // Refreshes the incremental search after a change of the search line;
    // Esc on the line puts the caret and the pattern back.
    void incrementalSearch();
    void cancelIncrementalSearch();
    // The suffix of a search line ("/w", "/il" …) into option bits; false
    // when the line has none. The delimiter is found by findUnescaped.
    static bool parseSearchOptions(QChar delimiter, QString &pattern, quint32 &options);
    // The first ch from an index on that no backslash escapes (-1: none).
    static int findUnescaped(const QString &text, int from, QChar ch);
    // A romaji query as words to search (regex: from a romaji dictionary).
    void romajiExpand(const QString &query, QStringList &words, QString &regex);
    void findPatternLine(bool &failed, int &line, const QString &pattern, int start, bool forward);
    // One address (a term and its offsets) at the cursor; false when no term
    // stands there; status 1 on a bad mark or pattern.
    bool parseAddress(int &status, const QChar *&cursor, const QChar *end, qint64 &value, int current, int lineCount);
    // Copies up to an unescaped delimiter (a backslash keeps the character
    // after it, both copied); true when the delimiter was found (the cursor
    // then stands after it).
    static bool readDelimited(const QChar *&cursor, const QChar *end, QChar delimiter, QString &out);
    // The search pattern flags of the ex commands for a pattern: regular
    // expression with groups kept, vi-style groups and case by the settings.
    quint32 exSearchFlags(const QString &pattern) const;

    // ---- line editing ex commands ----
    void copyOrMoveLines(SExCommandArgs &a, bool move);
    void printNumberedLine(SExCommandArgs &a, CViewCore *c, int i, QString &out);
    static void appendViewLine(CViewCore *c, int i, QString &out);

    // ---- :set and :typeset ----
    // One row of the option table: name, scope (0 pseudo, 1 global, 2 file
    // type), kind (1 bool, 2 integer, 3 string, 4 colouring-rule list, 5
    // enumeration, 6 type, 7 all), the special rows (layout, autoLength,
    // wrapScan), the setting's name, syntax and description (null on
    // alias rows).
    struct SSetOptionEntry {
        const char16_t *name;
        quint8 scope;
        quint8 kind;
        quint8 special;
        const char *setting;
        const char16_t *syntax;
        const char16_t *description;
    };
    static const SSetOptionEntry *setOptionTable();
    // The row of a whole name, ignoring case; null when none.
    static const SSetOptionEntry *findSetOption(const QString &name);
    // The main option rows with a syntax text (boolsOnly: the bool ones).
    static void collectSetOptionRows(bool boolsOnly, QStringList &names, QStringList &syntaxes,
                                     QStringList &descriptions);
    static bool formatGlobalOption(const SSetOptionEntry *e, QString &out, const CGlobalSettings &gs);
    static bool formatTypeOption(const SSetOptionEntry *e, QString &out, const CTypeSettings &ts, int element);
    void collectOptionLines(QStringList &lines, CTypeSettings *given);
    void printOptionListing(CTypeSettings *given);
    void setOptions(SExCommandArgs &a, CTypeSettings *given);

    // ---- substitution and :g / :v ----
    // A substitution over the lines a :g run marked, in one batch; declined
    // (nothing changed, nothing told) where it cannot be done so: asking
    // (c), an expression (e), a text that takes or puts in a line end. The
    // run then goes line by line.
    struct SMarkedSubst {
        bool declined = false;
    };
    // The core of :s, sg, sc, sgc (flags 0: parse the argument); with
    // `marked`, over the marked lines of the range only.
    bool substituteRange(SExCommandArgs &a, quint32 substFlags, SMarkedSubst *marked = nullptr);
    bool parseSubstituteArgs(const QChar *begin, const QChar *end, QString &pattern, QString &replacement,
                             quint32 &substFlags, int &occurrence);
    // Whether a :g run of the command (its row name, its text) changes
    // lines only: deletions, and substitutions without an expression.
    static bool editsLinesOnly(std::u16string_view rowName, const QChar *command, const QChar *end);
    // Tells the window the pattern a substitution used (once per :g run).
    void announceSearchPattern(IViHost *view, const QString &pattern);
    bool substituteLines(SExCommandArgs &a, const QString &pattern, const QString &replacement, quint32 searchFlags,
                         quint32 substFlags, SMarkedSubst *marked = nullptr);
    bool substituteEachMatch(SExCommandArgs &a, const QString &pattern, const QString &replacement, quint32 searchFlags,
                             quint32 substFlags);
    void globalCommand(SExCommandArgs &a, bool wanted);
    void printMarkedLines(IViHost *view, int first, int last, bool numbered);
    // Whether the command part of a :g is more than a bare command word.
    bool isNotBareCommandWord(const QChar *begin, const QChar *end) const;
    // :g with "d": the marked lines of first … last but the last, deleted in
    // slices, each a change of its own, the window painting between them;
    // gatherRun opens the run's change (lines that fit in one slice go
    // inside it). False when the text changed in a pause by other hands or
    // the session is ending: the run ends with the lines deleted so far, no line marked any more.
    bool deleteMarkedLinesButLast(IViHost *view, int first, int last, const std::function<void()> &gatherRun);
    // :g with "m0" or "m$" (the argument `arg`): the marked lines of
    // first … last moved as the per-line run moves them, one by one to the
    // top (each above the one before) or to the end (in their order), in
    // one reordering; the caret as the run leaves it. The number of lines
    // moved, or 0 when the run is left to the per-line loop.
    int moveMarkedLines(IViHost *view, int first, int last, QStringView arg);
    // The caret on the first non-blank of view line `line`, as a line-wise
    // ex command leaves it.
    static void caretToFirstNonBlank(IViHost *view, CViewCore *c, int line);
    QString lastSubstPattern;
    QString lastReplacement;
    // The script layer's evaluation of a substitution's e replacement: the
    // $-variables from the pattern's last match, then the expression's value
    // into out; false when it failed.
    static inline std::function<bool(const CSearchPattern &pattern, QString &out, const QString &expression)>
        expressionEvaluator;

    // The application behind the ex commands for files, windows, settings,
    // tests and folders (edit/exapp.h); without one those rows go to the
    // view's host.
    IExApplication *exApp = nullptr;
    // Carries out a command that is no row of the engine's own table: the
    // registered handlers (edit/exregistry.h) of the application stage
    // (unless viewOnly), then those of the view stage, then the view's host.
    void runRegisteredExCommand(SExCommandArgs &args, bool viewOnly = false);
    // A command that works on a view's lines met no view (the rc file runs
    // before any window opens): the message names the line skipped.
    void refuseWithoutView(const SExCommandArgs &args);
    // The extension-to-type map listed in the output (all types).
    void printAllTypeMappings();

    // ---- state (names as the rest of the program uses them; what it reads
    // without driving the engine is in CViState) ----
    IViHost *defaultView = nullptr;
    IViHost *explicitView = nullptr;
    bool newUndoUnit = false;
    bool abort = false;
    char16_t lastFindCommand = 0;
    char16_t lastFindChar = 0;
    quint8 registerName = 0;
    bool registerAppend = false;
    bool literalSendKeys = false;
    bool imeOpenAtInsertEnd = false;
    bool imeOpenAtCommandLine = false;
    bool dispatchEnabled = true;
    bool mapPartialMatch = true;
    bool suppressIncSearch = false;
    bool abbrevGuard = false;
    bool lineMotion = false;
    quint8 atDepth = 0;
    qint64 keysTaken = 0;    // one by one or in runs, over the engine's life
    qint64 unitsRepeated = 0;  // by clampCount's inserts and puts, likewise
    int viCommandFeeds = 0;  // sendKeysAsViCommand calls running
    // Keys of a feed still to come after the one being handled (a macro, a
    // mapping, keys sent by a script or over D-Bus): the incremental search
    // waits for the last of them, as a user typing ahead waits for the screen.
    int typeaheadKeys = 0;
    bool incSearchPostponed = false;
    quint8 dotCountFlags = 0;
    int dotCount = 0;
    quint8 dotRegister = 0;
    int commandCount = 1;
    SRegister unnamed;
    // Held by slot: '1'-'9' are a ring that a push turns (registerSlot).
    std::array<SRegister, 36> registers;
    int globalLineCount = 0;
    char16_t lastKey = 0;
    char16_t pendingOperator = 0;
    char16_t pendingPrefix = 0;
    char16_t pendingMotion = 0;
    bool keepUndoGroup = false;
    // The pattern the lines of a running :g substituted with, told to the
    // window when the run ends.
    QString globalSearchPattern;
    bool lineWise = false;
    bool inMapExpansion = false;
    // An ex line the user entered on the command line is running (not one
    // of a script or a mapping's expansion).
    bool runningEnteredLine = false;
    bool replayingPending = false;
    QString overwrittenText;
    // Per character typed in overwrite mode, how many characters of
    // overwrittenText it replaced (Backspace gives them all back).
    std::vector<int> overwrittenCounts;
    IViHost *incSearchView = nullptr;
    SLayoutPos incSearchStart;
    std::vector<IViHost *> jumpRecordedViews;
    // The tag name typed so far while the symbol candidates are shown.
    QString completionPrefix;
    QString commandLineBody;
    quint32 searchOptions = 0;
    bool romajiSearch = false;
    // The romaji search: the query expanded into a regular expression (by a
    // dictionary; it is then the last pattern), the query and its words.
    bool romajiExpanded = false;
    QString romajiQuery;
    QStringList romajiWords;
    // The regular expression for a romaji query, with the dictionary named
    // by "romajiSearchDic" (empty: none); empty when the query gives none.
    static inline std::function<QString(const QString &dictionary, const QString &query)> romajiDictionary;
    // The program-wide pattern as it was when the search line opened.
    QString incSearchSavedPattern;
    quint32 incSearchSavedFlags = 0;
    // The command line as the key being handled showed it: the end of the
    // key does not show the same text and caret again.
    struct SShownCommandLine {
        IViHost *view = nullptr;
        QString text;
        int cursor = -1;
    } commandLineShownByKey;
    // What '&' runs again, unseen: it keeps the provenance of the run that
    // gave it (engine/plantedkeys.h).
    CPlantedText lastExCommand;
    int historyIndex = -1;
    // What was typed when Up or Down started stepping through a history.
    QString historyPrefix;
    std::map<QString, CPlantedText> exAliases;
    SViKeyMapTable keyMap;
    std::array<QString, 95> charEquivalents;

    // Auto-indent memory of insert mode: the line after the last line on
    // which Enter inserted an automatic indent (0: none) and that indent.
    int autoIndentLine = 0;
    QString autoIndentText;
    // Box insert kind of the current insert: 'A', 'I', or 0.
    char16_t boxInsertKind = 0;
    int boxTop = 0, boxBottom = 0, boxLeft = 0, boxRight = 0;

    // Type settings of the target view's document (null when none).
    CTypeSettings *typeSettings() const;
    bool tbool(int index) const;

private:
    using Handler = void (CViEngine::*)(int);
    struct SKeyEntry {
        quint32 keyFlags;
        Handler handler;
    };
    static const std::array<SKeyEntry, 127> &keyTable();

    // Context of the key being handled.
    IViHost *view() const { return m_view; }
    void fillRegexCompletion(SViCompletionList &list) const;
    void completeViCommand(IViHost *v);
    // The argument branches of the ex completion: a file argument (directory
    // aliases first) and a tag name.
    void completeFileArgument(IViHost *v, const QString &body, int argStart, EExCommand command, int depth);
    void completeTagArgument(IViHost *v, const QString &body, int argStart);
    // The hits of completionPrefix ("[scope::]name", a '*' added unless it
    // ends with one) shown as symbol candidates; false after the message
    // that there are none.
    bool showSymbolCandidates(IViHost *v);
    CViewCore *core() const;
    CViewCursor *vc() const;
    CEditOps ops() const;
    bool editable() const;
    void endOfCommand(bool handledAsMotion);
    void endWithoutMotion(bool handledAsMotion);
    // An edit ends visual mode (when resetBoxVModeAfterEdit is on) and the
    // stream selection with it; a command line keeps the selection for its
    // range.
    void endVisualModeAfterEdit();
    void applyCursor();
    bool clampCount(qint64 units, qint64 n);
    void addDigit(int d);
    void motionArgument(char16_t ch);
    void prefixG(char16_t ch);
    void setVc(const SLayoutPos &p);
    SLayoutPos caret() const;
    void moveCaret(const SLayoutPos &p);
    void openLineAndIndent(bool above);
    bool typingRules(QString &text, char16_t ch);
    // Whether typingRules() leaves a rule key typed after `before` (typed at
    // the caret, not empty) as it is: what its rules ask of the text before
    // the caret and of the caret at its line end. `lineBlanksBefore`: the
    // line holds only blanks before where `before` went in.
    bool typingRuleInert(char16_t key, QStringView before, bool atLineEnd, bool lineBlanksBefore) const;
    void enterKey(QString &text, int count);
    void escInsert();
    void startDotRecord(char16_t ch, int count);

    // Key handlers.
    bool foldByH();
    void kLeft(int n);
    void kRight(int n);
    void kDown(int n);
    void kUp(int n);
    void kDownFirst(int n);
    void kUpFirst(int n);
    void kZero(int n);
    void kDigit(int n);
    void kFirstNonBlank(int n);
    void kLineEnd(int n);
    void kColumn(int n);
    void kWord(int n);
    void kBigWord(int n);
    void kBack(int n);
    void kBigBack(int n);
    void kEnd(int n);
    void kBigEnd(int n);
    void kGoto(int n);
    void kTop(int n);
    void kBottom(int n);
    void kMiddle(int n);
    void kParaUp(int n);
    void kParaDown(int n);
    void kPercent(int n);
    void kFind(int n);
    void kRepeatFind(int n);
    void kRepeatFindBack(int n);
    void kBracketPrefix(int n);
    void kTab(int n);
    void kPrefix(int n);
    void kOperator(int n);
    void kEsc(int n);
    void kDot(int n);
    void kColon(int n);
    void kSearch(int n);
    void kSearchNext(int n);
    void kSearchPrev(int n);
    void kStarSearch(int n);
    void kInsert(int n);
    void kAppend(int n);
    void kInsertHome(int n);
    void kAppendEnd(int n);
    void kOpenBelow(int n);
    void kOpenAbove(int n);
    void kSubstitute(int n);
    void kOverwrite(int n);
    void kChangeToEnd(int n);
    void kDeleteToEnd(int n);
    void kChangeLinesKey(int n);
    void kJoin(int n);
    void kPut(int n);
    void kPutBefore(int n);
    void kUndo(int n);
    void kRedo(int n);
    void kDeleteChar(int n);
    void kDeleteBack(int n);
    void kYankLines(int n);
    void kTilde(int n);
    void kAmpersand(int n);
    void kOutline(int n);
    void kZZ(int n);
    void kVisual(int n);
    void kVisualLine(int n);

    IViHost *m_view = nullptr;
    // Views forgotten while a key is being handled (until the outermost
    // scope ends, their addresses may not come back as views).
    int m_scopeDepth = 0;
    std::vector<IViHost *> m_forgottenViews;
    // Points m_view at the command's target view for a scope and back after.
    class CTargetViewScope {
    public:
        explicit CTargetViewScope(CViEngine &engine) : m_engine(engine), m_saved(engine.m_view)
        {
            ++engine.m_scopeDepth;
            engine.m_view = engine.targetView();
        }
        // A view that went away inside the scope is not put back.
        ~CTargetViewScope()
        {
            const auto &gone = m_engine.m_forgottenViews;
            m_engine.m_view = std::find(gone.begin(), gone.end(), m_saved) != gone.end() ? nullptr : m_saved;
            if (--m_engine.m_scopeDepth == 0)
                m_engine.m_forgottenViews.clear();
        }
        CTargetViewScope(const CTargetViewScope &) = delete;
        CTargetViewScope &operator=(const CTargetViewScope &) = delete;

    private:
        CViEngine &m_engine;
        IViHost *m_saved;
    };
    bool m_awaitMotionArg = false;
    // The command running took a count cut to kMaxCount (its status says so).
    bool m_countCut = false;
    // The slot of register '1'; a push turns the ring instead of moving
    // nine texts down.
    int m_ringStart = 0;
    int registerSlot(int index) const { return index >= 1 && index <= 9 ? 1 + (index - 1 + m_ringStart) % 9 : index; }
    SRegister &reg(int index) { return registers[size_t(registerSlot(index))]; }
    // The keys of the command before: the host keeps the text it was shown
    // last, so two buffers take turns and a key goes in without allocating.
    QString m_spareKeys;
    // Empties pendingKeys at the end of a command, keeping a buffer.
    void clearPendingKeys();
    void closeCommandLine(bool searchLine);
    bool jumpToMarkImpl(char16_t ch, bool exact);
    void visualOperator(char16_t key, int n, char16_t replacement = 0);
    bool visualLines(int &first, int &last);
    bool putOverEmptyLine(const QString &text, int kind, int times);
    bool jumpToOtherDocument(char16_t ch, const SMarkEntry &entry, bool exact);
    int markLine(char16_t ch);
    void recordSearchPattern(const QString &pattern, bool regex);
    bool repeatSearch(bool forward, QString &notice);
    void searchAroundWord(bool after);
    void reselectPrevious();
    void foldIndentLevel(int level);
    void keepCaretOnDocumentLine(const STextPos &logical);

    // Ex handlers of the commands that work on lines here.
    static void exShift(CViEngine *vi, SExCommandArgs *a, bool left);
    static void exShiftLeft(CViEngine *vi, SExCommandArgs *a);
    static void exShiftRight(CViEngine *vi, SExCommandArgs *a);
    static void exDelete(CViEngine *vi, SExCommandArgs *a);
    static void exWrite(CViEngine *vi, SExCommandArgs *a);
    static void exYank(CViEngine *vi, SExCommandArgs *a);
    static void exJoin(CViEngine *vi, SExCommandArgs *a);
    static void exVicmd(CViEngine *vi, SExCommandArgs *a);
    static void exCopy(CViEngine *vi, SExCommandArgs *a);
    static void exMove(CViEngine *vi, SExCommandArgs *a);
    static void exPrint(CViEngine *vi, SExCommandArgs *a);
    static void exPrintNumbered(CViEngine *vi, SExCommandArgs *a);
    static void exSortLines(CViEngine *vi, SExCommandArgs *a, bool ascending);
    static void exSort(CViEngine *vi, SExCommandArgs *a);
    static void exRsort(CViEngine *vi, SExCommandArgs *a);
    static void exRenumber(CViEngine *vi, SExCommandArgs *a);
    static void exRrenumber(CViEngine *vi, SExCommandArgs *a);
    static void exSwap(CViEngine *vi, SExCommandArgs *a);
    static void exAutofill(CViEngine *vi, SExCommandArgs *a);
    static void exRead(CViEngine *vi, SExCommandArgs *a);
    static void exPasteClipboard(CViEngine *vi, SExCommandArgs *a);
    static void exBinaryValue(CViEngine *vi, SExCommandArgs *a);
    static void exResize(CViEngine *vi, SExCommandArgs *a);
    static void exSubstitute(CViEngine *vi, SExCommandArgs *a);
    static void exSubstituteG(CViEngine *vi, SExCommandArgs *a);
    static void exSubstituteC(CViEngine *vi, SExCommandArgs *a);
    static void exSubstituteGC(CViEngine *vi, SExCommandArgs *a);
    static void exGlobal(CViEngine *vi, SExCommandArgs *a);
    static void exSet(CViEngine *vi, SExCommandArgs *a);
    static void exTypeset(CViEngine *vi, SExCommandArgs *a);
    static void exVGlobal(CViEngine *vi, SExCommandArgs *a);
    QString exAliasExpansion;
    // Whether the last findExCommand went through an ex alias, and the
    // alias's provenance.
    bool exAliasUsed = false;
    EffectJudgeRef exAliasJudge;
};
