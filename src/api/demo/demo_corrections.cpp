// The demo server's money corrections and the writes beside a plain posting: owner money,
// transfers, storno, refunds, the method of an entry, shift differences, change requests, the money
// form's drafts and the status of a command.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_money_api.h"
#include "api/demo/demo_session_api.h"
#include "api/demo/demo_storno_rule.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/json_write.h"
#include "api/models/accounts.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/session.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// The marker a finished transfer leaves under its key: a resend posts nothing again.
struct TransferDone
{
};

ApiError correctionRefusal(const char *code, int status, const QString &message = {})
{
    return demoError(QString::fromLatin1(code), message, status);
}

// Whether a statement line holds a standing (not undone) match to the record.
bool bankMatched(const DemoFrame &d, qint64 recordId)
{
    for (const DemoBankLine &line : d.closing.lines)
        for (const DemoLineMatch &m : line.matches)
            if (!m.unmatchedAt && m.paymentId == recordId)
                return true;
    return false;
}

void requireValidDate(const QDate &date)
{
    if (!date.isValid())
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Sanani kiriting"), 422, Json(),
                       FieldErrors{{QStringLiteral("date"), {QStringLiteral("Sana majburiy")}}});
}

void requirePositive(const Money &amount, const char *field)
{
    if (!amount.isPositive())
        throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                       FieldErrors{{QString::fromLatin1(field), {QStringLiteral("Summa musbat boʻlsin")}}});
}

// Refunds already made of a payment, by their stored amounts: a reversed refund and its reversal
// cancel each other.
Money refundedOf(const DemoFrame &d, qint64 paymentId)
{
    Money sum;
    for (const MoneyRecord *r : d.journal())
        if (r->operationType == OperationType::CustomerRefund && r->link("refund_of_id") == paymentId)
            sum += r->amount;
    return sum;
}

// What a refund of a payment takes back: the part the payment left as an advance, then what it settled
// on its orders (negative allocations), the last order first; less what earlier refunds took.
struct RefundTake
{
    Money fromAdvance;
    std::vector<Allocation> fromOrders;
};

RefundTake refundTake(const DemoFrame &d, const MoneyRecord &payment, const Money &amount)
{
    Money advanceLeft = payment.unallocated.value_or(Money());
    std::vector<Allocation> left = payment.allocations;
    for (const MoneyRecord *r : d.journal()) {
        if (r->operationType != OperationType::CustomerRefund || r->link("refund_of_id") != payment.id)
            continue;
        advanceLeft += r->unallocated.value_or(Money());
        for (const Allocation &taken : r->allocations)
            for (Allocation &a : left)
                if (a.orderId == taken.orderId)
                    a.amount += taken.amount;
    }
    RefundTake take;
    Money rest = amount;
    take.fromAdvance = std::clamp(advanceLeft, Money(), rest);
    rest -= take.fromAdvance;
    for (auto it = left.rbegin(); it != left.rend() && rest.isPositive(); ++it) {
        if (!it->amount.isPositive())
            continue;
        const Money part = std::min(rest, it->amount);
        rest -= part;
        take.fromOrders.push_back(Allocation{it->orderId, it->orderNumber, -part});
    }
    return take;
}

bool hasPostedRefund(const DemoFrame &d, qint64 paymentId)
{
    const std::vector<const MoneyRecord *> journal = d.journal();
    return std::any_of(journal.begin(), journal.end(), [paymentId](const MoneyRecord *r) {
        return r->operationType == OperationType::CustomerRefund && r->status == MoneyStatus::Posted &&
               r->link("refund_of_id") == paymentId;
    });
}

const MoneyRecord &recordOrNotFound(const DemoFrame &d, qint64 id, const QString &message)
{
    const MoneyRecord *r = d.record(id);
    if (!r)
        throw demoError(QStringLiteral("NOT_FOUND"), message, 404);
    return *r;
}

AccountRef ownerMoneyChecks(DemoFrame &d, const OwnerMoneyDraft &draft)
{
    if (!draft.amount.isPositive())
        throw correctionRefusal("INVALID_AMOUNT", 422);
    const AccountRef account = d.knownAccount(draft.account);
    DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
    d.dateChecks(draft.date);
    return account;
}

// Every check a storno makes before it reverses anything; the entry asked for.
const MoneyRecord &stornoChecks(DemoFrame &d, qint64 id, const QString &why, const QDate &day)
{
    if (why.size() < 5)
        throw demoError(QStringLiteral("REASON_REQUIRED"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Kamida 5 belgi")}}});
    DemoFrame::checkTextLength(why, QStringLiteral("reason"));
    const MoneyRecord &r = recordOrNotFound(d, id, QStringLiteral("Yozuv topilmadi"));
    // The record's own state: the same rule the entry's answer names, so a page never offers a storno
    // this refuses.
    if (std::optional<ApiError> refusal = stornoRefusal(d, r))
        throw *refusal;
    d.assertPeriodOpen(day, QStringLiteral("storno"));
    return r;
}

// Every check a refund makes before it books: the payment it gives money back from.
const MoneyRecord &refundChecks(DemoFrame &d, const RefundDraft &draft)
{
    const MoneyRecord &payment = recordOrNotFound(d, draft.paymentId, QStringLiteral("Yozuv topilmadi"));
    // Only a standing payment gives money back: a reversed one has already been undone.
    if (payment.operationType != OperationType::CustomerIn || payment.status != MoneyStatus::Posted)
        throw correctionRefusal("PAYMENT_NOT_REFUNDABLE", 409);
    requirePositive(draft.amount, "amount");
    const Money refundable = payment.amount - refundedOf(d, payment.id);
    if (draft.amount > refundable) {
        Json details = Json::object();
        details["refundable"] = refundable.toStdString();
        throw demoError(QStringLiteral("REFUND_EXCEEDS_PAYMENT"), QString(), 409, std::move(details));
    }
    if (draft.reason.trimmed().size() < 5)
        throw correctionRefusal("REASON_REQUIRED", 422);
    DemoFrame::checkTextLength(draft.reason, QStringLiteral("reason"));
    d.knownAccount(draft.account);
    d.dateChecks(draft.date);
    return payment;
}

MoneyRecord bookRefund(DemoFrame &d, const RefundDraft &draft)
{
    const MoneyRecord &payment = refundChecks(d, draft);
    const AccountRef account = d.knownAccount(draft.account);
    d.bankCheck(account, true);
    d.cashChecks(account, draft.amount, draft.date);
    PostingExtras extras;
    extras.counterparty = payment.counterparty;
    extras.links["refund_of_id"] = payment.id;
    extras.createdBy = d.me().name;
    // Money given back is taken off what the payment settled: first what it left as an advance, then
    // its orders, the last one first, so they are owed again. A reversed refund gives them back.
    const RefundTake take = refundTake(d, payment, draft.amount);
    extras.unallocated = -take.fromAdvance;
    for (const Allocation &a : take.fromOrders) {
        extras.allocations.push_back(a);
        for (FakeOrder &o : d.ledger.orders)
            if (o.id == a.orderId && !demoBooksMutant("refund.orders"))
                o.paid += a.amount;
    }
    return d.post(account, draft.amount, draft.reason, draft.date, OperationType::CustomerRefund,
                  std::move(extras));
}

ApiError draftNotFound()
{
    return demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Qoralama topilmadi"), 404);
}

ApiError staleDraft()
{
    return demoError(QStringLiteral("STALE_OBJECT"), QStringLiteral("Qoralama boshqa oynada oʻzgargan"), 409);
}

} // namespace

QCoro::Task<MoneyRecord> DemoMoneyApi::ownerMoney(OwnerMoneyDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    co_return d.idempotent<MoneyRecord>(idempotencyKey, request, [&d, &draft, &idempotencyKey] {
        demoHeldReplay(d, idempotencyKey);
        const AccountRef account = ownerMoneyChecks(d, draft);
        const bool out = draft.kind == Direction::Outflow;
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.large_out");
        gate.operation = QStringLiteral("money.owner");
        gate.title = codedText("demo.appr.ownerTook");
        gate.gated = out;
        gate.amount = draft.amount;
        gate.account = account;
        gate.counterparty = d.ledger.ownerRef();
        gate.reason = draft.comment;
        gate.details = QStringList{codedText("demo.line.date", {{QStringLiteral("date"), Fmt::date(draft.date)}})};
        DemoFrame *frame = &d;
        return d.gate(gate,
                      [frame, draft, idempotencyKey] { return demoBookOwnerMoney(*frame, draft, idempotencyKey); });
    });
}

MoneyRecord demoBookOwnerMoney(DemoFrame &d, const OwnerMoneyDraft &draft, const QString &key)
{
    const AccountRef account = ownerMoneyChecks(d, draft);
    const bool out = draft.kind == Direction::Outflow;
    d.bankCheck(account, out);
    d.cashChecks(account, out ? std::optional<Money>(draft.amount) : std::nullopt, draft.date);
    PostingExtras extras;
    extras.counterparty = d.ledger.ownerRef();
    extras.createdBy = d.me().name;
    const MoneyRecord posted = d.post(account, draft.amount, draft.comment, draft.date,
                                      out ? OperationType::OwnerOut : OperationType::OwnerIn, std::move(extras));
    // The draft this entry was posted from is spent with it.
    d.retireDrafts(key);
    return posted;
}

QCoro::Task<void> DemoMoneyApi::transfer(TransferDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    d.idempotent<TransferDone>(idempotencyKey, request, [&d, &draft] {
        if (draft.from == draft.to)
            throw correctionRefusal("SAME_ACCOUNT", 422);
        const AccountRef from = d.knownAccount(draft.from);
        const AccountRef to = d.knownAccount(draft.to);
        requirePositive(draft.amount, "amount");
        if (draft.fee.isNegative())
            throw demoError(QStringLiteral("INVALID_AMOUNT"), QString(), 422, Json(),
                           FieldErrors{{QStringLiteral("fee"), {QStringLiteral("Summa musbat boʻlsin")}}});
        requireValidDate(draft.date);
        DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
        d.bankCheck(from, true);
        // A cashier keeps to the cash desk: no transfer into the bank either.
        d.bankCheck(to, false);
        // The fee leaves the same account, so the account must hold both.
        d.cashChecks(from, draft.amount + draft.fee, draft.date);
        d.cashChecks(to, std::nullopt, draft.date);

        // Random, so no two transfers share a group, whoever can see the other's records.
        const QString group = DemoFrame::unguessableId(QStringLiteral("tg-"));
        const auto linked = [&group, &d] {
            PostingExtras extras;
            extras.links["transfer_group_id"] = group.toStdString();
            // Each leg names who made the transfer, not the ledger's default author.
            extras.createdBy = d.me().name;
            return extras;
        };

        QString outComment = codedText("sys.transferTo", {{QStringLiteral("to"), to.name}});
        if (!draft.comment.isEmpty())
            outComment = codedText("sys.joined", {{QStringLiteral("first"), outComment},
                                                  {QStringLiteral("second"), draft.comment}});
        d.post(from, draft.amount, outComment, draft.date, OperationType::TransferOut, linked());
        d.post(to, draft.amount, codedText("sys.transferFrom", {{QStringLiteral("from"), from.name}}), draft.date,
               OperationType::TransferIn, linked());
        if (draft.fee.isPositive())
            d.post(from, draft.fee, codedText("sys.transferFee"), draft.date, OperationType::BankFeeOut, linked());
        d.names(DemoAuditObject{QStringLiteral("transfer"), std::nullopt,
                                Json{{"from", from.name.toStdString()}, {"to", to.name.toStdString()}}},
                Json{{"amount", draft.amount.toStdString()}});
        return TransferDone{};
    });
}

// What the record's state makes the server refuse of a storno, checked before anything else is (the
// reason, the period, the gate): the one rule behind both the refusal and the entry's page.
std::optional<ApiError> stornoRefusal(DemoFrame &d, const MoneyRecord &r)
{
    if (r.status == MoneyStatus::Reversed)
        return correctionRefusal("PAYMENT_ALREADY_REVERSED", 409);
    if (r.status == MoneyStatus::Reversal)
        return correctionRefusal("STORNO_OF_STORNO", 409);
    // The entry is one half of a document that would stay as it is: an accountable advance's move
    // (its balance counts the move), an accepted handover (it says the debt went down), a referral
    // reward's payment (the reward counts it paid).
    if (r.link("accountable_advance_id"))
        return correctionRefusal("ACCOUNTABLE_ENTRY", 409,
                                QStringLiteral("Hisobdor avans harakati storno qilinmaydi"));
    if (r.link("cash_handover_id"))
        return correctionRefusal("HANDOVER_ENTRY", 409,
                                QStringLiteral("Qabul qilingan naqd topshirish storno qilinmaydi"));
    // A referral reward's payment: the reward counts it paid, so the money is not given back alone.
    if (r.link("referral_reward_id"))
        return correctionRefusal("REFERRAL_REWARD_ENTRY", 409,
                                QStringLiteral("Tavsiya mukofoti toʻlovi storno qilinmaydi"));
    if (r.operationType == OperationType::AdvanceOut)
        return correctionRefusal("USE_ADVANCE_VOID", 409,
                                QStringLiteral("Avans chiqimi — faqat «avansni bekor qilish» orqali"));
    if (r.operationType == OperationType::OpeningBalance)
        return correctionRefusal("OPENING_NOT_REVERSIBLE", 409);
    if (r.operationType == OperationType::CustomerIn && hasPostedRefund(d, r.id))
        return correctionRefusal(
            "HAS_REFUNDS", 409,
            QStringLiteral("Bu tushumdan qaytarish qilingan — avval qaytarishlarni bekor qiling"));
    // A supplier's refund names the payments it returns: undoing one of them alone would leave the
    // refund returning money that was never paid.
    if (d.ledger.hasStandingRefunds(r.id))
        return correctionRefusal(
            "HAS_SUPPLIER_REFUNDS", 409,
            QStringLiteral("Bu toʻlovdan taʼminotchi pul qaytargan — avval qaytimni bekor qiling"));
    // A transfer is one document: its out, in and fee entries are reversed together or not at all,
    // so no money appears in one account while it stays in the other.
    for (const MoneyRecord *entry : d.documentEntries(r))
        if (!d.reaches(*entry))
            return correctionRefusal("ACCOUNT_FORBIDDEN", 403);
    // A record a statement line stands matched to is what the bank says happened: reversing it (or the
    // fee leg of the same line) would leave the line matched to money the books no longer hold.
    demoCloseSeed(d);
    for (const MoneyRecord *entry : d.documentEntries(r))
        if (bankMatched(d, entry->id))
            return correctionRefusal(
                "BANK_MATCH_BLOCKS_STORNO", 409,
                QStringLiteral("Bu pul yozuvi bank qatoriga bogʻlangan — avval moslashtirishni bekor qiling"));
    return std::nullopt;
}

QCoro::Task<MoneyRecord> DemoMoneyApi::storno(qint64 id, WriteKey writeKey, QString reason)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, reason);
    co_return d.idempotent<MoneyRecord>(idempotencyKey, request, [&d, id, &idempotencyKey, &reason] {
        demoHeldReplay(d, idempotencyKey);
        const QString why = reason.trimmed();
        const QDate day = d.today();
        const MoneyRecord &r = stornoChecks(d, id, why, day);
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.storno");
        gate.operation = QStringLiteral("money.storno");
        gate.title = codedText("demo.appr.storno", {{QStringLiteral("number"), r.number}});
        gate.gated = true;
        gate.amount = d.documentAmount(r);
        gate.account = r.account;
        gate.counterparty = r.counterparty;
        gate.reason = why;
        gate.details = QStringList{
            codedText("demo.appr.kindLine", {{QStringLiteral("kind"), codedText("op." + code(r.operationType).toStdString())}}),
            codedText("demo.line.date", {{QStringLiteral("date"), Fmt::date(r.date.date())}})};
        gate.entityType = QStringLiteral("payments");
        gate.entityKey = QString::number(r.id);
        DemoFrame *frame = &d;
        return d.gate(gate, [frame, id, why, day] { return demoBookStorno(*frame, id, why, day); });
    });
}

MoneyRecord demoBookStorno(DemoFrame &d, qint64 id, const QString &reason, const QDate &day)
{
    const QString why = reason.trimmed();
    stornoChecks(d, id, why, day);
    // Dated the day it was asked for: an approval decided later books it there, or the check above refused.
    const std::optional<QDateTime> at =
        day == d.today() ? std::nullopt : std::optional<QDateTime>(DemoFrame::midnight(day));

    const MoneyRecord &current = recordOrNotFound(d, id, QStringLiteral("Yozuv topilmadi"));
    if (current.status == MoneyStatus::Reversed)
        throw correctionRefusal("PAYMENT_ALREADY_REVERSED", 409);
    // Every entry is checked before any is reversed: reversing income takes the money out again.
    std::vector<qint64> entries;
    for (const MoneyRecord *entry : d.documentEntries(current)) {
        if (!d.reaches(*entry))
            throw correctionRefusal("ACCOUNT_FORBIDDEN", 403);
        // Dated the day it was asked for: cash is written with today's date only, so a cash storno
        // approved after its day is refused, not slipped into a day its till has left.
        if (entry->account.type == AccountType::Cashbox)
            d.cashChecks(entry->account,
                         entry->direction == Direction::Inflow ? std::optional<Money>(entry->amount)
                                                               : std::nullopt,
                         day);
        entries.push_back(entry->id);
    }
    std::optional<MoneyRecord> answer;
    for (const qint64 entry : entries) {
        std::optional<MoneyRecord> reversal = d.reverse(entry, why, at, d.me().name);
        if (entry == id)
            answer = std::move(reversal);
    }
    return *answer;
}

QCoro::Task<MoneyRecord> DemoMoneyApi::refund(RefundDraft draft, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(draft);
    co_return d.idempotent<MoneyRecord>(idempotencyKey, request, [&d, &draft, &idempotencyKey] {
        demoHeldReplay(d, idempotencyKey);
        const MoneyRecord &payment = refundChecks(d, draft);
        const AccountRef account = d.knownAccount(draft.account);
        DemoGateRequest gate;
        gate.key = idempotencyKey;
        gate.kind = QStringLiteral("money.large_out");
        gate.operation = QStringLiteral("money.refund");
        gate.title = codedText("sys.dashed", {{QStringLiteral("first"), codedText("op.customer_refund")},
                                              {QStringLiteral("second"), payment.number}});
        gate.gated = true;
        gate.amount = draft.amount;
        gate.account = account;
        gate.counterparty = payment.counterparty;
        gate.reason = draft.reason;
        DemoFrame *frame = &d;
        return d.gate(gate, [frame, draft] { return bookRefund(*frame, draft); });
    });
}

QCoro::Task<MoneyRecord> DemoMoneyApi::setMethod(qint64 id, PayMethod method)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const MoneyRecord &r = recordOrNotFound(d, id, QString());
    if (r.method != PayMethod::Unset)
        throw correctionRefusal("METHOD_LOCKED", 409,
                                QStringLiteral("Usul faqat «Tanlanmagan» yozuvda o‘zgartiriladi"));
    if (method != PayMethod::Cash && method != PayMethod::Card)
        throw demoError(QStringLiteral("VALIDATION_FAILED"), QString(), 422, Json(),
                       FieldErrors{{QStringLiteral("method"), {QStringLiteral("cash|card")}}});
    auto written = *d.setMethod(id, method);
    d.names(demoAuditObject(written), Json{{"method", code(method).toStdString()}});
    co_return written;
}

QCoro::Task<Shift> DemoMoneyApi::approveShiftDiff(qint64 shiftId, std::optional<QString> comment,
                                                  WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(shiftId, comment);
    co_return d.idempotent<Shift>(idempotencyKey, request, [&d, shiftId, &comment] {
        d.require(QStringLiteral("accounting.cash.diff_approve"));
        const FakeShift *found = d.shift(shiftId);
        if (!found)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Smena topilmadi"), 404);
        const AccountRef box = d.knownAccount(AccountRef{AccountType::Cashbox, found->boxId, QString()});
        d.requireCashbox(box);
        if (found->diffStatus == QStringLiteral("approved"))
            throw correctionRefusal("DIFF_ALREADY_REVIEWED", 409);
        if (found->diffStatus != QStringLiteral("pending"))
            throw correctionRefusal("NO_DIFF", 409);
        if (found->closedByUserId == d.currentUserId)
            throw correctionRefusal("FOUR_EYES_SELF", 403,
                                    QStringLiteral("Smenani yopgan xodim farqni oʻzi tasdiqlay olmaydi"));
        const QString note = comment ? comment->trimmed() : QString();
        DemoFrame::checkTextLength(note, QStringLiteral("comment"));

        const Money diff = d.ledger.shiftModel(*found).diff.value_or(Money());
        const bool surplus = diff.isPositive();
        QString text = codedText("sys.shiftDiff", {{QStringLiteral("id"), shiftId}});
        if (!note.isEmpty())
            text = codedText("sys.withNote", {{QStringLiteral("text"), text}, {QStringLiteral("note"), note}});
        PostingExtras extras;
        extras.category = surplus ? Ref{9001, codedText("sys.cat.cashSurplus")}
                                  : Ref{9002, codedText("sys.cat.cashShortage")};
        extras.createdBy = d.me().name;
        extras.links["category_code"] = surplus ? "cash_surplus" : "cash_shortage";
        extras.links["source"] = "shift_diff";
        extras.links["shift_id"] = shiftId;
        if (const FakeShift *open = d.openShift(box.id))
            extras.cashShiftId = open->id;
        const MoneyRecord posted = d.post(box, diff.abs(), text, d.today(),
                                          surplus ? OperationType::OtherIn : OperationType::OtherOut,
                                          std::move(extras));

        // The shift list may not move under a posting, but look the shift up again all the same.
        FakeShift &shift = *d.shift(shiftId);
        shift.diffStatus = QStringLiteral("approved");
        shift.reviewedBy = Ref{d.me().id, d.me().name};
        shift.reviewTime = d.now();
        shift.reviewComment = note;
        shift.adjustmentId = posted.id;
        d.names(DemoAuditObject{QStringLiteral("cash_shift"), shiftId, Json{{"name", box.name.toStdString()}}},
                Json{{"difference", diff.toStdString()}});
        return d.ledger.shiftModel(shift);
    });
}

QCoro::Task<std::vector<Json>> DemoMoneyApi::entryChanges(std::optional<QString> status)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    std::vector<Json> out;
    // Newest first.
    const std::vector<const DemoEntryChange *> changes = d.reach(d.entryChanges);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (!status || jr::s(jr::at((*it)->change, "status")) == *status)
            out.push_back((*it)->change);
    co_return out;
}

QCoro::Task<Json> DemoMoneyApi::requestEntryChange(QString action, qint64 entryId, QString entityType,
                                                   std::optional<Json> payload, QString reason)
{
    Q_UNUSED(entityType);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    if (reason.trimmed().size() < 3)
        throw demoError(QStringLiteral("VALIDATION"), QStringLiteral("Sabab yozilsin"), 422, Json(),
                       FieldErrors{{QStringLiteral("reason"), {QStringLiteral("Sabab yozilsin")}}});
    DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
    DemoFrame::checkTextLength(action, QStringLiteral("action"), DemoFrame::kMaxName);
    // An entry the user does not reach answers as one the books do not hold: not found, so the answer
    // tells nobody which ids exist.
    const MoneyRecord *r = d.record(entryId);
    if (!r)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Yozuv topilmadi"), 404);
    for (const DemoEntryChange *known : d.reach(d.entryChanges))
        if (jr::s(jr::at(known->change, "entity_type")) == u"payments" &&
            jr::i(jr::at(known->change, "entity_id")) == entryId &&
            jr::s(jr::at(known->change, "status")) == u"pending")
            throw demoError(QStringLiteral("CHANGE_REQUEST_PENDING"),
                           QStringLiteral("Bu yozuv bo‘yicha so‘rov allaqachon kutmoqda"), 409);

    Json change = Json::object();
    change["id"] = 900 + qint64(d.entryChanges.size());
    change["entity_type"] = "payments";
    change["entity_id"] = entryId;
    change["action"] = action.toStdString();
    // Kept as the server reads it off the wire.
    change["payload"] = payload && payload->is_object() ? asWritten(*payload) : Json();
    change["reason"] = reason.toStdString();
    change["status"] = "pending";
    change["requested_by_name"] = d.me().name.toStdString();
    change["creator_name"] = r->createdBy.toStdString();
    change["created_at"] = d.now().toString(Qt::ISODate).toStdString();
    Json entity = Json::object();
    entity["number"] = r->number.toStdString();
    entity["amount"] = moneyToJson(r->amount);
    entity["direction"] = code(r->direction).toStdString();
    entity["comment"] = r->comment.toStdString();
    change["entity"] = std::move(entity);
    d.add(d.entryChanges, DemoEntryChange{change, std::vector<AccountRef>{r->account}, d.currentUserId});
    d.names(demoAuditObject(*r), Json{{"action", action.toStdString()}});
    co_return change;
}

QCoro::Task<Paged<DraftInfo>> DemoMoneyApi::drafts(QString kind, int limit)
{
    Q_UNUSED(kind);
    Q_UNUSED(limit);
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    std::vector<DraftInfo> rows;
    for (const DemoDraft *draft : d.reach(d.drafts))
        if (draft->info.kind == u"money")
            rows.push_back(draft->info);
    std::stable_sort(rows.begin(), rows.end(), [](const DraftInfo &a, const DraftInfo &b) {
        return b.updatedAt.value_or(QDateTime()) < a.updatedAt.value_or(QDateTime());
    });
    co_return d.paginate(rows, ListQuery(1, 50));
}

QCoro::Task<DraftInfo> DemoMoneyApi::draft(QString id)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const DemoDraft *found = d.reachOne(d.drafts, [&id](const DemoDraft &x) { return x.info.id == id; });
    if (!found)
        throw draftNotFound();
    // A copy: the coroutine promise moves from a non-const lvalue it is given.
    co_return DraftInfo(found->info);
}

QCoro::Task<DraftInfo> DemoMoneyApi::createDraft(std::optional<Money> amount, WriteKey writeKey, QString kind,
                                                 Json payload, QString title)
{
    const QString idempotencyKey = wireText(writeKey);
    Q_UNUSED(kind);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoFrame::checkTextLength(title, QStringLiteral("title"));
    const QDateTime now = d.now();
    DraftInfo draft;
    // Nobody can guess another user's draft from their own.
    draft.id = DemoFrame::unguessableId(QStringLiteral("d-"));
    draft.kind = QStringLiteral("money");
    draft.title = title;
    draft.amount = amount;
    draft.version = 1;
    draft.idempotencyKey = draftKeyFromWire(idempotencyKey);
    draft.createdAt = now;
    draft.updatedAt = now;
    draft.payload = std::move(payload);
    d.add(d.drafts, DemoDraft{draft, d.currentUserId});
    co_return d.named(draft);
}

QCoro::Task<DraftInfo> DemoMoneyApi::updateDraft(QString id, std::optional<Money> amount, WriteKey writeKey,
                                                 Json payload, QString title, qint64 version)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    DemoDraft *found = d.reachOne(d.drafts, [&id](const DemoDraft &x) { return x.info.id == id; });
    if (!found)
        throw draftNotFound();
    if (found->info.version != version)
        throw staleDraft();
    DemoFrame::checkTextLength(title, QStringLiteral("title"));
    DraftInfo next = found->info;
    next.title = title;
    if (amount)
        next.amount = amount;
    next.version = version + 1;
    next.idempotencyKey = draftKeyFromWire(idempotencyKey);
    next.updatedAt = d.now();
    next.payload = std::move(payload);
    found->info = next;
    co_return d.named(next);
}

QCoro::Task<void> DemoMoneyApi::deleteDraft(QString id, std::optional<qint64> version)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    // An unknown id succeeds and changes nothing; so does another user's draft, which the user cannot
    // tell from one never made.
    const DemoDraft *found = d.reachOne(d.drafts, [&id](const DemoDraft &x) { return x.info.id == id; });
    if (!found) {
        d.nothingWritten();
        co_return;
    }
    if (version && *version != found->info.version)
        throw staleDraft();
    d.named(found->info);
    d.remove(d.drafts, found);
}

QCoro::Task<CommandStatus> DemoSessionApi::commandStatus(QString idempotencyKey)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    CommandStatus status;
    demoExpireApprovals(d);
    if (std::optional<DemoApprovalOutcome> held = demoApprovalCommand(d, idempotencyKey)) {
        status.succeeded = held->succeeded;
        // A rejected, cancelled or expired approval: the write never ran, for good.
        status.failed = !held->succeeded;
        status.responseStatus = held->responseStatus;
        status.data = std::move(held->data);
        co_return status;
    }
    // Only a definite word: booked, or never seen (404), which alone frees the key.
    if (!d.knowsKey(idempotencyKey))
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Buyruq topilmadi"), 404);
    status.succeeded = true;
    co_return status;
}

} // namespace orv
