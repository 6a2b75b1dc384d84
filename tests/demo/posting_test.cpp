// The money journal and the posting of new entries: the posting rules in their order, what a
// posting settles, idempotent replay, and the journal's filters, sorts, search and totals.
#include "money/firm_clock.h"
#include "api/models/expenses.h"
#include "demo_raw_key.h"
#include "api/models/money_drafts.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

#include <QUuid>

#include <functional>
#include <limits>

namespace posting_test {

using namespace orv;
using namespace orv::test;

// Fixture for the posting tests. The helpers build a draft that is valid for its account, a test
// changes the fields it wants to probe, and post() or refused() sends the draft through the api.
// The tests then compare the answer with the ledger read directly, so an entry has to be right
// both in the returned record and in the books.
class DemoPosting : public DemoTest
{
protected:
    // Every test starts as this user, who may post to banks as well as cashboxes. Tests about the
    // cashier's limits sign in again as the cashier.
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // Has to be the day the demo clock shows: a cash entry dated any other day is refused, so
    // cashIn() drafts would stop posting if the two drifted apart.
    const QDate today{2026, 3, 18};

    // The name must be that of a category in the demo ledger, spelled exactly, because the result
    // is dereferenced at once.
    qint64 catId(const char16_t *name) { return categoryNamed(ledger(), QString::fromUtf16(name))->id; }

    // The draft posts as it stands: an open cashbox, today's date and an income category for money
    // coming in. Tests that change the operation type keep this category unless they reset it.
    MoneyDraft cashIn(const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::OtherIn;
        d.account = FakeData::cashbox1();
        d.amount = amount;
        d.date = today;
        d.expenseCategoryId = catId(u"Ijaradan tushum");
        return d;
    }

    // The payment method follows the account type, so one helper serves cashboxes and banks. The
    // category is an expense one, as the direction rule demands for money going out.
    MoneyDraft spend(const AccountRef &account, const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::ExpenseOut;
        d.account = account;
        d.amount = amount;
        d.date = today;
        d.expenseCategoryId = catId(u"Elektr");
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        return d;
    }

    // Without a key each call gets a fresh UUID and so makes a new entry; a test passes a key only
    // to provoke a replay. The draft is taken by value, so the caller's copy stays intact and can
    // be changed and sent again.
    MoneyRecord post(MoneyDraft d, const QString &key = {})
    {
        return awaitTask(api.createMoney(std::move(d),
                                         testWriteKey(key.isEmpty() ? QUuid::createUuid().toString() : key)));
    }

    // A fresh key for each attempt means the same draft can be sent repeatedly and is judged by
    // the rules each time, not by what was answered before.
    ApiError refused(MoneyDraft d)
    {
        return refusal(api.createMoney(std::move(d), testWriteKey(QUuid::createUuid().toString())));
    }

    // A customer with at least two open orders, and those two orders.
    std::pair<qint64, std::pair<FakeOrder, FakeOrder>> customerWithTwoOpenOrders()
    {
        // Orders count as open only above 1000 som. The allocation tests rely on this: shares such
        // as 600 and 401 each fit their order, so only their sum can break a rule.
        for (const Counterparty &c : ledger().customers) {
            std::vector<FakeOrder> open;
            for (const FakeOrder &o : ledger().orders)
                if (o.custId == c.id && o.open() > Money::som(1000))
                    open.push_back(o);
            // The orders are returned as copies, which makes them a snapshot of the paid amounts
            // before the test posts anything.
            if (open.size() >= 2)
                return {c.id, {open[0], open[1]}};
        }
        // This marks the test as failed but does not stop it; the test goes on with customer id 0
        // and empty orders.
        ADD_FAILURE() << "no customer with two open orders";
        return {};
    }

    Paged<MoneyRecord> journal(ListQuery q) { return awaitTask(api.money(std::move(q))); }
};

TEST_F(DemoPosting, CustomerPaymentSettlesItsOrders)
{
    const auto [customerId, orders] = customerWithTwoOpenOrders();
    // The shares cover 600 + 300 = 900 of a 1300 som payment, which leaves 400 som for the
    // unallocated remainder checked below.
    const Money first = Money::som(600);
    const Money second = Money::som(300);
    MoneyDraft d;
    d.operationType = OperationType::CustomerIn;
    d.account = FakeData::bank3();
    d.method = PayMethod::Bank;
    d.amount = Money::som(1300);
    // Dating back three days is allowed here because the money goes to a bank; the same date on a
    // cashbox would be refused.
    d.date = today.addDays(-3);
    d.customerId = customerId;
    d.allocations = {Allocation{orders.first.id, {}, first}, Allocation{orders.second.id, {}, second}};
    const Money before = ledger().balanceOf(orv::test::raw(), FakeData::bank3());

    const MoneyRecord r = post(d);
    EXPECT_EQ(r.operationType, OperationType::CustomerIn);
    EXPECT_EQ(r.account.name, u"Kapitalbank · asosiy");
    ASSERT_TRUE(r.counterparty);
    EXPECT_EQ(r.counterparty->type, CounterpartyType::Customer);
    EXPECT_EQ(r.counterparty->id, customerId);
    ASSERT_EQ(r.allocations.size(), 2u);
    EXPECT_EQ(r.allocations[0].orderNumber, orders.first.number);
    EXPECT_EQ(r.unallocated, Money::som(400));
    // A shift belongs to a cashbox, so a bank entry carries none.
    EXPECT_FALSE(r.cashShiftId);
    EXPECT_EQ(r.createdBy, frame().me().name);
    // The account grows by the whole payment, including the 400 som that no order took.
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), before + Money::som(1300));
    // The orders are looked up in the ledger again, since the copies taken at the start do not
    // follow the posting.
    for (const FakeOrder &o : ledger().orders) {
        if (o.id == orders.first.id) {
            EXPECT_EQ(o.paid, orders.first.paid + first);
        }
        if (o.id == orders.second.id) {
            EXPECT_EQ(o.paid, orders.second.paid + second);
        }
    }
    EXPECT_EQ(awaitTask(api.moneyDetail(r.id)).number, r.number);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPosting, CashEntryTakesTheOpenShiftAndNamedParty)
{
    MoneyDraft d = cashIn(Money::som(250));
    d.counterpartyName = QStringLiteral("Qoʻshni doʻkon");
    const MoneyRecord r = post(d);
    EXPECT_EQ(r.cashShiftId, ledger().openShiftOf(orv::test::raw(), 1)->id);
    ASSERT_TRUE(r.counterparty);
    EXPECT_EQ(r.counterparty->type, CounterpartyType::Other);
    // A party given only by name is stored as text of type Other and is not tied to any customer
    // or supplier id.
    EXPECT_FALSE(r.counterparty->id);
    EXPECT_EQ(r.counterparty->name, u"Qoʻshni doʻkon");
    ASSERT_TRUE(r.category);
    EXPECT_EQ(uz(r.category->name), u"Ijaradan tushum");
    EXPECT_FALSE(r.unallocated);

    // The draft still names an expense category when its type becomes a bank fee. The posting is
    // accepted, and the category is dropped from the record instead of causing a refusal.
    MoneyDraft withCategory = spend(FakeData::bank3(), Money::som(5));
    withCategory.operationType = OperationType::BankFeeOut;
    EXPECT_FALSE(post(withCategory).category) << "only expense and other entries carry a category";
}

TEST_F(DemoPosting, ANewEntryCarriesTheClocksTimeAndHeadsTheJournal)
{
    // The seed's office hours are for the generated past: nothing of today lies after the clock, and an
    // entry posted now carries the clock's time in the record, its history and the journal's order.
    for (const MoneyRecord &r : ledger().records(orv::test::raw()))
        EXPECT_LE(r.paidAt.value_or(r.date), clock.now()) << r.number.toStdString();

    clock.set(firmMoment(today, QTime(10, 41, 7)));
    const MoneyRecord first = post(cashIn(Money::som(120)));
    // The clock is set again to the same second so that both entries have equal times, and the
    // journal has to order them by something other than time.
    clock.set(firmMoment(today, QTime(10, 41, 7)));
    const MoneyRecord second = post(cashIn(Money::som(130)));
    for (const MoneyRecord *r : {&first, &second}) {
        ASSERT_TRUE(r->paidAt && r->createdAt);
        EXPECT_EQ(*r->paidAt, firmMoment(today, QTime(10, 41, 7)));
        EXPECT_EQ(*r->createdAt, *r->paidAt);
        ASSERT_FALSE(r->audit.empty());
        // The first history item is the creation of the entry, so it must carry the same moment as
        // the record itself.
        EXPECT_EQ(r->audit.front().at, *r->paidAt);
    }
    const Paged<MoneyRecord> page = journal(ListQuery(1, 25));
    // An assertion and not an expectation, because the next lines index the first two rows.
    ASSERT_GE(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].id, second.id) << "the newest posting first, also at the same second";
    EXPECT_EQ(page.rows[1].id, first.id);

    // A back-dated entry keeps its day and takes the time it was made at.
    clock.set(firmMoment(today, QTime(11, 2)));
    // Made on 18 March at 11:02 and dated 15 March, the entry gets a paid time of 15 March 11:02,
    // while its creation time stays 18 March 11:02.
    MoneyDraft back = spend(FakeData::bank3(), Money::som(3));
    back.date = today.addDays(-3);
    const MoneyRecord late = post(back);
    EXPECT_EQ(late.paidAt, firmMoment(today.addDays(-3), QTime(11, 2)));
    EXPECT_EQ(late.createdAt, firmMoment(today, QTime(11, 2)));
}

TEST_F(DemoPosting, SameKeyReplaysTheFirstEntry)
{
    const std::size_t before = ledger().records(orv::test::raw()).size();
    const MoneyRecord first = post(cashIn(Money::som(100)), QStringLiteral("k1"));
    // The draft is built anew with equal contents, so the replay is recognised by key and
    // contents. It returns the first entry's id, and the journal grows by one record, not two.
    const MoneyRecord again = post(cashIn(Money::som(100)), QStringLiteral("k1"));
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.amount, Money::som(100));
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), before + 1);
    // Another entry under the used key is refused, never answered with the first one.
    EXPECT_EQ(refusal(api.createMoney(cashIn(Money::som(999)), testWriteKey(QStringLiteral("k1")))).code,
              u"IDEMPOTENCY_PAYLOAD_MISMATCH");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), before + 1);

    MoneyDraft bad = cashIn(Money());
    EXPECT_EQ(refusal(api.createMoney(bad, testWriteKey(QStringLiteral("k2")))).code, u"INVALID_AMOUNT");
    // This draft differs from the refused one under the same key. Had the refusal been remembered,
    // the answer would be a payload mismatch; a key is bound only by a posting that succeeded.
    EXPECT_EQ(post(cashIn(Money::som(7)), QStringLiteral("k2")).amount, Money::som(7))
        << "a refused key posts normally afterwards";
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPosting, RulesRefuseInOrderAndChangeNothing)
{
    // Locks everything up to the end of February. The other drafts of this test are dated in
    // March, so the lock touches only the one meant to hit it.
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    const auto [customerId, orders] = customerWithTwoOpenOrders();
    // The counts and balances taken here are compared again after all refusals, to show that no
    // refused draft left a trace.
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const Money cash = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    const FakePo po = ledger().pos.front();

    // This draft breaks three rules at once: locked date, forbidden type and zero amount. The
    // expected code therefore proves that the period lock is checked first.
    MoneyDraft locked = cashIn(Money());
    locked.operationType = OperationType::SalaryOut;
    locked.date = QDate(2026, 2, 10);
    // Keeps the wrong type and the zero amount but moves the date to tomorrow, past the lock, so
    // the future date must be reported ahead of the type.
    MoneyDraft future = locked;
    future.date = today.addDays(1);
    MoneyDraft notAllowed = cashIn(Money::som(1));
    notAllowed.operationType = OperationType::SalaryOut;
    // Both the amount and the customer are missing, and the amount has to be the one reported.
    MoneyDraft zeroNoCustomer = cashIn(Money());
    zeroNoCustomer.operationType = OperationType::CustomerIn;
    zeroNoCustomer.expenseCategoryId.reset();
    MoneyDraft yesterday = cashIn(Money::som(1));
    yesterday.date = today.addDays(-1);
    // One minor unit above the balance is the smallest overdraft there is. With 500.00 in the
    // cashbox it asks for 500.01.
    MoneyDraft overdraw = spend(FakeData::cashbox1(), cash + Money::fromMinor(1));
    MoneyDraft noShift = spend(FakeData::cashbox2(), Money::som(1));
    MoneyDraft noCustomer = cashIn(Money::som(1));
    noCustomer.operationType = OperationType::CustomerIn;
    MoneyDraft noSupplier = spend(FakeData::bank3(), Money::som(1));
    noSupplier.operationType = OperationType::SupplierOut;
    MoneyDraft noCategory = spend(FakeData::bank3(), Money::som(1));
    noCategory.expenseCategoryId.reset();
    MoneyDraft archived = spend(FakeData::bank3(), Money::som(1));
    archived.expenseCategoryId = catId(u"Reklama (eski)");
    // Money in under an expense's category, money out under an income's: the category says which way
    // the money went, and the entry must go the same way.
    MoneyDraft inUnderExpense = cashIn(Money::som(1));
    inUnderExpense.expenseCategoryId = catId(u"Elektr");
    MoneyDraft outUnderIncome = spend(FakeData::bank3(), Money::som(1));
    outUnderIncome.expenseCategoryId = catId(u"Ijaradan tushum");
    MoneyDraft otherOutUnderIncome = outUnderIncome;
    otherOutUnderIncome.operationType = OperationType::OtherOut;
    MoneyDraft noComment = spend(FakeData::bank3(), Money::som(1));
    noComment.expenseCategoryId = catId(u"Boshqa chiqim");
    // Blanks do not count as a comment, so a category that demands one still refuses this draft.
    noComment.comment = QStringLiteral("  ");
    // A sound customer payment of 1000 som without allocations. The drafts copied from it below
    // each spoil one thing about the customer or the shares.
    MoneyDraft payment = cashIn(Money::som(1000));
    payment.operationType = OperationType::CustomerIn;
    payment.customerId = customerId;
    MoneyDraft foreign = payment;
    // Picks a customer other than the owner of the order: the first in the ledger, or the second
    // if the first is the owner.
    foreign.customerId =
        customerId == ledger().customers[0].id ? ledger().customers[1].id : ledger().customers[0].id;
    foreign.allocations = {Allocation{orders.first.id, {}, Money::som(1)}};
    MoneyDraft beyondOpen = payment;
    // The payment is made larger than the share so that only the order's limit breaks. With
    // 1500.00 open, the share is 1500.01 and the payment 1501.00.
    beyondOpen.amount = orders.first.open() + Money::som(1);
    beyondOpen.allocations = {Allocation{orders.first.id, {}, orders.first.open() + Money::fromMinor(1)}};
    MoneyDraft beyondPayment = payment;
    // The shares add up to 600 + 401 = 1001 som against a payment of 1000. Each one alone fits its
    // order, so the sum is what gets refused.
    beyondPayment.allocations = {Allocation{orders.first.id, {}, Money::som(600)},
                                 Allocation{orders.second.id, {}, Money::som(401)}};
    MoneyDraft negativeShare = payment;
    negativeShare.allocations = {Allocation{orders.first.id, {}, -Money::som(5)}};
    MoneyDraft poMismatch = spend(FakeData::bank3(), Money::som(1));
    poMismatch.operationType = OperationType::SupplierOut;
    poMismatch.supplierId =
        po.suppId == ledger().suppliers[0].id ? ledger().suppliers[1].id : ledger().suppliers[0].id;
    poMismatch.purchaseOrderId = po.id;
    // Copied from the mismatch and given back the right supplier, so the only thing left wrong is
    // the amount, one tiyin above the order's debt.
    MoneyDraft poBeyond = poMismatch;
    poBeyond.supplierId = po.suppId;
    poBeyond.amount = po.debt() + Money::fromMinor(1);
    MoneyDraft unknownAccount = cashIn(Money::som(1));
    unknownAccount.account = AccountRef{AccountType::Bank, 9, {}};
    MoneyDraft unknownCustomer = payment;
    unknownCustomer.customerId = 999999;
    MoneyDraft unknownCategory = spend(FakeData::bank3(), Money::som(1));
    unknownCategory.expenseCategoryId = 999999;
    MoneyDraft overlong = cashIn(Money::som(1));
    overlong.comment = QString(501, u'x');

    // Each row pairs a draft with the refusal it must get. A null field means the row makes no
    // claim about field errors, not that there must be none.
    const struct
    {
        const char *what;
        MoneyDraft draft;
        const char *code;
        int status;
        const char *field;
    } cases[] = {
        {"locked month before anything else", locked, "PERIOD_LOCKED", 409, nullptr},
        {"future date before the type", future, "DATE_IN_FUTURE", 422, "date"},
        {"type", notAllowed, "OPERATION_TYPE_NOT_ALLOWED", 422, nullptr},
        {"zero before the customer", zeroNoCustomer, "INVALID_AMOUNT", 422, "amount"},
        {"cash dated yesterday", yesterday, "CASH_DATE_NOT_TODAY", 422, "date"},
        {"overdraft by one tiyin", overdraw, "INSUFFICIENT_FUNDS", 409, "amount"},
        {"cashbox without a shift", noShift, "SHIFT_REQUIRED", 409, nullptr},
        {"customer", noCustomer, "CUSTOMER_REQUIRED", 422, "customer_id"},
        {"supplier", noSupplier, "SUPPLIER_REQUIRED", 422, "supplier_id"},
        {"category", noCategory, "CATEGORY_REQUIRED", 422, "expense_category_id"},
        {"archived category", archived, "CATEGORY_ARCHIVED", 422, nullptr},
        {"money in under an expense category", inUnderExpense, "CATEGORY_DIRECTION_MISMATCH", 422,
         "expense_category_id"},
        {"expense under an income category", outUnderIncome, "CATEGORY_DIRECTION_MISMATCH", 422,
         "expense_category_id"},
        {"other money out under an income category", otherOutUnderIncome, "CATEGORY_DIRECTION_MISMATCH", 422,
         "expense_category_id"},
        {"comment", noComment, "COMMENT_REQUIRED", 422, "comment"},
        {"order of another customer", foreign, "ALLOCATION_FOREIGN_ORDER", 422, nullptr},
        {"share above the order", beyondOpen, "ALLOCATION_EXCEEDS_OPEN", 409, nullptr},
        {"shares above the payment", beyondPayment, "ALLOCATION_EXCEEDS_PAYMENT", 409, nullptr},
        {"negative share", negativeShare, "INVALID_AMOUNT", 422, "allocations.0.amount"},
        {"purchase order of another supplier", poMismatch, "PO_SUPPLIER_MISMATCH", 422, nullptr},
        {"payment above the purchase order", poBeyond, "ALLOCATION_EXCEEDS_OPEN", 409, nullptr},
        {"unknown account", unknownAccount, "NOT_FOUND", 404, nullptr},
        {"unknown customer", unknownCustomer, "NOT_FOUND", 404, "customer_id"},
        {"unknown category", unknownCategory, "NOT_FOUND", 404, "expense_category_id"},
        {"overlong comment", overlong, "VALIDATION_FAILED", 422, "comment"},
    };
    for (const auto &c : cases) {
        const ApiError e = refused(c.draft);
        EXPECT_EQ(e.code, QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(e.status, c.status) << c.what;
        if (c.field) {
            EXPECT_FALSE(fieldErrors(e, QString::fromLatin1(c.field)).isEmpty()) << c.what;
        }
    }

    const ApiError lock = refused(locked);
    EXPECT_EQ(lock.message, u"Davr 2026-02-28 gacha yopilgan (oy qulfi) — bu sanaga yozib boʻlmaydi");
    EXPECT_EQ(lock.details.value("what", ""), "payment");
    EXPECT_EQ(lock.details.value("locked_until", ""), "2026-02-28");
    const ApiError funds = refused(overdraw);
    // The message shows amounts through the display formatter, while the details below carry the
    // plain decimal string, so the two are compared in different forms.
    EXPECT_EQ(funds.message, QStringLiteral("Kassada yetarli pul yoʻq: qoldiq ") + Fmt::amount(cash) +
                                 QStringLiteral(", soʻralgan ") + Fmt::amount(overdraw.amount));
    EXPECT_EQ(funds.details.value("balance", ""), cash.toStdString());
    const ApiError open = refused(beyondOpen);
    EXPECT_EQ(open.details.value("order_id", 0), orders.first.id);
    EXPECT_EQ(open.details.value("open", ""), orders.first.open().toStdString());
    EXPECT_EQ(refused(poBeyond).details.value("purchase_order_id", 0), po.id);

    // More than thirty refusals have been answered by now, counting the repeated ones, and the
    // journal, the cashbox and the order must stand exactly as before.
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), cash);
    for (const FakeOrder &o : ledger().orders) {
        if (o.id == orders.first.id) {
            EXPECT_EQ(o.paid, orders.first.paid);
        }
    }
    EXPECT_TRUE(booksBalance(ledger()));

    // The other side of the overdraft limit: one tiyin more than the balance was refused, and
    // exactly the balance goes through and leaves zero.
    EXPECT_EQ(post(spend(FakeData::cashbox1(), cash)).amount, cash) << "the whole balance may go";
    EXPECT_TRUE(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()).isZero());
    // Only the account changes in this draft, which shows that the rule about today's date belongs
    // to cash and not to the operation type.
    yesterday.account = FakeData::bank3();
    EXPECT_EQ(post(yesterday).date.date(), today.addDays(-1)) << "a bank entry may be dated back";
}

TEST_F(DemoPosting, StartDateLockedRefusesEarlierDays)
{
    frame().settings.startDate = firmMoment(QDate(2026, 3, 1), QTime(0, 0));
    frame().settings.startDateLocked = true;
    MoneyDraft d = spend(FakeData::bank3(), Money::som(1));
    // The last day before the start date of 1 March, so the nearest date that must be refused.
    d.date = QDate(2026, 2, 28);
    const ApiError e = refused(d);
    EXPECT_EQ(e.code, u"DATE_BEFORE_GO_LIVE");
    EXPECT_EQ(e.message, u"Sana boshlangʻich qoldiq sanasidan (01.03.2026) oldin boʻlmaydi");
    // The same draft now posts, so the start date limits entries only while it is locked.
    frame().settings.startDateLocked = false;
    EXPECT_EQ(post(d).amount, Money::som(1));
}

TEST_F(DemoPosting, CashierKeepsToOwnCashbox)
{
    signIn(QStringLiteral("kassir"));
    // The main user gets SHIFT_REQUIRED for this same draft. The cashier gets CASHBOX_FORBIDDEN,
    // so access to the cashbox is judged before its shift.
    const ApiError other = refused(spend(FakeData::cashbox2(), Money::som(1)));
    EXPECT_EQ(other.code, u"CASHBOX_FORBIDDEN");
    EXPECT_EQ(other.message, u"Bu kassa sizga biriktirilmagan");
    // No bank for a cashier, neither out nor in (not even a customer's payment into one).
    const ApiError bankOut = refused(spend(FakeData::bank3(), Money::som(1)));
    EXPECT_EQ(bankOut.code, u"ACCOUNT_FORBIDDEN");
    EXPECT_EQ(bankOut.status, 403);
    MoneyDraft in = cashIn(Money::som(10));
    in.account = FakeData::bank3();
    EXPECT_EQ(refused(in).status, 403);
    const MoneyRecord r = post(cashIn(Money::som(10)));
    EXPECT_EQ(r.createdBy, ledger().cashierName());

    // The cashier's journal: the own cashbox only, whatever the filter asks.
    ListQuery all;
    all.perPage = 100;
    const Paged<MoneyRecord> mine = journal(all);
    // Without this flag an empty journal would pass the loop. The entry just posted has to appear
    // among the rows.
    bool seen = false;
    for (const MoneyRecord &m : mine.rows) {
        EXPECT_EQ(m.account, FakeData::cashbox1()) << m.number.toStdString();
        seen = seen || m.id == r.id;
    }
    EXPECT_TRUE(seen);
}

// The kinds that are not the cash desk's are refused to a cashier even on their own cashbox, and
// nothing of the refused posting reaches the books; the same kinds post for the accountant.
TEST_F(DemoPosting, CashierPostsNoSuppliersOrBanksKind)
{
    const qint64 supplier = ledger().suppliers.front().id;
    struct Case
    {
        OperationType kind;
        bool withSupplier;
    };
    for (const Case c : {Case{OperationType::SupplierOut, true}, Case{OperationType::SupplierRefundIn, true},
                         Case{OperationType::BankFeeOut, false}}) {
        MoneyDraft d;
        d.operationType = c.kind;
        d.account = FakeData::cashbox1();
        d.amount = Money::som(1000);
        d.date = today;
        if (c.withSupplier)
            d.supplierId = supplier;
        // The user changes twice in each round: the cashier is refused, then the main user posts
        // the identical draft. The refusal must therefore come from the role and not from the
        // draft.
        signIn(QStringLiteral("kassir"));
        const std::size_t records = ledger().records(orv::test::raw()).size();
        // Read anew in each round, because the successful posting at the end of the previous round
        // has moved the balance.
        const Money balance = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
        EXPECT_EQ(refused(d).status, 403) << code(c.kind).toStdString();
        EXPECT_EQ(ledger().records(orv::test::raw()).size(), records) << code(c.kind).toStdString();
        EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), balance)
            << code(c.kind).toStdString();
        signIn(QStringLiteral("zevardor"));
        EXPECT_EQ(post(d).operationType, c.kind);
    }
}

TEST_F(DemoPosting, BillNamedByAPostingIsPaidAndGivenBack)
{
    // The bill must have more than 1 som left, so that the payment of 1 som below is a partial
    // one.
    const auto open = std::find_if(ledger().expenses.begin(), ledger().expenses.end(),
                                   [](const FakeExpense &e) { return e.remaining() > Money::som(1); });
    ASSERT_NE(open, ledger().expenses.end());
    // The position is kept along with a copy of the bill: the copy holds the paid amount from
    // before, and the position finds the current state after each posting.
    const std::size_t at = std::size_t(open - ledger().expenses.begin());
    const FakeExpense bill = *open;
    // One tiyin above what remains is already an overpayment, so the bill is never paid beyond its
    // amount.
    MoneyDraft d = spend(FakeData::bank3(), bill.remaining() + Money::fromMinor(1));
    d.expenseId = bill.id;
    EXPECT_EQ(refused(d).code, u"EXPENSE_OVERPAYMENT");
    d.amount = Money::som(1);
    const MoneyRecord r = post(d);
    EXPECT_EQ(r.link("expense_id"), bill.id);
    EXPECT_EQ(ledger().expenses[at].paid, bill.paid + Money::som(1));
    awaitTask(api.storno(r.id, testWriteKey(QStringLiteral("s1")), QStringLiteral("xato yozuv")));
    EXPECT_EQ(ledger().expenses[at].paid, bill.paid) << "the reversal gives back exactly what was paid";
    d.expenseId = 999999;
    EXPECT_EQ(refused(d).code, u"NOT_FOUND");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoPosting, JournalSearchFindsAmountsAndNumbers)
{
    const MoneyRecord big = post(cashIn(Money::som(150000)));
    // Chosen to share its leading digits with the 150 000 entry, so the search for 1500,5 must
    // tell the two amounts apart.
    MoneyDraft cents = cashIn(Money::parse(u"1500.50"));
    cents.comment = QStringLiteral("Maxsus izoh");
    const MoneyRecord small = post(cents);

    const auto ids = [this](const QString &text) {
        ListQuery q;
        q.search = text;
        q.perPage = 100;
        std::vector<qint64> out;
        for (const MoneyRecord &r : journal(q).rows)
            out.push_back(r.id);
        return out;
    };
    const auto has = [](const std::vector<qint64> &list, qint64 id) {
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    EXPECT_TRUE(has(ids(QStringLiteral("150 000")), big.id));
    // Digits grouped with a no-break space must match as well as those grouped with a plain one.
    EXPECT_TRUE(has(ids(QStringLiteral("150\u00A0000")), big.id));
    // A decimal comma and a dropped final zero still find 1500.50.
    EXPECT_TRUE(has(ids(QStringLiteral("1500,5")), small.id));
    EXPECT_FALSE(has(ids(QStringLiteral("1500,5")), big.id));
    // Nine characters from inside the number are enough; the search does not need the whole of it.
    EXPECT_TRUE(has(ids(small.number.mid(4, 9)), small.id));
    // Surrounding blanks and letter case are ignored. Comparing the whole list also proves that no
    // other entry matches.
    EXPECT_EQ(ids(QStringLiteral("  MAXSUS ")), std::vector<qint64>{small.id});
}

TEST_F(DemoPosting, JournalFiltersSortsAndTotals)
{
    ListQuery week;
    week.from = today.addDays(-7);
    week.to = today;
    week.perPage = 100;
    const Paged<MoneyRecord> page = journal(week);
    // Guarantees enough rows for the order checks below, which would pass on an empty or
    // single-row page without comparing anything.
    ASSERT_GT(page.total, 5);
    const std::vector<MoneyRecord> &rows = page.rows;
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].paidAt.value_or(rows[i - 1].date), rows[i].paidAt.value_or(rows[i].date));
    // A missing count becomes -1, which no total can equal, so the check fails instead of reading
    // through a null pointer.
    EXPECT_EQ(page.counts.find(QStringLiteral("count")) ? *page.counts.find(QStringLiteral("count")) : -1,
              page.total);

    Money in;
    Money out;
    // The expected totals are summed from the ledger with both end days included, independently of
    // the journal's own arithmetic.
    for (const MoneyRecord &r : ledger().records(raw()))
        if (r.date.date() >= *week.from && r.date.date() <= *week.to)
            (r.direction == Direction::Inflow ? in : out) += r.amount;
    ASSERT_TRUE(page.totals.find(QStringLiteral("net")));
    EXPECT_EQ(*page.totals.find(QStringLiteral("in")), in);
    EXPECT_EQ(*page.totals.find(QStringLiteral("net")), in - out);

    ListQuery oldest = week;
    oldest.sort = QStringLiteral("date");
    const std::vector<MoneyRecord> up = journal(oldest).rows;
    for (std::size_t i = 1; i < up.size(); ++i)
        EXPECT_LE(up[i - 1].paidAt.value_or(up[i - 1].date), up[i].paidAt.value_or(up[i].date));
    ListQuery biggest = week;
    biggest.sort = QStringLiteral("-amount");
    // A leading minus means descending. Amounts are compared by size without their sign, so money
    // in and money out mix in one order.
    const std::vector<MoneyRecord> down = journal(biggest).rows;
    for (std::size_t i = 1; i < down.size(); ++i)
        EXPECT_GE(down[i - 1].amount.abs(), down[i].amount.abs());

    // Each row gives a filter as sent and a condition every returned row must meet. Values may be
    // comma lists, and the empty item in the operation types must be skipped. An account filter
    // names either a whole kind or one account, as in cashbox:1.
    const struct
    {
        const char *key;
        const char *value;
        std::function<bool(const MoneyRecord &)> holds;
    } filters[] = {
        {"direction", "out", [](const MoneyRecord &r) { return r.direction == Direction::Outflow; }},
        {"status", "reversed,reversal", [](const MoneyRecord &r) { return r.status != MoneyStatus::Posted; }},
        {"account", "bank", [](const MoneyRecord &r) { return r.account.type == AccountType::Bank; }},
        {"account", "cashbox:1", [](const MoneyRecord &r) { return r.account == FakeData::cashbox1(); }},
        {"operation_type", "customer_in,,supplier_out",
         [](const MoneyRecord &r) {
             return r.operationType == OperationType::CustomerIn ||
                    r.operationType == OperationType::SupplierOut;
         }},
        {"internal", "exclude",
         [](const MoneyRecord &r) {
             return r.operationType != OperationType::TransferIn &&
                    r.operationType != OperationType::TransferOut;
         }},
        {"method", "cash", [](const MoneyRecord &r) { return r.method == PayMethod::Cash; }},
    };
    ListQuery year;
    year.perPage = 100;
    for (const auto &f : filters) {
        // Copied for each round so that filters do not pile up from one row of the table to the
        // next.
        ListQuery q = year;
        q.filters.insert(QString::fromLatin1(f.key), QString::fromLatin1(f.value));
        const Paged<MoneyRecord> got = journal(q);
        // A filter that matched nothing would satisfy any condition, so at least one hit is
        // required.
        EXPECT_GT(got.total, 0) << f.key << "=" << f.value;
        for (const MoneyRecord &r : got.rows)
            EXPECT_TRUE(f.holds(r)) << f.key << "=" << f.value << ": " << r.number.toStdString();
    }

    const auto [customerId, orders] = customerWithTwoOpenOrders();
    MoneyDraft d = cashIn(Money::som(5));
    d.operationType = OperationType::CustomerIn;
    d.expenseCategoryId.reset();
    d.customerId = customerId;
    d.allocations = {Allocation{orders.second.id, {}, Money::som(5)}};
    const MoneyRecord paid = post(d);
    ListQuery byOrder = year;
    byOrder.filters.insert(QStringLiteral("order_id"), QString::number(orders.second.id));
    const Paged<MoneyRecord> forOrder = journal(byOrder);
    ASSERT_GT(forOrder.total, 0);
    // The payment just posted is the newest, so it must head the order's list under the default
    // sort.
    EXPECT_EQ(forOrder.rows.front().id, paid.id);
    ListQuery byCustomer = year;
    byCustomer.filters.insert(QStringLiteral("customer_id"), QString::number(customerId));
    for (const MoneyRecord &r : journal(byCustomer).rows)
        EXPECT_EQ(r.counterparty->id, customerId);
}

TEST_F(DemoPosting, DetailOfAnUnknownEntry)
{
    const ApiError e = refusal(api.moneyDetail(424242));
    EXPECT_EQ(e.code, u"NOT_FOUND");
    EXPECT_EQ(e.message, u"Yozuv topilmadi");
    // The injected error hits the next journal request and is used up by it; the request after
    // that is answered normally.
    frame().inject(QStringLiteral("money"), ApiError(QStringLiteral("BOOM"), QString(), 500));
    EXPECT_EQ(refusal(api.money(ListQuery())).code, u"BOOM");
    EXPECT_GT(awaitTask(api.money(ListQuery())).total, 0) << "an injected error is thrown once";

    ListQuery far;
    // With 100 rows a page the offset of this page does not fit a 32-bit integer. The answer must
    // still be an empty page with the true total, not rows from a wrapped offset.
    far.page = std::numeric_limits<int>::max();
    far.perPage = 100;
    const Paged<MoneyRecord> beyond = awaitTask(api.money(far));
    EXPECT_TRUE(beyond.rows.empty());
    EXPECT_EQ(beyond.total, qint64(ledger().records(orv::test::raw()).size()));
    // A negative page number is answered with a full page of rows, not with an error or an empty
    // list.
    far.page = -2;
    EXPECT_EQ(awaitTask(api.money(far)).rows.size(), 100u);
    // The expense and advance lists must withstand the same huge page number as the journal.
    far.page = std::numeric_limits<int>::max();
    EXPECT_TRUE(awaitTask(api.expenses(far)).rows.empty());
    EXPECT_TRUE(awaitTask(api.advances(far)).rows.empty());
}

} // namespace posting_test
