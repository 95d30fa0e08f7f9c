#pragma once
// The text view's private messages. Scripts (from their own thread, through
// the script host) and the popups of the view address a view with them; the
// view does the work on the user-interface thread and answers with the
// message's result. The numbers are offsets from the first private message
// number (0x8000); sent to the main frame the same numbers mean other
// things (framemessages.h).
//
// Lines and offsets are layout positions unless marked logical; lines count
// from 1, offsets from 0, display columns from 1. Pointers passed in wParam
// or lParam belong to the sender and stay valid for the call. A message
// without an answer, or one sent to a view that no longer exists, gives 0.

constexpr int kViewMessageBase = 0x8000;

enum class EViewMsg : int {
    // The view's document closes itself.
    CloseDocument = 11,
    // wParam: a NUL-terminated UTF-16 text (const char16_t *). Each LF
    // becomes the document's newline; inserted at the caret, replacing a
    // selection, as one edit.
    InsertText = 13,
    // The script key queue's content goes to the vi engine as command keys.
    ViKeys = 14,
    // The selection ends; the caret stays.
    CancelSelection = 16,
    // wParam: a conversion kind (0-35) applied to the stream selection, or
    // to the whole document without one; result 0.
    ConvertSelection = 17,
    SelectAll = 18,
    // Soft line breaks of the selection or document become real newlines.
    LayoutNewlines = 19,
    Cut = 20,
    Copy = 21,
    Paste = 22,
    // wParam: a count; the cursor key that many times.
    CursorDown = 24,
    CursorLeft = 25,
    CursorRight = 26,
    CursorUp = 27,
    // wParam: a layout line; result: its logical line (0 for a spacer or
    // image line, line count + 1 beyond the end).
    LayoutToLogical = 34,
    // wParam: a logical line; result: its first layout line (0: not found).
    LogicalToLayout = 35,
    // Result: the number of layout lines.
    LineCount = 40,
    CursorLine = 42,
    CursorOffset = 43,
    // wParam: a layout line; lParam: a QString * that receives the line's
    // text without its line end (left alone when the line does not exist).
    LineText = 44,
    // wParam: a layout line; lParam: an offset; result: its display column.
    OffsetToColumn = 45,
    // wParam: a layout line; lParam: a display column; result: the offset.
    ColumnToOffset = 46,
    // Result 1 with a stream selection.
    IsSelected = 54,
    // wParam: an int[4]. A box selection: top line, bottom line, left
    // column, right column, result 2; otherwise the stored selection ends
    // (start line, start offset, end line, end offset), result 1.
    SelectedRange = 55,
    // Result 1 when the view keeps its own layout lines.
    IsLayouted = 56,
    IsBoxSelected = 57,
    // The view's frame becomes active and the view takes the focus.
    Activate = 64,
    // wParam: a std::unique_ptr<CTypeSettings> * that receives a copy of the
    // view's type settings made here; result 1, 0 without an engine.
    TypeSettings = 83,
    BeginUndo = 86,
    EndUndo = 87,
    // wParam: a layout line (clamped to the line count), lParam: an offset
    // (clamped to the line's length); the caret goes there, the selection
    // and the scroll position stay.
    SetCursor = 89,
    // The document updates all its views (posted).
    UpdateAll = 91,
    // wParam: a QString * that receives the selected text (stream or box).
    SelectedText = 95,
    // wParam: a command id (notification code in the high word); the
    // view's command routing runs it as a menu command.
    Command = 103,
    // wParam: a character typed into the completion popup.
    PopupChar = 108,
    // Posted by the member lookup: the member-access warning shows.
    MemberWarning = 113,
};

constexpr int viewMessageNumber(EViewMsg m)
{
    return kViewMessageBase + int(m);
}
