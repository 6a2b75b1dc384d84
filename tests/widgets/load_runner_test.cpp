/*
 * Checks which load outcomes get through a LoadRunner to the view that owns it. Each table case
 * starts its loads on a fresh View, then plays steps that answer, fail, drop or delete, and
 * compares the log the view's callbacks wrote with the expected lines. The test holds the promises
 * behind the loads, so it alone decides when and in what order they end. The event loop has to be
 * pumped after every step, because outcomes travel through waiting coroutines.
 */
#include "platform/spawn.h"
#include "widgets/load_runner.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace load_runner_test {

using namespace orv;

namespace {

// If the future holds an exception, co_await rethrows it here, so the task fails with it and the
// runner can hand it to the failure callback.
QCoro::Task<QString> awaitFuture(QFuture<QString> future)
{
    co_return co_await future;
}

void settle()
{
    // There is no single signal to wait for, and handling one event can post another, so several
    // passes are made.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A view that loads through a runner and writes down what reached it.
class View final : public QObject
{
public:
    explicit View(QStringList *log)
        : m_log(log)
    {}

    void load(QFuture<QString> answer)
    {
        spawn(m_runner.run([answer] { return awaitFuture(answer); },
                           [this](QString value) { m_log->append(QStringLiteral("data ") + value); },
                           [this](const std::exception_ptr &failure) {
                               // An exception_ptr can't be read directly; rethrowing it is the way
                               // to reach the message.
                               try {
                                   std::rethrow_exception(failure);
                               } catch (const std::exception &e) {
                                   m_log->append(QStringLiteral("error ") + QString::fromUtf8(e.what()));
                               }
                           }),
              "test load");
    }

    LoadRunner &runner() { return m_runner; }

private:
    // Owned by the test and outlives the view, so it can still be read after DeleteView.
    QStringList *m_log;
    LoadRunner m_runner{this};
};

struct Step
{
    enum Kind { Answer, Fail, Drop, DeleteView } kind;
    // Drop and DeleteView act on the whole view and ignore this index.
    int load = 0; // which load answers or fails
};

struct Case
{
    const char *name;
    int loads;
    std::vector<Step> steps;
    QStringList applied;
    bool loadingAfter;
};

} // namespace

// Only the newest load's outcome reaches the view, and nothing reaches a view that is gone.
TEST(LoadRunner, OnlyTheNewestLoadReachesALivingView)
{
    const std::vector<Case> cases = {
        {"one answer", 1, {{Step::Answer, 0}}, {"data 0"}, false},
        {"older answer after newer is dropped", 2, {{Step::Answer, 1}, {Step::Answer, 0}}, {"data 1"}, false},
        {"older answer before newer is dropped too", 2, {{Step::Answer, 0}}, {}, true},
        {"failure of the newest is reported", 2, {{Step::Fail, 0}, {Step::Fail, 1}}, {"error 1"}, false},
        {"a dropped load's answer is ignored", 1, {{Step::Drop, 0}, {Step::Answer, 0}}, {}, false},
        {"the view is gone before the answer", 1, {{Step::DeleteView, 0}, {Step::Answer, 0}}, {}, false},
        {"the view is gone before a failure", 2, {{Step::DeleteView, 0}, {Step::Fail, 1}}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        auto view = std::make_unique<View>(&log);
        std::vector<std::shared_ptr<QPromise<QString>>> answers;
        for (int i = 0; i < c.loads; ++i) {
            auto p = std::make_shared<QPromise<QString>>();
            p->start();
            answers.push_back(p);
            view->load(p->future());
        }
        settle();
        EXPECT_TRUE(view->runner().isLoading());
        // The generation counts the loads started, so two loads give 2 even though neither has
        // answered.
        EXPECT_EQ(view->runner().generation(), quint64(c.loads));
        for (const Step &s : c.steps) {
            switch (s.kind) {
            case Step::Answer:
                answers.at(s.load)->addResult(QString::number(s.load));
                answers.at(s.load)->finish();
                break;
            case Step::Fail:
                // The message is the load's index, so a log line "error 1" shows which load was
                // reported.
                answers.at(s.load)->setException(
                    std::make_exception_ptr(std::runtime_error(std::to_string(s.load))));
                answers.at(s.load)->finish();
                break;
            case Step::Drop:
                view->runner().drop();
                break;
            case Step::DeleteView:
                view.reset();
                break;
            }
            settle();
        }
        EXPECT_EQ(log, c.applied);
        // After a DeleteView step there is no runner left to ask.
        if (view) {
            EXPECT_EQ(view->runner().isLoading(), c.loadingAfter);
        }
        // Loads still waiting end after the view is gone, so their coroutines finish before the
        // promises go and reach nobody.
        view.reset();
        for (const auto &p : answers) {
            if (!p->future().isFinished()) {
                p->setException(std::make_exception_ptr(std::runtime_error("test over")));
                p->finish();
            }
        }
        settle();
        EXPECT_EQ(log, c.applied);
    }
}

} // namespace load_runner_test
