#pragma once
// The text document: owns its text engine, chooses the engine's file type,
// loads and saves the file through the engine, asks before losing changes
// and offers the document-level commands (save as, reload in a character
// code, copy path or title). Questions, messages and the save dialog go
// through IDocUi (document/docui.h), so that the whole class runs without windows
// in tests.

#include "frame/commandtarget.h"
#include "document/wordedit.h"
#include "view/viewdocument.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class CEditEngine;
class CEngineEdit;
class CEngineLines;
class CEngineText;
struct STextPos;
struct STextChange;
class CTypeSettings;
class IDocTextView;
struct SSaveDialogResult;

// engineReplaced() carries the engine by pointer: its connections need no
// more of the class than that.
Q_DECLARE_OPAQUE_POINTER(CEditEngine *)

class CZnDoc : public QObject, public CCommandMapTarget, public IViewDocument {
    Q_OBJECT
public:
    static constexpr quint32 kDocumentMagic = 0x5A6E446Fu;

    explicit CZnDoc(QObject *parent = nullptr);
    ~CZnDoc() override;

    // The document's id in the registry of open documents.
    quint64 id() const { return m_id; }
    CEditEngine *engine() const { return m_engine.get(); }
    // The engine's lines (null like engine()).
    const CEngineLines *engineLines() const;
    // The engine's reading side (null like engine()).
    const CEngineText *engineText() const;
    // The engine's change side (null like engine()).
    CEngineEdit *engineEdit() const;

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
    // doFileSave with the writing in the background where the document can
    // be saved over its own file without a question: Started returns at
    // once and `saved` is called once the file is on the disk (a failure is
    // reported as a save's is, and `saved` is not called). NotTaken: the
    // caller saves the usual way.
    enum class EStart { NotTaken, Started, Saved, Failed };
    EStart startFileSave(std::function<void()> saved);
    // A save writing in the background ends now (its result is taken).
    void finishBackgroundSave();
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
    bool backgroundSaveRunning() const override;
    // The file read again in the type's code without asking (the file
    // changed on disk); the text is kept when the read fails.
    bool reloadFile() override;
    void refreshReadOnly() override;
    // Edit protection the user chose (properties dialog, the status bar's
    // pane): kept over the file's own attribute until chosen again.
    void setEditProtected(bool on);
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
    // The text views' pictures drawn again at logical lines first … last.
    void invalidateOverviewLines(int first, int last);
    void rebuildCsvBlocks(bool displayWidth);
    // Measures the engine's table blocks again (the type's separator and
    // header) and shows them: the partner's when a comparison starts in a
    // table view.
    void rebuildFolds(bool displayWidth);
    int getCsvBlockCount() const;

    // ---- word-edit recording ----
    // The words around the cursor (a logical position), noted by the text
    // view after every cursor move. The position is kept and its words are
    // read just before the text next changes (or when they are asked for):
    // they are what that change is measured against, from the text as it
    // stood at the move, and a caret moved key after key reads none.
    void noteCursorWords(const STextPos &pos);
    // A change within one line (start, units removed, units inserted): a
    // word edit goes to the program's word-edit history.
    void onTextChanged(const STextPos &start, int removed, int inserted);
    // Off for a document whose text was decrypted: its words are never
    // recorded (the history is kept in the profile).
    bool recordWordEdits = true;
    // The words noted at the last cursor move.
    const SWordContext &wordBeforeCursor() const
    {
        readNotedWords();
        return m_wordBefore;
    }
    const SWordContext &wordAfterCursor() const
    {
        readNotedWords();
        return m_wordAfter;
    }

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
    // The steps of onSaveDocument before the writing (false: refused) and
    // after it.
    bool beforeSave(const QString &path);
    bool afterSave(bool ok, const QString &path);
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
    // Reads the words at a noted position not read yet.
    void readNotedWords() const;
    // The words just read (into the fields below) at the position.
    void noteWordsRead(const STextPos &at) const;
    mutable SWordContext m_wordBefore, m_wordAfter;
    // Where the words above were noted for the caret; none after a change
    // of the text (the caret is told at every key, mostly where it was).
    STextPos m_wordsNotedAt{-1, -1};
    // The words at m_wordsNotedAt are still to be read.
    mutable bool m_wordsUnread = false;
    // Where the words in the fields were read, with the engine's line-change
    // serial and type then: the caret told where an edit just ended finds
    // them read already.
    mutable STextPos m_wordsReadAt{-1, -1};
    mutable quint64 m_wordsReadSerial = 0;
    mutable const CTypeSettings *m_wordsReadType = nullptr;
    mutable STextPos m_wordAfterEnd{0, 0};
};
