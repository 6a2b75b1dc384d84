#include "platform/spawn.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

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

void pumpUntil(const bool &flag)
{
    for (int i = 0; i < 200 && !flag; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(Spawn, ContainsAnExceptionThrownAfterASuspension)
{
    bool reached = false;
    orv::spawn(throwAfterWait(&reached), "test work");
    pumpUntil(reached);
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
    bool done = false;
    orv::spawn(valueAfterWait(&out));
    for (int i = 0; i < 200 && out == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    done = out == 42;
    EXPECT_TRUE(done);
}
