/*
 * Decides which server address the client talks to and builds each request URL from it.
 * acceptBaseUrl reduces a configured text to scheme, host and port, and apiBaseUrl applies it
 * first to the environment and then to the built-in default. requestUrl puts a path on that base
 * only after isSafePath has judged it, and has encodeQuery escape the query. Refused input gives
 * an empty optional, not an exception.
 */
#include "api/api_url.h"

#include <QHostAddress>
#include <QLoggingCategory>

#ifndef ORV_API_BASE_URL
#define ORV_API_BASE_URL "https://api.orvanta.uz"
#endif

namespace orv {

namespace {

Q_LOGGING_CATEGORY(lcUrl, "orv.http.url")

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Text that is not an IP address gives a null address, so a host name other than localhost is
    // refused without a lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isPathChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    // "%" passes here; isSafePath checks the two digits after it.
    return QStringView(u"-._~!$&'()*+,;=:@/%").contains(c);
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

std::optional<QUrl> acceptBaseUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        return std::nullopt;
    // Built from the accepted parts, so a trailing "/" is dropped; a missing port is -1 and stays
    // unset.
    QUrl out;
    out.setScheme(scheme);
    out.setHost(url.host());
    out.setPort(url.port());
    return out;
}

QUrl apiBaseUrl()
{
    const QString fromEnv = qEnvironmentVariable("ORV_API_URL");
    if (!fromEnv.isEmpty()) {
        if (auto url = acceptBaseUrl(fromEnv))
            return *url;
        qCWarning(lcUrl)
            << "ORV_API_URL refused (https only, http only on a loopback host); using the default";
    }
    return acceptBaseUrl(QStringLiteral(ORV_API_BASE_URL))
        .value_or(QUrl(QStringLiteral("https://api.orvanta.uz")));
}

QString pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString pathSegment(qint64 id)
{
    return QString::number(id);
}

bool isSafePath(const QString &path)
{
    if (!path.startsWith(u'/') || path.size() < 2)
        return false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isPathChar(path[i]))
            return false;
        // The length test comes first, so a path ending in "%2" is refused before an index past
        // its end is read.
        if (path[i] == u'%' && (i + 2 >= path.size() || !isHex(path[i + 1]) || !isHex(path[i + 2])))
            return false;
    }
    // Both "/a//b" and "/a/" give an empty segment here and are refused.
    const QStringList segments = path.mid(1).split(u'/');
    for (const QString &segment : segments) {
        if (segment.isEmpty())
            return false;
        // A server may decode before it resolves dot segments: judge the decoded form.
        const QString decoded = QUrl::fromPercentEncoding(segment.toLatin1());
        for (const QChar c : decoded)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return false;
        // "%2e%2e%5Cx" decodes to "..\x", splits into ".." and "x", and is refused.
        for (const QString &part : QString(decoded).replace(u'\\', u'/').split(u'/'))
            if (part == QLatin1String(".") || part == QLatin1String(".."))
                return false;
    }
    return true;
}

QByteArray encodeQuery(const QueryMap &query)
{
    QByteArray out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

std::optional<QUrl> requestUrl(const QUrl &base, const QString &path, const std::optional<QueryMap> &query)
{
    if (!isSafePath(path))
        return std::nullopt;
    QUrl url = base;
    // The path is already encoded: a "%2F" from pathSegment must not become "%252F".
    url.setPath(path, QUrl::StrictMode);
    if (query && !query->isEmpty())
        url.setQuery(QString::fromLatin1(encodeQuery(*query)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace orv
