#pragma once
// The text view's private messages. Scripts (from their own thread, through
// the script host) and the popups of the view address a view with them; the
// view does the work on the user-interface thread and answers with the
// message's result. The numbers are offsets from the first private message
// number (0x8000); sent to the main frame the same numbers mean other
// things (framemessages.h).
//
// Each message carries two numbers (w and l of SViewParams) and, where it
// says so, a text or the place of a result. Lines and offsets are layout
// positions unless marked logical; lines count from 1, offsets from 0,
// display columns from 1. Texts travel by value; the places of results
// belong to the sender and stay valid for a sent message. A message without
// an answer, or one sent to a view that no longer exists, gives 0.

#include <QString>
#include <QtGlobal>

#include <memory>

class CTypeSettings;

constexpr int kViewMessageBase = 0x8000;

enum class EViewMsg : int {
    // The view's document closes itself.
    CloseDocument = 11,
    // text: each LF becomes the document's newline; inserted at the caret,
    // replacing a selection, as one edit (nothing without a text).
    InsertText = 13,
    // The script key queue's content goes to the vi engine as command keys.
    ViKeys = 14,
    // The selection ends; the caret stays.
    CancelSelection = 16,
    // w: a conversion kind (0-35) applied to the stream selection, or to
    // the whole document without one; result 0.
    ConvertSelection = 17,
    SelectAll = 18,
    // Soft line breaks of the selection or document become real newlines.
    LayoutNewlines = 19,
    Cut = 20,
    Copy = 21,
    Paste = 22,
    // w: a count; the cursor key that many times.
    CursorDown = 24,
    CursorLeft = 25,
    CursorRight = 26,
    CursorUp = 27,
    // w: a layout line; result: its logical line (0 for a spacer or image
    // line, line count + 1 beyond the end).
    LayoutToLogical = 34,
    // w: a logical line; result: its first layout line (0: not found).
    LogicalToLayout = 35,
    // Result: the number of layout lines.
    LineCount = 40,
    CursorLine = 42,
    CursorOffset = 43,
    // w: a layout line; outText receives the line's text without its line
    // end (left alone when the line does not exist).
    LineText = 44,
    // w: a layout line; l: an offset; result: its display column.
    OffsetToColumn = 45,
    // w: a layout line; l: a display column; result: the offset.
    ColumnToOffset = 46,
    // Result 1 with a stream selection.
    IsSelected = 54,
    // outRange (int[4]): a box selection's top line, bottom line, left
    // column, right column, result 2; otherwise the stored selection ends
    // (start line, start offset, end line, end offset), result 1.
    SelectedRange = 55,
    // Result 1 when the view keeps its own layout lines.
    IsLayouted = 56,
    IsBoxSelected = 57,
    // The view's frame becomes active and the view takes the focus.
    Activate = 64,
    // outSettings receives a copy of the view's type settings made here;
    // result 1, 0 without an engine.
    TypeSettings = 83,
    BeginUndo = 86,
    EndUndo = 87,
    // w: a layout line (clamped to the line count), l: an offset (clamped
    // to the line's length); the caret goes there, the selection and the
    // scroll position stay.
    SetCursor = 89,
    // The document updates all its views (posted).
    UpdateAll = 91,
    // outText receives the selected text (stream or box).
    SelectedText = 95,
    // w: a command id (notification code in the high word); the view's
    // command routing runs it as a menu command.
    Command = 103,
    // w: a character typed into the completion popup.
    PopupChar = 108,
    // Posted by the member lookup: the member-access warning shows.
    MemberWarning = 113,
};

constexpr int viewMessageNumber(EViewMsg m)
{
    return kViewMessageBase + int(m);
}

// The parameters of one view message.
struct SViewParams {
    qint64 w = 0, l = 0;
    QString text;                                           // InsertText
    QString *outText = nullptr;                             // LineText, SelectedText
    int *outRange = nullptr;                                // SelectedRange: int[4]
    std::unique_ptr<CTypeSettings> *outSettings = nullptr;  // TypeSettings

    static SViewParams numbers(qint64 w, qint64 l = 0)
    {
        SViewParams p;
        p.w = w;
        p.l = l;
        return p;
    }
    static SViewParams withText(const QString &text)
    {
        SViewParams p;
        p.text = text;
        return p;
    }
    // The text result (of line w).
    static SViewParams intoText(QString *out, qint64 w = 0)
    {
        SViewParams p;
        p.w = w;
        p.outText = out;
        return p;
    }
    static SViewParams intoRange(int *range)
    {
        SViewParams p;
        p.outRange = range;
        return p;
    }
    static SViewParams intoSettings(std::unique_ptr<CTypeSettings> *out)
    {
        SViewParams p;
        p.outSettings = out;
        return p;
    }
};
