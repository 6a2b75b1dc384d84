#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace orv {

// The loads of one view that keeps its own rows (a table with a spinner and an error line beside
// what is already shown, where an AsyncView would put its own states in place of the rows).
//
// It holds the two checks every such screen needs and kept writing by hand: only the newest load's
// answer reaches the view (an older answer arriving after a newer load started is dropped), and no
// answer reaches a view that is gone. The view owns the runner as a member and names itself as its
// owner; the callbacks run only while the owner lives and the load is still the newest, so they may
// use the view freely.
class LoadRunner
{
public:
    explicit LoadRunner(QObject *owner)
        : m_owner(owner)
        , m_state(std::make_shared<State>())
    {}
    LoadRunner(const LoadRunner &) = delete;
    LoadRunner &operator=(const LoadRunner &) = delete;

    // Starts a load and drops whatever load is still running. `request` is called at once and must
    // not capture what may die while it waits (hand it the api pointer and the query by value);
    // `onData` gets the answer, `onFailure` what the request threw. Completes once the answer was
    // applied or dropped, never with an error.
    template<class Request, class OnData, class OnFailure>
    QCoro::Task<> run(Request request, OnData onData, OnFailure onFailure)
    {
        using Value = typename std::invoke_result_t<Request>::value_type;
        const quint64 generation = ++m_state->generation;
        m_state->loading = true;
        // Everything the coroutine needs after a suspension lives in its frame: the runner itself
        // dies with its owner.
        std::shared_ptr<State> state = m_state;
        QPointer<QObject> owner = m_owner;
        std::exception_ptr failure;
        std::optional<Value> value;
        try {
            auto task = request();
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!owner || generation != state->generation)
            co_return;
        state->loading = false;
        if (failure)
            onFailure(failure);
        else
            onData(std::move(*value));
    }

    // Drops the answer of the load that is running, e.g. when the view's query changed and the new
    // load waits for a debounce.
    void drop()
    {
        ++m_state->generation;
        m_state->loading = false;
    }

    bool isLoading() const { return m_state->loading; }
    // Loads started so far (and drops); 0 at creation.
    quint64 generation() const { return m_state->generation; }

private:
    struct State
    {
        quint64 generation = 0;
        bool loading = false;
    };

    QPointer<QObject> m_owner;
    std::shared_ptr<State> m_state;
};

} // namespace orv
