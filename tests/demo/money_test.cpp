// The account lists, the counterparty picker and the account book with its running balance.
#include "api/json_rules.h"
#include "demo_raw_key.h"
#include "api/models/accounts.h"
#include "api/models/expense_analysis.h"
#include "api/models/expenses.h"
#include "api/models/capabilities.h"
#include "demo_fixture.h"
#include "money/format.h"

namespace money_test {

using namespace orv;
using namespace orv::test;

namespace {

// Checks what each demo user sees of accounts, counterparties and account books, and that a book's
// running balance agrees with the ledger. The tests sign in as one user after another on the same
// books, so every answer depends on the latest signIn(). find() and book() wrap the two calls used
// most, and days() builds the date range for a book. The last two tests need no fixture: they call
// the text match and the day range helpers directly.
class DemoMoney : public DemoTest
{
protected:
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // An empty type list asks for every type the signed-in user may see, and the limit applies to
    // each type separately, not to the whole answer.
    std::vector<Counterparty> find(std::vector<CounterpartyType> types, const QString &text, int limit = 20)
    {
        return awaitTask(api.counterparties(std::move(types), text, limit));
    }

    Paged<CashbookRow> book(const AccountRef &account, ListQuery q = {})
    {
        return awaitTask(api.cashbook(account, std::move(q)));
    }
};

// The page size of 100 is meant to bring a whole range in one page, so the balance checks can
// follow the rows without turning pages.
ListQuery days(const QDate &from, std::optional<QDate> to = std::nullopt, int perPage = 100)
{
    ListQuery q;
    q.from = from;
    q.to = to;
    q.perPage = perPage;
    return q;
}

} // namespace

TEST_F(DemoMoney, AccountLists)
{
    const std::vector<Account> boxes = awaitTask(api.cashboxes());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].balance, ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()));
    EXPECT_EQ(boxes[0].openShift->openedBy, ledger().cashierName());
    EXPECT_EQ(boxes[1].cashiers, QStringList{ledger().employee(509)->name});
    const std::vector<Account> banks = awaitTask(api.bankAccounts());
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(banks[0].mfo, u"01158");
    EXPECT_EQ(banks[1].accountMasked, u"•••• 9052");
    EXPECT_FALSE(banks[0].balanceHidden);

    // From here on the answers are those of a cashier; the accountant's lists above stay as they
    // were read.
    signIn(QStringLiteral("kassir"));
    const std::vector<Account> mine = awaitTask(api.cashboxes());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].ref.id, 1);
    EXPECT_TRUE(awaitTask(api.bankAccounts()).empty()) << "a cashier has no bank: not even its names";
    // What a cashier's money-in form offers: the own cashbox only.
    const Capabilities caps = awaitTask(api.capabilities(std::nullopt));
    // Narrows the two account lists the user can read by the capabilities. The cashier's bank list
    // is empty, so one cashbox is left to offer.
    const std::vector<Account> offered =
        selectableAccounts(caps, mine, awaitTask(api.bankAccounts()), /*incoming*/ true);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].ref.type, AccountType::Cashbox);
}

TEST_F(DemoMoney, CounterpartyPicker)
{
    const std::vector<Counterparty> all = find({}, {});
    // The customers are cut at the limit of 20 while the ten suppliers and fourteen employees fit
    // whole, which gives 44 rows.
    ASSERT_EQ(all.size(), 20u + 10u + 14u) << "accountant: customers (20 of 24), suppliers, employees";
    EXPECT_EQ(all.front().type, CounterpartyType::Customer);
    ASSERT_TRUE(all.front().debt) << "debts attached for customers.customer.finance";

    // A limit of zero is raised to one row, and a limit above the number of customers returns all
    // 24.
    EXPECT_EQ(find({CounterpartyType::Customer}, {}, 0).size(), 1u);
    EXPECT_EQ(find({CounterpartyType::Customer}, {}, 100).size(), 24u);
    // The query is trimmed and compared without regard to case.
    EXPECT_EQ(find({CounterpartyType::Customer}, QStringLiteral("  SAMARQAND ")).at(0).name,
              u"Samarqand Non");
    EXPECT_EQ(find({CounterpartyType::Supplier}, QStringLiteral("604000000")).at(0).id, 300);

    const Counterparty c = ledger().customers.at(0);
    // The phone may be stored with signs between its digits, so only the digits are collected. A
    // phone ending in 45-67 gives "4567", which is then searched as "45 67" to show that a space
    // in the query does not matter.
    QString digits;
    for (const QChar ch : c.phone)
        if (ch.isDigit())
            digits.append(ch);
    const QString four = digits.right(4);
    bool found = false;
    // Other customers may share the four digits, so the loop asks only whether this one is among
    // the results.
    for (const Counterparty &x : find({CounterpartyType::Customer}, four.left(2) + u' ' + four.right(2), 50))
        found = found || x.id == c.id;
    EXPECT_TRUE(found) << "four digits search the phone";
    // Each row found must be explained by its name or tax number; a row found by its phone alone
    // would fail here.
    for (const Counterparty &x : find({CounterpartyType::Customer}, digits.right(3), 50))
        EXPECT_TRUE(x.name.contains(digits.right(3)) || x.inn.contains(digits.right(3)))
            << "three digits do not search phones";

    // Naming a type the user may not see is refused, whereas an empty type list quietly leaves
    // such types out, as the cashier's view below shows.
    const ApiError other = refusal(api.counterparties({CounterpartyType::Other}, {}, 20));
    EXPECT_EQ(other.code, u"FORBIDDEN");
    EXPECT_EQ(other.message, u"Bu turdagi kontragentlarni koʻrishga ruxsatingiz yoʻq");

    signIn(QStringLiteral("direktor"));
    const std::vector<Counterparty> owner = find({CounterpartyType::Owner}, {});
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].name, u"Rahimov A. (egasi)");
    EXPECT_EQ(owner[0].percent, u"100");

    signIn(QStringLiteral("kassir"));
    const std::vector<Counterparty> cashierView = find({}, {}, 50);
    ASSERT_EQ(cashierView.size(), 24u) << "a cashier sees customers only";
    // The debt is absent for a cashier, not zero: a zero would say that the customer owes nothing.
    EXPECT_FALSE(cashierView[0].debt) << "and no debts";

    // A user with no role holds no permission the picker needs: refused, like every read.
    signIn(QStringLiteral("user500"));
    EXPECT_EQ(refusal(api.counterparties({}, {}, 20)).status, 403);
}

TEST_F(DemoMoney, CustomersWithoutADebtRowReadZero)
{
    // Settling all orders of customer 101 straight in the ledger leaves nothing owed. To a user
    // who may see debts this has to read as zero and not as a missing value.
    for (FakeOrder &o : frame().ledger.orders)
        if (o.custId == 101)
            o.paid = o.total;
    const std::vector<Counterparty> rows = find({CounterpartyType::Customer}, QStringLiteral("Andijon"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].debt, Money());
    EXPECT_EQ(rows[0].advance, Money());
}

TEST_F(DemoMoney, TheCashBookClosesAtTheBalance)
{
    const QDate today(2026, 3, 18);
    // A query without dates opens the book for today alone, which the meta block confirms.
    const Paged<CashbookRow> todayOnly = book(FakeData::cashbox1());
    EXPECT_EQ(QString::fromStdString(todayOnly.meta["from"].get<std::string>()), u"2026-03-18");
    EXPECT_EQ(moneyFromJson(todayOnly.meta["opening"]),
              ledger().accountOpeningAt(orv::test::raw(), FakeData::cashbox1(), today));

    const Paged<CashbookRow> year = book(FakeData::cashbox1(), days(QDate(2026, 1, 1), today));
    ASSERT_LE(year.rows.size(), 100u);
    EXPECT_EQ(moneyFromJson(year.meta["opening"]), Money::som(4500000));
    EXPECT_EQ(year.totals.valueOr(QStringLiteral("closing"), {}), ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()));
    // Replays the book from its opening balance: each row adds its signed amount, and the sum must
    // equal the balance printed on that row. An inflow of 200 000 as the first row would have to
    // show 4 700 000.
    Money running = Money::som(4500000);
    for (const CashbookRow &row : year.rows) {
        running += row.record.signedAmount();
        EXPECT_EQ(row.balanceAfter, running) << row.record.number.toStdString();
    }
    // The last row closes the book only if the whole range fits on this page; with more than 100
    // rows it would be a balance from the middle.
    if (year.total <= 100) {
        EXPECT_EQ(year.rows.back().balanceAfter, ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()));
    }
    // Rows run from the oldest to the newest, the direction a running balance needs; equal moments
    // are allowed.
    for (std::size_t i = 1; i < year.rows.size(); ++i)
        EXPECT_LE(*year.rows[i - 1].record.paidAt, *year.rows[i].record.paidAt);

    // With no end date the range is the single day it starts on, so rows of 17 or 18 March must
    // not appear.
    const Paged<CashbookRow> oneDay = book(FakeData::bank3(), days(QDate(2026, 3, 16)));
    for (const CashbookRow &row : oneDay.rows)
        EXPECT_EQ(row.record.date.date(), QDate(2026, 3, 16));
}

TEST_F(DemoMoney, ASearchHidesRowsButKeepsTheBalances)
{
    const ListQuery range = days(QDate(2026, 3, 1), QDate(2026, 3, 18));
    const Paged<CashbookRow> all = book(FakeData::bank3(), range);
    // A copy of the same range, so the two books differ in the search text alone.
    ListQuery search = range;
    search.search = QStringLiteral("Click");
    const Paged<CashbookRow> clicks = book(FakeData::bank3(), search);
    ASSERT_FALSE(clicks.rows.empty());
    // The search has to hide at least one row, or the equal totals below would prove nothing.
    ASSERT_LT(clicks.total, all.total);
    // The closing balance and the inflow total belong to the date range, so the search leaves them
    // unchanged.
    EXPECT_EQ(clicks.totals.valueOr(QStringLiteral("closing"), {}),
              all.totals.valueOr(QStringLiteral("closing"), {}));
    EXPECT_EQ(clicks.totals.valueOr(QStringLiteral("in"), {}), all.totals.valueOr(QStringLiteral("in"), {}));
    for (const CashbookRow &row : clicks.rows) {
        // The same record is looked up in the full book by id, since hiding rows changes its
        // position but must not change its balance.
        const auto same = std::find_if(all.rows.begin(), all.rows.end(),
                                       [&row](const CashbookRow &r) { return r.record.id == row.record.id; });
        ASSERT_NE(same, all.rows.end());
        EXPECT_EQ(same->balanceAfter, row.balanceAfter);
    }
    // The page totals, unlike the totals, count only the rows shown.
    Money pageIn;
    for (const CashbookRow &row : clicks.rows)
        if (row.record.direction == Direction::Inflow)
            pageIn += row.record.amount;
    EXPECT_EQ(clicks.pageTotals.valueOr(QStringLiteral("in"), {}), pageIn);

    // An amount query: digits with a (no-break) space between the groups.
    const MoneyRecord &first = clicks.rows.front().record;
    // The amount is typed as the screen formats it. Other records may carry the same amount, so it
    // is enough that this one is found.
    ListQuery byAmount = range;
    byAmount.search = Fmt::amount(first.amount);
    bool hit = false;
    for (const CashbookRow &row : book(FakeData::bank3(), byAmount).rows)
        hit = hit || row.record.id == first.id;
    EXPECT_TRUE(hit);
}

TEST_F(DemoMoney, ACashierOpensOnlyTheirCashbook)
{
    signIn(QStringLiteral("kassir"));
    const ApiError e = refusal(api.cashbook(FakeData::cashbox2(), ListQuery()));
    EXPECT_EQ(e.code, u"CASHBOX_FORBIDDEN");
    EXPECT_EQ(e.status, 403);
    EXPECT_EQ(e.message, u"Bu kassa sizga biriktirilmagan");
    // The cashier's own cashbox opens; the result is not used because only the absence of a
    // refusal matters.
    book(FakeData::cashbox1());
    // A bank account's book is the bank section's, which a cashier has not.
    EXPECT_EQ(refusal(api.cashbook(FakeData::bank3(), ListQuery())).code, u"FORBIDDEN");
}

TEST(DemoMatch, AmountsAndTexts)
{
    const std::vector<Money> amounts{Money::som(150000), Money::parse(u"1500.50")};
    EXPECT_TRUE(DemoFrame::match(QStringLiteral("150 000"), {}, amounts));
    EXPECT_TRUE(DemoFrame::match(QStringLiteral("150\u00A0000"), {}, amounts));
    // A comma serves as the decimal sign and a missing digit as zero, so "1500,5" equals 1500.50.
    // Three decimals, as in the next line, make no amount.
    EXPECT_TRUE(DemoFrame::match(QStringLiteral("1500,5"), {}, amounts));
    EXPECT_FALSE(DemoFrame::match(QStringLiteral("1500,555"), {}, amounts));
    EXPECT_TRUE(DemoFrame::match(QStringLiteral("  PAY-2026 "), {QStringLiteral("pay-20260101-001")}));
    EXPECT_TRUE(DemoFrame::match(QStringLiteral("0101"), {QStringLiteral("PAY-20260101-001")}, amounts))
        << "a number that is no amount still finds the text";
    // A blank query matches everything, even a row without texts.
    EXPECT_TRUE(DemoFrame::match(QStringLiteral(" "), {}));
    // Spaces inside the query count as typed: one space does not match two.
    EXPECT_FALSE(DemoFrame::match(QStringLiteral("nur print"), {QStringLiteral("Nur  Print")}));
}

TEST(DemoRange, DayBoundsAreInclusive)
{
    const QDate d(2026, 3, 10);
    EXPECT_TRUE(DemoFrame::inRange(d, d, d));
    EXPECT_FALSE(DemoFrame::inRange(d, d.addDays(1), std::nullopt));
    // A missing date passes when there are no bounds but falls outside as soon as one is set, as
    // the next line shows.
    EXPECT_TRUE(DemoFrame::inRange(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(DemoFrame::inRange(std::nullopt, d, std::nullopt));
}

} // namespace money_test
