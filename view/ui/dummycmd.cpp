// A dummy command of the text view (shows what adding one takes).
#include "frame/cmdregistry.h"
#include "settings/cmdids.h"
#include "view/ui/znview.h"

static void runDummy(CZnView *view)
{
    if (IZnViewAppHost *app = CZnView::appHost())
        app->showStatus(QStringLiteral("ダミー"));
    view->redraw();
}

const CCommandRegistration kDummyCommand(ECmdScope::TextView, 90, "dummy", ID_OPEN_IN_DEVSTUDIO, &runDummy);
