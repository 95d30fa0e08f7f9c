#include "exitreport.h"

#include <cstdio>
#include <syslog.h>

void reportAtExit(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    openlog("zuno", LOG_PID, LOG_USER);
    for (const QString &line : lines) {
        // One line each: a reason may hold line ends of its own.
        const QByteArray text = QString(line).replace(u'\n', u' ').toUtf8();
        std::fprintf(stderr, "zuno: %s\n", text.constData());
        syslog(LOG_ERR, "%s", text.constData());
    }
    std::fflush(stderr);
    closelog();
}
