/*
 * Books the money behind a bank line that has no record yet, and later turns money booked as
 * unidentified into its proper kind. A posting passes bankPostChecks for the line and the amounts,
 * then goes to the approval gate with a step that repeats those checks, builds a plan, books the
 * records and links them. A reclassification shares the plan and the booking, but reverses the old
 * record in between. The plan has to be complete before anything is booked, because the booking
 * relies on it and refuses nothing itself. Settling through a transit account is turned down.
 */
#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_approvals.h"
#include "api/demo/demo_bank_lines.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/json_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/bank_lines.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>
#include <array>
#include <map>

namespace orv {

namespace {

// What a posting may book, by the line's direction; "suspense" books other money marked unidentified.
bool bankPostTypeAllowed(Direction direction, const QString &type)
{
    // The lists hold operation codes as the draft spells them. A code in neither list, an empty
    // one included, is refused for both directions, so a new kind of posting has to be entered
    // here first.
    static const std::array<const char16_t *, 6> outTypes{u"supplier_out", u"expense_out", u"bank_fee_out",
                                                          u"other_out",    u"owner_out",   u"suspense"};
    static const std::array<const char16_t *, 5> inTypes{u"customer_in", u"supplier_refund_in", u"other_in",
                                                         u"owner_in", u"suspense"};
    const auto has = [&type](const auto &list) {
        return std::any_of(list.begin(), list.end(), [&type](const char16_t *t) { return type == t; });
    };
    return direction == Direction::Outflow ? has(outTypes) : has(inTypes);
}

void bankPostCheckType(const DemoBankLine &line, const QString &type)
{
    if (!bankPostTypeAllowed(line.direction, type))
        throw demoError(QStringLiteral("OPERATION_TYPE_NOT_ALLOWED"),
                       QStringLiteral("Bu tur qator yoʻnalishiga mos emas"), 422);
}

bool bankPostIsSuspense(const BankPostDraft &draft)
{
    return draft.operationType == u"suspense";
}

// Suspense is no operation type of its own: it becomes other money in the line's direction, and
// the plan's suspense flag carries the difference on to the record's links. The remaining codes
// are parsed, so bankPostCheckType has to run before this.
OperationType bankPostType(const DemoBankLine &line, const BankPostDraft &draft)
{
    if (bankPostIsSuspense(draft))
        return line.direction == Direction::Outflow ? OperationType::OtherOut : OperationType::OtherIn;
    return parseOperationType(draft.operationType, line.direction);
}

ApiError bankPostRequired(const char *code)
{
    return demoError(QString::fromLatin1(code), QString(), 422);
}

// Puts one message on the error as a whole and on the named field, so a form can mark the input
// that holds the unknown id.
ApiError bankPostUnknown(const QString &field, const QString &message)
{
    return demoError(QStringLiteral("NOT_FOUND"), message, 404, Json(), FieldErrors{{field, {message}}});
}

// Everything a posting books, resolved and checked before anything changes.
struct BankPostPlan
{
    OperationType type = OperationType::OtherIn;
    bool suspense = false;
    // These pointers refer to entries of the ledger and own nothing. Null means that the draft
    // named none or, for the fee category, that the default was not found either.
    const Counterparty *customer = nullptr;
    const Counterparty *supplier = nullptr;
    const Category *category = nullptr;
    const Category *feeCategory = nullptr;
    // Rebuilt from the orders found, so the order number comes from the books and not from the
    // draft.
    std::vector<Allocation> allocations;
    // The sum of the allocations, which bankPostPlan keeps at or below the main record's amount.
    Money allocated;
};

// The checks of the records a posting or a reclassification makes, in their order; `payment` is the
// main record's amount.
BankPostPlan bankPostPlan(const DemoFrame &d, const DemoBankLine &line, const BankPostDraft &draft,
                          const Money &payment)
{
    // The ledger is only read here, so a refusal at whatever point leaves it untouched and the
    // caller can still drop the whole operation.
    const FakeData &books = d.ledger;
    BankPostPlan plan;
    plan.type = bankPostType(line, draft);
    plan.suspense = bankPostIsSuspense(draft);
    const QString &code = draft.operationType;
    // These tests go by the draft's code, not by the parsed type. Suspense parses to other money
    // but needs no category, since it is not yet known what the money is for.
    if (code == u"customer_in" && !draft.customerId)
        throw bankPostRequired("CUSTOMER_REQUIRED");
    if ((code == u"supplier_out" || code == u"supplier_refund_in") && !draft.supplierId)
        throw bankPostRequired("SUPPLIER_REQUIRED");
    if ((code == u"expense_out" || code == u"other_in" || code == u"other_out") && !draft.expenseCategoryId)
        throw bankPostRequired("CATEGORY_REQUIRED");

    // An id the books do not hold would book a record that names nothing.
    if (draft.customerId && !(plan.customer = books.customer(*draft.customerId)))
        throw bankPostUnknown(QStringLiteral("customer_id"), QStringLiteral("Mijoz topilmadi"));
    // An id is looked up whenever it is given, even if the operation type does not call for it, so
    // a wrong optional id is refused too.
    if (draft.supplierId && !(plan.supplier = books.supplier(*draft.supplierId)))
        throw bankPostUnknown(QStringLiteral("supplier_id"), QStringLiteral("Taʼminotchi topilmadi"));
    if (draft.expenseCategoryId && !(plan.category = books.category(*draft.expenseCategoryId)))
        throw bankPostUnknown(QStringLiteral("expense_category_id"), QStringLiteral("Modda topilmadi"));
    if (draft.feeCategoryId && !(plan.feeCategory = books.category(*draft.feeCategoryId)))
        throw bankPostUnknown(QStringLiteral("fee_category_id"), QStringLiteral("Modda topilmadi"));
    // With no fee category chosen, the one with code c16 stands in. If the books lack that as
    // well, the fee is booked without a category.
    if (!plan.feeCategory)
        plan.feeCategory = books.catByCode(QStringLiteral("c16"));
    // The posting's own category goes the line's way; a fee is money out.
    if (plan.category)
        DemoFrame::checkCategoryDirection(*plan.category, line.direction, QStringLiteral("expense_category_id"));
    if (plan.feeCategory)
        DemoFrame::checkCategoryDirection(*plan.feeCategory, Direction::Outflow, QStringLiteral("fee_category_id"));

    // Several shares may name one order. With 100 open and two shares of 60, the first passes and
    // the second finds 40 left and is refused; without this tally both would pass and the order
    // would be overpaid.
    std::map<qint64, Money> takenFromOrder;
    // The index goes into the field names of the errors, counted from zero: allocations.1.order_id
    // is the second share, so the client can mark the right row.
    for (std::size_t i = 0; i < draft.allocations.size(); ++i) {
        const Allocation &a = draft.allocations[i];
        const auto order = std::find_if(books.orders.begin(), books.orders.end(),
                                        [&a](const FakeOrder &o) { return o.id == a.orderId; });
        if (order == books.orders.end())
            throw bankPostUnknown(QStringLiteral("allocations.") + QString::number(i) +
                                      QStringLiteral(".order_id"),
                                  QStringLiteral("Buyurtma topilmadi"));
        // Only a customer's own money settles that customer's orders; anything else would lower a debt
        // nobody paid.
        if (plan.type != OperationType::CustomerIn || !draft.customerId || order->custId != *draft.customerId)
            throw demoError(QStringLiteral("ALLOCATION_FOREIGN_ORDER"), QString(), 422);
        // A share of nothing or less would take money off the order it names.
        if (!a.amount.isPositive())
            throw demoError(
                QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                FieldErrors{{QStringLiteral("allocations.") + QString::number(i) + QStringLiteral(".amount"),
                             {QStringLiteral("Summa musbat boʻlsin")}}});
        Money &taken = takenFromOrder[order->id];
        const Money open = order->open() - taken;
        if (a.amount > open) {
            Json details = Json::object();
            details["order_id"] = order->id;
            details["open"] = moneyToJson(open);
            throw demoError(QStringLiteral("ALLOCATION_EXCEEDS_OPEN"), QString(), 409, std::move(details));
        }
        taken += a.amount;
        plan.allocated += a.amount;
        plan.allocations.push_back(Allocation{order->id, order->number, a.amount});
    }
    // Orders cannot be paid more than the payment brings.
    if (plan.allocated > payment)
        throw demoError(QStringLiteral("ALLOCATION_EXCEEDS_PAYMENT"), QString(), 409);
    return plan;
}

// The line's id ties a record back to the line it was booked from. The suspense key is left out,
// not set to false, when it does not apply.
Json bankPostLinks(const DemoBankLine &line, bool suspense)
{
    Json links = Json::object();
    links["bank_line_id"] = line.id;
    if (suspense)
        links["suspense"] = true;
    return links;
}

// Books a checked plan: the main record, then the fee record when there is a fee. Main record first.
std::vector<MoneyRecord> bankPostRecords(DemoFrame &d, const DemoBankLine &line, const BankPostDraft &draft,
                                         const BankPostPlan &plan, const QDate &date, const Money &fee,
                                         const Money &payment)
{
    // The date is handed in because a posting is booked on the line's day and a reclassification
    // on the current one.
    FakeData &books = d.ledger;
    const AccountRef account = demoLineAccount(d, line.accountId);
    // The orders are raised here, apart from the record, so a plan may be booked only once: a
    // second run would count the same shares as paid again.
    for (const Allocation &a : plan.allocations)
        for (FakeOrder &o : books.orders)
            if (o.id == a.orderId)
                o.paid += a.amount;

    // The counterparty is settled in rising priority: the customer, then the supplier, and the
    // owner for owner money. A later match overwrites an earlier one.
    PostingExtras main;
    if (plan.customer)
        main.counterparty = plan.customer->ref();
    if (plan.supplier)
        main.counterparty = plan.supplier->ref();
    if (plan.type == OperationType::OwnerIn || plan.type == OperationType::OwnerOut)
        main.counterparty = books.ownerRef();
    // With nobody named, the name on the bank line is kept as plain text, so the record still
    // tells whom the bank showed.
    if (!main.counterparty && !line.counterparty.isEmpty())
        main.counterparty =
            CounterpartyRef{CounterpartyType::Other, std::nullopt, line.counterparty, std::nullopt};
    if (plan.category)
        main.category = Ref{plan.category->id, plan.category->name};
    main.allocations = plan.allocations;
    // Only customer money can wait for orders: 500 received with 300 allocated leaves 200
    // unallocated.
    if (plan.type == OperationType::CustomerIn)
        main.unallocated = payment - plan.allocated;
    main.links = bankPostLinks(line, plan.suspense);
    main.source = QStringLiteral("bank_import");
    main.createdBy = d.me().name;
    // The user's own words win; without them a coded text is made around the line's purpose, with
    // a different code for unidentified money.
    QString comment = draft.comment;
    if (comment.isEmpty())
        comment = codedText(plan.suspense ? "sys.unidentified" : "sys.fromStatement",
                            {{QStringLiteral("purpose"), line.purpose}});

    // Holds one or two records. bankPostBook takes front() for the payment and back() for the fee,
    // so the order in which they are added matters.
    std::vector<MoneyRecord> made;
    made.push_back(d.post(account, payment, comment, date, plan.type, std::move(main)));
    if (fee.isPositive()) {
        PostingExtras extras;
        if (plan.feeCategory)
            extras.category = Ref{plan.feeCategory->id, plan.feeCategory->name};
        // The fee is not marked as suspense even when the main money is, because its purpose is
        // known and it needs no later reclassification.
        extras.links = bankPostLinks(line, false);
        extras.source = QStringLiteral("bank_import");
        extras.createdBy = d.me().name;
        made.push_back(d.post(account, fee, codedText("sys.bankFeeLine"), date, OperationType::BankFeeOut,
                              std::move(extras)));
    }
    return made;
}

// The gated step of a posting: the record checks, the records, the links.
Json bankPostBook(DemoFrame &d, qint64 lineId, const BankPostDraft &draft, const Money &fee,
                  const Money &payment)
{
    // The line is looked up again by its id, since an approval may run this step well after the
    // request was made.
    DemoBankLine &line = demoLineFind(d, lineId);
    const BankPostPlan plan = bankPostPlan(d, line, draft, payment);
    const std::vector<MoneyRecord> made = bankPostRecords(d, line, draft, plan, line.date, fee, payment);
    // The true marks links to records booked from the line, which an unmatch then reports as
    // needing reversal.
    line.matches.push_back(demoNewLineMatch(d, made.front().id, payment, true));
    // The fee's link is signed from the line's point of view. An outflow of 1000 with a fee of 10
    // gets links of 990 and 10; an inflow of 990 with the same fee gets 1000 and -10. Both pairs
    // add up to the line.
    if (made.size() > 1)
        line.matches.push_back(
            demoNewLineMatch(d, made.back().id, line.direction == Direction::Outflow ? fee : -fee, true));
    ++line.version;
    return demoLineJson(d, line);
}

// The amounts a posting books (the payment and the fee) once every check of a posting has passed; the
// same checks whether it books at once or when its approval runs it.
struct BankPostAmounts
{
    Money fee;
    Money payment;
};

// Changes nothing, as it runs twice for a posting that goes through: before the gate, so a request
// that cannot succeed does not ask for approval, and again inside the gated step. The records,
// categories and orders are not looked at here but in bankPostPlan.
BankPostAmounts bankPostChecks(DemoFrame &d, qint64 id, const BankPostDraft &draft)
{
    const DemoBankLine &line = demoLineFind(d, id);
    demoCheckLineVersion(line, draft.version);
    if (line.status() == u"matched")
        throw demoError(QStringLiteral("LINE_ALREADY_MATCHED"),
                       QStringLiteral("Qator allaqachon toʻliq moslashtirilgan"), 409);
    bankPostCheckType(line, draft.operationType);
    // The period is judged by the line's day, the day the records of a posting will carry.
    d.assertPeriodOpen(line.date, QStringLiteral("payment"));
    const bool out = line.direction == Direction::Outflow;
    const Money fee = draft.feeAmount.value_or(Money());
    const Money unmatched = line.unmatched();
    // Without a gross amount the payment is worked out from the remainder. Outflow with 1000
    // unmatched and a fee of 10: the payment is 990. Inflow with 990 unmatched and the same fee:
    // the sender paid 1000.
    const Money payment = draft.grossAmount ? *draft.grossAmount : (out ? unmatched - fee : unmatched + fee);
    // What the payment and the fee together move on the bank account. With a given gross amount
    // this may be less than the remainder, and the line then stays partly matched.
    const Money net = out ? payment + fee : payment - fee;
    // The net effect must also be above zero: an inflow whose fee eats the whole payment would link
    // nothing, or less than nothing, to the line while booking both records.
    if (!payment.isPositive() || fee.isNegative() || !net.isPositive() || net > unmatched)
        throw demoError(
            QStringLiteral("FEE_MISMATCH"),
            QStringLiteral("Summa qator qoldigʻiga mos emas: ") +
                (out ? QStringLiteral("toʻlov + komissiya") : QStringLiteral("toʻlov − komissiya")) +
                QStringLiteral(" = ") + Fmt::som(net) + QStringLiteral(", qoldiq ") + Fmt::som(unmatched),
            422, Json(),
            FieldErrors{{QStringLiteral("gross_amount"), {QStringLiteral("Qator qoldigʻiga mos emas")}}});
    return BankPostAmounts{fee, payment};
}

BankLine bankPostNow(DemoFrame &d, qint64 id, const BankPostDraft &draft, const QString &key)
{
    const auto [fee, payment] = bankPostChecks(d, id, draft);
    const DemoBankLine &line = demoLineFind(d, id);
    const bool out = line.direction == Direction::Outflow;
    DemoGateRequest gate;
    gate.key = key;
    gate.kind = QStringLiteral("money.large_out");
    gate.operation = QStringLiteral("bank.line.post");
    gate.title = codedText("sys.statementOut", {{QStringLiteral("counterparty"), line.counterparty}});
    // Only money leaving the account is marked for the gate; an inflow takes the same path with
    // the mark off.
    gate.gated = out;
    gate.account = demoLineAccount(d, line.accountId);
    gate.amount = payment;
    gate.reason = draft.comment;
    // The step may run after this call has ended, so it holds the line's id, a pointer to the
    // frame and its own copy of the draft, and no reference to the line or to other locals.
    const qint64 lineId = line.id;
    DemoFrame *frame = &d;
    const Json answer = demoGated(d, gate, [frame, lineId, draft] {
        // Approved later, the posting is checked again: the line may have been matched or locked meanwhile.
        const BankPostAmounts amounts = bankPostChecks(*frame, lineId, draft);
        return bankPostBook(*frame, lineId, draft, amounts.fee, amounts.payment);
    });
    // The gated step answers in the wire form, so the line is read back from JSON here.
    return BankLine::fromJson(answer);
}

// Replaces an unidentified record by a proper one of the same amount: the old record is reversed
// and its link closed, then a new record and link take their place. The line's status is not
// tested, since the suspense posting may well have matched the line in full.
BankLine bankReclassifyNow(DemoFrame &d, qint64 id, qint64 paymentId, const BankPostDraft &draft)
{
    DemoBankLine &line = demoLineFind(d, id);
    // The same guards as a posting: a stale view, a type of the other direction or a locked day
    // would otherwise book a wrong record over the suspense one.
    demoCheckLineVersion(line, draft.version);
    bankPostCheckType(line, draft.operationType);
    // The line's day, as a posting checks it, and today, the day the storno and the new record carry.
    const QDate today = demoLineToday(d);
    d.assertPeriodOpen(line.date, QStringLiteral("payment"));
    d.assertPeriodOpen(today, QStringLiteral("payment"));

    // The link has to be active and name this very record; one undone earlier does not count, even
    // if its record was suspense.
    const auto match =
        std::find_if(line.matches.begin(), line.matches.end(), [paymentId](const DemoLineMatch &m) {
            return !m.unmatchedAt && m.paymentId == paymentId;
        });
    const MoneyRecord *record = d.record(paymentId);
    if (match == line.matches.end() || !record || !demoIsSuspense(*record))
        throw demoError(QStringLiteral("NOT_SUSPENSE"),
                       QStringLiteral("Bu yozuv aniqlanmagan (vaqtinchalik) emas"), 409);
    // Reversing it a second time would post a second counter-record.
    if (record->status != MoneyStatus::Posted)
        throw demoError(QStringLiteral("PAYMENT_ALREADY_REVERSED"),
                       QStringLiteral("Yozuv allaqachon bekor qilingan"), 409);
    // Taken as a copy before the reversal; the record pointer is not used again after that.
    const Money amount = record->amount;
    // The plan has to come before the reversal, so a missing customer or a share for a foreign
    // order is refused while the old record still stands.
    const BankPostPlan plan = bankPostPlan(d, line, draft, amount);

    const QString why = codedText("sys.reclassify", {{QStringLiteral("why"), draft.comment.isEmpty()
                                                                                 ? codedText("sys.identified")
                                                                                 : draft.comment}});
    const std::optional<MoneyRecord> reversal = d.reverse(paymentId, why, DemoFrame::midnight(today), d.me().name);
    // A zero fee is passed, so exactly one record comes back. A fee booked with the first posting
    // has its own record and link, and both stay as they are.
    const std::vector<MoneyRecord> made = bankPostRecords(d, line, draft, plan, today, Money(), amount);

    // Adding to the list below may move its elements and make this iterator invalid, so the old
    // link is closed and its amount read first.
    match->unmatchedAt = demoLineNow(d);
    match->unmatchReason =
        codedText("sys.reclassified", {{QStringLiteral("number"), reversal ? reversal->number : QString()}});
    const Money oldAmount = match->amount;
    // The new link takes over the amount of the old one, so the line is matched to the same extent
    // as before.
    line.matches.push_back(demoNewLineMatch(d, made.front().id, oldAmount, true));
    ++line.version;
    return demoLineModel(d, line);
}

} // namespace

// The write key is used twice: for the idempotent call and, handed on in the gate request, for a
// posting held for approval.
QCoro::Task<BankLine> DemoBankApi::postBankLine(qint64 id, BankPostDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.post:") + QString::number(id));
    d.require(QStringLiteral("payments.payment.create"));
    const Json request = demoRequest(id, draft);
    co_return d.idempotent<BankLine>(idempotencyKey, request, [&d, id, &draft, &idempotencyKey] {
        // Approved, the line is matched: a key resent after that answers with the approval, not a refusal.
        demoHeldReplay(d, idempotencyKey);
        return bankPostNow(d, id, draft, idempotencyKey);
    });
}

// Ends in a refusal whatever the input, once demoLineEnter has let the call through; no line is
// looked up and nothing is booked. The co_await makes this a coroutine, so the error reaches the
// caller when the task is awaited, as with the other operations.
QCoro::Task<BankLine> DemoBankApi::settleBankLine(qint64 id, Money feeAmount, Money grossAmount,
                                                  WriteKey writeKey, qint64 transitAccountId)
{
    const QString idempotencyKey = wireText(writeKey);
    Q_UNUSED(feeAmount);
    Q_UNUSED(grossAmount);
    Q_UNUSED(idempotencyKey);
    Q_UNUSED(transitAccountId);
    const DemoVisit visit = co_await demoLineEnter(demo(), QStringLiteral("bank.settle:") + QString::number(id));
    throw demoError(QStringLiteral("TRANSIT_ACCOUNT_REQUIRED"),
                   QStringLiteral("Namuna rejimida yoʻldagi pul hisobi yoʻq"), 422);
}

QCoro::Task<BankLine> DemoBankApi::reclassifyBankLine(qint64 id, qint64 paymentId, BankPostDraft draft,
                                                      WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.reclassify:") + QString::number(id));
    d.require(QStringLiteral("payments.payment.create"));
    // The payment id belongs to the request as well, since one line can hold several links and the
    // line's id alone would not tell which record is meant.
    const Json request = demoRequest(id, paymentId, draft);
    co_return d.idempotent<BankLine>(
        idempotencyKey, request, [&d, id, paymentId, &draft] { return bankReclassifyNow(d, id, paymentId, draft); });
}

} // namespace orv
