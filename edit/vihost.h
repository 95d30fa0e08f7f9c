#pragma once
// What the vi engine needs of the view it works on. The text view window
// implements it; tests use the headless host of viharness.h. A view that is
// not a text view (directory, project, binary, outline) answers null from
// viewCore() and receives the keys it handles itself through passKey().

#include "engine/textpos.h"
#include "edit/excommand.h"
#include "settings/vimode.h"

#include <QString>

#include <array>
#include <vector>

class CViewCore;
class CViewCursor;
class CEditEngine;
class CEngineLines;
class CEngineState;
class CHistoryList;
class CTypeSettings;
struct SViCompletionList;

// Extra clipboard formats of this program.
enum EClipboardFormat : int {
    ClipboardPlain = 0,
    ClipboardLineText = 1,  // "CF_LINE_TEXT": the text holds whole lines
    ClipboardBoxText = 2,   // "CF_BOX_TEXT": the text is a rectangle
};

class IViHost {
public:
    virtual ~IViHost() = default;

    // ---- the view ----
    // The text core of a text view; null for other views.
    virtual CViewCore *viewCore() = 0;
    // The kind of view whose mode the view keeps.
    virtual EViModeGroup modeGroup() const { return EViModeGroup::Text; }
    // The vi cursor the view keeps beside its caret (over the same lines).
    virtual CViewCursor *viCursor() = 0;
    // The engine of the text core; null for other views.
    CEditEngine *textEngine();
    // Its lines; null for other views.
    const CEngineLines *engineLines();
    // Its document state (path, codes, marks); null for other views.
    CEngineState *engineState();
    // The view's edit check: false while the document is read-only under the
    // read-only protection or still loading.
    virtual bool isEditable() const;
    // A key for a view that runs its own one-key commands (directory and
    // project views); true when the view took it.
    virtual bool passKey(char16_t ch, int count)
    {
        (void)ch;
        (void)count;
        return false;
    }
    // The file name of the view that was active before this one (z?).
    virtual QString previousActiveFileName() const { return QString(); }
    // The document's title (used where it has no path yet).
    virtual QString documentTitle() const { return QString(); }
    // The document is an output or grep-result document.
    virtual bool isOutputDocument() const { return false; }
    // The outline heading level of a layout line, 0 when it is no heading.
    // The default asks the type settings' heading rules of the document.
    virtual int headingLevel(int layoutLine) const;
    // The last layout line of the foldable region that starts at a layout
    // line: a brace or tag block, an outline heading's section, an #if
    // branch. False when none starts there.
    virtual bool foldRangeEnd(int layoutLine, int &last);
    // The fold keys z1-z9 (heading levels), zS (top-level lines), zc (the
    // selection or the region at the caret) and z% (to the bracket's
    // partner), carried out by the window; false when the host leaves them
    // to the engine.
    virtual bool foldKey(char16_t ch)
    {
        (void)ch;
        return false;
    }
    // zi0-zi9: fold by indent level, 0 opens the fold at the caret; false
    // when the host leaves it to the engine.
    virtual bool foldLevelKey(int level)
    {
        (void)level;
        return false;
    }
    // Repaint after the engine changed text, caret or selection.
    virtual void redraw() {}
    virtual void ensureCursorVisible() {}
    // A step of the incremental search changed the pattern (and moved the
    // caret when caretMoved): scrolls to the caret when showCaret and
    // repaints what the step changed; a host without a cheaper way repaints
    // everything.
    virtual void redrawSearchStep(bool caretMoved, bool showCaret)
    {
        (void)caretMoved;
        if (showCaret)
            ensureCursorVisible();
        redraw();
    }
    // An edit ends the document comparison the view takes part in (the
    // global setting editAtDiff "clear").
    virtual void endCompare() {}
    // The caret was placed by a command (closes hints, stamps the move).
    virtual void noteCursorMoved() {}
    // The position before the last jump, a document position (line 0:
    // none): every writer converts its caret, every reader converts back.
    virtual STextPos prevContextPos() const { return m_prevContext; }
    virtual void setPrevContextPos(const STextPos &pos) { m_prevContext = pos; }

    // ---- the application ----
    virtual void showStatus(const QString &text) { (void)text; }
    virtual void showCommandLine(const QString &text) { (void)text; }
    // The command line with its caret (an empty text: the line closed).
    virtual void showCommandLineAt(const QString &text, int caret)
    {
        (void)caret;
        showCommandLine(text);
    }
    // The application's search history (newest first); null when none.
    virtual const CHistoryList *searchHistory() { return nullptr; }
    virtual void appendOutput(const QString &text) { (void)text; }
    virtual void messageBox(const QString &text) { (void)text; }
    // A box that tells of a failure (a write that did not happen), shown as
    // the failed save of a document's own file is: with the warning sign.
    virtual void warningBox(const QString &text) { messageBox(text); }
    // Shows a completion list in the candidate picker; true on OK, with
    // list.result the chosen text.
    virtual bool runCompletionDialog(SViCompletionList &list)
    {
        (void)list;
        return false;
    }
    // The command line takes the keys again (after a modal picker).
    virtual void focusCommandLine() {}
    // The folder chooser; false when cancelled.
    virtual bool chooseFolder(QString &folder)
    {
        (void)folder;
        return false;
    }
    // The command-ID dialog over the command catalogue; the chosen id.
    virtual bool chooseCommandId(int &id)
    {
        (void)id;
        return false;
    }
    // The directory-alias dialog: every alias (with the home folder) when
    // namePrefix is empty, else the aliases whose names begin with it; the
    // chosen alias's folder.
    virtual bool chooseDirAlias(const QString &namePrefix, QString &folder)
    {
        (void)namePrefix;
        (void)folder;
        return false;
    }
    // Shows tag search hits (name, file, address) in the frame's candidate
    // popup above the status bar; what is typed or picked there comes back
    // through CViEngine::symbolJumpKey.
    virtual void showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows) { (void)rows; }
    // Closes that popup; true when it was open.
    virtual bool closeSymbolCandidates() { return false; }
    // Jumps to the target of a "name TAB file TAB address" tags line (the
    // position left is kept for the jump back); false when it failed.
    virtual bool jumpToTagLine(const QString &line)
    {
        (void)line;
        return false;
    }
    // The program-wide search text changes (the application records it in
    // the search history and turns the match highlight on).
    virtual void setSearchPattern(const QString &text, bool regex)
    {
        (void)text;
        (void)regex;
    }
    // A global mark's document: "Output" the output view, an untitled title
    // ("Zuno…") only while it is open, any other path opened (or activated);
    // its frame is activated and its active text view's host returned (null
    // when nothing was found).
    virtual IViHost *openDocumentForMark(const QString &path)
    {
        (void)path;
        return nullptr;
    }
    // The views of the open document with this path (or untitled title)
    // should be repainted: a global mark left it.
    virtual void redrawDocumentViews(const QString &path) { (void)path; }
    // A letter mark was set on the logical line, moved onto it or cleared
    // from it in this view's document: the pictures that show marks (the
    // overview of every view of the document) should show it.
    virtual void markLineChanged(int line) { (void)line; }
    // The key tables of the mode should be installed and mode panes refreshed.
    virtual void modeChanged(EViMode mode) { (void)mode; }
    // One more command ran (the application's executed-command counter).
    virtual void countExecutedCommand() {}
    // Runs a catalogue command as if chosen from a menu.
    virtual void runCommand(int id) { (void)id; }
    // The outline bar is shown and takes the focus (vi 'q').
    virtual void showOutlineBar() {}
    // Esc in an output document: the previously active view's frame, or the
    // next window, is activated.
    virtual void leaveOutputView() {}
    // Shift is held with the key being handled (Shift+Tab moves back a cell).
    virtual bool shiftKeyDown() const { return false; }
    // The application's box-selection mode.
    virtual bool boxMode() const { return false; }
    virtual void setBoxMode(bool on) { (void)on; }
    // Closes the argument-list window and the completion popup of the view
    // (only the completion popup when keepArgumentList); true when one was
    // open.
    virtual bool closeCompletionPopups(bool keepArgumentList)
    {
        (void)keepArgumentList;
        return false;
    }
    // The application's ruled-line (box-drawing) mode.
    virtual void setRuledLineMode(bool on) { (void)on; }
    virtual QString currentDirectory() const;
    // Clipboard: the text and which of this program's formats it carries.
    virtual bool getClipboardText(QString &text, int &format)
    {
        (void)text;
        format = ClipboardPlain;
        return false;
    }
    virtual bool setClipboardText(const QString &text, int format)
    {
        (void)text;
        (void)format;
        return false;
    }
    // The input method's open state.
    virtual bool imeOpen() const { return false; }
    virtual void setImeOpen(bool on) { (void)on; }
    // The application's command history: each key as the mode shifted left
    // by 16 bits or-ed with the character.
    virtual void recordCommandCode(quint32 code) { (void)code; }
    // Esc in vi command mode closes the argument-list popup and, with
    // completionToo, the completion popup.
    virtual void closePopups(bool completionToo) { (void)completionToo; }
    // The outline bar has the focus: vi keys go to its own key handler.
    virtual bool outlineBarHasFocus() const { return false; }
    virtual void outlineBarKey(char16_t ch, int count)
    {
        (void)ch;
        (void)count;
    }
    // The application's command placeholders (the current file, the
    // alternate file and the others) expanded in a file argument typed for
    // this view; false with the reason in error when that fails.
    virtual bool expandCommandMacros(QString &text, QString &error)
    {
        (void)text;
        (void)error;
        return true;
    }
    // Lines of this view were written to another file: it becomes the
    // application's alternate file. adoptPath: the document had no path and
    // the whole text was written, so it takes that path (not modified, in
    // the recent files, its file time now).
    virtual void writtenToFile(const QString &path, bool adoptPath)
    {
        (void)path;
        (void)adoptPath;
    }
    // An ex command that no registered handler (edit/exregistry.h) carried
    // out reaches the host last (args.command tells which); false when it
    // failed. Hosts of tests record here what reached them.
    virtual bool runExCommand(const SExCommandArgs &args)
    {
        (void)args;
        return false;
    }
    // A '/' or '?' line (with its prefix) entered while the outline bar owns
    // the command line: the outline bar selects the item it started from
    // again, searches its tree with the line and activates the frame of the
    // item found; false when nothing was found. The text is not searched.
    virtual bool outlineBarSearch(const QString &line)
    {
        (void)line;
        return false;
    }
    // A '/' or '?' search typed on the command line of a view without a text
    // core: the binary view's byte search, the directory and project views'
    // list search; false when nothing was found.
    virtual bool findHexString(const QString &text, bool forward)
    {
        (void)text;
        (void)forward;
        return false;
    }

    // The question before one replacement of a confirmed substitution
    // ("置換しますか？ [y/n/Esc]"): 6 yes, 7 no, 2 stop. While it waits no
    // other command, edit or close of the view runs. Without a user: stop.
    virtual int askReplace() { return 2; }
    // An Esc key press is waiting (taken from the queue): long ex loops poll
    // it and stop.
    virtual bool escapePending() { return false; }
    // A long command that runs to its end lets the window paint and answer
    // meanwhile; typed input stays queued for afterwards and nothing that
    // stands for the user (no key, click or request of another process)
    // runs. Called often: the host decides how seldom it does anything.
    virtual void keepPainting() {}
    // As keepPainting, at once: before a step that holds the window for a
    // while, so that the wait before it does not add to it.
    virtual void paintBeforeLongStep() { keepPainting(); }
    // The session is ending (a termination signal came): a long command
    // that pauses with keepPainting() ends at its next pause, with what it
    // has done, so that the close request runs at once.
    virtual bool closeRequested() { return false; }
    // Settings changed by :set or :typeset (type: the file type whose
    // settings changed, null for the global ones): the application saves
    // them and applies them to the open documents; relayout when the view's
    // lines must be laid out again (layout mode, line length, tab width).
    virtual void settingsChanged(CTypeSettings *type, bool relayout)
    {
        (void)type;
        (void)relayout;
    }
    // The file type of the view's document becomes the named one; false
    // when no such type exists.
    virtual bool setDocumentType(const QString &type)
    {
        (void)type;
        return false;
    }
    // The settings of the file type of a path's extension; null when none.
    virtual CTypeSettings *typeSettingsForPath(const QString &path)
    {
        (void)path;
        return nullptr;
    }
    // The settings of a named file type (loaded on first use); null when none.
    virtual CTypeSettings *typeSettingsByName(const QString &type)
    {
        (void)type;
        return nullptr;
    }

private:
    STextPos m_prevContext{0, 0};
};
