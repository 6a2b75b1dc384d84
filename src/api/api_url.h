#pragma once

#include "api/list_query.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace orv {

// The server's base URL: the environment variable ORV_API_URL when it is set and acceptable, else
// the build's default (the CMake cache variable ORV_API_BASE_URL).
QUrl apiBaseUrl();

// A base URL as the client accepts one: https, or http only on a loopback host (local test
// servers); a host; no user info, path, query or fragment. Gives scheme, host and port, or none.
std::optional<QUrl> acceptBaseUrl(const QString &text);

// One path segment with every character except letters, digits and "-._~" percent-encoded: ids
// and codes put into paths go through it, so they cannot add segments, queries or fragments.
QString pathSegment(const QString &text);
QString pathSegment(qint64 id);

// An absolute path that stays on the base URL: "/" followed by non-empty segments of URL path
// characters, none of them (decoded) "." or "..", with well-formed percent escapes.
bool isSafePath(const QString &path);

// "k=v&k=v" with keys and values percent-encoded by the same rule as path segments ("+" becomes
// "%2B", a space "%20"), in the map's order.
QByteArray encodeQuery(const QueryMap &query);

// The base URL with the path and the query; none when the path is not safe.
std::optional<QUrl> requestUrl(const QUrl &base, const QString &path, const std::optional<QueryMap> &query);

} // namespace orv
