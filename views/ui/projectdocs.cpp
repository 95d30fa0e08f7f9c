// Projects among the open documents: project files opened in project
// frames, the new-project command, what the document manager does for a
// project view, and the lookups other parts make of open projects.

#include "views/ui/projectdocs.h"

#include "document/docui.h"
#include "document/docenv.h"
#include "document/zndoc.h"
#include "edit/ui/difflogdlg.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/ui/filechooser.h"
#include "frame/commandtarget.h"
#include "outline/ui/outlinebar.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_tools.h"
#include "settings/cmdids_views.h"
#include "outline/ui/documentproject.h"
#include "settings/colorstate.h"
#include "views/prjdoctemplate.h"
#include "views/projectdoc.h"
#include "views/projectsettings.h"
#include "views/ui/definedlg.h"
#include "views/ui/projectdialogs.h"
#include "views/ui/projectframe.h"
#include "views/ui/projectoutline.h"
#include "views/ui/projectview.h"
#include "views/ui/projectwiring.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {

// An empty setting falls back to PRJ, so matching paths and naming new files both have a type to
// work with. newProject lowers its case for the file extension.
QString projectType()
{
    const QString t = projectTypeSetting();
    return t.isEmpty() ? QStringLiteral("PRJ") : t;
}

// A text document's conditions are evaluated with its project's symbols, or
// with the editor's own when it belongs to no project.
void bindDefineTable(CZnDoc *doc, const CProjectDoc *leaving = nullptr)
{
    // Documents without an engine have nothing to bind, so callers may pass null or whatever the
    // manager lists.
    if (!doc || !doc->engine())
        return;
    CProjectDoc *project = getDocumentProject(doc);
    // A project that is closing is still in the open list when this runs, so the lookup still
    // finds it; comparing with `leaving` sends its members to the editor's table instead. The
    // casts give both branches one pointer type.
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

CProjectDocuments::CProjectDocuments(QObject *context, IFrameHost &frames, IProjectDocsHost &host, IProjectAppHost &app)
    : m_context(context), m_frames(frames), m_host(host), m_app(app)
{
}

// Defined here and not in the header because destroying the unique_ptr elements needs the complete
// CProjectDoc, which the header merely forward-declares.
CProjectDocuments::~CProjectDocuments() = default;

void CProjectDocuments::fileProjectMembers(CProjectDoc *doc)
{
    COutlineBar *bar = getOutlineBar();
    if (!bar)
        return;
    // Switched on before the frames are searched, so the bar can ask which project lists a path
    // even if this project has no item there yet.
    listProjectMembersInOutline(bar);
    for (CProjectFrame *f : projectFramesOf(doc))
        if (bar->findFrameItem(f)) {
            // The first frame that has an item in the bar takes the members. Stopping there keeps
            // a project with two frames from having its members filed twice.
            bar->fileProjectMembers(f, memberFiles(doc), doc->dispTreeAllFiles);
            break;
        }
}

void CProjectDocuments::bindDefineTables(const CProjectDoc *leaving)
{
    for (CZnDoc *d : m_host.documents())
        bindDefineTable(d, leaving);
}

bool CProjectDocuments::isProjectPath(const QString &path) const
{
    // MatchDocType needs somewhere to put an open project, but the answer here rests on its return
    // value alone: a project that is already open counts just like one that could be opened.
    CProjectDoc *open = nullptr;
    return CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
           != CPrjDocTemplate::noAttempt;
}

std::vector<CProjectDoc *> CProjectDocuments::projectDocuments() const
{
    // Builds a snapshot of borrowed pointers; m_projectDocs keeps the ownership. Callers can walk
    // the copy while closing frames shrinks the real list, but a pointer goes bad once
    // lastFrameGone has erased its project.
    std::vector<CProjectDoc *> out;
    for (const auto &d : m_projectDocs)
        out.push_back(d.get());
    return out;
}

std::vector<CProjectFrame *> CProjectDocuments::projectFramesOf(const CProjectDoc *doc) const
{
    return framesShowing<CProjectFrame>(m_projectFrames, doc);
}

void CProjectDocuments::listProjectFrames(std::vector<CProjectFrame *> &frames, QStringList &titles) const
{
    frames.clear();
    titles.clear();
    // The two lists run in parallel, one entry per project, taken from its first frame. Project A
    // with two frames and B with one give two entries; a project without a frame is left out.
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
    explicit CProjectAppEnv(CProjectDocuments *projects) : m_projects(projects) {}
    bool confirmOutsideMembers(const QStringList &outside) override
    {
        // Cancel counts like No: anything but Yes refuses the outside members.
        return m_projects->host().ask(outsideMembersQuestion(outside)) == EDocAnswer::Yes;
    }
    CTypeSettings *typeSettingsForPath(const QString &path) override
    {
        QString ext;
        getExtension(path, ext);
        return m_projects->app().typeSettingsForExt(ext);
    }
    void appendOutput(const QString &text) override { m_projects->app().appendOutput(text); }

private:
    CProjectDocuments *m_projects;
};

// What the document manager does for a project view.
class CManagerProjectDocuments final : public IProjectDocuments {
public:
    explicit CManagerProjectDocuments(CProjectDocuments *projects, QObject *context)
        : m_mgr(projects), m_context(context)
    {
    }
    void openPath(const QString &path, int line) override { m_mgr->host().openAtLine(path, line); }
    void openRowBehind(SOpenRow row, QObject *owner) override { m_mgr->host().openRowBehind(std::move(row), owner); }
    void reopenAsText(CProjectDoc *doc, const QString &path) override
    {
        CProjectDocuments *mgr = m_mgr;
        // Queued through the event loop so that the calling project view has returned before its
        // own frame is closed. With m_context as the receiver, Qt drops the call if that object is
        // gone by then.
        QTimer::singleShot(0, m_context, [mgr, doc, path] {
            // The project may have closed between queueing and running. Its pointer is just
            // compared with those of the open projects, and used once it has been found among
            // them.
            const std::vector<CProjectDoc *> open = mgr->projectDocuments();
            if (std::find(open.begin(), open.end(), doc) != open.end()) {
                // Clearing the flag first makes queryClose let the frames go without a save
                // question. Unsaved changes to the project are dropped, and the file on disk is
                // what opens as text.
                doc->setModified(false);
                for (CProjectFrame *f : mgr->projectFramesOf(doc))
                    f->close();
            }
            mgr->host().openAsText(path);
        });
    }
    bool restoreGeneration(const QString &path, bool byDate, const QString &point) override
    {
        return m_mgr->host().restoreGeneration(path, byDate, point);
    }
    bool askBackupTag(QWidget *parent, QString &tag) override
    {
        CDiffLogTagDlg dlg(parent);
        // The caller's tag stays as it was unless the dialog is accepted; the history range below
        // follows the same rule.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        tag = dlg.tag;
        return true;
    }
    bool askHistoryRange(QWidget *parent, QDate &from, QDate &to) override
    {
        CDiffLogHistDlg dlg(parent);
        // from and to work both ways: they fill the dialog at the start and receive the chosen
        // range after it is accepted.
        dlg.from = from;
        dlg.to = to;
        if (dlg.exec() != QDialog::Accepted)
            return false;
        from = dlg.from;
        to = dlg.to;
        return true;
    }
    void fileProjectMembers(CProjectDoc *doc) override { m_mgr->fileProjectMembers(doc); }
    EDocAnswer ask(const QString &text) override { return m_mgr->host().ask(text); }

private:
    CProjectDocuments *m_mgr;
    QObject *m_context;
};

// The frames that show a project, and the editor's open documents.
class CProjectWindows final : public IProjectDocWindows {
public:
    CProjectWindows(CProjectDocuments *mgr, CProjectDoc *doc) : m_mgr(mgr), m_doc(doc) {}
    void titleChanged() override
    {
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc))
            f->updateFrameTitle();
    }
    void updateAllViews() override
    {
        // A change of members can move an open document into or out of the project, so the symbol
        // tables are bound again for the whole editor before the outline bar and the project's
        // views are brought up to date.
        m_mgr->bindDefineTables();
        m_mgr->fileProjectMembers(m_doc);
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc))
            f->view()->onUpdate();
    }
    void refreshTodoViews() override
    {
        for (CProjectFrame *f : m_mgr->projectFramesOf(m_doc)) {
            // Filling comes before sorting, since sorting can order just the rows already in the
            // list.
            f->view()->fillTodoList();
            f->view()->sortTodoList();
        }
    }
    const CEngineText *openMemberEngine(const QString &path) override
    {
        CZnDoc *d = m_mgr->host().findTextDocument(path);
        return d ? d->engineText() : nullptr;
    }

private:
    CProjectDocuments *m_mgr;
    CProjectDoc *m_doc;
};

}  // namespace

// Gives the frame, its view and its document the callbacks they work through. openProject calls
// this before the view's initialUpdate, so the view has its environment by then.
void CProjectDocuments::wireProjectFrame(CProjectFrame *frame)
{
    CProjectDoc *doc = frame->document();
    CProjectView *view = frame->view();
    frame->windowNumberOf = [this](const CProjectFrame *f) {
        // The frames are copied into a vector of base-class pointers because windowNumberAmong
        // also serves other kinds of child windows and a vector of derived pointers does not
        // convert.
        std::vector<CZMDIChildWnd *> all;
        for (CProjectFrame *x : projectFramesOf(f->document()))
            all.push_back(x);
        return windowNumberAmong(all, f);
    };
    frame->queryClose = [this](CProjectFrame *f) {
        CProjectDoc *d = f->document();
        // True lets the frame close. The question is asked for a modified project's last frame:
        // with two frames open the first closes silently, because the other still shows the
        // document and its changes.
        if (!d || !d->isModified() || projectFramesOf(d).size() > 1)
            return true;
        switch (m_host.ask(QStringLiteral("%1 への変更を保存しますか？").arg(d->titleWithoutModifiedMark()))) {
        case EDocAnswer::Cancel:
            return false;
        case EDocAnswer::Yes:
            // A failed save keeps the frame open after the message, so the changes are still there
            // to be saved elsewhere.
            if (!d->saveToFile(d->pathName)) {
                docUi().message(d->errorMessage);
                return false;
            }
            return true;
        // Answering No lets the frame close and gives up the changes.
        default:
            return true;
        }
    };
    view->env =
        makeProjectViewEnv(frame, m_host.viewsHost(), std::make_unique<CManagerProjectDocuments>(this, m_context));
    doc->setWindows(std::make_unique<CProjectWindows>(this, doc));
    doc->setEnv(std::make_unique<CProjectAppEnv>(this));
    frame->commandMap().on(ID_FILE_SAVE, [this, doc] {
        if (!doc->saveToFile(doc->pathName))
            docUi().message(doc->errorMessage);
    });
    frame->commandMap().on(ID_FILE_SAVE_AS, [doc] {
        SSaveDialogRequest request;
        request.title = QStringLiteral("名前を付けて保存");
        request.proposedName = doc->pathName;
        request.initialDir = doc->projectDirectory;
        request.defaultExt = QStringLiteral("prj");
        request.overwritePrompt = true;
        request.ownFormat = true;
        request.filter = QStringLiteral("プロジェクト ファイル (*.prj)");
        const SSaveDialogResult chosen = docUi().saveDialog(request);
        // A cancelled dialog ends quietly; the message appears when a path was chosen and saving
        // to it failed.
        if (chosen.ok && !doc->saveAs(chosen.path))
            docUi().message(doc->errorMessage);
    });
}

CProjectDoc *CProjectDocuments::openProject(const QString &pathIn)
{
    // Made absolute and cleaned so that different spellings of one file match: "/work/x/../a.prj"
    // becomes "/work/a.prj". Without this an open project could be missed and loaded a second
    // time.
    const QString path = QDir::cleanPath(QFileInfo(pathIn).absoluteFilePath());
    CProjectDoc *open = nullptr;
    if (CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
        == CPrjDocTemplate::yesAlreadyOpen) {
        // An open project is not read again. Its first frame comes to the front and the existing
        // document is returned, with any unsaved changes kept.
        const std::vector<CProjectFrame *> frames = projectFramesOf(open);
        if (!frames.empty())
            m_host.activateSubWindowOf(frames.front());
        return open;
    }
    auto doc = std::make_unique<CProjectDoc>();
    // Set before reading, because loading can ask about members outside the project, look up type
    // settings and write output through it. wireProjectFrame later installs a new one of the same
    // kind.
    doc->setEnv(std::make_unique<CProjectAppEnv>(this));
    // On failure the document is destroyed by its unique_ptr without having entered the open list,
    // so nothing has to be undone.
    if (!doc->OnOpenDocument(path)) {
        if (!doc->errorMessage.isEmpty())
            docUi().message(doc->errorMessage);
        return nullptr;
    }
    CProjectDoc *raw = doc.get();
    // The project joins the list before its frame exists, so the member lookups that follow can
    // find it. Moving the unique_ptr does not move the object, and raw stays valid until
    // lastFrameGone erases the entry.
    m_projectDocs.push_back(std::move(doc));
    auto *frame = new CProjectFrame(raw);
    wireProjectFrame(frame);
    SFrameOwner owner;
    owner.frames = [this, raw] { return childWnds(projectFramesOf(raw)); };
    owner.title = [raw] { return raw->titleWithoutModifiedMark(); };
    // The order matters: the project is flagged as closing, its member documents close, the
    // remaining documents leave its symbol table, and then it is destroyed. Each earlier step
    // still needs the project alive and listed.
    owner.lastFrameGone = [this, raw] {
        // The member documents close with the project; their open marks stay
        // for the next time.
        raw->closing = true;
        m_app.closeMemberDocuments(raw);
        // No document keeps pointing at the table that goes with the project.
        bindDefineTables(raw);
        // Erasing the entry destroys the project along with its symbol table, so it comes last;
        // raw must not be used after it.
        m_projectDocs.erase(std::remove_if(m_projectDocs.begin(),
                                           m_projectDocs.end(),
                                           [raw](const std::unique_ptr<CProjectDoc> &d) { return d.get() == raw; }),
                            m_projectDocs.end());
    };
    // Puts the frame into m_projectFrames, which projectFramesOf searches. The window number in
    // the title and the filing of members below depend on it.
    m_frames.adoptFrame(frame, m_projectFrames, owner);
    frame->view()->initialUpdate();
    // Text documents opened earlier may be members of this project; they change from their present
    // table to its symbols here.
    bindDefineTables();
    frame->updateFrameTitle();
    fileProjectMembers(raw);
    // Unreadable lines do not stop the project from opening; their number is just reported in the
    // status bar.
    if (raw->skippedLines > 0)
        m_host.say(
            QStringLiteral("%1 の %2 行を読み飛ばしました。").arg(QFileInfo(path).fileName()).arg(raw->skippedLines));
    m_app.showProjectMenu();
    return raw;
}

// Writes the new project through a temporary document and then hands the path to openProject, so a
// new project is wired and filed by the same route as an existing one.
CProjectDoc *CProjectDocuments::newProject()
{
    QWidget *owner = m_app.dialogOwner();
    CPrjPropDlg dlg(owner, true);
    dlg.setLocation(QDir::currentPath());
    // A new project reopens its members and keeps its tags and define list
    // up to date; its to-do lines are those marked "todo" or "undone".
    SProjectSettingsFields presets;
    presets.autoOpen = true;
    presets.autoUpdateTags = true;
    presets.autoUpdateDefineList = true;
    presets.todoKeyWord = QStringLiteral("todo,undone");
    dlg.setFields(presets);
    dlg.message = [](const QString &text) { docUi().message(text); };
    dlg.chooseFolder = [&dlg](const QString &) {
        QString dir;
        return chooseFolder(&dlg, dir) ? dir : QString();
    };
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    QString folder = dlg.location().isEmpty() ? QDir::currentPath() : dlg.location();
    // The project name becomes a folder of its own: location "/work" and name "demo" give the
    // folder "/work/demo", and with the type PRJ the file "/work/demo/demo.prj". A blank name is
    // refused, as it names no folder.
    if (dlg.createFolder()) {
        const QString name = dlg.projectName().trimmed();
        if (name.isEmpty()) {
            docUi().message(QStringLiteral("プロジェクト名が不正です。"));
            return nullptr;
        }
        folder = QDir(folder).filePath(name);
    }
    // mkpath also creates missing parent folders, so a location several levels deep can be typed
    // in.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        docUi().message(folder + QStringLiteral("の作成に失敗しました。"));
        return nullptr;
    }
    // The extension of the project type goes on a name without one.
    QString fileName = dlg.projectName();
    // With the type PRJ, "demo" becomes "demo.prj", while "demo.v2" keeps its own suffix and gets
    // nothing added.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u'.' + projectType().toLower();
    const QString path = QDir(folder).filePath(fileName);
    // The question comes up just for an existing file, and before anything is written to it;
    // Cancel and No both end the command here.
    if (QFileInfo::exists(path)
        && m_host.ask(QStringLiteral("指定されたプロジェクトファイルは既に存在します。\r\n上書きしますか？\r\n"
                                     "（【はい】以外を押した場合、プロジェクトの作成はキャンセルされます）"))
               != EDocAnswer::Yes)
        return nullptr;
    CProjectDoc *open = nullptr;
    if (CPrjDocTemplate::MatchDocType(path, projectDocuments(), open, projectType(), true)
            == CPrjDocTemplate::yesAlreadyOpen
        && open) {
        // The open project of that file is replaced by the new one.
        open->setModified(false);
        // The cleared flag keeps queryClose from offering to save the old project over the file
        // that is about to be written.
        for (CProjectFrame *f : projectFramesOf(open))
            f->close();
    }
    // This document serves to write the file and does not enter the open list; openProject reads
    // the file back into one of its own.
    CProjectDoc fresh;
    fresh.setPathName(path);
    applyProjectSettings(fresh, dlg.fields());
    if (!fresh.saveToFile(path)) {
        docUi().message(fresh.errorMessage);
        return nullptr;
    }
    return openProject(path);
}

bool CProjectDocuments::addFilesToProject(const QStringList &paths, QWidget *owner)
{
    // The result tells whether a project was open, not whether a file was added: a cancelled
    // choice also gives true.
    const std::vector<CProjectDoc *> projects = projectDocuments();
    if (projects.empty())
        return false;
    CProjectDoc *project = projects.front();
    if (projects.size() > 1) {
        // The titles keep the order of projects, so the index the dialog returns can be used on
        // that list directly.
        QStringList titles;
        for (CProjectDoc *p : projects)
            titles << p->titleWithoutModifiedMark();
        CSelProjectDlg dlg(titles, owner);
        // A negative index means nothing was chosen; it has to be caught before the conversion to
        // size_t makes a huge number of it.
        if (dlg.exec() != QDialog::Accepted || dlg.chosen() < 0)
            return true;
        project = projects[size_t(dlg.chosen())];
    }
    for (const QString &p : paths) {
        // A project cannot be its own member. That path is skipped with a message and the
        // remaining files are still added.
        if (isSamePath(p, project->pathName)) {
            docUi().message(QStringLiteral("自分自身をプロジェクトに追加することは出来ません。"));
            continue;
        }
        project->addMember(p);
    }
    // Refreshed once after the loop instead of per file. It also rebinds the symbol tables, which
    // an added file that is already open needs.
    project->windows().updateAllViews();
    return true;
}

namespace {

// The open projects as their members' documents see them.
class CProjectDocHooks final : public IDocProjectHooks {
public:
    // Null until registerProjectCommands fills it in, which happens before the documents are given
    // this object.
    CProjectDocuments *mgr = nullptr;
    bool updateTags(CZnDoc *doc, const QString &path, QString *message) override
    {
        CProjectDoc *project = getDocumentProject(doc);
        if (!project)
            return false;
        // A saved member's to-do items and definitions are read again.
        project->rescanMemberDefines(path, *doc->engineText(), doc->typeSettings());
        return project->updateMemberTags(path, message);
    }
    // A member document closing clears its open mark in the project (not
    // while the editor closes everything).
    void memberClosed(const QString &path) override
    {
        if (mgr->app().closingEverything())
            return;
        // A file can be listed by several projects, so the search goes on after the first match
        // and clears the mark in each of them.
        for (CProjectDoc *p : mgr->projectDocuments())
            if (p->hasMember(path))
                p->onMemberClosed(path);
    }
};

}  // namespace

void CProjectDocuments::documentOpened(CZnDoc *doc)
{
    bindDefineTable(doc);
    CProjectDoc *project = nullptr;
    // A document without a path cannot be a member. When several projects list the file, the one
    // opened first takes it.
    if (doc && !doc->pathName().isEmpty())
        for (CProjectDoc *p : projectDocuments())
            if (p->hasMember(doc->pathName())) {
                project = p;
                break;
            }
    if (!project)
        return;
    project->setMemberOpen(doc->pathName(), true);
    // The member's mark goes to its frame.
    const QChar mark = project->memberMark(doc->pathName());
    COutlineBar *bar = getOutlineBar();
    QWidget *frame = m_host.firstTextFrame(doc);
    // A null mark means the member has none, and the frame's item is then left as it is.
    if (bar && !mark.isNull() && frame)
        bar->setFrameMark(frame, mark);
}

void registerProjectCommands(CCommandMap &m, CProjectDocuments &projects)
{
    // The lambdas below copy this pointer, so the CProjectDocuments must outlive the commands and
    // hooks installed here.
    CProjectDocuments *mgr = &projects;
    m.on(ID_PROJECT_NEW, [mgr] { mgr->newProject(); });
    SDefineDialogHooks &hooks = defineDialogHooks();
    // The tables are bound before the settings are applied again, so the documents rebuild with
    // the right symbols.
    hooks.reapplySettings = [mgr] {
        mgr->bindDefineTables();
        mgr->app().reapplySettings();
    };
    hooks.openGrep = [mgr](const QString &symbol) { mgr->app().openGrep(symbol); };
    hooks.jumpToTag = [mgr](const QString &symbol) { mgr->app().jumpToTag(symbol); };
    // Outside a project view: the active document's table (its project's or
    // the editor's own).
    m.on(ID_DEFINE_DIALOG, [mgr] {
        CZnDoc *doc = mgr->host().activeDocument();
        CProjectDoc *project = doc ? getDocumentProject(doc) : nullptr;
        // Chooses by the same rule as bindDefineTable, so the dialog edits the table the active
        // document is evaluated with.
        CSimpleDefineMap *table = project && project->symbolTable ? project->symbolTable.get() : &editorDefineTable();
        showDefineDialog(table, project, mgr->app().dialogOwner());
    });
    // From a member's text view: the backups of its project's members.
    m.on(ID_BACKUP_MEMBER_FILES, [mgr] {
        CZnDoc *doc = mgr->host().activeDocument();
        if (CProjectDoc *project = doc ? getDocumentProject(doc) : nullptr)
            project->backupMembers();
    });
    m.onUpdate(ID_BACKUP_MEMBER_FILES, [mgr](SCmdUIState &s) {
        CZnDoc *doc = mgr->host().activeDocument();
        s.enable(doc && getDocumentProject(doc));
    });
    // Static because docEnv keeps its address after this function returns. A second call points
    // the same object at the new manager.
    static CProjectDocHooks memberHooks;
    memberHooks.mgr = mgr;
    docEnv().projects = &memberHooks;
    // A text document belongs to the open project that lists its file.
    setDocumentProjectLookup([mgr](const CZnDoc *doc) -> CProjectDoc * {
        const QString path = doc ? doc->pathName() : QString();
        if (path.isEmpty())
            return nullptr;
        // Searched afresh at each call, so adding or removing a member takes effect without a link
        // stored in the document. The project opened first wins when two list the file.
        for (CProjectDoc *p : mgr->projectDocuments())
            if (p->hasMember(path))
                return p;
        return nullptr;
    });
}
