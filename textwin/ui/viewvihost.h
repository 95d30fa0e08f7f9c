#pragma once
// The vi engine's side of a text window: the host the engine edits through
// (the window's view core and a vi cursor beside its caret) and the input
// sink that hands the window's typed characters to the engine. The window's
// mode, the key table of the mode and the status bar's mode pane follow the
// engine after every key. What it needs of the application around the
// window comes through textwin/ui/textwinhost.h.
//
// CViCommandLineHost is the engine as the shell's key interpreter: the main
// frame asks it for the mode and hands it keys when no view is open.

#include "edit/ui/textviewhost.h"
#include "edit/vihost.h"
#include "textwin/cmdlinehost.h"
#include "view/ui/znview.h"
#include "view/viewinputsink.h"

#include <QPointer>
#include <functional>
#include <memory>

class CCommandMap;
class QDialog;
class CViEngine;
class CViewCompletion;
class CViewCursor;
class CViewLineMgr;

class CExCommandRegistry;
class CViewPane;
class CViewViHost;
struct SExCall;

// The ex commands a text window carries out itself: the shell lines, the
// file and window commands (write, quit, exit, edit, new, the save-all
// forms), sessions and dialogs.
void registerTextViewExCommands(CExCommandRegistry &registry);
// The text host an ex command was typed for, while the application has its
// main frame; null otherwise.
CViewViHost *exTextHost(const SExCall &call);
// Runs a modal chooser of the ex completion (tests answer them through
// CViewViHost::exChooserHook).
int runExChooser(QDialog &dialog);

class CViewViHost : public ITextViewHost {
public:
    bool outlineBarSearch(const QString &line) override;
    // Registers itself as an input sink of the view.
    CViewViHost(CZnView *view, CViEngine *vi);
    ~CViewViHost() override;
    // The pane that shows the view (null when it is in none).
    CViewPane *pane() const;

    // ITextViewHost
    CZnView *view() const override { return m_view.data(); }
    CViEngine *vi() const override { return m_vi; }
    void activate() override;
    void syncMode() override;
    std::vector<ITextViewHost *> windowPanes() const override;
    IEditModes *editModes() const override;
    ITextViewApp *viewApp() const override;
    ISearchPatterns *searchPatterns() const override;
    // The view's edit commands (undo, redo, the edit-line mark, the insert
    // key, the argument shifts) in the command map of the view's pane.
    void bindCommands(CCommandMap &map);

    // IViHost
    CViewCore *viewCore() override;
    CViewCursor *viCursor() override;
    STextPos prevContextPos() const override;
    void setPrevContextPos(const STextPos &pos) override;
    bool isEditable() const override;
    QString documentTitle() const override;
    // The file of the view active before this one (its title without a path).
    QString previousActiveFileName() const override;
    bool isOutputDocument() const override;
    void leaveOutputView() override;
    void endCompare() override;
    void redraw() override;
    void ensureCursorVisible() override;
    void noteCursorMoved() override;
    void redrawSearchStep(bool caretMoved, bool showCaret) override;
    void showStatus(const QString &text) override;
    void showCommandLine(const QString &text) override;
    void showCommandLineAt(const QString &text, int caret) override;
    const CHistoryList *searchHistory() override;
    int askReplace() override;
    void settingsChanged(CTypeSettings *type, bool relayout) override;
    bool runCompletionDialog(SViCompletionList &list) override;
    void focusCommandLine() override;
    bool chooseFolder(QString &folder) override;
    bool chooseCommandId(int &id) override;
    bool chooseDirAlias(const QString &namePrefix, QString &folder) override;
    // The frame's symbol candidates and the jump to a chosen one.
    void showSymbolCandidates(const std::vector<std::array<QString, 3>> &rows) override;
    bool closeSymbolCandidates() override;
    bool jumpToTagLine(const QString &line) override;
    // Runs the modal choosers of the ex completion (tests answer them).
    static inline std::function<int(QDialog &)> exChooserHook;
    bool setDocumentType(const QString &type) override;
    bool expandCommandMacros(QString &text, QString &error) override;
    void writtenToFile(const QString &path, bool adoptPath) override;
    CTypeSettings *typeSettingsByName(const QString &type) override;
    CTypeSettings *typeSettingsForPath(const QString &path) override;
    bool escapePending() override;
    void keepPainting() override;
    void paintBeforeLongStep() override;
    bool closeRequested() override;
    // Whether a long operation is taking the queued input meanwhile (see
    // escapePending): a close must wait until it has stopped.
    static bool inputTrapped();
    // Whether a long command has paused to let the window paint (see
    // keepPainting): requests of other processes and a close wait until it
    // has ended.
    static bool pausing() { return s_pauseDepth > 0; }
    void appendOutput(const QString &text) override;
    void messageBox(const QString &text) override;
    void warningBox(const QString &text) override;
    void setSearchPattern(const QString &text, bool regex) override;
    IViHost *openDocumentForMark(const QString &path) override;
    void redrawDocumentViews(const QString &path) override;
    void markLineChanged(int line) override;
    void modeChanged(EViMode mode) override;
    void runCommand(int id) override;
    void countExecutedCommand() override;
    void showOutlineBar() override;
    bool outlineBarHasFocus() const override;
    void outlineBarKey(char16_t ch, int count) override;
    bool shiftKeyDown() const override;
    bool boxMode() const override;
    void setBoxMode(bool on) override;
    void setRuledLineMode(bool on) override;
    // The completion popup of this view, and the argument-list window
    // unless keepArgumentList.
    bool closeCompletionPopups(bool keepArgumentList) override;
    // Esc in vi command mode: the argument-list window closes, and the
    // completion popup with completionToo.
    void closePopups(bool completionToo) override;
    void recordCommandCode(quint32 code) override;
    CViewCompletion *completion() const { return m_completion.get(); }
    // The margin's fold ranges first (they know table blocks), then the
    // engine's own finder (headings, #if branches).
    bool foldRangeEnd(int layoutLine, int &last) override
    {
        if (CZnView *v = m_view.data(); v && v->getFoldRangeEnd(layoutLine, last) && last > layoutLine)
            return true;
        return IViHost::foldRangeEnd(layoutLine, last);
    }
    bool foldKey(char16_t ch) override;
    bool foldLevelKey(int level) override;
    bool getClipboardText(QString &text, int &format) override;
    bool setClipboardText(const QString &text, int format) override;
    // "!cmd", "!!cmd", a filter over a range and "r !cmd".
    bool runShellLine(const SExCommandArgs &args);

    // IViewEditOps (the view's drops)
    void beginUndoGroup() override;
    void endUndoGroup() override;
    bool deleteRange(const SLayoutPos &from, const SLayoutPos &to) override;
    void insertText(const QString &text) override;
    void pasteBoxLines(int nextLine, int column, const QStringList &lines) override;
    void blankBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn) override;

    // IViewInputSink
    bool viewChar(char16_t ch, int count) override;
    bool viewCharLeftViewAlone() const override { return m_keyLeftViewAlone; }
    bool viewCommitText(const QString &text) override;
    bool viewCommandLineKey(int vk, int modifiers) override;
    void viewCaretMovedByUser() override;

private:
    // A box with the information or the warning sign.
    void showBox(const QString &text, bool warning);
    static inline int s_pauseDepth = 0;
    QPointer<CZnView> m_view;
    CViEngine *m_vi;
    std::unique_ptr<CViewCursor> m_cursor;
    CViewLineMgr *m_cursorMgr = nullptr;
    std::unique_ptr<CViewCompletion> m_completion;
    bool m_keyLeftViewAlone = false;
};

class CViCommandLineHost : public ICommandLineHost {
public:
    explicit CViCommandLineHost(CViEngine *vi) : m_vi(vi) {}
    void processKey(char16_t ch, int count) override;
    void commandLineInputString(const QString &text) override;
    void setCommandLineCursor(int index) override;
    void commandLineTextChanged(const QString &text, int caret) override;
    EViMode mode() const override;
    QString commandLineText() const override;
    void sendKeys(const QString &keys) override;
    void sendKeysAsViCommand(const QString &keys) override;
    void reset() override;
    void setMode(EViMode mode) override;
    void openExCommandLine() override;
    bool commandLineKeyDown(int vk, int modifiers) override;
    void showCommandLine(const QString &text, bool cursorToEnd) override;
    bool awaitsControlCode() const override;
    bool holdsMessage() const override;

private:
    void afterKeys();
    CViEngine *m_vi;
};
