#pragma once
// The application as the secondary views see it (views/ui/viewshost.h).

class CZnApp;

// Installs the directory, binary and HTML views' environments and links over
// the application's host.
void installSecondaryViewsHost(CZnApp *app);
