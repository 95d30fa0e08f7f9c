// The secondary documents and their frames: directory, HTML and binary
// documents.

#include "views/ui/secondarydocs.h"

#include "engine/pathquery.h"
#include "engine/pathutil.h"
#include "frame/commandtarget.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_settings.h"
#include "settings/cmdids_window.h"
#include "views/dirdoc.h"
#include "views/htmldoc.h"
#include "views/ui/binframe.h"
#include "views/ui/binview.h"
#include "views/ui/dirframe.h"
#include "views/ui/dirview.h"
#include "views/ui/htmlview.h"
#include "document/docui.h"
#include "document/zndoc.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The settings dialog's page of the binary view.
constexpr int kBinarySettingsPage = 16;

}  // namespace

CSecondaryDocuments::CSecondaryDocuments(QObject *parent, IFrameHost &frames, ISecondaryDocsHost &host)
    : m_parent(parent), m_frames(frames), m_host(host)
{
}

// ---------------------------------------------------------------- directory documents

std::vector<CDirDoc *> CSecondaryDocuments::directoryDocuments() const
{
    return liveDocuments(m_dirDocs);
}

std::vector<CDirFrame *> CSecondaryDocuments::directoryFramesOf(const CDirDoc *doc) const
{
    return framesShowing<CDirFrame>(m_dirFrames, doc);
}

CDirDoc *CSecondaryDocuments::openDirectoryView(const QString &pathIn)
{
    QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    // A leading '*' stands for the list of drives and skips the folder check. Whatever follows the
    // star is dropped, because the next step replaces the path with kDriveListPath. Any other path
    // must name an existing folder, or the call returns null before a document is made.
    if (!pathIn.startsWith(u'*') && !QFileInfo(path).isDir())
        return nullptr;
    if (pathIn.startsWith(u'*'))
        path = QString::fromUtf16(kDriveListPath);
    normalizePath(path, false);
    auto *doc = new CDirDoc(m_parent);
    // Paths that start with '*', such as the drive list, are kept out of the recent folders.
    doc->recentHook = [this](const QString &p) {
        if (!p.startsWith(u'*'))
            m_host.addRecentFolder(p);
    };
    doc->setPaneDir(0, path);
    doc->setPaneDir(1, path);
    doc->readPane(0);
    doc->readPane(1);
    doc->setTitle(path);
    m_dirDocs.emplace_back(doc);
    auto *frame = new CDirFrame(doc);
    // The window number is worked out at each call from the document's frames at that moment, so
    // it follows frames that open or close. The copy is needed because a vector of CDirFrame
    // pointers does not convert to a vector of base class pointers.
    frame->windowNumberOf = [this](const CDirFrame *f) {
        std::vector<CZMDIChildWnd *> all;
        for (CDirFrame *x : directoryFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    frame->initialUpdate();
    // The callbacks below can outlast the document. The QPointer turns null when it is deleted,
    // and they then give an empty list or title, or do nothing.
    QPointer<CDirDoc> guard(doc);
    SFrameOwner owner;
    owner.frames = [this, guard] {
        std::vector<CZMDIChildWnd *> out;
        if (guard)
            for (CDirFrame *f : directoryFramesOf(guard))
                out.push_back(f);
        return out;
    };
    owner.title = [guard] { return guard ? guard->title() : QString(); };
    // The document leaves m_dirDocs at once but is deleted from the event loop, so code still
    // running in it can return first.
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            m_dirDocs.erase(std::remove(m_dirDocs.begin(), m_dirDocs.end(), guard), m_dirDocs.end());
            guard->deleteLater();
        }
    };
    m_frames.adoptFrame(frame, m_dirFrames, owner);
    if (CDirView *v = frame->view(0))
        v->setFocus();
    return doc;
}

// ---------------------------------------------------------------- HTML documents

std::vector<CZHtmlDoc *> CSecondaryDocuments::htmlDocuments() const
{
    return liveDocuments(m_htmlDocs);
}

std::vector<CZHtmlFrame *> CSecondaryDocuments::htmlFramesOf(const CZHtmlDoc *doc) const
{
    return framesShowing<CZHtmlFrame>(m_htmlFrames, doc);
}

CZHtmlDoc *CSecondaryDocuments::openHtmlView(const QString &address)
{
    if (address.isEmpty() || address.size() > kMaxWebAddressLength)
        return nullptr;
    // An address shown already is activated.
    for (CZHtmlDoc *d : htmlDocuments()) {
        if (d->address() != address && d->pathName() != address)
            continue;
        const std::vector<CZHtmlFrame *> frames = htmlFramesOf(d);
        // A document whose frames are gone does not count as shown: the loop goes on, and without
        // another match a new document is made.
        if (!frames.empty()) {
            m_host.activateInMainFrame(frames.front());
            frames.front()->view()->setFocus(Qt::OtherFocusReason);
            return d;
        }
    }
    auto *doc = new CZHtmlDoc(m_parent);
    doc->onOpenDocument(address);
    doc->addToRecentFileList = [this](const QString &path) { m_host.addRecentFile(path); };
    m_htmlDocs.emplace_back(doc);
    auto *frame = new CZHtmlFrame(doc);
    frame->windowNumberOf = [this](const CZHtmlFrame *f) {
        std::vector<CZMDIChildWnd *> all;
        for (CZHtmlFrame *x : htmlFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    QPointer<CZHtmlDoc> guard(doc);
    SFrameOwner owner;
    owner.frames = [this, guard] {
        std::vector<CZMDIChildWnd *> out;
        if (guard)
            for (CZHtmlFrame *f : htmlFramesOf(guard))
                out.push_back(f);
        return out;
    };
    owner.title = [guard] { return guard ? guard->title() : QString(); };
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            m_htmlDocs.erase(std::remove(m_htmlDocs.begin(), m_htmlDocs.end(), guard), m_htmlDocs.end());
            guard->deleteLater();
        }
    };
    // The first title is the address until the page has loaded.
    doc->setTitle(htmlTitleOfLocation(address));
    m_frames.adoptFrame(frame, m_htmlFrames, owner);
    frame->view()->onInitialUpdate();
    frame->view()->setFocus(Qt::OtherFocusReason);
    return doc;
}

// ---------------------------------------------------------------- binary documents

std::vector<CBinDoc *> CSecondaryDocuments::binaryDocuments() const
{
    return liveDocuments(m_binDocs);
}

std::vector<CBinChildFrame *> CSecondaryDocuments::binaryFramesOf(const CBinDoc *doc) const
{
    return framesShowing<CBinChildFrame>(m_binFrames, doc);
}

CBinDoc *CSecondaryDocuments::findOpenBinary(const QString &path) const
{
    // Files that do not exist yet have no canonical path: compare the cleaned ones.
    for (CBinDoc *d : binaryDocuments())
        if (!d->pathName().isEmpty() && isSamePath(d->pathName(), path))
            return d;
    return nullptr;
}

CBinDoc *CSecondaryDocuments::openBinaryDocument(const QString &path)
{
    if (CBinDoc *open = findOpenBinary(path)) {
        activateBinary(open);
        return open;
    }
    auto *doc = new CBinDoc(m_parent);
    // The document joins m_binDocs and gets its frame after a successful load, so on failure
    // neither refers to it and it can be deleted directly.
    if (!doc->onOpenDocument(path)) {
        // Tells a failed read from a file that is too large. A readable file of kMaxSize + 1 bytes
        // makes both tests false and returns null with no message from here; one of exactly
        // kMaxSize bytes, or an unreadable one, is reported.
        if (!QFileInfo(path).isReadable() || QFileInfo(path).size() <= CBinBuffer::kMaxSize)
            m_host.say(QStringLiteral("%1 を開けませんでした。").arg(path));
        delete doc;
        return nullptr;
    }
    m_binDocs.emplace_back(doc);
    createBinaryFrame(doc);
    return doc;
}

// This method neither loads nor saves the path. It becomes the document's name, so that a later
// plain save goes there without asking; with no path, the untitled title serves until saveBinary
// asks for a name.
CBinDoc *CSecondaryDocuments::newBinaryDocument(const QString &path)
{
    auto *doc = new CBinDoc(m_parent);
    doc->onNewDocument();
    if (!path.isEmpty())
        doc->setPathName(path);
    else
        doc->setTitle(m_host.nextUntitledTitle());
    m_binDocs.emplace_back(doc);
    createBinaryFrame(doc);
    return doc;
}

void CSecondaryDocuments::activateBinary(CBinDoc *doc)
{
    const std::vector<CBinChildFrame *> frames = binaryFramesOf(doc);
    m_frames.activateFirstFrame(frames.empty() ? nullptr : frames.front());
}

void CSecondaryDocuments::wireBinaryPane(CBinView *view)
{
    view->caretPane = [this](quint32 offset, int byte) { m_host.showBinaryOffset(offset, byte); };
}

CBinChildFrame *CSecondaryDocuments::createBinaryFrame(CBinDoc *doc)
{
    auto *frame = new CBinChildFrame(doc);
    // Panes made later report through paneCreated, while the first one exists already and is wired
    // by hand on the next line. Without both, caret moves in some of the panes would not reach the
    // main frame's offset display.
    frame->paneCreated = [this](CBinView *v) { wireBinaryPane(v); };
    wireBinaryPane(frame->firstView());
    frame->windowNumberOf = [this](const CBinChildFrame *f) {
        return windowNumberAmong(childWnds(binaryFramesOf(f->document())), f);
    };
    // Only the last frame asks about saving. With two frames the count is 2 and this one closes
    // freely, as the other still shows the changes; with one, the answer to the save question
    // decides.
    frame->canClose = [this](CBinChildFrame *f) {
        CBinDoc *d = f->document();
        if (!d || binaryFramesOf(d).size() > 1)
            return true;
        return saveBinaryModified(d);
    };
    CCommandMap &m = frame->documentTarget.commandMap();
    QPointer<CBinDoc> guard(doc);
    m.on(ID_FILE_SAVE, [this, guard] {
        if (guard)
            saveBinary(guard, false);
    });
    m.on(ID_FILE_CLOSE, [this, guard] {
        if (guard)
            closeBinaryDocument(guard, true);
    });
    m.on(ID_FILE_SAVE_AS, [this, guard] {
        if (guard)
            saveBinary(guard, true);
    });
    // The reload commands and the code each reopens the file in.
    static const std::pair<int, int> reloads[] = {{ID_FILE_RELOAD, 254},
                                                  {ID_FILE_RELOAD_BINARY, 254},
                                                  {ID_FILE_RELOAD_AUTO, 0},
                                                  {ID_FILE_RELOAD_SJIS, 1},
                                                  {ID_FILE_RELOAD_EUC, 2},
                                                  {ID_FILE_RELOAD_JIS, 3},
                                                  {ID_FILE_RELOAD_UTF16LE, 4},
                                                  {ID_FILE_RELOAD_UTF16BE, 5},
                                                  {ID_FILE_RELOAD_UTF8, 6}};
    // The code is copied into the handler by an init-capture because a structured binding cannot
    // be captured directly before C++20. The plain reload shares 254 with the binary one, the
    // value reloadBinary takes for reopening in binary.
    for (const auto &[id, code] : reloads)
        m.on(id, [guard, code = code] {
            if (guard)
                guard->reloadAs(code);
        });
    frame->commandMap().on(ID_BINARY_VIEW_SETTINGS, [this] { m_host.openSettingsPage(kBinarySettingsPage); });
    // The overview column has nothing to set in a binary frame.
    frame->commandMap().on(ID_OVERVIEW_SETTINGS, [] {});
    frame->commandMap().onUpdate(ID_OVERVIEW_SETTINGS, [](SCmdUIState &s) { s.enable(false); });
    frame->commandMap().on(ID_SPLIT_ROWS, [frame] { frame->toggleSplitRows(); });
    frame->commandMap().on(ID_SPLIT_COLUMNS, [frame] { frame->toggleSplitColumns(); });
    // A new window is a further frame on the same document, made by this same function, so it gets
    // the same commands and callbacks and counts in canClose.
    m.on(ID_WINDOW_NEW, [this, guard] {
        if (guard)
            createBinaryFrame(guard);
    });
    m.onUpdate(ID_WINDOW_NEW, [guard](SCmdUIState &s) { s.enable(guard != nullptr); });
    SFrameOwner owner;
    owner.frames = [this, guard] { return guard ? childWnds(binaryFramesOf(guard)) : std::vector<CZMDIChildWnd *>(); };
    owner.title = [guard] { return guard ? guard->plainTitle() : QString(); };
    // closeBinaryDocument may have removed the document and scheduled its deletion already. The
    // erase then finds nothing, and a second deleteLater has no further effect, since Qt deletes
    // the object once.
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            m_binDocs.erase(std::remove(m_binDocs.begin(), m_binDocs.end(), guard), m_binDocs.end());
            guard->deleteLater();
        }
    };
    m_frames.adoptFrame(frame, m_binFrames, owner);
    return frame;
}

bool CSecondaryDocuments::saveBinary(CBinDoc *doc, bool saveAs)
{
    // An empty target is what opens the dialog: save-as empties it on purpose, and an untitled
    // document has no path to begin with. A cancelled dialog or an empty name returns false with
    // nothing written.
    QString target = saveAs ? QString() : doc->pathName();
    if (target.isEmpty()) {
        SSaveDialogRequest req;
        req.title = QStringLiteral("名前を付けて保存");
        req.proposedName = doc->pathName().isEmpty() ? doc->plainTitle() : doc->pathName();
        req.initialDir = QDir::currentPath();
        req.charCode = doc->code();
        req.overwritePrompt = true;
        const SSaveDialogResult r = docUi().saveDialog(req);
        if (!r.ok || r.path.isEmpty())
            return false;
        target = r.path;
    }
    if (!doc->onSaveDocument(target)) {
        docUi().message(QStringLiteral("%1 を保存できませんでした。\n%2").arg(target, doc->errorString()));
        return false;
    }
    for (CBinChildFrame *f : binaryFramesOf(doc))
        f->updateFrameTitle();
    return true;
}

bool CSecondaryDocuments::saveBinaryModified(CBinDoc *doc)
{
    if (!doc->isModified())
        return true;
    activateBinary(doc);
    return askSaveChanges(
        doc->plainTitle(),
        [this, doc] { return saveBinary(doc, false); },
        [this](const QString &text) { return m_host.ask(text); });
}

bool CSecondaryDocuments::closeBinaryDocuments(bool ask)
{
    // binaryDocuments returns a vector of its own, so closeBinaryDocument can erase from m_binDocs
    // during the loop. Closing goes one by one: with three documents and a cancel at the second,
    // the first is already closed and the other two stay open.
    for (CBinDoc *d : binaryDocuments()) {
        if (ask && !saveBinaryModified(d))
            return false;
        // Reached after the user's answer, or with ask false for unsaved changes as well. The
        // object lives on until the event loop deletes it, and with the flag cleared it does not
        // count as modified in the meantime.
        d->setModifiedFlag(false);
        closeBinaryDocument(d, false);
    }
    return true;
}

bool CSecondaryDocuments::askToSaveBinaryDocuments()
{
    // Unlike closeBinaryDocuments this closes nothing, so a cancel leaves the documents open;
    // those saved before it stay saved.
    for (CBinDoc *d : binaryDocuments())
        if (d->isModified() && !saveBinaryModified(d))
            return false;
    return true;
}

std::vector<std::pair<QString, CZMDIChildWnd *>> CSecondaryDocuments::binaryFrames() const
{
    std::vector<std::pair<QString, CZMDIChildWnd *>> out;
    for (CBinDoc *d : binaryDocuments())
        for (CBinChildFrame *f : binaryFramesOf(d))
            out.emplace_back(d->pathName(), f);
    return out;
}

std::vector<CZMDIChildWnd *> CSecondaryDocuments::directoryFrames() const
{
    std::vector<CZMDIChildWnd *> out;
    for (CDirDoc *d : directoryDocuments())
        for (CDirFrame *f : directoryFramesOf(d))
            out.push_back(f);
    return out;
}

bool CSecondaryDocuments::closeBinaryDocument(CBinDoc *doc, bool askFirst)
{
    if (!doc)
        return false;
    if (askFirst && !saveBinaryModified(doc))
        return false;
    const std::vector<CBinChildFrame *> frames = binaryFramesOf(doc);
    // The document leaves the list before its deferred deletion. reloadBinary relies on that: it
    // reopens the same path at once, and findOpenBinary would otherwise return the document being
    // closed.
    m_binDocs.erase(std::remove(m_binDocs.begin(), m_binDocs.end(), doc), m_binDocs.end());
    // The close may come from inside a pane's own key handling (":q"): the
    // windows go once control is back in the event loop.
    for (CBinChildFrame *f : frames) {
        f->canClose = nullptr;
        f->isClosing = true;
        // In the MDI area the frame sits inside a QMdiSubWindow, which has to go with it: deleting
        // the wrapper deletes the frame as its child. A frame without one is deleted itself.
        // Hiding comes first because the deletion waits for the event loop.
        QWidget *w = qobject_cast<QMdiSubWindow *>(f->parentWidget());
        if (!w)
            w = f;
        w->hide();
        w->deleteLater();
    }
    doc->deleteLater();
    return true;
}

void CSecondaryDocuments::reloadBinary(CBinDoc *doc, int code)
{
    if (!doc)
        return;
    if (doc->pathName().isEmpty()) {
        docUi().message(QStringLiteral("このドキュメントはファイル名を持っていないので、再ロードできません。"));
        return;
    }
    if (doc->isModified()
        && m_host.ask(QStringLiteral("この文書は編集されています。\r\n編集が無効になりますが、再ロードしますか？"))
               != EDocAnswer::Yes)
        return;
    // The path is copied first, since the document is on its way out after the close.
    const QString path = doc->pathName();
    // Every frame of the document closes (not only the first view's).
    closeBinaryDocument(doc, false);
    if (code == 254) {
        openBinaryDocument(path);
        return;
    }
    CZnDoc *text = m_host.openAsText(path);
    // The file is opened as text first, and a code other than 0 then loads it again. With 6, for
    // example, reloadWithEncoding(6) follows, while 0 keeps the first result.
    if (text && code != 0)
        text->reloadWithEncoding(code);
}
