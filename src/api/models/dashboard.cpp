/*
 * Decodes the start screen's summary and the separate answer about money that employees still have
 * to hand over. Dashboard::fromJson walks the answer block by block (money, today, customers,
 * suppliers, payroll) and copies each into flat fields, passing lists to the small decoders here
 * or to those of the debts and report types. Most block amounts are optional, so a block that was
 * not sent differs from one full of zeros. The open shifts are kept as blank entries, so only
 * their number carries information.
 */
#include "api/models/dashboard.h"

#include "api/json_rules.h"
#include "api/models/debts.h"
#include "platform/clock.h"

namespace orv {

namespace {

DashAccount accountFromJson(const Json &json)
{
    DashAccount a;
    a.account = AccountRef::fromJson(jr::at(json, "account"));
    // The amounts of an account are plain Money values, unlike the optional block totals in
    // Dashboard.
    a.balance = jr::m(jr::at(json, "balance"));
    a.shiftOpen = jr::b(jr::at(json, "shift_open"));
    a.pendingDiff = jr::m(jr::at(json, "pending_diff"));
    return a;
}

DashHandoverRow handoverFromJson(const Json &json)
{
    DashHandoverRow r;
    r.name = jr::name(jr::at(json, "employee"));
    r.amount = jr::m(jr::at(json, "amount"));
    r.count = jr::i(jr::at(json, "count"));
    r.maxAgeDays = jr::i(jr::at(json, "max_age_days"));
    return r;
}

} // namespace

DashTask DashTask::fromJson(const Json &json)
{
    DashTask t;
    t.kind = jr::s(jr::at(json, "kind"));
    t.count = jr::i(jr::at(json, "count"));
    t.title = jr::s(jr::at(json, "title"));
    t.amount = jr::mn(jr::at(json, "amount"));
    const Json &link = jr::at(json, "link");
    t.screen = jr::s(jr::at(link, "screen"));
    // Filter values are all kept as text, whatever their JSON type: {"days": 7} gives "7" under
    // "days". A filter that is no object leaves the map empty.
    const Json &filter = jr::at(link, "filter");
    if (filter.is_object())
        for (auto it = filter.begin(); it != filter.end(); ++it)
            t.filter.insert(QString::fromStdString(it.key()), jr::textForm(it.value()));
    return t;
}

Dashboard Dashboard::fromJson(const Json &json)
{
    Dashboard d;
    const auto date = jr::dt(jr::at(json, "date"));
    // The date is never left unset: without a readable one the app's clock supplies the current
    // time. asOf has no such substitute and stays empty.
    d.date = date ? *date : Clock::current().now();
    d.asOf = jr::dt(jr::at(json, "as_of"));
    d.series = jr::listOf(jr::at(json, "series"), &ReportDay::fromJson);
    d.legacy = jr::b(jr::at(json, "legacy"));

    // A block that is missing or no object leaves every field taken from it empty.
    const Json &money = jr::at(json, "money");
    d.cash = jr::mn(jr::at(money, "cash"));
    d.bank = jr::mn(jr::at(money, "bank"));
    d.total = jr::mn(jr::at(money, "total"));
    d.accounts = jr::listOf(jr::at(money, "accounts"), &accountFromJson);

    // The "net" read below keeps no value, and neither does "due_today" under customers. Both
    // calls still run, so an error raised for a bad amount there still reaches the caller.
    const Json &today = jr::at(json, "today");
    d.todayIn = jr::mn(jr::at(today, "in"));
    d.todayOut = jr::mn(jr::at(today, "out"));
    (void)jr::mn(jr::at(today, "net"));

    const Json &customers = jr::at(json, "customers");
    d.customersDebt = jr::mn(jr::at(customers, "debt"));
    d.customersOverdue = jr::mn(jr::at(customers, "overdue"));
    d.overdueCount = jr::i(jr::at(customers, "overdue_count"));
    (void)jr::mn(jr::at(customers, "due_today"));
    // Buckets are parsed only from an object; otherwise agingBuckets keeps the value a new
    // Dashboard starts with.
    const Json &buckets = jr::at(customers, "aging_buckets");
    if (buckets.is_object())
        d.agingBuckets = Aging::parse(buckets);

    const Json &suppliers = jr::at(json, "suppliers");
    d.suppliersDebt = jr::mn(jr::at(suppliers, "debt"));
    d.suppliersOverdue = jr::mn(jr::at(suppliers, "overdue"));
    d.suppliersDueToday = jr::mn(jr::at(suppliers, "due_today"));

    const Json &payroll = jr::at(json, "payroll");
    // The month alone needs this guard: without a payroll object parseMonth is not called and
    // payrollMonth keeps its initial value. The reads below accept a missing block.
    if (payroll.is_object())
        d.payrollMonth = jr::parseMonth(jr::at(payroll, "month")).month;
    d.payrollRemaining = jr::mn(jr::at(payroll, "remaining"));
    d.payDay = jr::dt(jr::at(payroll, "pay_day"));
    d.payDeadline = jr::dt(jr::at(payroll, "pay_deadline"));
    d.payrollDueState = parse<DueState>(jr::at(payroll, "due_state"));

    // Each shift's cashbox, opening time and person hold nothing that can fail; none is kept.
    d.openShifts = jr::listOf(jr::at(json, "open_shifts"), [](const Json &) { return DashShift{}; });
    d.tasks = jr::listOf(jr::at(json, "tasks"), &DashTask::fromJson);
    return d;
}

DashHandovers DashHandovers::fromJson(const Json &json)
{
    DashHandovers h;
    // Both totals are the server's own figures. They are not summed from the employee rows or
    // checked against them, so a shortened list does not change them.
    h.totalPending = jr::m(jr::at(json, "total_pending"));
    h.countPending = jr::i(jr::at(json, "count_pending"));
    h.byEmployee = jr::listOf(jr::at(json, "by_employee"), &handoverFromJson);
    return h;
}

} // namespace orv
