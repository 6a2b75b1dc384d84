// Cash handovers of the demo server: customer cash an employee took outside the cashbox, counted
// and accepted into a cashbox with an open shift, or rejected with a reason. Under the debt policy
// "on_accept" the acceptance is the customer's payment, booked whole: the cash into the cashbox and the
// debt down, allocated as the money form allocates a payment.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ops_api.h"
#include "api/demo/demo_totals.h"
#include "api/demo/demo_texts.h"
#include "api/models/expenses.h"
#include "api/models/cash_handovers.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// Looks only among the handovers the user reaches, so one out of reach gives the same 404 as one
// that does not exist. The reference leads to the stored record, and acceptHandover and
// rejectHandover write their decision through it.
CashHandover &handoverById(DemoFrame &d, qint64 id)
{
    if (CashHandover *h = d.reachOne(d.pack.handovers, [id](const CashHandover &x) { return x.id == id; }))
        return *h;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Topshirish yozuvi topilmadi"), 404);
}

// Makes a decision final: a handover already accepted or rejected answers 409. It has to run
// before anything is booked, or a second acceptance under another write key would post the same
// cash again.
void requireHandoverPending(const CashHandover &h)
{
    if (!h.pending())
        throw demoError(QStringLiteral("HANDOVER_NOT_PENDING"),
                       QStringLiteral("Bu topshirish allaqachon koʻrib chiqilgan"), 409);
}

// The decided version of a handover, in the old one's place.
CashHandover decideHandover(CashHandover &h, const QString &status, std::optional<Ref> cashbox,
                            std::optional<Money> counted, const QString &reason)
{
    // The record is built anew and each kept field is copied by hand, so a field added to
    // CashHandover falls back to its default at the decision unless it is copied here too.
    CashHandover next;
    next.id = h.id;
    next.number = h.number;
    next.holder = h.holder;
    next.customer = h.customer;
    next.order = h.order;
    next.amount = h.amount;
    next.receivedAt = h.receivedAt;
    next.ageDays = h.ageDays;
    next.comment = h.comment;
    next.debtPolicy = h.debtPolicy;
    next.status = status;
    // True for an acceptance alone: a rejected handover has not touched the customer's orders.
    next.debtReduced = status == u"accepted";
    next.cashbox = std::move(cashbox);
    next.counted = std::move(counted);
    next.rejectReason = reason;
    h = next;
    return next;
}

// Books the accepted cash as the customer's payment into the cashbox, as any customer payment: it
// settles the order the handover names, then the customer's other open orders, the earliest due first
// (the order the money form offers them in); only what no open order takes stays as an advance.
qint64 postHandover(DemoFrame &d, const CashHandover &h, const AccountRef &cashbox, std::optional<qint64> shiftId)
{
    // One sum holds throughout: the allocations plus what is left equal the handover's amount.
    // Each rise of an order's paid sum needs its allocation, because FakeData::reverse takes the
    // money back off the orders by that list.
    FakeData &books = d.ledger;
    PostingExtras extras;
    if (h.customer) {
        // A customer the books do not hold still gets a counterparty, made of the id and name kept
        // in the handover.
        if (const Counterparty *c = books.customer(h.customer->id))
            extras.counterparty = c->ref();
        else
            extras.counterparty =
                CounterpartyRef{CounterpartyType::Customer, h.customer->id, h.customer->name, std::nullopt};
    }
    Money left = h.amount;
    if (h.order && h.customer)
        for (FakeOrder &o : books.orders) {
            // A named order that belongs to another customer or has nothing open is passed over,
            // and the whole amount goes on to the customer's open orders below.
            if (o.id != h.order->id || o.custId != h.customer->id || !o.open().isPositive())
                continue;
            // With 500 handed over and 300 open on the named order, 300 goes to the order and 200
            // is left. The paid sum rises here, before settleCustomer reads which orders are still
            // open.
            const Money part = std::min(o.open(), left);
            o.paid += part;
            left -= part;
            extras.allocations.push_back(Allocation{o.id, o.number, part});
            break;
        }
    // settleCustomer raises the orders' paid sums itself, so the loop only writes the allocations
    // down. It is called once, with the sum left before the first pass, and lowering that sum
    // inside the loop does not change its shares.
    if (h.customer && left.isPositive())
        for (const DocShare &share : books.settleCustomer(h.customer->id, left)) {
            left -= share.amount;
            const auto order = std::find_if(books.orders.begin(), books.orders.end(),
                                            [&share](const FakeOrder &o) { return o.id == share.id; });
            extras.allocations.push_back(
                Allocation{share.id, order != books.orders.end() ? order->number : QString(), share.amount});
        }
    // Zero when the orders took everything, and the full amount when the handover names no
    // customer.
    extras.unallocated = left;
    extras.cashShiftId = shiftId;
    extras.createdBy = d.me().name;
    // This link makes demoBooksFlow call the entry "handover.cash" instead of naming it by its
    // operation type.
    extras.links["cash_handover_id"] = h.id;
    const MoneyRecord posted =
        d.post(cashbox, h.amount, codedText("sys.handoverCash", {{QStringLiteral("number"), h.number}}), d.today(),
               OperationType::CustomerIn, std::move(extras));
    return posted.id;
}

} // namespace

// Copies the reached handovers, filters and pages the copies, and adds a summary of the pending
// ones. The right to accept or the right to create is enough to read the list, and the answer says
// whether the user may accept.
QCoro::Task<Paged<CashHandover>> DemoOpsApi::cashHandovers(ListQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    const bool canAccept = demoPackCan(d, QStringLiteral("accounting.handover.accept"));
    if (!canAccept && !demoPackCan(d, QStringLiteral("accounting.handover.create")))
        throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
    const std::vector<QString> statuses = DemoFrame::csv(query.f(QStringLiteral("status")));

    // The handovers the user reaches: the holder's own, those waiting for whoever may accept them, and
    // the ones taken into a cashbox the user reaches.
    const std::vector<CashHandover *> reached = d.reach(d.pack.handovers);
    std::vector<CashHandover> kept;
    for (const CashHandover *each : reached) {
        CashHandover h = *each;
        // How long the cash waited is counted at the answer, not when the handover was made.
        h.ageDays = demoHandoverAgeDays(d, h);
        // With no status asked for, handovers of every status pass.
        if (!statuses.empty() && std::find(statuses.begin(), statuses.end(), h.status) == statuses.end())
            continue;
        const QStringList texts{h.number, h.customer ? h.customer->name : QString(),
                                h.holder ? h.holder->name : QString(), h.comment};
        if (!DemoFrame::match(query.search, texts, {h.amount}))
            continue;
        kept.push_back(std::move(h));
    }
    // Turns the stored order round, so the handover stored last heads the first page.
    std::reverse(kept.begin(), kept.end());

    // Counted over all reached handovers, not over the filtered ones: a search or a status filter
    // leaves the pending count and amount as they are.
    qint64 pendingCount = 0;
    Money pendingAmount;
    for (const CashHandover *h : reached)
        if (h->pending()) {
            ++pendingCount;
            pendingAmount += h->amount;
        }

    query.page = std::max(query.page, 1);
    const Paged<CashHandover> page =
        d.paginate(kept, query, {}, moneyTotals<CashHandover>({{"amount", &CashHandover::amount}}));
    Json meta = Json::object();
    meta["summary"] = Json{{"pending_count", pendingCount},
                           {"pending_amount", pendingAmount.toDecimalString().toStdString()}};
    meta["policy"] = d.pack.handoverDebtPolicy.toStdString();
    meta["policy_label"] = "Qarz kassir qabul qilganda kamayadi";
    meta["can_accept"] = canAccept;
    co_return demoWithMeta(page, std::move(meta));
}

// Records the cash as pending and moves no money: neither the cashbox nor the customer's debt
// changes until acceptHandover. The checks and the writes both run inside the action handed to
// idempotent with the write key.
QCoro::Task<CashHandover> DemoOpsApi::createHandover(HandoverDraft draft, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    demoPackSeed(d);
    const Json request = demoRequest(draft);
    co_return d.idempotent<CashHandover>(key, request, [&d, &draft]() {
        demoPackRequire(d, QStringLiteral("accounting.handover.create"));
        if (!draft.amount.isPositive())
            throw demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"),
                                 QStringLiteral("INVALID_AMOUNT"));
        const Counterparty *customer = d.ledger.customer(draft.customerId);
        if (!customer)
            throw demoPackInvalid(QStringLiteral("customer_id"), QStringLiteral("Mijozni tanlang"),
                                 QStringLiteral("CUSTOMER_REQUIRED"));
        DemoFrame::checkTextLength(draft.comment, QStringLiteral("comment"));
        CashHandover h;
        h.id = d.pack.nextId();
        // Padded to five digits: 7 gives NT-00007, while a longer number is kept whole.
        h.number = QStringLiteral("NT-%1").arg(d.pack.nextHandoverNumber(), 5, 10, QLatin1Char('0'));
        // The holder is the user who records the cash; acceptHandover compares this id to refuse a
        // person's own handover.
        h.holder = Ref{d.me().id, d.me().name};
        h.customer = Ref{customer->id, customer->name};
        if (draft.orderId) {
            const auto o =
                std::find_if(d.ledger.orders.begin(), d.ledger.orders.end(),
                             [&draft](const FakeOrder &order) { return order.id == *draft.orderId; });
            // An order the books do not hold is kept and shown by its id, 42 as "#42". At the
            // acceptance postHandover finds no such order and settles the customer's others.
            h.order = Ref{*draft.orderId, o != d.ledger.orders.end()
                                              ? o->number
                                              : QStringLiteral("#") + QString::number(*draft.orderId)};
        }
        h.amount = draft.amount;
        h.receivedAt = draft.receivedAt;
        h.comment = draft.comment;
        h.status = QStringLiteral("pending");
        h.debtPolicy = QStringLiteral("on_accept");
        d.add(d.pack.handovers, h);
        d.pack.event(QStringLiteral("handover.create"));
        return h;
    });
}

// All checks come before the first write, so a refusal leaves the books, the orders and the
// handover as they were. Then the cash is posted, the record's id is kept under the handover's id,
// and the handover is decided last.
QCoro::Task<CashHandover> DemoOpsApi::acceptHandover(qint64 id, qint64 cashboxId, Money countedAmount,
                                                     WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, cashboxId, countedAmount);
    co_return d.idempotent<CashHandover>(key, request, [&d, id, cashboxId, &countedAmount]() {
        demoPackRequire(d, QStringLiteral("accounting.handover.accept"));
        CashHandover &h = handoverById(d, id);
        requireHandoverPending(h);
        if (h.holder && h.holder->id == d.me().id)
            throw demoError(QStringLiteral("SELF_ACCEPT_FORBIDDEN"),
                           QStringLiteral("Oʻzingiz qayd etgan naqdni oʻzingiz qabul qila olmaysiz"), 403);
        if (!d.ledger.knowsCashbox(cashboxId))
            throw demoPackInvalid(QStringLiteral("cashbox_id"), QStringLiteral("Kassani tanlang"),
                                 QStringLiteral("ACCOUNT_REQUIRED"));
        // The reference is made without a name; the name of the account that knownAccount returns
        // is what the decided handover shows.
        const AccountRef cashbox = d.knownAccount(AccountRef{AccountType::Cashbox, cashboxId, QString()});
        d.requireCashbox(cashbox);
        const FakeShift *shift = d.openShift(cashboxId);
        // An open shift is demanded only while the shifts option is on. With the option off the
        // entry may be posted without a shift id.
        if (!shift && d.options.shifts)
            throw demoError(QStringLiteral("SHIFT_REQUIRED"),
                           QStringLiteral("Naqd yozuv uchun kassada ochiq smena kerak"), 409);
        // The count must match to the last tiyin. With 1000 recorded and 950 counted the
        // difference is -50, and the answer carries all three sums.
        if (countedAmount != h.amount) {
            const Money difference = countedAmount - h.amount;
            throw demoError(QStringLiteral("HANDOVER_COUNT_MISMATCH"),
                           QStringLiteral("Sanalgan summa qayd etilganidan farq qiladi (") +
                               Fmt::som(difference, true) + QStringLiteral(") — pul yozilmadi"),
                           409,
                           Json{{"amount", h.amount.toDecimalString().toStdString()},
                                {"counted_amount", countedAmount.toDecimalString().toStdString()},
                                {"difference", difference.toDecimalString().toStdString()}});
        }
        // The entry is dated today, whenever the cash was received, so it is today's period that
        // must be open.
        d.assertPeriodOpen(d.today(), QStringLiteral("handover"));
        d.pack.handoverRecords[h.id] = postHandover(d, h, cashbox, shift ? std::optional<qint64>(shift->id) : std::nullopt);
        d.pack.event(QStringLiteral("handover.accept:") + QString::number(id) + u':' +
                    countedAmount.toDecimalString());
        return decideHandover(h, QStringLiteral("accepted"), Ref{cashboxId, cashbox.name}, countedAmount,
                              QString());
    });
}

// Takes either right, unlike an acceptance, and moves no money, as creating the handover had
// booked none. The reason is stored trimmed, and the cashbox and the counted sum stay empty.
QCoro::Task<CashHandover> DemoOpsApi::rejectHandover(qint64 id, WriteKey writeKey, QString reason)
{
    const QString key = wireText(writeKey);
    const DemoVisit visit = co_await demo().wait();
    DemoFrame &d = demo();
    const Json request = demoRequest(id, reason);
    co_return d.idempotent<CashHandover>(key, request, [&d, id, &reason]() {
        if (!demoPackCan(d, QStringLiteral("accounting.handover.accept")) &&
            !demoPackCan(d, QStringLiteral("accounting.handover.create")))
            throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
        CashHandover &h = handoverById(d, id);
        requireHandoverPending(h);
        demoPackReason(reason);
        DemoFrame::checkTextLength(reason.trimmed(), QStringLiteral("reason"));
        d.pack.event(QStringLiteral("handover.reject:") + QString::number(id));
        return decideHandover(h, QStringLiteral("rejected"), std::nullopt, std::nullopt, reason.trimmed());
    });
}

} // namespace orv
