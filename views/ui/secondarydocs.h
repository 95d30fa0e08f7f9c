#pragma once
// The open directory, HTML and binary documents and their frames. The
// document manager owns one and forwards to it; what it needs of the
// manager and the main frame is ISecondaryDocsHost (the views' own
// environments live in dirwiring.h, binwiring.h and htmlwiring.h).

#include "document/docui.h"
#include "frame/ui/frameowner.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>
#include <vector>

class CBinChildFrame;
class CBinDoc;
class CBinView;
class CDirDoc;
class CDirFrame;
class CZHtmlDoc;
class CZHtmlFrame;
class CZMDIChildWnd;
class CZnDoc;

// What the secondary documents ask of the document manager and the main
// frame around them.
class ISecondaryDocsHost {
public:
    // The status bar (a file that could not be opened).
    virtual void say(const QString &text) = 0;
    virtual EDocAnswer ask(const QString &text) = 0;
    // The title of the next untitled document ("無題%d").
    virtual QString nextUntitledTitle() = 0;
    // Opens the path as a text document whatever its kind (null: nothing opened).
    virtual CZnDoc *openAsText(const QString &path) = 0;
    // The main frame's pane of the binary caret (offset and the byte there).
    virtual void showBinaryOffset(quint32 offset, int byte) = 0;
    // The global settings dialog at a page.
    virtual void openSettingsPage(int page) = 0;
    // Brings a frame to the front through the main frame; false without one.
    virtual bool activateInMainFrame(QWidget *frame) = 0;
    // An opened address goes to the recent files.
    virtual void addRecentFile(const QString &path) = 0;
    virtual void addRecentFolder(const QString &folder) = 0;

protected:
    ~ISecondaryDocsHost() = default;
};

class CSecondaryDocuments {
public:
    // parent: the documents' QObject parent; frames and host outlive this.
    CSecondaryDocuments(QObject *parent, IFrameHost &frames, ISecondaryDocsHost &host);

    // The directory view of a folder: both panes start there; null when it
    // is no folder.
    CDirDoc *openDirectoryView(const QString &path);
    std::vector<CDirDoc *> directoryDocuments() const;
    std::vector<CDirFrame *> directoryFramesOf(const CDirDoc *doc) const;

    // The HTML view of a web address ("http://", "https://") or a local
    // page ("file:///"): an address already shown is activated.
    CZHtmlDoc *openHtmlView(const QString &address);
    std::vector<CZHtmlDoc *> htmlDocuments() const;
    std::vector<CZHtmlFrame *> htmlFramesOf(const CZHtmlDoc *doc) const;

    // Opens the file in the binary editor (an open one is activated); null
    // when it cannot be opened (reported) or is too large.
    CBinDoc *openBinaryDocument(const QString &path);
    // A new, empty binary document (saved to path when one is given).
    CBinDoc *newBinaryDocument(const QString &path = QString());
    std::vector<CBinDoc *> binaryDocuments() const;
    std::vector<CBinChildFrame *> binaryFramesOf(const CBinDoc *doc) const;
    CBinDoc *findOpenBinary(const QString &path) const;
    void activateBinary(CBinDoc *doc);
    // Saves (asking for a name when there is none, or with saveAs).
    bool saveBinary(CBinDoc *doc, bool saveAs);
    // The save question before closing; false when the user cancels.
    bool saveBinaryModified(CBinDoc *doc);
    bool closeBinaryDocument(CBinDoc *doc, bool ask = true);
    // Every binary document (after its save question with ask); false at
    // the first the user kept.
    bool closeBinaryDocuments(bool ask);
    // The save question of each modified binary document; false when the
    // user cancelled one.
    bool askToSaveBinaryDocuments();
    // The binary documents' windows with their paths; the directory views'.
    std::vector<std::pair<QString, CZMDIChildWnd *>> binaryFrames() const;
    std::vector<CZMDIChildWnd *> directoryFrames() const;
    // Reopens the file: code 254 binary again, else text in the code (0 detects).
    void reloadBinary(CBinDoc *doc, int code);

private:
    CBinChildFrame *createBinaryFrame(CBinDoc *doc);
    void wireBinaryPane(CBinView *view);

    QObject *m_parent;
    IFrameHost &m_frames;
    ISecondaryDocsHost &m_host;
    std::vector<QPointer<CBinDoc>> m_binDocs;
    std::vector<QPointer<QObject>> m_binFrames;  // held as QObject: see framesShowing
    std::vector<QPointer<CDirDoc>> m_dirDocs;
    std::vector<QPointer<QObject>> m_dirFrames;
    std::vector<QPointer<CZHtmlDoc>> m_htmlDocs;
    std::vector<QPointer<QObject>> m_htmlFrames;
};
