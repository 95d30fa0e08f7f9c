#pragma once
// The network side of loading a document from an http or https address.

#include "engine/fileload.h"

// Fetches with QNetworkAccessManager on the calling thread (a local event
// loop runs until the answer is complete): safe redirects only, a time-out
// for the whole transfer, and a cap on the body size. Needs an application
// object; without one every fetch fails.
class CNetworkHttpFetcher : public IHttpFetcher {
public:
    SResult fetch(const QString &url, int timeoutMs, qint64 maxBytes) override;
};

// Installs one CNetworkHttpFetcher as the engine's fetcher (for the
// application's start-up).
void installNetworkHttpFetcher();
