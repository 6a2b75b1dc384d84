/*
 * Decides whether the demo server's user may run an operation. A constant table gives each listed
 * operation one permission code and the reach of what its user sees. demoOperationName cuts the
 * operation's name out of a function signature; demoCheckAccess finds the row through demoAccess
 * and throws the same refusal when the row or the right is missing or a restricted user asks for a
 * Firm row. A DemoAccessSubstitute puts another row in front of the table for as long as it lives.
 * The demoRequire functions ask for rights beyond the single code a row can hold.
 */
#include "api/demo/demo_access.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_pack_state.h"
#include "api/demo/demo_texts.h"

#include <array>

namespace orv {

// Its own namespace: a unity build joins this file with the families that spell the same codes.
namespace demo_access_rows {

// The permission codes, by the names the roles' table gives them.
constexpr const char *kSession = "";
// Asked for by exports, the approval lists, the audit log, settings and extrasGet. None of these
// rows is Firm, so demoCheckAccess lets a restricted user with this right through to the
// operation's own tests.
constexpr const char *kDesk = "accounting.desktop.use";
// Not a read-only right despite its ending: createBankImport, matchBankLine, uploadAttachment,
// deleteAttachment, createCustomer and createSupplier ask for it too. Giving it to a role that
// should only look also opens these writes.
constexpr const char *kPayView = "payments.payment.view";
// Also covers payments of other families: paySalary, giveAdvance, payExpense, postBankLine and
// settleReferralReward ask for this code. A row holds one code, so demoCheckAccess does not ask
// such a user for salaries.salary.view or expenses.expense.view as well.
constexpr const char *kPayCreate = "payments.payment.create";
// Refunds, stornos and the four decisions on a referral reward stand on this code. Paying the
// reward takes kPayCreate, so approving and paying can lie with different people.
constexpr const char *kPayApprove = "payments.payment.approve";
constexpr const char *kOwnerMoney = "accounting.owner_money.manage";
constexpr const char *kCashView = "cashbox.cashbox.view";
// approveShiftDiff is a Firm row while closeShift is a Cashboxes one: a restricted user with
// kCashUpdate passes the check for closing a shift but is refused the approval of a difference,
// even when holding this code.
constexpr const char *kDiffApprove = "accounting.cash.diff_approve";
constexpr const char *kCashUpdate = "cashbox.cashbox.update";
// The operations named settings and updateSettings do not use it: they ask for kDesk and kAdmin.
// This code opens changes to categories, opening balances, referral policies and the notification
// policy.
constexpr const char *kSettings = "accounting.settings.manage";
// Each of its rows is Firm, so a restricted user is refused administration even with this right.
// saveMaterialRequestConfig stands on it too, while reading that configuration takes kStock.
constexpr const char *kAdmin = "accounting.admin.manage";
// Separate from kSettings, which saveOpening asks for: the right to save opening balances does not
// bring the right to approve them.
constexpr const char *kOpeningApprove = "accounting.opening.approve";
// demoRequireCustomerFinance spells this code out a second time. Change both together, or the
// table and that check ask for different rights.
constexpr const char *kCustomerFinance = "customers.customer.finance";
constexpr const char *kExpenseView = "expenses.expense.view";
constexpr const char *kExpenseCreate = "expenses.expense.create";
constexpr const char *kExpenseUpdate = "expenses.expense.update";
constexpr const char *kSalaryView = "salaries.salary.view";
// Repeated as a literal in demoRequirePayAmounts, so the two change together. Reading
// salarySettings and salaryChanges needs only kSalaryView; requesting a change to them needs this
// code.
constexpr const char *kSalaryFinance = "salaries.salary.finance";
constexpr const char *kSalaryApprove = "salaries.salary.approve";
// priceSupply is a write under this view code, so a holder can also price supplies.
constexpr const char *kStock = "warehouse.stock.view";
// Several reports ask for another code: agingReport takes kCustomerFinance, payrollFund
// kSalaryFinance and stockValue kStock. demoRequireReports repeats this one as a literal.
constexpr const char *kReports = "reports.report.view";
// decideApproval is Firm, while approvals and cancelApproval are OwnActions rows under kDesk: the
// check lets a restricted user list and cancel, but not decide.
constexpr const char *kDecide = "accounting.approval.decide";
constexpr const char *kPeriodClose = "accounting.period.close";
// Does not include kPeriodClose: a user with this code alone can lock a month but is refused
// monthChecklist and periodYear.
constexpr const char *kPeriodLock = "accounting.period.lock";
constexpr const char *kReceivables = "accounting.receivables.view";
// assignCollection and logCollection are writes too, but stay with kReceivables. This code is for
// saving installments, nettings and reconciliation acts.
constexpr const char *kReceivablesManage = "accounting.receivables.manage";
constexpr const char *kRelease = "accounting.release.decide";
constexpr const char *kAccountable = "accounting.accountable.manage";
// Also guards the list cashHandovers, so a user with only kHandoverCreate can make a handover but
// not read that list.
constexpr const char *kHandoverAccept = "accounting.handover.accept";
constexpr const char *kHandoverCreate = "accounting.handover.create";

using S = DemoSees;

// Rows in the contract's order, family by family. A write names the audit action it records.
constexpr std::array kTable{
    // Session, devices, the app's own configuration: the signed-in user's own things. The devices are
    // records of their users, reached through the frame; the rest is the session's own state.
    DemoAccess{"login", kSession, S::Self, "auth.login"},
    DemoAccess{"verifyTwoFactor", kSession, S::Self, "auth.login.2fa"},
    DemoAccess{"logout", kSession, S::Self, "auth.logout"},
    DemoAccess{"sessions", kSession, S::Self, ""},
    DemoAccess{"revokeSession", kSession, S::Self, "auth.session.revoke"},
    DemoAccess{"revokeOtherSessions", kSession, S::Self, "auth.session.revoke_others"},
    DemoAccess{"registerDevice", kSession, S::OwnActions, "auth.device.register"},
    DemoAccess{"devices", kSession, S::OwnActions, ""},
    DemoAccess{"revokeDevice", kSession, S::OwnActions, "auth.device.revoke"},
    DemoAccess{"capabilities", kSession, S::Cashboxes, ""},
    DemoAccess{"setPin", kSession, S::OwnActions, "auth.pin.changed", "", "auth.pin.set"},
    DemoAccess{"unlock", kSession, S::OwnActions, "auth.unlock", "", "auth.pin.confirm"},
    DemoAccess{"extendUnlock", kSession, S::Self, ""},
    DemoAccess{"lock", kSession, S::Self, "auth.lock"},
    DemoAccess{"commandStatus", kSession, S::Self, ""},
    DemoAccess{"appConfig", kSession, S::All, ""},
    // The cash book.
    DemoAccess{"money", kPayView, S::Cashboxes, ""},
    DemoAccess{"moneyDetail", kPayView, S::Cashboxes, ""},
    DemoAccess{"createMoney", kPayCreate, S::Cashboxes, "money.create"},
    DemoAccess{"ownerMoney", kOwnerMoney, S::Firm, "money.owner"},
    DemoAccess{"transfer", kPayCreate, S::Cashboxes, "money.transfer"},
    DemoAccess{"refund", kPayApprove, S::Firm, "money.refund"},
    DemoAccess{"storno", kPayApprove, S::Firm, "money.storno"},
    DemoAccess{"setMethod", kPayCreate, S::Cashboxes, "money.method"},
    DemoAccess{"receiptPdf", kPayView, S::Cashboxes, "export.receipt"},
    DemoAccess{"saveReceiptPdf", kPayView, S::Cashboxes, "", "receiptPdf"},
    DemoAccess{"entryChanges", kPayView, S::Cashboxes, ""},
    DemoAccess{"requestEntryChange", kPayCreate, S::Cashboxes, "money.change_request"},
    DemoAccess{"drafts", kPayCreate, S::OwnActions, ""},
    DemoAccess{"draft", kPayCreate, S::OwnActions, ""},
    DemoAccess{"createDraft", kPayCreate, S::OwnActions, "money.draft.create"},
    DemoAccess{"updateDraft", kPayCreate, S::OwnActions, "money.draft.update"},
    DemoAccess{"deleteDraft", kPayCreate, S::OwnActions, "money.draft.delete"},
    DemoAccess{"approveShiftDiff", kDiffApprove, S::Firm, "cash.shift.diff_approve"},
    DemoAccess{"cashbook", kPayView, S::Cashboxes, ""},
    DemoAccess{"cashShifts", kCashView, S::Cashboxes, ""},
    DemoAccess{"openShift", kCashUpdate, S::Cashboxes, "cash.shift.open"},
    DemoAccess{"closeShift", kCashUpdate, S::Cashboxes, "cash.shift.close"},
    DemoAccess{"categories", kPayView, S::All, ""},
    DemoAccess{"createCategory", kSettings, S::All, "accounting.category.create"},
    DemoAccess{"updateCategory", kSettings, S::All, "accounting.category.update"},
    DemoAccess{"counterparties", kPayView, S::All, ""},
    DemoAccess{"expenses", kExpenseView, S::Firm, ""},
    DemoAccess{"createExpense", kExpenseCreate, S::Firm, "expense.create"},
    DemoAccess{"payExpense", kPayCreate, S::Firm, "expense.pay"},
    DemoAccess{"cashboxes", kCashView, S::Cashboxes, ""},
    DemoAccess{"bankAccounts", kPayView, S::Cashboxes, ""},
    // Transfers from the firm's bank to a cashier's card.
    DemoAccess{"kassaStaff", kPayView, S::All, ""},
    DemoAccess{"cashierTransfers", kPayView, S::Firm, ""},
    DemoAccess{"sendCashierTransfer", kPayCreate, S::Firm, "bank.card_transfer"},
    DemoAccess{"materialRequestConfig", kStock, S::Firm, ""},
    DemoAccess{"saveMaterialRequestConfig", kAdmin, S::Firm, "accounting.material_config"},
    // Payroll, advances, attendance and the debts.
    DemoAccess{"payrollMonths", kSalaryView, S::Firm, ""},
    DemoAccess{"payrollMonth", kSalaryView, S::Firm, ""},
    DemoAccess{"paySalary", kPayCreate, S::Firm, "payroll.pay"},
    DemoAccess{"payBatch", kPayCreate, S::Firm, "payroll.pay_batch"},
    DemoAccess{"payslipPdf", kSalaryView, S::Firm, "export.payslip"},
    DemoAccess{"savePayslipPdf", kSalaryView, S::Firm, "", "payslipPdf"},
    DemoAccess{"advances", kSalaryView, S::Firm, ""},
    DemoAccess{"giveAdvance", kPayCreate, S::Firm, "payroll.advance.give"},
    DemoAccess{"returnAdvance", kPayCreate, S::Firm, "payroll.advance.return"},
    DemoAccess{"voidAdvance", kPayCreate, S::Firm, "payroll.advance.void"},
    DemoAccess{"employeeHistory", kSalaryView, S::Firm, ""},
    DemoAccess{"attendance", kSalaryView, S::Firm, ""},
    DemoAccess{"customerDebts", kCustomerFinance, S::Firm, ""},
    DemoAccess{"customerDebt", kCustomerFinance, S::Firm, ""},
    DemoAccess{"supplierDebts", kPayView, S::Firm, ""},
    DemoAccess{"supplierDebt", kPayView, S::Firm, ""},
    DemoAccess{"debtOrders", kPayView, S::OneCustomer, ""},
    DemoAccess{"paymentDueHistory", kCustomerFinance, S::Firm, ""},
    DemoAccess{"changePaymentDue", kCustomerFinance, S::Firm, "money.due_date.change"},
    // Reports, search and exports.
    DemoAccess{"dashboard", kPayView, S::Cashboxes, ""},
    DemoAccess{"calendar", kPayView, S::Firm, ""},
    DemoAccess{"dailyReport", kReports, S::Firm, ""},
    DemoAccess{"monthlyReport", kReports, S::Firm, ""},
    DemoAccess{"yearlyReport", kReports, S::Firm, ""},
    DemoAccess{"payrollFund", kSalaryFinance, S::Firm, ""},
    DemoAccess{"expenseAnalysis", kReports, S::Firm, ""},
    DemoAccess{"agingReport", kCustomerFinance, S::Firm, ""},
    DemoAccess{"stockValue", kStock, S::Firm, ""},
    DemoAccess{"search", kPayView, S::Cashboxes, ""},
    // Each report's own right is checked by the export itself.
    DemoAccess{"createExport", kDesk, S::OwnActions, "export.create"},
    DemoAccess{"exportStatus", kDesk, S::OwnActions, ""},
    DemoAccess{"exportDownload", kDesk, S::OwnActions, ""},
    DemoAccess{"saveExportDownload", kDesk, S::OwnActions, "", "exportDownload"},
    // The bank: statements and their lines.
    DemoAccess{"bankImports", kPayView, S::Firm, ""},
    DemoAccess{"bankImport", kPayView, S::Firm, ""},
    DemoAccess{"createBankImport", kPayView, S::Firm, "bank.import.create"},
    DemoAccess{"updateBankImportMapping", kPayView, S::Firm, "bank.import.mapping"},
    DemoAccess{"commitBankImport", kPayView, S::Firm, "bank.import.commit"},
    DemoAccess{"cancelBankImport", kPayView, S::Firm, "bank.import.cancel"},
    DemoAccess{"autoMatchBankImport", kPayView, S::Firm, "bank.import.auto_match"},
    DemoAccess{"bankImportRows", kPayView, S::Firm, ""},
    DemoAccess{"bankImportFile", kPayView, S::Firm, ""},
    DemoAccess{"saveBankImportFile", kPayView, S::Firm, "", "bankImportFile"},
    DemoAccess{"bankLines", kPayView, S::Firm, ""},
    DemoAccess{"bankLine", kPayView, S::Firm, ""},
    DemoAccess{"bankLineSuggestions", kPayView, S::Firm, ""},
    DemoAccess{"matchBankLine", kPayView, S::Firm, "bank.line.match"},
    DemoAccess{"unmatchBankLine", kPayView, S::Firm, "bank.line.unmatch"},
    DemoAccess{"postBankLine", kPayCreate, S::Firm, "bank.line.post"},
    DemoAccess{"settleBankLine", kPayCreate, S::Firm, "bank.line.settle"},
    DemoAccess{"reclassifyBankLine", kPayCreate, S::Firm, "bank.line.reclassify"},
    DemoAccess{"bankFirmSummary", kPayView, S::Firm, ""},
    // Reconciliation, period close and approvals.
    DemoAccess{"bankReconciliation", kPayView, S::Firm, ""},
    DemoAccess{"approveBankReconciliation", kPeriodClose, S::Firm, "bank.reconciliation.approve"},
    DemoAccess{"dashboardHandovers", kPayView, S::Cashboxes, ""},
    DemoAccess{"periodYear", kPeriodClose, S::Firm, ""},
    DemoAccess{"monthChecklist", kPeriodClose, S::Firm, ""},
    DemoAccess{"lockMonth", kPeriodLock, S::Firm, "period.month.lock"},
    DemoAccess{"requestUnlock", kPeriodLock, S::Firm, "period.month.unlock_request"},
    DemoAccess{"periodDay", kPayView, S::Cashboxes, ""},
    DemoAccess{"closeDay", kPeriodClose, S::Firm, "period.day.close"},
    DemoAccess{"approvals", kDesk, S::OwnActions, ""},
    DemoAccess{"approval", kDesk, S::OwnActions, ""},
    DemoAccess{"approvalsSummary", kDesk, S::OwnActions, ""},
    DemoAccess{"decideApproval", kDecide, S::Firm, "approval.decide"},
    DemoAccess{"cancelApproval", kDesk, S::OwnActions, "approval.cancel"},
    // Receivables: collections, installments, nettings, reconciliation acts, finance release.
    DemoAccess{"collections", kReceivables, S::Firm, ""},
    DemoAccess{"collection", kReceivables, S::Firm, ""},
    DemoAccess{"assignCollection", kReceivables, S::Firm, "collection.assign"},
    DemoAccess{"logCollection", kReceivables, S::Firm, "collection.log"},
    DemoAccess{"installments", kReceivables, S::Firm, ""},
    DemoAccess{"saveInstallments", kReceivablesManage, S::Firm, "money.installments.save"},
    DemoAccess{"nettings", kReceivables, S::Firm, ""},
    DemoAccess{"nettingCandidates", kReceivables, S::Firm, ""},
    DemoAccess{"createNetting", kReceivablesManage, S::Firm, "money.netting.create"},
    DemoAccess{"reverseNetting", kReceivablesManage, S::Firm, "money.netting.reverse"},
    DemoAccess{"reconActs", kReceivables, S::Firm, ""},
    DemoAccess{"reconAct", kReceivables, S::Firm, ""},
    DemoAccess{"reconActPreview", kReceivables, S::Firm, ""},
    DemoAccess{"createReconAct", kReceivablesManage, S::Firm, "money.recon_act.create"},
    DemoAccess{"updateReconAct", kReceivablesManage, S::Firm, "money.recon_act.update"},
    DemoAccess{"reconActPdf", kReceivables, S::Firm, "export.recon_act"},
    DemoAccess{"saveReconActPdf", kReceivables, S::Firm, "", "reconActPdf"},
    DemoAccess{"financeApprovals", kRelease, S::Firm, ""},
    DemoAccess{"releaseOrder", kRelease, S::Firm, "approval.release", "", "approval.release.requested"},
    DemoAccess{"blockOrder", kRelease, S::Firm, "approval.block"},
    DemoAccess{"unblockOrder", kRelease, S::Firm, "approval.unblock"},
    DemoAccess{"askManager", kRelease, S::Firm, "approval.ask_manager"},
    DemoAccess{"managementReport", kReports, S::Firm, ""},
    // Operations: accountable advances, handovers, expense templates, attachments.
    DemoAccess{"accountableAdvances", kAccountable, S::Firm, ""},
    DemoAccess{"accountableAdvance", kAccountable, S::Firm, ""},
    DemoAccess{"giveAccountable", kAccountable, S::Firm, "cash.accountable.give"},
    DemoAccess{"reportAccountable", kAccountable, S::Firm, "cash.accountable.report"},
    DemoAccess{"returnAccountable", kAccountable, S::Firm, "cash.accountable.return"},
    DemoAccess{"reimburseAccountable", kAccountable, S::Firm, "cash.accountable.reimburse"},
    DemoAccess{"voidAccountableItem", kAccountable, S::Firm, "cash.accountable.void"},
    DemoAccess{"cashHandovers", kHandoverAccept, S::Cashboxes, ""},
    DemoAccess{"createHandover", kHandoverCreate, S::Cashboxes, "cash.handover.create"},
    DemoAccess{"acceptHandover", kHandoverAccept, S::Cashboxes, "cash.handover.accept"},
    DemoAccess{"rejectHandover", kHandoverAccept, S::Cashboxes, "cash.handover.reject"},
    DemoAccess{"expenseTemplates", kExpenseView, S::Firm, ""},
    DemoAccess{"expenseTemplate", kExpenseView, S::Firm, ""},
    DemoAccess{"createExpenseTemplate", kExpenseCreate, S::Firm, "expense.template.create"},
    DemoAccess{"updateExpenseTemplate", kExpenseUpdate, S::Firm, "expense.template.update"},
    DemoAccess{"cancelExpenseTemplate", kExpenseUpdate, S::Firm, "expense.template.cancel"},
    // The owner's own right (payment or expense) is checked by the attachment itself.
    DemoAccess{"attachments", kPayView, S::Cashboxes, ""},
    DemoAccess{"uploadAttachment", kPayView, S::Cashboxes, "money.attachment.upload"},
    DemoAccess{"attachmentDownload", kPayView, S::Cashboxes, ""},
    DemoAccess{"saveAttachment", kPayView, S::Cashboxes, "", "attachmentDownload"},
    DemoAccess{"deleteAttachment", kPayView, S::Cashboxes, "money.attachment.delete"},
    // The own second factor, the audit trail (its entries are their actors'), the salary approval.
    DemoAccess{"totpStatus", kSession, S::Self, ""},
    DemoAccess{"totpSetup", kSession, S::Self, "auth.2fa.setup"},
    DemoAccess{"totpConfirm", kSession, S::Self, "auth.2fa.enabled"},
    DemoAccess{"totpRecoveryCodes", kSession, S::Self, "auth.2fa.recovery_codes"},
    DemoAccess{"verifyRecoveryCode", kSession, S::Self, "auth.login.recovery"},
    DemoAccess{"auditLog", kDesk, S::OwnActions, ""},
    DemoAccess{"salaryApprovalRows", kSalaryView, S::Firm, ""},
    DemoAccess{"approveSalary", kSalaryApprove, S::Firm, "payroll.salary.approve"},
    // Administration.
    DemoAccess{"settings", kDesk, S::All, ""},
    DemoAccess{"adminSettings", kAdmin, S::Firm, ""},
    DemoAccess{"updateSettings", kAdmin, S::Firm, "accounting.admin.settings"},
    DemoAccess{"adminCashboxes", kAdmin, S::Firm, ""},
    DemoAccess{"createCashbox", kAdmin, S::Firm, "cash.cashbox.create"},
    DemoAccess{"updateCashbox", kAdmin, S::Firm, "cash.cashbox.update"},
    DemoAccess{"setCashiers", kAdmin, S::Firm, "cash.cashiers.set"},
    DemoAccess{"accountingUsers", kAdmin, S::Firm, ""},
    DemoAccess{"accountingRoles", kAdmin, S::Firm, ""},
    DemoAccess{"setUserRoles", kAdmin, S::Firm, "accounting.admin.roles"},
    DemoAccess{"adminDevices", kAdmin, S::Firm, ""},
    DemoAccess{"adminRevokeDevice", kAdmin, S::Firm, "accounting.device.revoke"},
    DemoAccess{"openingBalances", kSettings, S::Firm, ""},
    DemoAccess{"openingProposal", kSettings, S::Firm, ""},
    DemoAccess{"saveOpening", kSettings, S::Firm, "accounting.opening.save"},
    DemoAccess{"approveOpening", kOpeningApprove, S::Firm, "accounting.opening.approve"},
    // Referrals, customer notifications, contracts and the client register. A reward's decision is an
    // approver's, its payment a posting, the policies and the notifications' policy the settings'.
    DemoAccess{"referrals", kCustomerFinance, S::Firm, ""},
    DemoAccess{"reviewReferral", kCustomerFinance, S::Firm, "accounting.referral.review"},
    DemoAccess{"referralPolicies", kCustomerFinance, S::Firm, ""},
    DemoAccess{"createReferralPolicy", kSettings, S::Firm, "accounting.referral.policy"},
    DemoAccess{"activateReferralPolicy", kSettings, S::Firm, "accounting.referral.policy"},
    DemoAccess{"archiveReferralPolicy", kSettings, S::Firm, "accounting.referral.policy"},
    DemoAccess{"referralRewards", kCustomerFinance, S::Firm, ""},
    DemoAccess{"referralReward", kCustomerFinance, S::Firm, ""},
    DemoAccess{"approveReferralReward", kPayApprove, S::Firm, "accounting.referral.reward"},
    DemoAccess{"rejectReferralReward", kPayApprove, S::Firm, "accounting.referral.reward"},
    DemoAccess{"reverseReferralReward", kPayApprove, S::Firm, "accounting.referral.reward"},
    DemoAccess{"recalculateReferralReward", kPayApprove, S::Firm, "accounting.referral.reward"},
    DemoAccess{"settleReferralReward", kPayCreate, S::Firm, "money.referral.settle"},
    DemoAccess{"customerNotifications", kCustomerFinance, S::Firm, ""},
    DemoAccess{"retryCustomerNotification", kSettings, S::Firm, "accounting.notification.retry"},
    DemoAccess{"previewCustomerNotification", kCustomerFinance, S::Firm, ""},
    DemoAccess{"customerNotificationPolicy", kCustomerFinance, S::Firm, ""},
    DemoAccess{"updateCustomerNotificationPolicy", kSettings, S::Firm, "accounting.notification.policy"},
    DemoAccess{"contracts", kCustomerFinance, S::Firm, ""},
    DemoAccess{"contractPdf", kCustomerFinance, S::Firm, "export.contract"},
    DemoAccess{"saveContractPdf", kCustomerFinance, S::Firm, "", "contractPdf"},
    DemoAccess{"clients", kCustomerFinance, S::Firm, ""},
    // Salary settings, the accountant's reports, supplies, outflow confirmation, counterparties.
    DemoAccess{"salarySettings", kSalaryView, S::Firm, ""},
    DemoAccess{"requestSalarySettings", kSalaryFinance, S::Firm, "payroll.settings.request"},
    DemoAccess{"requestSalaryBonus", kSalaryFinance, S::Firm, "payroll.bonus.request"},
    DemoAccess{"sendSalarySettingsRequest", kSalaryFinance, S::Firm, "", "requestSalarySettings"},
    DemoAccess{"sendSalaryBonusRequest", kSalaryFinance, S::Firm, "", "requestSalaryBonus"},
    DemoAccess{"salaryChanges", kSalaryView, S::Firm, ""},
    DemoAccess{"managerIncome", kSalaryFinance, S::Firm, ""},
    DemoAccess{"employeePay", kSalaryFinance, S::Firm, ""},
    DemoAccess{"bankAlerts", kPayView, S::Firm, ""},
    DemoAccess{"supplyConfig", kStock, S::Firm, ""},
    DemoAccess{"supplies", kStock, S::Firm, ""},
    DemoAccess{"priceSupply", kStock, S::Firm, "expense.supply.price"},
    DemoAccess{"outflowConfirmation", kPayCreate, S::Cashboxes, ""},
    DemoAccess{"cancelOutflowConfirmation", kPayCreate, S::Cashboxes, "money.outflow.cancel"},
    DemoAccess{"createCustomer", kPayView, S::All, "accounting.customer.create"},
    DemoAccess{"createSupplier", kPayView, S::Firm, "accounting.supplier.create"},
    DemoAccess{"createSupplierKeyed", kPayView, S::Firm, "accounting.supplier.create"},
    DemoAccess{"lookupInn", kPayView, S::All, ""},
    // One read of several paths; each path's own right is checked by the read.
    DemoAccess{"extrasGet", kDesk, S::All, ""},
    // The face check of the signed-in user.
    DemoAccess{"faceStatus", kSession, S::Self, ""},
    DemoAccess{"faceChallenge", kSession, S::Self, ""},
    DemoAccess{"faceVerify", kSession, S::Self, "face.verified"},
    DemoAccess{"faceEnroll", kSession, S::Self, "face.enrolled"},
    // Meetings and alert calls: everyone's own.
    DemoAccess{"meetingsMine", kSession, S::Self, ""},
    DemoAccess{"meetingsHistory", kSession, S::Self, ""},
    DemoAccess{"meetingJoin", kSession, S::Self, "meeting.join"},
    DemoAccess{"meetingLeave", kSession, S::Self, "meeting.leave"},
    DemoAccess{"meetingHeartbeat", kSession, S::Self, ""},
    DemoAccess{"meetingFace", kSession, S::Self, ""},
    DemoAccess{"meetingRecordingUrl", kSession, S::Self, ""},
    DemoAccess{"alertsInbox", kSession, S::Self, ""},
    DemoAccess{"alertAck", kSession, S::Self, "alert.ack"},
    // The warehouse.
    DemoAccess{"warehouseCategories", kStock, S::Firm, ""},
    DemoAccess{"warehouseDashboard", kStock, S::Firm, ""},
    DemoAccess{"warehouseOrdersUsage", kStock, S::Firm, ""},
    DemoAccess{"warehouseOrderUsage", kStock, S::Firm, ""},
    DemoAccess{"warehouseStockLedger", kStock, S::Firm, ""},
    DemoAccess{"warehouseMovements", kStock, S::Firm, ""},
    DemoAccess{"warehouseReport", kStock, S::Firm, ""},
    DemoAccess{"stockOverview", kStock, S::Firm, ""},
    DemoAccess{"materialRequests", kStock, S::Firm, ""},
    DemoAccess{"materialRequest", kStock, S::Firm, ""},
};

// Gives the error back for the caller to throw. An unknown operation, a missing right and a
// restricted user get the same code, text and status, so the answer does not show which test
// failed.
ApiError refusal()
{
    return demoError(QStringLiteral("FORBIDDEN"), QStringLiteral("Bu amal uchun ruxsat yoʻq"), 403);
}

} // namespace demo_access_rows

// The span looks straight into the constant table, so it stays valid for the whole run. A row put
// in by DemoAccessSubstitute does not show here, only through demoAccess.
std::span<const DemoAccess> demoAccessTable()
{
    return demo_access_rows::kTable;
}

namespace {

// The row a test put in place of its operation's own, if any.
const DemoAccess *g_substitute = nullptr;

} // namespace

// m_before takes the pointer in force before the body replaces it, which lets substitutes nest:
// with one for money in force, a second for storno remembers the first and gives it back at its
// end. Only the latest is looked at, so money falls back to its table row meanwhile.
DemoAccessSubstitute::DemoAccessSubstitute(const DemoAccess &row)
    : m_row(row)
    , m_before(g_substitute)
{
    // The pointer leads to m_row, so it holds only while this object lives. It is a plain global
    // without a lock: install a substitute while no other thread looks up rows.
    g_substitute = &m_row;
}

// Substitutes must end in the reverse order of their making, as locals in nested scopes do. If the
// first of two ended before the second, the second would put back a pointer to a row that is gone.
DemoAccessSubstitute::~DemoAccessSubstitute()
{
    g_substitute = m_before;
}

// Gives null for an operation without a row. A pointer into the table stays good for the whole
// run, but one to a substitute's row must not be kept past that substitute's life.
const DemoAccess *demoAccess(const QString &operation)
{
    // Looked at before the table, so a substitute wins over the operation's own row and also works
    // for an operation the table does not list.
    if (g_substitute && operation == QLatin1String(g_substitute->operation))
        return g_substitute;
    // The comparison is exact and the first match wins: a second row with the same name would
    // never be reached.
    for (const DemoAccess &row : demo_access_rows::kTable)
        if (operation == QLatin1String(row.operation))
            return &row;
    return nullptr;
}

// The result has to match a row's operation letter for letter. For "R ns::Class::paySalary(int)"
// the head is "R ns::Class::paySalary"; the scan back from its end stops at the colon and leaves
// "paySalary".
QString demoOperationName(const char *signature)
{
    // The name stands right before the parameter list: GCC names a coroutine's body
    // "void ns::Class::name(ns::Class::name(args)::Frame*)", others "R ns::Class::name(args)"; either
    // way the first "(" closes the qualified name. Template arguments of the result type hold no "(".
    const QString text = QString::fromLatin1(signature);
    // indexOf gives -1 when there is no parenthesis; the whole text then serves as the head, so a
    // bare "paySalary" comes back unchanged.
    const qsizetype paren = text.indexOf(u'(');
    const QString head = paren < 0 ? text : text.left(paren);
    qsizetype start = head.size();
    // The test start > 0 comes first because at() needs a valid index. A head ending in another
    // character, such as ">", stops the loop at once and gives an empty name, for which the table
    // has no row.
    while (start > 0 && (head.at(start - 1).isLetterOrNumber() || head.at(start - 1) == u'_'))
        --start;
    return head.mid(start);
}

// Returns nothing and reports a refusal only by throwing, so it has to run before the operation
// changes anything. For storno, a user without payments.payment.approve fails the second test, and
// a restricted user who has it fails the third, as the row is Firm. For money, a Cashboxes row, a
// restricted user with payments.payment.view passes, and nothing is narrowed to certain cashboxes
// here.
void demoCheckAccess(const DemoFrame &d, const QString &operation)
{
    const DemoAccess *row = demoAccess(operation);
    // An operation missing from the table is refused, not let through, so a new one needs its row
    // before it can run. This also keeps the null pointer from being read below.
    if (!row)
        throw demo_access_rows::refusal();
    // The first character tells whether the row names a code: a row with an empty one asks for no
    // right and goes on to the next test. The field must point at a string, never be null.
    if (*row->permission && !demoPackCan(d, QString::fromLatin1(row->permission)))
        throw demo_access_rows::refusal();
    // Tested apart from the right, so holding the code does not open a Firm row to a restricted
    // user. The other DemoSees values are not judged here.
    if (row->sees == DemoSees::Firm && d.restricted())
        throw demo_access_rows::refusal();
}

// Makes the same two demands as demoCheckAccess does for a Firm row with kCustomerFinance, such as
// agingReport. The createExport row asks only for kDesk and is not Firm, so passing its check
// proves neither of them.
void demoRequireCustomerFinance(const DemoFrame &d)
{
    d.require(QStringLiteral("customers.customer.finance"));
    if (d.restricted())
        throw demo_access_rows::refusal();
}

// Asks for the right alone and makes no restricted() test here, whereas the table's kReports rows
// are Firm as well. Passing it does not tell that the user may see the whole firm.
void demoRequireReports(const DemoFrame &d)
{
    d.require(QStringLiteral("reports.report.view"));
}

// Asks for the finance code, not the view code: payrollMonth and advances open with kSalaryView,
// which does not bring this right.
void demoRequirePayAmounts(const DemoFrame &d)
{
    d.require(QStringLiteral("salaries.salary.finance"));
}

} // namespace orv
