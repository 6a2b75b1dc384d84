// The cash book and report records (entries, shifts, daily, monthly and yearly reports, dashboard,
// calendar, expense analysis, opening balances, outflow confirmation, accounting settings) meet
// generated and mutated JSON: only an unreadable amount may stop them, nothing may crash.
#include "api/json_rules.h"
#include "api/models/accounts.h"
#include "api/models/calendar.h"
#include "api/models/capabilities.h"
#include "api/models/cash_reports.h"
#include "api/models/dashboard.h"
#include "api/models/drill.h"
#include "api/models/expense_analysis.h"
#include "api/models/money_record.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/search_export.h"
#include "api/models/settings_admin.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace records_fuzz_cash_test {

using namespace orv;
using namespace orv::test;

namespace {

// Both tests in this file hand this number to expectRobust as its last argument, so changing it
// moves the cash book records and the settings records together. The debts and pack tests keep a
// constant of the same name in their own namespaces and do not follow.
constexpr int kRounds = 500;

// Turns a broken rule into an exception, so that a reader which returns a wrong value without
// throwing is still noticed. The lambdas below get nothing but the JSON and return nothing, which
// leaves throwing as their way to report. The text is all that tells one broken rule from another,
// so each call should name its own rule.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

} // namespace

// The suite name is shared with the debts and pack tests. GoogleTest requires one fixture class
// per suite, so a TEST_F that used RecordsFuzz as its fixture name would clash with these plain
// TEST cases.
TEST(RecordsFuzz, CashBookAndReports)
{
    // Each entry holds a label, a valid sample document and a lambda that reads one JSON value;
    // some add nothingAllowed as a fourth part. That part stands on records whose sample has no
    // money amount, such as Drill or ReversalInfo, where even the exception for an unreadable
    // amount has no excuse. A record that gains an amount needs its entry looked at again. The
    // lambdas capture nothing, so a run depends on its JSON alone.
    expectRobust(
        {
            {"Allocation", R"({"order_id":7,"order_number":"B-7","amount":"150.50"})",
             [](const Json &j) { (void)Allocation::fromJson(j).toJson().dump(); }},
            {"ReversalInfo", R"({"number":"K-12","reason":"xato"})",
             [](const Json &j) {
                 // Both ways of reading the same value are run, because callers may use either one
                 // and each has to survive a value of the wrong shape. The results are dropped:
                 // returning at all is the test.
                 ReversalInfo::fromJson(j);
                 ReversalInfo::maybe(j);
             },
             nothingAllowed},
            {"OpenShift",
             R"({"opened_by":{"id":1,"full_name":"Ali"},"opening_balance":"100","in":"50.5","out":20,
                 "expected":"130.50"})",
             [](const Json &j) { OpenShift::fromJson(j); }},
            {"selectableAccounts",
             R"({"caps":{"security":{"bank_only":false,"wallet_account_id":3},
                 "features":{"money":{"bank_out":true},"bank":{"receive":true}}},
                 "cashboxes":[{"id":1,"name":"K","balance":"10","currency":"UZS","is_active":true,
                 "can_use":true}],
                 "banks":[{"id":2,"name":"B","balance":"5","currency":"uzs","can_receive":true,
                 "can_pay":false},
                   {"id":3,"name":"W","balance":null,"kind":"transit"}],"incoming":true,"cash_only":false})",
             [](const Json &j) {
                 // selectableAccounts takes five arguments, so the sample packs them into one
                 // object and the lambda unpacks them again. That way a mutation can reach the
                 // rights, either list or either flag, and can also put them at odds with each
                 // other.
                 const Capabilities caps = Capabilities::fromJson(jr::at(j, "caps"));
                 // The two lists need different readers. A cashbox sample carries can_use, while a
                 // bank sample carries can_receive and can_pay, and the rule check further down
                 // looks at a different flag for each kind.
                 const auto cashboxes = jr::listOf(jr::at(j, "cashboxes"), &Account::fromCashbox);
                 const auto banks = jr::listOf(jr::at(j, "banks"), &Account::fromBank);
                 // Picks the direction of the money. True makes the check below ask for the
                 // receiving flags of a bank account, false for the paying ones.
                 const bool incoming = jr::b(jr::at(j, "incoming"));
                 const bool cashOnly = jr::b(jr::at(j, "cash_only"));
                 // Remembers whether a bank account has been seen yet. It has to live outside the
                 // loop, since the rule that cashboxes come first is about the order of the whole
                 // list and not about one account.
                 bool banksBegun = false;
                 // The loop judges the accounts that are offered, not those left out, so an empty
                 // result passes. That is a valid answer, for example when no account is active.
                 for (const Account &a : selectableAccounts(caps, cashboxes, banks, incoming, cashOnly)) {
                     // Active soʻm accounts only, cashboxes first, banks only where money may move.
                     require(a.isActive && a.isUzs(), "an inactive or foreign-currency account offered");
                     // Updated before the check so that it already counts the current account. A
                     // cashbox leaves it as it was, a bank sets it for good. With the order
                     // cashbox, bank, cashbox it reads false, true, true, and the last cashbox
                     // then fails the check.
                     banksBegun = banksBegun || !a.isCash();
                     // The wallet account matters only while bankOnly is set. Comparing two
                     // optionals keeps a missing wallet id from matching: an empty optional is
                     // never equal to one that holds an id. In the sample the wallet id is 3 but
                     // bank_only is false, so account 3 does not count as the wallet.
                     const bool wallet =
                         caps.security.bankOnly && caps.security.walletAccountId == std::optional(a.ref.id);
                     // One condition holds both sets of rules, chosen by the kind of account. A
                     // cashbox must come before the banks, be usable and not be offered under
                     // bankOnly. A bank needs cashOnly off, must not be the wallet, and needs both
                     // its own flag and the matching general right. For bank 2 with incoming true,
                     // that means canReceive and bankReceive(); its can_pay of false plays no
                     // part.
                     require(a.isCash() ? !banksBegun && !caps.security.bankOnly && a.canUse
                                        : !cashOnly && !wallet && (incoming ? a.canReceive : a.canPay) &&
                                              (incoming ? caps.bankReceive() : caps.bankOut()),
                             "an account offered against the rules");
                 }
             }},
            {"Drill",
             R"({"operation_type":"customer_in,other_in","category_id":4,"account":"bank:2",
                 "internal":false})",
             [](const Json &j) {
                 // No drill is an acceptable answer for a document without usable conditions, so
                 // the checks run only when one comes back.
                 if (const auto d = Drill::maybe(j)) {
                     // A drill that exists but is empty would open an unfiltered list, so the
                     // reader has to return nothing instead. The conversion to money filters
                     // follows because it works on the strings just read, such as the pair
                     // customer_in,other_in.
                     require(!d->isEmpty(), "a drill without conditions");
                     (void)d->toMoneyFilters();
                 }
             },
             nothingAllowed},
            {"NameAmount",
             R"({"label":"Mijozlar","name":"x","amount":"1200.00","count":3,"operation_type":"customer_in",
                 "category_id":null,"key":"k","direction":"in","drill":{"operation_type":"customer_in"}})",
             [](const Json &j) {
                 // The sample gives both a label and a name, and a category_id of null, so the
                 // reader meets competing and empty fields even before anything is mutated.
                 const NameAmount n = NameAmount::fromJson(j);
                 // The same rule as for a drill read directly, applied to the optional one inside
                 // a line: it is either absent or has at least one condition.
                 require(!n.drill || !n.drill->isEmpty(), "a line drill without conditions");
             }},
            {"DailyReport",
             R"({"date":"2024-03-05","legacy":false,"final":true,
                 "accounts":[{"account":{"type":"cashbox","id":1,"name":"Kassa"},"opening":"10","in":"5",
                 "out":"3",
                   "closing":"12","shifts":[{"id":4,"status":"closed","opened_at":"2024-03-05T08:00:00",
                   "opened_by":"A","opening_balance":"10","cash_in":"5","cash_out":"3",
                   "expected_balance":"12",
                   "diff":null,"actual_balance":"12"}]}],
                 "totals":{"opening":"10","in":"5","out":"3","closing":"12","net":"2"},
                 "by_operation":[{"label":"Tushum","amount":"5","operation_type":"customer_in",
                 "direction":"in"}],
                 "by_category":[{"name":"Ijara","amount":"3","category_id":2}],
                 "owner":{"in":"0","out":"0"},"generated_at":"2024-03-05T18:00:00Z"})",
             [](const Json &j) {
                 // The loop runs over a member of a temporary report. Binding the range to that
                 // data member keeps the whole report alive until the loop ends. If accounts
                 // became a function returning a reference, the report could be gone before the
                 // first pass.
                 for (const ReportAccount &a : DailyReport::fromJson(j).accounts)
                     (void)a.drill().toMoneyFilters();
             }},
            {"ReportDay", R"({"date":"2024-03-05","in":"5","out":"3","net":"2","closing":"12"})",
             [](const Json &j) { ReportDay::fromJson(j); }},
            {"MonthlyReport",
             R"({"month":"2024-03","legacy":false,"final":null,"generated_at":"2024-04-01T00:00:00Z",
                 "opening":{"cash":"1","bank":"2","total":"3"},
                 "days":[{"date":"2024-03-01","in":"1","out":"0","net":"1","closing":"4"}],
                 "by_operation":[{"label":"a","amount":"1","operation_type":"customer_in"}],
                 "by_category":[{"name":"b","amount":"2","category_id":3}],
                 "closing":{"cash":"1","bank":"2","total":"3"},
                 "debts_end":{"customers":"10","customer_advances":"1","suppliers":"2","payroll":"0"},
                 "payroll":{"accrued":"5","paid":"4"},"result":{"in":"1","out":"2","net":"-1"},
                 "owner":{"in":"0","out":null}})",
             [](const Json &j) { MonthlyReport::fromJson(j); }},
            {"YearLine",
             R"({"drill":{"operation_type":"customer_in"},"masked":false,"key":"customer_in","label":"Tushum",
                 "months":{"2024-01":"1","2024-02":2},"year":"3","prev_year":"2","change_percent":"50.0"})",
             [](const Json &j) {
                 // The month keys come from the caller and not from the line itself, so they stay
                 // fixed at two while the line is mutated. The sample amounts differ in type on
                 // purpose of coverage: "1" is a string and 2 a number.
                 const YearLine l =
                     YearLine::fromJson(j, {QStringLiteral("2024-01"), QStringLiteral("2024-02")});
                 // The count must follow the keys passed in, not the months object. If a mutation
                 // drops 2024-02, or the whole object, the line still needs two amounts, or
                 // columns and amounts would no longer match by position.
                 require(l.months.size() == 2, "a line without one amount per month key");
                 (void)l.kind();
                 (void)l.drill();
             }},
            {"YearlyReport",
             R"({"year":2024,"final":true,"generated_at":"2025-01-01","months":["2024-01","2024-02","2024-03",
                 "2024-04","2024-05","2024-06","2024-07","2024-08","2024-09","2024-10","2024-11","2024-12"],
                 "lines":[{"key":"opening_cash","label":"Kassa","months":{"2024-01":"1"},"year":"1"},
                          {"key":"net","masked":true,"months":{},"year":null,"change_percent":12.5}],
                 "label":"2024","expenses_by_category":[{"category_id":2,"name":"Ijara",
                 "months":{"2024-05":"3"},
                 "year":"3"}],"debts_end":{"2024-01":{"customers":"5","suppliers":"1"}},
                 "top_customers":[{"name":"A","amount":"9"}],"top_suppliers":[{"name":"B","amount":"8"}],
                 "legacy_months":["2024-01"]})",
             [](const Json &j) {
                 // The sample has a net line that is masked, with an empty months object and a
                 // null year, next to an opening_cash line with January alone.
                 const YearlyReport r = YearlyReport::fromJson(j);
                 // Holds for damaged input too: when the months array is cut short or replaced,
                 // the report must still come out with twelve keys.
                 require(r.months.size() == 12, "a year without twelve month keys");
                 // Ties the lines to the month keys. The opening_cash line names one month and net
                 // names none, yet both must end up with twelve amounts. The lookup of net
                 // afterwards also has to cope with a document in which that line has been lost or
                 // renamed.
                 for (const YearLine &l : r.lines)
                     require(l.months.size() == 12, "a line without twelve amounts");
                 (void)r.line(QStringLiteral("net"));
             }},
            {"Dashboard",
             R"({"date":"2024-03-05","as_of":"2024-03-05T10:00:00Z",
                 "series":[{"date":"2024-03-04","in":"1","out":"2","net":"-1","closing":"3"}],"legacy":false,
                 "money":{"cash":"1","bank":"2","total":"3","accounts":[{"account":{"type":"bank","id":2,
                 "name":"B"},
                   "balance":"2","shift_open":true}]},
                 "today":{"in":"1","out":"0","net":"1"},
                 "customers":{"debt":"10","overdue":"5","overdue_count":2,"due_today":"1",
                   "aging_buckets":{"not_due":"1","today":"0","d1_7":"2","d8_14":"0","d15_30":"0",
                   "d31_60":"0",
                   "d61_plus":"3","unknown":"0"}},
                 "suppliers":{"debt":"4","overdue":"1","due_today":"0"},
                 "payroll":{"month":"2024-03","remaining":"7","pay_day":"2024-03-14",
                 "pay_deadline":"2024-03-16",
                   "due_state":"not_due"},
                 "open_shifts":[{"cashbox":"K","opened_at":"2024-03-05T08:00:00","opened_by":"A"}],
                 "tasks":[{"kind":"approve","count":2,"title":"T","amount":"5",
                   "link":{"screen":"approvals","filter":{"status":"pending","n":1}}}]})",
             [](const Json &j) { Dashboard::fromJson(j); }},
            {"DashTask",
             R"({"kind":"k","count":1,"title":"t","amount":null,"link":{"screen":"money",
                 "filter":{"a":"b"}}})",
             [](const Json &j) { DashTask::fromJson(j); }},
            {"DashHandovers",
             R"({"total_pending":"150","count_pending":2,"by_employee":[{"employee":{"full_name":"A"},
                 "amount":"150",
                 "count":2,"max_age_days":3}]})",
             [](const Json &j) { DashHandovers::fromJson(j); }},
            {"CalendarItem",
             R"({"date":"2024-03-05","deadline":"2024-03-07","kind":"salary","direction":"out","amount":"10",
                 "due_state":"due_today","title":"Oylik"})",
             [](const Json &j) { CalendarItem::fromJson(j); }},
            {"CalendarData",
             R"({"days":[{"date":"2024-03-05","incoming":"1","outgoing":"2"}],
                 "items":[{"date":"2024-03-05","kind":"customer","direction":"in","amount":"1"}],
                 "overdue":{"customer":"5","supplier":3}})",
             [](const Json &j) { (void)CalendarData::fromJson(j).overdueTotal(); }},
        },
        kRounds);
}

// Covers the records that are left: expense analysis, stock values, opening balances, outflow
// confirmation, settings and search. Several of them hold no money and are therefore held to the
// stricter nothingAllowed.
TEST(RecordsFuzz, AnalysisOpeningAndSettings)
{
    // Some samples are irregular from the start. StockValueRow has open_qty as "1,5" with a
    // decimal comma, in_qty as a whole number and out_qty as a fraction, and InnInfo has a number
    // under oked where its neighbours are strings.
    expectRobust(
        {
            {"ExpenseCell", R"({"accrued":"10","paid":"4","unpaid":"6"})",
             [](const Json &j) { ExpenseCell::fromJson(j); }},
            {"ExpenseAnalysisRow",
             R"({"category_id":3,"category_name":"Ijara","months":{"2024-01":{"accrued":"1","paid":"1",
                 "unpaid":"0"}},
                 "total":{"accrued":"1","paid":"1","unpaid":"0"},"drill":null})",
             [](const Json &j) {
                 // The month lookup after the check asks for 2024-01, which the sample has but a
                 // mutated document may not, so it must also work when the month is missing.
                 const ExpenseAnalysisRow r = ExpenseAnalysisRow::fromJson(j);
                 require(!r.drill || !r.drill->isEmpty(), "a row drill without conditions");
                 (void)r.month(QStringLiteral("2024-01"));
             }},
            {"ExpenseAnalysis",
             R"({"months":["2024-01"],"rows":[{"category_id":3,"months":{"2024-01":{"accrued":"1"}}}],
                 "totals":{"months":{"2024-01":{"accrued":"1","paid":"0","unpaid":"1"}},
                 "total":{"accrued":"1"}},
                 "final":true,"generated_at":"2024-02-01"})",
             [](const Json &j) { ExpenseAnalysis::fromJson(j); }},
            {"StockValueRow",
             R"({"material":{"id":5,"code":"M-5","name":"Qogʻoz","unit":"kg","category":"paper"},
                 "material_id":5,
                 "price":"12.5","open_qty":"1,5","open_sum":"18.75","in_qty":2,"in_sum":"25","out_qty":0.5,
                 "out_sum":"6.25","close_qty":3,"close_sum":"37.50"})",
             [](const Json &j) { (void)StockValueRow::fromJson(j).closeSum(); }},
            {"CashbookRow",
             R"({"id":5,"number":"K-5","operation_type":"expense_out","direction":"out","amount":"10",
                 "account":{"type":"cashbox","id":1},"date":"2024-03-05","balance_after":"90"})",
             [](const Json &j) { CashbookRow::fromJson(j); }},
            {"OpeningLine",
             R"({"kind":"bank","ref_type":"bank_account","ref_id":4,"name":"Asosiy","system_amount":"100",
                 "actual_amount":"120","difference":"20","reason":"bank"})",
             [](const Json &j) { (void)OpeningLine::fromJson(j).key(); }},
            {"OpeningDoc",
             R"({"id":1,"as_of":"2024-01-01","status":"draft","lines":[{"kind":"cashbox","ref_id":1,
                 "system_amount":"0","actual_amount":null}],"prepared_by":{"id":3,"full_name":"A"},
                 "approved_by":null,"approved_at":null,"note":"n"})",
             [](const Json &j) {
                 // The document is kept in a variable because two questions are put to the same
                 // reading. The sample is a draft with approved_by and approved_at both null, and
                 // one line without an actual amount.
                 const OpeningDoc d = OpeningDoc::fromJson(j);
                 (void)d.isDraft();
                 (void)d.approved();
             }},
            {"OutflowConfirmation",
             R"({"op_label":"Chiqim","status":"pending","amount":"150","account":{"type":"bank","id":2,
                 "name":"B"},
                 "subject":"s","seconds_left":90,"error_code":null,"note":"n"})",
             [](const Json &j) { (void)OutflowConfirmation::fromJson(j).isFinal(); }},
            {"InnInfo", R"({"inn":"123456789","name":"MChJ","director":"","oked":7,"locked":["inn","name"]})",
             [](const Json &j) { (void)InnInfo::fromJson(j)[QStringLiteral("inn")]; }, nothingAllowed},
            {"PayWindow", R"({"from_day":14,"to_day":16,"enforced":true})",
             [](const Json &j) {
                 // An unusable window reads as an empty optional, and then there is nothing to
                 // label or write back.
                 if (const auto w = PayWindow::fromJson(j)) {
                     (void)w->label();
                     // Writing and reading again must give the same window. Both sides are
                     // optionals, so a second reading that comes back empty also counts as a
                     // difference. For the sample, days 14 to 16 and the enforced flag all have to
                     // survive the trip.
                     require(PayWindow::fromJson(w->toJson()) == w, "a pay window does not read back");
                 }
             },
             nothingAllowed},
            {"ClickSettings",
             R"({"enabled":true,"service_id":"1","merchant_id":"2","merchant_user_id":"3",
                 "return_url":"https://x",
                 "secret_key_set":true,"bank_account_id":4,"webhook_urls":{"prepare":"p","complete":"c"}})",
             [](const Json &j) { ClickSettings::fromJson(j); }, nothingAllowed},
            {"RoleChange", R"({"ok":true})", [](const Json &j) { RoleChange::fromJson(j); }, nothingAllowed},
            {"SearchHit",
             R"({"id":1,"title":"Ali","subtitle":"s","amount":"5","direction":"out",
                 "link":{"screen":"customer_debt","id":9,"customer_id":3}})",
             [](const Json &j) { (void)SearchHit::fromJson(QStringLiteral("customer"), j).section(); }},
            {"SearchGroup",
             R"({"type":"order","items":[{"id":1,"title":"B-1","subtitle":"s","amount":"5","direction":"in",
                 "link":{"screen":"debt_order","id":9,"customer_id":3}}]})",
             [](const Json &j) {
                 // The items are a data member of a temporary group, which the range keeps alive
                 // for the loop. An empty group simply skips it.
                 for (const SearchHit &h : SearchGroup::fromJson(j).items)
                     (void)h.section();
             }},
        },
        kRounds);
}

} // namespace records_fuzz_cash_test
