// The open core and the document manager.
#include "shell/ui/opendoc.h"

#include "engine/codec.h"
#include "engine/editengine.h"
#include "engine/fileload.h"
#include "engine/pathutil.h"
#include "engine/profile.h"
#include "settings/globalsettings.h"
#include "settings/typesettings.h"
#include "settings/typesettingsmgr.h"
#include "shell/commandline.h"
#include "shell/docregistry.h"
#include "shell/ui/childframe.h"
#include "shell/ui/mainframe.h"
#include "shell/ui/znapp.h"
#include "shell/zndoc_rules.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QUrl>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <map>

namespace {

CDocManager *g_manager = nullptr;

enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE_ALL = 32808,
    ID_WINDOW_NEW = 57648,
};

QString gString(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->strings[index] : QString::fromUtf16(globalStringTable[index].def);
}

bool gBool(int index)
{
    const CGlobalSettings *gs = globalSettingsInstance();
    return gs ? gs->bools[index] != 0 : globalBoolTable[index].def != 0;
}

const char16_t kOpenFilter[] =
    u"All File(*.*)|*.*|Text File(*.txt)|*.txt|HTML File(*.htm *.html)|*.htm;*.html|"
    u"C/C++ File(*.c *.cpp *.cc *.h)|*.c;*.cpp;*.cc;*.h|ZunoScript File(*.zns)|*.zns|TeX File(*.tex)|*.tex|"
    u"Java File(*.java)|*.java||";

// "Name|pat;pat|…||" as Qt's "Name (pat pat);;…"; "*.*" is every file.
QString qtFilterOf(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString pats = parts[i + 1];
        pats.replace(u';', u' ');
        if (pats == QLatin1String("*.*"))
            pats = QStringLiteral("*");
        QString name = parts[i];
        const qsizetype paren = name.indexOf(u'(');
        if (paren > 0)
            name = name.left(paren);
        out << QStringLiteral("%1 (%2)").arg(name, pats);
    }
    return out.join(QStringLiteral(";;"));
}

// ---- the boxes of documents ----

class CDocWidgetsUi : public IDocUi {
public:
    EDocAnswer ask(const QString &text) override
    {
        const auto r = QMessageBox::question(getMainFrame(), QStringLiteral("Zuno"), text,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        return r == QMessageBox::Yes ? EDocAnswer::Yes : r == QMessageBox::No ? EDocAnswer::No : EDocAnswer::Cancel;
    }
    void message(const QString &text) override
    {
        QMessageBox::warning(getMainFrame(), QStringLiteral("Zuno"), text);
    }
    void waitCursor(bool on) override
    {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void setClipboardText(const QString &text) override { QApplication::clipboard()->setText(text); }
    bool openExternally(const QString &path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

    SSaveDialogResult saveDialog(const SSaveDialogRequest &req) override
    {
        SSaveDialogResult result;
        QDialog dlg(getMainFrame());
        dlg.setWindowTitle(req.title);
        auto *form = new QFormLayout(&dlg);
        auto *pathRow = new QHBoxLayout;
        auto *path = new QLineEdit(req.proposedName.isEmpty() || QFileInfo(req.proposedName).isAbsolute()
                                       ? req.proposedName
                                       : QDir(req.initialDir).filePath(req.proposedName));
        path->setMinimumWidth(420);
        auto *browse = new QPushButton(QStringLiteral("参照(&B)..."));
        pathRow->addWidget(path, 1);
        pathRow->addWidget(browse);
        form->addRow(QStringLiteral("ファイル名(&N):"), pathRow);
        auto *code = new QComboBox;
        code->addItems({QStringLiteral("SJIS"), QStringLiteral("EUC"), QStringLiteral("JIS"),
                        QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16BE"), QStringLiteral("UTF-8")});
        code->setCurrentIndex(std::clamp(req.charCode, 1, 6) - 1);
        form->addRow(QStringLiteral("文字コード(&C):"), code);
        auto *bom = new QCheckBox(QStringLiteral("BOM を付ける(&O)"));
        bom->setChecked(req.bom);
        form->addRow(QString(), bom);
        auto *newline = new QComboBox;
        newline->addItems({QStringLiteral("CRLF"), QStringLiteral("LF"), QStringLiteral("CR")});
        newline->setCurrentIndex(std::clamp(req.newlineCode, 0, 2));
        form->addRow(QStringLiteral("改行コード(&L):"), newline);
        auto *change = new QCheckBox(QStringLiteral("改行コードを変換する(&V)"));
        form->addRow(QString(), change);
        auto *comment = new QLineEdit;
        form->addRow(QStringLiteral("世代バックアップコメント(&M):"), comment);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        form->addRow(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
            QFileDialog::Options opts;
            if (!req.overwritePrompt)
                opts |= QFileDialog::DontConfirmOverwrite;
            const QString f = QFileDialog::getSaveFileName(&dlg, req.title, path->text(),
                                                           qtFilterOf(QString::fromUtf16(kOpenFilter)), nullptr, opts);
            if (!f.isEmpty())
                path->setText(f);
        });
        if (dlg.exec() != QDialog::Accepted)
            return result;
        result.ok = true;
        result.path = QDir(req.initialDir).absoluteFilePath(path->text().trimmed());
        result.charCode = code->currentIndex() + 1;
        result.bom = bom->isChecked();
        result.newlineCode = newline->currentIndex();
        result.changeNewlines = change->isChecked();
        result.comment = comment->text();
        return result;
    }
};

// ---- file types for documents, from the application's global settings ----

class CAppTypeProvider : public IDocTypeProvider {
public:
    ~CAppTypeProvider() override
    {
        for (auto &[n, t] : m_types)
            delete t;
    }
    CTypeSettings *typeByName(const QString &nameIn) override
    {
        QString name = nameIn.isEmpty() ? QStringLiteral("Default") : nameIn;
        if (!isSafeTypeName(name))
            name = QStringLiteral("Default");
        const QString key = name.toUpper();
        if (auto it = m_types.find(key); it != m_types.end())
            return it->second;
        auto *ts = new CTypeSettings(name, globalSettingsInstance());
        ts->load();
        ts->setDpi(100);
        ts->parseIndentWords();
        ts->createFont();
        ts->parseTabPositions();
        m_types[key] = ts;
        return ts;
    }
    CTypeSettings *typeForExt(const QString &ext) override
    {
        const QString type = typeNameOfExt(ext);
        return typeByName(type.isEmpty() ? QStringLiteral("Default") : type);
    }
    QString typeNameOfExt(const QString &ext) override
    {
        loadMap();
        const auto it = m_map.find(ext.isEmpty() ? QStringLiteral(".") : ext.toLower());
        return it == m_map.end() ? QString() : it->second;
    }

private:
    void loadMap()
    {
        if (m_mapLoaded)
            return;
        m_mapLoaded = true;
        const QString text = getProfileString(QStringLiteral("Settings"), QStringLiteral("typeMap"),
                                              QString::fromUtf16(builtinTypeMapText));
        for (const QString &entry : text.split(u';')) {
            const qsizetype eq = entry.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString type = entry.mid(eq + 1).trimmed().toUpper();
            for (const QString &e : entry.left(eq).split(u','))
                if (!e.trimmed().isEmpty() && isSafeTypeName(type))
                    m_map[e.trimmed().toLower()] = type;
        }
    }
    std::map<QString, CTypeSettings *> m_types;
    std::map<QString, QString> m_map;
    bool m_mapLoaded = false;
};

// Before the main window closes, every document is offered for saving; a
// cancelled question keeps the window and the documents open.
class CCloseGuard : public QObject {
public:
    CCloseGuard(CDocManager *mgr, QObject *parent) : QObject(parent), m_mgr(mgr) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Close && m_mgr && !m_mgr->documents().empty() && !m_mgr->closeAll(true)) {
            e->ignore();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<CDocManager> m_mgr;
};

// What a background read tells the application: status texts and the merge
// go to the user-interface thread; when the text is complete the views of
// the documents that hold the engine are redrawn.
class CReadNotify : public IDelayedReadNotify {
public:
    void postStatusText(const QString &text) override
    {
        QMetaObject::invokeMethod(qApp, [text] {
            if (CMainFrame *f = getMainFrame())
                f->setStatusText(text);
        }, Qt::QueuedConnection);
    }
    void postMerge(std::function<void()> merge) override
    {
        QMetaObject::invokeMethod(qApp, [merge = std::move(merge)] { merge(); }, Qt::QueuedConnection);
    }
    void delayedReadDone(CEditEngine *engine) override
    {
        CDocManager *mgr = CDocManager::instance();
        if (!mgr)
            return;
        for (CZnDoc *d : mgr->documents())
            if (d->engine() == engine) {
                d->redrawViews();
                for (CChildFrame *f : mgr->framesOf(d))
                    f->updateFrameTitle();
            }
    }
};

CReadNotify g_readNotify;
CDocWidgetsUi g_widgetsUi;
CAppTypeProvider *g_typeProvider = nullptr;

} // namespace

// ---------------------------------------------------------------- manager

CDocManager::CDocManager(QObject *parent) : QObject(parent)
{
    if (!g_manager)
        g_manager = this;
}

CDocManager::~CDocManager()
{
    for (const QPointer<CZnDoc> &d : m_docs)
        delete d.data();
    if (g_manager == this)
        g_manager = nullptr;
}

CDocManager *CDocManager::instance() { return g_manager; }

EDocAnswer CDocManager::ask(const QString &text) { return question ? question(text) : docUi().ask(text); }

void CDocManager::say(const QString &text)
{
    if (statusText)
        statusText(text);
    else if (CMainFrame *f = getMainFrame())
        f->setStatusText(text);
}

std::vector<CZnDoc *> CDocManager::documents() const
{
    std::vector<CZnDoc *> out;
    for (const QPointer<CZnDoc> &d : m_docs)
        if (d)
            out.push_back(d.data());
    return out;
}

CZnDoc *CDocManager::findOpenDocument(const QString &path, const CZnDoc *except) const
{
    if (path.isEmpty())
        return nullptr;
    for (CZnDoc *d : documents())
        if (d != except && !d->pathName().isEmpty()
            && (d->pathName() == path || (!path.contains(QLatin1String("://")) && isSamePath(d->pathName(), path))))
            return d;
    return nullptr;
}

CZnDoc *CDocManager::findUntitled(const QString &title) const
{
    for (CZnDoc *d : documents())
        if (d->pathName().isEmpty() && d->getTitleWithoutModifiedMark() == title)
            return d;
    return nullptr;
}

CZnDoc *CDocManager::findById(quint64 id) const
{
    CZnDoc *d = CDocRegistry::instance().findAs<CZnDoc>(id);
    return d && std::find(m_docs.begin(), m_docs.end(), d) != m_docs.end() ? d : nullptr;
}

std::vector<CChildFrame *> CDocManager::framesOf(const CZnDoc *doc) const
{
    std::vector<CChildFrame *> out;
    for (const QPointer<CChildFrame> &f : m_frames)
        if (f && f->document() == doc)
            out.push_back(f.data());
    return out;
}

int CDocManager::windowNumberOf(const CChildFrame *frame) const
{
    const std::vector<CChildFrame *> frames = framesOf(frame->document());
    if (frames.size() < 2)
        return 0;
    const auto it = std::find(frames.begin(), frames.end(), frame);
    return it == frames.end() ? 0 : int(it - frames.begin()) + 1;
}

void CDocManager::adopt(CZnDoc *doc)
{
    doc->setParent(this);
    m_docs.emplace_back(doc);
    connect(doc, &CZnDoc::closeRequested, this, [this, doc] { closeDocument(doc, false); }, Qt::QueuedConnection);
}

void CDocManager::forget(CZnDoc *doc)
{
    const quint64 id = doc->id();
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), doc), m_docs.end());
    Q_EMIT documentClosed(id);
}

CChildFrame *CDocManager::createFrame(CZnDoc *doc)
{
    auto *frame = new CChildFrame(doc);
    frame->windowNumberOf = [this](const CChildFrame *f) { return windowNumberOf(f); };
    frame->question = [this](const QString &t) { return ask(t); };
    frame->canClose = [this](CChildFrame *f) {
        CZnDoc *d = f->document();
        if (!d || framesOf(d).size() > 1)
            return true;
        return d->saveModified();
    };
    m_frames.emplace_back(frame);
    // The main frame's caption follows the active document's title.
    connect(frame, &CChildFrame::titleUpdated, this, [this, frame] {
        CMainFrame *mf = getMainFrame();
        QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
        if (mf && sub && sub->widget() == frame && frame->document())
            mf->setFrameTitle(frame->document()->getTitleWithoutModifiedMark(), windowNumberOf(frame));
    });
    connect(frame, &QObject::destroyed, this, [this, frame, doc = QPointer<CZnDoc>(doc)] {
        m_frames.erase(std::remove_if(m_frames.begin(), m_frames.end(),
                                      [frame](const QPointer<CChildFrame> &f) { return !f || f == frame; }),
                       m_frames.end());
        // The document goes with its last frame.
        if (doc && framesOf(doc).empty()) {
            forget(doc);
            doc->deleteLater();
        } else if (doc) {
            for (CChildFrame *other : framesOf(doc))
                other->updateFrameTitle();
        }
    });
    if (m_mdi) {
        QMdiSubWindow *active = m_mdi->activeSubWindow();
        const bool maximize = active ? active->isMaximized() : gBool(GB::maximizeChFrame);
        QMdiSubWindow *sub = m_mdi->addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(std::max(400, m_mdi->width() * 2 / 3), std::max(300, m_mdi->height() * 2 / 3));
        if (maximize)
            sub->showMaximized();
        else
            sub->show();
        m_mdi->setActiveSubWindow(sub);
    }
    for (CChildFrame *f : framesOf(doc))
        f->updateFrameTitle();
    if (CViewPane *v = frame->activeView())
        v->setFocus();
    return frame;
}

void CDocManager::activate(CZnDoc *doc)
{
    const std::vector<CChildFrame *> frames = framesOf(doc);
    if (frames.empty())
        return;
    if (CMainFrame *mf = getMainFrame())
        mf->activateChildFrame(frames.front());
    else if (m_mdi)
        if (auto *sub = qobject_cast<QMdiSubWindow *>(frames.front()->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
}

CZnDoc *CDocManager::activeDocument() const
{
    QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    if (!sub)
        return nullptr;
    auto *f = qobject_cast<CChildFrame *>(sub->widget());
    return f ? f->document() : nullptr;
}

bool CDocManager::closeDocument(CZnDoc *doc, bool askFirst)
{
    if (!doc || std::find(m_docs.begin(), m_docs.end(), doc) == m_docs.end())
        return false;
    if (askFirst && !doc->saveModified())
        return false;
    const std::vector<CChildFrame *> frames = framesOf(doc);
    forget(doc);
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

bool CDocManager::closeAll(bool askFirst)
{
    for (CZnDoc *d : documents())
        if (!closeDocument(d, askFirst))
            return false;
    return true;
}

bool CDocManager::anyModified() const
{
    for (CZnDoc *d : documents())
        if (d->isModified())
            return true;
    return false;
}

void CDocManager::saveAllModified()
{
    for (CZnDoc *d : documents())
        if (d->isModified() && !d->pathName().isEmpty() && !d->isTemporary)
            d->doFileSave();
}

// ---------------------------------------------------------------- opening

CZnDoc *CDocManager::newDocument(const QString &pathForNew)
{
    if (!pathForNew.isEmpty())
        if (CZnDoc *open = findOpenDocument(pathForNew)) {
            activate(open);
            return open;
        }
    auto *doc = new CZnDoc;
    if (!doc->onNewDocument()) {
        delete doc;
        return nullptr;
    }
    if (pathForNew.isEmpty()) {
        doc->setTitle(untitledTitle(++m_untitledCount));
    } else {
        doc->setPathName(pathForNew, false);
        doc->applyNewFileTemplate(QFileInfo(pathForNew).suffix(), pathForNew);
        doc->setModifiedFlag(false);
    }
    adopt(doc);
    createFrame(doc);
    Q_EMIT documentOpened(doc);
    return doc;
}

CZnDoc *CDocManager::createForMissing(const QString &path)
{
    if (extensionInList(QFileInfo(path).suffix(), gString(GS::binExt))) {
        say(QStringLiteral("バイナリ文書はまだ開けません: %1").arg(path));
        return nullptr;
    }
    return newDocument(path);
}

CZnDoc *CDocManager::openExisting(const SOpenDecision &d)
{
    auto *doc = new CZnDoc;
    const bool keepPos = keepPositionForFirstView;
    if (!doc->onOpenDocument(d.path)) {
        delete doc;
        keepPositionForFirstView = false;
        return nullptr;
    }
    adopt(doc);
    createFrame(doc);
    keepPositionForFirstView = false;
    Q_UNUSED(keepPos);
    Q_EMIT documentOpened(doc);
    return doc;
}

CZnDoc *CDocManager::openPath(const SOpenRequest &request)
{
    openRefused = false;
    SOpenContext ctx;
    ctx.currentDir = QDir::currentPath();
    ctx.findOpenByPath = [this](const QString &p) -> quint64 {
        CZnDoc *d = findOpenDocument(p);
        return d ? d->id() : 0;
    };
    ctx.findUntitled = [this](const QString &t) -> quint64 {
        CZnDoc *d = findUntitled(t);
        return d ? d->id() : 0;
    };
    ctx.openAsBinary = openAsBinary;
    ctx.forceText = forceText;
    ctx.binExt = gString(GS::binExt);
    const SOpenDecision d = classifyOpenRequest(request.path, ctx);
    switch (d.kind) {
    case EOpenKind::Nothing:
        return nullptr;
    case EOpenKind::Directory:
        say(QStringLiteral("ディレクトリビューはまだありません: %1").arg(d.path));
        return nullptr;
    case EOpenKind::Untitled:
    case EOpenKind::AlreadyOpen: {
        CZnDoc *doc = findById(d.docId);
        if (doc)
            activate(doc);
        return doc;
    }
    case EOpenKind::Missing: {
        if (!reopeningSession
            && ask(QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(d.path)) != EDocAnswer::Yes)
            return nullptr;
        return createForMissing(d.path);
    }
    case EOpenKind::Binary:
        if (comparing) {
            if (message)
                message(QStringLiteral("通常ビュー以外との文書比較は出来ません。"));
            else
                docUi().message(QStringLiteral("通常ビュー以外との文書比較は出来ません。"));
            return nullptr;
        }
        say(QStringLiteral("バイナリ文書はまだ開けません: %1").arg(d.path));
        return nullptr;
    case EOpenKind::Web:
    case EOpenKind::Text:
        keepPositionForFirstView = request.keepPosition;
        {
            CZnDoc *doc = openExisting(d);
            if (doc && getMainFrame() && getMainFrame()->inTray())
                getMainFrame()->restoreFromTray(false);
            return doc;
        }
    }
    return nullptr;
}

CZnDoc *CDocManager::openDocumentFile(const QString &path)
{
    CZnDoc *doc = openPath(path);
    if (doc)
        for (CZnDoc *d : documents())
            if (d != doc && d->pathName().isEmpty() && !d->isModified() && d->isEmpty())
                closeDocument(d, false);
    return doc;
}

bool CDocManager::openCommandLineFiles(const CZCommandLineInfo &info, const SCommandLineEnv &env)
{
    compareFirst = compareLast = nullptr;
    if (info.shellCommand == EShellCommand::FileNew) {
        // A start without files shows one empty document.
        newDocument();
        return true;
    }
    if (info.shellCommand != EShellCommand::FileOpen)
        return true;
    if (info.files.isEmpty())
        return false;
    const QStringList files = expandFileArguments(info.files, env.currentDir);
    SDocEnvironment &de = docEnv();
    const bool keepRo = de.openReadOnly;
    const QString keepType = de.requestedTypeName;
    de.openReadOnly = info.openReadOnly();
    de.requestedTypeName = env.typeName;
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QString &f = files[i];
        CZnDoc *doc = nullptr;
        if (f.isEmpty()) {
            doc = newDocument();
        } else {
            const QString full = QDir(env.currentDir.isEmpty() ? QDir::currentPath() : env.currentDir)
                                     .absoluteFilePath(f);
            if (QFileInfo::exists(full) || f.startsWith(QLatin1String("http://"))) {
                doc = openDocumentFile(full.startsWith(u'/') && !f.startsWith(QLatin1String("http://")) ? full : f);
            } else {
                QString text = QStringLiteral("'%1' は存在しません。新規作成しますか？").arg(full);
                // A lone word after '/' was probably meant as an option.
                if (f.startsWith(u'/') && f.count(u'/') == 1)
                    text += QStringLiteral("\r\n（起動時オプション指定を行いたい場合は、\r\n　　zuno -initialize\r\n"
                                           "　の様に“-”を使用してください。）");
                if (ask(text) == EDocAnswer::Yes)
                    doc = newDocument(full);
            }
        }
        if (doc) {
            if (info.hasOption(ZnOpt::NoDiffLog))
                doc->engine()->backupAllowed = false;
            compareFirst = compareLast;
            compareLast = doc;
        }
    }
    de.openReadOnly = keepRo;
    de.requestedTypeName = keepType;
    if (!info.hasOption(ZnOpt::Diff))
        compareFirst = compareLast = nullptr;
    return true;
}

CZnDoc *CDocManager::openFileDialog(const QString &initialName, bool readOnly)
{
    bool binary = false;
    QStringList names;
    if (openDialog) {
        names = openDialog(initialName, readOnly, binary);
    } else {
        names = QFileDialog::getOpenFileNames(getMainFrame(), QStringLiteral("ファイルを開く"),
                                              initialName.isEmpty() ? QDir::currentPath() : initialName,
                                              qtFilterOf(QString::fromUtf16(kOpenFilter)));
    }
    if (names.isEmpty())
        return nullptr;
    CZnDoc *last = nullptr;
    openAsBinary = binary;
    const bool keepRo = docEnv().openReadOnly;
    docEnv().openReadOnly = readOnly;
    for (const QString &n : names) {
        if (QFileInfo(n).isDir())
            continue;
        if (CZnDoc *d = openDocumentFile(n))
            last = d;
    }
    docEnv().openReadOnly = keepRo;
    openAsBinary = false;
    return last;
}

bool CDocManager::openAndSearchPattern(const QString &path, const QString &tagsAddress)
{
    SOpenRequest r;
    r.path = path;
    r.tagsAddress = tagsAddress;
    r.switchWithoutAsking = true;
    r.sendJumpBack = true;
    CZnDoc *doc = openPath(r);
    return doc && doc->jumpToTagsAddress(tagsAddress);
}

bool CDocManager::openSessionFile(const QString &sessionPath, QString *messageOut)
{
    auto fail = [&](const QString &text) {
        if (messageOut)
            *messageOut = text;
        return false;
    };
    if (!QFileInfo(sessionPath).isFile())
        return fail(QStringLiteral("'%1' は存在していません。").arg(sessionPath));
    QFile f(sessionPath);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("'%1' をオープンできませんでした。").arg(sessionPath));
    const QString text = decodeText(f.readAll(), CharCodeSjis).text;
    for (const QString &row : text.split(u'\n')) {
        QString path;
        int line = 0;
        if (!parseSessionLine(row, path, line))
            continue;
        CZnDoc *doc = openDocumentFile(path);
        if (doc && line > 0)
            doc->jumpToTagsAddress(QString::number(line));
    }
    return true;
}

CZnDoc *CDocManager::reopenDocument(CZnDoc *doc)
{
    if (!doc || doc->pathName().isEmpty())
        return nullptr;
    const QString path = doc->pathName();
    if (!closeDocument(doc, true))
        return nullptr;
    return openDocumentFile(path);
}

bool CDocManager::openInNewInstance(const QString &path, int line, const QString &blockName)
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   newInstanceArguments(path, line, blockName, false));
}

qint64 CDocManager::handleDocumentMessage(const SFrameMessage &m, bool &handled)
{
    handled = true;
    CZnDoc *doc = findById(quint64(m.wParam));
    switch (m.msg) {
    case EFrameMsg::OpenDocument: {
        CZnDoc *d = nullptr;
        static const QRegularExpression grepTitle(QStringLiteral("^Grep\\d+$"));
        if (m.text.isEmpty())
            d = openFileDialog();
        else if (grepTitle.match(m.text).hasMatch())
            d = findUntitled(m.text);
        else
            d = openDocumentFile(m.text);
        return d ? qint64(d->id()) : 0;
    }
    case EFrameMsg::CloseDocument:
        if (doc)
            closeDocument(doc, false);
        return 0;
    case EFrameMsg::NewDocument: {
        CZnDoc *d = newDocument(m.text);
        return d ? qint64(d->id()) : 0;
    }
    case EFrameMsg::GetOpenPaths:
        if (m.outList)
            for (CZnDoc *d : documents())
                if (!d->pathName().isEmpty())
                    m.outList->append(d->pathName());
        return 0;
    case EFrameMsg::GetOpenTextDocs:
        if (m.outList)
            for (CZnDoc *d : documents())
                m.outList->append(QString::number(d->id()));
        return 0;
    case EFrameMsg::CloseUntitled:
        for (CZnDoc *d : documents())
            if (d->pathName().isEmpty() && !d->isModified())
                closeDocument(d, false);
        return 0;
    case EFrameMsg::GetLineText:
        if (doc && m.outText && m.lParam >= 1 && m.lParam <= doc->engine()->lineCount()) {
            QString t = doc->engine()->lineString(int(m.lParam));
            while (t.endsWith(u'\n') || t.endsWith(u'\r'))
                t.chop(1);
            *m.outText = t;
        }
        return 0;
    case EFrameMsg::GetLineCount:
        return doc ? doc->engine()->lineCount() : 0;
    case EFrameMsg::GetDocPath:
        if (doc && m.outText && !doc->pathName().isEmpty())
            *m.outText = doc->pathName();
        return 0;
    case EFrameMsg::IsDocument:
        return doc ? 1 : 0;
    case EFrameMsg::GetDocTitle:
        if (!doc)
            return 0;
        if (m.outText)
            *m.outText = doc->title();
        return 1;
    case EFrameMsg::IsDocModified:
        return doc && doc->isModified() ? 1 : 0;
    case EFrameMsg::UpdateAllViews:
        for (CZnDoc *d : documents())
            d->redrawViews();
        return 0;
    default:
        handled = false;
        return 0;
    }
}

// ---------------------------------------------------------------- installation

void installDocumentLayer(CZnApp *app, CMainFrame *frame)
{
    setDocUi(&g_widgetsUi);
    if (!g_typeProvider)
        g_typeProvider = new CAppTypeProvider;
    setDocTypeProvider(g_typeProvider);
    auto *mgr = new CDocManager(app);
    mgr->setMdiArea(frame ? frame->mdiArea() : nullptr);
    SDocEnvironment &env = docEnv();
    env.programDir = app->programDir();
    env.readNotify = &g_readNotify;
    env.executedCommands = [app] { return app->executedCommands; };
    env.activateDocument = [mgr](CZnDoc *doc) { mgr->activate(doc); };
    env.findOpenDocument = [mgr](const QString &path, CZnDoc *self) { return mgr->findOpenDocument(path, self); };
    env.reopenAsBinary = [mgr](const QString &path) {
        mgr->openAsBinary = true;
        mgr->openPath(path);
        mgr->openAsBinary = false;
    };
    app->openDocumentFile = [mgr](const QString &path) -> QObject * {
        CZnDoc *d = mgr->openDocumentFile(path);
        const std::vector<CChildFrame *> frames = d ? mgr->framesOf(d) : std::vector<CChildFrame *>();
        return frames.empty() ? nullptr : frames.front();
    };
    app->autoSaveDocuments = [mgr] { mgr->saveAllModified(); };
    app->openCommandLineDocuments = [mgr](const CZCommandLineInfo &info, const SCommandLineEnv &cmdEnv) {
        SCommandLineEnv e = cmdEnv;
        if (e.currentDir.isEmpty())
            e.currentDir = QDir::currentPath();
        return mgr->openCommandLineFiles(info, e);
    };
    CCommandMap &m = app->commandMap();
    m.on(ID_FILE_NEW, [mgr] { mgr->newDocument(); });
    m.on(ID_FILE_OPEN, [mgr] { mgr->openFileDialog(); });
    m.on(ID_FILE_SAVE_ALL, [mgr] {
        for (CZnDoc *d : mgr->documents())
            if (d->isModified())
                d->doFileSave();
    });
    m.on(ID_FILE_CLOSE, [mgr] {
        if (CZnDoc *d = mgr->activeDocument())
            mgr->closeDocument(d, true);
    });
    m.onUpdate(ID_FILE_CLOSE, [mgr](SCmdUIState &s) { s.enable(mgr->activeDocument() != nullptr); });
    m.on(33390, [mgr, app] {
        mgr->openPath(rcFileToEdit(app->homeDir.isEmpty() ? QDir::homePath() : app->homeDir));
    });
    m.on(ID_WINDOW_NEW, [mgr] {
        if (CZnDoc *d = mgr->activeDocument())
            mgr->createFrame(d);
    });
    m.onUpdate(ID_WINDOW_NEW, [mgr](SCmdUIState &s) { s.enable(mgr->activeDocument() != nullptr); });
    if (frame) {
        frame->anyDocumentModified = [mgr] { return mgr->anyModified(); };
        frame->installEventFilter(new CCloseGuard(mgr, frame));
        frame->documentMessageHandler = [mgr](const SFrameMessage &msg, bool &handled) {
            return mgr->handleDocumentMessage(msg, handled);
        };
        QObject::connect(frame->mdiArea(), &QMdiArea::subWindowActivated, frame, [frame](QMdiSubWindow *sub) {
            auto *cf = sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
            if (cf && cf->document())
                frame->setFrameTitle(cf->document()->getTitleWithoutModifiedMark(), CDocManager::instance() ? CDocManager::instance()->windowNumberOf(cf) : 0);
        });
    }
}

bool openStartupDocuments(CZnApp *app)
{
    CDocManager *mgr = CDocManager::instance();
    if (!mgr)
        return false;
    SCommandLineEnv env = app->commandLineEnv();
    env.currentDir = QDir::currentPath();
    return mgr->openCommandLineFiles(app->commandLine(), env);
}
