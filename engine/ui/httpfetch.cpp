/*
 * Checks the address, the application object and the gate, then downloads with a GET while a local
 * event loop keeps the call synchronous. The size check and the timer only set a flag, abort the
 * reply and leave the loop; the result is worked out afterwards from those flags, the reply's
 * error and the HTTP status. A body is handed back only for status 200 and within the size limit.
 */
#include "engine/ui/httpfetch.h"

#include "engine/effectgate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

IHttpFetcher::SResult CNetworkHttpFetcher::fetch(const QString &address, int timeoutMs, qint64 maxBytes)
{
    SResult r;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        r.error = QStringLiteral("アドレスが正しくありません: %1").arg(address);
        return r;
    }
    if (!QCoreApplication::instance()) {
        r.error = QStringLiteral("ネットワークからの読み込みは使えません。");
        return r;
    }
    if (!effectAllowed(EEffect::Network, address)) {
        r.error = QStringLiteral("ネットワークへのアクセスは許可されていません: %1").arg(address);
        return r;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    bool tooLarge = false;
    bool timedOut = false;
    auto checkSize = [&] {
        // A missing Content-Length reads as 0 and passes, so the waiting bytes are measured too.
        // Nothing is read before the end, which makes bytesAvailable() the whole body so far.
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (declared > maxBytes || reply->bytesAvailable() > maxBytes) {
            tooLarge = true;
            reply->abort();
            loop.quit();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, checkSize);
    QObject::connect(reply, &QIODevice::readyRead, &loop, checkSize);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer time-out covers a stalled transfer; this covers the whole.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    guard.start(timeoutMs);
    // A reply that has already finished will not emit finished again, and the loop would then sit
    // until the guard fires.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the time-out branch because abort() leaves OperationCanceledError on the
    // reply, which would otherwise be reported as a missing answer.
    if (tooLarge) {
        // The shift turns bytes into whole megabytes, rounding down: 10485760 is shown as 10.
        r.error =
            QStringLiteral("ファイルが大きすぎるため読み込めません (上限 %1 MB): %2").arg(maxBytes >> 20).arg(address);
    } else if (timedOut || reply->error() == QNetworkReply::OperationCanceledError
               || reply->error() == QNetworkReply::TimeoutError) {
        r.error = QStringLiteral("時間内に応答がありませんでした: %1").arg(address);
        r.status = 0;
    } else if (reply->error() != QNetworkReply::NoError && r.status == 0) {
        r.error = QStringLiteral("読み込めませんでした: %1 (%2)").arg(address, reply->errorString());
    } else if (r.status == 200) {
        r.body = reply->readAll();
        if (r.body.size() > maxBytes) {
            r.body.clear();
            r.error = QStringLiteral("ファイルが大きすぎるため読み込めません (上限 %1 MB): %2")
                          .arg(maxBytes >> 20)
                          .arg(address);
        } else {
            r.ok = true;
        }
    }
    // The headers may already have brought a 200; clearing it keeps an oversized answer from
    // carrying a success status.
    if (tooLarge)
        r.status = 0;
    reply->abort();
    reply->deleteLater();
    return r;
}

void installNetworkHttpFetcher()
{
    // Static, so that the pointer handed over stays valid after this function returns.
    static CNetworkHttpFetcher fetcher;
    setHttpFetcher(&fetcher);
}
