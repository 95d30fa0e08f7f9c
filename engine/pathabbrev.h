#pragma once
// Paths and window titles shortened to a display width in units.

#include <QString>

void abbreviateTitle(QString &title, int maximum, bool keepModifiedMark);
// Keeps the root and the last components with "/..." (useSlash) or "\..."
// between them; only the name when even that does not fit (or empty unless
// keepName when the name alone is too long).
void abbreviatePath(QString &path, int maximum, bool keepName, bool useSlash);
// The form with a flag that is not used (as some callers pass it).
inline void abbreviatePath(QString &path, int maximum, bool keepName, bool /*unused*/, bool useSlash)
{
    abbreviatePath(path, maximum, keepName, useSlash);
}
// In-place form: the root keeps its first component ("/home"); when root,
// marker and name do not fit, the text is left unchanged (result false).
bool abbreviatePathBuffer(QString &buffer, int maximum, bool keepName, bool useSlash);
