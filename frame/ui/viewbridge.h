#pragma once
// The one bridge between a secondary view (the directory, binary and HTML
// views) and the vi engine. Two small interfaces meet here:
//
//   ISecondaryView  what the engine needs of the view: its kind (which ex
//                   commands serve it), its title and folder, the one-key
//                   commands and the searches the engine hands back. The
//                   views implement it.
//   IViewViLink     the engine as the view reaches it: whether the command
//                   line is open, keys for the engine, the key table. One
//                   adapter implements it for every view (the
//                   application's, installed with setViewViLinkMaker);
//                   without one a view gets a link that does nothing.
//
// While the command line is open every key of a view is the line's:
// commandLineKey() is the one place that turns a key into the line's
// character, so the views keep no copy of that translation.

#include <QString>

#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

enum class ESecondaryViewKind {
    Directory,
    Binary,
    Html,
};

class ISecondaryView {
public:
    virtual ESecondaryViewKind secondaryKind() const = 0;
    // The view's widget (its window for boxes, its frame, the recent list).
    virtual QWidget *secondaryWidget() = 0;
    // The document's title.
    virtual QString viewTitle() const = 0;
    // The folder that ex paths typed for the view are relative to.
    virtual QString viewDirectory() const;
    // A key the engine hands back to the view's own one-key commands, count
    // times (at least once); false when the view has none.
    virtual bool viewKey(char16_t ch, int count);
    // A '/' or '?' search typed on the command line; false when nothing was
    // found.
    virtual bool viewSearch(const QString &text, bool forward);
    // A message box of the engine.
    virtual void viewMessage(const QString &text);
    // The engine changed what the view shows or took a new mode: the view
    // repaints (the binary view's caret).
    virtual void viewRedraw() {}

protected:
    ~ISecondaryView() = default;
};

class IViewViLink {
public:
    virtual ~IViewViLink() = default;
    // The view the link serves.
    virtual ISecondaryView *view() const { return nullptr; }
    // The view becomes the engine's view; whether it is.
    virtual void activate() {}
    virtual bool isActive() const { return false; }
    // The frame shows the engine's mode again (its key table, the mode
    // panes) and the view repaints.
    virtual void showMode() {}
    // The engine's command line is open.
    virtual bool commandLineOpen() const { return false; }
    // A key for the engine (a character of the open line, or '/', '?' and
    // ':' that open it) with the count typed before it (0: none).
    virtual void type(char16_t ch, int count = 0)
    {
        (void)ch;
        (void)count;
    }
    // The engine reset, then the keys (":" opens the line).
    virtual void start(const QString &keys) { (void)keys; }
    // A capital mark's jump (to its line only after ').
    virtual void jumpToMark(char16_t letter, bool lineOnly)
    {
        (void)letter;
        (void)lineOnly;
    }
    // The main frame's key table; true when it ran a command.
    virtual bool runKeyTable(QKeyEvent *e)
    {
        (void)e;
        return false;
    }
};

// The view of the given type behind an engine host that is a view's link
// (the ex commands' view); null for any other host.
template <class View, class Host> View *secondaryViewOf(Host *host)
{
    auto *link = dynamic_cast<IViewViLink *>(host);
    return link ? dynamic_cast<View *>(link->view()) : nullptr;
}

using ViewViLinkMaker = std::function<std::unique_ptr<IViewViLink>(ISecondaryView *view)>;
// The application installs the maker of the links (null: none).
void setViewViLinkMaker(ViewViLinkMaker maker);
// The link of a new view: the installed maker's, else one that does nothing.
std::unique_ptr<IViewViLink> makeViewViLink(ISecondaryView *view);

// The command line's character for a key: Enter, Esc, Backspace, Tab, a
// printable character or (with controlLetters) Ctrl with a letter; 0 for
// any other key.
char16_t viCommandLineChar(const QKeyEvent *e, bool controlLetters = true);

// What becomes of an open line's key that has no character.
enum class ELineOtherKeys {
    Drop,      // nothing: the line keeps every key
    KeyTable,  // the main frame's key table
};

// While the command line is open a key belongs to it: its character goes to
// the engine (a key without one as others says) and the answer is true.
// False, and nothing done, while the line is closed.
bool commandLineKey(IViewViLink &link, QKeyEvent *e, ELineOtherKeys others = ELineOtherKeys::Drop);
