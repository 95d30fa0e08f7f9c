#include "shell/ui/mainframe.h"
#include "frame/ui/telopwnd.h"
#include "shell/ui/znapp.h"

void CZnApp::showTelopWindow()
{
    if (keyTicker)
        return;
    auto *w = new CTelopWnd(m_frame);
    keyTicker = w;
    connect(w, &QObject::destroyed, this, [this] { releaseKeyTicker(); });
    w->show();
}
