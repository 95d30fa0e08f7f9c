#pragma once
// What the outline bar asks of the open projects (IOutlineProjects) and of
// the application around it (IOutlineBarHost); both have do-nothing defaults.

#include <QChar>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class CEditEngine;
class QWidget;

// The open projects and directory views as the outline bar sees them. The
// defaults stand for none: no frame lists a path, nothing opens, no marks
// are kept.
class IOutlineProjects {
public:
    virtual ~IOutlineProjects() = default;
    // The open project frame that lists a path (null: none), and whether
    // that project shows all its members.
    virtual QWidget *projectFrameOfMember(const QString &path)
    {
        (void)path;
        return nullptr;
    }
    virtual bool projectShowsAll(const QWidget *projectFrame)
    {
        (void)projectFrame;
        return false;
    }
    // A closed file opens (the project frame it lies under, or null).
    virtual void openClosedFile(const QString &path, QWidget *projectFrame)
    {
        (void)path;
        (void)projectFrame;
    }
    // A directory view on a folder; in the background the active child
    // frame stays active.
    virtual void openDirectoryView(const QString &dir, QWidget *projectFrame, bool background)
    {
        (void)dir;
        (void)projectFrame;
        (void)background;
    }
    // The active view, when it is a directory view of the file's folder,
    // selects the file's entry.
    virtual void showInDirectoryView(const QString &path) { (void)path; }
    // Marks given with "m" also go to the project member: of a frame's
    // document, or of a closed file (its path, its project's frame).
    virtual void markFrameMember(QWidget *frame, QChar mark)
    {
        (void)frame;
        (void)mark;
    }
    virtual void markClosedMember(const QString &path, QWidget *projectFrame, QChar mark)
    {
        (void)path;
        (void)projectFrame;
        (void)mark;
    }
    // The member mark of a closed file (null: none).
    virtual QChar closedMemberMark(const QString &path, QWidget *projectFrame)
    {
        (void)path;
        (void)projectFrame;
        return QChar();
    }
};

// What the application provides the outline bar (tests fake it). The
// defaults stand for a bar on its own: no engine, no vi command line, no
// output, no menus.
class IOutlineBarHost {
public:
    virtual ~IOutlineBarHost() = default;
    // The text engine of the document a frame shows (null: none).
    virtual CEditEngine *engineOfFrame(const QWidget *frame)
    {
        (void)frame;
        return nullptr;
    }
    // The vi engine's command line opens with the key ("/", "?" or ":") on
    // behalf of the tree.
    virtual void openCommandLine(char16_t key) { (void)key; }
    // The vi engine's command line holds a line that begins with ":", "/" or
    // "?": keys go there.
    virtual bool commandLineBusy() { return false; }
    virtual void passToCommandLine(char16_t ch) { (void)ch; }
    // Records a key in the command history.
    virtual void recordKey(quint32 code) { (void)code; }
    // A heading range operation on a frame's text, lines [startLine, endLine).
    virtual void headingRangeOp(QWidget *frame, int op, int startLine, int endLine)
    {
        (void)frame;
        (void)op;
        (void)startLine;
        (void)endLine;
    }
    // Runs a command of the main frame (the context menu, "R").
    virtual void runCommand(int id) { (void)id; }
    // Shows the user menu's popup; false when it has no items.
    virtual bool trackUserPopup(int popupIndex, const QPoint &globalPos)
    {
        (void)popupIndex;
        (void)globalPos;
        return false;
    }
    // Writes to the output ("i", "!").
    virtual void writeOutput(const QString &text) { (void)text; }
    // The active-document history, oldest first ("i").
    virtual QStringList documentHistory() { return {}; }
    // The search pattern last chosen here goes to the application's history.
    virtual void searchPatternChosen(const QString &pattern, bool forward)
    {
        (void)pattern;
        (void)forward;
    }
    // A frame's document path (none: the item's own).
    virtual std::optional<QString> pathOfFrame(const QWidget *frame)
    {
        (void)frame;
        return std::nullopt;
    }
};
