#pragma once
// An X server of one test alone (Xvfb), for a started editor that must show
// its real windows and boxes: headless, the offscreen platform answers no
// box and would hide what a box's own event loop does.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

struct SPrivateDisplay {
    QProcess server;
    QString display;  // ":N"; empty when no server could be started
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return false;
        // The server picks a free display and writes its number to stdout.
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"),
                      QStringLiteral("1"),
                      QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"),
                      QStringLiteral("-screen"),
                      QStringLiteral("0"),
                      QStringLiteral("1280x1024x24")});
        if (!server.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !server.canReadLine(); ++i)
            server.waitForReadyRead(100);
        const QString number = QString::fromLatin1(server.readLine()).trimmed();
        if (number.isEmpty())
            return false;
        display = u':' + number;
        return true;
    }
    ~SPrivateDisplay()
    {
        server.terminate();
        if (!server.waitForFinished(3000)) {
            server.kill();
            server.waitForFinished(3000);
        }
    }
};
