#pragma once
// The application's documents as its wiring asks for them: the document
// layer that opens them, a document opened or made for a path, a position
// pushed on the jump-back stack, the project mark of a frame's document,
// the documents of a project closed and the type settings applied again.
// The application implements it; appDocuments() hands it out.

class CProjectDoc;
class CTypeSettings;
class CZCommandLineInfo;
class QChar;
class QObject;
class QString;
class QWidget;
struct SCommandLineEnv;
struct SLayoutPos;

// What the document layer offers the application. Without it no document
// opens and start-up goes on.
class IAppDocumentLayer {
public:
    virtual ~IAppDocumentLayer() = default;
    // Opens the documents the command line names; false ends start-up.
    virtual bool openCommandLineDocuments(const CZCommandLineInfo &info, const SCommandLineEnv &env)
    {
        (void)info;
        (void)env;
        return true;
    }
    // Opens a document by path (dropped files); null when nothing was opened.
    virtual QObject *openDocumentFile(const QString &path)
    {
        (void)path;
        return nullptr;
    }
};

class IAppDocuments {
public:
    // The installed document layer (null: none), and the layer or, without
    // one, a layer of the defaults.
    virtual IAppDocumentLayer *installedDocumentLayer() const = 0;
    virtual IAppDocumentLayer &documentLayer() const = 0;
    // A plain open (nothing while the print preview is shown): the path opens
    // at its remembered position, a file held by another instance is handed
    // over without a question; with closeUntitled the untouched untitled
    // documents go. The document, or null.
    virtual QObject *openDocumentByPath(const QString &path, bool closeUntitled) = 0;
    // A new document for a path of the type the hint (an extension) names;
    // a path already open is activated. Null when none could be made.
    virtual QObject *newDocumentForPath(const QString &typeHint, const QString &path) = 0;
    // Pushes a text view's position (a layout position of that view) with
    // its document's path, or its title without the modified mark when it
    // has none; other views are ignored.
    virtual void pushJumpPosition(QWidget *view, const SLayoutPos &pos) = 0;
    // The project that files the frame's document stores the mark for that
    // member (a letter or digit; anything else clears it).
    virtual void markProjectMember(QWidget *childFrame, QChar mark) = 0;
    // Closes, one at a time, every document the project owns.
    virtual void closeDocumentsUnder(const CProjectDoc *project) = 0;
    // Every text document (or those of ts) takes its type settings again;
    // the outline subtree is rebuilt in full when fullOutline.
    virtual void reapplySettingsToDocuments(const CTypeSettings *ts, bool fullOutline) = 0;

protected:
    ~IAppDocuments() = default;
};

// The application's (null before the application is made).
IAppDocuments *appDocuments();
