#pragma once
// A text window's host as the text view's commands see it: the vi engine's
// host of the window (IViHost) with the window's own edits (IViewEditOps)
// and the sink of its typed keys (IViewInputSink), the view widget and its vi engine, the other panes of its window, and the
// application around it. The shell's vi host of a text window implements
// it; the commands of a text window bind with it (ECmdScope::TextViewHost).
//
// The application's side comes in three parts: the edit modes that hold for
// every window (IEditModes), the search pattern shared by every window
// (ISearchPatterns) and the rest the commands ask of the application
// (ITextViewApp). They are null while there is no application (a bare view
// in a test); a command then does nothing that needs them.

#include "edit/vihost.h"
#include "view/viewedits.h"
#include "view/viewinputsink.h"

#include <QStringList>

#include <cstdint>
#include <vector>

class CTypeSettings;
class CViEngine;
class CZnDoc;
class CZnView;

// The application's edit modes, one for all windows.
class IEditModes {
public:
    virtual bool ruledLineMode() const = 0;
    // Every text view reads its keys through the tables of the mode and the
    // mode panes follow; turning it on ends the box mode when the global
    // "exclusiveBoxKeisen" is on.
    virtual void setRuledLineMode(bool on) = 0;
    virtual bool boxSelectMode() const = 0;
    // Turning it on ends the ruled-line mode when the two are exclusive.
    virtual void setBoxSelectMode(bool on) = 0;
    // The pen of the ruled lines: 1 thin, 2 thick.
    virtual int ruledLineWeight() const = 0;
    virtual void setRuledLineWeight(int weight) = 0;

protected:
    ~IEditModes() = default;
};

// What the text view's commands need of the application beyond the window.
class ITextViewApp {
public:
    // Whether the output pane has the keyboard (its keys are not the view's).
    virtual bool outputPaneFocused() const = 0;
    // The clipboard history, newest first; whether it is kept at all.
    virtual bool clipboardHistoryOn() const = 0;
    virtual QStringList clipboardHistory() const = 0;
    // The files of the last drop on the main window, in the drop's order.
    virtual QStringList lastDroppedFiles() const = 0;
    // Opens every file of the last drop: as it is (0), as text (1) or in the
    // binary editor (2).
    virtual void openDroppedFiles(int how) = 0;
    // The names of the file types, for a choice of the document's type.
    virtual QStringList typeNames() const = 0;
    // The colour sheet, and the settings dialog, of a type (the dialog on
    // the document's own settings where it has some).
    virtual void openTypeFlagsSheet(CTypeSettings *type) = 0;
    virtual void openTypeSettingsDialog(CTypeSettings *type, CZnDoc *doc) = 0;
    // The views took changed type settings: the windows follow (their
    // overview column shown or hidden).
    virtual void viewsReapplied() = 0;
    // The view's window becomes the main window's active one.
    virtual void activateWindowOf(CZnView *view) = 0;
    // The first pane of the view's window goes to the head of the recently
    // active views.
    virtual void moveWindowToFront(CZnView *view) = 0;
    // The external-command dialog for the view.
    virtual void runExternalCommand(CZnView *view) = 0;
    // With the outline pass on ("outlineAnlzCG"), the text of the outline
    // item that holds the line of the view's document, its window's
    // headings brought up to date first; false when there is none.
    virtual bool outlineHeadingAt(CZnView *view, int line, QString &heading) = 0;
    // Closes the document (it has been saved) and opens its file in another
    // instance of the program.
    virtual void reopenInNewInstance(CZnDoc *doc) = 0;

protected:
    ~ITextViewApp() = default;
};

// The application's search pattern, one for all windows (the vi searches,
// find-next and the match highlight use it).
class ISearchPatterns {
public:
    // The pattern as typed, a regular expression or literal text.
    virtual void setSearchPattern(const QString &text, bool regex) = 0;
    // The pattern of literal text with the search flags (0x60000: whole words).
    virtual void setSearchPatternCompiled(const QString &text, uint32_t flags) = 0;
    virtual void setLastSearchIsRegex(bool regex) = 0;
    // Every match highlighted, whatever the settings say.
    virtual void setSearchHighlight(bool on) = 0;

protected:
    ~ISearchPatterns() = default;
};

class ITextViewHost : public IViHost, public IViewEditOps, public IViewInputSink {
public:
    // Both sides ask the same of the document.
    using IViHost::isEditable;

    virtual CZnView *view() const = 0;
    virtual CViEngine *vi() const = 0;
    // Makes this the engine's active view.
    virtual void activate() = 0;
    // The view's mode, the key table and the mode pane from the engine's mode.
    virtual void syncMode() = 0;
    // The hosts of the text panes of this host's window (this one included),
    // row by row.
    virtual std::vector<ITextViewHost *> windowPanes() const = 0;
    virtual IEditModes *editModes() const = 0;
    virtual ITextViewApp *viewApp() const = 0;
    virtual ISearchPatterns *searchPatterns() const = 0;
};
