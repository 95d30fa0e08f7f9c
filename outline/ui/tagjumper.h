#pragma once
// The application's tag jumps: the tags jumps by name, the tag jump from a
// line under the cursor, the tags listing in the output, and the last
// jump's list of definitions to step through. It opens documents and moves
// views through ITagDocuments and reaches the rest of the application (the
// output, the status bar, the jump-back records) through ITagJumpApp; the
// application owns one and implements both.

#include "outline/ui/tagjumpview.h"
#include "search/tags.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CCommandMap;
class CGlobalValues;
class CViEngine;
class CZnDoc;
class CZnView;

// The open documents as the tag jumps use them.
class ITagDocuments {
public:
    // The first text view of the active document; null without one.
    virtual CZnView *activeTextView() = 0;
    // The document's frame comes to the front, its first text view moves to
    // the logical line and column (line 0: it stays) and takes the focus.
    virtual void showPosition(CZnDoc *doc, int line, int column) = 0;
    // Opens a text file (made absolute) at a line (0: its remembered place);
    // the view the open leaves records the jump back. handOver: a file held
    // by another instance comes without a question. Null when no text
    // document resulted.
    virtual CZnDoc *openTextFile(const QString &file, int line, bool handOver) = 0;
    // An open document named by its path or, for an untitled one, its title.
    virtual CZnDoc *findDocument(const QString &pathOrTitle) = 0;
    // Opens a file and goes to the first match of a tags address.
    virtual bool openAndSearchPattern(const QString &file, const QString &address) = 0;
    // The application's plain open of a path; handOver as above.
    virtual bool openFile(const QString &file, bool handOver) = 0;
    // The document's frame becomes the active one.
    virtual void activateDocument(CZnDoc *doc) = 0;
    // The folder of the active document's project; empty without one.
    virtual QString activeProjectFolder() = 0;

protected:
    ~ITagDocuments() = default;
};

// The rest of the application the tag jumps reach.
class ITagJumpApp {
public:
    // Null while there is none (tests without settings).
    virtual const CGlobalValues *globalSettings() = 0;
    virtual CViEngine *viEngine() = 0;
    // The output pane: text added (shown, not activated) or emptied.
    virtual void appendOutput(const QString &text) = 0;
    virtual void clearOutput() = 0;
    virtual void setStatusText(const QString &text) = 0;
    // The jump-back records: a text view's layout position (other views are
    // ignored), the newest record gone back to.
    virtual void pushJumpPosition(QObject *view, int layoutLine, int column) = 0;
    virtual void pushJumpPosition(QWidget *view, const SLayoutPos &pos) = 0;
    virtual bool jumpBack() = 0;

protected:
    ~ITagJumpApp() = default;
};

class CTagJumper final : public ITagJumps {
public:
    CTagJumper(ITagDocuments &docs, ITagJumpApp &app);
    ~CTagJumper();
    CTagJumper(const CTagJumper &) = delete;
    CTagJumper &operator=(const CTagJumper &) = delete;

    // The application's, null while there is none.
    static CTagJumper *instance();

    // Jumps to the definition of name (scope: a class, struct or namespace;
    // matches: used instead of a lookup when not empty; view: the view to
    // return to, else the active one; tagsFiles: ","-separated, else the
    // setting). Several matches with tagsJumpListDef on are listed in the
    // output as "tag: " lines; false then, and when nothing was jumped to.
    bool jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *matches, QObject *view,
                   bool classesOnly, const QString &tagsFiles);
    bool jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *matches, QObject *view,
                   bool classesOnly) override
    {
        return jumpToTag(name, scope, matches, view, classesOnly, QString());
    }
    // Follows a "tag: name TAB file TAB address" line.
    bool jumpToTagLine(const QString &text) override;
    // Lists the matches of name in the output ("taglist").
    void printTagMatches(const QString &name, const QString &tagsFiles = QString());
    // The tag jump from the cursor over a line source (lineAt gives layout
    // line n with its line end); true when something was opened.
    bool tagJumpAtCursor(QObject *source, int layoutLine,
                         const std::function<bool(int n, QString &text)> &lineAt) override;
    void pushJumpPosition(QObject *view, int layoutLine, int column) override;
    void pushJumpPosition(QWidget *view, const SLayoutPos &pos) override;
    // The tags files the setting names (and the project's), made absolute.
    QStringList tagsFileList(const QString &tagsFiles = QString()) const;
    // The previous (next) match of the last tag jump's list is opened; the
    // status bar shows "#%d/%d %s". Nothing at either end.
    bool previousDefinition();
    bool nextDefinition();

    struct STagList {
        QString name;
        std::vector<STagMatch> matches;
        int current = 0;
    };
    STagList tagList;  // the last jump's matches, for stepping through them

    ITagDocuments &documents() const { return m_docs; }
    ITagJumpApp &app() const { return m_app; }

private:
    bool stepDefinition(int step);

    ITagDocuments &m_docs;
    ITagJumpApp &m_app;
};

// The application's tag jumps; without an application, jumps that do
// nothing.
ITagJumps &appTagJumps();
