#pragma once
// The exchange with the web services' host: one request to the base URL
// the user set ("webServiceHost" in the profile's "Settings": scheme, host
// and port, e.g. "https://example.org"), run to completion while the
// window is painted and user input is held.
//
// - Only the base's origin is contacted: https when the base says https,
//   plain http only to an http base; redirects stay within that origin.
// - A base with user information, a path, a query or another scheme is
//   refused (nothing is sent); an empty base is unreachable.
// - Every request ends within the time-out of a stalled transfer.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// The base URL's profile entry and its check.
QString webServiceHostSetting();
bool parseWebServiceBase(const QString &text, QUrl &base, QString *error = nullptr);
// Update archives are taken only over https, or from a loopback http base
// (tests): over plain http their digest proves nothing.
bool isTrustedDownloadBase(const QUrl &base);

struct SWebReply {
    int status = 0;               // HTTP status; 0 when none was received
    bool transportError = false;  // refused, reset, timed out, aborted
    QString errorText;            // the system's text for a transport error
    QByteArray body;              // the body of a 200 reply (not for downloads)
    qint64 contentLength = -1;    // the header's value, -1 when absent
    qint64 received = 0;          // body bytes received
};

class CWebExchange {
public:
    explicit CWebExchange(const QUrl &base) : m_base(base) {}
    const QUrl &base() const { return m_base; }
    bool valid() const { return m_base.isValid() && !m_base.host().isEmpty(); }
    // The full URL of a path with its query ("/zuno/release.txt?build=1").
    QUrl urlOf(const QString &pathAndQuery) const;

    // True when the first line of the page at the test path begins with
    // "<!doctype " (any case).
    bool isServerReachable(const QString &testPath);
    // Every request names the agent "zuno"; the standard headers add
    // "Accept: text/*".
    // GET; the body is read only on status 200.
    SWebReply get(const QString &pathAndQuery, bool standardHeaders = false);
    // POST of a form (application/x-www-form-urlencoded); a 200 reply's
    // body is read (up to 1 MB).
    SWebReply postForm(const QString &path, const QByteArray &form, bool standardHeaders = true);
    // GET that hands the body of a 200 reply to sink chunk by chunk as it
    // arrives; a sink returning false aborts the transfer (transportError
    // stays false then).
    SWebReply download(const QString &pathAndQuery, const std::function<bool(const QByteArray &chunk)> &sink);

    int timeoutMs = 30000;

private:
    QUrl m_base;
};
