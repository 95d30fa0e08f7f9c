#pragma once
// The text view's private messages. Scripts (from their own thread, through
// the script host) and the popups of the view address a view with them; the
// view does the work on the user-interface thread and answers with the
// message's result. The numbers are offsets from the first private message
// number (0x8000); sent to the main frame the same numbers mean other
// things (framemessages.h).

constexpr int kViewMessageBase = 0x8000;

enum class EViewMsg : int {
    // wParam: a conversion kind (0-35) applied to the stream selection, or
    // to the whole document without one; result 0.
    ConvertSelection = 17,
};

constexpr int viewMessageNumber(EViewMsg m)
{
    return kViewMessageBase + int(m);
}
