// The demo's installment plans: an order's remaining debt split into dated parts, saved as
// versions. The first version is saved at once; every re-scheduling passes the approval gate. The
// money paid on the order since the active version was saved fills its parts in order.

#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_receivables_api.h"
#include "api/demo/demo_receivables_rules.h"
#include "api/demo/demo_texts.h"
#include "api/models/installments.h"
#include "api/write_key_wire.h"
#include "l10n/coded_text.h"
#include "money/format.h"

#include <algorithm>

namespace orv {

namespace {

// A schedule's request: its order, each due date with its amount, and the reason.
Json installmentsRequest(qint64 orderId, const std::vector<InstallmentDue> &items, const QString &reason)
{
    // The rows keep the order they were given in, so the same parts in another order make a
    // different request.
    Json dues = Json::array();
    for (const InstallmentDue &due : items)
        dues.push_back(demoRequest(due.dueDate, due.amount));
    return demoRequest(orderId, dues, reason);
}

// The refusal text in installmentChecks spells this limit out, so the two have to change together.
constexpr std::size_t kMaxInstallmentRows = 36;

// Returns the ledger's own order, not a copy, so a change made through the reference is a change
// of the books.
FakeOrder &installmentOrder(DemoFrame &d, qint64 id)
{
    for (FakeOrder &o : d.ledger.orders)
        if (o.id == id)
            return o;
    throw demoError(QStringLiteral("NOT_FOUND"), QStringLiteral("Buyurtma topilmadi"), 404);
}

Money installmentItemsSum(const std::vector<InstallmentItem> &items)
{
    Money sum;
    for (const InstallmentItem &i : items)
        sum += i.amount;
    return sum;
}

// Works the plan out at each reading: no part's paid sum or status is stored, both follow from the
// order's paid sum and the baseline kept at saving. Without versions the answer holds the debt
// alone.
InstallmentPlan installmentPlan(const DemoFrame &d, const FakeOrder &order)
{
    InstallmentPlan plan;
    const Money debt = order.total - order.paid;
    plan.debt = debt;
    // Looked up with find, as a reading must not create an empty entry for an order that has no
    // plan.
    const auto found = d.pack.installments.find(order.id);
    if (found == d.pack.installments.end())
        return plan;
    const QDate today = demoPackToday(d);
    for (const InstallmentVersion &v : found->second) {
        InstallmentVersion summary;
        summary.id = v.id;
        summary.version = v.version;
        summary.itemsCount = v.items.empty() ? v.itemsCount : qint64(v.items.size());
        summary.reason = v.reason;
        summary.createdBy = v.createdBy;
        summary.createdAt = v.createdAt;
        summary.supersededAt = v.supersededAt;
        summary.status = v.status;
        summary.serverTotal = v.serverTotal ? v.serverTotal : std::optional<Money>(installmentItemsSum(v.items));
        plan.versions.push_back(summary);
        if (v.status != u"active")
            continue;

        const auto baseline = d.pack.planBaselines.find(order.id);
        // Only money paid after the version was saved fills its parts: with 400 paid at saving and
        // 700 paid now, 300 is available.
        Money available = order.paid - (baseline == d.pack.planBaselines.end() ? Money() : baseline->second);
        InstallmentVersion full = summary;
        full.itemsCount = 0;
        full.items.clear();
        Money remaining;
        // Fills the parts in turn. With 300 available and parts of 200, 200 and 200, the first
        // gets 200, the second 100 and the third nothing. If payments were undone below the
        // baseline, the available sum is negative and each part stays unpaid.
        for (InstallmentItem item : v.items) {
            if (available >= item.amount)
                item.paid = item.amount;
            else if (available.isPositive())
                item.paid = available;
            else
                item.paid = Money();
            available -= item.paid;
            // The order of the tests matters: a part paid in full is never overdue, and one paid
            // in part is overdue once its day has passed, not partial. A part due today is not
            // overdue yet.
            if (item.paid == item.amount)
                item.status = QStringLiteral("paid");
            else if (item.dueDate.date() < today)
                item.status = QStringLiteral("overdue");
            else if (item.paid.isPositive())
                item.status = QStringLiteral("partial");
            else
                item.status = QStringLiteral("pending");
            item.remaining = item.amount - item.paid;
            item.settlements.clear();
            remaining += *item.remaining;
            full.items.push_back(item);
        }
        // What the schedule no longer covers. If a plan for 600 was saved and the order's total
        // then grew by 50, the debt is 650, the parts still ask 600 and the gap is 50.
        full.scheduleGap = debt - remaining;
        plan.active = full;
    }
    // The latest version comes first in the answer, while the stored list stays in the order of
    // saving.
    std::stable_sort(plan.versions.begin(), plan.versions.end(),
                     [](const InstallmentVersion &a, const InstallmentVersion &b) { return a.version > b.version; });
    return plan;
}

// Saves without checking anything, so installmentChecks has to run first. It closes the active
// version, takes a new baseline, appends the new version and moves the order's due date to the
// first part.
InstallmentPlan applyInstallments(DemoFrame &d, qint64 orderId, const std::vector<InstallmentDue> &rows,
                                  const QString &reason)
{
    const FakeOrder &order = installmentOrder(d, orderId);
    std::vector<InstallmentVersion> &versions = d.pack.installments[orderId];
    Money total;
    for (const InstallmentDue &r : rows)
        total += r.amount;
    const QDateTime now = d.now();
    // Keeps one active version at most. The superseded one stays in the list with its total fixed,
    // so the history can show it.
    for (InstallmentVersion &v : versions)
        if (v.status == u"active") {
            v.status = QStringLiteral("superseded");
            v.supersededAt = now;
            if (!v.serverTotal)
                v.serverTotal = installmentItemsSum(v.items);
        }
    // Money already paid is outside the new plan. With 400 of 1000 paid the plan covers 600 and
    // the baseline is 400, so its parts start unpaid.
    d.pack.planBaselines[orderId] = order.paid;
    std::vector<InstallmentDue> sorted = rows;
    // Parts are numbered by due date, whatever order the rows came in; rows of the same day keep
    // their given order. The first row after sorting also gives the order's due date below.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const InstallmentDue &a, const InstallmentDue &b) { return a.dueDate < b.dueDate; });
    InstallmentVersion v;
    v.id = d.pack.nextId();
    // Counting the stored versions works as numbering because superseded ones are kept: after two
    // versions the next is 3.
    v.version = qint64(versions.size()) + 1;
    qint64 seq = 0;
    for (const InstallmentDue &r : sorted) {
        InstallmentItem item;
        item.seq = ++seq;
        item.dueDate = DemoFrame::midnight(r.dueDate);
        item.amount = r.amount;
        v.items.push_back(item);
    }
    v.reason = reason.trimmed();
    v.createdBy = d.me().name;
    v.createdAt = now;
    v.status = QStringLiteral("active");
    v.serverTotal = total;
    versions.push_back(v);
    // The order is due when its plan's first instalment is: every debt screen reads the order's date.
    for (FakeOrder &o : d.ledger.orders)
        if (o.id == orderId && !sorted.empty() && o.due != sorted.front().dueDate) {
            // Reached only when the first part's date differs from the order's, so saving the same
            // date again adds no due change. An order that had no date leaves the old date of the
            // change empty.
            DueChange change;
            if (o.due)
                change.oldDate = DemoFrame::midnight(*o.due);
            change.newDate = DemoFrame::midnight(sorted.front().dueDate);
            change.reason = v.reason;
            change.changedBy = v.createdBy;
            o.dueChanges.push_back(std::move(change));
            o.due = sorted.front().dueDate;
            o.dueSource = QStringLiteral("manual");
        }
    d.pack.event(QStringLiteral("inst.save:%1:v%2").arg(orderId).arg(versions.size()));
    return installmentPlan(d, order);
}

// Every check a plan makes before it is saved, at once or when its approval runs it; the plan's sum.
Money installmentChecks(DemoFrame &d, qint64 orderId, const std::vector<InstallmentDue> &items, const QString &reason)
{
    // The first check that fails decides the answer: the reason, the debt, the number of rows, the
    // amounts, the dates and last the sum.
    const FakeOrder &order = installmentOrder(d, orderId);
    demoPackReason(reason);
    DemoFrame::checkTextLength(reason, QStringLiteral("reason"));
    const Money debt = order.total - order.paid;
    if (!debt.isPositive())
        throw demoError(QStringLiteral("NO_DEBT"), QStringLiteral("Buyurtmada qarz yoʻq"), 409);
    if (items.empty() || items.size() > kMaxInstallmentRows)
        throw demoPackInvalid(QStringLiteral("items"), QStringLiteral("Jadvalda 1…36 ta qator boʻlsin"));
    // The sum alone would not catch a negative row: 700 and -100 add up to a debt of 600.
    for (const InstallmentDue &r : items)
        if (!r.amount.isPositive())
            throw demoPackInvalid(QStringLiteral("items"), QStringLiteral("Har qator summasi musbat boʻlsin"),
                                 QStringLiteral("INVALID_AMOUNT"));
    for (const InstallmentDue &r : items)
        if (!demoDayInRange(r.dueDate))
            throw demoPackInvalid(QStringLiteral("items"), QStringLiteral("Har qator sanasini tanlang"));
    Money sum;
    for (const InstallmentDue &r : items)
        sum += r.amount;
    // The parts must cover the debt exactly: against a debt of 600, rows of 200, 200 and 199 are
    // refused, with 600 and 599 in the details.
    if (sum != debt) {
        Json details = Json::object();
        details["expected"] = debt.toDecimalString().toStdString();
        details["got"] = sum.toDecimalString().toStdString();
        throw demoError(QStringLiteral("INSTALLMENTS_SUM_MISMATCH"),
                       QStringLiteral("Jadval yigʻindisi (") + Fmt::som(sum) + QStringLiteral(") qolgan qarzga (") +
                           Fmt::som(debt) + QStringLiteral(") teng boʻlishi kerak"),
                       422, std::move(details),
                       FieldErrors{{QStringLiteral("items"), QStringList{QStringLiteral("Yigʻindi qarzga teng emas")}}});
    }
    return sum;
}

} // namespace

QCoro::Task<InstallmentPlan> DemoReceivablesApi::installments(qint64 orderId)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackRequire(d, QStringLiteral("accounting.receivables.view"));
    co_return installmentPlan(d, installmentOrder(d, orderId));
}

// The same checks run for a first plan and for a new schedule, but only the first is applied at
// once. When versions exist, the change is handed to demoPackGated together with the action that
// saves it.
QCoro::Task<InstallmentPlan> DemoReceivablesApi::saveInstallments(qint64 orderId, WriteKey writeKey,
                                                                  std::vector<InstallmentDue> items,
                                                                  QString reason)
{
    const QString key = wireText(writeKey);
    DemoFrame &d = demo();
    const DemoVisit visit = co_await d.wait();
    demoPackRequire(d, QStringLiteral("accounting.receivables.manage"));
    co_return d.idempotent<InstallmentPlan>(key, installmentsRequest(orderId, items, reason), [&]() {
        demoPackReplay(d, key);
        const Money sum = installmentChecks(d, orderId, items, reason);
        const FakeOrder &order = installmentOrder(d, orderId);
        // For an order without a plan this lookup creates an empty list, which installmentPlan
        // reads as no plan.
        const std::vector<InstallmentVersion> &stored = d.pack.installments[orderId];
        // The plan is known by its order's number and its version, as the order's page shows it.
        d.names(DemoAuditObject{
            QStringLiteral("installment_plan"), orderId,
            Json{{"order", order.number.toStdString()}, {"version", qint64(stored.size()) + 1}}});
        if (stored.empty())
            return applyInstallments(d, orderId, items, reason);

        DemoPackStateGateArgs args;
        args.key = key;
        args.kind = QStringLiteral("debt.installments");
        args.amount = sum;
        args.reason = reason.trimmed();
        args.subject = codedText("sys.instSubject", {{QStringLiteral("order"), order.number},
                                                     {QStringLiteral("v"), qint64(stored.size() + 1)}});
        // The details list the rows in the order they were given; sorting by date happens only
        // when the plan is applied.
        for (const InstallmentDue &r : items)
            args.details.append(codedText("sys.withNote", {{QStringLiteral("text"), Fmt::date(r.dueDate)},
                                                           {QStringLiteral("note"), somCoded(r.amount)}}));
        args.entityType = QStringLiteral("order");
        args.entityKey = QString::number(orderId);
        // The action may run after this call has ended, so it holds a pointer to the frame and its
        // own copies of the order id, the rows and the reason, not references to this call's
        // variables.
        DemoFrame *frame = &d;
        return demoPackGated<InstallmentPlan>(
            d, args, [frame, orderId, items, reason]() {
                // Approved later, the plan makes its checks again: the order's debt may have moved meanwhile.
                installmentChecks(*frame, orderId, items, reason);
                return applyInstallments(*frame, orderId, items, reason);
            });
    });
}

} // namespace orv
