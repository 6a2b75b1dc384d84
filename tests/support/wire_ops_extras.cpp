// Salary settings and their change requests, the payroll reports paged here, bank alerts, supply
// pricing, outflow confirmations, new customers and suppliers, the tax-number lookup and the extras'
// raw reads as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/accountant.h"
#include "api/models/expenses.h"
#include "api/models/outflow.h"
#include "api/models/supplies.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Covers the accountant's remaining calls, from salary settings and payroll reports through supply
// pricing and outflow confirmations to new customers and suppliers. Small builders prepare the
// drafts and report queries, each with a short form and a full one. extrasOps registers the record
// shapes and returns the operations, whose closures use those builders. Some writes exist twice on
// the same path, once with a write key and once without, and the contract's flag tells the two
// apart.
const Record kExtrasRecords[] = {
    {"SalarySettings",
     "salary_type base_salary?:n piece_rate?:n salary_percent?:n pending?:{new?:* created_at?:t}"},
    {"SalaryChange",
     "id:i kind? employee_id?:i employee? position? month? old?:* new?:* status? requested_by? created_at?:t"},
    {"ManagerIncomeRow",
     "manager orders_count?:i customers_count?:i new_customers?:i orders_sum?:m profit_sum?:m paid_sum?:m "
     "debt_sum?:m bonus_sum?:m share_pct?:n"},
    {"EmployeePayRow", "full_name position? advance?:m salary?:m total?:m months?:[{month? total?:m}]"},
    {"BankAlert",
     "account firm? as_of?:d statement_balance?:m system_balance?:m difference?:m status? snooze_until?:t"},
    {"SupplyMaterial", "id?:i code? name? unit?"},
    {"SupplyConfig", "can_price?:b markup_percent?:n firms?:[{name?}] materials?:[@SupplyMaterial]"},
    {"SupplyItem",
     "id:i material_id?:i code? name unit? stock_unit? quantity?:n price?:n freight?:n vat_amount?:n "
     "cost_total?:n sale_total?:n stock_qty?:n"},
    {"Supply",
     "id:i number doc_date?:d supplier? spec_number? vat_percent?:n markup_percent?:n cost_total?:n "
     "vat_total?:n sale_total?:n freight_total?:n status? department? source? priced_at?:t can_price?:b "
     "created_by? note? items?:[@SupplyItem]"},
    {"OutflowConfirmation",
     "op_label? status amount?:m account?:@AccountRef subject? seconds_left?:i error_code? note? "
     "result?:{payment_ids?:[i]} counterparty?:{name?} id?:i op? created_at?:t expires_at?:t"},
    {"NewParty", "id:i name? phone? inn?"},
    {"InnInfo",
     "locked?:[s] company_name? address? oked? director_last_name? director_first_name? "
     "director_patronymic? phone? email? inn? mfo? bank_name? bank_account? vat_code?"},
};

// Shared by requestSalarySettings and sendSalarySettingsRequest, which post the same body to the
// same path and differ in the write key. The three numbers are optional because a call passes one
// salary type with one value.
#define ORV_WIRE_SETTINGS_BODY "salary_type base_salary?:n piece_rate?:n salary_percent?:n"

// Builds the body for createSupplier and createSupplierKeyed. The short form has only the name,
// the one field their contracts list without a question mark; the full form sets all ten optional
// ones.
SupplierDraft supplierDraft(bool full)
{
    SupplierDraft d;
    // The name has a non-ASCII letter, so both forms send text beyond plain ASCII.
    d.name = QStringLiteral("Qogʻoz savdo");
    if (full) {
        // These codes stay text although they are all digits. As a number the bank code 01018
        // would become 1018, and the 20-digit account below is too large even for an unsigned
        // 64-bit integer.
        d.inn = QStringLiteral("305917284");
        // Set together with the tax number, as in customerDraft; the short forms leave both alone.
        d.innVerified = true;
        d.director = QStringLiteral("Ali Valiyev");
        d.phone = QStringLiteral("+998901234567");
        d.address = QStringLiteral("Toshkent");
        d.bank = QStringLiteral("Kapitalbank");
        d.account = QStringLiteral("20208000900100001001");
        d.mfo = QStringLiteral("01018");
        d.oked = QStringLiteral("46900");
        d.vatCode = QStringLiteral("326010012345");
    }
    return d;
}

// Builds the body for createCustomer. Unlike the supplier draft, the text values sit in a map,
// while the type and the verified flag are members of their own.
CustomerDraft customerDraft(bool full)
{
    CustomerDraft d;
    d.type = QStringLiteral("company");
    // The map's keys are spelled exactly as in the contract (company_name, phone, inn), so
    // renaming one there means renaming it here.
    d.fields.insert(QStringLiteral("company_name"), QStringLiteral("Bosmaxona"));
    if (full) {
        d.fields.insert(QStringLiteral("phone"), QStringLiteral("+998901234567"));
        d.fields.insert(QStringLiteral("inn"), QStringLiteral("305917284"));
        d.innVerified = true;
    }
    return d;
}

// Extends the common list query with the filters of the two payroll reports. The year is always
// set because both contracts require it.
ListQuery yearQuery(bool full)
{
    ListQuery q = listQuery(full);
    q.filters.insert(QStringLiteral("year"), QStringLiteral("2025"));
    // managerIncome lists month as optional, but employeePay's contract has the year alone. Both
    // get this same query, so with full the employeePay call is handed a month that its contract
    // does not list.
    if (full)
        q.filters.insert(QStringLiteral("month"), QStringLiteral("3"));
    return q;
}

} // namespace

// Returns the extras' operations; the drafts and queries are built inside the closures, afresh for
// each run.
std::vector<Op> extrasOps()
{
    // Needed before the contracts are read: Supply refers to SupplyItem and SupplyConfig to
    // SupplyMaterial, and the answers name the outer records.
    addRecords(kExtrasRecords);
    // The two settings calls together cover all three salary types: monthly 4000000 and piece 1500
    // in one, percent 12.5 and monthly 4000000 in the other. requestSalaryBonus leaves out both
    // amounts without full, whereas sendSalaryBonusRequest keeps the bonus of 50 and drops only
    // the penalty. supplies starts from the same listQuery as the bank lists but documents plain
    // names such as search and from. priceSupply passes total and freight as Money, yet its
    // contract types them n, as the Supply records do. extrasGet returns the awaited reply
    // directly, without answerView, and its contract accepts any rows.
    return {
        {"salarySettings",
         {"GET", "/v1/accounting/payroll/employees/{}/settings", "", "", false, "data:@SalarySettings"},
         ORV_WIRE_CALL(awaitTask(a.salarySettings(id.employee)); return Json();)},
        {"requestSalarySettings",
         {"POST", "/v1/accounting/payroll/employees/{}/settings", "", ORV_WIRE_SETTINGS_BODY, false, "data:{id:i}"},
         ORV_WIRE_CALL(awaitTask(a.requestSalarySettings(id.employee, full ? SalaryType::Monthly : SalaryType::Piece,
                                                         DecimalNumber(full ? 4000000 : 1500)));
                       return Json();)},
        {"requestSalaryBonus",
         {"POST", "/v1/accounting/payroll/{}/bonus", "", "bonus?:m penalty?:m", false, "data:{id:i}"},
         ORV_WIRE_CALL(awaitTask(a.requestSalaryBonus(id.salary, full ? std::optional<Money>(Money::som(50)) : std::nullopt,
                                                      full ? std::optional<Money>(Money::som(10)) : std::nullopt));
                       return Json();)},
        {"sendSalarySettingsRequest",
         {"POST", "/v1/accounting/payroll/employees/{}/settings", "", ORV_WIRE_SETTINGS_BODY, true, "data:{id:i}"},
         ORV_WIRE_CALL(awaitTask(a.sendSalarySettingsRequest(
                           id.employee, full ? SalaryType::Percent : SalaryType::Monthly,
                           full ? *DecimalNumber::parse(u"12.5") : DecimalNumber(4000000),
                           testWriteKey(QStringLiteral("k-sal"))));
                       return Json();)},
        {"sendSalaryBonusRequest",
         {"POST", "/v1/accounting/payroll/{}/bonus", "", "bonus?:m penalty?:m", true, "data:{id:i}"},
         ORV_WIRE_CALL(awaitTask(a.sendSalaryBonusRequest(
                           id.salary, Money::som(50), full ? std::optional<Money>(Money::som(10)) : std::nullopt,
                           testWriteKey(QStringLiteral("k-bonus"))));
                       return Json();)},
        {"salaryChanges", {"GET", "/v1/accounting/salary-changes", "status?", "", false, "data:[@SalaryChange]"},
         ORV_WIRE_CALL(awaitTask(a.salaryChanges(listQuery(full))); return Json();)},
        {"managerIncome",
         {"GET", "/v1/accounting/reports/manager-income", "year:i month?", "", false,
          "data:{rows:[@ManagerIncomeRow]}"},
         ORV_WIRE_CALL(awaitTask(a.managerIncome(yearQuery(full))); return Json();)},
        {"employeePay",
         {"GET", "/v1/accounting/reports/employee-pay", "year:i", "", false, "data:{rows:[@EmployeePayRow]}"},
         ORV_WIRE_CALL(awaitTask(a.employeePay(yearQuery(full))); return Json();)},
        {"bankAlerts", {"GET", "/v1/accounting/bank-alerts", "", "", false, "data:[@BankAlert]"},
         ORV_WIRE_CALL(awaitTask(a.bankAlerts()); return Json();)},
        {"supplyConfig", {"GET", "/v1/material-docs/config", "", "", false, "data:@SupplyConfig"},
         ORV_WIRE_CALL(awaitTask(a.supplyConfig()); return Json();)},
        {"supplies",
         {"GET", "/v1/material-docs/supplies", "page:i per_page:i status? search? from?:d to?:d", "", false,
          "data:[@Supply] meta:{$page}"},
         ORV_WIRE_CALL(return answerView(awaitTask(a.supplies(listQuery(full))));)},
        {"priceSupply",
         {"POST", "/v1/material-docs/supplies/{}/price", "", "vat_percent:n items:[{id:i price:n total:n freight:n}]",
          false, "data:{status?}"},
         ORV_WIRE_CALL(SupplyPriceLine line; line.id = 5; line.price = *DecimalNumber::parse(u"10.5");
                       line.total = Money::som(112); line.freight = Money::som(5);
                       awaitTask(a.priceSupply(id.other, {line}, 12.0));
                       return Json();)},
        {"outflowConfirmation",
         {"GET", "/v1/accounting/outflow-confirmations/{}", "", "", false, "data:@OutflowConfirmation"},
         ORV_WIRE_CALL(awaitTask(a.outflowConfirmation(id.other)); return Json();)},
        {"cancelOutflowConfirmation",
         {"POST", "/v1/accounting/outflow-confirmations/{}/cancel", "", "", false, "data:@OutflowConfirmation"},
         ORV_WIRE_CALL(awaitTask(a.cancelOutflowConfirmation(id.other)); return Json();)},
        {"createCustomer",
         {"POST", "/v1/accounting/customers", "", "type company_name? phone? inn? inn_verified?:b", false,
          "data:{customer?:@NewParty}"},
         ORV_WIRE_CALL(awaitTask(a.createCustomer(customerDraft(full))); return Json();)},
        {"createSupplier",
         {"POST", "/v1/accounting/suppliers", "",
          "name inn? inn_verified?:b director? phone? address? bank? account? mfo? oked? vat_code?", false,
          "data:@NewParty"},
         ORV_WIRE_CALL(awaitTask(a.createSupplier(supplierDraft(full))); return Json();)},
        {"createSupplierKeyed",
         {"POST", "/v1/accounting/suppliers", "",
          "name inn? inn_verified?:b director? phone? address? bank? account? mfo? oked? vat_code?", true,
          "data:@NewParty"},
         ORV_WIRE_CALL(awaitTask(a.createSupplierKeyed(supplierDraft(full), testWriteKey(QStringLiteral("k-sup"))));
                       return Json();)},
        {"lookupInn", {"GET", "/v1/lookup/inn/{}", "", "", false, "data:@InnInfo"},
         ORV_WIRE_CALL(awaitTask(a.lookupInn(QStringLiteral("305917284"))); return Json();)},
        {"extrasGet", {"GET", "/v1/debtors", "page?:i", "", false, "data:[*] meta?:*"},
         ORV_WIRE_CALL(QueryMap q; if (full) q.insert(QStringLiteral("page"), QStringLiteral("2"));
                       return awaitTask(a.extrasGet(QStringLiteral("/v1/debtors"), q));)},
    };
}

} // namespace orv::test::wire
