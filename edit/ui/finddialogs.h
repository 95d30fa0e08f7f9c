#pragma once
// The text view's find and replace commands: the find and replace dialogs
// with their presets from the settings and the view, what their buttons do
// to the view, the application's program-wide pattern and the histories,
// and the settings they store when they close; find-next; the view's grep
// command; they register for every text window from here. What they need
// of the application comes through IFindApp, which the application installs
// once.

#include <QString>

class CGlobalValues;
class CHistoryList;
class CReplaceDlg;
class CViEngine;
class CZnView;
class ISearchPatterns;
class QWidget;

class IFindApp {
public:
    virtual CGlobalValues *globalSettings() = 0;
    // The vi engine (its replacement history); null without one.
    virtual CViEngine *viEngine() = 0;
    // The program-wide pattern, shared with the vi searches.
    virtual ISearchPatterns &searchPatterns() = 0;
    // The program-wide search text and whether it is a regular expression.
    virtual QString lastSearchText() const = 0;
    virtual bool lastSearchIsRegex() const = 0;
    // The program-wide search history.
    virtual CHistoryList &findHistory() = 0;
    // Every match highlighted, whatever the setting "highlightMatch" says.
    virtual void setHighlightAllMatches(bool on) = 0;
    // The view a find or replace dialog runs for; null when it closed.
    virtual void setFindDialogTarget(QWidget *view) = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The text view of the next window (in the order they were made) after
    // the one that holds after (from the first when null) whose document is
    // a text that is no output; null when none.
    virtual CZnView *nextTextWindowView(CZnView *after) = 0;
    // The view's window becomes the active one.
    virtual void activateWindowOf(CZnView *view) = 0;
    // The view's caret recorded for the jump back.
    virtual void pushJumpPosition(CZnView *view) = 0;
    // Whether there is a grep dialog; it opens with a pattern.
    virtual bool hasGrepDialog() const = 0;
    virtual void openGrepDialog(const QString &pattern) = 0;

protected:
    ~IFindApp() = default;
};

// The application's side (null: the commands do nothing).
void installFindApp(IFindApp *app);

// "検索..." and "置換..." of a text view (modal).
void runFindDialog(CZnView *view);
void runReplaceDialog(CZnView *view);
// "前方再検索" / "後方再検索": the program-wide search text again with the
// flags the settings give; false when there is none or nothing is found.
bool findNextFromView(CZnView *view, bool forward);
// The view's "grep...": the grep dialog preset with the selected text (in
// one layout line) or else the word at the caret.
void grepFromView(CZnView *view);

// The replace dialog's "全置換" against its target view (the dialog's members
// as read from the controls); returns the number of replacements. The
// setting "wrapScan2" is as before afterwards, whatever happened.
int replaceAllFromDialog(CReplaceDlg &dlg, CZnView *&target);
