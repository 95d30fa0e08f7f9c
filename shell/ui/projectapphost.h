#pragma once
// The application as the open projects see it (made by the document manager).

#include "views/ui/projectdocs.h"

#include <memory>

std::unique_ptr<IProjectAppHost> makeProjectAppHost();
