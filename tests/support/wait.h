#pragma once

#include <QAbstractAnimation>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace orv::test {

// Runs the event loop until `condition` holds or `ms` pass; whether it holds. Tests wait on what they
// need to see, never for a fixed time.
inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

// Runs the event loop until `condition` holds, as far as the program's own events take it, never by
// the clock. While `working` says the program has something under way that an event of its own will
// move on (a request on the network, a timer it set), each turn waits for that next event, however long
// it takes; otherwise a turn runs what is already posted, and `idleTurns` such turns in a row end the
// wait: nothing left could bring the condition about (false). `busyTurns` bounds the turns spent on a
// program that never comes to rest, so it fails the wait instead of hanging the run.
inline bool waitOn(const std::function<bool()> &condition, const std::function<bool()> &working,
                   int idleTurns = 20, int busyTurns = 1000000)
{
    int idle = 0;
    for (int turn = 0; turn < busyTurns; ++turn) {
        if (condition())
            return true;
        if (working && working()) {
            idle = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        } else {
            if (++idle > idleTurns)
                return false;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return condition();
}

// Whether a timer of `owner` or of anything it holds runs: a pause it takes before its next step.
inline bool timerRuns(const QObject *owner)
{
    if (!owner)
        return false;
    for (const QTimer *t : owner->findChildren<QTimer *>())
        if (t->isActive())
            return true;
    return false;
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

// Until none of `owner`'s own timers runs (a typing pause, a delayed step), then settles: what they
// were to start has started. Whether they all ran out in time.
inline bool waitForTimers(const QObject *owner, int ms = 5000)
{
    const bool ended = waitUntil(
        [owner] {
            if (!owner)
                return true;
            for (const QTimer *t : owner->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
                if (t->isActive())
                    return false;
            return true;
        },
        ms);
    settle();
    return ended;
}

// Until no animation of any window runs (a tab's sliding selection, a fade), then settles: a picture
// taken after it shows the resting state. Animations that loop for ever (progress rings) are not
// waited for. Whether they all ended in time.
inline bool waitForAnimations(int ms = 5000)
{
    const bool ended = waitUntil(
        [] {
            for (const QWidget *top : QApplication::topLevelWidgets())
                for (const QAbstractAnimation *a : top->findChildren<QAbstractAnimation *>())
                    if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
                        return false;
            return true;
        },
        ms);
    settle();
    return ended;
}

// The shown top-level dialog of type D, or none.
template<class D> D *visibleDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Waits until a dialog of type D is shown; none when none came within `ms`.
template<class D> D *waitDialog(int ms = 3000)
{
    D *found = nullptr;
    return waitUntil([&] { return (found = visibleDialog<D>()) != nullptr; }, ms) ? found : nullptr;
}

} // namespace orv::test
