#include "frame_harness.h"

#include <QEventLoop>
#include <QStringList>

#include <exception>

namespace orv::test {

ApiTimings fastTimings()
{
    using namespace std::chrono_literals;
    ApiTimings t;
    t.defaults = TransportTimeouts{400ms, 400ms, 400ms};
    t.downloadReceive = 2400ms;
    t.faceLong = 1200ms;
    t.inProgressWait = 30ms;
    t.retryStep = 20ms;
    return t;
}

void CallbackLog::bind(HttpOrvApi &api)
{
    api.onUnauthorized = [this] { ++unauthorized; };
    api.onUnlockRequired = [this] { ++unlockRequired; };
    api.onUpdateRequired = [this] { ++updateRequired; };
    api.onForbidden = [this] { ++forbidden; };
    api.onAccountBlocked = [this] { ++accountBlocked; };
    api.onOnline = [this](bool on) { online.push_back(on); };
}

QString CallbackLog::fired() const
{
    QStringList out;
    auto add = [&](int n, const char *name) {
        for (int i = 0; i < n; ++i)
            out << QString::fromLatin1(name);
    };
    add(unauthorized, "unauthorized");
    add(unlockRequired, "unlock");
    add(updateRequired, "update");
    add(forbidden, "forbidden");
    add(accountBlocked, "blocked");
    return out.join(u',');
}

namespace detail {

// Suspended before its first statement until the task resumes it; then it notes that, ends the
// nested loop and stops at its end, where the Resumption destroys it.
struct Resumption::Frame
{
    struct promise_type
    {
        Frame get_return_object() { return Frame{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

Resumption::Frame Resumption::noteResumed(Resumption &self)
{
    self.m_resumed = true;
    if (self.m_loop)
        self.m_loop->quit();
    co_return;
}

Resumption::Resumption()
    : m_handle(noteResumed(*this).handle)
{
}

Resumption::~Resumption()
{
    m_handle.destroy();
}

std::coroutine_handle<> Resumption::handle() const
{
    return m_handle;
}

void Resumption::wait()
{
    QEventLoop loop;
    m_loop = &loop;
    // Only the task's end may stop the wait: the value is read only once the task has one.
    while (!m_resumed)
        loop.exec();
    m_loop = nullptr;
}

} // namespace detail

} // namespace orv::test
