/*
 * Shows one telop window at a time and calls releaseKeyTicker when that window is destroyed.
 */
#include "frame/ui/telopwnd.h"
#include "shell/framestatus.h"
#include "shell/ui/znapp.h"

void CZnApp::showTelopWindow()
{
    if (keyTicker)
        return;
    auto *w = new CTelopWnd(frameWindow(mainFrame()));
    keyTicker = w;
    connect(w, &QObject::destroyed, this, [this] { releaseKeyTicker(); });
    w->show();
}
