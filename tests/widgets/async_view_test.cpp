/*
 * Drives AsyncView through its whole life with loads that the test ends by hand, then checks the
 * boxes, banner and skeleton rows shown around the data. Answers supplies the loader and keeps a
 * promise for each call; ending one with succeed or fail also runs the event loop, so the view has
 * reacted by the time the next check runs. Loads are numbered from 0 in the order they were
 * started, which lets a test answer them out of order.
 */
#include "api/api_error.h"
#include "api/json_rules.h"
#include "fake_clock.h"
#include "l10n/tr.h"
#include "money/money.h"
#include "widgets/async_view.h"
#include "widgets/btn.h"
#include "widgets/coming_soon_state.h"
#include "widgets/empty_state.h"
#include "widgets/error_state.h"
#include "widgets/error_text.h"
#include "widgets/loading_box.h"
#include "widgets/plain_label.h"
#include "widgets/progress_line.h"
#include "widgets/skeleton_rows.h"
#include "widgets/stale_banner.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace async_view_test {

using namespace orv;

namespace {

// Turns the future into the task type the loader must return. The future is taken by value so that
// the coroutine frame holds its own handle while suspended, and a stored exception is rethrown at
// the co_await, which is how fail reaches the view.
QCoro::Task<QString> awaitFuture(QFuture<QString> future)
{
    co_return co_await future;
}

// Hands out one pending answer per load; the test decides when and how each one ends.
class Answers
{
public:
    Answers() = default;
    // Loaders capture a pointer to this object, and a copy would share the promises and try to end
    // them a second time.
    Answers(const Answers &) = delete;
    Answers &operator=(const Answers &) = delete;
    // A load still waiting ends with a failure: a destroyed promise would leave its waiter reading a
    // cancelled future.
    ~Answers()
    {
        for (const auto &p : m_pending) {
            // Loads the test has already answered are left alone; only open ones are ended here.
            if (!p->future().isFinished()) {
                p->setException(std::make_exception_ptr(std::runtime_error("test over")));
                p->finish();
            }
        }
        // Lets the waiting coroutines run to their end while the promises still exist.
        settle();
    }

    AsyncView<QString>::Loader loader()
    {
        // The lambda holds this object by pointer, so the Answers must outlive every view that may
        // still start a load. As a fixture member it does: the views are locals of the test
        // bodies.
        return [this] {
            auto promise = std::make_shared<QPromise<QString>>();
            promise->start();
            // Stored before the task is made, so the index of a promise is the number of its load
            // and calls() already counts it.
            m_pending.push_back(promise);
            return awaitFuture(promise->future());
        };
    }

    int calls() const { return int(m_pending.size()); }

    void succeed(int load, const QString &value)
    {
        // at() throws when the load was never started, so a wrong number fails the test instead of
        // reading past the vector.
        m_pending.at(load)->addResult(value);
        m_pending.at(load)->finish();
        // The waiting coroutine is resumed through the event loop, so without this the caller
        // would check the view before the answer arrived.
        settle();
    }

    // A template because make_exception_ptr stores the static type of its argument: an ApiError
    // must arrive as an ApiError, since the error box is chosen by type.
    template<class E> void fail(int load, E error)
    {
        m_pending.at(load)->setException(std::make_exception_ptr(error));
        m_pending.at(load)->finish();
        settle();
    }

    static void settle()
    {
        // Handling one event may post another, such as a finished load that schedules more work,
        // so a single pass may not be enough. The fixed count keeps the wait bounded even if
        // events keep coming.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

private:
    std::vector<std::shared_ptr<QPromise<QString>>> m_pending;
};

// The content shows the data it was built from.
AsyncView<QString>::Builder labelBuilder(int *builds = nullptr)
{
    // The counter is optional and is held by pointer, so it must outlive the view. The reload
    // function in the second parameter is ignored here; TheContentCanReloadItself covers it.
    return [builds](const QString &data, std::function<void()>) -> QWidget * {
        if (builds)
            ++*builds;
        auto *l = new PlainLabel(data);
        l->setObjectName(QStringLiteral("content"));
        return l;
    };
}

// Gives an empty string both when there is no content and when the content is not a PlainLabel, so
// a match with non-empty text proves that the built label is in place.
QString shown(const AsyncViewBase &view)
{
    const auto *l = qobject_cast<const PlainLabel *>(view.content());
    return l ? l->text() : QString();
}

class AsyncViewTest : public ::testing::Test
{
protected:
    // Declared before the answers and therefore destroyed after them: loads ended by the
    // destructor of Answers still find the fake clock in place.
    test::FakeClock clock{QDateTime(QDate(2025, 3, 14), QTime(10, 30))};
    Answers answers;
};

} // namespace

TEST_F(AsyncViewTest, FirstShowLoadsAfterTheFrameAndShowsTheData)
{
    AsyncView<QString> view(answers.loader(), labelBuilder());
    EXPECT_TRUE(view.isLoading());
    // The generation counts started loads: 0 before the first one, 1 once it has begun. The view
    // already reports loading in between, so it never looks empty and idle.
    EXPECT_EQ(view.generation(), 0u);
    view.show();
    EXPECT_EQ(answers.calls(), 0); // not inside show itself
    EXPECT_NE(qobject_cast<LoadingBox *>(view.stateView()), nullptr);
    Answers::settle();
    ASSERT_EQ(answers.calls(), 1);
    EXPECT_EQ(view.generation(), 1u);

    answers.succeed(0, QStringLiteral("March"));
    EXPECT_EQ(shown(view), u"March");
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.stateView(), nullptr);
    EXPECT_EQ(view.loadedAt(), clock.now());
    EXPECT_FALSE(view.progressLine()->isVisible());
}

TEST_F(AsyncViewTest, OnlyTheNewestLoadReachesTheScreen)
{
    int builds = 0;
    AsyncView<QString> view(answers.loader(), labelBuilder(&builds));
    view.show();
    Answers::settle();
    // Starts load 1 while load 0 is still open. The loader is called inside reload itself, so the
    // count is right without settling.
    view.reload();
    ASSERT_EQ(answers.calls(), 2);

    answers.succeed(1, QStringLiteral("second"));
    EXPECT_EQ(shown(view), u"second");
    answers.succeed(0, QStringLiteral("first, late"));
    EXPECT_EQ(shown(view), u"second");
    EXPECT_EQ(*view.data(), u"second");
    // The late answer was not merely covered up: the builder never ran for it.
    EXPECT_EQ(builds, 1);

    // A late failure of an older load is dropped too.
    view.reload();
    // Loads 2 and 3 are now both open; the newer one is answered first.
    view.reload();
    answers.succeed(3, QStringLiteral("fourth"));
    answers.fail(2, std::runtime_error("old"));
    EXPECT_EQ(shown(view), u"fourth");
    EXPECT_FALSE(view.error());
    EXPECT_EQ(view.staleBanner(), nullptr);
}

TEST_F(AsyncViewTest, AFailedRefreshKeepsTheDataUnderTheStaleBanner)
{
    AsyncView<QString> view(answers.loader(), labelBuilder());
    view.show();
    Answers::settle();
    answers.succeed(0, QStringLiteral("data"));
    // Remembered to prove that the failed refresh keeps the very same widget, so any state inside
    // it survives, rather than building an equal one.
    QWidget *content = view.content();

    view.reload();
    // While the refresh runs the data stays, with the thin bar over it.
    EXPECT_EQ(shown(view), u"data");
    EXPECT_TRUE(view.isLoading());
    EXPECT_TRUE(view.progressLine()->isVisible());

    answers.fail(1, ApiError(QStringLiteral("SERVER"), QStringLiteral("Down for maintenance"), 503));
    EXPECT_EQ(view.content(), content);
    EXPECT_EQ(shown(view), u"data");
    ASSERT_NE(view.staleBanner(), nullptr);
    EXPECT_EQ(view.staleBanner()->objectName(), u"stale-banner");
    // A server fault shows the client's own text, never the server's message.
    EXPECT_TRUE(view.staleBanner()->text().endsWith(QStringLiteral(". ") + orv::tr("c.api.server")));
    EXPECT_FALSE(view.progressLine()->isVisible());

    // The banner's retry starts a new load; its success removes the banner.
    QTest::mouseClick(view.staleBanner()->retryButton(), Qt::LeftButton);
    // The click starts the load directly, so no settling is needed before counting.
    ASSERT_EQ(answers.calls(), 3);
    answers.succeed(2, QStringLiteral("fresh"));
    EXPECT_EQ(shown(view), u"fresh");
    EXPECT_EQ(view.staleBanner(), nullptr);
}

TEST_F(AsyncViewTest, ACompactViewShowsNoStaleBanner)
{
    // Without the banner, error() is the only one of these checks that tells the data is out of
    // date, so the owner of a compact view has to look there.
    AsyncView<QString> view(answers.loader(), labelBuilder(), {.compact = true});
    view.show();
    Answers::settle();
    answers.succeed(0, QStringLiteral("data"));
    view.reload();
    answers.fail(1, std::runtime_error("boom"));
    EXPECT_EQ(shown(view), u"data");
    EXPECT_EQ(view.staleBanner(), nullptr);
    EXPECT_TRUE(view.error());
}

// Data of another key must not pass for stale data of the new one. That is why a failure here ends
// in the error box, while a failed reload under the same key keeps the content beneath a banner.
TEST_F(AsyncViewTest, AKeyChangeDropsTheDataAndAFailureThenShowsTheErrorBox)
{
    AsyncView<QString> view(answers.loader(), labelBuilder(), {.reloadKey = QStringLiteral("2025-02")});
    view.show();
    Answers::settle();
    answers.succeed(0, QStringLiteral("February"));
    EXPECT_EQ(view.dataKey().toString(), u"2025-02");

    view.setReloadKey(QStringLiteral("2025-02")); // equal: nothing happens
    Answers::settle();
    EXPECT_EQ(answers.calls(), 1);

    view.setReloadKey(QStringLiteral("2025-03"));
    // Checked before any events run: the old content goes away inside setReloadKey, not when the
    // new answer arrives.
    EXPECT_EQ(view.content(), nullptr);
    EXPECT_NE(qobject_cast<LoadingBox *>(view.stateView()), nullptr);
    Answers::settle();
    ASSERT_EQ(answers.calls(), 2);
    answers.fail(1, std::runtime_error("no March"));
    EXPECT_EQ(view.content(), nullptr);
    EXPECT_EQ(view.staleBanner(), nullptr);
    auto *box = qobject_cast<ErrorState *>(view.stateView());
    ASSERT_NE(box, nullptr);
    // A plain standard exception shows its what() text.
    EXPECT_EQ(box->text(), u"no March");

    // Retry from the error box loads the same key again.
    ASSERT_NE(box->action(), nullptr);
    QTest::mouseClick(box->action(), Qt::LeftButton);
    ASSERT_EQ(answers.calls(), 3);
    answers.succeed(2, QStringLiteral("March"));
    EXPECT_EQ(shown(view), u"March");
    EXPECT_EQ(view.dataKey().toString(), u"2025-03");
}

TEST_F(AsyncViewTest, AnAnswerAfterTheViewIsGoneIsDropped)
{
    auto view = std::make_unique<AsyncView<QString>>(answers.loader(), labelBuilder());
    view->show();
    Answers::settle();
    ASSERT_EQ(answers.calls(), 1);
    // Destroys the view while load 0 is suspended. The answer then resumes a coroutine whose view
    // is gone, and the test passes if that touches nothing of the view; there is no value left to
    // compare.
    view.reset();
    answers.succeed(0, QStringLiteral("nobody listens"));
    SUCCEED();
}

TEST_F(AsyncViewTest, TheContentCanReloadItself)
{
    // Declared before the view because the builder writes to it by reference, so it has to live
    // longer.
    std::function<void()> reload;
    AsyncView<QString> view(answers.loader(), [&](const QString &data, std::function<void()> r) -> QWidget * {
        reload = std::move(r);
        return new PlainLabel(data);
    });
    view.show();
    Answers::settle();
    answers.succeed(0, QStringLiteral("a"));
    ASSERT_TRUE(reload);
    // Load 1 is left open on purpose; the fixture's Answers ends it after the view is destroyed.
    reload();
    EXPECT_EQ(answers.calls(), 2);
}

namespace {

// Warnings of the task starter logged while alive.
class WarningLog
{
public:
    WarningLog()
    {
        // Set before the handler is installed, so the first message already finds its list. The
        // destructor goes the other way round: handler out first, then the pointer cleared.
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    // Qt takes a plain function pointer as handler, so this must be static and reach the list
    // through a static pointer. Only one log can therefore be alive at a time. Messages that don't
    // match are not passed on to the previous handler.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_lines && type >= QtWarningMsg && QLatin1String(context.category) == QLatin1String("orv.spawn"))
            s_lines->append(text);
    }
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace

// A reload nobody awaits (the first load, a key change, a retry) that fails outside the loader, here
// in a listener of the view, is logged and leaves the view working.
TEST_F(AsyncViewTest, AFailureOutsideTheLoaderIsLoggedAndTheViewGoesOn)
{
    // Declared before the view so that it still listens while the view is being destroyed.
    WarningLog warnings;
    AsyncView<QString> view(answers.loader(), labelBuilder());
    bool listenerBreaks = false;
    QObject::connect(&view, &AsyncViewBase::rendered, [&] {
        // The signal also comes when there is no data yet; the check on hasData limits the throw
        // to the render that follows an answer.
        if (listenerBreaks && view.hasData())
            throw std::runtime_error("listener broke");
    });
    view.show();
    Answers::settle();
    listenerBreaks = true;
    answers.succeed(0, QStringLiteral("March"));
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].contains(u"view reload failed: listener broke"))
        << warnings.lines()[0].toStdString();
    // The content was in place before the listener threw, so the failure costs a log line but not
    // the data.
    EXPECT_EQ(shown(view), u"March");

    listenerBreaks = false;
    view.setReloadKey(1);
    Answers::settle();
    ASSERT_EQ(answers.calls(), 2);
    answers.succeed(1, QStringLiteral("April"));
    EXPECT_EQ(shown(view), u"April");
    EXPECT_FALSE(view.isLoading());
    // Still the one line from the first load: the second went through without a warning.
    EXPECT_EQ(warnings.lines().size(), 1);
}

TEST(ErrorState, ChoosesTheBoxByWhatWasThrown)
{
    // The error code decides, not the HTTP status: COMING_SOON and FORBIDDEN both carry 403 yet
    // get different boxes. PERIOD_LOCKED shows the message it came with, while NETWORK and TIMEOUT
    // replace theirs with the client's own text. The last case throws an int, which has no message
    // at all, so the title text is repeated as the body.
    const struct
    {
        std::exception_ptr error;
        Glyph icon;
        QString title;
        QString text;
        Tone tone;
        bool retry;
    } cases[] = {
        {std::make_exception_ptr(ApiError(QStringLiteral("COMING_SOON"), {}, 403)), Glyph::Hourglass,
         orv::tr("c.ui.comingSoon"), knownErrorText(QStringLiteral("COMING_SOON")), Tone::Info, false},
        {std::make_exception_ptr(ApiError(QStringLiteral("FORBIDDEN"), QStringLiteral("No"), 403)),
         Glyph::LockPerson, orv::tr("state.noPermission"), orv::tr("state.noPermission.hint"), Tone::Warning,
         false},
        {std::make_exception_ptr(ApiError(QStringLiteral("NETWORK"), QStringLiteral("Offline"))),
         Glyph::CloudOff, orv::tr("state.error"), orv::tr("c.err.NETWORK"), Tone::Warning, true},
        {std::make_exception_ptr(ApiError(QStringLiteral("TIMEOUT"), QStringLiteral("Slow"))),
         Glyph::CloudOff, orv::tr("state.error"), orv::tr("c.err.TIMEOUT"), Tone::Warning, true},
        {std::make_exception_ptr(ApiError(QStringLiteral("PERIOD_LOCKED"), QStringLiteral("Locked"), 409)),
         Glyph::ErrorCircle, orv::tr("state.error"), QStringLiteral("Locked"), Tone::Danger, true},
        {std::make_exception_ptr(BadAmountException(Json("12,x"))), Glyph::ErrorCircle,
         orv::tr("state.badAmount"), BadAmountException(Json("12,x")).userMessage(), Tone::Danger, true},
        {std::make_exception_ptr(std::runtime_error("disk full")), Glyph::ErrorCircle, orv::tr("state.error"),
         QStringLiteral("disk full"), Tone::Danger, true},
        {std::make_exception_ptr(42), Glyph::ErrorCircle, orv::tr("state.error"), orv::tr("state.error"),
         Tone::Danger, true},
    };
    for (const auto &c : cases) {
        int retries = 0;
        // The retry callback is passed in every case, so a missing button comes from the kind of
        // error and not from a missing callback.
        ErrorState box(c.error, [&] { ++retries; });
        EXPECT_EQ(box.glyph(), c.icon) << c.title.toStdString();
        EXPECT_EQ(box.title(), c.title);
        EXPECT_EQ(box.text(), c.text);
        EXPECT_EQ(box.tone(), c.tone);
        // Fatal on a mismatch, because the click below would otherwise go through a null button.
        ASSERT_EQ(box.action() != nullptr, c.retry) << c.text.toStdString();
        if (c.retry) {
            box.show();
            EXPECT_TRUE(box.action()->isDense());
            QTest::mouseClick(box.action(), Qt::LeftButton);
            EXPECT_EQ(retries, 1);
        }
    }
}

TEST(EmptyState, PlainAndFilteredBoxes)
{
    const EmptyState plain;
    EXPECT_EQ(plain.title(), orv::tr("state.empty"));
    EXPECT_EQ(plain.glyph(), Glyph::Inbox);
    EXPECT_EQ(plain.text(), QString());
    EXPECT_EQ(plain.action(), nullptr);
    EXPECT_EQ(plain.tone(), Tone::Neutral);

    EXPECT_EQ(EmptyState(false, QStringLiteral("No invoices")).title(), u"No invoices");

    // Filtered but with no reset callback: the hint stays, and the button is left out because it
    // would have nothing to call.
    const EmptyState filteredNoReset(true);
    EXPECT_EQ(filteredNoReset.title(), orv::tr("state.empty.filtered"));
    EXPECT_EQ(filteredNoReset.text(), orv::tr("state.empty.filtered.hint"));
    EXPECT_EQ(filteredNoReset.action(), nullptr);

    int resets = 0;
    EmptyState filtered(true, {}, [&] { ++resets; });
    filtered.show();
    ASSERT_NE(filtered.action(), nullptr);
    EXPECT_EQ(filtered.action()->label(), orv::tr("btn.resetFilters"));
    QTest::mouseClick(filtered.action(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);

    const ComingSoonState soon;
    EXPECT_EQ(soon.tone(), Tone::Info);
    EXPECT_EQ(soon.action(), nullptr);
}

TEST(StaleBanner, TellsWhenTheDataWasLoadedAndWhyTheRefreshFailed)
{
    const auto failure = std::make_exception_ptr(std::runtime_error("socket closed"));
    // With no load time a dash stands in for it. The reason follows after a full stop and a space.
    EXPECT_EQ(StaleBanner::textFor(failure, std::nullopt),
              orv::tr("state.staleFailed", {{QStringLiteral("time"), QStringLiteral("\u2014")}}) +
                  QStringLiteral(". socket closed"));
    // Only hours and minutes are shown, padded to two digits: 9:05 becomes 09:05.
    const QDateTime at(QDate(2025, 3, 14), QTime(9, 5));
    EXPECT_EQ(StaleBanner::textFor(
                  std::make_exception_ptr(ApiError(QStringLiteral("X"), QStringLiteral("Nope"))), at),
              orv::tr("state.staleFailed", {{QStringLiteral("time"), QStringLiteral("09:05")}}) +
                  QStringLiteral(". Nope"));
}

TEST(SkeletonRows, RowsFitTheHeight)
{
    // The row count is the height divided by the row height of 40, held between 1 and the maximum
    // of 9: 30 gives less than one row and is raised to 1, 200 gives 5, and 10000 would give 250
    // and is cut to 9. An unknown height takes the maximum.
    EXPECT_EQ(SkeletonRows::rowsFor(30.0, 9, 40), 1);
    EXPECT_EQ(SkeletonRows::rowsFor(0.0, 9, 40), 1);
    EXPECT_EQ(SkeletonRows::rowsFor(200.0, 9, 40), 5);
    EXPECT_EQ(SkeletonRows::rowsFor(10000.0, 9, 40), 9);
    EXPECT_EQ(SkeletonRows::rowsFor(std::nullopt, 9, 40), 9);
    // Neighbouring rows differ.
    EXPECT_NE(SkeletonRows::barWidths(0)[1], SkeletonRows::barWidths(1)[1]);
    // The middle two bars vary with the row index: for row 3 they are 181 and 109 wide. The widths
    // depend on nothing else passed in, so a row looks the same each time it is drawn.
    EXPECT_EQ(SkeletonRows::barWidths(3), (std::array<double, 4>{70, 160 + 21, 90 + 19, 90}));
}

} // namespace async_view_test
