#pragma once
// Moving between documents as the wiring asks the application for it: a
// position pushed on the jump-back stack, a document opened or made for a
// path, the project mark of a frame's document. The application implements
// it; appNavigation() hands it out.

class QChar;
class QObject;
class QString;
class QWidget;
struct SLayoutPos;

class IAppNavigation {
public:
    // Pushes a text view's position (a layout position of that view) with
    // its document's path, or its title without the modified mark when it
    // has none; other views are ignored.
    virtual void pushJumpPosition(QWidget *view, const SLayoutPos &pos) = 0;
    // A plain open (nothing while the print preview is shown): the path opens
    // at its remembered position, a file held by another instance is handed
    // over without a question; with closeUntitled the untouched untitled
    // documents go. The document, or null.
    virtual QObject *openDocumentByPath(const QString &path, bool closeUntitled) = 0;
    // A new document for a path of the type the hint (an extension) names;
    // a path already open is activated. Null when none could be made.
    virtual QObject *newDocumentForPath(const QString &typeHint, const QString &path) = 0;
    // The project that files the frame's document stores the mark for that
    // member (a letter or digit; anything else clears it).
    virtual void markProjectMember(QWidget *childFrame, QChar mark) = 0;

protected:
    ~IAppNavigation() = default;
};

// The application's (null before the application is made).
IAppNavigation *appNavigation();
