// The demo's finance release: the queue of open orders waiting to go into production, rebuilt on
// every call from the orders and the customers' debt rows, with release (by exception when the
// advance, the customer's overdue debt or the credit limit fails the checks), blocking and questions to the manager.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/finance_release.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "money/format.h"

#include <algorithm>
#include <map>

namespace orv {

namespace {

constexpr std::size_t kReleaseQueueSize = 7;

// The obstacles to a row's release, each with its code and its text as a coded text: the list shows
// them in the request's language, an approval that waits on them keeps them coded.
std::vector<std::pair<QString, QString>> releaseObstacles(const FinanceApprovalRow &row)
{
    std::vector<std::pair<QString, QString>> out;
    if (row.shortfall.isPositive())
        out.emplace_back(QStringLiteral("ADVANCE_REQUIRED"),
                         codedText("demo.fin.advanceShort", {{QStringLiteral("sum"), somCoded(row.shortfall)}}));
    if (row.overdue && row.overdue->isPositive())
        out.emplace_back(QStringLiteral("OVERDUE_DEBT"),
                         codedText("demo.fin.overdue", {{QStringLiteral("sum"), somCoded(*row.overdue)}}));
    // The limit shown beside the debt is also a check: a debt above it is an obstacle.
    if (row.creditLimit && row.customerDebt > *row.creditLimit)
        out.emplace_back(QStringLiteral("CREDIT_LIMIT_EXCEEDED"),
                         codedText("demo.fin.overLimit", {{QStringLiteral("debt"), somCoded(row.customerDebt)},
                                                          {QStringLiteral("limit"), somCoded(*row.creditLimit)}}));
    return out;
}

std::vector<FinanceApprovalRow> releaseQueueRows(const DemoFrame &d)
{
    std::map<qint64, const CustomerDebt *> debtByCustomer;
    const std::vector<CustomerDebt> debtRows = d.customerRows(demoPackToday(d));
    for (const CustomerDebt &r : debtRows)
        debtByCustomer.emplace(r.customer.id, &r);

    std::vector<const FakeOrder *> open;
    for (const FakeOrder &o : d.ledger.orders)
        if (o.open().isPositive() && !d.pack.releasedOrders.contains(o.id))
            open.push_back(&o);
    std::stable_sort(open.begin(), open.end(),
                     [](const FakeOrder *a, const FakeOrder *b) { return a->date > b->date; });
    if (open.size() > kReleaseQueueSize)
        open.resize(kReleaseQueueSize);

    std::vector<FinanceApprovalRow> rows;
    for (const FakeOrder *o : open) {
        FinanceApprovalRow row;
        row.order = Ref{o->id, o->number};
        if (const Counterparty *c = d.ledger.customer(o->custId))
            row.customer = demoPackParty(*c);
        else
            row.customer.id = o->custId;
        const Money advance = demoAgreedAdvance(o->total);
        row.agreedAdvance = advance;
        row.paid = o->paid;
        row.shortfall = advance > o->paid ? advance - o->paid : Money();
        const auto debt = debtByCustomer.find(o->custId);
        const CustomerDebt *dr = debt == debtByCustomer.end() ? nullptr : debt->second;
        row.customerDebt = dr ? dr->debt : Money();
        row.creditExposure = row.customerDebt;
        row.creditLimit = Money::som(20000000);
        const Money overdue = dr ? dr->overdue : Money();
        row.overdue = overdue;
        row.daysOverdue = dr ? dr->daysOverdueMax : 0;
        const auto block = d.pack.blockedOrders.find(o->id);
        row.financeStatus = block != d.pack.blockedOrders.end() ? QStringLiteral("blocked") : QStringLiteral("pending");
        row.blockReason = block != d.pack.blockedOrders.end() ? block->second : QString();
        for (const auto &[code, coded] : releaseObstacles(row))
            row.checks.push_back(ReleaseCheck{code, readableText(coded)});
        row.canRelease = !row.blocked() && row.checks.empty();
        const auto manager = d.ledger.customerManager.find(o->custId);
        row.manager = manager != d.ledger.customerManager.end() ? manager->second : QString();
        row.orderTotal = o->total;
        rows.push_back(row);
    }
    return rows;
}

FinanceApprovalRow releaseQueueRow(const DemoFrame &d, qint64 orderId)
{
    for (const FinanceApprovalRow &row : releaseQueueRows(d))
        if (row.order.id == orderId)
            return row;
    throw demoError(QStringLiteral("ORDER_NOT_AWAITING_RELEASE"),
                   QStringLiteral("Buyurtma moliyaviy tasdiq navbatida emas"), 409);
}

// The audit entry of a release-queue write names the order, as the queue shows it.
void namesOrder(DemoFrame &d, qint64 orderId, Json details = Json::object())
{
    for (const FakeOrder &o : d.ledger.orders)
        if (o.id == orderId)
            d.names(DemoAuditObject{QStringLiteral("order"), orderId, Json{{"number", o.number.toStdString()}}},
                    std::move(details));
}

// The days an exception holds when no day is chosen, as the queue's policy says.
constexpr int kExceptionDays = 7;

// Every check a release makes, the same for a release at once and for the approval of a held one: the
// order still waits in the queue, is not blocked, and what it lacks is answered by a reason.
FinanceApprovalRow releaseChecks(const DemoFrame &d, qint64 id, const std::optional<QString> &exceptionReason)
{
    const FinanceApprovalRow row = releaseQueueRow(d, id);
    if (row.blocked())
        throw demoError(QStringLiteral("ORDER_NOT_AWAITING_RELEASE"),
                        QStringLiteral("Buyurtma bloklangan — avval blokdan chiqaring"), 409);
    if (row.checks.empty())
        return row;
    if (!exceptionReason || exceptionReason->trimmed().isEmpty()) {
        Json checks = Json::array();
        for (const ReleaseCheck &c : row.checks)
            checks.push_back(Json{{"code", c.code.toStdString()}, {"message", c.message.toStdString()}});
        Json details = Json::object();
        details["checks"] = std::move(checks);
        throw demoError(QStringLiteral("RELEASE_BLOCKED"),
                        QStringLiteral("Sexga ruxsat berilmaydi: ") + row.checks.front().message, 409,
                        std::move(details));
    }
    demoPackReason(*exceptionReason, QStringLiteral("exception_reason"));
    DemoFrame::checkTextLength(*exceptionReason, QStringLiteral("exception_reason"));
    return row;
}

// The release itself; an exception keeps the day it holds until, and the trail says it.
void releaseBook(DemoFrame &d, qint64 id, const std::optional<QDate> &until, const QString &how)
{
    d.pack.releasedOrders.insert(id);
    if (until) {
        d.pack.releaseExceptionUntil[id] = *until;
        // An approval's run is recorded by the approvals queue, which names the request that shows it.
        if (!d.closing.replaying)
            namesOrder(d, id, Json{{"exception_until", until->toString(Qt::ISODate).toStdString()}});
    }
    d.pack.event(QStringLiteral("release:%1").arg(id) + how);
}

} // namespace

QCoro::Task<Paged<FinanceApprovalRow>> DemoReceivablesApi::financeApprovals(ListQuery query)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackSeed(d);
    demoPackRequire(d, QStringLiteral("accounting.release.decide"));
    const QString status = query.f(QStringLiteral("status")).value_or(QStringLiteral("pending"));
    const std::vector<FinanceApprovalRow> all = releaseQueueRows(d);
    std::vector<FinanceApprovalRow> rows;
    qint64 pending = 0;
    qint64 blocked = 0;
    for (const FinanceApprovalRow &row : all) {
        (row.blocked() ? blocked : pending) += 1;
        const bool statusFits = status == u"all" || (status == u"blocked" ? row.blocked() : !row.blocked());
        if (statusFits &&
            DemoFrame::match(query.search, {row.order.name, row.customer.name, row.manager}, {row.paid}))
            rows.push_back(row);
    }
    query.page = std::max(query.page, 1);
    const Paged<FinanceApprovalRow> page = d.paginate(rows, query);
    Json counts = Json::object();
    counts["pending"] = pending;
    counts["blocked"] = blocked;
    Json policy = Json::object();
    policy["debt_basis"] = "order_open_debt";
    policy["note"] = orv::tr("demo.fin.policyNote").toStdString();
    policy["can_exception"] = demoPackCan(d, QStringLiteral("accounting.release.exception"));
    policy["exception_days"] = kExceptionDays;
    Json meta = Json::object();
    meta["counts"] = std::move(counts);
    meta["policy"] = std::move(policy);
    co_return demoWithMeta(page, std::move(meta));
}

QCoro::Task<void> DemoReceivablesApi::releaseOrder(qint64 id, std::optional<QString> exceptionReason,
                                                   std::optional<QDate> exceptionUntil, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackRequire(d, QStringLiteral("accounting.release.decide"));
    const Json request = demoRequest(id, exceptionReason, exceptionUntil);
    d.idempotent<bool>(key, request, [&]() {
        demoPackReplay(d, key);
        namesOrder(d, id);
        const FinanceApprovalRow row = releaseChecks(d, id, exceptionReason);
        const bool exception = !row.checks.empty();
        // An exception holds until the day chosen, else for the policy's days from the day it is given.
        const std::optional<QDate> until =
            exception ? std::optional<QDate>(exceptionUntil.value_or(d.today().addDays(kExceptionDays)))
                      : std::nullopt;
        if (exception && !demoPackCan(d, QStringLiteral("accounting.release.exception"))) {
            // Without the right to release by exception the release waits for a second person: the gate
            // holds it and answers with the pending approval; the approval runs the same checks and
            // release, so an order blocked or released meanwhile is refused and the request waits on.
            DemoPackStateGateArgs args;
            args.key = key;
            args.kind = QStringLiteral("order.finance_exception");
            args.reason = exceptionReason->trimmed();
            args.subject = codedText("sys.order", {{QStringLiteral("order"), row.order.name}});
            for (const auto &[code, coded] : releaseObstacles(row))
                args.details << coded;
            args.details << codedText("demo.appr.untilLine", {{QStringLiteral("date"), Fmt::date(*until)}});
            args.entityType = QStringLiteral("order");
            args.entityKey = QString::number(id);
            DemoFrame *frame = &d;
            const std::optional<QString> reason = exceptionReason;
            // Only sent for a second person's decision: recorded as sent, not as released.
            d.auditAs("approval.release.requested");
            return demoPackGated<bool>(d, args, [frame, id, reason, until]() {
                const FinanceApprovalRow now = releaseChecks(*frame, id, reason);
                releaseBook(*frame, id, now.checks.empty() ? std::nullopt : until, QStringLiteral(":exception:approved"));
                return true;
            });
        }
        releaseBook(d, id, until, exception ? QStringLiteral(":exception") : QString());
        return true;
    });
}

QCoro::Task<void> DemoReceivablesApi::blockOrder(qint64 id, WriteKey writeKey, QString reason)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(id, reason);
    d.idempotent<bool>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.release.decide"));
        if (releaseQueueRow(d, id).blocked())
            throw demoError(QStringLiteral("ORDER_NOT_AWAITING_RELEASE"), QStringLiteral("Buyurtma allaqachon bloklangan"),
                           409);
        demoPackReason(reason);
        DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
        d.pack.blockedOrders[id] = reason.trimmed();
        namesOrder(d, id);
        d.pack.event(QStringLiteral("block:%1").arg(id));
        return true;
    });
}

QCoro::Task<void> DemoReceivablesApi::unblockOrder(qint64 id, WriteKey writeKey)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(id);
    d.idempotent<bool>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.release.decide"));
        if (d.pack.blockedOrders.erase(id) == 0)
            throw demoError(QStringLiteral("NOT_FINANCE_BLOCKED"),
                           QStringLiteral("Buyurtma moliyaviy sabab bilan bloklanmagan"), 409);
        namesOrder(d, id);
        d.pack.event(QStringLiteral("unblock:%1").arg(id));
        return true;
    });
}

QCoro::Task<void> DemoReceivablesApi::askManager(qint64 id, WriteKey writeKey, QString text)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    const Json request = demoRequest(id, text);
    d.idempotent<bool>(key, request, [&]() {
        demoPackRequire(d, QStringLiteral("accounting.release.decide"));
        releaseQueueRow(d, id);
        if (text.trimmed().size() < 3)
            throw demoPackInvalid(QStringLiteral("text"), QStringLiteral("Savolni yozing"));
        DemoFrame::checkTextLength(text, QStringLiteral("text"));
        d.pack.managerQuestions[id] += 1;
        namesOrder(d, id);
        d.pack.event(QStringLiteral("question:%1").arg(id));
        return true;
    });
}

} // namespace orv
