#pragma once
// The tag jumps a text view starts: F9 and the double click from the
// cursor's line, the tags jump of the selection or the word at the caret,
// the jump to a chosen tags line. Where the jumps go (documents opened, the
// jump-back records, the tags files) is the application's: ITagJumps.

#include "search/tags.h"

#include <QString>

#include <functional>
#include <vector>

class CZnView;
class QObject;
class QWidget;
struct SLayoutPos;

class ITagJumps {
public:
    // The tag jump from a line under the cursor (lineAt gives layout lines).
    virtual bool tagJumpAtCursor(QObject *source, int layoutLine,
                                 const std::function<bool(int n, QString &text)> &lineAt) = 0;
    // The view's position recorded for the jump back.
    virtual void pushJumpPosition(QObject *view, int layoutLine, int column) = 0;
    virtual void pushJumpPosition(QWidget *view, const SLayoutPos &pos) = 0;
    // Jumps to the definition of name in scope (matches: found already; the
    // view's position is kept for the way back).
    virtual bool jumpToTag(const QString &name, const QString &scope, const std::vector<STagMatch> *matches,
                           QObject *view, bool classesOnly) = 0;
    // Follows a "name TAB file TAB address" line.
    virtual bool jumpToTagLine(const QString &line) = 0;

protected:
    ~ITagJumps() = default;
};

// The tag jump from the cursor of a text view; the view's position is
// recorded for the way back when something was opened.
bool tagJumpFromView(CZnView *view, ITagJumps &jumps);
// The tags jump of the stream selection (cancelled) or of the word at the
// caret; in a "CPP" document the name after "->" or "." is looked up in its
// object's class, else among the declarations visible at the caret's line
// (allTypes skips that analysis).
bool tagsJumpAtCaret(CZnView *view, bool declOnly, bool allTypes, ITagJumps &jumps);
// The jump to a chosen tags line ("name TAB file TAB address") from a view,
// whose position is kept for the jump back.
bool jumpToTagLineFromView(CZnView *view, const QString &line, ITagJumps &jumps);
