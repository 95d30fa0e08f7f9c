/*
 * Reduces the host setting to a checked origin and runs blocking requests against it. The request
 * methods of CWebExchange test valid(), build the address with urlOf() and call runGet(), which
 * turns a local event loop until the reply ends or the callback stops it. They differ mainly in
 * that callback, which collects the body, passes it on or looks at its start. runGet() leaves body
 * and received unset, so the methods fill them in afterwards.
 */
#include "online/webexchange.h"

#include "engine/effectgate.h"
#include "engine/profile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

QString webServiceHostSetting()
{
    return getProfileString(QStringLiteral("Settings"), QStringLiteral("webServiceHost"));
}

// Writes base only on success; after a failure it keeps its old value and error, if given, holds
// the reason.
bool parseWebServiceBase(const QString &text, QUrl &base, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fail(QStringLiteral("サーバが設定されていません。"));
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return fail(QStringLiteral("サーバの URL が正しくありません。"));
    if (!url.userInfo().isEmpty())
        return fail(QStringLiteral("サーバの URL にユーザー情報は指定できません。"));
    // A lone "/" as the path is accepted and then dropped by the rebuild below.
    if ((!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return fail(QStringLiteral("サーバの URL が正しくありません。"));
    // Built from scheme, host and port alone, so nothing else of the text can get into later
    // requests. port() is -1 when none was given, and setting -1 leaves the scheme's default in
    // force.
    QUrl b;
    b.setScheme(scheme);
    b.setHost(url.host());
    b.setPort(url.port());
    base = b;
    return true;
}

bool isTrustedDownloadBase(const QUrl &base)
{
    if (base.scheme() == QLatin1String("https"))
        return true;
    // host() returns an IPv6 address without its brackets, hence the plain "::1".
    const QString host = base.host();
    return base.scheme() == QLatin1String("http")
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
               || host == QLatin1String("localhost"));
}

QUrl CWebExchange::urlOf(const QString &pathAndQuery) const
{
    QUrl url = m_base;
    // The query must be split off because setPath() would encode the "?" as part of the path. For
    // "/zuno/release.txt?build=1" q is 17, which gives the path "/zuno/release.txt" and the query
    // "build=1".
    const qsizetype q = pathAndQuery.indexOf(u'?');
    url.setPath(q < 0 ? pathAndQuery : pathAndQuery.left(q));
    if (q >= 0)
        url.setQuery(pathAndQuery.mid(q + 1));
    return url;
}

namespace {

// Runs one GET (or a POST of a form when postBody is given) until it ends;
// onData sees the body of a 200 reply as it arrives and may stop it.
SWebReply runGet(const QUrl &url, bool standardHeaders, int timeoutMs,
                 const std::function<bool(QNetworkReply *reply)> &onData, const QByteArray *postBody = nullptr)
{
    SWebReply out;
    // Refused before anything is sent: without an application object there is no event loop to
    // wait in, and the gate may forbid network use.
    if (!QCoreApplication::instance() || !url.isValid() || !effectAllowed(EEffect::Network, url.toString())) {
        out.transportError = true;
        return out;
    }
    // A static initialiser runs once per process, so the system's proxy settings are switched on
    // with the first request only.
    static const bool proxies = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return true;
    }();
    Q_UNUSED(proxies);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (standardHeaders)
        request.setRawHeader("Accept", "text/*");
    request.setRawHeader("User-Agent", "zuno");
    // Fixed rather than the library's defaults, so that every request is the
    // same bytes wherever it runs: no compressed replies, Japanese first.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Accept-Language", "ja,*");
    if (postBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = postBody ? manager.post(request, *postBody) : manager.get(request);
    QEventLoop loop;
    bool stopped = false;
    const auto statusOf = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        // Bodies of other statuses are not handed on. The stopped flag also covers data that
        // arrives after the callback has declined but before the loop has ended.
        if (stopped || statusOf() != 200)
            return;
        if (!onData(reply)) {
            stopped = true;
            loop.quit();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply is already finished, its signal will not come again and the loop would never
    // end.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    out.status = statusOf();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        out.contentLength = length.toLongLong();
    // Picks up bytes that were still buffered when the reply finished, unless the callback has
    // already stopped the transfer.
    if (!stopped && out.status == 200 && reply->bytesAvailable() > 0)
        stopped = !onData(reply);
    // Codes below ContentAccessDenied are connection and proxy errors, time-outs among them. An
    // HTTP error such as 404 has a higher code, so it shows in status alone, and a stop by the
    // callback is no error either.
    if (!stopped && reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        out.transportError = true;
        out.errorText = reply->errorString();
    }
    // Ends a transfer that the callback stopped. The reply is deleted here because its handlers
    // refer to local variables of this function.
    reply->abort();
    delete reply;
    return out;
}

}  // namespace

bool CWebExchange::isServerReachable(const QString &testPath)
{
    if (!valid())
        return false;
    QByteArray first;
    // The probe waits 5 seconds at most for a stalled transfer, even with the default timeoutMs of
    // 30000.
    runGet(urlOf(testPath), false, std::min(timeoutMs, 5000), [&](QNetworkReply *reply) {
        first += reply->readAll();
        const qsizetype nl = first.indexOf('\n');
        if (nl >= 0)
            first.truncate(nl);
        // Reading goes on until a line end or 10 bytes, the length of "<!doctype ". A page
        // starting "<!DOCTYPE html>" is thus decided by its first 10 bytes, compared in lower
        // case.
        return nl < 0 && first.size() < 10;
    });
    first.replace("\r", "");
    return first.left(10).toLower() == QByteArrayLiteral("<!doctype ");
}

SWebReply CWebExchange::get(const QString &pathAndQuery, bool standardHeaders)
{
    if (!valid()) {
        SWebReply r;
        r.transportError = true;
        return r;
    }
    QByteArray body;
    SWebReply r = runGet(urlOf(pathAndQuery), standardHeaders, timeoutMs, [&](QNetworkReply *reply) {
        body += reply->readAll();
        // Passing 64 MiB stops the transfer; the bytes read so far are kept and transportError
        // stays false.
        return body.size() <= 64 * 1024 * 1024;
    });
    r.body = body;
    r.received = body.size();
    return r;
}

// The form is sent exactly as given, so the caller must have encoded it already.
SWebReply CWebExchange::postForm(const QString &path, const QByteArray &form, bool standardHeaders)
{
    if (!valid()) {
        SWebReply r;
        r.transportError = true;
        return r;
    }
    QByteArray body;
    SWebReply r = runGet(
        urlOf(path),
        standardHeaders,
        timeoutMs,
        [&](QNetworkReply *reply) {
            body += reply->readAll();
            return body.size() <= 1024 * 1024;
        },
        &form);
    r.body = body;
    r.received = body.size();
    return r;
}

SWebReply CWebExchange::download(const QString &pathAndQuery, const std::function<bool(const QByteArray &)> &sink)
{
    if (!valid()) {
        SWebReply r;
        r.transportError = true;
        return r;
    }
    qint64 received = 0;
    SWebReply r = runGet(urlOf(pathAndQuery), false, timeoutMs, [&](QNetworkReply *reply) {
        const QByteArray chunk = reply->readAll();
        // Counted before the sink sees the chunk, so received includes a chunk that the sink
        // refuses.
        received += chunk.size();
        // An empty read is not passed to the sink and does not end the transfer.
        return chunk.isEmpty() || sink(chunk);
    });
    r.received = received;
    return r;
}
