#pragma once
// The open project a text document belongs to, as the projects' layer tells
// it (until that layer installs its lookup, no document has one).

#include <functional>

class CProjectDoc;
class CZnDoc;

// The project that owns a document (through the frame of its first view),
// or null.
CProjectDoc *getDocumentProject(const CZnDoc *doc);
// Who answers getDocumentProject (the application: the open project that
// lists the document's file as a member).
void setDocumentProjectLookup(std::function<CProjectDoc *(const CZnDoc *)> lookup);
