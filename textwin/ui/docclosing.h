#pragma once
// Closing documents and their windows: one text document (the revisions of
// its saves written first, its caret remembered, its windows deleted before
// the document), every document with the active one last, those of a
// folder, the members of a project a slice at a time, and the untouched
// untitled ones. The document manager owns one and forwards to it; what it
// needs of the manager is IDocClosingHost.

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class CChildFrame;
class CProjectDoc;
class CZMDIChildWnd;
class CZnDoc;
class QObject;
struct STextPos;
class QWidget;

class IDocClosingHost {
public:
    // The open text documents in opening order, and the active one (null
    // when the active window shows none).
    virtual std::vector<CZnDoc *> documents() const = 0;
    virtual CZnDoc *activeDocument() const = 0;
    virtual std::vector<CChildFrame *> framesOf(const CZnDoc *doc) const = 0;
    // Closes every binary document (after its save question with ask);
    // false at the first the user kept.
    virtual bool closeBinaryDocuments(bool ask) = 0;
    // The save question of each modified binary document; false when the
    // user cancelled one.
    virtual bool askToSaveBinaryDocuments() = 0;
    // The windows of the binary documents with their documents' paths, and
    // those of the directory views.
    virtual std::vector<std::pair<QString, CZMDIChildWnd *>> binaryFrames() const = 0;
    virtual std::vector<CZMDIChildWnd *> directoryFrames() const = 0;
    // The open projects, and holding back (or letting go) what their views
    // are told of their members.
    virtual std::vector<CProjectDoc *> projectDocuments() const = 0;
    virtual void holdProjectViews(CProjectDoc *project, bool hold) = 0;
    // The logical caret of the active pane of the document's first window;
    // false without one.
    virtual bool caretOf(const CZnDoc *doc, STextPos &out) const = 0;
    // The document leaves the list of open documents; its windows still
    // stand.
    virtual void forgetDocument(CZnDoc *doc) = 0;

protected:
    ~IDocClosingHost() = default;
};

class CDocClosing {
public:
    explicit CDocClosing(IDocClosingHost &host) : m_host(host) {}

    // Asks to save (with ask), then deletes the frames and the document;
    // false when it is no open document or the user cancelled.
    bool closeDocument(CZnDoc *doc, bool ask);
    // The open documents with the active one last: closing the others first
    // activates no window in between (each activation lays out and paints
    // the next window).
    std::vector<CZnDoc *> documentsActiveLast() const;
    // Every text document, then every binary one; false at the first the
    // user kept.
    bool closeAll(bool ask);
    // Ends every comparison, then closes every text and binary document
    // (after its save question unless noPrompt) and, after the event, every
    // directory view; false when the user cancelled one.
    bool closeEverything(bool noPrompt);
    // Closes (after the event) the windows of the documents whose folder is
    // folder, or with subtree also those in the folders below it.
    void closeFolder(const QString &folder, bool subtree);
    // Closes every document the project owns, a slice of time at a time
    // from the event loop (context's), so that the window answers all along;
    // the rest is left once stopped() says so.
    void closeProjectMembers(const CProjectDoc *project, QObject *context, std::function<bool()> stopped);
    // The remembered caret positions ("MRUFileLines", at most nFilePos of
    // them): one file's (with an empty path and 0,0 every open document's);
    // one document's caret (not of an address or a
    // document without a path); or every open document's in one write, the
    // active one's the newest.
    void savePosition(const QString &path, const STextPos &pos);
    void rememberPosition(const CZnDoc *doc);
    void rememberAllPositions();
    // The save question of each modified document (the active one last),
    // nothing closed: false when the user cancelled one.
    bool askToSaveAll();
    // Whether the frame may close: the last frame of a document asks to
    // save it first, and its caret is remembered.
    bool frameMayClose(CChildFrame *frame);
    // Closes the empty, unmodified untitled text documents that are no
    // output documents, keep excepted.
    void closeUntouchedUntitled(const QObject *keep);

    // While many documents close one after the other: the carets of all of
    // them are remembered in one write when it begins (not one write each),
    // and the projects' views are told of their members once, when it ends.
    class CBatch {
    public:
        explicit CBatch(CDocClosing &c);
        ~CBatch();
        CBatch(const CBatch &) = delete;
        CBatch &operator=(const CBatch &) = delete;

    private:
        CDocClosing &m_closing;
        std::vector<CProjectDoc *> m_held;
    };

private:
    IDocClosingHost &m_host;
    int m_batch = 0;
};

// Before the window closes, every document is offered for saving; a
// cancelled question keeps the window and the documents open. around(true)
// runs before the questions (what is remembered of the open documents and
// windows) and around(false) after them, both also when no text document
// is open. Nothing is asked once owner (the closing's owner) is gone.
void guardWindowClose(QWidget *window, QObject *owner, CDocClosing &closing, std::function<void(bool before)> around);
