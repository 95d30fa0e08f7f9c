/*
 * Asks the gate about starting a program first, and about the network only for a URL that is not a
 * local file.
 */
#include "engine/ui/desktopopen.h"

#include "engine/effectgate.h"

#include <QDesktopServices>

EDesktopOpen openWithDesktop(const QUrl &url)
{
    const QString what = url.toString();
    if (!effectAllowed(EEffect::Program, what) || (!url.isLocalFile() && !effectAllowed(EEffect::Network, what)))
        return EDesktopOpen::Refused;
    return QDesktopServices::openUrl(url) ? EDesktopOpen::Opened : EDesktopOpen::Failed;
}
