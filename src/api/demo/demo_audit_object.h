#pragma once

#include "api/json.h"

#include <QString>

#include <optional>

namespace orv {

struct Account;
struct AccountableAdvance;
struct Advance;
struct Approval;
struct Attachment;
struct BankImport;
struct BankLine;
struct CashHandover;
struct Category;
struct CollectionItem;
struct Counterparty;
struct DebtOrder;
struct Device;
struct DraftInfo;
struct Expense;
struct ExpenseTemplate;
struct MoneyRecord;
struct Netting;
struct OpeningDoc;
struct PayrollRow;
struct ReconAct;
struct ReferralPolicyModel;
struct ReferralRewardRow;
struct ReferralRow;
struct CustomerNotificationRow;
struct SalaryApprovalRow;
struct Shift;

// What an audit entry names: the kind of record (a code the client turns into words), its id, and
// what users know it by (its number or name; an export's report and format), as parameters.
struct DemoAuditObject
{
    QString kind;
    std::optional<qint64> id;
    Json name = Json::object();
};

// The record a write's result is, as its own screen names it. A result of another type names
// nothing: its write names what it touched itself, or the entry names the action's family.
template<class T> DemoAuditObject demoAuditObject(const T &)
{
    return {};
}
DemoAuditObject demoAuditObject(const Account &account);
DemoAuditObject demoAuditObject(const AccountableAdvance &advance);
DemoAuditObject demoAuditObject(const Advance &advance);
DemoAuditObject demoAuditObject(const Approval &approval);
DemoAuditObject demoAuditObject(const Attachment &attachment);
DemoAuditObject demoAuditObject(const BankImport &import);
DemoAuditObject demoAuditObject(const BankLine &line);
DemoAuditObject demoAuditObject(const CashHandover &handover);
DemoAuditObject demoAuditObject(const Category &category);
DemoAuditObject demoAuditObject(const CollectionItem &collection);
DemoAuditObject demoAuditObject(const Counterparty &party);
DemoAuditObject demoAuditObject(const CustomerNotificationRow &notification);
DemoAuditObject demoAuditObject(const DebtOrder &order);
DemoAuditObject demoAuditObject(const Device &device);
DemoAuditObject demoAuditObject(const DraftInfo &draft);
DemoAuditObject demoAuditObject(const Expense &expense);
DemoAuditObject demoAuditObject(const ExpenseTemplate &expenseTemplate);
DemoAuditObject demoAuditObject(const MoneyRecord &record);
DemoAuditObject demoAuditObject(const Netting &netting);
DemoAuditObject demoAuditObject(const OpeningDoc &opening);
DemoAuditObject demoAuditObject(const PayrollRow &row);
DemoAuditObject demoAuditObject(const ReconAct &act);
DemoAuditObject demoAuditObject(const ReferralPolicyModel &policy);
DemoAuditObject demoAuditObject(const ReferralRewardRow &reward);
DemoAuditObject demoAuditObject(const ReferralRow &referral);
DemoAuditObject demoAuditObject(const SalaryApprovalRow &row);
DemoAuditObject demoAuditObject(const Shift &shift);

} // namespace orv
