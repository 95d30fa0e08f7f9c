#pragma once
// The text engine suite: line counts and texts after edits, random line
// edits, the inline-image cache and the preprocessor-block commands. No
// command runs it; a developer (and the project's tests) call it directly.

#include <utility>
#include <vector>

bool editEngineTest();

// The (line, operation) pairs drawn by the random-edit group of the last
// run, in order.
const std::vector<std::pair<int, int>> &editEngineRandomDraws();
