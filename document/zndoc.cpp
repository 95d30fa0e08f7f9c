// The text document.
#include "document/zndoc.h"
#include "document/docenv.h"
#include "document/docglobals.h"
#include "document/doctextview.h"
#include "document/docui.h"
#include "search/tagsupdate.h"

#include "engine/appservices.h"
#include "engine/editengine.h"
#include "engine/effectgate.h"
#include "engine/enginetemplate.h"
#include "engine/fieldscan.h"
#include "engine/fileload.h"
#include "engine/fileops.h"
#include "engine/imagelines.h"
#include "engine/marks.h"
#include "engine/pathname.h"
#include "engine/pathquery.h"
#include "engine/profile.h"
#include "engine/syserror.h"
#include "settings/cmdids_cursor.h"
#include "settings/cmdids_file.h"
#include "settings/cmdids_recent.h"
#include "settings/cmdids_select.h"
#include "settings/cmdids_view.h"
#include "settings/colorstate.h"
#include "settings/displaytoken.h"
#include "settings/typevalues.h"
#include "document/docregistry.h"
#include "document/recentlist.h"
#include "document/zndoc_rules.h"
#include "search/linediff.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

// Ties one text engine to a path, a title, a modified flag and a list of views, and does the
// loading, saving, comparing and tag jumps on them. Text changes come in through the signals
// joined in connectEngine and go out as Qt signals. A load is loadInto, then afterLoad; a save is
// beforeSave, the write, then afterSave. A reload or a revision builds a fresh engine which
// installEngine swaps in, so an engine pointer is good only until engineReplaced. Questions go
// through docUi, which falls back to the silent object below while no other is set.
class CSilentDocUi : public IDocUi {
public:
    // Cancel is the answer that loses nothing: askSaveChanges takes No as leave to drop the edits
    // and returns true, while Cancel makes it return false and the caller stops.
    EDocAnswer ask(const QString &) override { return EDocAnswer::Cancel; }
    void message(const QString &) override {}
    // The path of this result is empty, which both save loops take as a cancelled dialog, so no
    // file is written.
    SSaveDialogResult saveDialog(const SSaveDialogRequest &) override { return {}; }
};

CSilentDocUi g_silentUi;
// Not owned: the object must outlive its use here, and setting null brings the silent one back.
IDocUi *g_ui = nullptr;
IDocTypeProvider *g_types = nullptr;

QString extOf(const QString &path)
{
    QString ext;
    getExtension(path, ext);
    return ext;
}

// A file that carries no owner write permission (or that this process may
// not write) is write-protected, also for a user whom the system would let
// write anyway.
bool isWriteProtectedFile(const QFileInfo &info)
{
    // A path with no file behind it is not protected, so saving under a new name passes this test.
    return info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner));
}

bool isWebAddress(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Sets the modal-prompt flag while a save question or dialog is open.
struct SModalPrompt {
    // The value found on entry is put back, not false, so a prompt opened inside another does not
    // clear the flag for the outer one. While the flag is set, doFileSave and beforeSave refuse to
    // write, so a holder must go out of scope before a save is started.
    bool keep;
    SModalPrompt() : keep(docEnv().modalPrompt) { docEnv().modalPrompt = true; }
    ~SModalPrompt() { docEnv().modalPrompt = keep; }
};

// Turns the cursor back on each way out of a scope, early returns included. The calls nest: a save
// that updates the tags file turns it on a second time within doSave's own.
struct SWaitCursor {
    SWaitCursor() { docUi().waitCursor(true); }
    ~SWaitCursor() { docUi().waitCursor(false); }
};

}  // namespace

IDocUi &docUi()
{
    return g_ui ? *g_ui : g_silentUi;
}
void setDocUi(IDocUi *ui)
{
    g_ui = ui;
}
IDocTypeProvider *docTypeProvider()
{
    return g_types;
}
void setDocTypeProvider(IDocTypeProvider *provider)
{
    g_types = provider;
}

SDocEnvironment &docEnv()
{
    static SDocEnvironment env;
    return env;
}

IDocAppHooks &docApp()
{
    static IDocAppHooks none;
    // An object of the plain hook class stands in when the environment has no hooks, so callers
    // use the result without testing it.
    return docEnv().app ? *docEnv().app : none;
}

IDocProjectHooks &docProjects()
{
    static IDocProjectHooks none;
    return docEnv().projects ? *docEnv().projects : none;
}

CZnDoc::CZnDoc(QObject *parent) : QObject(parent), m_engine(std::make_unique<CEditEngine>())
{
    connectEngine();
    // The id is what the destructor hands back to the registry, so it must be kept unchanged for
    // the document's whole life.
    m_id = CDocRegistry::instance().add(this);
    buildCommandMap();
}

CZnDoc::~CZnDoc()
{
    documentMagic = 0;
    // The partner's link is cut only if it still points here. It may have been compared with a
    // third document since, and that newer link has to stay.
    if (compareDoc && compareDoc->compareDoc == this)
        compareDoc->compareDoc = nullptr;
    CDocRegistry::instance().remove(m_id);
    // The marks bound to this engine are released while it still exists; the member itself goes
    // only after this body has ended.
    if (m_engine)
        unbindEngineMarks(m_engine.get());
    if (!pathName().isEmpty())
        docProjects().memberClosed(pathName());
    if (docEnv().documentDestroyed)
        docEnv().documentDestroyed(this);
}

const CEngineLines *CZnDoc::engineLines() const
{
    return m_engine.get();
}

const CEngineText *CZnDoc::engineText() const
{
    return m_engine.get();
}

CEngineEdit *CZnDoc::engineEdit() const
{
    return m_engine.get();
}

// Runs for the first engine and again for each one installed later, since the connections belong
// to the engine and not to the document. The word positions go to (-1, -1), which matches no place
// in a text, so the next cursor position is noted afresh.
void CZnDoc::connectEngine()
{
    m_wordsNotedAt = STextPos(-1, -1);
    m_wordsReadAt = STextPos(-1, -1);
    keepColorStatesCurrent(*m_engine);
    // The connection dies with the engine's signal.
    m_engine->changeSignal().connect([this](const STextChange &c) { onTextChange(c); });
    m_engine->textChangedSignal().connect(
        [this](const STextPos &start, int removed, int inserted) { onTextChanged(start, removed, inserted); });
    // Words are read as late as possible, but this is the last moment at which the text is still
    // what it was before the change. Without it onTextChanged would have nothing true to compare
    // the new words with.
    m_engine->changeStartingSignal().connect([this] { readNotedWords(); });
}

// Only remembers the position, so moving the cursor costs almost nothing. The words are read by
// readNotedWords when a change is about to start, and a run of moves leads to one reading at the
// last place.
void CZnDoc::noteCursorWords(const STextPos &pos)
{
    if (!recordWordEdits || pos == m_wordsNotedAt)
        return;
    m_wordsNotedAt = pos;
    m_wordsUnread = true;
    // A move in the pause of an operation still changing the text (a long
    // undo step lets the window paint) reads the text as it is now.
    if (m_engine->changeOpen())
        readNotedWords();
}

void CZnDoc::readNotedWords() const
{
    if (!m_wordsUnread)
        return;
    m_wordsUnread = false;
    // The words read last still hold if the place, the engine's line change serial and the type
    // settings are all the same. This is the usual case while typing, as onTextChanged has just
    // read the words at the place where the cursor ends up.
    if (m_wordsNotedAt == m_wordsReadAt && m_engine->lineChangeSerial() == m_wordsReadSerial
        && m_engine->typeSettings() == m_wordsReadType)
        return;
    getWordsAround(*m_engine, m_wordsNotedAt, m_wordBefore, m_wordAfter, m_wordAfterEnd);
    noteWordsRead(m_wordsNotedAt);
}

void CZnDoc::noteWordsRead(const STextPos &at) const
{
    m_wordsReadAt = at;
    m_wordsReadSerial = m_engine->lineChangeSerial();
    m_wordsReadType = m_engine->typeSettings();
}

// Compares the words before the change with those after it. Typing "s" at offset 3 of the line
// "cat" reads the words around offset 4, finds "cats" where "cat" started, and records the pair
// "cat" and "cats". The new words then become the old ones of the next change, so they need not be
// read again.
void CZnDoc::onTextChanged(const STextPos &start, int removed, int inserted)
{
    // The cursor may be noted at the same offset again although the text there is new, so the old
    // note is dropped before the recording switch is even looked at.
    m_wordsNotedAt = STextPos(-1, -1);
    if (!recordWordEdits)
        return;
    SWordContext before, after;
    STextPos end;
    getWordsAround(*m_engine, STextPos(start.line, start.offset + inserted), before, after, end);
    if (const auto edit =
            makeWordEdit(m_wordBefore, m_wordAfter, m_wordAfterEnd, start, removed, inserted, before, after))
        wordEditHistory().record(*edit);
    m_wordBefore = before;
    m_wordAfter = after;
    m_wordAfterEnd = end;
    noteWordsRead(STextPos(start.line, start.offset + inserted));
}

// The modified flag follows the engine's save point: an edit sets it, an
// undo or redo leaves it to the engine (back at the saved text: clear).
void CZnDoc::onTextChange(const STextChange &c)
{
    m_wordsNotedAt = STextPos(-1, -1);
    // Only the document's own flag is dropped; isModified then gives the engine's answer alone,
    // which knows whether the undo reached the saved text.
    if (c.reason == ETextChangeReason::Undo || c.reason == ETextChangeReason::Redo)
        m_modified = false;
    // A batch of line edits told no line on its own: the words around its
    // last edit are what the next edit is measured against, as after the
    // last of those lines (the earlier ones lay on other lines and could
    // not have made a word edit of the next).
    if (c.batch && recordWordEdits) {
        getWordsAround(*m_engine, m_engine->lastEditPos(), m_wordBefore, m_wordAfter, m_wordAfterEnd);
        noteWordsRead(m_engine->lastEditPos());
    }
    // An edit that kept the number of lines changed only its own lines'
    // rows of the overview pictures: typing in a large file draws a row, not
    // the whole document. Undo, redo, batches and loads draw them whole.
    if (c.reason == ETextChangeReason::Edit && !c.batch && c.lineDelta() == 0 && c.linesInserted > 0)
        invalidateOverviewLines(c.firstLine, c.firstLine + c.linesInserted - 1);
    else
        invalidateOverviewImages();
    // The pictures have been marked stale by now; only the report is held back. As m_shownModified
    // keeps its old value, a difference that remains is reported by the next change made with this
    // flag off.
    if (quietModified)
        return;
    const bool now = isModified();
    if (now != m_shownModified) {
        m_shownModified = now;
        Q_EMIT modifiedChanged(now);
    }
}

void CZnDoc::buildCommandMap()
{
    CCommandMap &m = commandMap();
    // Worked out before the save, because a successful save clears the modified state and gives an
    // untitled document a path, after which it could no longer be told whether anything was
    // written.
    m.on(ID_FILE_SAVE, [this] {
        // An unmodified document with a file is not written again.
        const bool writes = isModified() || m_path.isEmpty();
        if (doFileSave() && writes)
            appServices().setStatusText(QStringLiteral("%1 行保存しました。").arg(m_engine->lineCount()));
    });
    m.on(ID_FILE_SAVE_AS, [this] { onFileSaveAs(); });
    m.onRange(ID_FILE_RELOAD, ID_FILE_RELOAD_UTF8, [this](int id) {
        // A code of -1 means that the command names none, so the code is chosen as it is when the
        // file is opened.
        const int code = reloadCodeOfCommand(id);
        reloadWithEncoding(code == -1 ? openCodeFor(m_path) : code);
    });
    for (int id : {ID_FILE_RELOAD_AUTO, ID_FILE_RELOAD_JIS, ID_FILE_RELOAD_UTF16BE, ID_FILE_RELOAD_BINARY})
        m.on(id, [this, id] { reloadWithEncoding(reloadCodeOfCommand(id)); });
    m.on(ID_COPY_FULL_PATH, [this] {
        if (!m_path.isEmpty())
            docUi().setClipboardText(m_path);
    });
    m.onUpdate(ID_COPY_FULL_PATH, [this](SCmdUIState &s) { s.enable(!m_path.isEmpty()); });
    m.on(ID_COPY_TITLE, [this] { docUi().setClipboardText(getTitleWithoutModifiedMark()); });
    m.on(ID_VIEW_IN_BROWSER, [this] { onViewInBrowser(); });
    m.onUpdate(ID_VIEW_IN_BROWSER, [this](SCmdUIState &s) {
        const STypeValues *ts = typeValuesOf(m_engine->typeSettings());
        s.enable(ts && ts->bools[TB::openBrowser] && !m_path.isEmpty());
    });
    m.on(ID_CLEAR_ALL_MARKS, [this] { clearAllMarks(); });
    // The file joins the favourite insert files.
    m.on(ID_INSERT_FILE_ADD_CURRENT, [this] {
        if (m_path.isEmpty())
            return;
        favoriteInsertFileList().add(m_path);
        favoriteInsertFileList().writeList();
    });
    m.onUpdate(ID_INSERT_FILE_ADD_CURRENT, [this](SCmdUIState &s) { s.enable(!m_path.isEmpty()); });
}

// ---------------------------------------------------------------- title and path

void CZnDoc::setTitle(const QString &title)
{
    // An address keeps its title as given; any other title goes through titleWithExtension
    // together with the path. The comparison below is made on the result, so a title that comes
    // out the same sends no signal.
    const QString t = isWebAddress(m_path) ? title : titleWithExtension(title, m_path);
    if (t == m_title)
        return;
    m_title = t;
    Q_EMIT titleChanged();
}

QString CZnDoc::getTitleWithoutModifiedMark() const
{
    return titleWithoutModifiedMark(m_title);
}

// The folder always ends in one slash: "/a/b.txt" gives "/a/", and "/b.txt" gives "/" since the
// root already ends in one. Untitled documents and addresses have no folder and give an empty
// text.
QString CZnDoc::getDirectory() const
{
    if (m_path.isEmpty() || isWebAddress(m_path))
        return QString();
    QString dir = QFileInfo(m_path).absolutePath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

bool CZnDoc::isEmpty() const
{
    const STextPos end = m_engine->endPosition();
    return end.line <= 1 && end.offset == 0;
}

// Two sources count: the engine's save point and the document's own flag. The second covers texts
// that differ from the disk without an edit in the engine, such as an expanded template or a
// revision taken over.
bool CZnDoc::isModified() const
{
    return m_modified || m_engine->isModified();
}

void CZnDoc::setModifiedFlag(bool modified)
{
    invalidateOverviewImages();
    // Clearing moves the engine's save point here; setting leaves the engine alone and raises only
    // the document's flag. This has to come before m_shownModified is taken from isModified below,
    // or the old engine state would be kept as the one shown.
    if (!modified)
        m_engine->markUnmodified();
    // Told when what is shown changes too: a save clears the engine's flag
    // while the document's own may already be clear.
    const bool changed = m_modified != modified || m_shownModified != modified;
    m_modified = modified;
    m_shownModified = isModified();
    if (changed)
        Q_EMIT modifiedChanged(modified);
}

CTypeSettings *CZnDoc::typeSettings() const
{
    return m_engine->typeSettings();
}

QString CZnDoc::typeName() const
{
    return m_engine->typeSettings() ? typeValuesOf(m_engine->typeSettings())->name : QString();
}

bool CZnDoc::setDocumentType(const QString &name)
{
    IDocTypeProvider *types = docTypeProvider();
    if (!types || name.isEmpty() || !types->typeDefined(name))
        return false;
    CTypeSettings *ts = types->typeByName(name);
    if (!ts)
        return false;
    // Remembers that the type was picked by name, so that installEngine puts it back after a
    // reload. It is set even when the type is the one already in use.
    m_typeChosen = true;
    if (ts != m_engine->typeSettings()) {
        m_engine->setTypeSettings(ts, false);
        Q_EMIT typeSettingsChanged();
    }
    // An untitled empty document starts from the type's new-file template
    // and takes the type's name as its extension.
    if (m_path.isEmpty() && m_engine->endPosition() == STextPos(1, 0)) {
        // Type names are lowered for use as an extension, so "CPP" looks for a template of "cpp".
        // The template replaces the text without leaving an undo step, so the flag is raised by
        // hand to make the text count as unsaved.
        const QString ext = name.toLower();
        if (applyNewFileTemplate(ext, QDir::current().filePath(m_title)))
            setModifiedFlag(true);
        if (!m_title.isEmpty() && QFileInfo(m_title).suffix().isEmpty())
            setTitle(m_title + u'.' + ext);
    }
    resetColorStates(*m_engine);
    Q_EMIT updateAllViews();
    return true;
}

void CZnDoc::setPathName(const QString &pathIn, bool addToRecent)
{
    // Saving over the same file ends up here: the type, the picture cache and the views are left
    // alone, and only the title is put right.
    if (pathIn == m_path) {
        // An address keeps the title it was given.
        if (!isWebAddress(m_path))
            setTitle(QFileInfo(m_path).fileName());
        return;
    }
    // During the signals sent below, this still holds the path being left, so a listener can tell
    // old from new. It takes the new path at the very end.
    previousPath = m_path;
    const QString previousExt = extOf(m_path);
    bool typeChanged = false;
    if (isWebAddress(pathIn)) {
        // An address is never looked up on disk.
        m_path = pathIn;
        m_engine->setFilePath(pathIn);
        const qsizetype scheme = pathIn.indexOf(QLatin1String("://"));
        m_title = pathIn.mid(scheme + 3);
        Q_EMIT titleChanged();
        if (addToRecent)
            docApp().addRecentFile(pathIn);
        // The address type is made ready; the document keeps the type its
        // extension gave it at load.
        if (!m_engine->typeForced())
            if (IDocTypeProvider *types = docTypeProvider())
                types->typeByName(QStringLiteral("http"));
    } else {
        QString path = pathIn;
        fixFileNameCase(path);
        m_path = path;
        if (addToRecent)
            docApp().addRecentFile(path);
        setTitle(QFileInfo(path).fileName());
        // A forced type is never replaced. Otherwise a type name asked for in the environment goes
        // before the file's extension, and counts as chosen so that reloads keep it.
        if (!m_engine->typeForced()) {
            IDocTypeProvider *types = docTypeProvider();
            CTypeSettings *ts = nullptr;
            if (types && !docEnv().requestedTypeName.isEmpty()) {
                ts = types->typeByName(docEnv().requestedTypeName);
                m_typeChosen = true;
            } else if (types) {
                ts = types->typeForExt(extOf(path));
            }
            if (ts && ts != m_engine->typeSettings()) {
                m_engine->setTypeSettings(ts, false);
                // The colouring states follow the new type's rules.
                resetColorStates(*m_engine);
                typeChanged = true;
            }
        }
        Q_UNUSED(previousExt);
        // The engine must know the new path before the picture cache is rebuilt after this block,
        // as names in the text are looked up from its folder.
        m_engine->setFilePath(path);
    }
    // Picture names are relative to the new folder.
    rebuildImageCache(*m_engine);
    // The views take the new type's tab width, font, wrapping and table
    // mode (its CSV blocks are measured again from the new separator).
    if (typeChanged)
        Q_EMIT typeSettingsChanged();
    Q_EMIT updateAllViews();
    previousPath = m_path;
}

// ---------------------------------------------------------------- new and open

bool CZnDoc::onNewDocument()
{
    // The path goes first, so the document is untitled from here on. The modified flag is cleared
    // last, after clearText, so that emptying the text does not leave a new document marked as
    // edited.
    m_path.clear();
    IDocTypeProvider *types = docTypeProvider();
    if (types && !m_engine->typeForced()) {
        CTypeSettings *ts = docEnv().nextDocIsOutput ? types->typeByName(QStringLiteral("OUTPUT"))
                                                     : types->typeForExt(docEnv().newDocumentExt);
        if (ts)
            m_engine->setTypeSettings(ts, false);
    }
    m_engine->clearText();
    setModifiedFlag(false);
    return true;
}

// The first source with an answer wins: the environment's code unless it is 0, then the one set
// for the type of the file's extension, then 0.
int CZnDoc::openCodeFor(const QString &path)
{
    if (docEnv().openCharCode != 0)
        return docEnv().openCharCode;
    IDocTypeProvider *types = docTypeProvider();
    STypeValues *ts = typeValuesOf(types ? types->typeForExt(extOf(path)) : nullptr);
    return ts ? ts->getEnum(TE::openCharCode) : 0;
}

bool CZnDoc::onOpenDocument(const QString &path)
{
    // The text is loaded before the path is taken, so a failed open leaves the path and title as
    // they were. The type is chosen during the load by the same rule as in setPathName, which
    // therefore usually finds it already set.
    if (!loadFromFile(path, openCodeFor(path)))
        return false;
    setPathName(path, false);
    return true;
}

void CZnDoc::countCommandsInProfile()
{
    // Written as the save begins, when the disk is busiest: the profile's
    // file goes to the disk off the window's thread.
    if (const std::optional<int> count = docApp().executedCommands())
        writeProfileIntAside(QStringLiteral("Settings"), QStringLiteral("nExecCmd"), *count);
}

// Runs before the text is read, so that the engine has its type during the load. The order of
// choice has to match the one in setPathName, or the type would switch again once the path is set.
void CZnDoc::chooseTypeFor(CEditEngine &engine, const QString &path)
{
    if (engine.typeForced())
        return;
    IDocTypeProvider *types = docTypeProvider();
    if (!types)
        return;
    CTypeSettings *ts = !docEnv().requestedTypeName.isEmpty() ? types->typeByName(docEnv().requestedTypeName)
                                                              : types->typeForExt(extOf(path));
    if (ts)
        engine.setTypeSettings(ts, false);
}

// Works on the engine it is given, either the live one or one not yet installed, and touches no
// path, title or flag of the document. The open counter is raised before the read, so failed opens
// count too.
bool CZnDoc::loadInto(CEditEngine &engine, const QString &path, int code)
{
    SWaitCursor wait;
    countCommandsInProfile();
    writeProfileInt(QStringLiteral("misc"),
                    QStringLiteral("openCount"),
                    getProfileInt(QStringLiteral("misc"), QStringLiteral("openCount"), 0) + 1);
    chooseTypeFor(engine, path);
    if (docEnv().openReadOnly)
        engine.setReadOnlyForced(true);
    return engine.resetAndLoad(docEnv().readNotify, path, code);
}

// Makes a text just read the starting point: nothing to undo, no change marks, not modified. It
// acts on m_engine, so a reload passes it to installEngine to be run once the fresh engine is in
// place.
void CZnDoc::afterLoad(const QString &path)
{
    m_engine->undoManager()->discardFrom(0);
    m_engine->clearChangeMarks();
    m_engine->setFilePath(path);
    rebuildImageCache(*m_engine);
    setModifiedFlag(false);
    if (!isWebAddress(path)) {
        const QString folder = QFileInfo(path).absolutePath();
        // The process's current folder follows the file. The save dialog starts there and other
        // relative paths are taken from it, so loading one document moves the starting folder for
        // all.
        QDir::setCurrent(folder);
        docApp().addRecentFolder(folder.endsWith(u'/') ? folder : folder + u'/');
        invalidateOverviewImages();
        bindGlobalMarksToEngine(path, m_engine.get());
        if (isWriteProtectedFile(QFileInfo(path))) {
            m_engine->setReadOnlyAttribute(true);
            m_engine->setReadOnly(true);
        }
    }
}

bool CZnDoc::loadFromFile(const QString &path, int code)
{
    if (!loadInto(*m_engine, path, code))
        return false;
    afterLoad(path);
    return true;
}

bool CZnDoc::reloadWithEncoding(int code)
{
    if (m_path.isEmpty()) {
        docUi().message(QStringLiteral("このドキュメントはファイル名を持っていないので、再ロードできません。"));
        return false;
    }
    if (isModified()
        && docUi().ask(QStringLiteral("この文書は編集されています。\r\n編集が無効になりますが、再ロードしますか？"))
               != EDocAnswer::Yes)
        return false;
    // This code is not read into the present document: it closes and the application opens the
    // file anew as binary. The path is copied beforehand and no member is used after the signal,
    // since a close request may take the document away.
    if (code == 254) {
        endComparison();
        const QString path = m_path;
        Q_EMIT closeRequested();
        docApp().reopenAsBinary(path);
        return true;
    }
    return reloadInto(code);
}

// Cuts the link on both sides, so neither document keeps a pointer to one that changes its text or
// goes away. The partner's side is left alone if it has moved on to another comparison.
void CZnDoc::endComparison()
{
    if (compareDoc) {
        if (compareDoc->compareDoc == this)
            compareDoc->compareDoc = nullptr;
        compareDoc = nullptr;
    }
}

bool CZnDoc::reloadInto(int code)
{
    // A save still writing belongs to the engine about to be replaced, so it has to end first. The
    // comparison ends before the read and therefore stays ended even if the reload fails.
    m_engine->finishBackgroundSave();
    endComparison();
    // The text is read into a fresh engine and replaces the current one only
    // when the read succeeded: a failed reload keeps the text it had.
    CTypeSettings *kept = m_engine->typeSettings();
    auto fresh = std::make_unique<CEditEngine>(kept);
    fresh->setReadOnlyForced(m_engine->readOnlyForced());
    // The forced flags are handed over before loadInto, because it asks typeForced when it chooses
    // the type; copied later, a forced type would already have been replaced by the extension's.
    fresh->setTypeForced(m_engine->typeForced());
    if (!loadInto(*fresh, m_path, code))
        return false;
    installEngine(std::move(fresh), [this] { afterLoad(m_path); });
    return true;
}

// Puts an older text in place of the present one without writing it. False comes back only when
// the text could not be inserted, and the document then keeps the engine it had, though its
// comparison has ended.
bool CZnDoc::takeRevisionText(const CEditEngine &revision)
{
    endComparison();
    // The revision becomes the text of a fresh engine that keeps the file's
    // code, line ends and protection; the text on disk stays as it is until
    // the user saves, so the document is marked modified.
    auto fresh = std::make_unique<CEditEngine>(m_engine->typeSettings());
    const QString text = revision.text();
    if (!text.isEmpty()) {
        STextPos pos = fresh->endPosition();
        if (!fresh->insertRaw(pos, text, true))
            return false;
    }
    fresh->setCharCode(m_engine->charCode());
    fresh->setNewlineCode(m_engine->newlineCode());
    fresh->setHasBom(m_engine->hasBom());
    fresh->setFilePath(m_engine->filePath());
    // The known file time goes along, so that the check for changes on disk goes on comparing with
    // the same state of the file and does not take the new engine for a changed file.
    if (const QDateTime *t = m_engine->getFileTime())
        fresh->setFileTime(*t);
    fresh->setReadOnlyForced(m_engine->readOnlyForced());
    fresh->setReadOnlyAttribute(m_engine->readOnlyAttribute());
    fresh->setReadOnly(m_engine->readOnly());
    fresh->setTypeForced(m_engine->typeForced());
    fresh->setBackupAllowed(m_engine->backupAllowed());
    installEngine(std::move(fresh), [] {});
    // Has to follow the swap. The fresh engine has never been saved from, and the document's own
    // flag is what makes the difference from the disk certain.
    setModifiedFlag(true);
    return true;
}

// Swaps the engine in a fixed order: read what is still wanted from the old one, install and
// connect the new one, prepare it, tell the views, move the marks, and only then free the old. The
// steps of `prepare` may rely on m_engine being the new engine and on its signals being connected.
void CZnDoc::installEngine(std::unique_ptr<CEditEngine> fresh, const std::function<void()> &prepare)
{
    const bool chosen = m_typeChosen;
    CTypeSettings *kept = m_engine->typeSettings();
    // Words noted in the text that goes are read from it.
    readNotedWords();
    std::unique_ptr<CEditEngine> old = std::move(m_engine);
    m_engine = std::move(fresh);
    connectEngine();
    prepare();
    // The load picked a type by extension or by requested name; a type the user chose by hand goes
    // over that.
    if (chosen) {
        m_typeChosen = true;
        if (kept)
            m_engine->setTypeSettings(kept, false);
    } else {
        m_typeChosen = false;
    }
    // The old engine is still alive here, so listeners can let go of it while switching over.
    // Freeing it before this signal would leave them with a dead pointer.
    Q_EMIT engineReplaced(m_engine.get());
    unbindEngineMarks(old.get());
    bindGlobalMarksToEngine(m_path, m_engine.get());
    old.reset();
    Q_EMIT titleChanged();
    Q_EMIT updateAllViews();
    Q_EMIT readOnlyChanged();
}

// ---------------------------------------------------------------- the view's file check

QString CZnDoc::filePath() const
{
    // An address gives an empty path, so that checks which look at the disk have nothing to look
    // at.
    return isWebAddress(m_path) ? QString() : m_path;
}

QDateTime CZnDoc::getKnownFileTime() const
{
    const QDateTime *t = m_engine->getFileTime();
    return t ? *t : QDateTime();
}

void CZnDoc::setKnownFileTime(const QDateTime &time)
{
    m_engine->setFileTime(time);
}

bool CZnDoc::delayedReadRunning() const
{
    return m_engine->isDelayedReadRunning();
}

bool CZnDoc::backgroundSaveRunning() const
{
    return m_engine->backgroundSaveRunning();
}

// Drops unsaved edits without asking, unlike reloadWithEncoding, so the question is up to the
// caller.
bool CZnDoc::reloadFile()
{
    if (m_path.isEmpty() || isWebAddress(m_path))
        return false;
    return reloadInto(openCodeFor(m_path));
}

void CZnDoc::refreshReadOnly()
{
    // While the text is still being read, or when no file time is known, the state is left as it
    // is.
    if (m_path.isEmpty() || isWebAddress(m_path) || m_engine->isDelayedReadRunning() || !m_engine->getFileTime())
        return;
    const bool before = m_engine->readOnly();
    // The engine's own check is followed by the stricter one on the owner's permission bit, which
    // can turn protection on even where the system would allow the write.
    if (m_engine->refreshReadOnlyFromFile(m_path) && isWriteProtectedFile(QFileInfo(m_path))) {
        m_engine->setReadOnlyAttribute(true);
        m_engine->setReadOnly(true);
    }
    if (before != m_engine->readOnly())
        Q_EMIT readOnlyChanged();
}

// The forced flag is set beside the plain one because reloadInto and takeRevisionText copy it to
// the fresh engine; with the plain one alone, a reload would lift the protection.
void CZnDoc::setEditProtected(bool on)
{
    m_engine->setReadOnly(on);
    m_engine->setReadOnlyForced(on);
    Q_EMIT readOnlyChanged();
}

// Only fills a document without text, and takes the first candidate that is an existing file.
// Afterwards the undo history is dropped, so the user cannot step back into the unexpanded
// template. The caller has to mark the document modified.
bool CZnDoc::applyNewFileTemplate(const QString &ext, const QString &targetPath)
{
    if (ext.isEmpty() || !isEmpty())
        return false;
    IDocTypeProvider *types = docTypeProvider();
    const QString typeName = types ? types->typeNameOfExt(ext) : QString();
    QString targetDir = QFileInfo(targetPath).absolutePath();
    if (!targetDir.endsWith(u'/'))
        targetDir += u'/';
    const QStringList candidates =
        newFileTemplateCandidates(ext, typeName, targetDir, docEnv().programDir, templateFromCurrentDirSetting());
    QString found;
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile()) {
            found = c;
            break;
        }
    if (found.isEmpty())
        return false;
    m_engine->clearText();
    if (!m_engine->loadFile(docEnv().readNotify, 0, found, 0, true))
        return false;
    expandTemplate(*m_engine, targetPath, docEnv().userName, docEnv().userMail, dateFormatSetting());
    m_engine->undoManager()->discardFrom(0);
    rebuildLayouts();
    Q_EMIT updateAllViews();
    return true;
}

// ---------------------------------------------------------------- saving

bool CZnDoc::saveEngineTo(const QString &path)
{
    SSaveOptions options;
    options.confirmUnmappable = [](qint64, const QString &message) {
        SModalPrompt modal;
        return docUi().ask(message + QStringLiteral("\n保存しますか？")) == EDocAnswer::Yes;
    };
    // Without conversion each line keeps its own newline.
    bool convert = false;
    // Looks for one line end unlike the document's and stops at the first. With "\n" set, the line
    // "ab\r\n" has end 2 and len 4, and its rest "\r\n" differs, so the text is converted. A last
    // line with no newline has end equal to len and does not count.
    if (m_convertNewlines) {
        const QString nl = m_engine->newlineString();
        for (int line = 1; line <= m_engine->lineCount() && !convert; ++line) {
            int len = 0, end = 0;
            const QChar *t = m_engine->getLineText(line, len, end);
            if (!t)
                continue;
            convert = end < len && QStringView(t + end, len - end) != nl;
        }
    }
    if (!convert)
        return m_engine->saveWholeFile(path, true, backupComment, &options);
    // The converted text is written from a copy; the document's own lines
    // are left as they are.
    const QString nl = m_engine->newlineString();
    QString text;
    for (int line = 1; line <= m_engine->lineCount(); ++line) {
        int len = 0, end = 0;
        const QChar *t = m_engine->getLineText(line, len, end);
        text += QStringView(t, end);
        if (end < len)
            text += nl;
    }
    CEditEngine copy(text.constData(), int(text.size()), m_engine->typeSettings());
    copy.setCharCode(m_engine->charCode());
    copy.setSourceCharCode(m_engine->sourceCharCode());
    copy.setHasBom(m_engine->hasBom());
    copy.setNewlineCode(m_engine->newlineCode());
    copy.setBackupAllowed(m_engine->backupAllowed());
    copy.setKeepFileOpen(false);
    copy.setFilePath(m_engine->filePath());  // the document's own file, written back
    if (!copy.saveWholeFile(path, true, backupComment, &options)) {
        // afterSave reads the error from the document's engine, so the copy's must be carried over
        // before the copy goes.
        m_engine->setLastSaveError(copy.lastSaveError());
        return false;
    }
    m_engine->setLastSaveError(QString());
    // The copy did the writing, so the document's engine knows nothing of it. Its save point and
    // file time are set by hand; without the time, the document's own write would look like a
    // change made by someone else.
    m_engine->markUnmodified();
    if (const QDateTime *t = copy.getFileTime())
        m_engine->setFileTime(*t);
    return true;
}

// Returns false when no save may start. The prompt and permission tests come first, so a refused
// save runs no script and makes no folder. The type's script runs before the text is written, so
// edits it makes are part of what is saved.
bool CZnDoc::beforeSave(const QString &path)
{
    if (docEnv().modalPrompt)
        return false;
    // A write a script is not allowed has been refused with its own line.
    if (!fileWriteAllowed(path, m_engine->filePath()))
        return false;
    countCommandsInProfile();
    if (STypeValues *ts = typeValuesOf(m_engine->typeSettings())) {
        const QString script = ts->strings[TS::saveScript];
        if (!script.isEmpty() && docEnv().runScriptFile)
            docEnv().runScriptFile(script, this);
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);  // one level; a failure shows in the save
    return true;
}

// Ends both kinds of save, direct and background. It returns false after telling the user of a
// failure, so callers only have to stop and must not report it again.
bool CZnDoc::afterSave(bool ok, const QString &path)
{
    if (!ok) {
        SModalPrompt modal;
        if (!m_engine->lastSaveError().isEmpty())
            appServices().setStatusText(m_engine->lastSaveError());
        docUi().message(saveFailedMessage(m_engine->lastSaveError(), QStringLiteral("\r\n")));
        return false;
    }
    // Text changed while the file was written in the background stays
    // modified.
    if (!m_engine->isModified()) {
        m_engine->markAllLinesSaved();
        Q_EMIT updateAllViews();
        setModifiedFlag(false);
    }
    m_savedPathForTags = path;
    updateTagsFile();
    return true;
}

bool CZnDoc::onSaveDocument(const QString &path)
{
    if (!beforeSave(path))
        return false;
    return afterSave(saveEngineTo(path), path);
}

// Saves without making the caller wait, where no question is needed. NotTaken means that nothing
// was done and doFileSave should be used. The callback runs only for a save that was started and
// went well; with Saved, NotTaken and Failed it is dropped.
CZnDoc::EStart CZnDoc::startFileSave(std::function<void()> saved)
{
    m_engine->finishBackgroundSave();
    if (!isModified() && !m_path.isEmpty())
        return EStart::Saved;
    // What doFileSave would ask or convert first is left to it.
    if (m_path.isEmpty() || isWebAddress(m_path) || docEnv().modalPrompt || m_engine->readOnly()
        || isWriteProtectedFile(QFileInfo(m_path)) || convertNewlinesAtSaveSetting())
        return EStart::NotTaken;
    const QString path = m_path;
    if (!beforeSave(path))
        return EStart::Failed;
    SSaveOptions options;
    options.confirmUnmappable = [](qint64, const QString &message) {
        SModalPrompt modal;
        return docUi().ask(message + QStringLiteral("\n保存しますか？")) == EDocAnswer::Yes;
    };
    // The document may be gone by the time the write ends, so the callback holds a guarded pointer
    // and does nothing once it is null.
    QPointer<CZnDoc> self(this);
    const bool started = m_engine->startSaveWholeFile(
        path, true, backupComment, &options, [self, path, saved = std::move(saved)](bool ok) {
            if (!self || !self->afterSave(ok, path))
                return;
            // As doSave ends a save over the own file.
            self->setPathName(path, true);
            self->isConsole = false;
            self->realignViews();
            Q_EMIT self->updateAllViews();
            if (saved)
                saved();
        });
    if (!started) {
        // A write that could not begin is reported through the same path as one that failed.
        afterSave(false, path);
        return EStart::Failed;
    }
    return EStart::Started;
}

void CZnDoc::finishBackgroundSave()
{
    m_engine->finishBackgroundSave();
}

void CZnDoc::updateTagsFile()
{
    STypeValues *ts = typeValuesOf(m_engine->typeSettings());
    const QString path = m_savedPathForTags;
    if (path.isEmpty() || isWebAddress(path))
        return;
    QString message;
    bool ok = true;
    docUi().waitCursor(true);
    // The project hooks go first; only if they do not take the job is the type's own setting
    // looked at. An empty message counts as success for the hooks, and a failure without a message
    // is not shown.
    if (docProjects().updateTags(this, path, &message)) {
        ok = message.isEmpty();
    } else if (ts && ts->bools[TB::autoUpdateTags]) {
        ok = generateTagsForFile(path, docTagsProgram(), &message);
    }
    docUi().waitCursor(false);
    if (!ok && !message.isEmpty()) {
        SModalPrompt modal;
        docUi().message(message);
    }
}

bool CZnDoc::doFileSave()
{
    // A save still writing ends first: the text may be saved already.
    m_engine->finishBackgroundSave();
    if (!isModified() && !m_path.isEmpty())
        return true;
    if (docEnv().modalPrompt)
        return false;
    // The conversion flag holds for one save only. The dialog within doSave may change it as well,
    // so the value from before is put back whichever way the save goes.
    const bool keepConvert = m_convertNewlines;
    m_convertNewlines = convertNewlinesAtSaveSetting();
    bool result = false;
    if (!m_path.isEmpty()) {
        const QFileInfo info(m_path);
        if (!isWebAddress(m_path) && isWriteProtectedFile(info)) {
            EDocAnswer a;
            {
                // The inner block ends the prompt before doSave is called. With the flag still
                // set, beforeSave would refuse the save the user has just agreed to. An empty path
                // then makes doSave show the dialog.
                SModalPrompt modal;
                a = docUi().ask(QStringLiteral("%1 は書き込み禁止です。\n他のファイル名に保存しますか？").arg(m_path));
            }
            result = a == EDocAnswer::Yes && doSave(QString(), true);
        } else {
            result = doSave(m_path, true);
        }
    } else {
        result = doSave(QString(), true);
    }
    m_convertNewlines = keepConvert;
    return result;
}

// The save dialog in the current folder, offering the document's code,
// byte-order mark and line ends.
SSaveDialogResult CZnDoc::runSaveDialog(const QString &proposed, const QString &defExt, bool overwritePrompt) const
{
    SSaveDialogRequest req;
    req.title = saveDialogTitle(defExt);
    req.proposedName = proposed;
    req.initialDir = QDir::currentPath();
    req.defaultExt = defExt;
    // The dialog needs a real code to offer, so a document without a concrete one offers the
    // default.
    req.charCode = isConcreteCharCode(m_engine->charCode()) ? m_engine->charCode() : kDefaultCharCode;
    req.bom = m_engine->hasBom();
    req.newlineCode = effectiveNewlineCode(m_engine->newlineCode());
    req.overwritePrompt = overwritePrompt;
    SModalPrompt modal;
    return docUi().saveDialog(req);
}

// An empty path asks for one; a given path is used as it is. With `replace` the document takes the
// new name, but only after the write has succeeded, so a failed save leaves it under its old path.
bool CZnDoc::doSave(const QString &pathIn, bool replace)
{
    QString target = pathIn;
    if (target.isEmpty()) {
        const QString defExt = saveDefaultExtension(saveDefaultExtSetting());
        QString proposed = m_path;
        if (proposed.isEmpty() && replace)
            proposed = proposedNameFromTitle(proposedSaveAsName(QString(), m_title, isTemporary), defExt);
        for (;;) {
            const SSaveDialogResult r = runSaveDialog(proposed, defExt, true);
            if (!r.ok || r.path.isEmpty())
                return false;
            // The choices go into the engine before the write, which takes the code, mark and line
            // ends from there. They stay there even if the target is refused below.
            m_engine->setCharCode(quint8(r.charCode));
            m_engine->setHasBom(r.bom);
            m_engine->setNewlineCode(quint8(r.newlineCode));
            m_convertNewlines = r.changeNewlines;
            target = r.path;
            // Only a name without a suffix is completed: with "txt" as default, "notes" becomes
            // "notes.txt" and "notes.c" stays.
            if (!defExt.isEmpty() && QFileInfo(target).suffix().isEmpty())
                target += u'.' + defExt;
            const QFileInfo info(target);
            const bool own = !m_path.isEmpty() && isSamePath(target, m_path);
            if ((own && m_engine->readOnly()) || isWriteProtectedFile(info)) {
                EDocAnswer a;
                {
                    SModalPrompt modal;
                    a = docUi().ask(
                        QStringLiteral("%1 は書き込み禁止です。\n他のファイル名に保存しますか？").arg(target));
                }
                if (a == EDocAnswer::Yes) {
                    proposed = target;
                    continue;
                }
                return false;
            }
            break;
        }
    }
    SWaitCursor wait;
    if (m_engine->readOnly()) {
        // Protection belongs to the old file, so it is lifted when the document moves to another
        // name. Saving over its own path, or without taking the new name, stops with a message
        // instead.
        if (replace && (m_path.isEmpty() || !isSamePath(target, m_path))) {
            // Saving a write-protected document under another name.
            m_engine->setReadOnly(false);
            m_engine->setReadOnlyForced(false);
            m_engine->setReadOnlyAttribute(false);
        } else {
            SModalPrompt modal;
            docUi().message(QStringLiteral("書き込み禁止です。"));
            return false;
        }
    }
    if (!onSaveDocument(target))
        return false;
    if (replace) {
        setPathName(target, true);
        isConsole = false;
    }
    realignViews();
    Q_EMIT updateAllViews();
    return true;
}

void CZnDoc::onFileSaveAs()
{
    const QString defExt = saveDefaultExtension(saveDefaultExtSetting());
    QString proposed = proposedSaveAsName(m_path, m_title, isTemporary);
    for (;;) {
        // The dialog's own overwrite question is off because it is asked below, where the
        // document's own file can be left out of it.
        const SSaveDialogResult r = runSaveDialog(proposed, defExt, false);
        if (!r.ok || r.path.isEmpty())
            return;
        QString target = r.path;
        if (!defExt.isEmpty() && QFileInfo(target).suffix().isEmpty())
            target += u'.' + defExt;
        const bool own = !m_path.isEmpty() && isSamePath(target, m_path);
        if (!own && QFileInfo::exists(target)) {
            SModalPrompt modal;
            if (docUi().ask(QStringLiteral("%1 は既に存在します。\r\n上書きしますか？").arg(target)) != EDocAnswer::Yes)
                return;
        }
        // No goes back to the dialog with this name offered again, Cancel gives up, and Yes saves
        // although the file is open in another document. Declining the overwrite question above
        // ends the command without another round.
        if (!own && docApp().findOpenDocument(target, this)) {
            EDocAnswer a;
            {
                SModalPrompt modal;
                a = docUi().ask(QStringLiteral("指定されたファイル名は既にオープンされています。よろしいですか？"));
            }
            if (a == EDocAnswer::No) {
                proposed = target;
                continue;
            }
            if (a == EDocAnswer::Cancel)
                return;
        }
        m_engine->setCharCode(quint8(r.charCode));
        m_engine->setHasBom(r.bom);
        m_engine->setNewlineCode(quint8(r.newlineCode));
        m_convertNewlines = r.changeNewlines;
        // saveEngineTo picks the comment up from this member, as it does the conversion flag. Both
        // are cleared after the save, failed or not, so they cannot reach the next one.
        backupComment = r.comment;
        if (doSave(target, true)) {
            const QString folder = QFileInfo(target).absolutePath();
            QDir::setCurrent(folder);
        }
        m_convertNewlines = false;
        backupComment.clear();
        Q_EMIT titleChanged();
        return;
    }
}

// Writes straight through the engine: beforeSave and afterSave are passed by, so no save script
// runs, no newlines are converted and the tags file is not updated. An empty comment or an
// untitled document is refused.
bool CZnDoc::saveWithBackupComment(const QString &comment)
{
    if (m_path.isEmpty() || comment.isEmpty())
        return false;
    backupComment = comment;
    const bool ok = m_engine->saveWholeFile(m_path, true, comment);
    backupComment.clear();
    if (ok) {
        // A save like any other: the lines' change marks say so.
        m_engine->markAllLinesSaved();
        setModifiedFlag(false);
        Q_EMIT updateAllViews();
    }
    return ok;
}

// True means that the caller may go on and drop the document: it was saved, needs no saving, or
// the user gave up the edits. An untitled document without text is let go without a question.
bool CZnDoc::saveModified()
{
    m_engine->finishBackgroundSave();
    if (!isModified())
        return true;
    if (m_path.isEmpty() && isEmpty())
        return true;
    docApp().activateDocument(this);
    return askSaveChanges(getTitleWithoutModifiedMark(), [this] { return doFileSave(); });
}

bool askSaveChanges(const QString &title, const std::function<bool()> &save,
                    const std::function<EDocAnswer(const QString &)> &ask)
{
    EDocAnswer a;
    {
        // The block closes the prompt before save() runs, since the saves refuse to work while the
        // flag is set.
        SModalPrompt modal;
        const QString text = QStringLiteral("%1 への変更を保存しますか?").arg(title);
        a = ask ? ask(text) : docUi().ask(text);
    }
    if (a == EDocAnswer::Cancel)
        return false;
    if (a == EDocAnswer::No)
        return true;
    return save();
}

void CZnDoc::onCloseDocument()
{
    // Its saves, and the revisions of them, are written before it goes.
    m_engine->finishBackgroundSave();
    // Both waits come before the close request, because afterwards the engine may be gone with the
    // document.
    waitForGenerationBackups();
    if (compareDoc) {
        if (compareDoc->compareDoc == this)
            compareDoc->compareDoc = nullptr;
        compareDoc = nullptr;
    }
    Q_EMIT closeRequested();
}

// ---------------------------------------------------------------- views

void CZnDoc::addView(QObject *view)
{
    // Each view is kept once and in the order of arrival, which decides which one getFirstTextView
    // and getCsvBlockCount use. The list does not own views; a destroyed one turns into a null
    // pointer and is passed over.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.emplace_back(view);
}

void CZnDoc::removeView(QObject *view)
{
    // Entries whose view has been destroyed are swept out along with the one asked for.
    m_views.erase(
        std::remove_if(m_views.begin(), m_views.end(), [view](const QPointer<QObject> &v) { return !v || v == view; }),
        m_views.end());
}

std::vector<QObject *> CZnDoc::views() const
{
    std::vector<QObject *> out;
    for (const QPointer<QObject> &v : m_views)
        if (v)
            out.push_back(v.data());
    return out;
}

QObject *CZnDoc::getFirstTextView() const
{
    for (const QPointer<QObject> &v : m_views)
        if (v)
            return v.data();
    return nullptr;
}

// Builds a new list on each call, so a view added or removed while a caller goes through it does
// not disturb the loop. Dead views and those that are not text views drop out in the cast, which
// gives null for both.
std::vector<IDocTextView *> CZnDoc::textViews() const
{
    std::vector<IDocTextView *> out;
    for (const QPointer<QObject> &v : m_views)
        if (auto *t = dynamic_cast<IDocTextView *>(v.data()))
            out.push_back(t);
    return out;
}

QObject *CZnDoc::getActiveTextView() const
{
    // The first view speaks for its frame: asked for the active pane, it may name another, and it
    // is itself the answer when it names none or is not a text view.
    QObject *first = getFirstTextView();
    if (auto *t = dynamic_cast<IDocTextView *>(first))
        if (QObject *active = t->activePaneOfFrame())
            return active;
    return first;
}

QObject *CZnDoc::findViewInTwoPaneCompare() const
{
    for (const QPointer<QObject> &v : m_views)
        if (auto *t = dynamic_cast<IDocTextView *>(v.data()); t && t->hasPartnerView())
            return v.data();
    return nullptr;
}

void CZnDoc::realignViews()
{
    for (IDocTextView *t : textViews())
        t->alignLinkedViews();
}

void CZnDoc::rebuildLayouts()
{
    for (IDocTextView *t : textViews())
        if (t->isLayoutedMode())
            t->rebuildLayoutLines();
}

void CZnDoc::invalidateOverviewImages()
{
    for (IDocTextView *t : textViews())
        t->invalidateOverviewImage();
}

void CZnDoc::invalidateOverviewLines(int first, int last)
{
    for (IDocTextView *t : textViews())
        t->invalidateOverviewLines(first, last);
}

void CZnDoc::rebuildCsvBlocks(bool displayWidth)
{
    for (IDocTextView *t : textViews())
        t->rebuildCsvBlocks(displayWidth);
}

void CZnDoc::rebuildFolds(bool displayWidth)
{
    m_engine->rebuildCsvBlocks(0, displayWidth);
    rebuildCsvBlocks(displayWidth);
}

int CZnDoc::getCsvBlockCount() const
{
    const std::vector<IDocTextView *> views = textViews();
    return views.empty() ? 0 : views.front()->csvBlockCount();
}

// ---------------------------------------------------------------- tags addresses

int CZnDoc::findTagPatternLine(const QString &pattern, bool anchored) const
{
    if (pattern.isEmpty())
        return 0;
    for (int line = 1; line <= m_engine->lineCount(); ++line) {
        const QString t = m_engine->lineString(line);
        if (anchored ? t.startsWith(pattern) : t.contains(pattern))
            return line;
    }
    return 0;
}

int CZnDoc::findTagPatternLine(const QString &pattern, const QString &scopeKind, const QString &scopeName,
                               bool tokenAware) const
{
    if (!tokenAware) {
        for (int line = 1; line <= m_engine->lineCount(); ++line)
            if (m_engine->lineString(line).startsWith(pattern))
                return line;
        return -1;
    }
    const bool scoped = !scopeKind.isEmpty() && !scopeName.isEmpty();
    bool inside = !scoped;
    const int last = m_engine->lineCount();
    // The states are kept only as far as they have been computed, so they are brought up to the
    // last line before the loop asks for them.
    if (colorStatesKept(m_engine->typeSettings()))
        computeColorStatesUpTo(*m_engine, last);
    for (int line = 1; line <= last; ++line) {
        if (colorStatesKept(m_engine->typeSettings())
            && (m_engine->getLineColorState(line) & ColorStateBit::BlockComment))
            continue;  // the line begins inside a block comment
        QString text = m_engine->lineString(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        // A closing brace in the first column ends the scope, and the search for its opening
        // starts over, so a later part of the same name is found too. Without a scope every line
        // stays inside.
        if (text.startsWith(u'}'))
            inside = !scoped;
        if (inside) {
            if (text == pattern)
                return line;
            continue;
        }
        // Looks for the scope's opening: its kind, then its name.
        const char16_t *pos = reinterpret_cast<const char16_t *>(text.utf16());
        const char16_t *end = pos + text.size();
        QString token;
        while (getNextToken(pos, end, token)) {
            if (token != scopeKind)
                continue;
            const char16_t *rest = pos;
            while (rest < end && (*rest == u' ' || *rest == u'\t'))
                ++rest;
            if (QStringView(rest, end - rest).startsWith(scopeName)) {
                inside = true;
                break;
            }
        }
    }
    return -1;
}

// False is kept for an address that cannot be read. A pattern that is not found is told to the
// user and still gives true, as the address itself was handled.
bool CZnDoc::jumpToTagsAddress(const QString &address)
{
    const STagsAddress a = parseTagsAddress(address);
    if (!a.valid) {
        docUi().message(QStringLiteral("tags ファイルの ex command 指定が不正です。"));
        return false;
    }
    int line = a.line;
    if (!a.pattern.isEmpty()) {
        // A whole line inside its class or struct first, then the plain forms.
        line = a.anchored ? std::max(0, findTagPatternLine(a.pattern, a.scopeKind, a.scopeName, true)) : 0;
        if (!line)
            line = findTagPatternLine(a.pattern, a.anchored);
        for (const QString &p : tagPatternFallbacks(a.pattern)) {
            if (line)
                break;
            line = findTagPatternLine(p, a.anchored);
        }
        if (!line) {
            docUi().message(QStringLiteral("検索パターンが発見できませんでした。"));
            return true;
        }
    }
    Q_EMIT gotoLineRequested(line);
    return true;
}

// ---------------------------------------------------------------- browser and marks

void CZnDoc::onViewInBrowser()
{
    // The save's result is not looked at: what counts is whether there is a path afterwards, so a
    // file is opened even if its newest edits were not written.
    doFileSave();
    if (m_path.isEmpty())
        return;
    if (!docUi().openExternally(m_path))
        docUi().message(QStringLiteral("ブラウザで開くことが出来ませんでした。"));
}

void CZnDoc::clearAllMarks()
{
    m_engine->clearMarks();
    // Global marks live outside the document and are matched by path. An entry is emptied in place
    // and not removed, so the numbers of the other marks stay as they are; the list ends at the
    // first null.
    if (!m_path.isEmpty())
        for (int i = 0; SMarkEntry *e = getGlobalMark(i); ++i)
            if (e->pos.line > 0 && isSamePath(e->path, m_path))
                *e = SMarkEntry();
    Q_EMIT updateAllViews();
}

bool CZnDoc::removeMarksAt(const STextPos &pos)
{
    bool removed = m_engine->clearMarksAt(pos);
    if (!m_path.isEmpty())
        for (int i = 0; SMarkEntry *e = getGlobalMark(i); ++i)
            if (e->pos.line > 0 && e->pos == pos && isSamePath(e->path, m_path)) {
                *e = SMarkEntry();
                removed = true;
            }
    return removed;
}

// ---- comparison ----

namespace {

// The listing reaches the output ten lines at a time.
struct SListingBuffer {
    QString text;
    int lines = 0;
};
SListingBuffer &listingBuffer()
{
    static SListingBuffer buffer;
    return buffer;
}

// Gathers lines and sends them at every tenth; null sends what is left. A listing of 23 lines
// gives two blocks of ten, and the closing null call sends the last three. The buffer is shared,
// so a listing without that call would leave its rest for the next one.
void listDifferenceLine(const QString *line)
{
    SListingBuffer &b = listingBuffer();
    if (line) {
        b.text += *line;
        if (++b.lines < 10)
            return;
    }
    if (!b.text.isEmpty())
        docApp().appendOutput(b.text);
    b.text.clear();
    b.lines = 0;
}

int diffOptionBits()
{
    IAppServices &app = appServices();
    return (app.globalBool(QStringLiteral("diffIgnHTSpc"), false) ? DiffIgnoreHeadTailBlanks : 0)
           | (app.globalBool(QStringLiteral("diffIgnSpcChg"), false) ? DiffIgnoreBlankChange : 0)
           | (app.globalBool(QStringLiteral("diffIgnSpc"), false) ? DiffIgnoreBlanks : 0)
           | (app.globalBool(QStringLiteral("diffIgnoreCase"), false) ? DiffIgnoreCase : 0);
}

}  // namespace

// Compares, lists if asked, and links the two documents. Marks of an earlier comparison are
// cleared on both sides first, so that old differences do not mix with new ones. The summary goes
// to the status line and to `result` even when nothing is printed.
void CZnDoc::compareWith(CZnDoc *other, bool print, QString *result)
{
    if (!other || !engine() || !other->engine())
        return;
    auto nameOf = [](const CZnDoc *d) { return d->pathName().isEmpty() ? d->title() : d->pathName(); };
    auto out = [](const QString &text) { docApp().appendOutput(text); };
    if (print)
        out(QStringLiteral("diff \"%1\" \"%2\"\n\n").arg(nameOf(this), nameOf(other)));
    engine()->resetDiffMarks();
    other->engine()->resetDiffMarks();
    const int options = diffOptionBits();
    bool tooMany = false;
    engine()->compareWith(options, *other->engine(), tooMany);
    QString text;
    if (tooMany) {
        text = QStringLiteral("不一致箇所が多すぎて手に負えませんでした。");
    } else {
        QString piece;
        const int n = engine()->listDifferences(*other->engine(),
                                                print ? std::function<void(QStringView)>([&](QStringView s) {
                                                    // The differences arrive in pieces that need not be
                                                    // whole lines. They are joined until one ends in a
                                                    // newline, since the buffer counts each call as a
                                                    // line.
                                                    piece += s;
                                                    if (piece.endsWith(u'\n')) {
                                                        listDifferenceLine(&piece);
                                                        piece.clear();
                                                    }
                                                })
                                                      : std::function<void(QStringView)>());
        if (!piece.isEmpty())
            listDifferenceLine(&piece);
        // Empties the buffer before the summary is written, which goes to the output directly and
        // would otherwise come ahead of the last lines.
        listDifferenceLine(nullptr);
        if (n == 0)
            text = QStringLiteral("不一致個所はありません。\r\n");
        else if (n < 0)
            text = QStringLiteral("\r\n処理を中断しました。\r\n");
        else
            text = QStringLiteral("\r\n%1 個の不一致個所があります。\r\n").arg(n);
    }
    if (print)
        out(text);
    // The line breaks around the summary are for the output listing only; the status line and the
    // caller get the bare sentence.
    text = text.trimmed();
    appServices().setStatusText(text);
    if (result)
        *result = text;
    compareDoc = other;
    other->compareDoc = this;
    engine()->markDifferences(options, *other->engine());
}
