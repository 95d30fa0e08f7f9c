// Projects in the open core: project files opened in project frames, the
// new-project command, what the manager does for a project view (its
// environment lives in views/ui/projectwiring.h), and the lookups other
// parts make of open projects.

#include "engine/editengine.h"
#include "engine/pathutil.h"
#include "engine/ui/filechooser.h"
#include "outline/ui/outlinebar.h"
#include "outline/ui/tagjumper.h"
#include "settings/cmdids.h"
#include "settings/colorstate.h"
#include "settings/globalsettings.h"
#include "settings/menu.h"
#include "settings/typesettingsmgr.h"
#include "shell/ui/childframe.h"
#include "edit/ui/difflogdlg.h"
#include "edit/viengine.h"
#include "edit/ui/vibridge.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/opendoc.h"
#include "shell/ui/znapp.h"
#include "doc/zndoc.h"
#include "views/prjdoctemplate.h"
#include "views/projectdoc.h"
#include "views/ui/definedlg.h"
#include "views/ui/projectdialogs.h"
#include "views/ui/projectframe.h"
#include "views/ui/projectoutline.h"
#include "views/ui/projectview.h"
#include "views/ui/projectwiring.h"
#include "shell/ui/viewshostadapter.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {

// The setting is read anew at each call, and "PRJ" stands in when there are no settings or the
// entry is empty, so the result is never an empty string. It serves both to recognise project
// files and to name new ones.
QString projectType()
{
    const CGlobalSettings *g = globalSettingsInstance();
    const QString t = g ? g->strings[GS::prjtype] : QString();
    return t.isEmpty() ? QStringLiteral("PRJ") : t;
}

// A text document's conditions are evaluated with its project's symbols, or
// with the editor's own when it belongs to no project.
void bindDefineTable(CZnDoc *doc, const CProjectDoc *leaving = nullptr)
{
    // Nothing can be bound for a null document or one that has no engine yet.
    if (!doc || !doc->engine())
        return;
    // A project that is closing is still in the manager's list at this point, so the lookup can
    // still return it. Comparing with leaving sends its documents to the editor's own table
    // instead. A project without a symbol table falls back in the same way.
    CProjectDoc *project = getDocumentProject(doc);
    CMapStringToDefInfo *table = project && project != leaving && project->symbolTable
                                     ? static_cast<CMapStringToDefInfo *>(project->symbolTable.get())
                                     : static_cast<CMapStringToDefInfo *>(&editorDefineTable());
    setIfdefDefines(*doc->engine(), table);
}

// The member files of a project (folders left out).
QStringList memberFiles(const CProjectDoc *doc)
{
    QStringList out;
    for (const SProjectMember &m : doc->members)
        if (!m.isDirectory)
            out << m.fullPath;
    return out;
}

}  // namespace

void CDocManager::fileProjectMembers(CProjectDoc *doc)
{
    // Copies the project's member list into the outline bar, under the item of one of its frames.
    // Without a bar there is nothing to do.
    COutlineBar *bar = getOutlineBar();
    if (!bar)
        return;
    listProjectMembersInOutline(bar);
    // Only the first frame that has an item in the bar receives the members, so a project shown in
    // two frames is filed once. If no frame has an item yet, nothing is filed.
    for (CProjectFrame *f : projectFramesOf(doc))
        if (bar->findFrameItem(f)) {
            bar->fileProjectMembers(f, memberFiles(doc), doc->dispTreeAllFiles);
            break;
        }
}

// Gives every open text document the table that fits the projects open now. It has to run again
// whenever a project opens, closes or changes its members, because an engine is handed a pointer
// to the table. Pass leaving while a project is being closed, so that no document is bound to it.
void CDocManager::bindDefineTables(const CProjectDoc *leaving)
{
    for (CZnDoc *d : documents())
        bindDefineTable(d, leaving);
}

// Any answer other than noAttempt counts as a project, a file that is already open included. The
// matcher demands the open argument, but its value is not used here.
bool CDocManager::isProjectPath(const QString &path) const
{
    CProjectDoc *open = nullptr;
    return CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
           != CPrjDocTemplate::noAttempt;
}

// The vector is a snapshot, so a loop over it is not disturbed when a project leaves m_projectDocs
// on the way. The pointers are borrowed: m_projectDocs owns the projects, and a pointer kept for
// later must be looked up again before use.
std::vector<CProjectDoc *> CDocManager::projectDocuments() const
{
    std::vector<CProjectDoc *> out;
    for (const auto &d : m_projectDocs)
        out.push_back(d.get());
    return out;
}

std::vector<CProjectFrame *> CDocManager::projectFramesOf(const CProjectDoc *doc) const
{
    return framesShowing<CProjectFrame>(m_projectFrames, doc);
}

// Fills two parallel lists, so that titles[i] names the project shown in frames[i]. The break
// takes just the first frame of a project: two projects, one of them shown in two frames, give two
// entries. A project without a frame gives none.
void CDocManager::listProjectFrames(std::vector<CProjectFrame *> &frames, QStringList &titles) const
{
    frames.clear();
    titles.clear();
    for (const auto &d : m_projectDocs)
        for (CProjectFrame *f : projectFramesOf(d.get())) {
            frames.push_back(f);
            titles << d->titleWithoutModifiedMark();
            break;
        }
}

namespace {

// The application as a project reading its file sees it.
class CProjectAppEnv final : public IProjectDocEnv {
public:
    explicit CProjectAppEnv(CDocManager *mgr) : m_mgr(mgr) {}
    bool confirmOutsideMembers(const QStringList &outside) override
    {
        // Only Yes accepts the outside members; No and Cancel both refuse them.
        return m_mgr->ask(outsideMembersQuestion(outside)) == EDocAnswer::Yes;
    }
    CTypeSettings *typeSettingsForPath(const QString &path) override
    {
        // The type is found by the extension of the path alone; the answer is null when the
        // application or its type settings are not there.
        CZnApp *app = znApp();
        CTypeSettingsMgr *types = app ? app->getTypeSettingsMgr() : nullptr;
        QString ext;
        getExtension(path, ext);
        return types ? types->typeSettingsForExt(ext) : nullptr;
    }
    void appendOutput(const QString &text) override
    {
        if (CZnApp *app = znApp())
            app->appendOutput(text, true, false);
    }

private:
    CDocManager *m_mgr;
};

// What the document manager does for a project view.
class CManagerProjectDocuments final : public IProjectDocuments {
public:
    explicit CManagerProjectDocuments(CDocManager *mgr) : m_mgr(mgr) {}
    void openPath(const QString &path, int line) override
    {
        CZnDoc *d = m_mgr->openPath(path);
        // A line of 0 or less means no particular line, and the document is then left where
        // openPath put it.
        if (d && line > 0)
            m_mgr->gotoLine(d, line);
    }
    void reopenAsText(CProjectDoc *doc, const QString &path) override
    {
        // The timer's function captures the manager and not this object, which belongs to the
        // view's side and can be gone when the function runs.
        CDocManager *mgr = m_mgr;
        // Closing the frames at once would pull the view from under the call that came from it, so
        // the work waits for the event loop. With mgr as the context object, the call is dropped
        // if the manager is destroyed first.
        QTimer::singleShot(0, mgr, [mgr, doc, path] {
            // The project may have been closed in the meantime. Its address is therefore looked
            // for among the open projects before doc is used.
            const std::vector<CProjectDoc *> open = mgr->projectDocuments();
            if (std::find(open.begin(), open.end(), doc) != open.end()) {
                // With the modified flag down, the frames' queryClose does not ask about saving,
                // and unsaved changes to the project are dropped.
                doc->setModified(false);
                for (CProjectFrame *f : mgr->projectFramesOf(doc))
                    f->close();
            }
            // The flag is raised for this one open and lowered right after; left up, it would also
            // apply to files opened later.
            mgr->forceText = true;
            mgr->openPath(path);
            mgr->forceText = false;
        });
    }
    bool restoreGeneration(const QString &path, bool byDate, const QString &point) override
    {
        return m_mgr->restoreGeneration(path, byDate, point);
    }
    bool askBackupTag(QWidget *parent, QString &tag) override
    {
        CDiffLogTagDlg dlg(parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The caller's tag is written only after the dialog is accepted, so a cancelled dialog
        // leaves it as it was.
        tag = dlg.tag;
        return true;
    }
    bool askHistoryRange(QWidget *parent, QDate &from, QDate &to) override
    {
        CDiffLogHistDlg dlg(parent);
        // The two dates go both ways: they fill the dialog in before it is shown and take its
        // values back only when it is accepted.
        dlg.from = from;
        dlg.to = to;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        from = dlg.from;
        to = dlg.to;
        return true;
    }
    void fileProjectMembers(CProjectDoc *doc) override { m_mgr->fileProjectMembers(doc); }
    EDocAnswer ask(const QString &text) override { return m_mgr->ask(text); }

private:
    CDocManager *m_mgr;
};

// The frames that show a project, and the editor's open documents.
class CProjectWindows final : public IProjectDocWindows {
public:
    CProjectWindows(CDocManager *mgr, CProjectDoc *doc) : m_mgr(mgr), m_doc(doc) {}
    void titleChanged() override
    {
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc))
            f->updateFrameTitle();
    }
    void updateAllViews() override
    {
        // Adding or removing a member can change which project an open document belongs to, so the
        // tables are bound again first. The outline and the frames' views follow, and see the
        // documents already bound.
        m_mgr->bindDefineTables();
        m_mgr->fileProjectMembers(m_doc);
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc))
            f->view()->onUpdate();
    }
    void refreshTodoViews() override
    {
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc)) {
            // The list is filled again from scratch order, so the sort has to follow in each
            // frame.
            f->view()->fillTodoList();
            f->view()->sortTodoList();
        }
    }
    const CEditEngine *openMemberEngine(const QString &path) override
    {
        // Null tells the project that the member is not open in the editor, or has no engine.
        CZnDoc *d = m_mgr->findOpenDocument(path);
        return d ? d->engine() : nullptr;
    }

private:
    CDocManager *m_mgr;
    CProjectDoc *m_doc;
};

}  // namespace

// Connects a new frame, its view and its project to the manager. The frame must already have its
// document and view. The view and the project take ownership of the helper objects made here,
// while those helpers only borrow the manager, which must outlive them.
void CDocManager::wireProjectFrame(CProjectFrame *frame)
{
    CProjectDoc *doc = frame->document();
    CProjectView *view = frame->view();
    frame->windowNumberOf = [this](const CProjectFrame *f) {
        // The frames are gathered again on each call, so the number follows windows opened or
        // closed since. The copy is needed because windowNumberAmong takes a list of the base
        // class.
        std::vector<CZMDIChildWnd *> all;
        for (CProjectFrame *x : projectFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    frame->queryClose = [this](CProjectFrame *f) {
        CProjectDoc *d = f->document();
        // The question comes only with the last frame, since the project stays open while another
        // shows it. With a modified project in two frames, the first close finds a count of 2 and
        // passes silently; the second finds 1 and asks.
        if (!d || !d->isModified() || projectFramesOf(d).size() > 1)
            return true;
        switch (ask(QStringLiteral("%1 への変更を保存しますか？").arg(d->titleWithoutModifiedMark()))) {
        case EDocAnswer::Cancel:
            return false;
        case EDocAnswer::Yes:
            // A failed save keeps the frame open after the message, so the changes are not lost
            // with it.
            if (!d->saveToFile(d->pathName)) {
                docUi().message(d->errorMessage);
                return false;
            }
            return true;
        // No lets the frame close without saving.
        default:
            return true;
        }
    };
    view->env = makeProjectViewEnv(frame, secondaryViewsHost(), std::make_unique<CManagerProjectDocuments>(this));
    // CProjectWindows keeps a plain pointer to the project, which holds because the project itself
    // owns the object.
    doc->setWindows(std::make_unique<CProjectWindows>(this, doc));
    // openProject has already set an environment like this one for reading the file; this one
    // takes its place, so that a frame wired here does not depend on that.
    doc->setEnv(std::make_unique<CProjectAppEnv>(this));
    frame->commandMap().on(ID_FILE_SAVE, [this, doc] {
        if (!doc->saveToFile(doc->pathName))
            docUi().message(doc->errorMessage);
    });
}

// Opens a project file in a new frame, or brings the frame forward if the file is already open.
// Returns null when the file can't be read; otherwise the manager keeps ownership of the returned
// project, which lasts until its last frame is gone.
CProjectDoc *CDocManager::openProject(const QString &pathIn)
{
    // The path is made absolute and freed of "." and ".." parts before matching, so that
    // "sub/../a.prj" and "a.prj" from the same folder name one project.
    const QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    CProjectDoc *open = nullptr;
    if (CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
        == CPrjDocTemplate::yesAlreadyOpen) {
        const std::vector<CProjectFrame *> frames = projectFramesOf(open);
        if (!frames.empty() && m_mdi)
            if (auto *sub = qobject_cast<QMdiSubWindow *>(frames.front()->parentWidget()))
                m_mdi->setActiveSubWindow(sub);
        return open;
    }
    auto doc = std::make_unique<CProjectDoc>();
    // The environment has to be in place before the file is read, because reading may put
    // questions or write output through it.
    doc->setEnv(std::make_unique<CProjectAppEnv>(this));
    // The project is not in the manager's list yet, so a failed read needs no undoing: doc is
    // destroyed on return. With an empty error message the failure is reported only by the null
    // result.
    if (!doc->OnOpenDocument(path)) {
        if (!doc->errorMessage.isEmpty())
            docUi().message(doc->errorMessage);
        return nullptr;
    }
    // The plain pointer is taken before the move empties doc. It stays valid when the vector
    // grows, since only the unique_ptr is moved and not the project.
    CProjectDoc *raw = doc.get();
    m_projectDocs.push_back(std::move(doc));
    auto *frame = new CProjectFrame(raw);
    wireProjectFrame(frame);
    SFrameOwner owner;
    owner.frames = [this, raw] { return childWnds(projectFramesOf(raw)); };
    owner.title = [raw] { return raw->titleWithoutModifiedMark(); };
    // The order here matters. The members' documents are closed while the project still exists,
    // the remaining documents are then bound to other tables, and the project is destroyed last.
    owner.lastFrameGone = [this, raw] {
        // The member documents close with the project; their open marks stay
        // for the next time.
        raw->closing = true;
        if (CZnApp *app = znApp())
            app->closeDocumentsUnder(raw);
        // No document keeps pointing at the table that goes with the project.
        bindDefineTables(raw);
        // This erase destroys the project, so nothing after it may use raw. The entry is found by
        // address, as its position can have shifted while other projects closed.
        m_projectDocs.erase(std::remove_if(m_projectDocs.begin(),
                                           m_projectDocs.end(),
                                           [raw](const std::unique_ptr<CProjectDoc> &d) { return d.get() == raw; }),
                            m_projectDocs.end());
    };
    adoptFrame(frame, m_projectFrames, owner);
    frame->view()->initialUpdate();
    // Text files opened before the project may be among its members; they take over its symbols
    // here.
    bindDefineTables();
    frame->updateFrameTitle();
    fileProjectMembers(raw);
    // Lines that could not be used don't stop the opening; the user is told the file name and how
    // many there were.
    if (raw->skippedLines > 0)
        say(QStringLiteral("%1 の %2 行を読み飛ばしました。").arg(QFileInfo(path).fileName()).arg(raw->skippedLines));
    if (CMainFrame *mf = getMainFrame())
        mf->showMenuPopup(MenuProjectView);
    return raw;
}

// Asks for the new project's properties, writes a project file from them and opens that file
// through openProject. Returns null if the user cancels or a step fails. A folder made on the way
// stays even if a later step stops the work.
CProjectDoc *CDocManager::newProject()
{
    QWidget *owner = getMainFrame();
    CPrjPropDlg dlg(owner, true);
    dlg.setLocation(QDir::currentPath());
    dlg.message = [](const QString &text) { docUi().message(text); };
    // Capturing the dialog by reference works because the callback is used only while dlg is
    // alive. An empty string reports that no folder was chosen.
    dlg.chooseFolder = [&dlg](const QString &) {
        QString dir;
        return chooseFolder(&dlg, dir) ? dir : QString();
    };
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    QString folder = dlg.location().isEmpty() ? QDir::currentPath() : dlg.location();
    // The project can have a folder of its own: location /work and name demo give the folder
    // /work/demo, and with the PRJ type the file /work/demo/demo.prj.
    if (dlg.createFolder()) {
        const QString name = dlg.projectName().trimmed();
        if (name.isEmpty()) {
            docUi().message(QStringLiteral("プロジェクト名が不正です。"));
            return nullptr;
        }
        folder = QDir(folder).filePath(name);
    }
    // mkpath also creates missing parent folders; a folder that already exists is used as it is.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        docUi().message(folder + QStringLiteral("の作成に失敗しました。"));
        return nullptr;
    }
    // The extension of the project type goes on a name without one.
    QString fileName = dlg.projectName();
    // The test is for any suffix, not for the project type's own: with the PRJ type "demo" becomes
    // "demo.prj", but "demo.v2" stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u'.' + projectType().toLower();
    const QString path = QDir(folder).filePath(fileName);
    if (QFileInfo::exists(path)
        && ask(QStringLiteral("指定されたプロジェクトファイルは既に存在します。\r\n上書きしますか？\r\n"
                              "（【はい】以外を押した場合、プロジェクトの作成はキャンセルされます）"))
               != EDocAnswer::Yes)
        return nullptr;
    // The old project has to leave the manager's list before openProject is called below, which
    // would otherwise find the path open and return the old project without reading the new file.
    CProjectDoc *open = nullptr;
    if (CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
            == CPrjDocTemplate::yesAlreadyOpen
        && open) {
        // The open project of that file is replaced by the new one.
        open->setModified(false);
        for (CProjectFrame *f : projectFramesOf(open))
            f->close();
    }
    // This object serves only to write the file and never enters the manager's list. The project
    // the caller receives is another one, read back from that file.
    CProjectDoc fresh;
    fresh.setPathName(path);
    applyProjectSettings(fresh, dlg.fields());
    if (!fresh.saveToFile(path)) {
        docUi().message(fresh.errorMessage);
        return nullptr;
    }
    return openProject(path);
}

// False means only that no project is open. A cancelled choice returns true, as do refused files,
// so true does not prove that a file was added.
bool CDocManager::addFilesToProject(const QStringList &paths, QWidget *owner)
{
    const std::vector<CProjectDoc *> projects = projectDocuments();
    if (projects.empty())
        return false;
    CProjectDoc *project = projects.front();
    // The user is asked only when there is a choice. The titles are in the order of projects, so
    // the chosen index serves for both.
    if (projects.size() > 1) {
        QStringList titles;
        for (CProjectDoc *p : projects)
            titles << p->titleWithoutModifiedMark();
        CSelProjectDlg dlg(titles, owner);
        if (dlg.exec() != QDialog::Accepted || dlg.chosen() < 0)
            return true;
        project = projects[size_t(dlg.chosen())];
    }
    for (const QString &p : paths) {
        // The project file itself is refused with a message, and the loop goes on with the
        // remaining paths.
        if (isSamePath(p, project->pathName)) {
            docUi().message(QStringLiteral("自分自身をメンバに加えることはできません。"));
            continue;
        }
        project->addMember(p);
    }
    // One update after the loop covers all the added files: it binds the define tables again and
    // refreshes the outline and the project's views.
    project->windows().updateAllViews();
    return true;
}

namespace {

// The open projects as their members' documents see them.
class CProjectDocHooks final : public IDocProjectHooks {
public:
    CDocManager *mgr = nullptr;
    bool updateTags(CZnDoc *doc, const QString &path, QString *message) override
    {
        // A document outside any project has no member tags to update, which false reports.
        CProjectDoc *project = getDocumentProject(doc);
        if (!project)
            return false;
        // A saved member's to-do items and definitions are read again.
        project->rescanMemberDefines(path, *doc->engine(), doc->engine()->typeSettings);
        return project->updateMemberTags(path, message);
    }
    // A member document closing clears its open mark in the project (not
    // while the editor closes everything).
    void memberClosed(const QString &path) override
    {
        CZnApp *app = znApp();
        if (app && (app->closingFlag || app->closingAllDocuments))
            return;
        // The same file can be a member of several open projects, and each of them is told.
        for (CProjectDoc *p : mgr->projectDocuments())
            if (p->hasMember(path))
                p->onMemberClosed(path);
    }
};

}  // namespace

// Registers the project commands and sets the callbacks through which the define dialog and the
// text documents reach the open projects. The callbacks keep mgr as a plain pointer, so it must
// live as long as they can be called.
void installProjectCommands(CCommandMap &m, CDocManager *mgr)
{
    m.on(ID_PROJECT_NEW, [mgr] { mgr->newProject(); });
    // A member opened anyhow (the tree, :e, the file dialog, the command
    // line) is marked open in its project.
    QObject::connect(mgr, &CDocManager::documentOpened, mgr, [](CZnDoc *doc) {
        // This comes before the test for a project, so that a document without one also gets a
        // table: the editor's own.
        bindDefineTable(doc);
        CZnApp *app = znApp();
        CProjectDoc *project = app && doc ? app->findProjectDocByMember(doc->pathName()) : nullptr;
        if (!project)
            return;
        project->setMemberOpen(doc->pathName(), true);
        // The member's mark goes to its frame.
        const QChar mark = project->memberMark(doc->pathName());
        COutlineBar *bar = getOutlineBar();
        const std::vector<CChildFrame *> frames = CDocManager::instance()->framesOf(doc);
        // A null mark means there is nothing to show, and only the document's first frame gets
        // one.
        if (bar && !mark.isNull() && !frames.empty())
            bar->setFrameMark(frames.front(), mark);
    });
    SDefineDialogHooks &hooks = defineDialogHooks();
    hooks.reapplySettings = [mgr] {
        // The documents are bound first, so that the settings applied next work with the current
        // tables.
        mgr->bindDefineTables();
        if (CZnApp *app = znApp())
            app->reapplySettingsToDocuments(nullptr, true);
    };
    hooks.openGrep = [](const QString &symbol) {
        // openGrepDialog is a callback that may be unset, so it is tested as well as the
        // application.
        if (CZnApp *app = znApp(); app && app->openGrepDialog)
            app->openGrepDialog(symbol);
    };
    hooks.jumpToTag = [](const QString &symbol) {
        if (CZnApp *app = znApp())
            app->tagJumps().jumpToTag(symbol, QString(), nullptr, nullptr, false);
    };
    // Outside a project view: the active document's table (its project's or
    // the editor's own).
    m.on(ID_DEFINE_DIALOG, [mgr] {
        CZnDoc *doc = mgr->activeDocument();
        CProjectDoc *project = doc ? getDocumentProject(doc) : nullptr;
        CSimpleDefineMap *table = project && project->symbolTable ? project->symbolTable.get() : &editorDefineTable();
        // A null project tells the dialog that the table is the editor's own.
        showDefineDialog(table, project, getMainFrame());
    });
    // From a member's text view: the backups of its project's members.
    m.on(ID_BACKUP_MEMBER_FILES, [mgr] {
        CZnDoc *doc = mgr->activeDocument();
        if (CProjectDoc *project = doc ? getDocumentProject(doc) : nullptr)
            project->backupMembers();
    });
    m.onUpdate(ID_BACKUP_MEMBER_FILES, [mgr](SCmdUIState &s) {
        CZnDoc *doc = mgr->activeDocument();
        // The condition is the same as in the handler above, so the command is enabled just when
        // it has a project to act on.
        s.enable(doc && getDocumentProject(doc));
    });
    // docEnv() keeps the address of this object, so it is static and outlives the call. Its mgr
    // has to be set before a hook can run.
    static CProjectDocHooks memberHooks;
    memberHooks.mgr = mgr;
    docEnv().projects = &memberHooks;
    // A text document belongs to the open project that lists its file.
    setDocumentProjectLookup([mgr](const CZnDoc *doc) -> CProjectDoc * {
        // A document that has no path yet belongs to no project.
        const QString path = doc ? doc->pathName() : QString();
        if (path.isEmpty())
            return nullptr;
        // When several open projects list the file, the one opened first wins, as projects are
        // appended to the list when they open.
        for (CProjectDoc *p : mgr->projectDocuments())
            if (p->hasMember(path))
                return p;
        return nullptr;
    });
}
