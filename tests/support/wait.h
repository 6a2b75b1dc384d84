#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <functional>

namespace orv::test {

// Runs the event loop until `condition` holds or `ms` pass; whether it holds. Tests wait on what they
// need to see, never for a fixed time.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

// Lets the work already posted run out without waiting for any time to pass: layout requests, queued
// calls and the deletions a running event loop would do.
inline void settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Spins the event loop many times without deleting what was deferred (as a busy application would
// between two of its own steps).
inline void drain(int rounds = 100)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orv::test
