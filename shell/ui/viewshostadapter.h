#pragma once
// The application as the secondary views see it (views/ui/viewshost.h).

struct SViewsHost;

// Installs the directory, binary and HTML views' environments and links over
// the application's host.
void installSecondaryViewsHost();
// The host installed last (made for the running application when none was).
const SViewsHost &secondaryViewsHost();
