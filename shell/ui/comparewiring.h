#pragma once
// The application and the text panes as the comparison and the generation
// backups see them (compare/ui/comparehost.h).

class CCommandMap;

// Installs the application's part of the comparison and binds the
// generation-backup history command on the application's map.
void installComparisonHost(CCommandMap &appMap);
