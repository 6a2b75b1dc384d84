// The approvals queue of the demo server: the list with its scopes, one request, the counters the
// shell polls, the decision under the four-eyes rule and the requester's cancellation; and the
// dashboard's cash-handover summary, which nothing in the demo changes.

#include "api/demo/demo_approvals.h"
#include "api/demo/demo_close_api.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_texts.h"
#include "api/json_rules.h"
#include "api/models/approvals.h"
#include "api/models/cash_handovers.h"
#include "api/models/dashboard.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"

#include <algorithm>
#include <functional>
#include <map>

namespace orv {

namespace {

Approval approvalsQueueModel(const DemoFrame &d, const DemoApproval &a)
{
    return Approval::fromJson(demoApprovalJson(d, a, d.me().id));
}

// The write a decided request ran, recorded under that write's own action and by the one who
// decided (the storno an approval makes is a storno, done by its approver), naming what it wrote.
void approvalsQueueRecordRun(DemoFrame &d, const DemoApproval &a, const Json &produced)
{
    static const std::map<QString, const char *> actions{
        {QStringLiteral("money.create"), "money.create"},
        {QStringLiteral("money.owner"), "money.owner"},
        {QStringLiteral("money.storno"), "money.storno"},
        {QStringLiteral("money.refund"), "money.refund"},
        {QStringLiteral("bank.line.post"), "bank.line.post"},
        {QStringLiteral("payroll.advance"), "payroll.advance.give"},
        {QStringLiteral("payroll.pay_batch"), "payroll.pay_batch"},
        {QStringLiteral("period.unlock"), "period.month.unlock"},
        {QStringLiteral("order.finance_exception"), "approval.release"},
        {QStringLiteral("debt.installments"), "money.installments.save"},
    };
    const auto action = actions.find(a.op.isEmpty() ? a.kind : a.op);
    if (action == actions.end())
        return;
    DemoAuditObject object;
    Json details = Json::object();
    const Json ids = produced.is_object() ? produced.value("payment_ids", Json::array()) : Json::array();
    if (ids.is_array() && !ids.empty() && ids.front().is_number_integer()) {
        if (const MoneyRecord *r = d.record(ids.front().get<qint64>()))
            object = demoAuditObject(*r);
    } else if (a.entityType == std::optional<QString>(QStringLiteral("order")) && a.entityKey) {
        for (const FakeOrder &o : d.ledger.orders)
            if (o.id == a.entityKey->toLongLong())
                object = DemoAuditObject{QStringLiteral("order"), o.id, Json{{"number", o.number.toStdString()}}};
        const auto until = d.pack.releaseExceptionUntil.find(a.entityKey->toLongLong());
        if (until != d.pack.releaseExceptionUntil.end())
            details["exception_until"] = until->second.toString(Qt::ISODate).toStdString();
    } else if (produced.is_object() && produced.contains("locked_until")) {
        object = DemoAuditObject{QStringLiteral("period"), std::nullopt, Json::object()};
        details["locked_until"] = produced["locked_until"];
        if (produced.contains("reopened_months"))
            details["reopened_months"] = produced["reopened_months"];
    }
    // The request by what it asked, as the approvals screen names it, not by its number alone.
    details["approval"] = a.subject.toStdString();
    // Done by its approver, asked for by its requester: the trail names both.
    if (const AccountingUser *requester = d.user(a.requestedBy))
        details["requested_by"] = requester->name.toStdString();
    d.recordNow(QString::fromLatin1(action->second), object, std::move(details));
}

// The entries an approved write booked say in their history who approved them, after who made them:
// every entry it booked (a transfer storno's reversal of each leg, a statement line's payment and its
// fee), not only the one its result names: those posted from the journal's end before it ran.
void approvalsQueueMarkApproved(DemoFrame &d, std::size_t first)
{
    for (const qint64 entry : d.postedFrom(first)) {
        AuditEvent event;
        event.at = d.now();
        event.action = codedText("demo.audit.approved");
        event.actor = d.me().name;
        d.addEntryEvent(entry, std::move(event));
    }
}

Json approvalsQueueSummary(const DemoFrame &d)
{
    const qint64 me = d.me().id;
    const bool canDecide = demoCanDecide(d);
    qint64 toMe = 0;
    qint64 mine = 0;
    for (const DemoApproval &a : d.closing.approvals) {
        if (a.status != u"pending" || !d.reaches(a))
            continue;
        // Another's request the user reaches is one they decide.
        if (a.requestedBy == me)
            ++mine;
        else
            ++toMe;
    }
    Json j = Json::object();
    j["pending_to_me"] = toMe;
    j["mine_pending"] = mine;
    j["can_decide"] = canDecide;
    return j;
}

QString approvalsQueueFilter(const ListQuery &query, const char *key)
{
    const QString *value = query.filters.find(QString::fromLatin1(key));
    return value ? *value : QString();
}

bool approvalsQueueHas(const std::vector<QString> &set, const QString &value)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

ApiError approvalNotPending(const QString &status)
{
    Json details = Json::object();
    details["status"] = status.toStdString();
    return demoError(QStringLiteral("APPROVAL_NOT_PENDING"),
                    QStringLiteral("Soʻrov allaqachon koʻrib chiqilgan (") + status + u')', 409,
                    std::move(details));
}

} // namespace

QCoro::Task<Paged<Approval>> DemoCloseApi::approvals(ListQuery query)
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("approvals"));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    demoExpireApprovals(d);
    const qint64 me = d.me().id;
    const bool canDecide = demoCanDecide(d);

    // The frame hands over the requests the user reaches (their own, or every one for who decides);
    // who decides then picks among them by the scope: those waiting for their decision, or their own.
    QString scope = canDecide ? approvalsQueueFilter(query, "scope") : QStringLiteral("mine");
    if (scope.isEmpty())
        scope = QStringLiteral("to_me");
    const std::vector<QString> statuses = DemoFrame::csv(approvalsQueueFilter(query, "status"));
    const std::vector<QString> kinds = DemoFrame::csv(approvalsQueueFilter(query, "kind"));

    std::vector<const DemoApproval *> kept;
    for (const DemoApproval &a : d.closing.approvals) {
        if (!d.reaches(a))
            continue;
        if (canDecide && scope == u"to_me" && (a.status != u"pending" || a.requestedBy == me))
            continue;
        if (canDecide && scope == u"mine" && a.requestedBy != me)
            continue;
        if (!statuses.empty() && scope != u"to_me" && !approvalsQueueHas(statuses, a.status))
            continue;
        if (!kinds.empty() && !approvalsQueueHas(kinds, a.kind))
            continue;
        const AccountingUser *requester = d.user(a.requestedBy);
        if (!DemoFrame::match(query.search, {a.subject, a.reason, requester ? requester->name : QString()}))
            continue;
        kept.push_back(&a);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const DemoApproval *x, const DemoApproval *y) {
        const bool px = x->status == u"pending";
        const bool py = y->status == u"pending";
        if (px != py)
            return px;
        return x->id > y->id;
    });

    // Only the page's rows are modelled, so the frame's window is used without paginate().
    const qint64 n = qint64(kept.size());
    const DemoFrame::PageWindow window = DemoFrame::pageWindow(query, n);

    Paged<Approval> page;
    for (qint64 i = window.start; i < window.end; ++i)
        page.rows.push_back(approvalsQueueModel(d, *kept[std::size_t(i)]));
    page.page = query.page;
    page.perPage = window.perPage;
    page.total = n;
    Json kindLabels = Json::object();
    for (const auto &[kind, label] : demoApprovalKinds())
        kindLabels[kind.toStdString()] = label.toStdString();
    page.meta = Json::object();
    page.meta["summary"] = approvalsQueueSummary(d);
    page.meta["kinds"] = std::move(kindLabels);
    page.meta["can_decide"] = canDecide;
    co_return page;
}

QCoro::Task<Approval> DemoCloseApi::approval(qint64 id)
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("approval:") + QString::number(id));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    demoExpireApprovals(d);
    co_return approvalsQueueModel(d, demoFindApproval(d, id));
}

QCoro::Task<ApprovalsSummary> DemoCloseApi::approvalsSummary()
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("approvals.summary"));
    DemoFrame &d = demo();
    demoCloseSeed(d);
    demoExpireApprovals(d);
    co_return ApprovalsSummary::fromJson(approvalsQueueSummary(d));
}

QCoro::Task<ApprovalDecision> DemoCloseApi::decideApproval(qint64 id, bool approve, WriteKey writeKey,
                                                           std::optional<QString> comment)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("decide:") + QString::number(id));
    DemoFrame &d = demo();
    const Json request = demoRequest(id, approve, comment);
    co_return d.idempotent<ApprovalDecision>(idempotencyKey, request, [&d, id, approve, &comment] {
        demoCloseSeed(d);
        demoExpireApprovals(d);
        std::optional<QString> note;
        if (comment)
            note = comment->trimmed();
        if (!approve && (!note || note->size() < 3))
            throw demoError(QStringLiteral("REASON_REQUIRED"), QStringLiteral("Rad etish sababini yozing"), 422,
                           Json(),
                           FieldErrors{{QStringLiteral("comment"), {QStringLiteral("Rad etish sababini yozing")}}});
        DemoApproval &a = demoFindApproval(d, id);
        if (a.status != u"pending")
            throw approvalNotPending(a.status);
        if (a.requestedBy == d.me().id)
            throw demoError(QStringLiteral("SELF_APPROVAL_FORBIDDEN"),
                           QStringLiteral("Oʻz soʻrovingizni oʻzingiz tasdiqlay olmaysiz"), 403);

        std::optional<Json> result;
        if (approve) {
            Json produced = Json::object();
            if (a.command) {
                // A copy: the command may add requests and so move the one it belongs to.
                const std::function<Json()> run = a.command;
                // The held write runs as the one who asked for it, as it would have run at once: their
                // checks, their reach, their name on what it books; the approver is named beside it.
                const qint64 approver = d.currentUserId;
                d.currentUserId = a.requestedBy;
                d.closing.replaying = true;
                d.closing.approver = approver;
                const auto back = [&d, approver] {
                    d.currentUserId = approver;
                    d.closing.replaying = false;
                    d.closing.approver.reset();
                };
                const std::size_t first = d.journalEnd();
                try {
                    produced = run();
                } catch (...) {
                    back();
                    throw;
                }
                back();
                // The request itself may have moved while its write ran: found again by its id.
                approvalsQueueMarkApproved(d, first);
                approvalsQueueRecordRun(d, *d.closing.approval(id), produced);
            }
            result = produced.is_object() ? produced : Json::object();
        }
        DemoApproval &decided = *d.closing.approval(id);
        const QDateTime now = d.now();
        decided.status = approve ? QStringLiteral("approved") : QStringLiteral("rejected");
        decided.decidedBy = d.me().id;
        decided.decidedAt = now;
        decided.decisionComment = note;
        if (approve) {
            decided.consumedAt = now;
            decided.result = result;
            // Runs once: a held write is never run a second time.
            decided.command = nullptr;
        }
        // The trail names the request decided, as the approvals screen does, and the decision.
        d.names(demoAuditObject(approvalsQueueModel(d, decided)),
                Json{{"decision", approve ? "approved" : "rejected"}});
        ApprovalDecision decision;
        decision.result = result;
        return decision;
    });
}

QCoro::Task<Approval> DemoCloseApi::cancelApproval(qint64 id, WriteKey writeKey)
{
    const QString idempotencyKey = wireText(writeKey);
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("cancel:") + QString::number(id));
    DemoFrame &d = demo();
    const Json request = demoRequest(id);
    co_return d.idempotent<Approval>(idempotencyKey, request, [&d, id] {
        DemoApproval &a = demoFindApproval(d, id);
        if (a.requestedBy != d.me().id)
            throw demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Faqat soʻrovchi bekor qila oladi"), 403);
        if (a.status != u"pending")
            throw approvalNotPending(a.status);
        a.status = QStringLiteral("cancelled");
        a.decidedBy = d.me().id;
        a.decidedAt = d.now();
        a.decisionComment.reset();
        return approvalsQueueModel(d, a);
    });
}

QCoro::Task<DashHandovers> DemoCloseApi::dashboardHandovers()
{
    const DemoVisit visit = co_await demoCloseCall(demo(), QStringLiteral("handovers.summary"));
    DemoFrame &d = demo();
    // The same records the handovers page lists: what is pending there is pending here.
    demoPackSeed(d);
    struct Holder
    {
        Json employee;
        Money amount;
        qint64 count = 0;
        qint64 maxAge = 0;
    };
    std::vector<Holder> holders;
    Money total;
    qint64 count = 0;
    for (const CashHandover *each : d.reach(d.pack.handovers)) {
        const CashHandover &h = *each;
        if (!h.pending())
            continue;
        total += h.amount;
        ++count;
        const qint64 holderId = h.holder ? h.holder->id : 0;
        auto it = std::find_if(holders.begin(), holders.end(), [holderId](const Holder &x) {
            return jr::i(jr::at(x.employee, "id")) == holderId;
        });
        if (it == holders.end()) {
            Holder fresh;
            fresh.employee = Json{{"id", holderId}, {"name", (h.holder ? h.holder->name : QString()).toStdString()}};
            holders.push_back(std::move(fresh));
            it = holders.end() - 1;
        }
        it->amount += h.amount;
        ++it->count;
        it->maxAge = std::max(it->maxAge, demoHandoverAgeDays(d, h));
    }
    std::stable_sort(holders.begin(), holders.end(),
                     [](const Holder &a, const Holder &b) { return a.amount > b.amount; });
    Json byEmployee = Json::array();
    for (const Holder &x : holders)
        byEmployee.push_back(Json{{"employee", x.employee},
                                  {"amount", x.amount.toDecimalString().toStdString()},
                                  {"count", x.count},
                                  {"max_age_days", x.maxAge}});
    Json j = Json::object();
    j["policy"] = d.pack.handoverDebtPolicy.toStdString();
    j["total_pending"] = total.toDecimalString().toStdString();
    j["count_pending"] = count;
    j["by_employee"] = std::move(byEmployee);
    co_return DashHandovers::fromJson(j);
}

} // namespace orv
