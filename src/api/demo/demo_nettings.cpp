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

// Open documents are settled in due order (no due date last), then by date and id.
struct OpenDoc
{
    QString doc;
    qint64 id = 0;
    std::optional<QDate> due;
    QDate date;
    Money *paid = nullptr;
    Money open;
};

void settleInOrder(std::vector<OpenDoc> docs, Money left, std::vector<DemoNettingShare> &shares)
{
    std::stable_sort(docs.begin(), docs.end(), [](const OpenDoc &a, const OpenDoc &b) {
        if (a.due.has_value() != b.due.has_value())
            return a.due.has_value();
        if (a.due && *a.due != *b.due)
            return *a.due < *b.due;
        if (a.date != b.date)
            return a.date < b.date;
        return a.id < b.id;
    });
    for (OpenDoc &doc : docs) {
        if (!left.isPositive())
            break;
        const Money part = std::min(left, doc.open);
        *doc.paid += part;
        left -= part;
        shares.push_back(DemoNettingShare{doc.doc, doc.id, part});
    }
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
    std::vector<DemoNettingShare> &shares = d.pack.nettingShares[netting.id];
    std::vector<OpenDoc> orders;
    for (FakeOrder &o : d.ledger.orders)
        if (o.custId == netting.customer.id && o.total > o.paid)
            orders.push_back(OpenDoc{QStringLiteral("order"), o.id, o.due, o.date, &o.paid, o.open()});
    settleInOrder(std::move(orders), netting.amount, shares);
    std::vector<OpenDoc> bills;
    for (FakePo &p : d.ledger.pos)
        if (p.suppId == netting.supplier.id && p.total > p.paid)
            bills.push_back(OpenDoc{QStringLiteral("po"), p.id, p.due, p.date, &p.paid, p.debt()});
    for (FakeExpense &e : d.ledger.expenses)
        if (e.suppId == netting.supplier.id && e.total > e.paid)
            bills.push_back(OpenDoc{QStringLiteral("expense"), e.id,
                                    e.due.isValid() ? std::optional<QDate>(e.due) : std::nullopt, e.date, &e.paid,
                                    e.remaining()});
    settleInOrder(std::move(bills), netting.amount, shares);
}

void demoUnsettleNetting(DemoFrame &d, qint64 nettingId)
{
    const auto found = d.pack.nettingShares.find(nettingId);
    if (found == d.pack.nettingShares.end())
        return;
    for (const DemoNettingShare &share : found->second) {
        if (share.doc == u"order") {
            for (FakeOrder &o : d.ledger.orders)
                if (o.id == share.id)
                    o.paid -= share.amount;
        } else if (share.doc == u"po") {
            for (FakePo &p : d.ledger.pos)
                if (p.id == share.id)
                    p.paid -= share.amount;
        } else {
            for (FakeExpense &e : d.ledger.expenses)
                if (e.id == share.id)
                    e.paid -= share.amount;
        }
    }
    d.pack.nettingShares.erase(found);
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
    const QDate today = demoPackToday(d);
    const std::vector<CustomerDebt> customerRows = d.customerRows(today);
    const std::vector<SupplierDebt> supplierRows = d.supplierRows(today);
    std::vector<std::pair<qint64, Money>> customers;
    for (const CustomerDebt &r : customerRows) {
        if (customers.size() >= 3)
            break;
        const Money open = nettableCustomerDebt(customerRows, r.customer.id);
        if (open.isPositive())
            customers.emplace_back(r.customer.id, open);
    }
    std::vector<std::pair<qint64, Money>> suppliers;
    for (const SupplierDebt &r : supplierRows) {
        if (suppliers.size() >= 3)
            break;
        const Money open = nettableSupplierDebt(supplierRows, r.supplier.id);
        if (open.isPositive())
            suppliers.emplace_back(r.supplier.id, open);
    }
    std::vector<NettingCandidate> out;
    for (std::size_t i = 0; i < std::min(customers.size(), suppliers.size()); ++i) {
        const Counterparty *c = d.ledger.customer(customers[i].first);
        const Counterparty *s = d.ledger.supplier(suppliers[i].first);
        if (!c || !s)
            continue;
        NettingCandidate cand;
        cand.customer = demoPackParty(*c);
        cand.supplier = demoPackParty(*s);
        cand.customerDebt = customers[i].second;
        cand.supplierDebt = suppliers[i].second;
        cand.maxAmount = std::min(cand.customerDebt, cand.supplierDebt);
        out.push_back(cand);
    }
    co_return out;
}

QCoro::Task<Netting> DemoReceivablesApi::createNetting(NettingDraft draft, WriteKey writeKey)
{
    const QString key = writeKey.text();
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
    demoPackReplay(d, key);
    co_return d.idempotent<Netting>(key, [&]() {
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
        const Counterparty *customer = d.ledger.customer(draft.customerId);
        if (!customer)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Mijoz topilmadi"), 404);
        const Counterparty *supplier = d.ledger.supplier(draft.supplierId);
        if (!supplier)
            throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Taʼminotchi topilmadi"), 404);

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
        d.pack.event(QStringLiteral("netting.create"));
        DemoPackStateGateArgs args;
        args.key = key;
        args.amount = draft.amount;
        args.kind = QStringLiteral("money.netting");
        args.reason = draft.reason.trimmed();
        args.subject = QStringLiteral("Oʻzaro hisob — ") + customer->name + QStringLiteral(" / ") + supplier->name;
        DemoFrame *frame = &d;
        return demoPackGated<Netting>(d, args, [frame, draft, key]() { return applyNetting(*frame, draft, key); });
    });
}

QCoro::Task<Netting> DemoReceivablesApi::reverseNetting(qint64 id, WriteKey writeKey, QString reason)
{
    const QString key = writeKey.text();
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    co_return d.idempotent<Netting>(key, [&]() {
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
