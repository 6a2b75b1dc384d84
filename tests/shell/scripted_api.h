#pragma once

#include "api/http/http_orv_api.h"
#include "fake_transport.h"
#include "frame_harness.h"

#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>

namespace orv::test {

// The whole API contract, answered from a script: the live client over a fake transport whose handler
// routes "METHOD /path" to a function of the request. Unscripted routes answer 404.
class ScriptedApi
{
public:
    using Route = std::function<FakeReply(const HttpRequest &)>;

    ScriptedApi()
        : transport(std::make_shared<FakeTransport>())
        , api(transport, QUrl(QStringLiteral("https://api.test")), fastTimings())
    {
        transport->handler = [this](const HttpRequest &request) {
            const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.url.path();
            ++m_counts[key];
            const auto it = routes.find(key);
            if (it == routes.end())
                return FakeReply::json(404, errorBody("NOT_FOUND"));
            return it->second(request);
        };
    }

    // {"data": data} with status 200, after `delay`.
    static FakeReply data(const Json &data, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        Json body = Json::object();
        body["data"] = data;
        return FakeReply::json(200, body).after(delay);
    }

    void on(const QString &route, Route handler) { routes[route] = std::move(handler); }
    int count(const QString &route) const
    {
        const auto it = m_counts.find(route);
        return it == m_counts.end() ? 0 : it->second;
    }

    std::shared_ptr<FakeTransport> transport;
    HttpOrvApi api;
    std::map<QString, Route> routes;

private:
    std::map<QString, int> m_counts;
};

} // namespace orv::test
