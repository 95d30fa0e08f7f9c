#pragma once
// The tag jump from the cursor, decided without windows: the logical line
// under the cursor of a text view or an output pane is tried against the
// references this editor and its tools write, in a fixed order, and the
// first that applies acts through ITagJumpActions (the application opens
// and moves; tests record).
//
// Order: the user's tagjumpRegexp (group 1 the file, group 2 the line);
// normal diff output ("< " / "> " under a hunk header under a
// diff "a" "b" line); "func(ident) [file:line" references; "tag: " lines
// of the tags listing; file and line references (grep output of every
// mode, including the file-name-together mode whose result lines name the
// file on a line above); mark-list lines; HTML links (href= or src=, with
// htdocsPath and the anchor); #include lines (with includePath); a plain
// file name; a web address.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ITagJumpActions {
public:
    virtual ~ITagJumpActions() = default;
    // Opens the file (relative to the current directory) and moves its view
    // to the line (0: where the open leaves it); false when no text
    // document resulted.
    virtual bool openAtLine(const QString &file, int line) = 0;
    // Opens the file of a diff listing and, when it is shown in a two-pane
    // comparison, moves that pane to the line.
    virtual bool openDiffTarget(const QString &file, int line) = 0;
    // Follows a "tag: name TAB file TAB address" line.
    virtual bool jumpToTagLine(const QString &text) = 0;
    // Jumps to the line of the open document whose path or title is text
    // (an untitled document's "* title" as grep writes it, or "Zuno…").
    virtual bool jumpInDocument(const QString &text, int line, int column) = 0;
    // Opens the file and moves to line and column.
    virtual bool openAtPosition(const QString &file, int line, int column) = 0;
    // Opens an HTML reference; with an anchor expression, moves to the first
    // line matching it without regard to case. False when nothing opened.
    virtual bool openHtml(const QString &file, const QString &anchorExpression) = 0;
    // A plain open; handOver lets another running instance that has the
    // file take it without a question.
    virtual bool openFile(const QString &file, bool handOver) = 0;
    // A web address: opened in the editor or handed to the browser.
    virtual void openWeb(const QString &url) = 0;
    virtual void message(const QString &text) = 0;
};

struct STagJumpSettings {
    QString tagjumpRegexp;
    QString htdocsPath;   // ","-separated folders
    QString includePath;  // ","-separated folders
    QString currentDir;   // base of relative names (empty: the process's)
};

// lineAt(n, text) gives layout line n (from 1) with its line end, false
// past the last. True when something was opened or jumped to.
bool tagJumpAtLine(const std::function<bool(int n, QString &text)> &lineAt, int layoutLine,
                   const STagJumpSettings &settings, ITagJumpActions &actions);

// The name of an "#include" line: between the quotes or the angle brackets
// after "#include" (blanks allowed around the '#'). False for other lines.
bool parseIncludeLine(const QString &line, QString &name);

// ---- the tags jump from the word at the caret (commands 32850, 33417, 33404) ----

// What the view hands in: a stream selection's text (hasSelection), else
// the word under the caret and the two words before it; the name of the
// document's file type and the caret's logical line.
struct STagsAtCaret {
    bool hasSelection = false;
    QString selection;
    QString word;
    QString wordBefore;    // the word before the name's start ("->", ".", …)
    QString objectName;    // the word before that
    QString fileTypeName;  // "CPP" turns the declaration analysis on
    int logicalLine = 0;
    bool declOnly = false;
    bool allTypes = false;
};

// The outline layer's analysis of the caret's line, faked by tests: the
// type of an object name; the declarations of a name visible at the line
// (positions "line|column") and the class the line belongs to.
struct STagsAnalysis {
    std::function<bool(const QString &object, int line, QString &type)> memberType;
    std::function<bool(const QString &name, int line, std::vector<QString> &positions, QString &classContext)>
        localDeclarations;
};

// The jump to make: the name, its class (empty: none), the local
// declarations to use instead of a lookup, and declOnly handed on.
struct STagsJumpCall {
    QString name;
    QString scope;
    std::vector<QString> localPositions;
    bool declOnly = false;
};

// None when there is no name (no selection and no word at the caret).
std::optional<STagsJumpCall> planTagsJumpAtCaret(const STagsAtCaret &in, const STagsAnalysis &analysis);
