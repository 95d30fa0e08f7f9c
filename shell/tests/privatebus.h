#pragma once
// A dbus-daemon of one test program alone: the automation tests talk to the
// editor over it, in the same process or in a started one.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

struct SPrivateBus {
    QProcess daemon;
    QString address;
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return false;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000))
            return false;
        for (int i = 0; i < 50 && !daemon.canReadLine(); ++i)
            daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~SPrivateBus()
    {
        daemon.kill();
        daemon.waitForFinished(3000);
    }
};
