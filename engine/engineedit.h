#pragma once
// The change side of an engine as editing code uses it: insertion, deletion
// and replacement with undo, undo and redo steps and undo groups, over the
// reading side of CEngineText. CEditEngine derives from it and does the work;
// code that reads a text and changes it only through these takes a
// CEngineEdit.

#include "engine/enginetext.h"

#include <QString>
#include <functional>

class CEngineEdit : public CEngineText {
public:
    CEngineEdit(const CEngineEdit &) = delete;
    CEngineEdit &operator=(const CEngineEdit &) = delete;

    // ---- the change API (undo, marks, single-line signal, modified) ----
    // kind: 0 no typing merge, 1 merge within a line, 2 merge across lines.
    bool insertText(STextPos &pos, const QString &text, int kind = 0, bool unmarked = false);
    bool deleteText(const STextPos &from, const STextPos &to, bool keepCursor = false);
    // kind as for insertText: a replace made by typing over a selection
    // takes the typing that follows into its undo step.
    bool replaceText(const STextPos &from, const STextPos &to, const QString &text, STextPos &newEnd,
                     QString *removed = nullptr, int kind = 0);

    // ---- undo ----
    bool canUndo() const;
    bool canRedo() const;
    // One undo (redo) step. A step of several records may pause between two
    // of them when it has worked for a while (pause: lets the window paint;
    // it must not change the text): the records done so far are first told
    // to the listeners as a change of their own, so that what runs in the
    // pause sees a text its listeners have caught up with. Should the text
    // change in a pause all the same, the step ends there.
    bool undo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    bool redo(STextPos &cursor, STextPos &from, STextPos &to, const std::function<void()> &pause = {});
    void beginUndoGroup();
    void endUndoGroup();

protected:
    CEngineEdit() = default;
    ~CEngineEdit() = default;
};
