#pragma once
// The inline-image cache of an engine: one entry per image line, a line that
// begins "{{", names a picture file and closes the name with "}}" (options
// after a "?": w=, h= with an optional "%", s=; text may follow the closing
// pair). Entries are kept sorted by line. The picture itself belongs to the
// view that draws it; the engine keeps the parsed line.

#include <QString>

struct SImageEntry {
    int line = 0;
    int width = 0;   // "w" value, 0 when not given
    int height = 0;  // "h" value, 0 when not given
    bool widthIsPercent = false;
    bool heightIsPercent = false;
    bool sFlag = false;
    QString fileName;  // full path of the picture
};

// Parses one line (its text, newline included or not) into the entry; false
// when the line is no image line. Relative names are resolved against
// `folder` (empty: kept as written).
bool parseImageLineText(const QChar *text, int length, const QString &folder, SImageEntry &entry);
