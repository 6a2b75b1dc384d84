#pragma once

#include "api/http/http_orv_api.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

class QEventLoop;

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

// A task without a value as one that gives true, for callers that want a value to compare.
inline QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

namespace detail {

// The continuation handed to a task's awaiter: a coroutine that only notes that the task resumed it,
// while wait() runs a nested event loop until then. Waiting this way needs no coroutine of its own
// per result type: the helper coroutines per type that QCoro's waitFor makes (and the one that
// carried a thrown exception past it, which QCoro 0.8's waitFor loses) were a third of the compile of
// the HTTP tests.
class Resumption
{
public:
    Resumption();
    ~Resumption();
    Resumption(const Resumption &) = delete;
    Resumption &operator=(const Resumption &) = delete;
    std::coroutine_handle<> handle() const;
    void wait();

private:
    struct Frame;
    static Frame noteResumed(Resumption &self);

    std::coroutine_handle<> m_handle;
    QEventLoop *m_loop = nullptr;
    bool m_resumed = false;
};

} // namespace detail

// Runs the task to its end in a nested event loop; its value, or its exception rethrown.
template<class T> T awaitTask(QCoro::Task<T> task)
{
    // The same steps as `co_await task` in a coroutine; the task stays alive until its value is read.
    auto awaiter = task.operator co_await();
    if (!awaiter.await_ready()) {
        detail::Resumption resumed;
        awaiter.await_suspend(resumed.handle());
        resumed.wait();
    }
    return awaiter.await_resume();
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
