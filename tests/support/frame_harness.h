#pragma once

#include "api/http/http_orv_api.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace orv::test {

// The request frame of HttpOrvApi opened up for tests.
class FrameHarness final : public HttpOrvApi
{
public:
    using HttpOrvApi::arr;
    using HttpOrvApi::bytes;
    using HttpOrvApi::data;
    using HttpOrvApi::envelope;
    using HttpOrvApi::headers;
    using HttpOrvApi::HttpOrvApi;
    using HttpOrvApi::obj;
    using HttpOrvApi::page;
    using HttpOrvApi::withFirm;
};

// Waits and time-outs short enough for tests; the ratios of the real ones are kept.
ApiTimings fastTimings();

// One operation part of the client over a frame of the test's own (the composed client is tested
// separately).
template<class Part>
class PartClient final : public Part
{
public:
    explicit PartClient(HttpOrvApi &frame) : m_frame(frame) {}

protected:
    HttpOrvApi &http() override { return m_frame; }

private:
    HttpOrvApi &m_frame;
};

// One operation part over a frame of its own on the given transport; `frame` is the test's handle on
// the session fields and callbacks.
template<class Part>
class OwningPartClient final : public Part
{
public:
    explicit OwningPartClient(std::shared_ptr<Transport> transport)
        : frame(std::move(transport), QUrl(QStringLiteral("https://api.test")), fastTimings())
    {}
    HttpOrvApi frame;

protected:
    HttpOrvApi &http() override { return frame; }
};

// An error answer's body: {"error": {"code": code}}.
inline Json errorBody(const char *code)
{
    Json body = Json::object();
    body["error"] = Json::object();
    body["error"]["code"] = code;
    return body;
}


// Counts every session callback of a client.
struct CallbackLog
{
    int unauthorized = 0;
    int unlockRequired = 0;
    int updateRequired = 0;
    int forbidden = 0;
    int accountBlocked = 0;
    std::vector<bool> online;

    void bind(HttpOrvApi &api);
    // "unauthorized,forbidden": the callbacks fired, in a fixed order, each once per call.
    QString fired() const;
};

// QCoro 0.8's waitFor never returns when the task throws (the exception is lost in its helper
// coroutine): tests wait through these, which carry the exception out.
template<class T> QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settle(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        T value = co_await std::move(task);
        co_return std::make_pair(std::optional<T>(std::move(value)), std::exception_ptr());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::make_pair(std::optional<T>(), failure);
}

// A task without a value as one that gives true, so awaitTask and errorOf can wait for it.
inline QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// Runs the task to its end in a nested event loop; its value, or its exception rethrown.
template<class T> T awaitTask(QCoro::Task<T> task)
{
    auto [value, failure] = QCoro::waitFor(settle(std::move(task)));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

// Runs a task to its end and gives the ApiError it threw, or none when it succeeded.
template<class T> std::optional<ApiError> errorOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace orv::test
