#pragma once

#include <QCoro/QCoroTask>

namespace orv {

// Starts a task that nobody awaits. QCoro keeps the exception of such a task in its promise and drops
// it with the frame, so a failure would vanish without a trace: this is the one way to start work
// without awaiting it, and every exception it lets out is caught and logged here. `what` names the
// work in the log line.
void spawn(QCoro::Task<> task, const char *what = "task");

template<typename T>
void spawn(QCoro::Task<T> task, const char *what = "task")
{
    spawn([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)), what);
}

} // namespace orv
