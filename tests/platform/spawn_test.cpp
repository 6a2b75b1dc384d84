#include "platform/spawn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace spawn_test {

using namespace orv;

using namespace std::chrono_literals;

namespace {

QCoro::Task<> throwAfterWait(bool *reached)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
    *reached = true;
    throw std::runtime_error("lost answer");
}

QCoro::Task<int> valueAfterWait(int *out)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
    *out = 42;
    co_return 42;
}

// Runs the event loop until the flag is set, for at most a second.
template<typename Pred>
void pumpUntil(Pred done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

TEST(Spawn, ContainsAnExceptionThrownAfterASuspension)
{
    bool reached = false;
    orv::spawn(throwAfterWait(&reached), "test work");
    pumpUntil([&] { return reached; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(reached);
}

TEST(Spawn, ContainsAnExceptionThrownBeforeAnySuspension)
{
    orv::spawn([]() -> QCoro::Task<> { throw std::logic_error("at once"); co_return; }());
    SUCCEED();
}

TEST(Spawn, RunsAValueTaskToItsEnd)
{
    int out = 0;
    orv::spawn(valueAfterWait(&out));
    pumpUntil([&] { return out != 0; });
    EXPECT_EQ(out, 42);
}

} // namespace spawn_test
