// The directory view inside the application: its panes' environment and the
// open core's directory documents and frames.

#include "shell/ui/dirwiring.h"

#include "edit/exregistry.h"
#include "edit/viengine.h"
#include "engine/effectgate.h"
#include "engine/pathutil.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids.h"
#include "shell/recentlist.h"
#include "shell/ui/compare.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/outlinewiring.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/viewvihost.h"
#include "shell/ui/znapp.h"
#include "views/dirdoc.h"
#include "views/ui/dirframe.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>

CDirShellEnv::CDirShellEnv(CDirView *view, CViEngine *vi) : CViBridge(vi, &mainFrameViSide()), m_view(view)
{
    CExCommandRegistry::instance().installOnce("directory view", registerExCommands);
}

void CDirShellEnv::setStatusText(const QString &text)
{
    if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

bool CDirShellEnv::openFile(const QString &path, int how)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    if (how == 1)
        return mgr->openBinaryDocument(path) != nullptr;
    const bool keep = mgr->forceText;
    if (how == 2)
        mgr->forceText = true;
    CZnDoc *doc = mgr->openPath(path);
    mgr->forceText = keep;
    return doc != nullptr;
}

bool CDirShellEnv::openDirectoryView(const QString &path)
{
    CDocManager *mgr = CDocManager::instance();
    return mgr && mgr->openDirectoryView(path) != nullptr;
}

EViMode CDirShellEnv::viMode() const
{
    return engineMode(EViMode::Insert);
}

void CDirShellEnv::passToViEngine(char16_t ch)
{
    passToEngine(ch);
}

void CDirShellEnv::sendViKeys(const QString &keys)
{
    sendKeysToEngine(keys);
}

void CDirShellEnv::focusGained(CDirView *view)
{
    activate();
    CZnApp *app = znApp();
    CDirFrame *frame = nullptr;
    for (QWidget *w = view ? view->parentWidget() : nullptr; w && !frame; w = w->parentWidget())
        frame = qobject_cast<CDirFrame *>(w);
    if (app && view)
        app->moveViewToFront(view);
    if (COutlineBar *bar = getOutlineBar(); bar && frame)
        bar->selectFrameItem(frame);
    if (app && view && view->document())
        app->updateAlternateFile(view->document()->title(), view->document()->pathName(), frame);
}

void CDirShellEnv::focusOutlineBar()
{
    ::focusOutlineBar();
}

void CDirShellEnv::jumpToMark(char16_t letter, bool lineOnly)
{
    jumpToEngineMark(letter, lineOnly);
}

void CDirShellEnv::toFront(CDirView *view)
{
    if (CZnApp *app = znApp(); app && view)
        app->moveViewToFront(view);
}

bool CDirShellEnv::expandMacros(const QString &text, const QString &path, QString &out)
{
    CZnApp *app = znApp();
    if (!app) {
        out = text;
        return true;
    }
    QString message;
    if (!app->expandCommandMacros(out, text, path, &message, EMacroQuoting::Plain)) {
        if (!message.isEmpty())
            setStatusText(message);
        return false;
    }
    return true;
}

void CDirShellEnv::addRecentDirectory(const QString &path)
{
    recentDirectoryList().add(path);
    recentDirectoryList().writeList();
}

bool CDirShellEnv::runKeyTable(QKeyEvent *e)
{
    CMainFrame *f = getMainFrame();
    const int cmd = f ? f->commandForKeyEvent(e) : 0;
    return cmd && f->runCommand(cmd, true);
}

void CDirShellEnv::recordKey(char16_t ch)
{
    if (CZnApp *app = znApp())
        app->cmdHistory.record(CCmdHistory::keyCode(CCmdHistory::kDirectoryViewMode, char16_t(ch & 0xFF)));
}

void CDirShellEnv::recordCommandCode(quint32 code)
{
    if (CZnApp *app = znApp())
        app->cmdHistory.record(code);
}

void CDirShellEnv::showOutput()
{
    if (CZnApp *app = znApp())
        app->showOutput();
}

bool CDirShellEnv::trackUserPopup(int popupIndex, const QPoint &globalPos)
{
    CMainFrame *f = getMainFrame();
    return f && f->trackUserPopup(popupIndex, globalPos);
}

void CDirShellEnv::openSettings(int page)
{
    if (CMainFrame *f = getMainFrame())
        f->openGlobalSettingsDialog(page);
}

void CDirShellEnv::runAppCommand(int id)
{
    if (CMainFrame *f = getMainFrame())
        f->runCommand(id);
}

void CDirShellEnv::activateFrame(QWidget *frame)
{
    CMainFrame *f = getMainFrame();
    if (!f || !frame)
        return;
    f->activateChildFrame(frame);
    if (auto *child = qobject_cast<CZMDIChildWnd *>(frame))
        if (QWidget *pane = child->activePane())
            pane->setFocus(Qt::OtherFocusReason);
}

bool CDirShellEnv::compareDocuments(const QString &a, const QString &b)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    return ::compareDocuments(mgr->findOpenDocument(a), mgr->findOpenDocument(b));
}

bool CDirShellEnv::passKey(char16_t ch, int count)
{
    if (!m_view)
        return false;
    for (int i = 0; i < std::max(1, count); ++i)
        m_view->pane().handleKeyChar(ch);
    return true;
}

QString CDirShellEnv::documentTitle() const
{
    return m_view && m_view->document() ? m_view->document()->title() : QString();
}

void CDirShellEnv::messageBox(const QString &text)
{
    if (m_view)
        m_view->messageBox(text);
}

QString CDirShellEnv::currentDirectory() const
{
    return m_view && !m_view->pane().isDriveList() ? m_view->pane().dir() : QDir::currentPath();
}

bool CDirShellEnv::findHexString(const QString &text, bool forward)
{
    if (!m_view)
        return false;
    return m_view->pane().searchByCommandLine((forward ? u'/' : u'?') + text);
}

CDirShellEnv *CDirShellEnv::of(const SExCall &x)
{
    auto *env = dynamic_cast<CDirShellEnv *>(x.view);
    return env && env->m_view && env->viEngine() ? env : nullptr;
}

QString CDirShellEnv::exFullPath(const QString &typed) const
{
    const CDirPane &pane = m_view->pane();
    return makeFullPath(typed, pane.isDriveList() ? QDir::homePath() : pane.dir());
}

void CDirShellEnv::registerExCommands(CExCommandRegistry &r)
{
    constexpr quint32 serves = ExServesDirectory;
    constexpr EExStage stage = EExStage::View;
    r.add(EExCommand::ChangeDirectory, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        if (!env)
            return false;
        const QString path = x.arg.isEmpty() ? QDir::homePath() : env->exFullPath(x.arg);
        if (x.args.bang)
            return env->openDirectoryView(path);
        if (!isDirectory(path)) {
            env->viEngine()->message = QStringLiteral("%1 はディレクトリではありません。").arg(path);
            return false;
        }
        return env->m_view->pane().setDirectory(path, false, true);
    });
    r.add(EExCommand::CompareDirectories, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        if (!env)
            return false;
        env->m_view->pane().compareWithOtherPane(false);
        return true;
    });
    r.add(EExCommand::Rename, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        if (!env)
            return false;
        QString message;
        const bool ok = env->m_view->renameEntry(x.arg, message);
        if (!message.isEmpty())
            env->viEngine()->message = message;
        return ok;
    });
    r.add(EExCommand::MakeDirectory, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        if (!env || x.arg.isEmpty())
            return false;
        const QString path = env->exFullPath(x.arg);
        if (!effectAllowed(EEffect::File, path))
            return false;
        if (!QDir().mkpath(path)) {
            env->viEngine()->message = QStringLiteral("%1 を作成できませんでした。").arg(path);
            return false;
        }
        env->m_view->refreshAndSelect(path);
        return true;
    });
    r.add(EExCommand::New, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        if (!env || x.arg.isEmpty())
            return false;
        const QString path = env->exFullPath(x.arg);
        if (!env->m_view->insertFileEntry(path)) {
            env->viEngine()->message = QStringLiteral("%1 を作成できませんでした。").arg(path);
            return false;
        }
        return true;
    });
    // How a file opens: 0 by its contents, 1 as binary, 2 as text.
    r.add(EExCommand::Edit, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        return env && !x.arg.isEmpty() && env->openFile(env->exFullPath(x.arg), 0);
    });
    r.add(EExCommand::EditAsText, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        return env && !x.arg.isEmpty() && env->openFile(env->exFullPath(x.arg), 2);
    });
    r.add(EExCommand::EditAsBinary, serves, stage, [](SExCall &x) {
        CDirShellEnv *env = of(x);
        return env && !x.arg.isEmpty() && env->openFile(env->exFullPath(x.arg), 1);
    });
    r.add(EExCommand::Quit, serves, stage, [](SExCall &x) {
        CMainFrame *f = getMainFrame();
        return of(x) && f && f->runCommand(ID_FILE_CLOSE);
    });
}

void installDirectoryViewEnv(CZnApp *app)
{
    CDirView::makeEnv = [app = QPointer<CZnApp>(app)](CDirView *view) -> std::unique_ptr<IDirViewEnv> {
        return std::make_unique<CDirShellEnv>(view, app ? app->viEngine() : nullptr);
    };
}

// ---------------------------------------------------------------- documents

std::vector<CDirDoc *> CDocManager::directoryDocuments() const
{
    return liveDocuments(m_dirDocs);
}

std::vector<CDirFrame *> CDocManager::directoryFramesOf(const CDirDoc *doc) const
{
    return framesShowing<CDirFrame>(m_dirFrames, doc);
}

CDirDoc *CDocManager::openDirectoryView(const QString &pathIn)
{
    QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    if (!pathIn.startsWith(u'*') && !QFileInfo(path).isDir())
        return nullptr;
    if (pathIn.startsWith(u'*'))
        path = QString::fromUtf16(kDriveListPath);
    normalizePath(path, false);
    auto *doc = new CDirDoc(this);
    doc->recentHook = [](const QString &p) {
        if (!p.startsWith(u'*'))
            docApp().addRecentFolder(p);
    };
    doc->setPaneDir(0, path);
    doc->setPaneDir(1, path);
    doc->readPane(0);
    doc->readPane(1);
    doc->setTitle(path);
    m_dirDocs.emplace_back(doc);
    auto *frame = new CDirFrame(doc);
    frame->windowNumberOf = [this](const CDirFrame *f) {
        std::vector<CZMDIChildWnd *> all;
        for (CDirFrame *x : directoryFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    frame->initialUpdate();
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
    owner.lastFrameGone = [this, guard] {
        if (guard) {
            m_dirDocs.erase(std::remove(m_dirDocs.begin(), m_dirDocs.end(), guard), m_dirDocs.end());
            guard->deleteLater();
        }
    };
    adoptFrame(frame, m_dirFrames, owner);
    if (CDirView *v = frame->view(0))
        v->setFocus();
    return doc;
}

bool CDirShellEnv::addFilesToProject(const QStringList &paths)
{
    CDocManager *m = CDocManager::instance();
    return m && m->addFilesToProject(paths, m_view.data());
}

bool CDirShellEnv::outlineBarSearch(const QString &line)
{
    return outlineBarSearchLine(line);
}
