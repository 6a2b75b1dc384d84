// The demo's installment plans on an order added to the seeded books: versions (the first saved at
// once, later ones through the approval gate), payments after a save filling the parts in order,
// and refused schedules that change nothing.
#include "api/demo/demo_pack_state.h"
#include "api/models/installments.h"
#include "demo_fixture.h"
#include "write_keys.h"

namespace installments_test {

using namespace orv;
using namespace orv::test;

// Drives saving and reading an installment plan for one order with a debt, placed in the ledger
// next to the seeded data. Payments are simulated by raising the order's paid amount, after which
// the plan is read again. Statuses and remainders must then follow from the order and the saved
// schedule. Tests about refused or held writes save a first version, note the pack's id counter
// and compare it afterwards, since a write that created anything would have moved it.
class DemoInstallments : public DemoTest
{
protected:
    // This order has 500 000 of 3 500 000 paid, so its debt is 3 000 000, the sum a schedule must
    // reach. The second order is fully paid and serves only the refusal for having no debt.
    static constexpr qint64 kOrder = 98001;
    static constexpr qint64 kPaidOrder = 98002;
    // Due dates are offsets from this day, so it has to agree with the day on the demo's clock for
    // "overdue" and "pending" to come out as expected.
    const QDate today{2026, 3, 18};

    void SetUp() override
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = 980;
        c.name = QStringLiteral("Boʻlib Toʻlovchi");
        frame().ledger.customers.push_back(c);
        for (const qint64 id : {kOrder, kPaidOrder}) {
            FakeOrder o;
            o.id = id;
            o.number = QStringLiteral("T-") + QString::number(id);
            o.custId = c.id;
            o.date = today.addDays(-30);
            o.total = Money::som(3500000);
            o.paid = Money::som(id == kOrder ? 500000 : 3500000);
            frame().ledger.orders.push_back(o);
        }
    }
    // Finds the order anew on each call, since a reference kept into the vector would dangle once
    // the vector grows. The last return only satisfies the signature; SetUp has added the order.
    FakeOrder &order()
    {
        for (FakeOrder &o : frame().ledger.orders)
            if (o.id == kOrder)
                return o;
        return frame().ledger.orders.front();
    }
    // Three parts of a million, given out of order: due in 10 days, 5 days ago and today.
    std::vector<InstallmentDue> rows()
    {
        return {{today.addDays(10), Money::som(1000000)},
                {today.addDays(-5), Money::som(1000000)},
                {today, Money::som(1000000)}};
    }
    // An empty list stands for the default rows, so a schedule without parts cannot be sent
    // through this helper; that case calls the api itself.
    InstallmentPlan save(const QString &key, std::vector<InstallmentDue> r = {})
    {
        return awaitTask(api.saveInstallments(kOrder, testWriteKey(key), r.empty() ? rows() : r,
                                              QStringLiteral("Mijoz soʻradi")));
    }
};

TEST_F(DemoInstallments, PaymentsAfterTheSaveFillThePartsInOrder)
{
    EXPECT_FALSE(awaitTask(api.installments(kOrder)).active);

    const InstallmentPlan saved = save(QStringLiteral("s-1"));
    ASSERT_TRUE(saved.active);
    const std::vector<InstallmentItem> &items = saved.active->items;
    ASSERT_EQ(items.size(), 3u);
    // The save sorts the parts by due date and then numbers them: given as +10, -5 and 0 days,
    // they come back as -5, 0 and +10 with seq 1 to 3.
    EXPECT_EQ(items[0].dueDate.date(), today.addDays(-5));
    EXPECT_EQ(items[2].dueDate.date(), today.addDays(10));
    EXPECT_EQ(items[2].seq, 3);
    // The 500 000 paid before the save counts for no part.
    EXPECT_EQ(items[0].status, QStringLiteral("overdue"));
    // A part due today is not overdue yet.
    EXPECT_EQ(items[1].status, QStringLiteral("pending"));
    EXPECT_EQ(saved.active->scheduleGap, Money());

    // The 1 500 000 fills the first part with 1 000 000 and leaves 500 000 for the second, while
    // the third gets nothing. The debt falls to 3 500 000 - 2 000 000 = 1 500 000, which equals
    // the open 500 000 + 1 000 000, so the schedule gap stays zero.
    order().paid += Money::som(1500000);
    const InstallmentPlan paid = awaitTask(api.installments(kOrder));
    const std::vector<InstallmentItem> &after = paid.active->items;
    EXPECT_EQ(after[0].status, QStringLiteral("paid"));
    EXPECT_EQ(after[1].status, QStringLiteral("partial"));
    EXPECT_EQ(after[1].paid, Money::som(500000));
    EXPECT_EQ(after[1].remaining, Money::som(500000));
    EXPECT_EQ(after[2].status, QStringLiteral("pending"));
    EXPECT_EQ(paid.debt, Money::som(1500000));
    EXPECT_EQ(paid.active->scheduleGap, Money());

    // The replayed key answers the plan as it was saved.
    EXPECT_EQ(save(QStringLiteral("s-1")).active->items[0].status, QStringLiteral("overdue"));
}

TEST_F(DemoInstallments, ASecondVersionSupersedesTheFirst)
{
    const InstallmentPlan first = save(QStringLiteral("s-1"));
    // One part for the whole 3 000 000 is enough; a later version need not have as many parts as
    // the one it replaces.
    const InstallmentPlan second = save(QStringLiteral("s-2"), {{today.addDays(30), Money::som(3000000)}});
    ASSERT_EQ(second.versions.size(), 2u);
    // Versions are listed newest first. The replaced one keeps its three parts and records when it
    // was superseded, so the history stays readable.
    EXPECT_EQ(second.versions[0].version, 2);
    EXPECT_EQ(second.versions[0].status, QStringLiteral("active"));
    EXPECT_EQ(second.versions[1].status, QStringLiteral("superseded"));
    EXPECT_TRUE(second.versions[1].supersededAt);
    EXPECT_EQ(second.versions[1].itemsCount, 3);
    EXPECT_EQ(second.active->version, 2);
    EXPECT_NE(second.active->id, first.active->id);
}

TEST_F(DemoInstallments, AWriteHeldForApprovalChangesNoPlan)
{
    save(QStringLiteral("s-1"));
    // Registers a waiting approval under this key, so the save below ends in PendingApproval with
    // the same id instead of writing.
    const qint64 held = holdApproval(frame(), QStringLiteral("held"), QStringLiteral("debt.installments"));
    const qint64 seq = frame().pack.idSeq;
    const std::vector<InstallmentDue> later{{today.addDays(40), Money::som(3000000)}};
    bool pending = false;
    try {
        awaitTask(api.saveInstallments(kOrder, testWriteKey(QStringLiteral("held")), later,
                                       QStringLiteral("Qayta jadval")));
    } catch (const PendingApproval &p) {
        pending = p.id == held;
    }
    EXPECT_TRUE(pending);
    const InstallmentPlan plan = awaitTask(api.installments(kOrder));
    EXPECT_EQ(plan.versions.size(), 1u);
    // An unchanged counter shows that the held write took no ids, not even for a version it then
    // dropped.
    EXPECT_EQ(frame().pack.idSeq, seq);

    // Once the approval is gone, the same key runs: nothing was remembered for it.
    frame().closing.approvalByKey.erase(frame().ownKey(QStringLiteral("held")));
    // The new plan is version 2: the held attempt did not use up a version number.
    EXPECT_EQ(awaitTask(api.saveInstallments(kOrder, testWriteKey(QStringLiteral("held")), later,
                                             QStringLiteral("Qayta jadval")))
                  .active->version,
              2);
}

TEST_F(DemoInstallments, BadSchedulesAreRefusedAndChangeNothing)
{
    // A valid plan comes first, so the checks at the end can show that the refusals neither
    // replaced it nor added to it.
    save(QStringLiteral("s-1"));
    const qint64 seq = frame().pack.idSeq;
    // One part more than the 36 allowed. The parts add up to only 37, yet the answer is not a sum
    // mismatch, so the number of parts is checked before the sum.
    std::vector<InstallmentDue> tooMany(37, InstallmentDue{today, Money::som(1)});
    std::vector<InstallmentDue> zero = rows();
    // The sum is now wrong as well, but the zero amount is reported, so single amounts are checked
    // before the total.
    zero[1].amount = Money();
    std::vector<InstallmentDue> noDate = rows();
    noDate[0].dueDate = QDate();
    std::vector<InstallmentDue> short1 = rows();
    // Short by the smallest unit, giving 2 999 999.99 against 3 000 000.00: the sum must match
    // exactly, without tolerance.
    short1[0].amount -= Money::parse(u"0.01");
    struct Case
    {
        const char *what;
        qint64 order;
        std::vector<InstallmentDue> rows;
        const char *reason;
        const char *code;
        int status;
    };
    // The reason " abcd " has six characters but only four once trimmed, which is too short. An
    // unknown order is a 404, while a paid one is a 409 because the order exists but has nothing
    // left to schedule.
    const Case cases[] = {
        {"no rows", kOrder, {}, "Mijoz soʻradi", "VALIDATION_FAILED", 422},
        {"37 rows", kOrder, tooMany, "Mijoz soʻradi", "VALIDATION_FAILED", 422},
        {"zero part", kOrder, zero, "Mijoz soʻradi", "INVALID_AMOUNT", 422},
        {"no date", kOrder, noDate, "Mijoz soʻradi", "VALIDATION_FAILED", 422},
        {"sum", kOrder, short1, "Mijoz soʻradi", "INSTALLMENTS_SUM_MISMATCH", 422},
        {"reason", kOrder, rows(), " abcd ", "REASON_REQUIRED", 422},
        {"unknown order", 999999, rows(), "Mijoz soʻradi", "NOT_FOUND", 404},
        {"no debt", kPaidOrder, rows(), "Mijoz soʻradi", "NO_DEBT", 409},
    };
    for (const Case &c : cases) {
        const ApiError e = refusal(api.saveInstallments(c.order, testWriteKey(QStringLiteral("bad")), c.rows,
                                                        QString::fromUtf8(c.reason)));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.what;
        EXPECT_EQ(e.status, c.status) << c.what;
    }
    const ApiError sum = refusal(api.saveInstallments(kOrder, testWriteKey(QStringLiteral("bad")), short1,
                                                      QStringLiteral("Mijoz soʻradi")));
    // Both sums are returned as text with two decimals, so the difference of 0.01 is not lost to
    // rounding.
    EXPECT_EQ(sum.details.value("expected", ""), "3000000.00");
    EXPECT_EQ(sum.details.value("got", ""), "2999999.99");
    EXPECT_FALSE(fieldErrors(sum, QStringLiteral("items")).isEmpty());

    EXPECT_EQ(frame().pack.idSeq, seq);
    EXPECT_EQ(awaitTask(api.installments(kOrder)).versions.size(), 1u);

    // 36 parts that add up to the debt are taken.
    std::vector<InstallmentDue> many;
    // The debt is 300 000 000 in minor units and does not divide evenly by 36. The 35 later parts
    // of 8 333 333 make 291 666 655, so the first part takes the remaining 8 333 345 and the total
    // is exact.
    for (int i = 0; i < 36; ++i)
        many.push_back({today.addMonths(i), Money::fromMinor(BigInt(i == 0 ? 300000000 - 35 * 8333333 : 8333333))});
    EXPECT_EQ(save(QStringLiteral("s-36"), many).active->items.size(), 36u);
    EXPECT_TRUE(booksBalance(ledger()));
}

} // namespace installments_test
