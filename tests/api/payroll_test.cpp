/*
 * Checks how payroll records are decoded: monthly rows, events, advances, batch payment results
 * and the fund report, along with the rules derived from them, such as whether a row can be paid.
 * Values missing from the JSON are filled in at decoding time, from the clock for dates and from
 * the interface language for a department name. Tests that depend on either install a FakeClock or
 * a LangGuard first. Amounts are strict and throw BadAmountException, except in the fund totals,
 * where an unreadable entry is dropped.
 */
#include "money/firm_clock.h"
#include "api/json_rules.h"
#include "api/models/payroll.h"

#include "l10n/l10n.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace payroll_test {

using namespace orv;
using orv::test::LangGuard;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}


// The fixed time behind the date defaults: a row without a month must give July 2024, and an event
// or advance without a date must give exactly this moment.
const QDateTime kNow = firmMoment(QDate(2024, 7, 15), QTime(10, 30));

} // namespace

// Only the exact server spelling is recognised. A different case, the camelCase form, a leading
// space, null or a number all fall back to Unpaid.
TEST(PayrollPayStatus, ParseIsExact)
{
    EXPECT_EQ(parse<PayrollPayStatus>(Json("overpaid_advance")), PayrollPayStatus::OverpaidAdvance);
    EXPECT_EQ(parse<PayrollPayStatus>(Json("partial")), PayrollPayStatus::Partial);
    for (const Json &v : {Json("overpaidAdvance"), Json("Paid"), Json(nullptr), Json(1), Json(" paid")})
        EXPECT_EQ(parse<PayrollPayStatus>(v), PayrollPayStatus::Unpaid) << v.dump();
    EXPECT_EQ(label(PayrollPayStatus::OverpaidAdvance), L10n::t("paystatus.overpaid_advance"));
}

TEST(EmployeeRef, DefaultsAndNameRule)
{
    // Null and an array are treated like an empty object, so a missing employee still yields a
    // usable record whose status is "active".
    for (const char *text : {"null", "[1]", "{}"}) {
        const EmployeeRef e = EmployeeRef::fromJson(parsed(text));
        EXPECT_EQ(e.id, 0);
        EXPECT_EQ(e.name, "");
        EXPECT_EQ(e.position, "");
        EXPECT_EQ(e.status, "active") << text;
    }
    const EmployeeRef e = EmployeeRef::fromJson(parsed(
        R"({"id": "12", "full_name": "Ali Valiyev", "name": "Ali", "department": "Sales", "status": "fired"})"));
    EXPECT_EQ(e.id, 12);
    // full_name takes precedence when both names are present.
    EXPECT_EQ(e.name, "Ali Valiyev");
    EXPECT_EQ(e.department, "Sales");
    EXPECT_EQ(e.status, "fired");
}

// approved() holds for "approved" and "partially_paid" but not for "paid". canPay() also needs a
// remaining amount above zero: "0.01" is enough, while zero, a negative amount, null and a missing
// member are not. The match is exact, so "Approved" fails.
TEST(PayrollRow, Payability)
{
    struct Case
    {
        const char *json;
        bool approved;
        bool canPay;
    };
    const std::vector<Case> cases = {
        {R"({})", false, false},
        {R"({"salary_status": "draft", "remaining": 100})", false, false},
        {R"({"salary_status": "paid", "remaining": 100})", false, false},
        {R"({"salary_status": "Approved", "remaining": 100})", false, false},
        {R"({"salary_status": "partially_paid", "remaining": 0})", true, false},
        {R"({"salary_status": "partially_paid"})", true, false},
        {R"({"salary_status": "partially_paid", "remaining": null})", true, false},
        {R"({"salary_status": "partially_paid", "remaining": 150})", true, true},
        {R"({"salary_status": "approved", "remaining": "0.01"})", true, true},
        {R"({"salary_status": "approved", "remaining": "-5"})", true, false},
    };
    for (const Case &c : cases) {
        const PayrollRow r = PayrollRow::fromJson(parsed(c.json));
        EXPECT_EQ(r.approved(), c.approved) << c.json;
        EXPECT_EQ(r.canPay(), c.canPay) << c.json;
    }
    EXPECT_EQ(PayrollRow::fromJson(parsed("{}")).salaryStatus, "draft");
}

TEST(PayrollRow, MonthEmployeeAndAmounts)
{
    test::FakeClock clock(kNow);
    const PayrollRow r = PayrollRow::fromJson(parsed(R"({"salary_id": 9, "month": "2025-03",
        "accrued": "1500000.50", "paid": 1000000, "payment_status": "partial", "pay_day": "2025-04-05"})"));
    EXPECT_EQ(r.salaryId, 9);
    EXPECT_EQ(r.year, 2025);
    EXPECT_EQ(r.month, 3);
    // Amounts in the JSON are in som, whether text or number: "1500000.50" is 150000050 minor
    // units, and the plain 1000000 below is that many som.
    EXPECT_EQ(r.accrued, Money::fromMinor(150000050));
    EXPECT_EQ(r.paid, Money::som(1000000));
    // A missing amount stays absent and does not become zero, so a caller can tell "not given"
    // from "nothing left".
    EXPECT_FALSE(r.remaining);
    EXPECT_EQ(r.paymentStatus, PayrollPayStatus::Partial);
    EXPECT_EQ(r.payDay->date(), QDate(2025, 4, 5));
    EXPECT_EQ(r.employee.id, 0);
    EXPECT_EQ(r.employee.status, "active");

    // With no month in the JSON, both year and month come from the fake clock.
    const PayrollRow noMonth = PayrollRow::fromJson(parsed("{}"));
    EXPECT_EQ(noMonth.year, 2024);
    EXPECT_EQ(noMonth.month, 7);
}

// Decoding must check even amounts that the record does not keep, and a bad one inside a nested
// row, payment or event must fail the outer record. The boolean true and an empty array are as
// unreadable as the text "x".
TEST(PayrollRecords, UnreadableAmountsFailEvenWhenDropped)
{
    // Kept and dropped amount members alike, at every level that is decoded.
    const std::vector<std::pair<const char *, std::function<void(const Json &)>>> cases = {
        {R"({"remaining": "x"})", [](const Json &j) { PayrollRow::fromJson(j); }},
        {R"({"bonus": "x"})", [](const Json &j) { PayrollRow::fromJson(j); }},
        {R"({"advance_carried_in": true})", [](const Json &j) { PayrollRow::fromJson(j); }},
        {R"({"payments": [{"amount": "x"}]})", [](const Json &j) { PayrollRow::fromJson(j); }},
        {R"({"gross": "x"})", [](const Json &j) { PayrollMonth::fromJson(j); }},
        {R"({"paid_bank": []})", [](const Json &j) { PayrollMonth::fromJson(j); }},
        {R"({"amount": "x"})", [](const Json &j) { PayrollEvent::fromJson(j); }},
        {R"({"events": [{"amount": "x"}]})", [](const Json &j) { EmployeeHistory::fromJson(j); }},
        {R"({"open": "x"})", [](const Json &j) { Advance::fromJson(j); }},
        {R"({"row": {"penalty": "x"}})", [](const Json &j) { PayBatchItem::fromJson(j); }},
        {R"({"payment": {"amount": "x"}})", [](const Json &j) { PayBatchItem::fromJson(j); }},
        {R"({"totals": {"amount": "x"}})", [](const Json &j) { PayBatchResult::fromJson(j); }},
        {R"({"by_department": [{"net": "x"}]})", [](const Json &j) { PayrollFund::fromJson(j); }},
    };
    // Each table entry carries its own decoder, because the types have no common one. The JSON
    // text is printed to identify a failing entry.
    for (const auto &[text, decode] : cases)
        EXPECT_THROW(decode(parsed(text)), BadAmountException) << text;

    // Amounts that are absent or null are not unreadable.
    EXPECT_NO_THROW(PayrollRow::fromJson(parsed(R"({"bonus": null, "payments": [{"money_id": 1}, 5]})")));
    // A row or payment that is not an object at all is ignored, so no amount is read from it.
    EXPECT_NO_THROW(PayBatchItem::fromJson(parsed(R"({"row": "x", "payment": "x"})")));
    // The fund totals drop what they cannot read.
    EXPECT_NO_THROW(PayrollFund::fromJson(parsed(R"({"totals": {"gross": "x"}})")));
}

TEST(PayrollMonth, Decodes)
{
    const PayrollMonth m = PayrollMonth::fromJson(parsed(R"({"month": "2024-12", "employees": 7,
        "remaining": "250.00", "due_state": "overdue", "pay_deadline": "2025-01-10"})"));
    EXPECT_EQ(m.year, 2024);
    EXPECT_EQ(m.month, 12);
    EXPECT_EQ(m.employees, 7);
    EXPECT_EQ(m.remaining, Money::som(250));
    EXPECT_FALSE(m.paid);
    EXPECT_EQ(m.dueState, DueState::Overdue);
    EXPECT_EQ(m.payDeadline->date(), QDate(2025, 1, 10));
    // An unrecognised due state, here one with a capital letter, becomes Unknown.
    EXPECT_EQ(PayrollMonth::fromJson(parsed(R"({"due_state": "Overdue"})")).dueState, DueState::Unknown);
}

TEST(PayrollEvent, AccountMethodAndDate)
{
    test::FakeClock clock(kNow);
    const PayrollEvent e = PayrollEvent::fromJson(parsed(
        R"({"kind": "advance", "amount": 100, "account": {"name": "Kassa"}, "by": {"full_name": "Boss"}})"));
    EXPECT_EQ(e.account, "Kassa");
    // No method in the JSON means none in the event. An unknown one, checked below, becomes Cash,
    // so the two cases stay distinct.
    EXPECT_FALSE(e.method);
    EXPECT_EQ(e.date, kNow);
    EXPECT_EQ(e.by, "Boss");
    EXPECT_EQ(e.amount, Money::som(100));

    // Empty text means no account, but an object without a name gives a present, empty one.
    EXPECT_FALSE(PayrollEvent::fromJson(parsed(R"({"account": ""})")).account);
    EXPECT_EQ(PayrollEvent::fromJson(parsed(R"({"account": {}})")).account, "");
    EXPECT_EQ(PayrollEvent::fromJson(parsed(R"({"account": "Bank"})")).account, "Bank");
    // "transfer" is accepted as another spelling for Bank.
    EXPECT_EQ(PayrollEvent::fromJson(parsed(R"({"method": "transfer"})")).method, PayMethod::Bank);
    EXPECT_EQ(PayrollEvent::fromJson(parsed(R"({"method": "weird"})")).method, PayMethod::Cash);
    EXPECT_EQ(PayrollEvent::fromJson(parsed(R"({"date": "2024-01-02"})")).date.date(), QDate(2024, 1, 2));
}

TEST(Advance, NumberUserAccountAndDefaults)
{
    test::FakeClock clock(kNow);
    const Advance a = Advance::fromJson(parsed(R"({"id": 42, "amount": "500.00", "open": 200,
        "period_month": "2024-06", "account": "bank:3", "status": "voided"})"));
    EXPECT_EQ(a.number(), "AVN-42");
    // A missing user decodes as a default Ref, not as an absent one.
    EXPECT_EQ(a.user, Ref{});
    EXPECT_EQ(a.periodYear, 2024);
    EXPECT_EQ(a.periodMonth, 6);
    EXPECT_EQ(a.open, Money::som(200));
    // allocated is not in the JSON and is zero, unlike the amounts of a payroll row, which stay
    // absent.
    EXPECT_EQ(a.allocated, Money());
    ASSERT_TRUE(a.account);
    // The text form of an account is split at the colon into type and id: "bank:3" gives Bank and
    // 3.
    EXPECT_EQ(a.account->type, AccountType::Bank);
    EXPECT_EQ(a.account->id, 3);
    EXPECT_TRUE(a.voided());
    EXPECT_EQ(a.date, kNow);
    // A missing method means Cash for an advance, whereas an event leaves it absent.
    EXPECT_EQ(a.method, PayMethod::Cash);

    const Advance d = Advance::fromJson(parsed(R"({"user": {"id": 5, "name": "Vali"},
        "account": {"type": "cashbox", "id": 2, "name": "Main"}, "method": "card"})"));
    // The number is built from the id, so a record without an id shows "AVN-0".
    EXPECT_EQ(d.number(), "AVN-0");
    EXPECT_EQ(d.user, (Ref{5, "Vali"}));
    EXPECT_EQ(d.account->key(), "cashbox:2");
    EXPECT_EQ(d.account->name, "Main");
    EXPECT_EQ(d.method, PayMethod::Card);
    EXPECT_EQ(d.status, "active");
    EXPECT_FALSE(d.voided());

    // None of these yields an account: no account member, a type without an id, a type in the
    // wrong case, and a bare number.
    for (const char *text :
         {R"({})", R"({"account": "bank:"})", R"({"account": "Bank:3"})", R"({"account": 3})"})
        EXPECT_FALSE(Advance::fromJson(parsed(text)).account) << text;
}

TEST(PayBatchResult, ItemsTotalsAndWarnings)
{
    const PayBatchResult r = PayBatchResult::fromJson(parsed(R"({
        "items": [{"salary_id": 1, "ok": true}, 7, {"salary_id": 2, "ok": 0, "error": {"code": "SHIFT_REQUIRED", "message": "Open a shift"}}],
        "totals": {"amount": "300.50", "ok": 1, "failed": "1"},
        "warnings": [1, "SHIFT_REQUIRED", null], "preview": true})"));
    // The 7 between the two objects is skipped. The size is asserted first because the indexing
    // below would otherwise run past the end.
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_TRUE(r.items[0].ok);
    EXPECT_EQ(r.items[0].code, "");
    EXPECT_EQ(r.items[0].message, "");
    // The number 0 is not the boolean true, so the item counts as failed; its code and message
    // come from the nested error object.
    EXPECT_FALSE(r.items[1].ok);
    EXPECT_EQ(r.items[1].code, "SHIFT_REQUIRED");
    EXPECT_EQ(r.items[1].message, "Open a shift");
    EXPECT_EQ(r.amount, Money::fromMinor(30050));
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.failed, 1);
    // Warnings are converted to text one by one with none dropped, so null becomes "null".
    // Anything other than a list gives no warnings.
    EXPECT_EQ(r.warnings, (QStringList{"1", "SHIFT_REQUIRED", "null"}));

    EXPECT_TRUE(PayBatchResult::fromJson(parsed(R"({"warnings": {"a": "b"}})")).warnings.isEmpty());
    EXPECT_EQ(PayBatchResult::fromJson(parsed("{}")).amount, Money());
}

TEST(PayrollFund, BreakdownAndDepartments)
{
    const PayrollFund f = PayrollFund::fromJson(parsed(R"({"year": 2024, "label": "x",
        "totals": {"accrued": "100.00", "net": 0, "bad": "1 000"},
        "months": [{"month": "2024-01"}], "by_department": [{"department_name": "Sales", "gross": 10}]})"));
    EXPECT_EQ(f.year, 2024);
    EXPECT_TRUE(f.hasBreakdown());
    // "1 000" is not a readable amount because of its space, so only accrued and net remain. The
    // zero net is kept, since zero is a value and not a gap.
    EXPECT_EQ(f.totals.size(), 2);
    EXPECT_EQ(f.totals.value("net"), Money());
    ASSERT_EQ(f.months.size(), 1u);
    EXPECT_EQ(f.months[0].month, 1);
    ASSERT_EQ(f.byDepartment.size(), 1u);
    EXPECT_EQ(f.byDepartment[0].name, "Sales");
    EXPECT_EQ(f.byDepartment[0].gross, Money::som(10));
    EXPECT_FALSE(f.byDepartment[0].net);

    // Here the only total is unreadable and dropped, which leaves nothing to break down. In the
    // next check accrued alone is not enough either, though above it was together with a zero net.
    EXPECT_FALSE(PayrollFund::fromJson(parsed(R"({"totals": {"gross": "abc"}})")).hasBreakdown());
    EXPECT_FALSE(PayrollFund::fromJson(parsed(R"({"totals": {"accrued": 5}})")).hasBreakdown());
}

// The replacement for a missing name is chosen while decoding and stored as finished text, so
// records must be decoded again to follow a change of language.
TEST(FundDepartment, MissingNameInUiLanguageAtDecoding)
{
    const Json noName = parsed(R"({"department_name": null})");
    {
        // Each guard lives in its own block so that its language setting ends before the next one
        // begins.
        LangGuard ru(AppLang::Ru);
        EXPECT_EQ(FundDepartment::fromJson(noName).name, QString::fromUtf8("Без отдела"));
    }
    {
        LangGuard en(AppLang::En);
        EXPECT_EQ(FundDepartment::fromJson(noName).name, "No department");
    }
    // An empty name is a given value and is kept; only a missing one gets the translated text.
    EXPECT_EQ(FundDepartment::fromJson(parsed(R"({"department_name": ""})")).name, "");
}

} // namespace payroll_test
