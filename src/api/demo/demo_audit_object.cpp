// How the demo's audit entries name the record a write touched: as its own screen names it (a
// handover by its number "NT-00103", a supplier by its name), as parameters the client puts in words.

#include "api/demo/demo_audit_object.h"

#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "api/models/approvals.h"
#include "api/models/attachments.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/cash_handovers.h"
#include "api/models/collections.h"
#include "api/models/debts.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/notifications.h"
#include "api/models/opening_balance.h"
#include "api/models/payroll.h"
#include "api/models/referral.h"
#include "api/models/security_records.h"
#include "api/models/session.h"

namespace orv {

namespace {

DemoAuditObject auditObject(const char *kind, std::optional<qint64> id,
                            std::initializer_list<std::pair<const char *, QString>> name)
{
    DemoAuditObject o;
    o.kind = QString::fromLatin1(kind);
    if (id && *id != 0)
        o.id = id;
    for (const auto &[key, value] : name)
        if (!value.isEmpty())
            o.name[key] = value.toStdString();
    return o;
}

} // namespace

DemoAuditObject demoAuditObject(const Account &account)
{
    return auditObject(account.ref.type == AccountType::Cashbox ? "cashbox" : "bank_account", account.ref.id,
                       {{"name", account.ref.name}});
}

DemoAuditObject demoAuditObject(const AccountableAdvance &advance)
{
    return auditObject("accountable_advance", advance.id,
                       {{"number", advance.number}, {"employee", advance.employee.name}});
}

DemoAuditObject demoAuditObject(const Advance &advance)
{
    return auditObject("advance", advance.id,
                       {{"number", advance.number()}, {"employee", advance.user.name}});
}

DemoAuditObject demoAuditObject(const Approval &approval)
{
    return auditObject("approval", approval.id, {{"kind", approval.kind}, {"subject", approval.subject}});
}

DemoAuditObject demoAuditObject(const Attachment &attachment)
{
    // A file is its uploader's alone: the trail names the document it belongs to, which its write
    // adds, not the file's own name.
    return auditObject("attachment", attachment.id, {});
}

DemoAuditObject demoAuditObject(const BankImport &import)
{
    return auditObject("bank_import", import.id, {{"name", import.fileName}});
}

DemoAuditObject demoAuditObject(const BankLine &line)
{
    // A line is known by its document and who paid, and always by its amount; without a document, by
    // its day as well.
    return auditObject("bank_line", line.id,
                       {{"number", line.docNumber},
                        {"name", line.counterparty},
                        {"date", line.docNumber.isEmpty() ? line.date.date().toString(Qt::ISODate) : QString()},
                        {"amount", line.amount.toDecimalString()}});
}

DemoAuditObject demoAuditObject(const CashHandover &handover)
{
    // The cash in hand and whose it is: what the holder and the accountant know a handover by.
    return auditObject("cash_handover", handover.id,
                       {{"number", handover.number},
                        {"customer", handover.customer ? handover.customer->name : QString()},
                        {"amount", handover.amount.toDecimalString()}});
}

DemoAuditObject demoAuditObject(const Category &category)
{
    return auditObject("category", category.id, {{"name", category.name}});
}

DemoAuditObject demoAuditObject(const CollectionItem &collection)
{
    return auditObject("collection", collection.id, {{"name", collection.customer.name}});
}

DemoAuditObject demoAuditObject(const Counterparty &party)
{
    const char *kind = party.type == CounterpartyType::Supplier   ? "supplier"
                       : party.type == CounterpartyType::Employee ? "employee"
                                                                  : "customer";
    return auditObject(kind, party.id, {{"name", party.name}});
}

DemoAuditObject demoAuditObject(const CustomerNotificationRow &notification)
{
    return auditObject("customer_notification", notification.id,
                       {{"event", notification.event}, {"name", notification.customerName}});
}

DemoAuditObject demoAuditObject(const DebtOrder &order)
{
    return auditObject("order", order.orderId, {{"number", order.number}});
}

DemoAuditObject demoAuditObject(const Device &device)
{
    return auditObject("device", device.id, {{"name", device.name}});
}

DemoAuditObject demoAuditObject(const DraftInfo &)
{
    // A draft is its maker's alone: the trail says one was kept, not what it holds.
    return auditObject("draft", std::nullopt, {});
}

DemoAuditObject demoAuditObject(const Expense &expense)
{
    return auditObject("expense", expense.id, {{"number", expense.number()}});
}

DemoAuditObject demoAuditObject(const ExpenseTemplate &expenseTemplate)
{
    return auditObject("expense_template", expenseTemplate.id, {{"name", expenseTemplate.title()}});
}

DemoAuditObject demoAuditObject(const MoneyRecord &record)
{
    // An entry is known by its number and its amount, as the journal lists it.
    return auditObject("money_record", record.id,
                       {{"number", record.number}, {"amount", record.amount.toDecimalString()}});
}

DemoAuditObject demoAuditObject(const Netting &netting)
{
    return auditObject("netting", netting.id, {{"number", netting.number}});
}

DemoAuditObject demoAuditObject(const OpeningDoc &opening)
{
    return auditObject("opening_balances", opening.id, {{"date", opening.asOf.date().toString(Qt::ISODate)}});
}

DemoAuditObject demoAuditObject(const PayrollRow &row)
{
    return auditObject(
        "salary", row.salaryId,
        {{"employee", row.employee.name},
         {"month", QStringLiteral("%1-%2").arg(row.year).arg(row.month, 2, 10, QLatin1Char('0'))}});
}

DemoAuditObject demoAuditObject(const ReconAct &act)
{
    return auditObject("recon_act", act.id, {{"number", act.number}, {"name", act.counterparty.name}});
}

DemoAuditObject demoAuditObject(const ReferralPolicyModel &policy)
{
    return auditObject("referral_policy", policy.id, {{"name", policy.name}});
}

DemoAuditObject demoAuditObject(const ReferralRewardRow &reward)
{
    return auditObject("referral_reward", reward.id, {{"name", reward.referrerName}});
}

DemoAuditObject demoAuditObject(const ReferralRow &referral)
{
    return auditObject("referral", referral.id, {{"name", referral.candidateName}});
}

DemoAuditObject demoAuditObject(const SalaryApprovalRow &row)
{
    return auditObject("salary", row.salaryId, {{"employee", row.employee.name}});
}

DemoAuditObject demoAuditObject(const Shift &shift)
{
    return auditObject("cash_shift", shift.id, {});
}

} // namespace orv
