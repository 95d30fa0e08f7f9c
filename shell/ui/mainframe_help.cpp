// The help file beside the program, shown by the desktop's viewer.
#include "shell/ui/mainframe.h"

#include "shell/appstate.h"
#include "engine/ui/desktopopen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool CMainFrame::showHelpTopic(const QString &topic, bool contents)
{
    Q_UNUSED(contents);
    CAppState *app = appState();
    QString dir = app ? app->programDir() : QCoreApplication::applicationDirPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString path = dir + QStringLiteral("zunoHelp.chm");
    if (!QFileInfo(path).isFile()) {
        setStatusText(QStringLiteral("%1 が見つかりません。").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The desktop's viewer opens the file itself; a topic inside it cannot
    // be addressed that way and is left to the viewer's contents.
    Q_UNUSED(topic);
    return openWithDesktop(QUrl::fromLocalFile(path)) != EDesktopOpen::Failed;
}
