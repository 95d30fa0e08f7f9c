#pragma once
// A project document: the files it gathers and the symbol table of
// preprocessor definitions that the text documents of its members use. Only
// the table is kept so far: no document belongs to a project until projects
// can be opened (getDocumentProject answers null).

#include "settings/ppeval.h"

#include <memory>

class CProjectDoc {
public:
    // The project's preprocessor symbols.
    std::unique_ptr<CMapStringToDefInfo> symbolTable = std::make_unique<CSimpleDefineMap>();
};
