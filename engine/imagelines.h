#pragma once
// The image lines of an engine: its cache of inline-image entries
// (engine/imagecache.h), one per image line, sorted by line. The engine
// keeps the cache current after edits while its type shows images.

class CEditEngine;
struct SImageEntry;

// Empties the cache and reads every line into it.
void rebuildImageCache(CEditEngine &engine);
// The entry of a line; null when the line is no image line.
SImageEntry *findImageEntry(CEditEngine &engine, int line);
// Fills the entry of entry.line from its text; false for no image line.
bool parseImageLine(const CEditEngine &engine, SImageEntry &entry);
