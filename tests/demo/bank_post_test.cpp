// Posting bank lines on the demo server: the records a posting books (with the bank fee split off),
// the refusals that leave the books untouched, suspense postings and their reclassification.
#include "bank_line_fixture.h"
#include "demo_raw_key.h"
#include "write_keys.h"

#include <functional>
#include <stdexcept>

namespace bank_post_test {

using namespace orv;
using namespace orv::test;

class DemoBankPost : public BankLineTest
{
protected:
    qint64 customerId() { return books().customers.front().id; }
    qint64 supplierId() { return books().suppliers.front().id; }
    qint64 catId(const QString &name) { return categoryNamed(books(), name)->id; }

    // An order of the first customer that nothing has paid yet.
    qint64 addOrder(const Money &total)
    {
        FakeOrder o;
        o.id = 880000 + qint64(books().orders.size());
        o.number = QStringLiteral("T-") + QString::number(o.id);
        o.custId = customerId();
        o.date = QDate(2026, 3, 1);
        o.total = total;
        books().orders.push_back(o);
        return o.id;
    }

    const FakeOrder &order(qint64 id)
    {
        for (const FakeOrder &o : books().orders)
            if (o.id == id)
                return o;
        throw std::logic_error("no such order");
    }

    BankPostDraft draft(const char *type)
    {
        BankPostDraft d;
        d.operationType = QString::fromLatin1(type);
        if (d.operationType == u"customer_in")
            d.customerId = customerId();
        if (d.operationType == u"supplier_out" || d.operationType == u"supplier_refund_in")
            d.supplierId = supplierId();
        if (d.operationType == u"expense_out" || d.operationType == u"other_out")
            d.expenseCategoryId = catId(QStringLiteral("Elektr"));
        if (d.operationType == u"other_in")
            d.expenseCategoryId = catId(QStringLiteral("Ijaradan tushum"));
        return d;
    }

    BankLine post(qint64 lineId, BankPostDraft d, const QString &k = key())
    {
        return awaitTask(api.postBankLine(lineId, std::move(d), testWriteKey(k)));
    }

    const MoneyRecord *record(qint64 id) { return frame().ledger.find(orv::test::raw(), id); }
};

TEST_F(DemoBankPost, SplitsTheBankFeeOffThePayment)
{
    const struct
    {
        const char *name;
        Direction direction;
        Money amount;
        const char *type;
        std::optional<Money> fee;
        std::optional<Money> gross;
        Money payment;
        std::vector<Money> links;
        BankLineStatus status;
        Money left;
    } cases[] = {
        {"outflow, fee on top",
         Direction::Outflow,
         som(1000000),
         "supplier_out",
         som(5000),
         std::nullopt,
         som(995000),
         {som(995000), som(5000)},
         BankLineStatus::Matched,
         Money()},
        {"inflow, fee kept by the bank",
         Direction::Inflow,
         som(100),
         "customer_in",
         som(5),
         std::nullopt,
         som(105),
         {som(105), -som(5)},
         BankLineStatus::Matched,
         Money()},
        {"inflow, gross and fee",
         Direction::Inflow,
         som(100),
         "customer_in",
         som(5),
         som(60),
         som(60),
         {som(60), -som(5)},
         BankLineStatus::Partial,
         som(45)},
        {"part of the line",
         Direction::Inflow,
         som(100),
         "other_in",
         std::nullopt,
         som(50),
         som(50),
         {som(50)},
         BankLineStatus::Partial,
         som(50)},
    };
    for (const auto &tc : cases) {
        const qint64 id = addLine({.direction = tc.direction,
                                   .amount = tc.amount,
                                   .counterparty = QStringLiteral("Gamma MChJ"),
                                   .purpose = QStringLiteral("Shartnoma 12")});
        const Money before = books().balanceOf(raw(), FakeData::bank3());
        BankPostDraft d = draft(tc.type);
        d.feeAmount = tc.fee;
        d.grossAmount = tc.gross;
        d.version = 1;

        const BankLine l = post(id, d);
        EXPECT_EQ(l.status, tc.status) << tc.name;
        EXPECT_EQ(l.unmatched(), tc.left) << tc.name;
        EXPECT_EQ(l.version, 2) << tc.name;
        ASSERT_EQ(l.matches.size(), tc.links.size()) << tc.name;
        for (std::size_t i = 0; i < tc.links.size(); ++i) {
            EXPECT_EQ(l.matches[i].amount, tc.links[i]) << tc.name << " link " << i;
            EXPECT_EQ(l.matches[i].kind, QStringLiteral("posted")) << tc.name;
        }

        const MoneyRecord *main = record(l.matches[0].paymentId);
        ASSERT_NE(main, nullptr) << tc.name;
        EXPECT_EQ(main->amount, tc.payment) << tc.name;
        EXPECT_EQ(main->direction, tc.direction) << tc.name;
        EXPECT_EQ(code(main->operationType), QString::fromLatin1(tc.type)) << tc.name;
        EXPECT_EQ(main->account, FakeData::bank3()) << tc.name;
        EXPECT_EQ(main->date.date(), QDate(2026, 3, 10)) << tc.name;
        EXPECT_EQ(uz(main->comment), QStringLiteral("Koʻchirma: Shartnoma 12")) << tc.name;
        EXPECT_EQ(main->source, QStringLiteral("bank_import")) << tc.name;
        EXPECT_EQ(main->link("bank_line_id"), id) << tc.name;
        Money fee;
        if (tc.fee) {
            const MoneyRecord *feeRecord = record(l.matches[1].paymentId);
            ASSERT_NE(feeRecord, nullptr) << tc.name;
            EXPECT_EQ(feeRecord->operationType, OperationType::BankFeeOut) << tc.name;
            EXPECT_EQ(feeRecord->amount, *tc.fee) << tc.name;
            ASSERT_TRUE(feeRecord->category.has_value()) << tc.name;
            EXPECT_EQ(uz(feeRecord->category->name), QStringLiteral("Bank xizmati")) << tc.name;
            EXPECT_FALSE(feeRecord->counterparty.has_value()) << tc.name;
            fee = *tc.fee;
        }
        const Money moved = tc.direction == Direction::Outflow ? -(tc.payment + fee) : tc.payment - fee;
        EXPECT_EQ(books().balanceOf(raw(), FakeData::bank3()) - before, moved) << tc.name;
        EXPECT_TRUE(booksBalance(books())) << tc.name;
    }
}

TEST_F(DemoBankPost, CounterpartyComesFromTheRequestThenTheOwnerThenTheStatement)
{
    const qint64 supplierLine =
        addLine({.direction = Direction::Outflow, .counterparty = QStringLiteral("Delta")});
    BankPostDraft both = draft("supplier_out");
    both.customerId = customerId();
    const BankLine a = post(supplierLine, both);
    EXPECT_EQ(record(a.matches[0].paymentId)->counterparty->id, supplierId());

    const qint64 ownerLine =
        addLine({.direction = Direction::Outflow, .counterparty = QStringLiteral("Delta")});
    const BankLine b = post(ownerLine, draft("owner_out"));
    EXPECT_EQ(record(b.matches[0].paymentId)->counterparty->type, CounterpartyType::Owner);

    const qint64 plainLine =
        addLine({.direction = Direction::Outflow, .counterparty = QStringLiteral("Delta")});
    BankPostDraft plain = draft("expense_out");
    plain.comment = QStringLiteral("Svet");
    const BankLine c = post(plainLine, plain);
    const MoneyRecord *r = record(c.matches[0].paymentId);
    EXPECT_EQ(r->counterparty->type, CounterpartyType::Other);
    EXPECT_EQ(r->counterparty->name, QStringLiteral("Delta"));
    EXPECT_EQ(uz(r->category->name), QStringLiteral("Elektr"));
    EXPECT_EQ(r->comment, QStringLiteral("Svet"));
}

TEST_F(DemoBankPost, RefusedPostingsLeaveBooksOrdersAndLineAsTheyWere)
{
    const qint64 small = addOrder(som(100));
    const qint64 big = addOrder(som(200));
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    frame().closing.lockedUntil = QDate(2026, 2, 28);

    const auto with = [this](const char *type, const std::function<void(BankPostDraft &)> &change) {
        BankPostDraft d = draft(type);
        change(d);
        return d;
    };
    const auto none = [](BankPostDraft &) {};
    const LineSetup in{.direction = Direction::Inflow, .amount = som(100)};
    const LineSetup out{.direction = Direction::Outflow, .amount = som(100)};
    LineSetup locked = in;
    locked.date = QDate(2026, 2, 20);

    const struct
    {
        const char *name;
        LineSetup line;
        BankPostDraft draft;
        const char *code;
        int status;
    } cases[] = {
        {"stale version", in, with("other_in", [](BankPostDraft &d) { d.version = 7; }),
         "LINE_VERSION_CHANGED", 409},
        {"customer money on an outflow", out, with("customer_in", none), "OPERATION_TYPE_NOT_ALLOWED", 422},
        {"a type no posting takes", out, with("salary_out", none), "OPERATION_TYPE_NOT_ALLOWED", 422},
        {"a locked month", locked, with("other_in", none), "PERIOD_LOCKED", 409},
        {"net above the line", in,
         with("customer_in",
              [](BankPostDraft &d) {
                  d.grossAmount = Money::som(120);
                  d.feeAmount = Money::som(5);
              }),
         "FEE_MISMATCH", 422},
        {"fee as large as the payment", in,
         with("customer_in",
              [](BankPostDraft &d) {
                  d.grossAmount = Money::som(5);
                  d.feeAmount = Money::som(5);
              }),
         "FEE_MISMATCH", 422},
        {"fee above the payment", in,
         with("customer_in",
              [](BankPostDraft &d) {
                  d.grossAmount = Money::som(5);
                  d.feeAmount = Money::som(10);
              }),
         "FEE_MISMATCH", 422},
        {"negative fee", in, with("other_in", [](BankPostDraft &d) { d.feeAmount = -Money::som(1); }),
         "FEE_MISMATCH", 422},
        {"fee eats the outflow", out,
         with("other_out", [](BankPostDraft &d) { d.feeAmount = Money::som(100); }), "FEE_MISMATCH", 422},
        {"no customer", in, with("customer_in", [](BankPostDraft &d) { d.customerId.reset(); }),
         "CUSTOMER_REQUIRED", 422},
        {"no supplier", in, with("supplier_refund_in", [](BankPostDraft &d) { d.supplierId.reset(); }),
         "SUPPLIER_REQUIRED", 422},
        {"no category", in, with("other_in", [](BankPostDraft &d) { d.expenseCategoryId.reset(); }),
         "CATEGORY_REQUIRED", 422},
        {"money in under an expense category", in,
         with("other_in", [this](BankPostDraft &d) { d.expenseCategoryId = catId(QStringLiteral("Elektr")); }),
         "CATEGORY_DIRECTION_MISMATCH", 422},
        {"an expense under an income category", out,
         with("expense_out",
              [this](BankPostDraft &d) { d.expenseCategoryId = catId(QStringLiteral("Ijaradan tushum")); }),
         "CATEGORY_DIRECTION_MISMATCH", 422},
        {"the fee under an income category", in,
         with("other_in",
              [this](BankPostDraft &d) {
                  d.grossAmount = Money::som(105);
                  d.feeAmount = Money::som(5);
                  d.feeCategoryId = catId(QStringLiteral("Ijaradan tushum"));
              }),
         "CATEGORY_DIRECTION_MISMATCH", 422},
        {"unknown customer", in, with("customer_in", [](BankPostDraft &d) { d.customerId = 999999; }),
         "NOT_FOUND", 404},
        {"unknown order", in,
         with("customer_in",
              [](BankPostDraft &d) {
                  d.allocations = {Allocation{999999, {}, Money::som(10)}};
              }),
         "NOT_FOUND", 404},
        {"a zero allocation", in,
         with("customer_in",
              [small](BankPostDraft &d) {
                  d.allocations = {Allocation{small, {}, Money()}};
              }),
         "INVALID_AMOUNT", 422},
        {"a negative allocation", in,
         with("customer_in",
              [small](BankPostDraft &d) {
                  d.allocations = {Allocation{small, {}, -Money::som(10)}};
              }),
         "INVALID_AMOUNT", 422},
        {"two shares above the order's open amount", in,
         with("customer_in",
              [small](BankPostDraft &d) {
                  d.allocations = {Allocation{small, {}, Money::som(60)},
                                   Allocation{small, {}, Money::som(60)}};
              }),
         "ALLOCATION_EXCEEDS_OPEN", 409},
        {"another customer's order", in,
         with("customer_in",
              [this, small](BankPostDraft &d) {
                  d.customerId = books().customers.back().id;
                  d.allocations = {Allocation{small, {}, Money::som(10)}};
              }),
         "ALLOCATION_FOREIGN_ORDER", 422},
        {"shares of a supplier payment", out,
         with("supplier_out",
              [small](BankPostDraft &d) {
                  d.allocations = {Allocation{small, {}, Money::som(10)}};
              }),
         "ALLOCATION_FOREIGN_ORDER", 422},
        {"shares above the payment", in,
         with("customer_in",
              [big](BankPostDraft &d) {
                  d.allocations = {Allocation{big, {}, Money::som(150)}};
              }),
         "ALLOCATION_EXCEEDS_PAYMENT", 409},
    };
    for (const auto &tc : cases) {
        const qint64 id = addLine(tc.line);
        const std::size_t recordsBefore = books().records(raw()).size();
        const ApiError e = refusal(api.postBankLine(id, tc.draft, testWriteKey(key())));
        EXPECT_EQ(e.code, QString::fromLatin1(tc.code)) << tc.name;
        EXPECT_EQ(e.status, tc.status) << tc.name;
        EXPECT_EQ(books().records(raw()).size(), recordsBefore) << tc.name;
        EXPECT_TRUE(line(id).matches.empty()) << tc.name;
        EXPECT_EQ(line(id).version, 1) << tc.name;
        EXPECT_EQ(order(small).paid, Money()) << tc.name;
        EXPECT_EQ(order(big).paid, Money()) << tc.name;
    }

    const ApiError net = refusal(api.postBankLine(addLine(in), cases[4].draft, testWriteKey(key())));
    EXPECT_EQ(fieldErrors(net, QStringLiteral("gross_amount")),
              QStringList{QStringLiteral("Qator qoldigʻiga mos emas")});
    EXPECT_EQ(refusal(api.postBankLine(99999, draft("other_in"), testWriteKey(key()))).code,
              QStringLiteral("NOT_FOUND"));
}

TEST_F(DemoBankPost, AllocationsPayTheOrdersAndTheRestStaysUnallocated)
{
    const qint64 o = addOrder(som(80));
    const qint64 id = addLine({.amount = som(100)});
    const QString k = key();
    BankPostDraft d = draft("customer_in");
    // Refused first, then sent again under the same key once corrected.
    d.allocations = {Allocation{o, {}, som(90)}};
    EXPECT_EQ(refusal(api.postBankLine(id, d, testWriteKey(k))).code,
              QStringLiteral("ALLOCATION_EXCEEDS_OPEN"));
    d.allocations = {Allocation{o, {}, som(30)}};
    const BankLine l = post(id, d, k);
    const MoneyRecord *r = record(l.matches[0].paymentId);
    ASSERT_EQ(r->allocations.size(), 1u);
    EXPECT_EQ(r->allocations[0].orderNumber, order(o).number);
    EXPECT_EQ(r->unallocated, som(70));
    EXPECT_EQ(order(o).paid, som(30));

    // The same key again answers the first posting and books nothing more.
    const std::size_t records = books().records(raw()).size();
    const BankLine again = post(id, d, k);
    EXPECT_EQ(again.version, l.version);
    EXPECT_EQ(books().records(raw()).size(), records);
    EXPECT_EQ(order(o).paid, som(30));
    EXPECT_EQ(refusal(api.postBankLine(id, d, testWriteKey(key()))).code,
              QStringLiteral("LINE_ALREADY_MATCHED"));
}

TEST_F(DemoBankPost, UnmatchingAPostedLineNamesTheRecordsToReverseAndFreesThem)
{
    const qint64 id = addLine({.direction = Direction::Outflow, .amount = som(1000)});
    BankPostDraft d = draft("expense_out");
    d.feeAmount = som(10);
    const BankLine posted = post(id, d);
    const qint64 main = posted.matches[0].paymentId;
    const qint64 fee = posted.matches[1].paymentId;

    const UnmatchResult r =
        awaitTask(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("qayta kiritiladi"), 2));
    EXPECT_EQ(r.reversalNeeded, (std::vector<qint64>{main, fee}));
    EXPECT_EQ(record(main)->status, MoneyStatus::Posted);
    EXPECT_EQ(capacityOf(frame(), main), som(990));
    EXPECT_EQ(capacityOf(frame(), fee), som(10));
    EXPECT_TRUE(booksBalance(books()));
}

// A record a statement line stands matched to is what the bank says happened: a storno of the payment
// or of its fee leg alone is refused, the books and the line stay as they were; once the line is
// unmatched the records may be reversed.
TEST_F(DemoBankPost, AMatchedRecordIsNotReversedWhileItsLineStands)
{
    const qint64 id = addLine({.direction = Direction::Outflow, .amount = som(1000)});
    BankPostDraft d = draft("expense_out");
    d.feeAmount = som(10);
    const BankLine posted = post(id, d);
    const qint64 main = posted.matches[0].paymentId;
    const qint64 fee = posted.matches[1].paymentId;
    const std::size_t records = books().records(orv::test::raw()).size();
    const Money bank = books().balanceOf(orv::test::raw(), FakeData::bank3());
    for (const qint64 entry : {main, fee}) {
        const ApiError e = refusal(api.storno(entry, testWriteKey(key()), QStringLiteral("xato yozildi")));
        EXPECT_EQ(e.code, u"BANK_MATCH_BLOCKS_STORNO") << entry;
        EXPECT_EQ(e.status, 409) << entry;
        EXPECT_EQ(record(entry)->status, MoneyStatus::Posted) << entry;
    }
    EXPECT_EQ(books().records(orv::test::raw()).size(), records);
    EXPECT_EQ(books().balanceOf(orv::test::raw(), FakeData::bank3()), bank);
    EXPECT_EQ(line(id).status(), u"matched");

    awaitTask(api.unmatchBankLine(id, testWriteKey(key()), QStringLiteral("qayta kiritiladi"), 2));
    for (const qint64 entry : {main, fee})
        EXPECT_EQ(awaitTask(api.storno(entry, testWriteKey(key()), QStringLiteral("xato yozildi"))).reversalOfId,
                  entry);
    EXPECT_EQ(books().balanceOf(orv::test::raw(), FakeData::bank3()), bank + som(1000)) << "the line's whole outflow";
    EXPECT_TRUE(booksBalance(books()));
}

TEST_F(DemoBankPost, SuspenseIsReclassifiedByAStornoAndANewRecordOfToday)
{
    const qint64 id = addLine(
        {.amount = som(100), .counterparty = QStringLiteral("Beta"), .purpose = QStringLiteral("Nomaʼlum")});
    const BankLine posted = post(id, draft("suspense"));
    const qint64 suspenseId = posted.matches[0].paymentId;
    const MoneyRecord suspense = *record(suspenseId);
    EXPECT_EQ(suspense.operationType, OperationType::OtherIn);
    EXPECT_EQ(uz(suspense.comment), QStringLiteral("Aniqlanmagan: Nomaʼlum"));
    EXPECT_EQ(posted.matches[0].operationType, QStringLiteral("suspense"));
    EXPECT_EQ(posted.matches[0].operationLabel, QStringLiteral("Aniqlanmagan (vaqtincha)"));

    const MoneyRecord plain = addRecord(FakeData::bank3(), som(5), {2026, 3, 10});
    const std::size_t recordsBefore = books().records(raw()).size();
    const auto refused = [&](const char *name, qint64 paymentId, BankPostDraft d, const char *code) {
        EXPECT_EQ(refusal(api.reclassifyBankLine(id, paymentId, std::move(d), testWriteKey(key()))).code,
                  QString::fromLatin1(code))
            << name;
        EXPECT_EQ(books().records(raw()).size(), recordsBefore) << name;
        EXPECT_EQ(record(suspenseId)->status, MoneyStatus::Posted) << name;
        EXPECT_EQ(line(id).status(), QStringLiteral("matched")) << name;
    };
    BankPostDraft noCustomer = draft("customer_in");
    noCustomer.customerId.reset();
    refused("no customer", suspenseId, noCustomer, "CUSTOMER_REQUIRED");
    refused("a type of the other direction", suspenseId, draft("supplier_out"), "OPERATION_TYPE_NOT_ALLOWED");
    BankPostDraft stale = draft("customer_in");
    stale.version = 1;
    refused("stale version", suspenseId, stale, "LINE_VERSION_CHANGED");
    refused("not a suspense record", plain.id, draft("customer_in"), "NOT_SUSPENSE");
    frame().closing.lockedUntil = QDate(2026, 3, 31);
    frame().closing.lockedUntil = QDate(2026, 3, 31);
    refused("today locked", suspenseId, draft("customer_in"), "PERIOD_LOCKED");
    frame().closing.lockedUntil.reset();
    frame().closing.lockedUntil.reset();

    const Money before = books().balanceOf(raw(), FakeData::bank3());
    BankPostDraft good = draft("customer_in");
    good.version = 2;
    const BankLine l = awaitTask(api.reclassifyBankLine(id, suspenseId, good, testWriteKey(key())));
    EXPECT_EQ(record(suspenseId)->status, MoneyStatus::Reversed);
    ASSERT_EQ(l.matches.size(), 2u);
    const MoneyRecord *replacement = record(l.matches[1].paymentId);
    EXPECT_EQ(replacement->operationType, OperationType::CustomerIn);
    EXPECT_EQ(replacement->amount, som(100));
    EXPECT_EQ(replacement->date.date(), QDate(2026, 3, 18));
    EXPECT_EQ(replacement->counterparty->id, customerId());
    EXPECT_EQ(l.matches[1].amount, som(100));
    EXPECT_EQ(l.status, BankLineStatus::Matched);
    EXPECT_EQ(l.version, 3);
    const QString reversalNumber = record(suspenseId)->reversal->number;
    ASSERT_TRUE(l.matches[0].unmatchReason);
    EXPECT_EQ(uz(*l.matches[0].unmatchReason), QStringLiteral("Qayta tasniflandi (storno ") + reversalNumber + u')');
    EXPECT_EQ(books().balanceOf(raw(), FakeData::bank3()), before);
    EXPECT_TRUE(booksBalance(books()));

    EXPECT_EQ(refusal(api.reclassifyBankLine(id, suspenseId, draft("customer_in"), testWriteKey(key()))).code,
              QStringLiteral("NOT_SUSPENSE"));
}

TEST_F(DemoBankPost, SuspenseOfALockedMonthStaysAsItIs)
{
    const qint64 id = addLine({.amount = som(100), .date = QDate(2026, 2, 20)});
    const qint64 suspenseId = post(id, draft("suspense")).matches[0].paymentId;
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    frame().closing.lockedUntil = QDate(2026, 2, 28);
    EXPECT_EQ(refusal(api.reclassifyBankLine(id, suspenseId, draft("customer_in"), testWriteKey(key()))).code,
              QStringLiteral("PERIOD_LOCKED"));
    EXPECT_EQ(record(suspenseId)->status, MoneyStatus::Posted);
}

TEST_F(DemoBankPost, SuspenseReversedElsewhereIsNotReversedTwice)
{
    const qint64 id = addLine({.amount = som(100)});
    const qint64 suspenseId = post(id, draft("suspense")).matches[0].paymentId;
    books().reverse(raw(), suspenseId, QStringLiteral("xato"));
    const std::size_t records = books().records(raw()).size();
    const Money balance = books().balanceOf(raw(), FakeData::bank3());
    EXPECT_EQ(refusal(api.reclassifyBankLine(id, suspenseId, draft("customer_in"), testWriteKey(key()))).code,
              QStringLiteral("PAYMENT_ALREADY_REVERSED"));
    EXPECT_EQ(books().records(raw()).size(), records);
    EXPECT_EQ(books().balanceOf(raw(), FakeData::bank3()), balance);
}

TEST_F(DemoBankPost, SettlingIsNotOfferedAndPostingNeedsThePermission)
{
    const ApiError settle = refusal(api.settleBankLine(99999, som(1), som(2), testWriteKey(key()), 7));
    EXPECT_EQ(settle.code, QStringLiteral("TRANSIT_ACCOUNT_REQUIRED"));
    EXPECT_EQ(settle.status, 422);

    const qint64 id = addLine({});
    signIn(QStringLiteral("direktor"));
    EXPECT_EQ(refusal(api.postBankLine(id, draft("other_in"), testWriteKey(key()))).status, 403);
    EXPECT_TRUE(line(id).matches.empty());
}

} // namespace bank_post_test
