#pragma once

#include "frame_harness.h"
#include "scripted_orv_api.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace orv::test {

// The shell's server: the session's scripted API, with the operations it leaves to its transport
// (dashboard, approvals summary, search, phone confirmations, ...) routed by "METHOD /path" to
// functions of the request. Unrouted operations answer 404.
class ShellApi
{
public:
    using Route = std::function<FakeReply(const HttpRequest &)>;

    ShellApi()
    {
        api.transport->handler = [this](const HttpRequest &request) {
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

    ScriptedOrvApi api;
    std::map<QString, Route> routes;

private:
    std::map<QString, int> m_counts;
};

// A signed-in, unlocked session over the scripted server, and the services record screens read.
class UnlockedSession
{
public:
    UnlockedSession()
    {
        services.api = &server.api;
        services.session = &session;
        services.prefs = &prefs;
        services.clock = [] { return QDateTime::currentDateTime(); };
    }

    // Runs start-up, sign-in and the PIN unlock; the capabilities are those `server.api.onCapabilities`
    // gives.
    void unlock()
    {
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(QStringLiteral("ana"), QStringLiteral("secret"))));
        awaitTask(session.unlock(QStringLiteral("123456")));
        ASSERT_EQ(session.stage(), SessionStage::Unlocked);
    }

    // The server's next capabilities, fetched by a refresh as the root view's timer would.
    void refreshCaps(Capabilities caps)
    {
        server.api.onCapabilities = [caps] { return caps; };
        awaitTask(finished(session.refreshCapabilities()));
    }

    ShellApi server;
    MemorySecureStore store;
    SessionController session{server.api, store};
    AppPrefs prefs;
    Services services;
};

} // namespace orv::test
