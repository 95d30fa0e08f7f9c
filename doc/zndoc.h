#pragma once
// The text document: owns its text engine, chooses the engine's file type,
// loads and saves the file through the engine, asks before losing changes
// and offers the document-level commands (save as, reload in a character
// code, copy path or title). Questions, messages and the save dialog go
// through IDocUi, so that the whole class runs without windows in tests.

#include "frame/commandtarget.h"
#include "doc/wordedit.h"
#include "view/viewdocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CEditEngine;
struct STextPos;
struct STextChange;
class CTypeSettings;
class IDelayedReadNotify;
class CZnDoc;

// ---- what documents ask of the user ----

enum class EDocAnswer { Yes, No, Cancel };

struct SSaveDialogRequest {
    QString title;  // "名前を付けて保存…"
    QString proposedName;
    QString initialDir;
    QString defaultExt;  // appended to a name typed without extension
    int charCode = 1;
    bool bom = false;
    int newlineCode = 0;
    bool overwritePrompt = false;
};
struct SSaveDialogResult {
    bool ok = false;
    QString path;
    int charCode = 1;
    bool bom = false;
    int newlineCode = 0;
    bool changeNewlines = false;
    QString comment;
};

class IDocUi {
public:
    virtual ~IDocUi() = default;
    // A Yes/No/Cancel question.
    virtual EDocAnswer ask(const QString &text) = 0;
    virtual void message(const QString &text) = 0;
    virtual SSaveDialogResult saveDialog(const SSaveDialogRequest &request) = 0;
    virtual void waitCursor(bool on) { (void)on; }
    virtual void setClipboardText(const QString &text) { (void)text; }
    // Opens a file with the desktop's program for it; false on failure.
    virtual bool openExternally(const QString &path)
    {
        (void)path;
        return false;
    }
};
// The installed user interface (a silent default answers Cancel).
IDocUi &docUi();
void setDocUi(IDocUi *ui);
// The question before a modified document closes ("%1 への変更を保存しますか?",
// asked through ask, or the installed user interface without one): true
// when it may close (No, or Yes and save succeeded), false on Cancel or a
// failed save.
bool askSaveChanges(const QString &title, const std::function<bool()> &save,
                    const std::function<EDocAnswer(const QString &)> &ask = {});

// ---- where documents take their file types ----

class IDocTypeProvider {
public:
    virtual ~IDocTypeProvider() = default;
    virtual CTypeSettings *typeByName(const QString &name) = 0;
    // An empty extension is looked up as "."; unmapped ones give "Default".
    virtual CTypeSettings *typeForExt(const QString &ext) = 0;
    // The type name mapped to an extension; empty when unmapped.
    virtual QString typeNameOfExt(const QString &ext) = 0;
    // A type some extension maps to, "Default" or "OUTPUT" (any case).
    virtual bool typeDefined(const QString &name) = 0;
};
IDocTypeProvider *docTypeProvider();
void setDocTypeProvider(IDocTypeProvider *provider);

// ---- application state documents read, and hooks of later parts ----

// What a document asks of the application and its document manager. Every
// call has a do-nothing default (no application: nothing is recorded, no
// other document is open).
class IDocAppHooks {
public:
    virtual ~IDocAppHooks() = default;
    // The count of commands run so far, saved with the settings (none: not saved).
    virtual std::optional<int> executedCommands() { return std::nullopt; }
    // The open document with that path other than `self`, or null.
    virtual CZnDoc *findOpenDocument(const QString &path, CZnDoc *self)
    {
        (void)path;
        (void)self;
        return nullptr;
    }
    // Reopens the path in the binary editor after the document closed.
    virtual void reopenAsBinary(const QString &path) { (void)path; }
    virtual void addRecentFile(const QString &path) { (void)path; }
    virtual void addRecentFolder(const QString &folder) { (void)folder; }
    // Brings the document's first frame forward (before the save question).
    virtual void activateDocument(CZnDoc *doc) { (void)doc; }
    // Appends text to the output (comparison listings).
    virtual void appendOutput(const QString &text) { (void)text; }
};

// What a document asks of the projects that may list its file.
class IDocProjectHooks {
public:
    virtual ~IDocProjectHooks() = default;
    // After a save: the document's project regenerates the file's tags into
    // its own tags file. True when a project took it on (*message set when
    // that failed).
    virtual bool updateTags(CZnDoc *doc, const QString &path, QString *message)
    {
        (void)doc;
        (void)path;
        (void)message;
        return false;
    }
    // A document with a path closes: the project that lists the file clears
    // its open mark.
    virtual void memberClosed(const QString &path) { (void)path; }
};

struct SDocEnvironment {
    QString requestedTypeName;  // "type=" option, "t=" token
    QString newDocumentExt;     // extension of new untitled documents
    bool nextDocIsOutput = false;
    bool modalPrompt = false;   // a save dialog or save question is open
    bool openReadOnly = false;  // documents opened now are write-protected ("-ro")
    int openCharCode = 0;       // a code forced for the current open (0 none)
    QString programDir;         // with trailing '/'
    QString userName, userMail;
    IDelayedReadNotify *readNotify = nullptr;
    // Not owned; null: the defaults of the interfaces.
    IDocAppHooks *app = nullptr;
    IDocProjectHooks *projects = nullptr;
    // Runs a script file for the document (the script layer).
    std::function<void(const QString &script, CZnDoc *doc)> runScriptFile;
    std::function<void(CZnDoc *doc)> documentDestroyed;
};
// The hooks in use: the installed ones, or ones that do nothing.
IDocAppHooks &docApp();
IDocProjectHooks &docProjects();
SDocEnvironment &docEnv();

// What a document asks of the text views that show it (the panes of the
// frames implement it).
class IDocTextView {
public:
    virtual ~IDocTextView() = default;
    // The active pane of the frame that holds this view (this view when the
    // frame has no other), or null.
    virtual QObject *activePaneOfFrame() const = 0;
    // Whether the view has a comparison partner view beside it.
    virtual bool hasPartnerView() const = 0;
    // The comparison partner lines up its lines with this view's.
    virtual void alignLinkedViews() = 0;
    virtual bool isLayoutedMode() const = 0;
    // The layout lines built again from the text, with force.
    virtual void rebuildLayoutLines() = 0;
    virtual void invalidateOverviewImage() = 0;
    // The view's CSV table blocks measured again; their number.
    virtual void rebuildCsvBlocks(bool displayWidth) = 0;
    virtual int csvBlockCount() = 0;
};

class CZnDoc : public QObject, public CCommandMapTarget, public IViewDocument {
    Q_OBJECT
public:
    static constexpr quint32 kDocumentMagic = 0x5A6E446Fu;

    explicit CZnDoc(QObject *parent = nullptr);
    ~CZnDoc() override;

    // The document's id in the registry of open documents.
    quint64 id() const { return m_id; }
    CEditEngine *engine() const { return m_engine.get(); }

    // ---- title, path, modified flag ----
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString pathName() const { return m_path; }
    void setPathName(const QString &path, bool addToRecent = true);
    bool isModified() const override;
    void setModifiedFlag(bool modified = true);
    QString getTitleWithoutModifiedMark() const;
    QString getDirectory() const;
    bool isEmpty() const;
    bool typeChosenByName() const { return m_typeChosen; }
    QString typeName() const;
    CTypeSettings *typeSettings() const;
    // Switches the document to the named file type (its colouring states
    // are computed again and the views take its settings); false, with
    // nothing changed, when no such type is defined.
    bool setDocumentType(const QString &name) override;

    // ---- life cycle ----
    bool onNewDocument();
    bool onOpenDocument(const QString &path);
    bool onSaveDocument(const QString &path);
    // After a save: regenerates the saved file's tags into its folder's
    // "tags" when the type's autoUpdateTags is on.
    void updateTagsFile();
    // False when the user cancels; true when the document may go.
    bool saveModified();
    // Tells the frames and the manager that the document closes.
    void onCloseDocument();

    // ---- saving ----
    bool doFileSave();
    bool doSave(const QString &path, bool replace);
    void onFileSaveAs();
    bool saveWithBackupComment(const QString &comment);
    // Saves, then shows the file in the browser.
    void onViewInBrowser();
    // Clears the engine's marks and the program-wide marks of this file.
    void clearAllMarks();
    bool removeMarksAt(const STextPos &pos);

    // ---- loading ----
    bool loadFromFile(const QString &path, int code);
    // 0 detect, 1-6 a code, 254 the binary editor.
    bool reloadWithEncoding(int code);
    // Replaces the text with a revision rebuilt from the generation backups
    // (a fresh engine keeping code, line ends and protection); the document
    // is then modified.
    bool takeRevisionText(const CEditEngine &revision);
    bool applyNewFileTemplate(const QString &ext, const QString &targetPath);

    // ---- what the text view asks when it gets the focus ----
    QString filePath() const override;
    QDateTime knownFileTime() const override { return getKnownFileTime(); }
    void storeFileTime(const QDateTime &time) override { setKnownFileTime(time); }
    bool delayedReadRunning() const override;
    // The file read again in the type's code without asking (the file
    // changed on disk); the text is kept when the read fails.
    bool reloadFile() override;
    void refreshReadOnly() override;
    QDateTime getKnownFileTime() const;
    void setKnownFileTime(const QDateTime &time);

    // ---- tags addresses ----
    // The first line that holds the pattern (at its start when anchored);
    // 0 when none does.
    int findTagPatternLine(const QString &pattern, bool anchored) const;
    // The line a tags pattern (without its '/' and '^') names, from 1; -1
    // when none. Plain: the first line beginning with the pattern. Token
    // aware: the first whole line equal to it, and with a scope (kind
    // "class" or "struct" and its name) only after a line holding the kind's
    // token followed by the name, until a line beginning with '}'; lines
    // that begin inside a block comment are passed over.
    int findTagPatternLine(const QString &pattern, const QString &scopeKind, const QString &scopeName,
                           bool tokenAware) const;
    // Goes to the line of a tags address (digits or a search pattern); false
    // with a message for an address of another form. A pattern not found
    // says so and goes to line 0 (nothing moves).
    bool jumpToTagsAddress(const QString &address);

    // ---- views (registered by the frames) ----
    void addView(QObject *view);
    void removeView(QObject *view);
    std::vector<QObject *> views() const;
    QObject *getFirstTextView() const;
    // The active pane of the frame that holds the first text view, else
    // that view; null without a text view.
    QObject *getActiveTextView() const;
    // The first text view that has a comparison partner view, or null.
    QObject *findViewInTwoPaneCompare() const;
    void redrawViews() { Q_EMIT updateAllViews(); }
    void realignViews();
    // Every view in layout mode builds its layout lines again.
    void rebuildLayouts();
    void invalidateOverviewImages();
    void rebuildCsvBlocks(bool displayWidth);
    // Measures the engine's table blocks again (the type's separator and
    // header) and shows them: the partner's when a comparison starts in a
    // table view.
    void rebuildFolds(bool displayWidth);
    int getCsvBlockCount() const;

    // ---- word-edit recording ----
    // The words around the cursor (a logical position), noted by the text
    // view after every cursor move.
    void noteCursorWords(const STextPos &pos);
    // A change within one line (start, units removed, units inserted): a
    // word edit goes to the program's word-edit history.
    void onTextChanged(const STextPos &start, int removed, int inserted);
    // Off for a document whose text was decrypted: its words are never
    // recorded (the history is kept in the profile).
    bool recordWordEdits = true;
    // The words noted at the last cursor move.
    const SWordContext &wordBeforeCursor() const { return m_wordBefore; }
    const SWordContext &wordAfterCursor() const { return m_wordAfter; }

    // ---- fields ----
    QString backupComment;
    QPointer<QObject> dragSourceView;
    QPointer<CZnDoc> compareDoc;
    // Compares this document's text with the other's: the listing (when
    // print) and the result line go to the output, the result to the status
    // bar and `result`; both become each other's compareDoc and their lines
    // carry the difference marks.
    void compareWith(CZnDoc *other, bool print, QString *result = nullptr);
    bool isConsole = false;
    // Set around text the program writes and then marks unmodified again
    // (the output document's lines): the edits tell no modified change, so
    // the frame title is not redone twice per line.
    bool quietModified = false;
    quint32 documentMagic = kDocumentMagic;
    bool isTemporary = false;
    bool outlineFullRebuild = false;
    QString previousPath;

Q_SIGNALS:
    void titleChanged();
    void modifiedChanged(bool modified);
    // The engine's write protection may have changed.
    void readOnlyChanged();
    void updateAllViews();
    // The path gave the document another file type; views apply it.
    void typeSettingsChanged();
    // The engine was replaced by a reload; views take the new one.
    void engineReplaced(CEditEngine *engine);
    void closeRequested();
    // The first text view's caret goes to the line (from 1).
    void gotoLineRequested(int line);

private:
    void buildCommandMap();
    void connectEngine();
    void onTextChange(const STextChange &change);
    void chooseTypeFor(CEditEngine &engine, const QString &path);
    bool loadInto(CEditEngine &engine, const QString &path, int code);
    void afterLoad(const QString &path);
    // Reads the file into a fresh engine and swaps it in on success.
    bool reloadInto(int code);
    SSaveDialogResult runSaveDialog(const QString &proposed, const QString &defExt, bool overwritePrompt) const;
    // Puts a fresh engine in place of the current one; `prepare` runs once
    // the new engine is connected, before the views are told.
    void installEngine(std::unique_ptr<CEditEngine> fresh, const std::function<void()> &prepare);
    void endComparison();
    bool saveEngineTo(const QString &path);
    void countCommandsInProfile();
    int openCodeFor(const QString &path);

    quint64 m_id = 0;
    std::unique_ptr<CEditEngine> m_engine;
    QString m_title;
    QString m_path;
    QString m_savedPathForTags;  // the file the last save wrote
    bool m_modified = false;
    bool m_shownModified = false;  // what modifiedChanged last told
    bool m_typeChosen = false;
    bool m_convertNewlines = false;
    std::vector<IDocTextView *> textViews() const;

    std::vector<QPointer<QObject>> m_views;
    SWordContext m_wordBefore, m_wordAfter;
    // Where the words above were noted for the caret; none after a change
    // of the text (the caret is told at every key, mostly where it was).
    STextPos m_wordsNotedAt{-1, -1};
    STextPos m_wordAfterEnd{0, 0};
};
