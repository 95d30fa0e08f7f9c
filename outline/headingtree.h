#pragma once
// The outline of a document as nodes of the outline bar's tree, decided
// without windows: the flat item list of the engine's outline pass nested
// by level, class and function names split at the "::" in front of their
// argument list into scope nodes, the unchanged-list shortcut of a
// refresh, and the text range of a heading.
//
// Nesting: an item nests under the nearest earlier item with a smaller
// level; equal levels are siblings. After nesting, every item's level is
// its depth in the tree (1 directly below the document's item).
//
// Scope nodes: "A::B::f()" shows f() below a scope node B below a scope
// node A; consecutive items share the scope nodes of equal leading names,
// a class item serves as the scope of the functions named after it, and
// "~global" shows as "global" with the global image. A "::" after the
// first "(" is part of the arguments.

#include "engine/outlineitem.h"

#include <QString>

#include <vector>

// Image pairs of the outline tree (normal image; the selected one is the
// next). The item kinds of the bar follow from them.
namespace OutlineImage {
enum : int {
    Dir = 0,
    File = 2,
    FileModified = 8,
    Project = 10,
    MyComputer = 20,
    Html = 24,
    Global = 26,
    Class = 28,
    Heading1 = 30,
    Heading2 = 32,
    Heading3 = 34,
    ProjectClosed = 36,
    FileClosed = 18,
    DirClosed = 16,
    MyComputerClosed = 22,
    FileUnnamed = 38,
    ProjectModified = 40,
    Count = 42
};
}

// The name of an image pair ("DIR", "FILE", … as the tree dump shows it;
// empty for unnamed pairs).
QString outlineImageName(int image);

// Item kinds by image.
enum EOutlineItemKind : int {
    OutlineKindNone = 0,
    OutlineKindProject = 1,
    OutlineKindOpenDirectory = 2,
    OutlineKindClosedDirectory = 3,
    OutlineKindOpenFile = 4,
    OutlineKindClosed = 5,
    OutlineKindHeading = 6,
    OutlineKindHtml = 7,
    OutlineKindGlobal = 8
};
int outlineKindOfImage(int image);

struct SHeadingNode {
    int parent = -1;  // index of the parent node; -1 the document's item
    QString text;
    int image = OutlineImage::Class;
    int data = 0;  // index of the item in the list; 0 for scope nodes
    bool scope = false;
};

// Same count, and every pair has the same kind, level and text.
bool sameOutlineShape(const SOutlineItemList &stored, const SOutlineItemList &fresh);
// Takes the lines and range lines of fresh over into stored (same shape).
void takeOverOutlineLines(SOutlineItemList &stored, const SOutlineItemList &fresh);

// Nests the items, sorts siblings by level and text when asked, writes each
// item's depth into its level and returns the nodes in insertion order
// (every parent before its children).
std::vector<SHeadingNode> buildHeadingNodes(SOutlineItemList &items, bool sortItems, bool sortNoCase);

// The lines [start, end) of a heading: from its range start (or its line) to
// one past its range end, else to the line of the next item not deeper than
// it, else to lineCount + 1.
void headingLineRange(const SOutlineItemList &items, int index, int lineCount, int &startLine, int &endLine);
