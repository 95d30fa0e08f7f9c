// The names the processes of the editor find each other by.
#include "handover/instancenames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString currentUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    QString safe;
    for (QChar c : user)
        if (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.')
            safe += c;
    return safe.isEmpty() ? QString::number(getuid()) : safe;
}

namespace {

bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

QString privateRuntimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(xdg))
        return QDir::cleanPath(xdg);
    // Without one, the folder Qt makes for this user (mode 0700), when it
    // really is ours.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return isPrivateFolder(own) ? QDir::cleanPath(own) : QString();
}

QString instanceServerName(const QString &lockName)
{
    const QString runtime = privateRuntimeFolder();
    return runtime.isEmpty() ? QString() : runtime + u'/' + lockName + u'-' + currentUserName();
}
