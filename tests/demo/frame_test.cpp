// The frame every demo operation runs on: latency and its one suspension, injected errors,
// idempotent replay, users and permissions, paging, comma lists, and the demo's own refusal.
#include "money/firm_clock.h"
#include "api/models/capabilities.h"
#include "api/models/collections.h"
#include "api/models/dashboard.h"
#include "api/models/face.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "l10n/tr.h"
#include "write_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QCoro/QCoroTimer>

namespace frame_test {

using namespace orv;
using namespace orv::test;

namespace {

// Exercises the demo frame from two sides: straight through its own functions, and through api
// calls that pass through it. The tests on the DemoTest fixture share one frame, clock and
// signed-in user within a test, so setting currentUserId, the clock or an injected error affects
// the calls that follow. A call's outcome is read with awaitTask when it should succeed and with
// refusal when it should end in an ApiError. The latency tests build their own FakeOrvApi instead,
// because they need a real delay or a demo they can destroy.
class DemoFrameTest : public DemoTest
{
};

// Each value equals its index, so the first value on a page is also the offset the page was cut
// at.
std::vector<int> numbers(int n)
{
    std::vector<int> v(std::size_t(n), 0);
    for (int i = 0; i < n; ++i)
        v[std::size_t(i)] = i;
    return v;
}

ListQuery pageOf(int page, int perPage)
{
    ListQuery q;
    q.page = page;
    q.perPage = perPage;
    return q;
}

} // namespace

TEST(DemoPermVersion, PublishedExamples)
{
    // The fingerprint is pinned as literal text, also for an empty list, so a change in how the
    // codes are ordered, joined or hashed fails here even if it stays consistent with itself.
    EXPECT_EQ(DemoFrame::permVersion({}), u"4bf29ce484222325");
    const QStringList cashier{
        QStringLiteral("accounting.desktop.use"), QStringLiteral("payments.payment.view"),
        QStringLiteral("payments.payment.create"), QStringLiteral("cashbox.cashbox.view"),
        QStringLiteral("cashbox.cashbox.update")};
    EXPECT_EQ(DemoFrame::permVersion(cashier), u"2e60e3dd6b901a5c");
    QStringList shuffled = cashier;
    std::reverse(shuffled.begin(), shuffled.end());
    EXPECT_EQ(DemoFrame::permVersion(shuffled), u"2e60e3dd6b901a5c") << "order does not matter";
}

TEST_F(DemoFrameTest, Paginate)
{
    // With 101 rows, pages of 50 leave one row on page 3, and that row is number 100. A page size
    // of 30 falls back to 25, and pages 0 and -4 give the first rows. The largest int as page
    // times 100 does not fit an int, so the offset has to be computed in a wider type or checked
    // first; the answer is an empty page.
    const auto rows = numbers(101);
    struct Case
    {
        int page, perPage;
        qint64 usedPerPage;
        std::size_t size;
        // The value -1 marks a page past the end, which has no first row to compare.
        int first;
    } cases[] = {
        {1, 50, 50, 50, 0}, {2, 50, 50, 50, 50}, {3, 50, 50, 1, 100},  {1, 30, 25, 25, 0},
        {0, 25, 25, 25, 0}, {-4, 25, 25, 25, 0}, {9, 100, 100, 0, -1}, {2147483647, 100, 100, 0, -1},
    };
    for (const Case &c : cases) {
        const Paged<int> p = frame().paginate(rows, pageOf(c.page, c.perPage));
        EXPECT_EQ(p.perPage, c.usedPerPage) << c.page << "/" << c.perPage;
        EXPECT_EQ(p.rows.size(), c.size) << c.page << "/" << c.perPage;
        EXPECT_EQ(p.total, 101);
        // Only the rows are clamped: asking for page -4 returns rows from 0 but still reports -4.
        EXPECT_EQ(p.page, c.page) << "the page as asked";
        if (c.first >= 0 && !p.rows.empty()) {
            EXPECT_EQ(p.rows.front(), c.first);
        }
    }
}

TEST(DemoCsv, DistinctNonEmptyPiecesInFirstSeenOrder)
{
    // The empty piece and the second "a" are dropped, but pieces are not trimmed, so " c" keeps
    // its space and would count as different from "c".
    EXPECT_EQ(DemoFrame::csv(QStringLiteral("a,,b,a, c")),
              (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" c")}));
    EXPECT_TRUE(DemoFrame::csv(std::nullopt).empty());
    EXPECT_TRUE(DemoFrame::csv(QStringLiteral(",,")).empty());
}

TEST_F(DemoFrameTest, LoginsMapToUsers)
{
    // The match is exact: "Kassir" and " kassir" do not reach 508 but fall back to 501, as an
    // unknown login does.
    const std::pair<const char *, qint64> cases[] = {{"direktor", 1},   {"kassir2", 509}, {"kassir", 508},
                                                     {"zevardor", 501}, {"user500", 500}, {"Kassir", 501},
                                                     {"nobody", 501},   {" kassir", 501}};
    for (const auto &[login, id] : cases)
        EXPECT_EQ(frame().userIdFor(QString::fromLatin1(login)), id) << login;
}

TEST_F(DemoFrameTest, PermissionsByRole)
{
    const AccountingUser *director = frame().user(1);
    ASSERT_TRUE(director);
    const QStringList dp = frame().perms(*director);
    EXPECT_EQ(dp.first(), u"accounting.desktop.use");
    EXPECT_TRUE(dp.contains(u"payments.payment.view"));
    EXPECT_FALSE(dp.contains(u"payments.payment.create"));
    EXPECT_TRUE(frame().perms(*frame().user(500)).isEmpty()) << "no role, no permission";

    frame().currentUserId = 1;
    // require throws inside a coroutine, so the error arrives through the task as it does for a
    // real operation. The frame is passed as a parameter because a coroutine keeps its parameters
    // in its own state, while captures stay in the lambda object.
    const ApiError e = refusal([](DemoFrame &f) -> QCoro::Task<bool> {
        f.require(QStringLiteral("payments.payment.create"));
        co_return true;
    }(frame()));
    EXPECT_EQ(e.code, u"FORBIDDEN");
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.message, u"Bu amal uchun ruxsat yoʻq");

    // User 500 is refused wherever a permission is asked for.
    signIn(QStringLiteral("user500"));
    EXPECT_EQ(refusal(api.adminSettings()).status, 403);
    EXPECT_EQ(refusal(api.openingBalances()).status, 403);
}

TEST_F(DemoFrameTest, IdempotentReplayFollowsTheResultType)
{
    int runs = 0;
    const Json request = demoRequest(QStringLiteral("same"));
    // The operation returns its own run count, so a replay is visible in the result: a second run
    // would answer 2 instead of the stored 1.
    const auto asInt = [&] { return frame().idempotent<int>(QStringLiteral("k"), request, [&] { return ++runs; }); };
    EXPECT_EQ(asInt(), 1);
    EXPECT_EQ(asInt(), 1) << "replayed";
    try {
        // Key and request are the same as before and only the result type differs, so the 409 can
        // come from nothing but the type. The stored int must not be handed out as a QString.
        frame().idempotent<QString>(QStringLiteral("k"), request, [&] {
            ++runs;
            return QStringLiteral("s");
        });
        ADD_FAILURE() << "a key held by another kind of result must be refused";
    } catch (const ApiError &e) {
        EXPECT_EQ(e.code, u"IDEMPOTENCY_PAYLOAD_MISMATCH");
        EXPECT_EQ(e.status, 409);
    }
    EXPECT_EQ(runs, 1) << "the refused operation ran nothing";
    EXPECT_EQ(asInt(), 1) << "the key still answers with what it holds";

    // The key is stored only after the operation returns. One that throws leaves the key free, so
    // a corrected request may use it again.
    EXPECT_THROW(frame().idempotent<int>(QStringLiteral("bad"), request,
                                         []() -> int { throw ApiError(QStringLiteral("X"), {}); }),
                 ApiError);
    EXPECT_FALSE(frame().knowsKey(QStringLiteral("bad"))) << "a refusal stores nothing";
}

TEST_F(DemoFrameTest, DaysCompareByCalendarDate)
{
    const QDate d(2026, 5, 4);
    // The first and last millisecond of one date must give the same day, otherwise a range ending
    // on that date would lose its later entries.
    EXPECT_EQ(DemoFrame::day(firmMoment(d, QTime(23, 59, 59, 999))),
              DemoFrame::day(firmMoment(d, QTime(0, 0))));
}

TEST_F(DemoFrameTest, AnInjectedErrorIsThrownOnce)
{
    // The error is filed under the operation's name and used up by the first call to it, so the
    // second call runs normally.
    frame().inject(QStringLiteral("money"), ApiError(QStringLiteral("BOOM"), QStringLiteral("x"), 500));
    EXPECT_EQ(refusal(api.money(ListQuery())).code, u"BOOM");
    EXPECT_FALSE(errorOf(api.money(ListQuery())).has_value());
}

TEST_F(DemoFrameTest, OperationsNotInTheDemoSaySo)
{
    const ApiError e = refusal(api.recalculateReferralReward(1));
    EXPECT_EQ(e.code, u"NOT_IN_DEMO");
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.userMessage(), orv::tr("c.err.NOT_IN_DEMO"));
    // Guards against a missing translation, where the reader would see the bare key.
    EXPECT_NE(e.userMessage(), u"c.err.NOT_IN_DEMO");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoFrameTest, TodayFollowsTheClock)
{
    // The two moments are two minutes apart across midnight, so a date remembered from an earlier
    // call would show up as the old day.
    clock.set(firmMoment(QDate(2026, 3, 18), QTime(23, 59)));
    EXPECT_EQ(awaitTask(api.capabilities(std::nullopt)).businessDate->date(), QDate(2026, 3, 18));
    clock.set(firmMoment(QDate(2026, 3, 19), QTime(0, 1)));
    EXPECT_EQ(awaitTask(api.capabilities(std::nullopt)).businessDate->date(), QDate(2026, 3, 19));
    // The query names no period, so the start of the book has to come from the clock as well.
    const Paged<CashbookRow> book = awaitTask(api.cashbook(FakeData::cashbox1(), ListQuery()));
    EXPECT_EQ(QString::fromStdString(book.meta["from"].get<std::string>()), u"2026-03-19");
}

TEST(DemoLatency, EachCallWaitsAndOverlappingCallsDoNotInterleave)
{
    FakeClock clock(demoMorning());
    DemoOptions options;
    options.clock = &clock;
    options.latency = std::chrono::milliseconds(30);
    FakeOrvApi api(options);
    // Two saves of one key in flight at once: the first to resume stores, the second replays it.
    api.frame().currentUserId = 501;
    const QDate start = api.frame().settings.startDate->date();
    QElapsedTimer timer;
    timer.start();
    // QCoro tasks start at once, so both calls are already waiting out their latency before either
    // is awaited. The stored key is looked at after that wait; if it were looked at before, both
    // calls would find it free and save twice.
    auto first = api.saveOpening(start, testWriteKey(QStringLiteral("same")), {}, QStringLiteral("a"));
    auto second = api.saveOpening(start, testWriteKey(QStringLiteral("same")), {}, QStringLiteral("a"));
    const OpeningDoc a = awaitTask(std::move(first));
    const OpeningDoc b = awaitTask(std::move(second));
    // The bound is below the 30 ms latency to leave room for a timer that fires slightly early.
    EXPECT_GE(timer.elapsed(), 25);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(b.note, u"a");
    EXPECT_EQ(api.frame().openingDocs.size(), 1u);
}

TEST(DemoLatency, ADemoDestroyedDuringTheWaitFailsTheCallSafely)
{
    FakeClock clock(demoMorning());
    DemoOptions options;
    options.clock = &clock;
    options.latency = std::chrono::milliseconds(5);
    // Held by pointer so that the demo can be destroyed while the call is suspended in its 5 ms
    // wait. On resuming, the coroutine must notice this before touching the frame, and ends with
    // NETWORK.
    auto api = std::make_unique<FakeOrvApi>(options);
    auto pending = api->cashboxes();
    api.reset();
    const std::optional<ApiError> e = errorOf(std::move(pending));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, u"NETWORK");
}

TEST(DemoLatency, DefaultsAreTheAppsOwn)
{
    // The other latency tests set both fields themselves, so only this one would notice a changed
    // default.
    const DemoOptions defaults;
    EXPECT_EQ(defaults.latency, std::chrono::milliseconds(220));
    EXPECT_EQ(defaults.clock, nullptr);
}

} // namespace frame_test
