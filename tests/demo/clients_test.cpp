// The client register: rows computed from orders and receipts, segments, counts, search and sorting.
#include "api/models/clients.h"
#include "demo_raw_key.h"
#include "demo_fixture.h"

namespace clients_test {

using namespace orv;
using namespace orv::test;

namespace {

// Builds a ledger customer with the type fixed to Customer. An empty inn stands for a customer
// without a tax number.
Counterparty customerOf(qint64 id, const QString &name, const QString &kind, const QString &phone,
                        const QString &inn)
{
    Counterparty c;
    c.type = CounterpartyType::Customer;
    c.id = id;
    c.name = name;
    c.kind = kind;
    c.phone = phone;
    c.inn = inn;
    return c;
}

// Four customers of known shape (on top of the three the register adds itself):
// Alfa settled, Beta with open orders due today and in a week plus an overpaid one, Gamma overdue,
// Delta without orders but with an unallocated receipt. Today is 18 March 2026.
class DemoClients : public DemoTest
{
protected:
    void SetUp() override
    {
        // Customers and orders of the ledger are both replaced here, so the sums, counts and
        // orderings expected below follow from these rows. Changing one amount or date shifts
        // expected numbers in several tests.
        FakeData &books = frame().ledger;
        books.customers = {
            customerOf(1, QStringLiteral("Alfa"), QStringLiteral("company"),
                       QStringLiteral("+998 71 200 00 01"), QStringLiteral("301111111")),
            customerOf(2, QStringLiteral("Beta"), QStringLiteral("individual"),
                       QStringLiteral("+998 90 555 76 89"), QStringLiteral("305555555")),
            customerOf(3, QStringLiteral("Gamma"), QStringLiteral("company"),
                       QStringLiteral("+998 71 300 00 03"), QString()),
            customerOf(4, QStringLiteral("Delta"), QStringLiteral("individual"),
                       QStringLiteral("+998 93 400 00 04"), QString()),
        };
        // Has to come before the order() calls, which append to this same list.
        books.orders.clear();
        order(1, 1, QDate(2026, 3, 1), 1000, 1000, std::nullopt);
        // Beta's three orders leave 300 open for today, 300 open for 25 March and 50 paid too much
        // on the third. That gives a debt of 600, an advance of 50 and a balance of 50 - 600 =
        // -550.
        order(2, 2, QDate(2026, 3, 2), 500, 200, QDate(2026, 3, 18));
        order(3, 2, QDate(2026, 3, 3), 300, 0, QDate(2026, 3, 25));
        order(4, 2, QDate(2026, 3, 5), 100, 150, QDate(2026, 3, 6));
        order(5, 3, QDate(2026, 3, 1), 400, 0, QDate(2026, 3, 10));
        PostingExtras extras;
        extras.counterparty =
            CounterpartyRef{CounterpartyType::Customer, 4, QStringLiteral("Delta"), std::nullopt};
        // The unallocated part equals the whole receipt, so none of the 70 belongs to an order and
        // all of it counts as Delta's advance. Its date, 12 March, matters to the as-of test.
        extras.unallocated = Money::som(70);
        books.addRecord(raw(), FakeData::bank3(), Money::som(70), QStringLiteral("oldindan"), QDate(2026, 3, 12),
                        OperationType::CustomerIn, extras);
    }

    // Appends an order with amounts in whole som. A paid amount above the total is allowed and is
    // how an advance arises; std::nullopt leaves the order without a due date.
    void order(qint64 id, qint64 customer, QDate date, qint64 total, qint64 paid, std::optional<QDate> due)
    {
        FakeOrder o;
        o.id = id;
        o.number = QStringLiteral("B-%1").arg(id);
        o.custId = customer;
        o.date = date;
        o.total = Money::som(total);
        o.paid = Money::som(paid);
        o.due = due;
        frame().ledger.orders.push_back(o);
    }

    // Sends one register query and waits for its answer. Filters and params are separate maps of
    // the query, and tests use both because the register takes some settings from either one.
    Paged<ClientRow> list(OrderedMap<QString> filters = {}, QString search = {},
                          std::optional<QString> sort = {}, OrderedMap<QString> params = {})
    {
        ListQuery q;
        q.filters = std::move(filters);
        q.search = std::move(search);
        q.sort = std::move(sort);
        q.params = std::move(params);
        return awaitTask(api.clients(q));
    }

    // Keeps the order of the page, which the sorting tests depend on.
    static QStringList names(const Paged<ClientRow> &page)
    {
        QStringList out;
        for (const ClientRow &r : page.rows)
            out.append(r.name);
        return out;
    }

    // Finds a row by customer id and throws when it is absent, so the test fails there instead of
    // reading a wrong row. The reference points into the given page: a page passed as a temporary
    // lives only to the end of that expression.
    static const ClientRow &row(const Paged<ClientRow> &page, qint64 id)
    {
        for (const ClientRow &r : page.rows)
            if (r.id == id)
                return r;
        throw std::runtime_error("no such row");
    }

    // Reads one number from the counts in the page's meta. A missing group or key makes at()
    // throw, so it cannot pass as a zero count.
    static qint64 count(const Paged<ClientRow> &page, const char *group, const char *key)
    {
        return page.meta.at("counts").at(group).at(key).get<qint64>();
    }
};

TEST_F(DemoClients, RowsAddUpOrdersPaymentsAndDueDates)
{
    const Paged<ClientRow> page = list();
    ASSERT_EQ(page.total, 7) << "four customers and the three the register adds";
    const ClientRow &beta = row(page, 2);
    EXPECT_EQ(beta.code, u"C-2");
    EXPECT_EQ(beta.type, ClientType::Individual);
    // Beta was stored with the number 305555555, so the blank comes from the register and not from
    // the data.
    EXPECT_TRUE(beta.inn.isEmpty()) << "an individual shows no tax number";
    EXPECT_EQ(beta.ordersCount, 3);
    EXPECT_EQ(beta.openOrders, 2) << "the overpaid order is not open";
    EXPECT_EQ(beta.debt, Money::som(600));
    EXPECT_EQ(beta.advance, Money::som(50));
    EXPECT_EQ(beta.dueSoon, Money::som(600)) << "due today and due exactly a week ahead";
    EXPECT_EQ(beta.overdue, Money());
    // The earliest due date among open orders that is not yet past: 18 March comes before 25
    // March, and today itself still qualifies.
    EXPECT_EQ(beta.nextDueDate, DemoFrame::midnight(QDate(2026, 3, 18)));
    EXPECT_EQ(beta.balance, Money::som(-550));
    // Seven days before Beta's first order of 2 March.
    EXPECT_EQ(beta.createdAt, DemoFrame::midnight(QDate(2026, 2, 23)));

    const ClientRow &gamma = row(page, 3);
    EXPECT_EQ(gamma.overdue, Money::som(400));
    // Due on 10 March and still unpaid on 18 March makes eight days.
    EXPECT_EQ(gamma.daysOverdueMax, 8);
    // Gamma's open order is already past due, and a past date is not offered as the next one.
    EXPECT_FALSE(gamma.nextDueDate);
    EXPECT_EQ(row(page, 4).advance, Money::som(70)) << "an unallocated receipt is an advance";
    EXPECT_EQ(row(page, 1).inn, u"301111111");
    EXPECT_EQ(row(page, 192).isBlocked, true);

    // Beta's 600 and Gamma's 400. The balance below sets the advances, 50 from Beta and 70 from
    // Delta, against that debt: 120 - 1000 = -880.
    EXPECT_EQ(page.totals.value(QStringLiteral("debt")), Money::som(1000));
    EXPECT_EQ(page.totals.value(QStringLiteral("balance")), Money::som(120 - 1000));
    EXPECT_EQ(page.counts.value(QStringLiteral("orders_count")), 5);

    // Six days from 18 March end on 24 March, so the order due on the 25th drops out and only the
    // 300 due today remains.
    OrderedMap<QString> window{{QStringLiteral("due_within"), QStringLiteral("6")}};
    EXPECT_EQ(row(list(window), 2).dueSoon, Money::som(300)) << "a week ahead is outside a six-day window";
}

TEST_F(DemoClients, SegmentAndTypeCountsIgnoreTheirOwnFilter)
{
    const Paged<ClientRow> all = list();
    // Segments overlap, so their counts add up to more than seven: Beta alone is in ordered,
    // debtors, advance and due_soon. Settled is Alfa, which has orders and owes nothing; no_orders
    // is Delta and the three added customers.
    const std::pair<const char *, qint64> segments[] = {{"all", 7},     {"ordered", 3},  {"debtors", 2},
                                                        {"advance", 2}, {"due_soon", 1}, {"overdue", 1},
                                                        {"settled", 1}, {"no_orders", 4}};
    for (const auto &[segment, n] : segments)
        EXPECT_EQ(count(all, "segments", segment), n) << segment;
    EXPECT_EQ(count(all, "types", "individual"), 4);
    EXPECT_EQ(count(all, "types", "company"), 3);

    const Paged<ClientRow> people = list({{QStringLiteral("type"), QStringLiteral("individual")}});
    EXPECT_EQ(people.total, 4);
    // Segment counts do follow the type filter: only the four individuals are counted. In the same
    // way the debtors page below counts types over its two customers.
    EXPECT_EQ(count(people, "segments", "all"), 4);
    EXPECT_EQ(count(people, "types", "all"), 7) << "type counts ignore the type filter";

    const Paged<ClientRow> debtors = list({{QStringLiteral("segment"), QStringLiteral("debtors")}});
    EXPECT_EQ(names(debtors), QStringList({"Beta", "Gamma"}));
    EXPECT_EQ(count(debtors, "types", "all"), 2);
    EXPECT_EQ(count(debtors, "segments", "no_orders"), 4) << "segment counts ignore the segment filter";

    const Paged<ClientRow> both = list({{QStringLiteral("type"), QStringLiteral("individual")},
                                        {QStringLiteral("segment"), QStringLiteral("debtors")}});
    EXPECT_EQ(names(both), QStringList{"Beta"});
    EXPECT_EQ(list({{QStringLiteral("segment"), QStringLiteral("all")}}).total, 7);
    // An unknown type is ignored rather than matching nobody, so all seven rows come back.
    EXPECT_EQ(list({{QStringLiteral("type"), QStringLiteral("robot")}}).total, 7);
}

TEST_F(DemoClients, SearchMatchesTextsOrAtLeastThreeDigits)
{
    struct Case
    {
        QString search;
        QStringList found;
    };
    // Text matching trims the search and ignores case, while digits are compared without the
    // spaces of the phone number. "305555" finds nothing because an individual's tax number is
    // hidden from search too, and "71" is too short although two phones contain it. "c-3" matches
    // by customer code.
    const Case cases[] = {
        {QStringLiteral("  BETA "), {"Beta"}}, {QStringLiteral("+998 90 555"), {"Beta"}},
        {QStringLiteral("76 89"), {"Beta"}},   {QStringLiteral("305555"), {}},
        {QStringLiteral("3011"), {"Alfa"}},    {QStringLiteral("71"), {}},
        {QStringLiteral("c-3"), {"Gamma"}},
    };
    for (const Case &k : cases) {
        QStringList found = names(list({}, k.search));
        // Sorted so that the comparison does not depend on the register's own order.
        found.sort();
        EXPECT_EQ(found, k.found) << k.search.toStdString();
    }
}

TEST_F(DemoClients, SortOrders)
{
    const auto sorted = [this](const char *key) { return names(list({}, {}, QString::fromLatin1(key))); };
    EXPECT_EQ(sorted("name"), QStringList({"Alfa", "Beta", "Bosma Uyi MChJ", "Delta", "Gamma",
                                           "Karimova Zarina", "Rahmonov Sherzod"}));
    // The order totals are 1000 for Alfa, 500 + 300 + 100 = 900 for Beta and 400 for Gamma.
    EXPECT_EQ(sorted("-orders_total").mid(0, 3), QStringList({"Alfa", "Beta", "Gamma"}));
    EXPECT_EQ(sorted("-debt").mid(0, 2), QStringList({"Beta", "Gamma"}));
    EXPECT_EQ(sorted("-overdue").front(), u"Gamma");
    // Only Beta has an upcoming due date, so this ascending sort must place rows without a date
    // after it.
    EXPECT_EQ(sorted("next_due").front(), u"Beta");
    const QStringList byLast = sorted("-last_order");
    // Beta ordered last on 5 March. Alfa and Gamma tie on 1 March, and Alfa is expected first.
    EXPECT_EQ(byLast.mid(0, 3), QStringList({"Beta", "Alfa", "Gamma"}));
    // An unknown key falls back to the largest order total first.
    EXPECT_EQ(sorted("unknown"), sorted("-orders_total"));
    EXPECT_EQ(names(list({}, {}, std::nullopt, {{QStringLiteral("sort"), QStringLiteral("name")}})).front(),
              u"Alfa");
}

TEST_F(DemoClients, WindowAsOfAndManagerFallBackOrFilter)
{
    // The window accepts 1 to 90 days. Values just outside, text that is not a number and an empty
    // string all give the default of seven.
    for (const char *text : {"0", "91", "abc", ""}) {
        const Paged<ClientRow> page = list({{QStringLiteral("due_within"), QString::fromLatin1(text)}});
        EXPECT_EQ(page.meta.at("due_within"), 7) << text;
    }
    EXPECT_EQ(list({}, {}, {}, {{QStringLiteral("due_within"), QStringLiteral("90")}}).meta.at("due_within"),
              90);

    const Paged<ClientRow> early =
        list({}, {}, {}, {{QStringLiteral("as_of"), QStringLiteral("2026-03-05")}});
    EXPECT_EQ(early.meta.at("as_of"), "2026-03-05");
    QStringList ids;
    for (const ClientRow &r : early.rows)
        ids.append(QString::number(r.id));
    // The ids are sorted as strings, which is why "192" stands before "2".
    ids.sort();
    EXPECT_EQ(ids, QStringList({"1", "192", "2", "3", "4"})) << "190 and 191 register after the day";
    // Beta's third order is dated 5 March, the as-of day itself, so it is included and the count
    // stays at three.
    EXPECT_EQ(row(early, 2).ordersCount, 3) << "orders after the day do not count";
    EXPECT_EQ(row(early, 2).overdue, Money()) << "nothing was due yet";
    EXPECT_EQ(row(early, 4).advance, Money()) << "the receipt came later";

    const Paged<ClientRow> managed = list({{QStringLiteral("manager_id"), QStringLiteral("2")}});
    ASSERT_EQ(managed.total, 1);
    EXPECT_EQ(managed.rows[0].id, 190);
    // Manager ids start at 1 and the list at index 0, so manager 2 is at(1).
    EXPECT_EQ(managed.rows[0].managerName, ledger().managers.at(1));
}

TEST_F(DemoClients, ACashierMayNotReadTheRegister)
{
    signIn(QStringLiteral("kassir"));
    // Reading the register adds its own customers to the ledger, so an unchanged size shows that
    // the refusal came before that step.
    const std::size_t before = ledger().customers.size();
    const ApiError e = refusal(api.clients(ListQuery()));
    EXPECT_EQ(e.code, u"FORBIDDEN");
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(ledger().customers.size(), before) << "nothing is added before the permission check";
}

} // namespace

} // namespace clients_test
