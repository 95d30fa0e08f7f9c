// Closing documents and their windows.
#include "textwin/ui/docclosing.h"

#include "compare/ui/compare.h"
#include "document/mrufilelines.h"
#include "document/slicedopen.h"
#include "document/zndoc.h"
#include "engine/fileload.h"
#include "frame/ui/zmdichildwnd.h"
#include "outline/ui/documentproject.h"
#include "settings/globalindex.h"
#include "settings/globalvalues.h"
#include "textwin/ui/childframe.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Whether a document's caret is remembered: a file, not an address.
bool remembersPosition(const CZnDoc *doc)
{
    return doc && !doc->pathName().isEmpty() && !doc->pathName().contains(QLatin1String("://"));
}

// Closes a frame once the current event is done, as its close box would.
void postClose(CZMDIChildWnd *frame)
{
    QWidget *target = qobject_cast<QMdiSubWindow *>(frame->parentWidget());
    if (!target)
        target = frame;
    QMetaObject::invokeMethod(target, &QWidget::close, Qt::QueuedConnection);
}

// A folder with its trailing separator.
QString folderOf(const QString &path)
{
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

using CDocsLeft = std::shared_ptr<std::vector<QPointer<CZnDoc>>>;

// Closes the documents from the back of the list a slice of time at a time,
// the next slice from the event loop. One closed meanwhile (or by a
// question's event loop) is skipped, so is one that an open project lists
// again (the project reopened meanwhile).
void closeSlice(CDocClosing &closing, const CDocsLeft &left, QObject *context, const std::function<bool()> &stopped)
{
    QElapsedTimer clock;
    clock.start();
    while (!left->empty() && clock.elapsed() < CSlicedOpener::kSliceMs) {
        const QPointer<CZnDoc> d = left->back();
        left->pop_back();
        if (stopped && stopped())
            return;
        if (d && !getDocumentProject(d))
            closing.closeDocument(d, true);
    }
    if (!left->empty())
        QTimer::singleShot(
            0, context, [&closing, left, context, stopped] { closeSlice(closing, left, context, stopped); });
}

class CCloseGuard final : public QObject {
public:
    CCloseGuard(QWidget *window, QObject *owner, CDocClosing &closing, std::function<void(bool)> around)
        : QObject(window), m_owner(owner), m_closing(closing), m_around(std::move(around))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // Without a text document nothing asks to be saved, but what else
        // is open (binary, directory, project windows) is remembered all
        // the same.
        if (e->type() == QEvent::Close && m_owner && m_closing.documentsActiveLast().empty() && m_around) {
            m_around(true);
            m_around(false);
        }
        if (e->type() == QEvent::Close && m_owner && !m_closing.documentsActiveLast().empty()) {
            if (m_around)
                m_around(true);
            const bool closed = m_closing.closeAll(true);
            if (m_around)
                m_around(false);
            if (!closed) {
                e->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QObject> m_owner;
    CDocClosing &m_closing;
    std::function<void(bool)> m_around;
};

}  // namespace

void guardWindowClose(QWidget *window, QObject *owner, CDocClosing &closing, std::function<void(bool before)> around)
{
    window->installEventFilter(new CCloseGuard(window, owner, closing, std::move(around)));
}

void CDocClosing::savePosition(const QString &path, const STextPos &pos)
{
    if (path.isEmpty() && pos.line == 0 && pos.offset == 0) {
        rememberAllPositions();
        return;
    }
    const int max = globalIntOrDefault(GI::nFilePos);
    if (max > 0)
        writeMruFileLines(updateMruFileLines(readMruFileLines(), {path, pos.line, pos.offset}, max), max);
}

void CDocClosing::rememberPosition(const CZnDoc *doc)
{
    STextPos caret;
    if (remembersPosition(doc) && m_host.caretOf(doc, caret))
        savePosition(doc->pathName(), caret);
}

void CDocClosing::rememberAllPositions()
{
    const int max = globalIntOrDefault(GI::nFilePos);
    if (max <= 0)
        return;
    std::vector<SMruFileLine> docs;
    for (CZnDoc *d : documentsActiveLast()) {
        STextPos caret;
        if (remembersPosition(d) && m_host.caretOf(d, caret))
            docs.push_back({d->pathName(), caret.line, caret.offset});
    }
    QStringList entries = readMruFileLines();
    if (flushMruFileLines(entries, docs, max))
        writeMruFileLines(entries, max);
}

bool CDocClosing::askToSaveAll()
{
    for (CZnDoc *d : documentsActiveLast())
        if (d->isModified() && !d->saveModified())
            return false;
    return m_host.askToSaveBinaryDocuments();
}

bool CDocClosing::frameMayClose(CChildFrame *frame)
{
    CZnDoc *d = frame->document();
    if (!d || m_host.framesOf(d).size() > 1)
        return true;
    if (!d->saveModified())
        return false;
    rememberPosition(d);
    return true;
}

bool CDocClosing::closeDocument(CZnDoc *doc, bool ask)
{
    const std::vector<CZnDoc *> open = m_host.documents();
    if (!doc || std::find(open.begin(), open.end(), doc) == open.end())
        return false;
    if (ask && !doc->saveModified())
        return false;
    // The revisions of its saves are written before it goes; Escape stops
    // only the wait.
    waitForGenerationBackups();
    if (m_batch == 0)
        rememberPosition(doc);
    const std::vector<CChildFrame *> frames = m_host.framesOf(doc);
    m_host.forgetDocument(doc);
    for (CChildFrame *f : frames) {
        f->canClose = nullptr;
        if (QWidget *sub = qobject_cast<QMdiSubWindow *>(f->parentWidget()))
            delete sub;
        else
            delete f;
    }
    delete doc;
    return true;
}

std::vector<CZnDoc *> CDocClosing::documentsActiveLast() const
{
    std::vector<CZnDoc *> all = m_host.documents();
    if (CZnDoc *active = m_host.activeDocument()) {
        const auto at = std::find(all.begin(), all.end(), active);
        if (at != all.end())
            std::rotate(at, at + 1, all.end());
    }
    return all;
}

CDocClosing::CBatch::CBatch(CDocClosing &c) : m_closing(c)
{
    m_closing.rememberAllPositions();
    ++m_closing.m_batch;
    m_held = m_closing.m_host.projectDocuments();
    for (CProjectDoc *p : m_held)
        m_closing.m_host.holdProjectViews(p, true);
}

CDocClosing::CBatch::~CBatch()
{
    --m_closing.m_batch;
    // A project closed meanwhile (from a question's event loop) is gone.
    const std::vector<CProjectDoc *> now = m_closing.m_host.projectDocuments();
    for (CProjectDoc *p : m_held)
        if (std::find(now.begin(), now.end(), p) != now.end())
            m_closing.m_host.holdProjectViews(p, false);
}

bool CDocClosing::closeAll(bool ask)
{
    const CBatch batch(*this);
    for (CZnDoc *d : documentsActiveLast())
        if (!closeDocument(d, ask))
            return false;
    return m_host.closeBinaryDocuments(ask);
}

bool CDocClosing::closeEverything(bool noPrompt)
{
    endAllComparisons(m_host.documents());
    const CBatch batch(*this);
    for (CZnDoc *d : documentsActiveLast()) {
        if (!noPrompt && !d->saveModified())
            return false;
        d->setModifiedFlag(false);
        closeDocument(d, false);
    }
    if (!m_host.closeBinaryDocuments(!noPrompt))
        return false;
    for (CZMDIChildWnd *f : m_host.directoryFrames())
        postClose(f);
    return true;
}

void CDocClosing::closeFolder(const QString &folder, bool subtree)
{
    if (folder.isEmpty())
        return;
    QString want = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    if (!want.endsWith(u'/'))
        want += u'/';
    const auto inFolder = [&](const QString &path) {
        if (path.isEmpty() || path.contains(QLatin1String("://")))
            return false;
        const QString dir = folderOf(path);
        return subtree ? dir.startsWith(want) : dir == want;
    };
    for (CZnDoc *d : m_host.documents())
        if (inFolder(d->pathName()))
            for (CChildFrame *f : m_host.framesOf(d))
                postClose(f);
    for (const auto &[path, f] : m_host.binaryFrames())
        if (inFolder(path))
            postClose(f);
}

void CDocClosing::closeProjectMembers(const CProjectDoc *project, QObject *context, std::function<bool()> stopped)
{
    if (!project)
        return;
    // Each window closed costs the window system a walk over every window
    // still open, and the activation of the next one: a project of a
    // thousand members closes a slice at a time, the active member last, so
    // that the others close without activating one another.
    auto members = std::make_shared<std::vector<QPointer<CZnDoc>>>();
    const std::vector<CZnDoc *> all = documentsActiveLast();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (getDocumentProject(*it) == project)
            members->push_back(*it);
    // Not in the turn that closes the project's own window, which has work
    // of its own.
    QTimer::singleShot(0, context, [this, members, context, stopped = std::move(stopped)] {
        closeSlice(*this, members, context, stopped);
    });
}

void CDocClosing::closeUntouchedUntitled(const QObject *keep)
{
    for (CZnDoc *d : m_host.documents())
        if (d != keep && !d->isConsole && d->pathName().isEmpty() && d->isEmpty() && !d->isModified())
            closeDocument(d, false);
}
