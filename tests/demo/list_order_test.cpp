// The journal and the bank lines page by page: every page holds exactly the rows a stable sort of the
// whole filtered list puts there, also where a page boundary falls between equal sort keys, and the
// totals are those of the whole list.
#include "api/list_query.h"
#include "demo_raw_key.h"
#include "api/models/bank_lines.h"
#include "api/models/money_record.h"
#include "api/paged.h"
#include "demo_fixture.h"

#include <algorithm>
#include <functional>

namespace list_order_test {

using namespace orv;
using namespace orv::test;

// Loads the demo ledger with a thousand records full of equal sort keys and checks that the money
// journal and the bank line list cut their pages from one fixed order. For the journal, expected()
// sorts the ledger's own records into a reference list, and the tests compare the ids, total and
// sums the api returns with slices of it. The bank line test builds its reference by walking the
// stored lines backwards instead. Both references hold pointers into the stored data, so they are
// taken after the books have been changed, not before.
class ListOrder : public DemoTest
{
protected:
    void SetUp() override
    {
        signIn(QStringLiteral("zevardor"));
        // A thousand records on one day with three amounts: many share their paid moment (the ledger
        // draws the minute) and their amount, so equal keys straddle every page boundary.
        FakeData &books = frame().ledger;
        // Odd i goes to bank3 and even i to bank4, and the amounts cycle through 1000, 2000 and
        // 3000. OtherOut falls on multiples of four, which are all even, so bank3 gets only
        // OtherIn from this loop: i = 5 is 3000 into bank3, i = 8 is 3000 out of bank4.
        for (int i = 0; i < 1000; ++i)
            books.addRecord(orv::test::raw(), i % 2 ? FakeData::bank3() : FakeData::bank4(), Money::som(1000 * (1 + i % 3)),
                            QStringLiteral("tie ") + QString::number(i), QDate(2026, 3, 10),
                            i % 4 ? OperationType::OtherIn : OperationType::OtherOut);
    }

    // The whole list as a stable sort of the journal gives it, for the journal's sort keys.
    std::vector<const MoneyRecord *> expected(const QString &sort,
                                              const std::function<bool(const MoneyRecord &)> &keep)
    {
        // The rows start in ledger order, and that order decides ties: the stable sort below
        // leaves records with equal keys as they were collected here.
        std::vector<const MoneyRecord *> rows;
        for (const MoneyRecord &r : ledger().records(orv::test::raw()))
            if (keep(r))
                rows.push_back(&r);
        // A record without a paid moment is placed by its date, so every row has a key to compare.
        const auto when = [](const MoneyRecord *r) { return r->paidAt.value_or(r->date); };
        // Amounts are compared by absolute value, so a negative amount sorts by its size. An
        // unknown or empty sort string falls through to the default order at the end, the one
        // branch that breaks ties itself, by id.
        std::stable_sort(rows.begin(), rows.end(), [&](const MoneyRecord *a, const MoneyRecord *b) {
            if (sort == u"date")
                return when(a) < when(b);
            if (sort == u"amount")
                return a->amount.abs() < b->amount.abs();
            // This is not the "amount" list read backwards: only the operands are swapped, so ties
            // still keep ledger order. Amounts 3000, 1000, 3000 come out as the first 3000, the
            // second 3000, then 1000.
            if (sort == u"-amount")
                return b->amount.abs() < a->amount.abs();
            // Newest first; of two at the same moment the later posting first.
            return when(b) < when(a) || (when(a) == when(b) && b->id < a->id);
        });
        return rows;
    }
};

TEST_F(ListOrder, JournalPagesAreSlicesOfTheStablySortedList)
{
    const auto all = [](const MoneyRecord &) { return true; };
    // Must select the same rows as the account and direction filters put into the query below,
    // since the reference list is built with this predicate and the page with those filters.
    const auto bank3In = [](const MoneyRecord &r) {
        return r.account == FakeData::bank3() && r.direction == Direction::Inflow;
    };
    // An empty sort leaves query.sort untouched, so those cases check the default order of the
    // journal.
    const struct
    {
        const char *sort;
        bool filtered;
    } cases[] = {{"", false},        {"date", false}, {"amount", false},
                 {"-amount", false}, {"", true},      {"-amount", true}};
    for (const auto &c : cases) {
        const QString sort = QString::fromLatin1(c.sort);
        // The two lambdas have different types, so one branch is wrapped in std::function to give
        // the conditional a common type to convert the other to.
        const std::vector<const MoneyRecord *> rows =
            expected(sort, c.filtered ? std::function<bool(const MoneyRecord &)>(bank3In) : all);
        // Summed over the whole filtered list and with the amounts as stored, without the abs() of
        // the sort key; every page must report these same sums.
        Money in;
        Money out;
        for (const MoneyRecord *r : rows)
            (r->direction == Direction::Inflow ? in : out) += r->amount;
        for (const int perPage : {25, 100}) {
            // Rounds up, so a partly filled last page counts: 1030 rows at 100 per page give (1030
            // + 99) / 100 = 11. The loop then asks for one page more, which must come back empty
            // but with the full totals.
            const int pages = int((rows.size() + std::size_t(perPage) - 1) / std::size_t(perPage));
            for (int page = 1; page <= pages + 1; ++page) {
                ListQuery query(page, perPage);
                if (!sort.isEmpty())
                    query.sort = sort;
                if (c.filtered) {
                    query.filters.insert(QStringLiteral("account"), QStringLiteral("bank:3"));
                    query.filters.insert(QStringLiteral("direction"), QStringLiteral("in"));
                }
                const Paged<MoneyRecord> got = awaitTask(api.money(query));
                // Both bounds are clamped to the list, which keeps the slice valid past its end:
                // for page 12 of 100 over 1030 rows, start is min(1030, 1100) = 1030 and end is
                // 1030, so nothing is wanted.
                const std::size_t start = std::min(rows.size(), std::size_t(page - 1) * std::size_t(perPage));
                const std::size_t end = std::min(rows.size(), start + std::size_t(perPage));
                std::vector<qint64> want;
                for (std::size_t i = start; i < end; ++i)
                    want.push_back(rows[i]->id);
                std::vector<qint64> ids;
                for (const MoneyRecord &r : got.rows)
                    ids.push_back(r.id);
                // Asserted on the id vectors as a whole, so order, length and content are checked
                // at once and the test stops at the first page that differs.
                ASSERT_EQ(ids, want) << "sort '" << c.sort << "' filtered " << c.filtered << " page " << page
                                     << " of " << perPage;
                EXPECT_EQ(got.total, qint64(rows.size()));
                ASSERT_NE(got.totals.find(QStringLiteral("in")), nullptr);
                EXPECT_EQ(*got.totals.find(QStringLiteral("in")), in);
                EXPECT_EQ(*got.totals.find(QStringLiteral("out")), out);
            }
        }
    }
}

TEST_F(ListOrder, ReversedRecordsAndNewPostsKeepTheirPlaces)
{
    // A reversal rewrites its record in place and adds one: both lists stay slices of the sort.
    const qint64 first = ledger().records(orv::test::raw()).front().id;
    ASSERT_TRUE(frame().ledger.reverse(orv::test::raw(), first, QStringLiteral("xato")).has_value());
    // Built after the reversal, so the added record is in the reference list and the pointers
    // refer to the ledger as it now stands.
    const std::vector<const MoneyRecord *> rows =
        expected(QString(), [](const MoneyRecord &) { return true; });
    ListQuery query(1, 100);
    const Paged<MoneyRecord> got = awaitTask(api.money(query));
    // SetUp alone adds a thousand records, so the first page has to be full; the check also keeps
    // the index loop inside the page.
    ASSERT_EQ(got.rows.size(), 100u);
    for (std::size_t i = 0; i < got.rows.size(); ++i)
        EXPECT_EQ(got.rows[i].id, rows[i]->id) << i;
    const MoneyRecord *reversed = frame().ledger.find(orv::test::raw(), first);
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->status, MoneyStatus::Reversed);
    // An id that no record carries gives a null pointer.
    EXPECT_EQ(frame().ledger.find(orv::test::raw(), -5), nullptr);
}

TEST_F(ListOrder, BankLinePagesAreSlicesNewestFirst)
{
    // The answer is not used. The call comes before the lines are added by hand, so anything a
    // first read puts into the list stands ahead of them.
    awaitTask(api.bankLines(ListQuery()));
    std::vector<DemoBankLine> &lines = frame().closing.lines;
    // The dates run from 1 to 15 March and start again, so they do not follow the order of
    // insertion: i = 15 is dated 1 March, yet it must be listed before i = 14 of 15 March. Newest
    // first therefore means last added first here, not latest date first.
    for (int i = 0; i < 260; ++i) {
        DemoBankLine line;
        line.id = ++frame().closing.lineSeq;
        line.accountId = i % 2 ? 3 : 4;
        line.date = QDate(2026, 3, 1 + i % 15);
        line.direction = i % 3 ? Direction::Inflow : Direction::Outflow;
        line.amount = Money::som(100 + i);
        line.importId = 1;
        line.rowNo = i + 1;
        line.dedupeKey = QStringLiteral("t:") + QString::number(line.id);
        // Every fifth line gets a match of 50 against an amount of at least 100, so a part of it
        // stays open: i = 10 is a line of 110 with 50 matched. These are rows for the "partial"
        // filter.
        if (i % 5 == 0)
            line.matches.push_back(
                DemoLineMatch{1, 0, Money::som(50), QStringLiteral("x"), {}, false, {}, {}});
        lines.push_back(std::move(line));
    }
    for (const char *status : {"", "unmatched", "partial"}) {
        // Pointers into lines are collected only now, after the last push_back, since a growing
        // vector may move its elements.
        std::vector<const DemoBankLine *> want;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (!*status || it->status() == QLatin1String(status))
                want.push_back(&*it);
        Money in;
        Money out;
        Money unmatchedIn;
        Money unmatchedOut;
        for (const DemoBankLine *l : want) {
            (l->direction == Direction::Inflow ? in : out) += l->amount;
            (l->direction == Direction::Inflow ? unmatchedIn : unmatchedOut) += l->unmatched();
        }
        // Runs at least one page past the end. With 260 rows, 260 / 50 + 2 = 7: page 6 holds the
        // last ten and page 7 is empty.
        for (int page = 1; page <= int(want.size() / 50) + 2; ++page) {
            ListQuery query(page, 50);
            if (*status)
                query.filters.insert(QStringLiteral("status"), QString::fromLatin1(status));
            const Paged<BankLine> got = awaitTask(api.bankLines(query));
            const std::size_t start = std::min(want.size(), std::size_t(page - 1) * 50);
            const std::size_t end = std::min(want.size(), start + 50);
            // Has to hold before the loop below, which indexes the returned page by i - start.
            ASSERT_EQ(got.rows.size(), end - start) << status << " page " << page;
            for (std::size_t i = start; i < end; ++i)
                EXPECT_EQ(got.rows[i - start].id, want[i]->id);
            EXPECT_EQ(got.total, qint64(want.size()));
            ASSERT_NE(got.totals.find(QStringLiteral("unmatched_in")), nullptr);
            ASSERT_NE(got.totals.find(QStringLiteral("unmatched_out")), nullptr);
            EXPECT_EQ(*got.totals.find(QStringLiteral("in")), in);
            EXPECT_EQ(*got.totals.find(QStringLiteral("out")), out);
            EXPECT_EQ(*got.totals.find(QStringLiteral("unmatched_in")), unmatchedIn);
            EXPECT_EQ(*got.totals.find(QStringLiteral("unmatched_out")), unmatchedOut);
        }
    }
}

} // namespace list_order_test
