// The accountant, payroll, referral, supply and warehouse records meet generated and mutated JSON.
// The accountant and warehouse records read amounts by the lenient rule and so must never fail at
// all (a warehouse report of another shape excepted), like the supply records, whose amounts are
// plain reals.
#include "api/api_error.h"
#include "api/models/accountant.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/models/supplies.h"
#include "api/models/warehouse.h"
#include "json_fuzz.h"

#include <gtest/gtest.h>

namespace records_fuzz_staff_test {

using namespace orv;
using namespace orv::test;

namespace {

// The round count passed to expectRobust by all four tests below, so one edit changes how long
// each of them runs. The shared-record tests in records_fuzz_test.cpp keep a constant of the same
// name, set to 1000. The unnamed namespace gives this one internal linkage, so the two values can
// differ without clashing at link time.
constexpr int kRounds = 500;

} // namespace

// All six entries end in nothingAllowed, so an exception of whatever type fails the test, even for
// an amount such as "x" that cannot be read. The decoded values are not compared with anything:
// the test proves that decoding finishes, not that the figures are right. A decoder that starts to
// reject bad input will break it, and its entry then needs a predicate that names the permitted
// error.
TEST(RecordsFuzz, AccountantRecordsNeverFail)
{
    // Each entry holds a name, a sample JSON text, a callable that decodes one value, and a
    // predicate for the exceptions it may throw. The samples already contain awkward input: a
    // grouped amount with a decimal comma ("1 000,50"), the month 2024-01 twice, and a bare string
    // among the month objects. Some callables go past decoding, so salaryAmountKey must cope with
    // whatever salary type comes out. BankAlert is asked about the current time, but the answer is
    // dropped, so the clock does not decide the result.
    expectRobust(
        {
            {"ManagerIncomeRow",
             R"({"manager":"Ali","orders_count":4,"customers_count":3,"new_customers":1,
                 "orders_sum":"1 000,50",
                 "profit_sum":"200","paid_sum":"700","debt_sum":"300.50","bonus_sum":"20",
                 "share_pct":"12.5"})",
             [](const Json &j) { ManagerIncomeRow::fromJson(j); }, nothingAllowed},
            {"EmployeePayRow",
             R"({"full_name":"Ali","position":"Kassir","advance":"100","salary":"900","total":"1000",
                 "months":[{"month":"2024-01","total":"500"},{"month":"2024-01","total":"x"},"bad"]})",
             [](const Json &j) { EmployeePayRow::fromJson(j); }, nothingAllowed},
            {"SalaryPending",
             R"({"new":{"salary_type":"piece","piece_rate":1200},"created_at":"2024-03-05"})",
             [](const Json &j) { SalaryPending::fromJson(j); }, nothingAllowed},
            {"SalarySettings",
             R"({"salary_type":"percent","base_salary":"3000000","piece_rate":null,"salary_percent":2.5,
                 "pending":{"new":{"salary_type":"monthly","base_salary":1},"created_at":"2024-03-05"}})",
             [](const Json &j) { (void)salaryAmountKey(SalarySettings::fromJson(j).salaryType); },
             nothingAllowed},
            {"SalaryChange",
             R"({"id":1,"kind":"bonus","employee_id":3,"employee":"Ali","position":"p","month":"2024-03",
                 "old":{"a":1},"new":{"b":2},"status":"pending","requested_by":"B",
                 "created_at":"2024-03-05"})",
             [](const Json &j) { (void)SalaryChange::fromJson(j).isBonus(); }, nothingAllowed},
            {"BankAlert",
             R"({"account":"Asosiy","firm":"F","as_of":"2024-03-05","statement_balance":"100",
                 "system_balance":"90","difference":"10","status":"snoozed","snooze_until":"2024-03-06"})",
             [](const Json &j) { (void)BankAlert::fromJson(j).activeAt(QDateTime::currentDateTime()); },
             nothingAllowed},
        },
        kRounds);
}

// Two rules meet in this test. EmployeeRef and ReferralRow carry no amounts in their samples and
// pass nothingAllowed, so they may not throw. The other twelve entries carry amounts and leave the
// predicate out, taking the default one, which allows for an amount that cannot be read. When a
// record here gains its first strictly read amount, its nothingAllowed has to go, or mutated
// amounts will fail the test.
TEST(RecordsFuzz, PayrollAndReferral)
{
    // The samples vary the shape of a field on purpose of coverage: "account" is an object in
    // PayrollEvent, a plain name in EmployeeHistory and a "cashbox:1" key in Advance, while the
    // batch warnings mix a string with a number. Their figures need not agree, because nothing
    // here checks sums: PayrollMonth has gross 1100 and deductions 10, yet net 1000. Do not take
    // them as examples of the payroll arithmetic.
    expectRobust(
        {
            {"EmployeeRef",
             R"({"id":3,"full_name":"Ali","name":"x","position":"p","department":"d","status":"active"})",
             [](const Json &j) { EmployeeRef::fromJson(j); }, nothingAllowed},
            {"PayrollRow",
             R"({"salary_id":5,"month":"2024-03","employee":{"id":3,"full_name":"A"},
                 "salary_status":"approved",
                 "accrued":"1000","advances_this_month":"100","advance_applied":"100","paid":"500",
                 "remaining":"400","overpaid_advance":null,"payment_status":"partial","pay_day":"2024-04-14",
                 "base":"900","piece":"0","bonus":"100","penalty":"0","advance_carried_in":"0",
                 "payments":[{"amount":"500"}]})",
             [](const Json &j) { (void)PayrollRow::fromJson(j).canPay(); }},
            {"PayrollMonth",
             R"({"month":"2024-03","employees":4,"deductions":"10","pay_deadline":"2024-04-16",
                 "accrued":"1000",
                 "advances":"100","advance_applied":"100","paid":"500","remaining":"400",
                 "pay_day":"2024-04-14","due_state":"not_due","overpaid_advance":"0","gross":"1100",
                 "net":"1000",
                 "paid_cash":"300","paid_bank":"200"})",
             [](const Json &j) { PayrollMonth::fromJson(j); }},
            {"PayrollEvent",
             R"({"date":"2024-03-05","kind":"payment","amount":"500","method":"bank",
                 "account":{"name":"Asosiy"},"by":{"full_name":"B"}})",
             [](const Json &j) { PayrollEvent::fromJson(j); }},
            {"EmployeeHistory",
             R"({"employee":{"id":3,"full_name":"A"},"months":[{"salary_id":1,"month":"2024-01",
                 "accrued":"1"}],
                 "events":[{"date":"2024-01-20","kind":"advance","amount":"1","account":"Kassa"}]})",
             [](const Json &j) { EmployeeHistory::fromJson(j); }},
            {"Advance",
             R"({"id":42,"user":{"id":3,"full_name":"A"},"period_month":"2024-03","amount":"100",
                 "allocated":"50",
                 "returned":"0","open":"50","date":"2024-03-05","method":"cash","account":"cashbox:1",
                 "status":"active","created_by":{"full_name":"B"}})",
             [](const Json &j) {
                 // Decoded once into a local so that both methods run on the same object. If
                 // fromJson throws on an amount, neither method is reached, so they are exercised
                 // only by input that decodes. An exception from the methods themselves would meet
                 // the same predicate as one from the decoder.
                 const Advance a = Advance::fromJson(j);
                 (void)a.number();
                 (void)a.voided();
             }},
            {"PayBatchItem",
             R"({"salary_id":5,"ok":false,"error":{"code":"SHIFT_REQUIRED","message":"m"},
                 "row":{"salary_id":5,"accrued":"1"},"payment":{"id":1,"amount":"1"}})",
             [](const Json &j) { PayBatchItem::fromJson(j); }},
            {"PayBatchResult",
             R"({"items":[{"salary_id":5,"ok":true}],"totals":{"amount":"500","ok":1,"failed":0},
                 "warnings":["INSUFFICIENT_FUNDS",1]})",
             [](const Json &j) { PayBatchResult::fromJson(j); }},
            {"FundDepartment",
             R"({"department_name":"Ofset","gross":"1","deductions":"0","net":"1","paid":"1",
                 "remaining":"0"})",
             [](const Json &j) { FundDepartment::fromJson(j); }},
            {"PayrollFund",
             R"({"year":2024,"months":[{"month":"2024-01","accrued":"1"}],"totals":{"accrued":"1",
                 "gross":"2"},
                 "by_department":[{"department_name":null,"gross":"2"}]})",
             [](const Json &j) { (void)PayrollFund::fromJson(j).hasBreakdown(); }},
            {"ReferralRow",
             R"({"id":1,"status":"under_review","referrer":{"full_name":"R"},"candidate_name":"C",
                 "candidate_company":"MChJ","candidate_phone":"+998","need":"n","customer_id":5,
                 "customer_name":"X","customer_match":"exact","conflict_with_id":null,
                 "submitted_at":"2024-03-05"})",
             [](const Json &j) { (void)ReferralRow::fromJson(j).pending(); }, nothingAllowed},
            {"ReferralPolicyModel",
             R"({"id":2,"policy_id":3,"name":"Asosiy","version":1,"mode":"order_total_percent",
                 "fixed_amount":null,
                 "rate":"2.5","bonus_amount":"0","cap_amount":"500000",
                 "eligibility":"first_paid_delivered_order",
                 "pro_rata":true,"status":"active"})",
             [](const Json &j) { ReferralPolicyModel::fromJson(j); }},
            {"ReferralRewardEvent",
             R"({"kind":"recalculated","source_event_id":"e1","new_amount":"120","delta":"20","reason":"r",
                 "created_at":"2024-03-05","old_amount":"100"})",
             [](const Json &j) { ReferralRewardEvent::fromJson(j); }},
            {"ReferralRewardRow",
             R"({"id":1,"referrer":{"full_name":"R","position":"p"},"customer_name":"C","order_number":"B-1",
                 "mode":"fixed_amount","policy_version":2,"policy":{"name":"P","rate":"1.5"},"rate":null,
                 "target_amount":"100","entitlement_amount":"100","approved_amount":null,"paid_amount":"0",
                 "reversed_amount":"0","remaining_amount":"100","status":"calculated","status_label":"s",
                 "settlement_status":"payable","calc_revision":1,"payroll_month":"2024-04",
                 "reconciliation_required":false,"order_total":"1000","collected":"1000","delivered":true,
                 "basis_amount":"1000","formula":"f","basis":{"a":1},"policy_snapshot":{"b":2},
                 "events":[{"kind":"created","new_amount":"100"},"x"],"allocations":[{"a":1},2],
                 "payroll_components":[]})",
             [](const Json &j) {
                 // The four permission checks run on one decoded reward and their answers are
                 // dropped; what matters is that they return for odd combinations of status,
                 // settlement status and missing amounts. The sample itself has a null approved
                 // amount, and a null rate beside a policy that has its own rate of 1.5. Stray
                 // elements sit in its lists too: "x" among the events and 2 among the
                 // allocations.
                 const ReferralRewardRow r = ReferralRewardRow::fromJson(j);
                 (void)r.canApprove();
                 (void)r.canReject();
                 (void)r.canReverse();
                 (void)r.canSettle();
             }},
        },
        kRounds);
}

// Every entry passes nothingAllowed, so making one of these amounts strict would turn a mutated
// number into a test failure. SupplyItem is also written back through toJson() and dump(), so a
// value that decodes but cannot be turned into text again is caught as well.
TEST(RecordsFuzz, SupplyRecordsNeverFail)
{
    // Numbers come in several forms within one sample: "12,5" and "1,5" with a decimal comma,
    // 1200.5 as a JSON number, "144" as text. The config lists mix shapes as well, with a firm
    // given as a string or as an object with a name, and a bare 2 among the materials.
    expectRobust(
        {
            {"SupplyMaterial", R"({"id":1,"code":"M-1","name":"Qogʻoz","unit":"kg"})",
             [](const Json &j) { SupplyMaterial::fromJson(j); }, nothingAllowed},
            {"SupplyConfig",
             R"({"can_price":true,"markup_percent":"12,5","firms":["A",{"name":"B"}],
                 "materials":[{"id":1},2]})",
             [](const Json &j) { SupplyConfig::fromJson(j); }, nothingAllowed},
            {"SupplyItem",
             R"({"id":1,"material_id":5,"code":"M-5","name":"Qogʻoz","unit":"list","stock_unit":"kg",
                 "quantity":"1,5","price":1200.5,"freight":"0","vat_amount":"144","cost_total":"1344.56",
                 "sale_total":"1479","stock_qty":0.75})",
             [](const Json &j) { (void)SupplyItem::fromJson(j).toJson().dump(); }, nothingAllowed},
            {"Supply",
             R"({"id":9,"number":"P-9","doc_date":"2024-03-05","supplier":"S","spec_number":"12",
                 "vat_percent":12,
                 "markup_percent":10,"cost_total":"100","vat_total":"12","sale_total":"110",
                 "freight_total":"0",
                 "status":"received","department":"ofset","source":"manual","priced_at":null,"can_price":true,
                 "created_by":"A","note":"n","items":[{"id":1,"quantity":1,"price":"100"}]})",
             [](const Json &j) {
                 // Both state checks share one decoded supply, whose nested items have been read
                 // by then. The sample is received, has a null priced_at and still allows pricing,
                 // so the checks start from a record with a missing date.
                 const Supply s = Supply::fromJson(j);
                 (void)s.isPriced();
                 (void)s.editable();
             },
             nothingAllowed},
        },
        kRounds);
}

// Six of the seven entries may not throw at all. WhReportPage alone may, and only an ApiError or a
// type derived from it; another exception type still fails the test. Its predicate casts a
// pointer, because a failed dynamic_cast then gives null and the predicate returns false, whereas
// a reference cast would throw std::bad_cast.
TEST(RecordsFuzz, WarehouseRecordsNeverFail)
{
    // These decoders take the whole server answer, so the samples keep the outer "data" wrapper
    // and mutation can damage it too. The place of "meta" differs: it lies inside "data" for the
    // orders usage, ledger and report pages, but beside it for movements, where "data" is the row
    // list itself. Keep that difference when editing a sample, or the paging fields may no longer
    // be where the decoder looks.
    expectRobust(
        {
            {"WhDashboard",
             R"({"data":{"stock":{"value":"150000.25","materials":12,"in_stock":"9","low":1,"zero":0},
                 "flow":{"in":"100","out":50.5,"to_orders":"20","other_out":"30.5","in_count":3,"out_count":"2"},
                 "waste":{"kg":"1.5","plan_sheets":2,"plan_orders":1,"plan_needed_sheets":"40"},
                 "daily":[{"date":"2026-03-01","in":"5","out":"2"}],
                 "top_out":[{"name":"Mel","value":"7","qty":"2.5","unit":"kg"}],
                 "by_category":[{"name":"A","in":"1","out":"2"}],"by_user":[{"name":"B","count":2,"in":"1","out":"1"}]}})",
             [](const Json &j) { WhDashboard::fromAnswer(j); }, nothingAllowed},
            {"WhOrdersUsage",
             R"({"data":{"totals":{"plan_needed":"40","plan_waste":2,"out_value":"100.10","returned_value":0,
                 "waste_kg":"1"},"unlinked_out":{"count":2,"value":"30"},
                 "rows":[{"order_id":7,"number":"B-7","customer":"C","plan":{"material":"M","needed_sheets":38,
                   "waste_sheets":2,"waste_percent":5,"total_sheets":40,"per_sheet":4,"cost":"1200.50"},
                   "fact":{"movements":3,"net_qty":"41","net_value":"1300","waste_records":0,"waste_kg":0},
                   "diff_sheets":1}],
                 "meta":{"total":1,"total_pages":1}}})",
             [](const Json &j) {
                 // The sample row is consistent: 38 needed sheets plus 2 waste make the planned
                 // 40, and a net quantity of 41 gives the difference of 1.
                 const WhOrdersUsage u = WhOrdersUsage::fromAnswer(j);
                 // The && stops early, so hasFact() runs only for rows that have a plan. An answer
                 // that yields no rows skips the loop and still counts as a pass.
                 for (const WhOrderUsageRow &r : u.rows)
                     (void)(r.hasPlan() && r.hasFact());
             },
             nothingAllowed},
            {"WhOrderDetail",
             R"({"data":{"movements":[{"name":"M","at":"2026-03-01T05:00:00Z","direction":"out","by":"A","qty":"2",
                 "unit":"kg","value":"10.5"}],"waste":[]}})",
             [](const Json &j) { WhOrderDetail::fromAnswer(j); }, nothingAllowed},
            {"WhLedgerPage",
             R"({"data":{"rows":[{"code":"M-1","name":"Mel","unit":"kg","price":"1.5","min_stock":"10",
                 "open_q":1,"open_s":"1.5","in_q":2,"in_s":"3","out_q":1,"out_s":"1.5","close_q":2,"close_s":"3"}],
                 "totals":{"open_s":"1.5","in_s":"3","out_s":"1.5","close_s":"3"},
                 "meta":{"total":1,"total_pages":1,"active_count":1}}})",
             [](const Json &j) {
                 // The loop may run over a member of a temporary page because rows is a data
                 // member: binding to it keeps the whole page alive until the loop ends. Were rows
                 // to become a function returning a reference, the page would be destroyed first
                 // under rules before C++23, and a named local would be needed, as in the orders
                 // usage entry.
                 for (const WhLedgerRow &r : WhLedgerPage::fromAnswer(j).rows)
                     (void)r.isLow();
             },
             nothingAllowed},
            {"WhMovementsPage",
             R"({"data":[{"created_at":"2026-03-01T05:00:00Z","material_code":"A1","material_name":"Mel",
                 "material_unit":"kg","direction":"in","quantity":"2.5","unit_price":"4.005","weight_kg":null,
                 "reason":"r","created_by_name":"A"}],"meta":{"total":1,"total_pages":"1"}})",
             [](const Json &j) {
                 // amount() is called for each decoded row, including rows whose quantity or price
                 // was mutated. The sample pairs 2.5 with a unit price of 4.005, whose exact
                 // product, 10.0125, has more than two decimals, and it leaves weight_kg null.
                 for (const WhMovement &m : WhMovementsPage::fromAnswer(j).rows)
                     (void)m.amount();
             },
             nothingAllowed},
            {"MaterialRequestDetail",
             R"({"data":{"number":"TN-1","status_label":"Keldi","items":[{"no":1,"category":"Q","name":"Mel",
                 "requested_at":"2026-03-01T05:00:00Z","received_at":null,"quantity":"2","unit":"kg",
                 "received_qty":2}]}})",
             [](const Json &j) { MaterialRequestDetail::fromAnswer(j); }, nothingAllowed},
            {"WhReportPage",
             R"({"data":{"rows":[{"material":"Mel","value_estimated":"10"}],"totals":{"value_estimated":"10"},
                 "meta":{"total":1,"total_pages":1,"valuation":{"visible":true}}}})",
             [](const Json &j) { WhReportPage::fromAnswer(j); },
             [](const std::exception &e) { return dynamic_cast<const ApiError *>(&e) != nullptr; }},
        },
        kRounds);
}

} // namespace records_fuzz_staff_test
