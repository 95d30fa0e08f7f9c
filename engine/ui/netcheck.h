#pragma once
// Reachability test of an online service's server.

#include <QString>

// Fetches the address (http or https only; connect and transfer time-out
// 5000 ms) and reads the first line of the response body; true when its
// first 10 bytes are "<!doctype " in any case. False when the address
// cannot be fetched, is of another scheme, or there is no application
// object to run the request on.
bool isServerReachable(const QString &address);
