// Command ids of files dropped on a window: the dropped file association and the
// file-drop menu after a right-button drop on a text view. No catalogue row names them.
#pragma once

enum : int {
    ID_ASSOCIATE_FILE = 33099,
    ID_INSERT_DROPPED_FILES = 33079,
    ID_DROPPED_OPEN = 33080,
    ID_DROPPED_OPEN_AS_TEXT = 33257,
    ID_DROPPED_OPEN_BINARY = 33693,
    ID_INSERT_DROPPED_NAMES = 33085,
    ID_INSERT_DROPPED_PATHS = 33086,
};
