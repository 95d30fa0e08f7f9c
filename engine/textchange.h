#pragma once
// What the change signal of an engine tells (STextChange, ETextChangeReason)
// and one rewrite of a batch of line rewrites (SLineRewrite).

#include "engine/textpos.h"

#include <QtGlobal>

// Why the text changed.
enum class ETextChangeReason : quint8 {
    Edit,    // an edit, a line-range operation, or a line-level change outside them
    Undo,    // one undo step
    Redo,    // one redo step
    Load,    // a file or text was loaded (or the text cleared for one)
    Merge,   // the lines of a background read were merged in
    Reload,  // the whole text was read again from its file
};

// One change of the text, told once per operation by CEditEngine::changeSignal
// after the text, the undo record and the modified flag are all up to date:
// lines firstLine … firstLine + linesRemoved - 1 of the text before became
// lines firstLine … firstLine + linesInserted - 1 of the text after; every
// other line is the same, those after the range moved by lineDelta(). Either
// count may be 0 (whole lines inserted or removed before firstLine). `from`
// … `to` is the changed text in the text after the change (from == to for
// a pure deletion).
struct STextChange {
    int firstLine = 1;
    int linesRemoved = 0;
    int linesInserted = 0;
    STextPos from;
    STextPos to;
    ETextChangeReason reason = ETextChangeReason::Edit;
    // Edits of single lines made as one batch (a substitution over a range,
    // the lines of a :g run): the single-line signal did not tell them.
    bool batch = false;
    int lineDelta() const { return linesInserted - linesRemoved; }
};

// One rewrite of CEditEngine::rewriteLines(): the units from `from` to `to`
// of the line's content become textLength units of the batch's text,
// starting at textBegin.
struct SLineRewrite {
    int line = 0;
    int from = 0;
    int to = 0;
    int textBegin = 0;
    int textLength = 0;
};
