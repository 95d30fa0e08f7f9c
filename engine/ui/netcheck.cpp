/*
 * Judges the server by how the response body starts, not by the HTTP status, so an error page
 * opening with the doctype counts as reachable too. After the scheme check and the gate, a GET
 * runs in a local event loop while readSome gathers the first line.
 */
#include "engine/ui/netcheck.h"

#include "engine/effectgate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

bool isServerReachable(const QString &address)
{
    if (!QCoreApplication::instance())
        return false;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    if (!effectAllowed(EEffect::Network, address))
        return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(5000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    QByteArray line;
    bool haveLine = false;
    QEventLoop loop;
    auto readSome = [&] {
        // The line is kept between calls because it may arrive in pieces: "<!DOC" and then "TYPE
        // html>" add up to one line. Carriage returns are dropped.
        while (!haveLine && reply->bytesAvailable() > 0) {
            char c;
            if (!reply->getChar(&c))
                break;
            if (c == '\n')
                haveLine = true;
            else if (c != '\r')
                line += c;
        }
        // Ten bytes settle the comparison, and so does a shorter line once its newline is in.
        if (haveLine || line.size() >= 10)
            loop.quit();
    };
    QObject::connect(reply, &QIODevice::readyRead, &loop, readSome);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(15000);  // never hang longer than a stalled transfer would
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Picks up bytes not yet read when the loop ended or was never entered.
    readSome();
    // An error after ten bytes have arrived no longer matters.
    const bool failed = reply->error() != QNetworkReply::NoError && line.size() < 10;
    reply->abort();
    reply->deleteLater();
    if (failed)
        return false;
    // "<!DOCTYPE html>" passes; a bare "<!doctype" line has only 9 bytes and does not.
    return line.left(10).toLower() == QByteArrayLiteral("<!doctype ");
}
