#pragma once
// The pieces of the engine's outline pass (CEditEngine::buildOutline): the
// table of C functions an outline parser library reads and adds through,
// the call of a library's doParse over a reader on the engine, and the
// items of the heading lines.

#include "engine/outlineitem.h"
#include "outline/outlineparserapi.h"

class CEditEngine;
class CTypeSettings;

const ZnOutlineCalls &outlineParserCalls();
// Opens a reader on the engine in C mode, calls the library's doParse entry
// with the item list, the reader and the call table, and closes the reader.
void runOutlineParserLibrary(void *doParse, SOutlineItemList &items, CEditEngine &engine);
// One heading item for each line that a heading rule of the type matches:
// the rule's level and image, the heading text as the title.
void appendHeadingItems(SOutlineItemList &items, const CEditEngine &engine, const CTypeSettings &ts);
