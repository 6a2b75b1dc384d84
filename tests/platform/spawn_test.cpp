/*
 * Checks that orv::spawn runs a coroutine nobody awaits, and turns an exception from it into one
 * logged warning. The coroutines wait on a short timer or throw at once, the event loop is pumped
 * by hand until they report through a pointer, and a message handler collects what was logged. The
 * collector must exist before spawn is called, or the warning goes to the earlier handler.
 */
#include "platform/spawn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCoro/QCoroTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtGlobal>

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
    // Suspends here, so the throw below happens when the event loop resumes the coroutine, after
    // spawn has returned to the test.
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
    // The time limit makes a lost wake-up fail the test instead of hanging it. Callers check the
    // flag themselves afterwards, as a timeout is not reported.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// Collects the warnings of the spawn helper's log category while it lives; other messages go on to the
// handler that was installed before.
class SpawnLog
{
public:
    // Only one may live at a time: a second would store handle as its own previous handler, and
    // forwarding would then recurse without end.
    SpawnLog() { s_previous = qInstallMessageHandler(&SpawnLog::handle); }
    ~SpawnLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    SpawnLog(const SpawnLog &) = delete;
    SpawnLog &operator=(const SpawnLog &) = delete;

    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && context.category && QString::fromLatin1(context.category) == u"orv.spawn") {
            s_lines.append(message);
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    // Static because a Qt message handler is a plain function without a pointer to an object.
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

} // namespace

TEST(Spawn, ContainsAndLogsAnExceptionThrownAfterASuspension)
{
    SpawnLog log;
    bool reached = false;
    orv::spawn(throwAfterWait(&reached), "test work");
    pumpUntil([&] { return reached; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(reached);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("test work failed: lost answer")});
}

// Reaching the next statement is the containment: an exception that escaped would end the program.
TEST(Spawn, ContainsAndLogsAnExceptionThrownBeforeAnySuspension)
{
    // A QCoro task starts running when it is called, so the exception is already stored in the
    // task that spawn receives, and the log can be read without pumping. The unreachable co_return
    // is what makes each lambda a coroutine.
    struct Case
    {
        const char *what;
        QCoro::Task<> (*start)();
        QString logged;
    };
    const Case cases[] = {
        {"first job", []() -> QCoro::Task<> { throw std::logic_error("at once"); co_return; },
         QStringLiteral("first job failed: at once")},
        {"second job", []() -> QCoro::Task<> { throw 7; co_return; },
         QStringLiteral("second job failed with an unknown exception")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SpawnLog log;
        orv::spawn(c.start(), c.what);
        EXPECT_EQ(log.lines(), QStringList{c.logged});
    }
}

TEST(Spawn, RunsAValueTaskToItsEndAndLogsNothing)
{
    SpawnLog log;
    int out = 0;
    orv::spawn(valueAfterWait(&out));
    pumpUntil([&] { return out != 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(out, 42);
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace spawn_test
