// The demo's answers to the extras reads: debtors from the customers' open orders, bonuses from the
// payroll months, stakeholders from the owner's money records; each honours its query and runs
// through the frame's wait and injected errors.
#include "api/demo/demo_manager_rules.h"
#include "demo_raw_key.h"
#include "api/json_rules.h"
#include "api/models/money_record.h"
#include "demo_fixture.h"

#include <cmath>
#include <map>
#include <set>

namespace extras_reads_test {

using namespace orv;
using namespace orv::test;

// Fixture for the extras reads: get() fetches an answer as JSON, and the tests work out the
// expected figures from ledger() or frame(), the demo's own books, so no seed amount is written
// into them.
class DemoExtras : public DemoTest
{
protected:
    // Awaits the read and hands back its JSON, so it suits reads expected to succeed. Tests that
    // expect a refusal call api.extrasGet themselves and pass the task to refusal().
    Json get(const char *path, std::initializer_list<std::pair<const char *, QString>> query = {})
    {
        QueryMap q;
        for (const auto &[k, v] : query)
            q.insert(QString::fromLatin1(k), v);
        return awaitTask(api.extrasGet(QString::fromLatin1(path), q));
    }
    // What the customers owe by the books: every open order of every customer.
    Money openDebt()
    {
        Money sum;
        // An order whose open amount is zero or negative is skipped and cannot lower another
        // order's debt: open amounts of 300, 0 and -50 give 300, not 250.
        for (const FakeOrder &o : ledger().orders)
            if (o.open().isPositive())
                sum += o.open();
        return sum;
    }
    // A value that is not a number reads as -1.0, so in a sum it shifts the result by more than
    // the tolerances used here.
    static double num(const Json &v) { return v.is_number() ? v.get<double>() : -1.0; }
};

TEST_F(DemoExtras, DebtorsSumTheOpenOrdersAndReadEveryPage)
{
    Json first = get("/v1/debtors", {{"per_page", QStringLiteral("5")}, {"page", QStringLiteral("1")}});
    const Json &meta = jr::at(first, "meta");
    const qint64 pages = jr::i(jr::at(meta, "total_pages"));
    const qint64 count = jr::i(jr::at(meta, "total"));
    // More than five debtors means at least two pages, without which the loop below would prove
    // nothing about paging.
    ASSERT_GT(count, 5) << "the seed has more debtors than one small page";
    // Whole-number division rounded up: 11 debtors give 15 / 5 = 3 pages, 10 give 14 / 5 = 2.
    EXPECT_EQ(pages, (count + 4) / 5);
    // The total in meta covers the whole list, not the five rows of the page it came with.
    EXPECT_NEAR(num(jr::at(jr::at(meta, "totals"), "debt")), openDebt().toDouble(), 0.5);
    double rowsSum = 0;
    std::set<qint64> ids;
    // Starts above any real debt so the first row passes, and lives outside the page loop so the
    // order is also checked from the last row of one page to the first of the next.
    double previous = 1e300;
    for (qint64 p = 1; p <= pages; ++p) {
        const Json page = get("/v1/debtors", {{"per_page", QStringLiteral("5")}, {"page", QString::number(p)}});
        for (const Json &row : jr::list(jr::at(page, "data"))) {
            rowsSum += num(jr::at(row, "debt"));
            ids.insert(jr::i(jr::at(row, "id")));
            // Equal debts may follow each other; only a rise fails.
            EXPECT_LE(num(jr::at(row, "debt")), previous) << "largest debt first";
            previous = num(jr::at(row, "debt"));
        }
    }
    // The set keeps an id once, so a debtor shown on two pages in place of another leaves it
    // smaller than the total.
    EXPECT_EQ(qint64(ids.size()), count);
    EXPECT_NEAR(rowsSum, openDebt().toDouble(), 0.5);
}

TEST_F(DemoExtras, DebtorsFilterBySearchAndState)
{
    // A filtered read may return only rows of the asked state, and an overdue row must also be at
    // least one day late.
    const Json overdue = get("/v1/debtors", {{"filter", QStringLiteral("overdue")}, {"per_page", QStringLiteral("100")}});
    for (const Json &row : jr::list(jr::at(overdue, "data"))) {
        EXPECT_EQ(jr::s(jr::at(row, "state")), QStringLiteral("overdue"));
        EXPECT_GT(jr::i(jr::at(row, "days_overdue")), 0);
    }
    const Json soon = get("/v1/debtors", {{"filter", QStringLiteral("soon")}, {"per_page", QStringLiteral("100")}});
    for (const Json &row : jr::list(jr::at(soon, "data")))
        EXPECT_EQ(jr::s(jr::at(row, "state")), QStringLiteral("soon"));
    const Json all = get("/v1/debtors", {{"per_page", QStringLiteral("100")}});
    const std::vector<Json> rows = jr::list(jr::at(all, "data"));
    ASSERT_FALSE(rows.empty());
    // The search term is cut from a name the list has just returned, so a hit must exist whatever
    // the seed holds.
    const QString name = jr::s(jr::at(rows.front(), "name"));
    // Sent in upper case to show that the search ignores case. A name shorter than five characters
    // is sent whole, as left() does not fail on it.
    const Json found = get("/v1/debtors", {{"search", name.left(5).toUpper()}, {"per_page", QStringLiteral("100")}});
    const std::vector<Json> hits = jr::list(jr::at(found, "data"));
    ASSERT_FALSE(hits.empty());
    // The search covers phones as well as names, so a hit may match by either one.
    for (const Json &row : hits)
        EXPECT_TRUE(jr::s(jr::at(row, "name")).toLower().contains(name.left(5).toLower()) ||
                    jr::s(jr::at(row, "phone")).toLower().contains(name.left(5).toLower()));
    // An unknown filter is refused rather than ignored, which would have returned the full list.
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/debtors"), QueryMap{{QStringLiteral("filter"), QStringLiteral("x")}})).code,
              QStringLiteral("VALIDATION_FAILED"));
}

TEST_F(DemoExtras, DebtorCardListsTheDebtOrdersOfItsTotal)
{
    // With the largest debt first, a page of one row gives the biggest debtor. The at(0) throws on
    // an empty list, so the test fails there instead of reading past the end.
    const Json all = get("/v1/debtors", {{"per_page", QStringLiteral("1")}});
    const Json row = jr::list(jr::at(all, "data")).at(0);
    const qint64 id = jr::i(jr::at(row, "id"));
    // The byte array behind constData() is a temporary that lives to the end of this statement,
    // and get() has finished waiting by then.
    const Json card = get(QStringLiteral("/v1/debtors/%1").arg(id).toLatin1().constData());
    const Json &data = jr::at(card, "data");
    double sum = 0;
    for (const Json &o : jr::list(jr::at(data, "debt_orders")))
        sum += num(jr::at(o, "debt"));
    // The debt must agree in three places: the list row, the card's summary and the sum of the
    // card's orders.
    EXPECT_NEAR(sum, num(jr::at(row, "debt")), 0.5);
    EXPECT_NEAR(num(jr::at(jr::at(data, "summary"), "debt")), num(jr::at(row, "debt")), 0.5);
    EXPECT_EQ(jr::s(jr::at(jr::at(data, "customer"), "name")), jr::s(jr::at(row, "name")));
    // An unknown id under a known path is a 404, while a path the extras do not serve has its own
    // code.
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/debtors/999999"))).status, 404);
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/other"))).code, QStringLiteral("INVALID_PATH"));
}

// The debtors read their calls from the collection cases: a customer called there has that call as
// its last one, the card lists it, and a customer never called has none.
TEST_F(DemoExtras, DebtorsShowTheCallsOfTheCollections)
{
    const Json all = get("/v1/debtors", {{"per_page", QStringLiteral("100")}});
    std::map<qint64, QDate> called;
    // Keeps the latest call date of each customer over all their cases. A new map entry holds a
    // null QDate, which sorts before every valid date, so the first call wins over it. Entries of
    // other channels or without a time do not count.
    for (const DemoCollection &c : frame().pack.collections)
        for (const CollectionLog &log : c.log)
            if (log.channel == u"call" && log.at)
                called[c.customer.id] = std::max(called[c.customer.id], DemoFrame::day(*log.at).date());
    ASSERT_FALSE(called.empty()) << "the seed has a collection call";
    // A called customer may owe nothing and so be absent from the debtors; this counts the ones
    // really compared, and the last check demands at least one.
    int seen = 0;
    for (const Json &row : jr::list(jr::at(all, "data"))) {
        const qint64 id = jr::i(jr::at(row, "id"));
        const Json &call = jr::at(row, "last_call");
        // Looked up with count(), as operator[] would add an empty entry for each customer never
        // called.
        if (!called.count(id)) {
            EXPECT_TRUE(call.is_null()) << id;
            continue;
        }
        ++seen;
        ASSERT_TRUE(call.is_object()) << id;
        // Only the date is compared: the first ten characters of an ISO time, so 2026-03-05T10:00
        // gives 2026-03-05.
        EXPECT_EQ(jr::textForm(jr::at(call, "at")).left(10), called[id].toString(Qt::ISODate));
        const Json card = get(("/v1/debtors/" + QString::number(id)).toUtf8().constData());
        EXPECT_FALSE(jr::list(jr::at(jr::at(card, "data"), "calls")).empty()) << id;
    }
    EXPECT_GT(seen, 0);
}

TEST_F(DemoExtras, BonusesFollowThePayrollMonthsAndTheirOrders)
{
    const Json year = get("/v1/bonuses/monthly", {{"year", QStringLiteral("2026")}});
    const Json &data = jr::at(year, "data");
    EXPECT_EQ(jr::i(jr::at(data, "percent")), 3);
    const std::vector<Json> rows = jr::list(jr::at(data, "rows"));
    ASSERT_FALSE(rows.empty());
    std::set<QString> managers;
    for (const Json &row : rows) {
        const QString month = jr::s(jr::at(row, "month"));
        // Takes the month number out of the text: 2026-02 gives 02, then 2.
        const int m = month.mid(5, 2).toInt();
        EXPECT_TRUE(std::any_of(ledger().payroll.begin(), ledger().payroll.end(),
                                [m](const FakePayroll &p) { return p.year == 2026 && p.month == m; }))
            << month.toStdString() << " has no payroll month";
        // A bonus is either received or pending, so the two parts make up the total.
        EXPECT_NEAR(num(jr::at(row, "received")) + num(jr::at(row, "pending")), num(jr::at(row, "total")), 0.01);
        managers.insert(jr::s(jr::at(row, "user_name")));
        // The month read lists the same orders and the same bonus.
        const Json items = get("/v1/bonuses/month", {{"month", month}, {"user_id", jr::textForm(jr::at(row, "user_id"))}});
        double bonus = 0;
        double received = 0;
        const std::vector<Json> list = jr::list(jr::at(items, "data"));
        for (const Json &item : list) {
            bonus += num(jr::at(item, "amount"));
            // In an item "received" is a flag, in the yearly row it is an amount; the items
            // flagged true must add up to that amount.
            if (jr::at(item, "received") == Json(true))
                received += num(jr::at(item, "amount"));
        }
        EXPECT_EQ(qint64(list.size()), jr::i(jr::at(row, "orders")));
        EXPECT_NEAR(bonus, num(jr::at(row, "total")), 0.01);
        EXPECT_NEAR(received, num(jr::at(row, "received")), 0.01);
    }
    // Rows of a single manager would not show that bonuses are kept apart by user.
    EXPECT_GT(managers.size(), 1u);
    // A year without books and a user without bonuses give empty lists, not errors.
    EXPECT_TRUE(jr::list(jr::at(jr::at(get("/v1/bonuses/monthly", {{"year", QStringLiteral("2019")}}), "data"), "rows")).empty());
    EXPECT_TRUE(jr::list(jr::at(get("/v1/bonuses/month", {{"month", QStringLiteral("2026-02")}, {"user_id", QStringLiteral("1")}}),
                                "data"))
                    .empty());
}

TEST_F(DemoExtras, StakeholdersWithdrawWhatTheOwnerTookInThePeriod)
{
    Money taken;
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        if (r.operationType == OperationType::OwnerOut && r.status == MoneyStatus::Posted && r.date.date().year() == 2026)
            taken += r.amount;
    const Json answer = get("/v1/finance/stakeholders", {{"from", QStringLiteral("2026-01-01")}, {"to", QStringLiteral("2026-12-31")}});
    const Json &data = jr::at(answer, "data");
    const std::vector<Json> list = jr::list(jr::at(data, "stakeholders"));
    // The checks below read list[0], so the test stops here unless there is exactly one owner.
    ASSERT_EQ(list.size(), 1u);
    // The figures are exact to the tiyin: the one owner is accrued the whole cash result.
    Money result;
    for (const MoneyRecord &r : ledger().records(orv::test::raw())) {
        if (r.status != MoneyStatus::Posted || r.isLegacy || r.date.date().year() != 2026)
            continue;
        // Owner money, transfers, opening balances and legacy sums are no part of the result. Any
        // other type falls to default and counts with its sign, so a new operation type enters the
        // result unless it is listed here.
        switch (r.operationType) {
        case OperationType::OwnerOut:
        case OperationType::OwnerIn:
        case OperationType::TransferIn:
        case OperationType::TransferOut:
        case OperationType::OpeningBalance:
        case OperationType::LegacyIn:
        case OperationType::LegacyOut:
            break;
        default:
            result += r.signedAmount();
        }
    }
    EXPECT_EQ(jr::m(jr::at(list[0], "accrued")), result);
    EXPECT_EQ(jr::m(jr::at(list[0], "withdrawn")), taken);
    EXPECT_EQ(num(jr::at(list[0], "percent")), 100.0);
    // Balance is accrued less withdrawn: 1000 accrued and 300 taken leave 700. Money paid in by
    // the owner does not enter it.
    EXPECT_EQ(jr::m(jr::at(list[0], "balance")), result - taken);
    EXPECT_EQ(num(jr::at(data, "unassigned_withdrawn")), 0.0);
    // A period before the books began withdrew nothing.
    const Json early = get("/v1/finance/stakeholders", {{"from", QStringLiteral("2020-01-01")}, {"to", QStringLiteral("2020-12-31")}});
    // The owner is still listed for an empty period, with a zero amount.
    EXPECT_EQ(num(jr::at(jr::list(jr::at(jr::at(early, "data"), "stakeholders")).at(0), "withdrawn")), 0.0);
}

// Owners' equal shares of a result: whole tiyin that add up to the result, the tiyin left over going
// one each to the first owners.
TEST(DemoEqualShares, PartsAddUpToTheWholeWithTheTiyin)
{
    // Amounts are text so that no rounding of doubles gets in. 100.01 over 3 is 10001 tiyin, 3333
    // each with 2 left, so the first two owners get 33.34. A negative result hands out its
    // leftover with the same sign, and zero parts give an empty list.
    const struct
    {
        const char *whole;
        std::size_t parts;
        std::vector<const char *> shares;
    } cases[] = {
        {"355245161.47", 1, {"355245161.47"}},
        {"100.00", 3, {"33.34", "33.33", "33.33"}},
        {"100.02", 3, {"33.34", "33.34", "33.34"}},
        {"100.01", 3, {"33.34", "33.34", "33.33"}},
        {"-100.00", 3, {"-33.34", "-33.33", "-33.33"}},
        {"0.01", 3, {"0.01", "0.00", "0.00"}},
        {"0.00", 2, {"0.00", "0.00"}},
        {"5.00", 0, {}},
    };
    for (const auto &c : cases) {
        const std::vector<Money> got = demoEqualShares(Money::parse(QString::fromLatin1(c.whole)), c.parts);
        // Compared as text, so a failure prints readable amounts; comparing vectors also checks
        // the number and order of the shares.
        std::vector<std::string> shown;
        for (const Money &m : got)
            shown.push_back(m.toStdString());
        EXPECT_EQ(shown, std::vector<std::string>(c.shares.begin(), c.shares.end()))
            << c.whole << " / " << c.parts;
    }
}

TEST_F(DemoExtras, InjectedErrorsFailTheReadOnce)
{
    // Errors are queued by family name, not by path: "stakeholders" serves
    // /v1/finance/stakeholders.
    for (const char *family : {"debtors", "bonuses", "stakeholders"}) {
        frame().inject(QString::fromLatin1(family), ApiError(QStringLiteral("BOOM"), QString(), 500));
    }
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/debtors"))).code, QStringLiteral("BOOM"));
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/bonuses/month"),
                                    QueryMap{{QStringLiteral("month"), QStringLiteral("2026-01")}}))
                  .code,
              QStringLiteral("BOOM"));
    EXPECT_EQ(refusal(api.extrasGet(QStringLiteral("/v1/finance/stakeholders"))).code, QStringLiteral("BOOM"));
    // The first debtors read used up its error, so the second one answers normally.
    EXPECT_NO_THROW(get("/v1/debtors"));
}

// The reads wait the demo's latency like every operation: a demo closed during the wait fails them
// instead of answering from freed books.
TEST(DemoExtrasWait, AReadWaitingWhenTheDemoClosesFailsSafely)
{
    // Declared before the api that gets a pointer to it, so the clock outlives every demo made
    // below.
    FakeClock clock(demoMorning());
    DemoOptions options;
    options.clock = &clock;
    // The wait must not be zero, or the read could finish before the demo is closed.
    options.latency = std::chrono::milliseconds(5);
    for (const char *path : {"/v1/debtors", "/v1/bonuses/monthly", "/v1/finance/stakeholders"}) {
        // Each path needs a demo of its own, as the one before was destroyed in its pass.
        auto api = std::make_unique<FakeOrvApi>(options);
        auto pending = api->extrasGet(QString::fromLatin1(path));
        // The order matters: the read is started, the demo destroyed, and only then is the task
        // awaited.
        api.reset();
        const std::optional<ApiError> e = errorOf(std::move(pending));
        ASSERT_TRUE(e) << path;
        EXPECT_EQ(e->code, u"NETWORK") << path;
    }
}

} // namespace extras_reads_test
