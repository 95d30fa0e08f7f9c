#pragma once
// The outline of an engine and the pieces of its pass (buildOutline): the
// table of C functions an outline parser library reads and adds through,
// the call of a library's doParse over a reader on the engine, and the
// items of the heading lines.

#include "engine/engineattachment.h"
#include "engine/outlineitem.h"
#include "outline/outlineparserapi.h"

class CEditEngine;
class CEngineLines;
class CTypeSettings;

// What the outline keeps with an engine: the items of its last outline (in
// line order), whether one was built, and the engine's change serial when
// the outline bar last refreshed it.
struct SEngineOutline : IEngineAttachment {
    SOutlineItemList items;
    bool built = false;
    quint64 serial = ~quint64(0);
    // Index in items of the last item whose line is at or before the line:
    // -1 for an empty list or a line before the first item, the last index
    // for a line after every item.
    int findItemIndex(int line) const;
};

// The engine's outline, made empty on first use.
SEngineOutline &engineOutline(CEditEngine &engine);
// The same for reading; an empty outline when none was made.
const SEngineOutline &engineOutline(const CEditEngine &engine);

// Appends the items of the document: the parser's (the type's parser
// library when one is bound, else the built-in parser of the type's name),
// then one item per line that a heading rule of the type recognises; marks
// the engine's outline built.
void buildOutline(CEditEngine &engine, SOutlineItemList &items, CTypeSettings *ts);

const ZnOutlineCalls &outlineParserCalls();
// Opens a reader on the engine in C mode, calls the library's doParse entry
// with the item list, the reader and the call table, and closes the reader.
void runOutlineParserLibrary(void *doParse, SOutlineItemList &items, CEditEngine &engine);
// One heading item for each line that a heading rule of the type matches:
// the rule's level and image, the heading text as the title.
void appendHeadingItems(SOutlineItemList &items, const CEngineLines &engine, const CTypeSettings &ts);
