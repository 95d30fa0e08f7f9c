#pragma once
// The edits a text window makes on its own, for drops of text and boxes:
// the layer that owns the edit operations implements it, so drops go
// through the same checks (a document that refuses edits changes nothing),
// undo groups and newline rules as typing. Positions are the window's
// layout positions; box columns are 1-based display columns.

#include <QString>
#include <QStringList>

struct SLayoutPos;

class IViewEditOps {
public:
    virtual ~IViewEditOps() = default;
    // The document takes edits now.
    virtual bool isEditable() const = 0;
    virtual void beginUndoGroup() = 0;
    virtual void endUndoGroup() = 0;
    // Deletes a range without copying it anywhere.
    virtual bool deleteRange(const SLayoutPos &from, const SLayoutPos &to) = 0;
    // Inserts at the caret (LF or CR LF line ends become the document's);
    // the caret goes after the text.
    virtual void insertText(const QString &text) = 0;
    // Each text into consecutive lines at a column, the last into
    // nextLine - 1; shorter lines are padded.
    virtual void pasteBoxLines(int nextLine, int column, const QStringList &lines) = 0;
    // Overwrites a box with blanks; the lines keep their length.
    virtual void blankBoxRegion(int firstLine, int leftColumn, int lastLine, int rightColumn) = 0;
};
