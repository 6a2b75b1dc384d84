/*
 * Narrows the demo's answers by overriding operations of FakeOrvApi: an override awaits the base
 * operation and then blanks the added members, while the three shift operations throw a 404
 * instead. PartsOnlyWire is a scoped switch over one counter for the whole program, and makeDemo()
 * reads that counter at the moment it builds a demo. The switch must therefore stand before a rig
 * creates its demo; raising it later changes nothing for a demo that already exists.
 */
#pragma once

// The demo answering as a server built from the documented wire alone: every operation of our own
// (api/wire_additions.h) answers 404 as such a server does, every member we added is left out of every
// answer, and the books keep no cash shift (a server without the shift operations has none). What a
// screen then shows is what the client shows a real server of the documented wire. Only for the
// programs that link the demo (it derives from FakeOrvApi).

#include "api/api_error.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "api/models/accounts.h"
#include "api/models/bank_lines.h"
#include "api/models/cash_reports.h"
#include "api/models/expense_analysis.h"
#include "api/models/dashboard.h"
#include "api/models/finance_release.h"
#include "api/models/money_record.h"
#include "api/models/payroll.h"
#include "api/models/security_records.h"
#include "api/paged.h"
#include "api/wire_additions.h"

#include <initializer_list>
#include <memory>

namespace orv::test {

// What the run does with each declared addition: one row per entry of wire_additions.h (the tree
// test holds the two lists together).
struct PartsOnlyRow
{
    // A record type, an operation, or a path inside an operation's answer, such as
    // payrollMonth.meta.totals.
    const char *where;
    // Empty when the whole operation is the addition, as for cashShifts.
    const char *member;
    // Wording for the reader; the overrides do not consult it.
    const char *how;
};

// The table describes the stripping but does not drive it. A new row needs a matching change in an
// override of PartsOnlyDemo, and a member that occurs in several answers has one row for each of
// them, as pending_diff has for the cashbox, the dashboard and the daily report.
inline constexpr PartsOnlyRow kPartsOnlyRows[] = {
    {"PayrollRow", "deductions", "left out of every row of the month"},
    {"PayBatchItem", "amount", "left out of every item (no payment member either)"},
    {"payrollMonth.meta.totals", "deductions", "left out of the grand totals"},
    {"payrollMonth.meta.totals", "net", "left out of the grand totals"},
    {"payrollMonth.meta.page_totals", "deductions", "left out of the page's totals"},
    {"payrollMonth.meta.page_totals", "net", "left out of the page's totals"},
    {"ManagementReport", "by_customer_total", "left out"},
    {"managementReport.data.totals", "debt_start", "left out"},
    {"Cashbox", "pending_diff", "left out of every cashbox"},
    {"DashAccount", "pending_diff", "left out of every account of the dashboard"},
    {"ReportAccount", "pending_diff", "left out of every account of the daily report"},
    {"MoneyRecord", "storno_blocked", "left out of every entry's detail"},
    {"CashbookRow", "storno_blocked", "left out of every row of the cash book"},
    {"MoneyRecord", "void_blocked", "left out of every entry's detail"},
    {"CashbookRow", "void_blocked", "left out of every row of the cash book"},
    {"YearCategory", "operation_type", "left out of every row of the year's categories"},
    {"bankLines.meta.totals", "unmatched_in", "left out of the grand totals"},
    {"bankLines.meta.totals", "unmatched_out", "left out of the grand totals"},
    {"bankLines.meta.page_totals", "unmatched_in", "left out of the page's totals"},
    {"bankLines.meta.page_totals", "unmatched_out", "left out of the page's totals"},
    {"registerDevice", "platform", "stored as sent, as the documented server stores any name"},
    {"AuditLogRow.details", "object", "left out of every row's details"},
    {"AuditLogRow.details", "number", "left out of every row's details"},
    {"cashShifts", "", "404"},
    {"openShift", "", "404"},
    {"closeShift", "", "404"},
};

class PartsOnlyDemo final : public FakeOrvApi
{
public:
    // The options are changed before the base constructor receives them, so the base is never
    // built with shifts switched on.
    explicit PartsOnlyDemo(DemoOptions options)
        : FakeOrvApi(withoutShifts(std::move(options)))
    {
    }

    QCoro::Task<Paged<Shift>> cashShifts(qint64, ListQuery) override
    {
        // The co_return after the throw is never reached, but it makes this function a coroutine.
        // The error is therefore stored in the task and raised where the caller awaits it, as a
        // failed request would be; in a plain function it would escape from the call itself.
        throw notHere();
        co_return Paged<Shift>();
    }
    QCoro::Task<Shift> openShift(qint64, Money, WriteKey) override
    {
        throw notHere();
        co_return Shift();
    }
    QCoro::Task<Shift> closeShift(qint64, Money, std::optional<QString>, WriteKey) override
    {
        throw notHere();
        co_return Shift();
    }

    QCoro::Task<std::vector<Account>> cashboxes() override
    {
        // The qualified name calls the demo's own version; an unqualified call would come back to
        // this override and recurse without end.
        auto asking = FakeOrvApi::cashboxes();
        std::vector<Account> boxes = co_await std::move(asking);
        for (Account &a : boxes)
            a.pendingDiff = Money();
        co_return boxes;
    }
    QCoro::Task<Dashboard> dashboard(std::optional<QDate> date) override
    {
        auto asking = FakeOrvApi::dashboard(std::move(date));
        Dashboard board = co_await std::move(asking);
        for (DashAccount &a : board.accounts)
            a.pendingDiff = Money();
        co_return board;
    }
    QCoro::Task<DailyReport> dailyReport(QDate date) override
    {
        auto asking = FakeOrvApi::dailyReport(date);
        DailyReport report = co_await std::move(asking);
        for (ReportAccount &a : report.accounts)
            a.pendingDiff = Money();
        co_return report;
    }
    QCoro::Task<MoneyRecord> moneyDetail(qint64 id) override
    {
        auto asking = FakeOrvApi::moneyDetail(id);
        MoneyRecord record = co_await std::move(asking);
        // The two reasons come both in an entry's detail and in the cash book's rows, so
        // cashbook() has to clear them as well; otherwise a screen could learn from the list what
        // the detail leaves out.
        record.stornoBlocked.reset();
        record.voidBlocked.reset();
        co_return record;
    }
    QCoro::Task<Paged<CashbookRow>> cashbook(AccountRef account, ListQuery query) override
    {
        auto asking = FakeOrvApi::cashbook(std::move(account), std::move(query));
        Paged<CashbookRow> page = co_await std::move(asking);
        for (CashbookRow &row : page.rows) {
            // A cash book row wraps a whole money record, so the members are cleared on the nested
            // record.
            row.record.stornoBlocked.reset();
            row.record.voidBlocked.reset();
        }
        co_return page;
    }
    QCoro::Task<YearlyReport> yearlyReport(int year) override
    {
        auto asking = FakeOrvApi::yearlyReport(year);
        YearlyReport report = co_await std::move(asking);
        for (YearCategory &c : report.categories)
            c.operationType.reset();
        co_return report;
    }
    QCoro::Task<Paged<PayrollRow>> payrollMonth(int year, int month, ListQuery query) override
    {
        auto asking = FakeOrvApi::payrollMonth(year, month, std::move(query));
        Paged<PayrollRow> page = co_await std::move(asking);
        for (PayrollRow &r : page.rows)
            r.deductions.reset();
        // Rows and totals are separate: the loop clears the typed rows, and strip() removes the
        // same information from the sums, where net is an addition too.
        strip(page, {"deductions", "net"});
        co_return page;
    }
    QCoro::Task<PayBatchResult> payBatch(int year, int month, AccountRef account, QDate date,
                                         std::optional<PayMethod> method, std::vector<PayBatchLine> items,
                                         bool preview, WriteKey key) override
    {
        auto asking = FakeOrvApi::payBatch(year, month, std::move(account), std::move(date), std::move(method),
                                           std::move(items), preview, std::move(key));
        // The batch runs in the base demo with every argument passed on, preview included; only
        // the answer is trimmed afterwards.
        PayBatchResult result = co_await std::move(asking);
        for (PayBatchItem &item : result.items)
            item.amount.reset();
        co_return result;
    }
    QCoro::Task<ManagementReport> managementReport(QDate from, QDate to) override
    {
        auto asking = FakeOrvApi::managementReport(std::move(from), std::move(to));
        ManagementReport report = co_await std::move(asking);
        // These two fields hold by_customer_total and totals.debt_start of the report.
        report.customersTotal.reset();
        report.debtStart.reset();
        co_return report;
    }
    QCoro::Task<Paged<BankLine>> bankLines(ListQuery query) override
    {
        auto asking = FakeOrvApi::bankLines(std::move(query));
        Paged<BankLine> page = co_await std::move(asking);
        // Only the totals carry additions here, so the rows pass through untouched.
        strip(page, {"unmatched_in", "unmatched_out"});
        co_return page;
    }

    QCoro::Task<Paged<AuditLogRow>> auditLog(ListQuery query) override
    {
        auto asking = FakeOrvApi::auditLog(std::move(query));
        Paged<AuditLogRow> page = co_await std::move(asking);
        for (AuditLogRow &row : page.rows)
            if (row.details.is_object()) {
                row.details.erase("object");
                row.details.erase("number");
            }
        co_return page;
    }

private:
    // Static because it runs while the base is still being constructed, when no member of this
    // object may be used. It works on its own copy of the options.
    static DemoOptions withoutShifts(DemoOptions options)
    {
        options.shifts = false;
        return options;
    }
    // As the live client makes it of a 404 that names no code: the route is not there.
    static ApiError notHere() { return ApiError::fromEnvelope(Json(), 404); }

    // Builds a new map from the entries whose key is not listed, in their original order. With the
    // keys deductions and net, a map holding paid, deductions and net comes back with paid alone;
    // a listed key that the map lacks is ignored.
    static OrderedMap<Money> without(const OrderedMap<Money> &map, std::initializer_list<const char *> keys)
    {
        OrderedMap<Money> out;
        for (const auto &[key, value] : map) {
            bool dropped = false;
            for (const char *k : keys)
                dropped = dropped || key == QLatin1String(k);
            if (!dropped)
                out.insert(key, value);
        }
        return out;
    }
    // A page holds its totals twice, as typed maps and as raw JSON under meta. Both copies have to
    // lose the keys, or a reader of meta would still find the values removed from the maps.
    template<class T>
    static void strip(Paged<T> &page, std::initializer_list<const char *> keys)
    {
        page.totals = without(page.totals, keys);
        page.pageTotals = without(page.pageTotals, keys);
        for (const char *part : {"totals", "page_totals"}) {
            // An answer may lack either part or hold something other than an object there; such a
            // part is skipped, since erasing by key needs an object.
            const auto it = page.meta.find(part);
            if (it == page.meta.end() || !it->is_object())
                continue;
            for (const char *k : keys)
                it->erase(k);
        }
    }
};

// While one stands, the test rigs build their demo as a server of the documented wire alone.
struct PartsOnlyWire
{
    // A counter rather than a flag lets scopes nest: two guards raise it to 2, and when the inner
    // one ends it is 1, so the switch is still on.
    PartsOnlyWire() { ++depth(); }
    ~PartsOnlyWire() { --depth(); }
    // A copy would not raise the counter, yet its destructor would lower it, switching the mode
    // off while the first guard still stands.
    PartsOnlyWire(const PartsOnlyWire &) = delete;
    PartsOnlyWire &operator=(const PartsOnlyWire &) = delete;
    static bool on() { return depth() > 0; }

private:
    static int &depth()
    {
        // Being local to a member function defined in the class, this variable is one and the same
        // in all the source files that include the header.
        static int d = 0;
        return d;
    }
};

// The demo a rig builds: the whole one, or the documented wire's alone while a PartsOnlyWire stands.
inline std::unique_ptr<FakeOrvApi> makeDemo(DemoOptions options)
{
    // The choice is made once, here. A demo built while the switch is on stays restricted after
    // the switch has gone.
    if (PartsOnlyWire::on())
        return std::make_unique<PartsOnlyDemo>(std::move(options));
    return std::make_unique<FakeOrvApi>(std::move(options));
}

} // namespace orv::test
