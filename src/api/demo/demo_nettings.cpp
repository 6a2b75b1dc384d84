// The demo's nettings: documents that offset a customer's debt to the firm against the firm's debt
// to a supplier, their candidates, and their reversal.
//
// A posted netting settles the documents behind both debts (the customer's orders, the supplier's
// purchase orders and bills), so every screen that reads them sees both debts fall by its amount;
// a reversal gives the same shares back. The amount open to netting is the debt rows' own figure.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/nettings.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

Money nettableCustomerDebt(const std::vector<CustomerDebt> &rows, qint64 customerId)
{
    for (const CustomerDebt &r : rows)
        if (r.customer.id == customerId)
            return r.debt;
    return Money();
}

Money nettableSupplierDebt(const std::vector<SupplierDebt> &rows, qint64 supplierId)
{
    for (const SupplierDebt &r : rows)
        if (r.supplier.id == supplierId)
            return r.debt;
    return Money();
}

// A netting offsets what one organisation owes as a customer against what it is owed as a supplier:
// both sides carry the same tax number. Two different firms are never netted.
bool oneOrganisation(const Counterparty &customer, const Counterparty &supplier)
{
    const QString inn = customer.inn.trimmed();
    return !inn.isEmpty() && inn == supplier.inn.trimmed();
}

QString nettingNumber(const DemoFrame &d)
{
    return demoDocNumber(QStringLiteral("OH-"), demoPackToday(d).year(), qint64(d.pack.nettings.size()) + 1);
}

OrderedMap<Money> nettingTotals(const std::vector<Netting> &rows)
{
    Money sum;
    for (const Netting &n : rows)
        if (n.kind != u"reversal" && n.status == u"posted")
            sum += n.amount;
    return OrderedMap<Money>{{QStringLiteral("amount"), sum}};
}

Netting applyNetting(DemoFrame &d, const NettingDraft &draft, const QString &key)
{
    Netting n;
    n.id = d.pack.nextId();
    n.number = nettingNumber(d);
    n.kind = QStringLiteral("netting");
    n.customer = demoPackParty(*d.ledger.customer(draft.customerId));
    n.supplier = demoPackParty(*d.ledger.supplier(draft.supplierId));
    n.amount = draft.amount;
    n.date = draft.date;
    n.reason = draft.reason;
    n.status = QStringLiteral("posted");
    n.createdBy = d.me().name;
    n.createdAt = d.now();
    n.serverCanReverse = true;
    d.pack.nettings.push_back(n);
    demoSettleNetting(d, n);
    d.pack.event(QStringLiteral("netting.posted:%1").arg(n.id));
    Q_UNUSED(key);
    return n;
}

} // namespace

void demoSettleNetting(DemoFrame &d, const Netting &netting)
{
    // Both debts fall by the amount: the customer's orders and the supplier's documents are settled as
    // payments settle them, the earliest due first.
    std::vector<DemoNettingShare> &shares = d.pack.nettingShares[netting.id];
    for (const DocShare &share : d.ledger.settleCustomer(netting.customer.id, netting.amount))
        shares.push_back(share);
    for (const DocShare &share : d.ledger.settleSupplier(netting.supplier.id, netting.amount))
        shares.push_back(share);
}

void demoUnsettleNetting(DemoFrame &d, qint64 nettingId)
{
    const auto found = d.pack.nettingShares.find(nettingId);
    if (found == d.pack.nettingShares.end())
        return;
    d.ledger.applyShares(found->second, -1);
    // Kept apart: a month that ended while the netting stood still shows it.
    d.pack.undoneNettingShares[nettingId] = std::move(found->second);
    d.pack.nettingShares.erase(found);
    // The supplier's documents it settled are owed again, unless money of ours it holds settles them.
    if (const Netting *n = d.pack.netting(nettingId))
        d.ledger.settleSupplierAhead(n->supplier.id);
}

QCoro::Task<Paged<Netting>> DemoReceivablesApi::nettings(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    std::vector<Netting> rows;
    for (auto it = d.pack.nettings.rbegin(); it != d.pack.nettings.rend(); ++it)
        if (DemoFrame::match(query.search, {it->number, it->customer.name, it->supplier.name, it->reason},
                             {it->amount}))
            rows.push_back(*it);
    query.page = std::max(query.page, 1);
    co_return d.paginate(rows, query, {}, nettingTotals);
}

QCoro::Task<std::vector<NettingCandidate>> DemoReceivablesApi::nettingCandidates()
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    // Seeded first: the seeded netting already offsets part of its partners' debts.
    demoPackSeed(d);
    // A pair is one organisation that owes as a customer and is owed as a supplier: the same tax number
    // on both sides, each with a debt.
    const QDate today = demoPackToday(d);
    const std::vector<CustomerDebt> customerRows = d.customerRows(today);
    const std::vector<SupplierDebt> supplierRows = d.supplierRows(today);
    std::vector<NettingCandidate> out;
    for (const CustomerDebt &cr : customerRows) {
        const Counterparty *c = d.ledger.customer(cr.customer.id);
        if (!c || !cr.debt.isPositive())
            continue;
        for (const SupplierDebt &sr : supplierRows) {
            const Counterparty *s = d.ledger.supplier(sr.supplier.id);
            if (out.size() >= 3 || !s || !sr.debt.isPositive() || !oneOrganisation(*c, *s))
                continue;
            NettingCandidate cand;
            cand.customer = demoPackParty(*c);
            cand.supplier = demoPackParty(*s);
            cand.customerDebt = cr.debt;
            cand.supplierDebt = sr.debt;
            cand.maxAmount = std::min(cand.customerDebt, cand.supplierDebt);
            out.push_back(cand);
        }
    }
    co_return out;
}

namespace {

// Every check a netting makes before it is booked, at once or when its approval runs it; the two parties.
std::pair<const Counterparty *, const Counterparty *> nettingChecks(DemoFrame &d, const NettingDraft &draft)
{
    demoPackReason(draft.reason);
    DemoFrame::checkTextLength(draft.reason, QStringLiteral("reason"));
    if (!draft.amount.isPositive())
        throw demoPackInvalid(QStringLiteral("amount"), QStringLiteral("Summa musbat boʻlsin"),
                             QStringLiteral("INVALID_AMOUNT"));
    const QDate today = demoPackToday(d);
    if (!draft.date.isValid() || !demoDayInRange(draft.date.date()))
        throw demoPackInvalid(QStringLiteral("date"), QStringLiteral("Sanani tanlang"));
    if (draft.date.date() > today)
        throw demoPackInvalid(QStringLiteral("date"), QStringLiteral("Kelajakdagi sana bilan yozib boʻlmaydi"),
                             QStringLiteral("DATE_IN_FUTURE"));
    // A netting moves both debts on its day: a locked month keeps its balances.
    d.assertPeriodOpen(draft.date.date(), QStringLiteral("netting"));
    const Counterparty *customer = d.ledger.customer(draft.customerId);
    if (!customer)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Mijoz topilmadi"), 404);
    const Counterparty *supplier = d.ledger.supplier(draft.supplierId);
    if (!supplier)
        throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Taʼminotchi topilmadi"), 404);
    if (!oneOrganisation(*customer, *supplier))
        throw demoError(
            QStringLiteral("NETTING_PARTY_MISMATCH"),
            QStringLiteral("Oʻzaro hisob faqat bir tashkilot (bitta STIR) ham mijoz, ham taʼminotchi boʻlganda "
                           "hisobga olinadi."),
            422, Json(),
            FieldErrors{{QStringLiteral("supplier_id"),
                         {QStringLiteral("Bu taʼminotchi mijoz bilan bir tashkilot emas (STIR boshqa).")}}});

    const Money customerDebt = nettableCustomerDebt(d.customerRows(today), draft.customerId);
    const Money supplierDebt = nettableSupplierDebt(d.supplierRows(today), draft.supplierId);
    const Money max = std::min(customerDebt, supplierDebt);
    if (draft.amount > max) {
        Json details = Json::object();
        details["customer_debt"] = customerDebt.toDecimalString().toStdString();
        details["supplier_debt"] = supplierDebt.toDecimalString().toStdString();
        details["max_amount"] = max.toDecimalString().toStdString();
        throw demoError(QStringLiteral("NETTING_EXCEEDS_DEBT"),
                       QStringLiteral("Summa ikki tomon qarzining kichigidan (") + Fmt::som(max) +
                           QStringLiteral(") oshmasin"),
                       409, std::move(details));
    }
    return {customer, supplier};
}

} // namespace

QCoro::Task<Netting> DemoReceivablesApi::createNetting(NettingDraft draft, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
    const Json request = demoRequest(draft);
    co_return d.idempotent<Netting>(key, request, [&]() {
        demoPackReplay(d, key);
        const auto [customer, supplier] = nettingChecks(d, draft);
        d.pack.event(QStringLiteral("netting.create"));
        DemoPackStateGateArgs args;
        args.key = key;
        args.amount = draft.amount;
        args.kind = QStringLiteral("money.netting");
        args.reason = draft.reason.trimmed();
        args.subject = codedText("f2g.net.pendingTitle", {{QStringLiteral("c"), customer->name},
                                                          {QStringLiteral("s"), supplier->name}});
        DemoFrame *frame = &d;
        // Approved later, the netting makes its checks again: the debts may have moved meanwhile.
        return demoPackGated<Netting>(d, args, [frame, draft, key]() {
            nettingChecks(*frame, draft);
            return applyNetting(*frame, draft, key);
        });
    });
}

QCoro::Task<Netting> DemoReceivablesApi::reverseNetting(qint64 id, WriteKey writeKey, QString reason)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(id, reason);
    co_return d.idempotent<Netting>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
        demoPackReason(reason);
        DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
        Netting *target = d.pack.netting(id);
        if (!target)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Hujjat topilmadi"), 404);
        if (target->isReversal())
            throw demoError(QStringLiteral("NETTING_NOT_REVERSIBLE"),
                           QStringLiteral("Teskari hujjatni bekor qilib boʻlmaydi"), 409);
        if (!target->canReverse())
            throw demoError(QStringLiteral("NETTING_ALREADY_REVERSED"),
                           QStringLiteral("Oʻzaro hisob allaqachon bekor qilingan"), 409);
        Netting reversal;
        reversal.id = d.pack.nextId();
        reversal.number = nettingNumber(d);
        reversal.kind = QStringLiteral("reversal");
        reversal.customer = target->customer;
        reversal.supplier = target->supplier;
        reversal.amount = target->amount;
        reversal.date = DemoFrame::midnight(demoPackToday(d));
        reversal.reason = reason;
        reversal.status = QStringLiteral("posted");
        reversal.createdBy = d.me().name;
        reversal.createdAt = d.now();
        reversal.reversalOf = Ref{target->id, target->number};
        reversal.serverCanReverse = false;

        target->status = QStringLiteral("reversed");
        target->reversedBy = Ref{reversal.id, reversal.number};
        target->serverCanReverse = false;
        demoUnsettleNetting(d, target->id);
        d.pack.nettings.push_back(reversal);
        d.pack.event(QStringLiteral("netting.reverse:%1").arg(id));
        return reversal;
    });
}

} // namespace orv
