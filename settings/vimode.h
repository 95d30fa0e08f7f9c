#pragma once
// Modes of the key interpreter (the vi engine). The mode picks the key table
// a key goes through, the caret's shape in a text window and what the status
// bar's command line does; the vi engine, the views, the key maps and the
// shell all speak of it through this one type.

enum class EViMode : int {
    Insert = 0,
    Command = 1,  // vi command mode
    Overwrite = 2,
    CommandLine = 3,  // the ':' / '/' / '?' line in the status bar
};
