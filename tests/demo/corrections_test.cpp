// Corrections of posted money and the writes beside a posting: storno, refunds, transfers, owner
// money, the method of an entry, shift differences, change requests, drafts and command status.
#include "api/models/accounts.h"
#include "demo_raw_key.h"
#include "api/models/expenses.h"
#include "api/models/money_drafts.h"
#include "api/models/session.h"
#include "demo_fixture.h"
#include "money/format.h"
#include "write_keys.h"

#include <QUuid>

namespace corrections_test {

using namespace orv;
using namespace orv::test;

// Tests post through the api and then read the result from the books themselves. Refused calls are
// checked by their error code, and most tests end by asking that the books still balance.
class DemoCorrections : public DemoTest
{
protected:
    // Tests that need another role sign in over this one. Those that go on to work needing the
    // first role must sign back in, as the refusals test does before it reads a bank record.
    void SetUp() override { signIn(QStringLiteral("zevardor")); }

    // One fixed day dates the drafts, so a period lock or a future date can be set relative to it
    // instead of to the real calendar.
    const QDate today{2026, 3, 18};

    // A fresh random key makes a call a new request. Tests that want a replay pass a literal key
    // twice instead.
    static QString key() { return QUuid::createUuid().toString(); }

    // The payment method follows the account: Cash for a cashbox, Bank for anything else.
    // CustomerIn carries a customer, while other types carry an income category, so one helper
    // serves both kinds of receipt.
    MoneyRecord income(const AccountRef &account, const Money &amount,
                       OperationType type = OperationType::OtherIn)
    {
        MoneyDraft d;
        d.operationType = type;
        d.account = account;
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = amount;
        d.date = today;
        if (type == OperationType::CustomerIn)
            d.customerId = ledger().customers.front().id;
        else
            d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
        return awaitTask(api.createMoney(d, testWriteKey(key())));
    }

    // Differs from income in its fixed operation type and category. The amount is passed as a
    // positive sum, and the outflow comes from the operation type.
    MoneyRecord expense(const AccountRef &account, const Money &amount)
    {
        MoneyDraft d;
        d.operationType = OperationType::ExpenseOut;
        d.account = account;
        d.method = account.type == AccountType::Cashbox ? PayMethod::Cash : PayMethod::Bank;
        d.amount = amount;
        d.date = today;
        d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Elektr"))->id;
        return awaitTask(api.createMoney(d, testWriteKey(key())));
    }

    // The default key is evaluated anew on each call, so two calls that leave it out are two
    // separate requests. Pass the same key and the same reason to get a replay.
    MoneyRecord storno(qint64 id, const QString &k = key(),
                       const QString &reason = QStringLiteral("xato yozildi"))
    {
        return awaitTask(api.storno(id, testWriteKey(k), reason));
    }

    // The refund goes back to the account the payment came into. The reason is long enough to pass
    // the length check, so a test of that check has to replace it.
    RefundDraft refundOf(const MoneyRecord &payment, const Money &amount)
    {
        RefundDraft d;
        d.paymentId = payment.id;
        d.amount = amount;
        d.account = payment.account;
        d.date = today;
        d.reason = QStringLiteral("mijoz qaytardi");
        return d;
    }

    // The id must be in the books, because the found entry is dereferenced at once. The result
    // refers into the journal, so read it before anything else is posted.
    const MoneyRecord &inBooks(qint64 id) { return *frame().ledger.find(orv::test::raw(), id); }
};

TEST_F(DemoCorrections, StornoReversesOnceAndReplays)
{
    // Taken before the income, so that a posting and its storno must together come to zero.
    const Money before = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    const MoneyRecord r = income(FakeData::cashbox1(), Money::som(500));

    // The text has eight characters but only four once the spaces are trimmed, one short of the
    // minimum of five.
    const ApiError shortReason = refusal(api.storno(r.id, testWriteKey(key()), QStringLiteral("  abcd  ")));
    EXPECT_EQ(shortReason.code, u"REASON_REQUIRED");
    EXPECT_EQ(fieldErrors(shortReason, QStringLiteral("reason")),
              QStringList{QStringLiteral("Kamida 5 belgi")});

    // Trimmed, this reason has exactly five characters, the shortest accepted. The literal key is
    // kept for the replay below.
    const MoneyRecord reversal = storno(r.id, QStringLiteral("s1"), QStringLiteral(" abcde "));
    EXPECT_EQ(reversal.status, MoneyStatus::Reversal);
    EXPECT_EQ(reversal.amount, -Money::som(500));
    // A reversal keeps the direction of the entry it undoes and negates the amount: an inflow of
    // 500 is answered by an inflow of -500, not by an outflow of 500.
    EXPECT_EQ(reversal.direction, Direction::Inflow);
    // The comment is built from the number of the reversed entry and the trimmed reason.
    EXPECT_EQ(uz(reversal.comment), QStringLiteral("Storno: ") + r.number + QStringLiteral(" — abcde"));
    EXPECT_EQ(inBooks(r.id).status, MoneyStatus::Reversed);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), before);

    EXPECT_EQ(storno(r.id, QStringLiteral("s1"), QStringLiteral(" abcde ")).id, reversal.id)
        << "the same request under its key replays";
    // With a fresh key this is a new request, so it is judged on the state of the entry rather
    // than answered from the earlier result.
    EXPECT_EQ(refusal(api.storno(r.id, testWriteKey(key()), QStringLiteral("yana bir marta"))).code,
              u"PAYMENT_ALREADY_REVERSED");
    EXPECT_EQ(refusal(api.storno(reversal.id, testWriteKey(key()), QStringLiteral("yana bir marta"))).code,
              u"STORNO_OF_STORNO");
    EXPECT_EQ(refusal(api.storno(987654, testWriteKey(key()), QStringLiteral("yana bir marta"))).code,
              u"NOT_FOUND");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, StornoRefusals)
{
    const Money held = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    const MoneyRecord r = income(FakeData::cashbox1(), Money::som(500));
    // If the cashbox held H, the income makes it H + 500 and this expense of H + 200 leaves 300,
    // whatever the demo data started with.
    expense(FakeData::cashbox1(), held + Money::som(200));
    const ApiError funds = refusal(api.storno(r.id, testWriteKey(key()), QStringLiteral("xato yozildi")));
    EXPECT_EQ(funds.code, u"INSUFFICIENT_FUNDS") << "taking back 500 from a cashbox that holds 300";
    // Spending the last 300 empties the cashbox, so the storno that follows succeeds from a zero
    // balance because it puts money back.
    const MoneyRecord spent = expense(FakeData::cashbox1(), Money::som(300));
    EXPECT_EQ(storno(spent.id).amount, -Money::som(300)) << "reversing an expense needs no balance";

    const auto advance =
        std::find_if(ledger().records(orv::test::raw()).begin(), ledger().records(orv::test::raw()).end(), [](const MoneyRecord &m) {
            return m.operationType == OperationType::AdvanceOut && m.status == MoneyStatus::Posted;
        });
    // Stops the test before the iterator is dereferenced if the demo data holds no posted advance.
    ASSERT_NE(advance, ledger().records(orv::test::raw()).end());
    const ApiError useVoid =
        refusal(api.storno(advance->id, testWriteKey(key()), QStringLiteral("xato yozildi")));
    EXPECT_EQ(useVoid.code, u"USE_ADVANCE_VOID");
    EXPECT_EQ(useVoid.message, u"Avans chiqimi — faqat «avansni bekor qilish» orqali");
    // Written straight into the ledger rather than through the api, to have an entry of the
    // opening type to try a storno on.
    const MoneyRecord opening = frame().ledger.addRecord(orv::test::raw(), 
        FakeData::bank4(), Money::som(1), QStringLiteral("x"), today, OperationType::OpeningBalance);
    EXPECT_EQ(refusal(api.storno(opening.id, testWriteKey(key()), QStringLiteral("xato yozildi"))).code,
              u"OPENING_NOT_REVERSIBLE");

    const MoneyRecord bankIn = income(FakeData::bank3(), Money::som(10));
    // The lock ends on the very day the entry is dated, so this also checks that the last locked
    // day is itself locked.
    frame().closing.lockedUntil = today;
    const ApiError locked =
        refusal(api.storno(bankIn.id, testWriteKey(key()), QStringLiteral("xato yozildi")));
    EXPECT_EQ(locked.code, u"PERIOD_LOCKED");
    EXPECT_EQ(locked.details.value("what", ""), "storno");
    // The lock has to go before the next check, or a refusal for the role could not be told from
    // one for the period.
    frame().closing.lockedUntil.reset();
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(refusal(api.storno(bankIn.id, testWriteKey(key()), QStringLiteral("xato yozildi"))).code,
              u"FORBIDDEN") << "a cashier reverses nothing: the firm's books are not a cashbox";
    signIn(QStringLiteral("zevardor")); // the cashier does not see the bank's records at all
    EXPECT_EQ(inBooks(bankIn.id).status, MoneyStatus::Posted);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, RefundsUpToThePayment)
{
    const MoneyRecord payment = income(FakeData::bank3(), Money::som(1000), OperationType::CustomerIn);
    // Refunds 400 of the 1000, which leaves 600 that can still be given back.
    const MoneyRecord first = awaitTask(api.refund(refundOf(payment, Money::som(400)), testWriteKey(key())));
    EXPECT_EQ(first.operationType, OperationType::CustomerRefund);
    EXPECT_EQ(first.link("refund_of_id"), payment.id);
    EXPECT_EQ(first.counterparty->id, payment.counterparty->id);

    // 700 is less than the whole payment but more than the 600 left, so this shows that earlier
    // refunds are counted. The error carries the remainder as decimal text.
    const ApiError beyond = refusal(api.refund(refundOf(payment, Money::som(700)), testWriteKey(key())));
    EXPECT_EQ(beyond.code, u"REFUND_EXCEEDS_PAYMENT");
    EXPECT_EQ(beyond.details.value("refundable", ""), "600.00");
    // While a refund of 400 stands, undoing the payment would take back money that has partly been
    // returned already.
    const ApiError hasRefunds =
        refusal(api.storno(payment.id, testWriteKey(key()), QStringLiteral("xato yozildi")));
    EXPECT_EQ(hasRefunds.code, u"HAS_REFUNDS");

    // Reversing the refund brings the refundable sum from 600 back to 1000, so a refund of exactly
    // the full payment passes next.
    storno(first.id);
    EXPECT_EQ(awaitTask(api.refund(refundOf(payment, Money::som(1000)), testWriteKey(key()))).amount,
              Money::som(1000))
        << "a reversed refund frees its amount again";

    // The first payment is fully refunded by now. The draft is therefore pointed at a new payment
    // of 50 below, so that the short reason is what gets refused and not the amount.
    RefundDraft shortReason = refundOf(payment, Money::som(1));
    shortReason.reason = QStringLiteral(" abcd ");
    const MoneyRecord other = income(FakeData::bank3(), Money::som(50), OperationType::CustomerIn);
    shortReason.paymentId = other.id;
    const ApiError reason = refusal(api.refund(shortReason, testWriteKey(key())));
    EXPECT_EQ(reason.code, u"REASON_REQUIRED");
    // Here the code comes without field errors, unlike the same code from a storno, which names
    // the reason field.
    EXPECT_FALSE(reason.fields);
    // An expense is used as the payment to be refunded: the entry exists, but it is not money
    // received from a customer.
    RefundDraft notIncome = refundOf(expense(FakeData::bank3(), Money::som(5)), Money::som(1));
    EXPECT_EQ(refusal(api.refund(notIncome, testWriteKey(key()))).code, u"PAYMENT_NOT_REFUNDABLE");
    storno(other.id);
    EXPECT_EQ(refusal(api.refund(refundOf(other, Money::som(1)), testWriteKey(key()))).code,
              u"PAYMENT_NOT_REFUNDABLE")
        << "a reversed payment gives nothing back";
    // A new payment with its full 50 still refundable, so the negative amount is the reason for
    // the refusal.
    const MoneyRecord third = income(FakeData::bank3(), Money::som(50), OperationType::CustomerIn);
    EXPECT_EQ(refusal(api.refund(refundOf(third, -Money::som(1)), testWriteKey(key()))).code,
              u"INVALID_AMOUNT");
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(refusal(api.refund(refundOf(third, Money::som(1)), testWriteKey(key()))).code, u"FORBIDDEN")
        << "a refund is the books' work, not the cash desk's";
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, TransfersPostTheirParts)
{
    const Money from = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
    const Money to = ledger().balanceOf(orv::test::raw(), FakeData::bank4());
    // The count is also the index of the first entry the transfer will add, which is how its parts
    // are picked out below.
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const TransferDraft d(FakeData::bank3(), FakeData::bank4(), Money::som(1000), today,
                          QStringLiteral("ijara"), Money::som(2));
    ASSERT_TRUE(awaitTask(finished(api.transfer(d, testWriteKey(QStringLiteral("t1"))))));
    // The same draft under the same key: the call succeeds again, yet the journal has grown by the
    // three entries of one transfer, namely out, in and fee.
    ASSERT_TRUE(awaitTask(finished(api.transfer(d, testWriteKey(QStringLiteral("t1"))))));
    ASSERT_EQ(ledger().records(orv::test::raw()).size(), records + 3) << "the resent key posts nothing";
    // Copies: the journal grows below, and a reference into it would not survive that.
    const MoneyRecord out = ledger().records(orv::test::raw())[records];
    const MoneyRecord in = ledger().records(orv::test::raw())[records + 1];
    const MoneyRecord fee = ledger().records(orv::test::raw())[records + 2];
    EXPECT_EQ(out.operationType, OperationType::TransferOut);
    // The outgoing entry names the receiving account and the incoming entry names the sending one,
    // so each side can be read alone.
    EXPECT_EQ(uz(out.comment), u"Oʻtkazma → Ipoteka bank · ijara");
    EXPECT_EQ(uz(in.comment), u"Oʻtkazma ← Kapitalbank · asosiy");
    EXPECT_EQ(fee.operationType, OperationType::BankFeeOut);
    EXPECT_EQ(uz(fee.comment), u"Oʻtkazma komissiyasi");
    // The two defaults differ on purpose: if both entries lacked the link, "" and "x" would not
    // compare equal and the check would fail.
    EXPECT_EQ(out.links.value("transfer_group_id", ""), in.links.value("transfer_group_id", "x"));
    EXPECT_EQ(out.links.value("transfer_group_id", ""), fee.links.value("transfer_group_id", "x"));
    // The sender bears the fee: 1000 + 2 leave the first account, while the second gains the plain
    // 1000.
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), from - Money::som(1002));
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank4()), to + Money::som(1000));

    // On a clock that stands still a second transfer still gets a group of its own.
    ASSERT_TRUE(awaitTask(finished(api.transfer(d, testWriteKey(QStringLiteral("t2"))))));
    // The last entry belongs to the second transfer, while the copy called out belongs to the
    // first, so this compares one group with the other.
    EXPECT_NE(ledger().records(orv::test::raw()).back().links.value("transfer_group_id", ""),
              out.links.value("transfer_group_id", ""));

    const Money cash = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());
    // The amount alone equals the whole balance and would fit. The fee of 1 on top is what breaks
    // it.
    const TransferDraft feeBeyond(FakeData::cashbox1(), FakeData::bank3(), cash, today, {}, Money::som(1));
    // Same type and id under another name: accounts are matched by what identifies them, not by
    // their label.
    const TransferDraft same(FakeData::bank3(), AccountRef{AccountType::Bank, 3, QStringLiteral("boshqa")},
                             Money::som(1), today, {});
    const TransferDraft nothing(FakeData::bank3(), FakeData::bank4(), Money(), today, {});
    const TransferDraft unknown(FakeData::bank3(), AccountRef{AccountType::Cashbox, 44, {}}, Money::som(1),
                                today, {});
    const struct
    {
        // Printed when a case fails, since the cases share one expectation and would otherwise
        // look alike in the output.
        const char *what;
        TransferDraft draft;
        const char *code;
    } cases[] = {
        {"same account", same, "SAME_ACCOUNT"},
        {"the fee on top of the whole cashbox", feeBeyond, "INSUFFICIENT_FUNDS"},
        {"nothing to move", nothing, "INVALID_AMOUNT"},
        {"unknown account", unknown, "NOT_FOUND"},
    };
    const std::size_t now = ledger().records(orv::test::raw()).size();
    for (const auto &c : cases)
        EXPECT_EQ(refusalOf(api.transfer(c.draft, testWriteKey(key()))).code, QString::fromLatin1(c.code))
            << c.what;
    // One count after the whole loop covers all four cases: a refusal that posted even one part
    // would show here.
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), now);
    signIn(QStringLiteral("kassir"));
    // A cashier keeps to the cash desk: out of the bank, and into it, alike.
    for (const TransferDraft &d : {TransferDraft(FakeData::bank3(), FakeData::cashbox1(), Money::som(1), today, {}),
                                   TransferDraft(FakeData::cashbox1(), FakeData::bank3(), Money::som(1), today, {})})
        EXPECT_EQ(refusalOf(api.transfer(d, testWriteKey(key()))).code, u"ACCOUNT_FORBIDDEN")
            << d.from.key().toStdString() << " to " << d.to.key().toStdString();
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), now);
    EXPECT_TRUE(booksBalance(ledger()));
}

// A transfer is one document: reversing any of its entries reverses them all, so no money appears in
// one account while it stays in the other; a transfer that cannot be undone whole is not undone at all.
TEST_F(DemoCorrections, StornoOfATransferEntryReversesTheWholeTransfer)
{
    // Summed over every account in the books, so a transfer reversed on one side alone would show
    // as money gained or lost.
    const auto firmMoney = [this] {
        Money sum;
        for (const AccountRef &a : ledger().accountRefs(orv::test::raw()))
            sum += ledger().balanceOf(orv::test::raw(), a);
        return sum;
    };
    // Relies on nothing being posted since the transfer, and on its parts being stored as out, in,
    // fee. It returns ids, not references, because the caller goes on to post reversals.
    const auto lastThree = [this] {
        const auto &all = ledger().records(orv::test::raw());
        return std::vector<qint64>{all[all.size() - 3].id, all[all.size() - 2].id, all.back().id};
    };
    // Each pass makes a transfer of its own and reverses it through a different entry, with the
    // balances taken again first. Using the fee entry matters too: it must bring back the two main
    // entries with it.
    for (std::size_t leg = 0; leg < 3; ++leg) {
        const Money bank3 = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
        const Money bank4 = ledger().balanceOf(orv::test::raw(), FakeData::bank4());
        // After the transfer the firm holds 2000 less, the fee. The storno has to return that as
        // well for the later comparison to hold.
        const Money firm = firmMoney();
        ASSERT_TRUE(awaitTask(finished(api.transfer(
            TransferDraft(FakeData::bank3(), FakeData::bank4(), Money::som(1000000), today, {}, Money::som(2000)),
            testWriteKey(key())))));
        const std::vector<qint64> legs = lastThree(); // out, in, fee
        // Whichever entry is asked for, all three are reversed, but the answer is the reversal
        // that belongs to the one requested.
        const MoneyRecord reversal = storno(legs[leg]);
        EXPECT_EQ(reversal.reversalOfId, legs[leg]) << "leg " << leg << ": the answer reverses the entry asked for";
        for (const qint64 id : legs)
            EXPECT_EQ(inBooks(id).status, MoneyStatus::Reversed) << "leg " << leg << ", entry " << id;
        EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), bank3) << "leg " << leg;
        EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank4()), bank4) << "leg " << leg;
        EXPECT_EQ(firmMoney(), firm) << "leg " << leg << ": the storno creates no money";
        // Fresh keys again, so every entry is refused on its own state, including the two that
        // were not named in the storno.
        for (const qint64 id : legs)
            EXPECT_EQ(refusal(api.storno(id, testWriteKey(key()), QStringLiteral("yana bir marta"))).code,
                      u"PAYMENT_ALREADY_REVERSED");
    }

    // Cash moved from the bank into the till and spent there: the till cannot give it back, so the
    // transfer stands whole.
    ASSERT_TRUE(awaitTask(finished(api.transfer(
        TransferDraft(FakeData::bank3(), FakeData::cashbox1(), Money::som(500000), today, {}),
        testWriteKey(key())))));
    const auto &all = ledger().records(orv::test::raw());
    // Without a fee the transfer adds two entries, so the outgoing one is second from the end. The
    // ids are copied before the expense below adds to the journal.
    const qint64 out = all[all.size() - 2].id;
    const qint64 in = all.back().id;
    // Leaves exactly 1000 in the till, far below the 500000 that undoing the transfer would take
    // from it.
    expense(FakeData::cashbox1(), ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()) - Money::som(1000));
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const Money firm = firmMoney();
    // The storno names the bank's entry, whose own account would gain. It is refused because the
    // paired cash entry cannot be undone.
    EXPECT_EQ(refusal(api.storno(out, testWriteKey(key()), QStringLiteral("xato yozildi"))).code,
              u"INSUFFICIENT_FUNDS");
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_EQ(inBooks(out).status, MoneyStatus::Posted);
    EXPECT_EQ(inBooks(in).status, MoneyStatus::Posted);
    EXPECT_EQ(firmMoney(), firm);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, AKeyUsedByOneOperationNeverPostsForAnother)
{
    // A money record posted under a key; then a transfer and a storno with that key, then the same
    // posting again: nothing new is posted and the key keeps answering with the record it holds.
    MoneyDraft d;
    d.operationType = OperationType::OtherIn;
    d.account = FakeData::cashbox1();
    d.method = PayMethod::Cash;
    d.amount = Money::som(700);
    d.date = today;
    d.expenseCategoryId = categoryNamed(ledger(), QStringLiteral("Ijaradan tushum"))->id;
    // Kept in a variable because the whole test turns on sending this one key with different
    // operations.
    const QString k = key();
    const MoneyRecord first = awaitTask(api.createMoney(d, testWriteKey(k)));
    const std::size_t records = ledger().records(orv::test::raw()).size();
    const Money cash = ledger().balanceOf(orv::test::raw(), FakeData::cashbox1());

    // The amount of 100 is well within the 700 just received, so the key is what this transfer is
    // refused for, not the balance.
    const ApiError transfer = refusalOf(api.transfer(
        TransferDraft(FakeData::cashbox1(), FakeData::bank3(), Money::som(100), today, {}), testWriteKey(k)));
    EXPECT_EQ(transfer.code, u"IDEMPOTENCY_PAYLOAD_MISMATCH");
    EXPECT_EQ(transfer.status, 409);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records) << "the transfer posted nothing";

    // Sent after the refused transfer to show that the refusal neither released the key nor
    // replaced the record stored under it.
    const MoneyRecord again = awaitTask(api.createMoney(d, testWriteKey(k)));
    EXPECT_EQ(again.id, first.id) << "the key still replays its record";
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::cashbox1()), cash);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, OwnerMoney)
{
    signIn(QStringLiteral("direktor")); // the owner's money is the director's to enter
    OwnerMoneyDraft d;
    d.kind = Direction::Inflow;
    d.account = FakeData::cashbox1();
    d.amount = Money::som(2000);
    d.date = today;
    // The id given here does not reach the entry: the counterparty checked below has id 1 and the
    // ledger's own owner name.
    d.stakeholderId = 77;
    const MoneyRecord in = awaitTask(api.ownerMoney(d, testWriteKey(key())));
    EXPECT_EQ(in.operationType, OperationType::OwnerIn);
    EXPECT_EQ(in.counterparty->type, CounterpartyType::Owner);
    EXPECT_EQ(in.counterparty->id, 1);
    EXPECT_EQ(in.counterparty->name, ledger().ownerName());

    // The same draft is reused from here on. Each step changes what it tests and puts the previous
    // bad value right first, so one fault is tried at a time.
    d.kind = Direction::Outflow;
    d.account = FakeData::bank4();
    EXPECT_EQ(awaitTask(api.ownerMoney(d, testWriteKey(key()))).operationType, OperationType::OwnerOut);
    d.amount = Money();
    EXPECT_EQ(refusal(api.ownerMoney(d, testWriteKey(key()))).code, u"INVALID_AMOUNT");
    d.amount = Money::som(1);
    // The amount was restored to a valid one just above, so the date is the only thing left to
    // refuse.
    d.date = today.addDays(2);
    EXPECT_EQ(refusal(api.ownerMoney(d, testWriteKey(key()))).code, u"DATE_IN_FUTURE");
    d.date = today;
    signIn(QStringLiteral("kassir"));
    EXPECT_EQ(refusal(api.ownerMoney(d, testWriteKey(key()))).code, u"FORBIDDEN");
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, MethodIsChosenOnce)
{
    PostingExtras extras;
    // The entry goes straight into the ledger with no method, the state in which setMethod accepts
    // a choice.
    extras.method = PayMethod::Unset;
    const MoneyRecord r = frame().ledger.addRecord(orv::test::raw(), FakeData::bank3(), Money::som(40), QStringLiteral("x"),
                                                   today, OperationType::OtherIn, extras);
    const Money balance = ledger().balanceOf(orv::test::raw(), FakeData::bank3());
    // Remembers the position of the entry, to prove later that the method was changed in place and
    // not by adding another record.
    const std::size_t at = ledger().records(orv::test::raw()).size() - 1;

    // Bank is refused although the entry lies on a bank account. The error lists the two accepted
    // values, cash and card.
    const ApiError bank = refusal(api.setMethod(r.id, PayMethod::Bank));
    EXPECT_EQ(bank.code, u"VALIDATION_FAILED");
    EXPECT_EQ(fieldErrors(bank, QStringLiteral("method")), QStringList{QStringLiteral("cash|card")});
    EXPECT_EQ(awaitTask(api.setMethod(r.id, PayMethod::Card)).method, PayMethod::Card);
    EXPECT_EQ(ledger().records(orv::test::raw())[at].method, PayMethod::Card);
    EXPECT_EQ(ledger().records(orv::test::raw())[at].id, r.id) << "changed in its place";
    // The choice can be made once: Card is already stored, so even the otherwise valid Cash is
    // refused.
    const ApiError locked = refusal(api.setMethod(r.id, PayMethod::Cash));
    EXPECT_EQ(locked.code, u"METHOD_LOCKED");
    EXPECT_EQ(refusal(api.setMethod(123456, PayMethod::Cash)).code, u"NOT_FOUND");
    // Setting the method touches neither the amount nor the account, so the balance must be the
    // same as before.
    EXPECT_EQ(ledger().balanceOf(orv::test::raw(), FakeData::bank3()), balance);
    EXPECT_TRUE(booksBalance(ledger()));
}

TEST_F(DemoCorrections, ShiftDifferenceIsApprovedByAnotherPerson)
{
    const auto pending = std::find_if(ledger().shifts(orv::test::raw()).begin(), ledger().shifts(orv::test::raw()).end(), [](const FakeShift &s) {
        return s.diffStatus == QStringLiteral("pending");
    });
    ASSERT_NE(pending, ledger().shifts(orv::test::raw()).end());
    const qint64 id = pending->id;
    // Looks the shift up by id on every call, so the checks after the approval read the stored
    // shift as it is then.
    const auto shift = [this, id]() -> FakeShift & {
        return *std::find_if(frame().ledger.shifts(orv::test::raw()).begin(), frame().ledger.shifts(orv::test::raw()).end(),
                             [id](const FakeShift &s) { return s.id == id; });
    };

    // Sets the closer to the signed-in user, which makes the approval a self-approval. Changing it
    // to 508 below lets the same shift through.
    shift().closedByUserId = 501;
    const ApiError self = refusal(api.approveShiftDiff(id, std::nullopt, testWriteKey(key())));
    EXPECT_EQ(self.code, u"FOUR_EYES_SELF");
    EXPECT_EQ(self.status, 403);
    shift().closedByUserId = 508;

    // The literal key is reused below. The spaces around the comment must be gone both in the
    // entry and in the stored review.
    const Shift approved = awaitTask(
        api.approveShiftDiff(id, QStringLiteral("  tushuntirildi "), testWriteKey(QStringLiteral("a1"))));
    const MoneyRecord &posted = ledger().records(orv::test::raw()).back();
    // The shift was 15000 short, so the adjustment is an outflow with a positive amount of 15000,
    // not a negative inflow.
    EXPECT_EQ(posted.operationType, OperationType::OtherOut);
    EXPECT_EQ(posted.amount, Money::som(15000));
    EXPECT_EQ(posted.category->id, 9002);
    EXPECT_EQ(uz(posted.comment), QStringLiteral("Smena farqi tasdiqlandi (#") + QString::number(id) +
                                  QStringLiteral("): tushuntirildi"));
    // The adjustment is booked into the shift open now at cashbox 1, not into the one under
    // review. That keeps the reviewed shift's difference at -15000 instead of bringing it to zero.
    EXPECT_EQ(posted.cashShiftId, ledger().openShiftOf(orv::test::raw(), 1)->id);
    EXPECT_EQ(shift().diffStatus, QStringLiteral("approved"));
    EXPECT_EQ(shift().adjustmentId, posted.id);
    EXPECT_EQ(shift().reviewComment, u"tushuntirildi");
    EXPECT_EQ(approved.diff, -Money::som(15000)) << "the adjustment does not count in its own shift";
    // Under the same key the approval is replayed. The next call, with a new key, meets a
    // difference that has already been reviewed.
    EXPECT_EQ(awaitTask(api.approveShiftDiff(id, QStringLiteral("  tushuntirildi "), testWriteKey(QStringLiteral("a1")))).id,
              id);
    EXPECT_EQ(refusal(api.approveShiftDiff(id, std::nullopt, testWriteKey(key()))).code,
              u"DIFF_ALREADY_REVIEWED");
    EXPECT_EQ(refusal(api.approveShiftDiff(1, std::nullopt, testWriteKey(key()))).code, u"NO_DIFF");
    const ApiError unknown = refusal(api.approveShiftDiff(999, std::nullopt, testWriteKey(key())));
    EXPECT_EQ(unknown.message, u"Smena topilmadi");

    // A surplus books income into the cashbox.
    FakeShift &other = frame().ledger.shifts(orv::test::raw()).front();
    // Makes a surplus by hand: counted cash is set to the expected balance plus 1500, so the
    // difference is +1500 whatever the shift contains.
    other.countedCash = ledger().shiftModel(other).expectedBalance + Money::som(1500);
    // The status has to be pending as well, since a difference already reviewed is refused.
    other.diffStatus = QStringLiteral("pending");
    other.closedByUserId = 508;
    awaitTask(api.approveShiftDiff(other.id, std::nullopt, testWriteKey(key())));
    EXPECT_EQ(ledger().records(orv::test::raw()).back().operationType, OperationType::OtherIn);
    EXPECT_EQ(ledger().records(orv::test::raw()).back().amount, Money::som(1500));
    // A surplus and a shortage go to different categories: 9001 for the income here, 9002 for the
    // outflow above.
    EXPECT_EQ(ledger().records(orv::test::raw()).back().category->id, 9001);
    EXPECT_TRUE(booksBalance(ledger()));

    signIn(QStringLiteral("kassir"));
    // This shift is already approved, yet the answer is FORBIDDEN: the role is checked before the
    // state of the difference.
    EXPECT_EQ(refusal(api.approveShiftDiff(id, std::nullopt, testWriteKey(key()))).code, u"FORBIDDEN");
}

TEST_F(DemoCorrections, ChangeRequests)
{
    const MoneyRecord r = income(FakeData::bank3(), Money::parse(u"12.50"));
    // Two characters remain of the reason after trimming. The code here is VALIDATION, not the
    // VALIDATION_FAILED that setMethod gives.
    const ApiError shortReason = refusal(api.requestEntryChange(
        QStringLiteral("edit"), r.id, QStringLiteral("x"), std::nullopt, QStringLiteral(" ab ")));
    EXPECT_EQ(shortReason.code, u"VALIDATION");
    EXPECT_EQ(shortReason.message, u"Sabab yozilsin");

    const Json first = awaitTask(api.requestEntryChange(QStringLiteral("delete"), r.id, QStringLiteral("x"),
                                                        std::nullopt, QStringLiteral("ikki marta")));
    // The first number is still free after the refusal above, so a refused request does not use
    // one up.
    EXPECT_EQ(first.value("id", 0), 900);
    // The caller passed "x" as the entity, but the stored request says payments.
    EXPECT_EQ(first.value("entity_type", ""), "payments");
    EXPECT_EQ(first.value("status", ""), "pending");
    EXPECT_EQ(first["entity"]["amount"], "12.50") << "the amount as its exact decimal text";
    // A different action and a different reason do not help: an entry with a pending request takes
    // no second one.
    EXPECT_EQ(refusal(api.requestEntryChange(QStringLiteral("edit"), r.id, QStringLiteral("payments"),
                                             std::nullopt, QStringLiteral("boshqa sabab")))
                  .code,
              u"CHANGE_REQUEST_PENDING");
    // A request about an entry the books do not hold is not found, and kept nowhere.
    const ApiError unknown = refusal(api.requestEntryChange(QStringLiteral("edit"), r.id + 1000000,
                                                            QStringLiteral("x"), std::nullopt,
                                                            QStringLiteral("boshqa sabab")));
    EXPECT_EQ(unknown.code, u"NOT_FOUND");
    EXPECT_EQ(unknown.status, 404);
    const MoneyRecord later = income(FakeData::bank3(), Money::parse(u"3.00"));
    const Json second = awaitTask(api.requestEntryChange(QStringLiteral("edit"), later.id, QStringLiteral("x"),
                                                         std::nullopt, QStringLiteral("boshqa sabab")));
    // Two requests were refused since 900 was given out, and the next number is still 901.
    EXPECT_EQ(second.value("id", 0), 901);
    const std::vector<Json> all = awaitTask(api.entryChanges(std::nullopt));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.front().value("id", 0), 901) << "newest first";
    // The argument filters by status. Both requests are pending, so asking for approved ones gives
    // an empty list.
    EXPECT_TRUE(awaitTask(api.entryChanges(QStringLiteral("approved"))).empty());
}

TEST_F(DemoCorrections, DraftsKeepTheirVersion)
{
    Json payload = Json::object();
    payload["direction"] = "in";
    const DraftInfo a = awaitTask(api.createDraft(Money::som(5), testWriteKey(QStringLiteral("k")),
                                                  QStringLiteral("x"), payload, QStringLiteral("Birinchi")));
    EXPECT_EQ(a.version, 1);
    EXPECT_EQ(a.kind, u"money");
    // The key is the one used for the first draft, and the call still makes a new draft: creating
    // drafts does not replay by key as postings do.
    const DraftInfo b = awaitTask(api.createDraft(std::nullopt, testWriteKey(QStringLiteral("k")),
                                                  QStringLiteral("x"), payload, QStringLiteral("Ikkinchi")));
    EXPECT_NE(a.id, b.id) << "every call makes a new draft";

    // Moves the clock so that the update below is later than the creation of both drafts. The
    // newest-first check depends on that gap.
    clock.advanceMs(5000);
    // The last argument is the version the caller believes is stored. It matches 1, so the update
    // goes through and the version becomes 2.
    const DraftInfo a2 = awaitTask(api.updateDraft(a.id, std::nullopt, testWriteKey(QStringLiteral("k2")),
                                                   payload, QStringLiteral("Yangi"), 1));
    EXPECT_EQ(a2.version, 2);
    EXPECT_EQ(a2.amount, Money::som(5)) << "no amount keeps the old one";
    EXPECT_EQ(a2.createdAt, a.createdAt);
    // Still passes version 1 after the update made it 2, which is how a change based on an old
    // copy is stopped.
    EXPECT_EQ(refusal(api.updateDraft(a.id, std::nullopt, testWriteKey(QStringLiteral("k")), payload,
                                      QStringLiteral("x"), 1))
                  .code,
              u"STALE_OBJECT");
    EXPECT_EQ(awaitTask(api.drafts(QStringLiteral("money"), 10)).rows.front().id, a.id)
        << "newest update first";
    // Deleting checks the version too: 1 is stale, while 2 on the next line is current and removes
    // the draft.
    EXPECT_EQ(refusalOf(api.deleteDraft(a.id, 1)).code, u"STALE_OBJECT");
    EXPECT_TRUE(awaitTask(finished(api.deleteDraft(a.id, 2))));
    // Deleting an unknown id without a version succeeds quietly instead of answering not found.
    EXPECT_TRUE(awaitTask(finished(api.deleteDraft(QStringLiteral("nope")))));
    // Two drafts were made and one deleted, so the second one must be all that is left.
    EXPECT_EQ(frame().drafts.raw(raw()).size(), 1u) << "an unknown id changes nothing";
    EXPECT_EQ(refusal(api.draft(a.id)).message, u"Qoralama topilmadi");
    EXPECT_EQ(awaitTask(api.draft(b.id)).title, u"Ikkinchi");
    EXPECT_EQ(awaitTask(api.draft(b.id)).title, u"Ikkinchi") << "reading a draft leaves it stored";
}

TEST_F(DemoCorrections, CommandStatusAndTheApprovalGate)
{
    income(FakeData::bank3(), Money::som(1));
    const MoneyRecord r = income(FakeData::bank3(), Money::som(3));
    // The literal key is what the status is asked by on the next line.
    storno(r.id, QStringLiteral("done"));
    EXPECT_TRUE(awaitTask(api.commandStatus(QStringLiteral("done"))).succeeded);
    // A key the demo never saw is the one answer that frees it: 404, not a status without a word.
    const std::optional<ApiError> never = errorOf(api.commandStatus(QStringLiteral("never")));
    ASSERT_TRUE(never);
    EXPECT_EQ(never->status, 404);

    // The waiting approval is planted by hand, so the gate can be tested without the step that
    // would raise it.
    DemoApproval held;
    held.id = 77;
    held.kind = QStringLiteral("money.storno");
    held.op = QStringLiteral("money.storno");
    held.requestedBy = 501;
    held.requestedAt = frame().now();
    held.expiresAt = frame().now().addDays(1);
    frame().closing.approvals.push_back(held);
    // Ties the key to the approval by its id, so 77 must match the one above. The key is stored in
    // the form ownKey gives it, while callers pass the plain one.
    frame().closing.approvalByKey[frame().ownKey(QStringLiteral("waits"))] = 77;
    const MoneyRecord other = income(FakeData::bank3(), Money::som(4));
    // Counted after the income, so that the held storno is the only thing that could change the
    // number.
    const std::size_t records = ledger().records(orv::test::raw()).size();
    // A held command reaches the caller as an error even though it is waiting rather than refused.
    // The entry must stay posted and the journal unchanged.
    const std::optional<ApiError> e =
        errorOf(api.storno(other.id, testWriteKey(QStringLiteral("waits")), QStringLiteral("xato yozildi")));
    ASSERT_TRUE(e);
    EXPECT_EQ(ledger().records(orv::test::raw()).size(), records);
    EXPECT_EQ(inBooks(other.id).status, MoneyStatus::Posted);
    const CommandStatus waiting = awaitTask(api.commandStatus(QStringLiteral("waits")));
    // Succeeded does not mean here that the storno was done. The status 202 and the data, with
    // pending_approval and the approval's id, tell a waiting command from a finished one.
    EXPECT_TRUE(waiting.succeeded);
    EXPECT_EQ(waiting.responseStatus, 202);
    EXPECT_EQ(waiting.data->value("status", ""), "pending_approval");
    EXPECT_EQ(waiting.data->value("approval_id", 0), 77);
}

} // namespace corrections_test
