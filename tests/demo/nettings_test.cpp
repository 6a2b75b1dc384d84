// The demo's nettings over one organisation added to the seeded books as a customer and a supplier: the smaller
// debt caps a netting, a netted debt cannot be netted again, reversal frees it, and refused input
// changes nothing.
#include "money/firm_clock.h"
#include "api/demo/demo_pack_state.h"
#include "api/models/calendar.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/nettings.h"
#include "demo_fixture.h"
#include "l10n/tr.h"
#include "lang_guard.h"
#include "write_keys.h"

namespace nettings_test {

using namespace orv;
using namespace orv::test;

// Nets what a customer owes against what is owed to a supplier of the same organisation, and
// checks the documents, the remaining debts and the refusals. SetUp() adds one such pair to the
// ledger, with 5 000 000 owed on one side and 3 000 000 on the other, and draft() gives a valid
// netting of the two for a test to vary. Each write carries a key, and a key that succeeded
// returns its first document again, so new operations need new keys. The demo's own netting is
// already stored beside those the tests make.
class DemoNettings : public DemoTest
{
protected:
    static constexpr qint64 kCustomer = 960;
    static constexpr qint64 kSupplier = 360;
    // The customer and the supplier are one organisation: they carry one tax number.
    inline static const QString kInn = QStringLiteral("309600360");
    // Must be the day the demo's clock shows: the drafts default to this day, and the day after it
    // has to be refused as future.
    const QDate today{2026, 3, 18};

    void SetUp() override
    {
        Counterparty c;
        c.type = CounterpartyType::Customer;
        c.id = kCustomer;
        c.name = QStringLiteral("Sardor Savdo");
        c.inn = kInn;
        frame().ledger.customers.push_back(c);
        // An unpaid order of 5 000 000 is the whole debt of this customer, so a test can expect
        // exact figures.
        FakeOrder o;
        o.id = 96001;
        o.number = QStringLiteral("T-96001");
        o.custId = kCustomer;
        o.date = today.addDays(-20);
        o.total = Money::som(5000000);
        o.due = today.addDays(10);
        frame().ledger.orders.push_back(o);

        Counterparty s;
        s.type = CounterpartyType::Supplier;
        s.id = kSupplier;
        s.name = QStringLiteral("Sardor Savdo");
        s.inn = kInn;
        frame().ledger.suppliers.push_back(s);
        // The purchase order is smaller than the customer's order, so the supplier's side sets the
        // limit: at most 3 000 000 can be netted.
        FakePo p;
        p.id = 36001;
        p.number = QStringLiteral("PO-36001");
        p.suppId = kSupplier;
        p.date = today.addDays(-15);
        p.total = Money::som(3000000);
        // Both due dates, 5 and 10 days ahead, lie inside the 60 days of calendar that a later
        // test reads.
        p.due = today.addDays(5);
        frame().ledger.pos.push_back(p);
    }

    // Valid as it stands for amounts up to 3 000 000, so a refusal in a test comes from the one
    // thing that test has changed.
    NettingDraft draft(const Money &amount, QDate date = QDate(2026, 3, 18))
    {
        NettingDraft n;
        n.customerId = kCustomer;
        n.supplierId = kSupplier;
        n.amount = amount;
        n.date = firmMoment(date, QTime(0, 0));
        n.reason = QStringLiteral("Oʻzaro kelishuv");
        return n;
    }
    // Counts all stored documents, including the demo's own netting and any reversals.
    std::size_t nettingCount() { return frame().pack.nettings.size(); }
};

TEST_F(DemoNettings, TheSmallerDebtCapsANettingAndANettedDebtIsNotNettedAgain)
{
    // One tiyin above the supplier's 3 000 000, the smallest excess there is. The customer's 5 000
    // 000 would cover it, so the smaller debt alone is what refuses it.
    const ApiError over = refusal(
        api.createNetting(draft(Money::parse(u"3000000.01")), testWriteKey(QStringLiteral("n-over"))));
    EXPECT_EQ(over.code, QStringLiteral("NETTING_EXCEEDS_DEBT"));
    EXPECT_EQ(over.status, 409);
    // The details carry the amounts as text with two decimals, so they are compared as strings.
    EXPECT_EQ(over.details.value("max_amount", ""), "3000000.00");
    EXPECT_EQ(over.details.value("customer_debt", ""), "5000000.00");

    const Netting n =
        awaitTask(api.createNetting(draft(Money::som(3000000)), testWriteKey(QStringLiteral("n-1"))));
    // The demo's own netting already holds the first number of the year, which is also why the
    // count below is two after a single new netting.
    EXPECT_EQ(n.number, QStringLiteral("OH-2026-0002"));
    EXPECT_EQ(n.status, QStringLiteral("posted"));
    EXPECT_TRUE(n.canReverse());
    EXPECT_EQ(n.customer.name, QStringLiteral("Sardor Savdo"));

    // The same key answers with the same document and makes no second one.
    const Netting again =
        awaitTask(api.createNetting(draft(Money::som(3000000)), testWriteKey(QStringLiteral("n-1"))));
    EXPECT_EQ(again.id, n.id);
    EXPECT_EQ(nettingCount(), 2u);

    // The supplier's whole debt is netted: a second netting of even one tiyin is refused.
    const ApiError twice =
        refusal(api.createNetting(draft(Money::parse(u"0.01")), testWriteKey(QStringLiteral("n-2"))));
    EXPECT_EQ(twice.code, QStringLiteral("NETTING_EXCEEDS_DEBT"));
    // 3 000 000 less the 3 000 000 netted leaves zero, although the customer still owes 2 000 000.
    EXPECT_EQ(twice.details.value("max_amount", ""), "0.00");
    EXPECT_EQ(nettingCount(), 2u);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoNettings, ReversalFreesTheDebtAndCannotBeRepeated)
{
    const Netting n =
        awaitTask(api.createNetting(draft(Money::som(1000000)), testWriteKey(QStringLiteral("n-1"))));
    ListQuery q(1, 25);
    // Read after the netting was posted, so it already includes the 1 000 000 that the reversal
    // has to take out again.
    const Money before = awaitTask(api.nettings(q)).pageTotals.value(QStringLiteral("amount")).value_or(Money());

    const Netting rev = awaitTask(
        api.reverseNetting(n.id, testWriteKey(QStringLiteral("r-1")), QStringLiteral("Xato kiritilgan")));
    // A reversal is a document of its own, with the next number and a link back to the netting it
    // undoes, and it cannot be reversed in turn.
    EXPECT_TRUE(rev.isReversal());
    EXPECT_EQ(rev.number, QStringLiteral("OH-2026-0003"));
    ASSERT_TRUE(rev.reversalOf);
    EXPECT_EQ(rev.reversalOf->id, n.id);
    EXPECT_FALSE(rev.canReverse());
    // A repeated key gives the same reversal.
    EXPECT_EQ(awaitTask(api.reverseNetting(n.id, testWriteKey(QStringLiteral("r-1")),
                                           QStringLiteral("Xato kiritilgan")))
                  .id,
              rev.id);

    // A page below the first is read as the first.
    const Paged<Netting> page = awaitTask(api.nettings(ListQuery(0, 25)));
    EXPECT_EQ(page.page, 1);
    // Two rows are needed for the checks by index that follow. The newest document comes first:
    // the reversal, then the netting it reversed.
    ASSERT_GE(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].id, rev.id);
    EXPECT_EQ(page.rows[1].status, QStringLiteral("reversed"));
    // Once reversed, the netting and its reversal together add nothing to the page total, which is
    // back to what it was without them.
    EXPECT_EQ(page.pageTotals.value(QStringLiteral("amount")), before - Money::som(1000000));

    // Every attempt from here uses a fresh key: repeating "r-1" would return the stored reversal
    // and never reach these checks.
    EXPECT_EQ(
        refusal(api.reverseNetting(n.id, testWriteKey(QStringLiteral("r-2")), QStringLiteral("Yana bir bor")))
            .code,
        QStringLiteral("NETTING_ALREADY_REVERSED"));
    // The reversal itself gives a different code from a netting that has already been reversed,
    // and an unknown id gives a plain 404.
    EXPECT_EQ(refusal(api.reverseNetting(rev.id, testWriteKey(QStringLiteral("r-3")),
                                         QStringLiteral("Yana bir bor")))
                  .code,
              QStringLiteral("NETTING_NOT_REVERSIBLE"));
    EXPECT_EQ(refusal(api.reverseNetting(999999, testWriteKey(QStringLiteral("r-4")),
                                         QStringLiteral("Yana bir bor")))
                  .status,
              404);

    // The reversed amount is open to netting again.
    awaitTask(api.createNetting(draft(Money::som(3000000)), testWriteKey(QStringLiteral("n-3"))));
}

// A posted netting lowers both debts by its amount wherever they are read (the debt lists, the
// customer's card and ageing, the dashboard, the calendar); its reversal restores every figure.
TEST_F(DemoNettings, APostedNettingLowersBothDebtsEverywhereAndItsReversalRestoresThem)
{
    // One snapshot of the two debts as each screen shows them. The comparison is defaulted, so a
    // figure added here is compared as well without further code.
    struct Figures
    {
        Money customerRow, supplierRow, card, cardAgeing, dashCustomers, dashSuppliers, calendarIn, calendarOut;
        bool operator==(const Figures &) const = default;
    };
    // Asks the api anew on each call, so the snapshots before the netting, after it and after the
    // reversal come from the same reads.
    const auto read = [&] {
        Figures f;
        // If the customer were missing from the page the figure would stay zero, which the check
        // against 5 000 000 below would show.
        for (const CustomerDebt &r : awaitTask(api.customerDebts(ListQuery(1, 100))).rows)
            if (r.customer.id == kCustomer)
                f.customerRow = r.debt;
        for (const SupplierDebt &r : awaitTask(api.supplierDebts(ListQuery(1, 100))).rows)
            if (r.supplier.id == kSupplier)
                f.supplierRow = r.debt;
        const CustomerDebtDetail card = awaitTask(api.customerDebt(kCustomer));
        f.card = card.summary.debt;
        // The ageing buckets are summed because a netting may lower any of them; only their total
        // has to follow the debt.
        for (const auto &[key, amount] : card.aging)
            f.cardAgeing += amount;
        const Dashboard dash = awaitTask(api.dashboard(std::nullopt));
        // The dashboard sums the debts of all customers and suppliers, so only its change can be
        // foretold here, not its value.
        f.dashCustomers = dash.customersDebt.value_or(Money());
        f.dashSuppliers = dash.suppliersDebt.value_or(Money());
        // The items are picked by the document number at the start of the title and added up,
        // which also works if a document has several dates to pay.
        for (const CalendarItem &i : awaitTask(api.calendar(today, today.addDays(60))).items) {
            if (i.title.startsWith(u"T-96001"))
                f.calendarIn += i.amount;
            if (i.title.startsWith(u"PO-36001"))
                f.calendarOut += i.amount;
        }
        return f;
    };
    const Figures before = read();
    EXPECT_EQ(before.customerRow, Money::som(5000000));
    EXPECT_EQ(before.supplierRow, Money::som(3000000));

    // Less than either debt, so both stay open and can be compared: 5 000 000 becomes 3 800 000
    // and 3 000 000 becomes 1 800 000.
    const Money amount = Money::som(1200000);
    const Netting n = awaitTask(api.createNetting(draft(amount), testWriteKey(QStringLiteral("n-all"))));
    const Figures after = read();
    EXPECT_EQ(after.customerRow, before.customerRow - amount);
    EXPECT_EQ(after.supplierRow, before.supplierRow - amount);
    EXPECT_EQ(after.card, before.card - amount);
    EXPECT_EQ(after.cardAgeing, before.cardAgeing - amount);
    EXPECT_EQ(after.dashCustomers, before.dashCustomers - amount);
    EXPECT_EQ(after.dashSuppliers, before.dashSuppliers - amount);
    EXPECT_EQ(after.calendarIn, before.calendarIn - amount);
    EXPECT_EQ(after.calendarOut, before.calendarOut - amount);

    awaitTask(
        api.reverseNetting(n.id, testWriteKey(QStringLiteral("r-all")), QStringLiteral("Xato kiritilgan")));
    // Compared with the first snapshot and not with fixed numbers, so the dashboard figures have
    // to return as well.
    EXPECT_TRUE(read() == before) << "the reversal restores every figure";
    EXPECT_TRUE(booksBalance(ledger())) << "a netting moves no money";
}

TEST_F(DemoNettings, BadInputIsRefusedAndChangesNothing)
{
    awaitTask(api.nettings(ListQuery(1, 25))); // seeds
    // Taken after the call above, since seeding itself stores a netting and would otherwise look
    // like a change made by a refused request.
    const qint64 seq = frame().pack.idSeq;
    const std::size_t count = nettingCount();
    struct Case
    {
        const char *what;
        NettingDraft draft;
        const char *code;
        int status;
        // Null where the refusal is not tied to one input field; the loop then leaves out the
        // field check.
        const char *field;
    };
    NettingDraft shortReason = draft(Money::som(10));
    // Eight characters with the spaces but four without them: the reason is measured after
    // trimming, so padding does not make it long enough.
    shortReason.reason = QStringLiteral("  abcd  ");
    NettingDraft longReason = draft(Money::som(10));
    longReason.reason = QString(501, u'x');
    NettingDraft unknownCustomer = draft(Money::som(10));
    unknownCustomer.customerId = 999999;
    NettingDraft unknownSupplier = draft(Money::som(10));
    unknownSupplier.supplierId = 999999;
    NettingDraft noDate = draft(Money::som(10));
    // A null date must be refused as missing input and not be read as some day.
    noDate.date = QDateTime();
    // February is closed: a netting dated in it would move its balances.
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    // The locked case is dated 28 February, the very day of lockedUntil, so the last locked day is
    // itself closed. It is a conflict with the state of the books and gives 409, while the
    // malformed drafts give 422.
    const Case cases[] = {
        {"short reason", shortReason, "REASON_REQUIRED", 422, "reason"},
        {"long reason", longReason, "VALIDATION_FAILED", 422, "reason"},
        {"zero", draft(Money()), "INVALID_AMOUNT", 422, "amount"},
        {"negative", draft(Money::som(-5)), "INVALID_AMOUNT", 422, "amount"},
        {"tomorrow", draft(Money::som(10), today.addDays(1)), "DATE_IN_FUTURE", 422, "date"},
        {"no date", noDate, "VALIDATION_FAILED", 422, "date"},
        {"locked month", draft(Money::som(10), QDate(2026, 2, 28)), "PERIOD_LOCKED", 409, nullptr},
        {"unknown customer", unknownCustomer, "NOT_FOUND", 404, nullptr},
        {"unknown supplier", unknownSupplier, "NOT_FOUND", 404, nullptr},
    };
    for (const Case &c : cases) {
        // All cases share one key. This works because a refusal does not use the key up, and the
        // valid request after the loop relies on the same rule.
        const ApiError e = refusal(api.createNetting(c.draft, testWriteKey(QStringLiteral("bad"))));
        EXPECT_EQ(e.code, QLatin1String(c.code)) << c.what;
        EXPECT_EQ(e.status, c.status) << c.what;
        if (c.field) {
            EXPECT_FALSE(fieldErrors(e, QLatin1String(c.field)).isEmpty()) << c.what;
        }
    }
    // The id counter must stand still too: a refused request may not even take a number.
    EXPECT_EQ(frame().pack.idSeq, seq);
    EXPECT_EQ(nettingCount(), count);
    // A refused key is not remembered: the corrected request runs under it.
    EXPECT_EQ(awaitTask(api.createNetting(draft(Money::som(10)), testWriteKey(QStringLiteral("bad")))).amount,
              Money::som(10));
    EXPECT_TRUE(booksBalance(ledger()));
}

// A netting joins a customer and a supplier that are one organisation (one tax number): any other pair
// is refused, in the reader's language, and is never suggested; the seed holds such a pair and its
// netting joins it.
TEST_F(DemoNettings, OnlyOneOrganisationIsNettedAgainstItself)
{
    // Its tax number differs from the pair's only in the last digit, so a loose comparison of the
    // two would show up.
    Counterparty other;
    other.type = CounterpartyType::Supplier;
    other.id = 361;
    other.name = QStringLiteral("Boshqa Firma");
    other.inn = QStringLiteral("309600361");
    frame().ledger.suppliers.push_back(other);
    // Gives this firm an open debt, so the tax number and not a lack of debt is what refuses the
    // netting and keeps the firm out of the suggestions.
    FakePo p;
    p.id = 36101;
    p.number = QStringLiteral("PO-36101");
    p.suppId = other.id;
    p.date = today.addDays(-15);
    p.total = Money::som(3000000);
    frame().ledger.pos.push_back(p);
    // A copy under its own id with the tax number cleared, to show that a missing number is
    // refused as well and does not count as a match.
    Counterparty unnamed = other;
    unnamed.id = 362;
    unnamed.inn.clear();
    frame().ledger.suppliers.push_back(unnamed);

    awaitTask(api.nettings(ListQuery(1, 25))); // seeds
    const std::size_t count = nettingCount();
    const struct
    {
        const char *what;
        qint64 supplier;
        AppLang lang;
        const char *message;
        const char *field;
    } cases[] = {
        {"another tax number", other.id, AppLang::Uz, "demo.net.partiesDiffer", "demo.net.notSameInn"},
        {"another tax number, in Russian", other.id, AppLang::Ru, "demo.net.partiesDiffer", "demo.net.notSameInn"},
        {"another tax number, in English", other.id, AppLang::En, "demo.net.partiesDiffer", "demo.net.notSameInn"},
        {"a supplier with no tax number", unnamed.id, AppLang::Uz, "demo.net.partiesDiffer", "demo.net.notSameInn"},
    };
    for (const auto &c : cases) {
        // Set before the request and still in force when tr() builds the expected texts, so both
        // sides of the comparison use the same language.
        LangGuard lang(c.lang);
        NettingDraft n = draft(Money::som(10));
        n.supplierId = c.supplier;
        const ApiError e = refusal(api.createNetting(n, testWriteKey(QStringLiteral("pair"))));
        EXPECT_EQ(e.code, u"NETTING_PARTY_MISMATCH") << c.what;
        EXPECT_EQ(e.status, 422) << c.what;
        EXPECT_EQ(e.message, orv::tr(c.message)) << c.what;
        // Compared as a whole list: the supplier field must carry exactly this one message.
        EXPECT_EQ(fieldErrors(e, QStringLiteral("supplier_id")), QStringList{orv::tr(c.field)}) << c.what;
    }
    EXPECT_EQ(nettingCount(), count);
    EXPECT_TRUE(booksBalance(ledger()));

    // Suggested: one organisation with debts on both sides, never two firms.
    const std::vector<NettingCandidate> candidates = awaitTask(api.nettingCandidates());
    // Without at least one candidate the loop below would check nothing.
    ASSERT_FALSE(candidates.empty());
    bool ours = false;
    for (const NettingCandidate &cand : candidates) {
        // The parties are looked up in the ledger by id, since the tax numbers to compare are read
        // from there.
        const Counterparty *customer = ledger().customer(cand.customer.id);
        const Counterparty *supplier = ledger().supplier(cand.supplier.id);
        ASSERT_TRUE(customer && supplier);
        // Needed beside the equality check: two empty numbers are equal too, but they do not make
        // one organisation.
        EXPECT_FALSE(customer->inn.isEmpty());
        EXPECT_EQ(customer->inn, supplier->inn) << customer->name.toStdString() << " / " << supplier->name.toStdString();
        // The pair from SetUp() has debts on both sides and nothing netted yet, so it has to be
        // among the suggestions.
        ours = ours || (cand.customer.id == kCustomer && cand.supplier.id == kSupplier);
    }
    EXPECT_TRUE(ours);

    // The seed holds such a pair, and its netting joins it.
    const Netting &seeded = frame().pack.nettings.front();
    const Counterparty *seededCustomer = ledger().customer(seeded.customer.id);
    const Counterparty *seededSupplier = ledger().supplier(seeded.supplier.id);
    ASSERT_TRUE(seededCustomer && seededSupplier);
    EXPECT_FALSE(seededCustomer->inn.isEmpty());
    EXPECT_EQ(seededCustomer->inn, seededSupplier->inn);
    EXPECT_EQ(seededCustomer->name, seededSupplier->name);
}

TEST_F(DemoNettings, OnlyManagersWrite)
{
    // The draft is otherwise valid, so the role of the current user is the only reason for the
    // refusal.
    frame().currentUserId = FakeData::kCashierId;
    const ApiError e = refusal(api.createNetting(draft(Money::som(10)), testWriteKey(QStringLiteral("c-1"))));
    EXPECT_EQ(e.code, QStringLiteral("FORBIDDEN"));
    EXPECT_EQ(e.status, 403);
}

TEST_F(DemoNettings, CandidatesOfferOnlyWhatIsStillOpen)
{
    const std::vector<NettingCandidate> first = awaitTask(api.nettingCandidates());
    ASSERT_FALSE(first.empty());
    // Copied, because its figures are needed after the netting to work out what should remain.
    const NettingCandidate c = first.front();
    // With debts of 5 000 000 and 3 000 000 the most that can be netted is 3 000 000.
    EXPECT_EQ(c.maxAmount, std::min(c.customerDebt, c.supplierDebt));
    // Uses the whole amount on offer, which brings the smaller of the two debts to zero; the
    // parties of the default draft are replaced by those of the candidate.
    NettingDraft n = draft(c.maxAmount);
    n.customerId = c.customer.id;
    n.supplierId = c.supplier.id;
    awaitTask(api.createNetting(n, testWriteKey(QStringLiteral("cand"))));
    // A side with no debt left may drop out of the list, so the checks apply to any candidate that
    // still names one of the two parties. Its debt must be lower by exactly the netted amount.
    for (const NettingCandidate &after : awaitTask(api.nettingCandidates())) {
        if (after.customer.id == c.customer.id) {
            EXPECT_EQ(after.customerDebt, c.customerDebt - c.maxAmount);
        }
        if (after.supplier.id == c.supplier.id) {
            EXPECT_EQ(after.supplierDebt, c.supplierDebt - c.maxAmount);
        }
    }
}

} // namespace nettings_test
