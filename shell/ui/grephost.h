#pragma once
// The application as a grep run sees it (compare/ui/greprunner.h): the
// search text and history, the output, the documents and the main window.

#include <memory>

class IGrepRunHost;

std::unique_ptr<IGrepRunHost> makeGrepRunHost();
