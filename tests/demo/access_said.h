#pragma once

// What the README's table of demo users says each of them may do, as data, and the audit action each
// write records: written out here, apart from the demo's own access table (api/demo/demo_access.cpp),
// so that the judges of that table (every_operation_test.cpp, audit_every_write_test.cpp and the
// mutation run of access_mutation_test.cpp) hold it against a statement it does not write itself.

#include <QLatin1String>
#include <QString>

#include <vector>

namespace orv::test::said {

// The demo's users by what the README says they are.
enum Who : unsigned {
    // `direktor`.
    Director = 1u << 0,
    // `zevardor` and `totp`.
    Accountant = 1u << 1,
    // `kassir` and `kassir2`.
    Cashier = 1u << 2,
    // A signed-in user the firm gave no role (`user500`).
    Nobody = 1u << 3,
};
constexpr unsigned Everyone = Director | Accountant | Cashier | Nobody;
constexpr unsigned Books = Director | Accountant;

// One operation: who may run it, and whether it is the firm's books, which the cash desk never
// reaches whatever right it is given ("nothing else: ... the demo refuses every operation that reads
// or writes them").
struct Operation
{
    const char *name;
    unsigned runs;
    bool firmBooks = false;
};

inline const std::vector<Operation> &operations()
{
    constexpr bool F = true;
    static const std::vector<Operation> out{
        // Everyone's own session: signing in and out, their computers, PIN and lock, their second
        // factor and face, the meetings and alert calls, the app's release.
        {"login", Everyone},
        {"verifyTwoFactor", Everyone},
        {"logout", Everyone},
        {"sessions", Everyone},
        {"revokeSession", Everyone},
        {"revokeOtherSessions", Everyone},
        {"registerDevice", Everyone},
        {"devices", Everyone},
        {"revokeDevice", Everyone},
        {"capabilities", Everyone},
        {"setPin", Everyone},
        {"unlock", Everyone},
        {"extendUnlock", Everyone},
        {"lock", Everyone},
        {"commandStatus", Everyone},
        {"appConfig", Everyone},
        {"totpStatus", Everyone},
        {"totpSetup", Everyone},
        {"totpConfirm", Everyone},
        {"totpRecoveryCodes", Everyone},
        {"verifyRecoveryCode", Everyone},
        {"faceStatus", Everyone},
        {"faceChallenge", Everyone},
        {"faceVerify", Everyone},
        {"faceEnroll", Everyone},
        {"meetingsMine", Everyone},
        {"meetingsHistory", Everyone},
        {"meetingJoin", Everyone},
        {"meetingLeave", Everyone},
        {"meetingHeartbeat", Everyone},
        {"meetingFace", Everyone},
        {"meetingRecordingUrl", Everyone},
        {"alertsInbox", Everyone},
        {"alertAck", Everyone},

        // What all three roles read: the cash book (a cashier's own cashbox: every entry of it, its day
        // and shift, its receipts, its dashboard), their own approval requests and audit entries,
        // exports, attached files, the handovers, the search, the catalogs a payment form lists.
        {"money", Director | Accountant | Cashier},
        {"moneyDetail", Director | Accountant | Cashier},
        {"receiptPdf", Director | Accountant | Cashier},
        {"entryChanges", Director | Accountant | Cashier},
        {"cashbook", Director | Accountant | Cashier},
        {"cashShifts", Director | Accountant | Cashier},
        {"cashboxes", Director | Accountant | Cashier},
        {"bankAccounts", Director | Accountant | Cashier},
        {"dashboard", Director | Accountant | Cashier},
        {"dashboardHandovers", Director | Accountant | Cashier},
        {"periodDay", Director | Accountant | Cashier},
        {"search", Director | Accountant | Cashier},
        {"categories", Director | Accountant | Cashier},
        {"counterparties", Director | Accountant | Cashier},
        {"kassaStaff", Director | Accountant | Cashier},
        {"settings", Director | Accountant | Cashier},
        {"createCustomer", Director | Accountant | Cashier},
        {"lookupInn", Director | Accountant | Cashier},
        {"extrasGet", Director | Accountant | Cashier},
        {"createExport", Director | Accountant | Cashier},
        {"exportStatus", Director | Accountant | Cashier},
        {"exportDownload", Director | Accountant | Cashier},
        {"approvals", Director | Accountant | Cashier},
        {"approval", Director | Accountant | Cashier},
        {"approvalsSummary", Director | Accountant | Cashier},
        {"cancelApproval", Director | Accountant | Cashier},
        {"auditLog", Director | Accountant | Cashier},
        {"attachments", Director | Accountant | Cashier},
        {"uploadAttachment", Director | Accountant | Cashier},
        {"attachmentDownload", Director | Accountant | Cashier},
        {"deleteAttachment", Director | Accountant | Cashier},
        {"cashHandovers", Director | Accountant | Cashier},
        {"acceptHandover", Director | Accountant | Cashier},
        {"rejectHandover", Director | Accountant | Cashier},
        // Taking a customer's payment, the form lists that one customer's open orders.
        {"debtOrders", Director | Accountant | Cashier},

        // Who books money at the cash desk: the accountant and the cashier (the director books none of
        // the firm's own payments); the cashier records the cash taken outside the till.
        {"createMoney", Accountant | Cashier},
        {"transfer", Accountant | Cashier},
        {"setMethod", Accountant | Cashier},
        {"requestEntryChange", Accountant | Cashier},
        {"drafts", Accountant | Cashier},
        {"draft", Accountant | Cashier},
        {"createDraft", Accountant | Cashier},
        {"updateDraft", Accountant | Cashier},
        {"deleteDraft", Accountant | Cashier},
        {"openShift", Accountant | Cashier},
        {"closeShift", Accountant | Cashier},
        {"outflowConfirmation", Accountant | Cashier},
        {"cancelOutflowConfirmation", Accountant | Cashier},
        {"createHandover", Cashier},

        // The firm's books, read by the accountant and the director: payroll, debts, reports, the bank,
        // the period close, receivables, operations, referrals, contracts, supplies, the warehouse.
        {"expenses", Books, F},
        {"cashierTransfers", Books, F},
        {"materialRequestConfig", Books, F},
        {"payrollMonths", Books, F},
        {"payrollMonth", Books, F},
        {"payslipPdf", Books, F},
        {"advances", Books, F},
        {"employeeHistory", Books, F},
        {"attendance", Books, F},
        {"customerDebts", Books, F},
        {"customerDebt", Books, F},
        {"supplierDebts", Books, F},
        {"supplierDebt", Books, F},
        {"paymentDueHistory", Books, F},
        {"calendar", Books, F},
        {"dailyReport", Books, F},
        {"monthlyReport", Books, F},
        {"yearlyReport", Books, F},
        {"payrollFund", Books, F},
        {"expenseAnalysis", Books, F},
        {"agingReport", Books, F},
        {"stockValue", Books, F},
        {"bankImports", Books, F},
        {"bankImport", Books, F},
        {"bankImportRows", Books, F},
        {"bankImportFile", Books, F},
        {"bankLines", Books, F},
        {"bankLine", Books, F},
        {"bankLineSuggestions", Books, F},
        {"bankFirmSummary", Books, F},
        {"bankReconciliation", Books, F},
        {"periodYear", Books, F},
        {"monthChecklist", Books, F},
        {"collections", Books, F},
        {"collection", Books, F},
        {"installments", Books, F},
        {"nettings", Books, F},
        {"nettingCandidates", Books, F},
        {"reconActs", Books, F},
        {"reconAct", Books, F},
        {"reconActPreview", Books, F},
        {"reconActPdf", Books, F},
        {"financeApprovals", Books, F},
        {"managementReport", Books, F},
        {"accountableAdvances", Books, F},
        {"accountableAdvance", Books, F},
        {"expenseTemplates", Books, F},
        {"expenseTemplate", Books, F},
        {"salaryApprovalRows", Books, F},
        {"openingBalances", Books, F},
        {"openingProposal", Books, F},
        {"referrals", Books, F},
        {"referralPolicies", Books, F},
        {"referralRewards", Books, F},
        {"referralReward", Books, F},
        {"customerNotifications", Books, F},
        {"previewCustomerNotification", Books, F},
        {"customerNotificationPolicy", Books, F},
        {"contracts", Books, F},
        {"contractPdf", Books, F},
        {"clients", Books, F},
        {"salarySettings", Books, F},
        {"salaryChanges", Books, F},
        {"managerIncome", Books, F},
        {"employeePay", Books, F},
        {"bankAlerts", Books, F},
        {"supplyConfig", Books, F},
        {"supplies", Books, F},
        {"warehouseCategories", Books, F},
        {"warehouseDashboard", Books, F},
        {"warehouseOrdersUsage", Books, F},
        {"warehouseOrderUsage", Books, F},
        {"warehouseStockLedger", Books, F},
        {"warehouseMovements", Books, F},
        {"warehouseReport", Books, F},
        {"stockOverview", Books, F},
        {"materialRequests", Books, F},
        {"materialRequest", Books, F},

        // What both book: storno and refunds, the shift's difference, accountable advances, nettings and
        // reconciliation acts, the day close and the month lock, approvals, collections and releases,
        // the bank statements and their matching, the catalogs, the customers' due dates, the referral
        // programme and notifications, salary requests, supplies, the opening balances.
        {"refund", Books, F},
        {"storno", Books, F},
        {"approveShiftDiff", Books, F},
        {"createCategory", Books},
        {"updateCategory", Books},
        {"changePaymentDue", Books, F},
        {"createBankImport", Books, F},
        {"updateBankImportMapping", Books, F},
        {"commitBankImport", Books, F},
        {"cancelBankImport", Books, F},
        {"autoMatchBankImport", Books, F},
        {"matchBankLine", Books, F},
        {"unmatchBankLine", Books, F},
        {"approveBankReconciliation", Books, F},
        {"lockMonth", Books, F},
        {"requestUnlock", Books, F},
        {"closeDay", Books, F},
        {"decideApproval", Books, F},
        {"assignCollection", Books, F},
        {"logCollection", Books, F},
        {"saveInstallments", Books, F},
        {"createNetting", Books, F},
        {"reverseNetting", Books, F},
        {"createReconAct", Books, F},
        {"updateReconAct", Books, F},
        {"releaseOrder", Books, F},
        {"blockOrder", Books, F},
        {"unblockOrder", Books, F},
        {"askManager", Books, F},
        {"giveAccountable", Books, F},
        {"reportAccountable", Books, F},
        {"returnAccountable", Books, F},
        {"reimburseAccountable", Books, F},
        {"voidAccountableItem", Books, F},
        {"saveOpening", Books, F},
        {"reviewReferral", Books, F},
        {"createReferralPolicy", Books, F},
        {"activateReferralPolicy", Books, F},
        {"archiveReferralPolicy", Books, F},
        {"approveReferralReward", Books, F},
        {"rejectReferralReward", Books, F},
        {"reverseReferralReward", Books, F},
        {"recalculateReferralReward", Books, F},
        {"retryCustomerNotification", Books, F},
        {"updateCustomerNotificationPolicy", Books, F},
        {"requestSalarySettings", Books, F},
        {"requestSalaryBonus", Books, F},
        {"priceSupply", Books, F},
        {"createSupplier", Books, F},
        {"createSupplierKeyed", Books, F},

        // The accountant's own bookings: the firm's payments beyond the cash desk.
        {"createExpense", Accountant, F},
        {"payExpense", Accountant, F},
        {"sendCashierTransfer", Accountant, F},
        {"paySalary", Accountant, F},
        {"payBatch", Accountant, F},
        {"giveAdvance", Accountant, F},
        {"returnAdvance", Accountant, F},
        {"voidAdvance", Accountant, F},
        {"postBankLine", Accountant, F},
        {"settleBankLine", Accountant, F},
        {"reclassifyBankLine", Accountant, F},
        {"createExpenseTemplate", Accountant, F},
        {"updateExpenseTemplate", Accountant, F},
        {"cancelExpenseTemplate", Accountant, F},
        {"settleReferralReward", Accountant, F},

        // The director's own: the owner's money, the administration, the opening balances' approval and
        // the second signature on salaries.
        {"ownerMoney", Director, F},
        {"approveSalary", Director, F},
        {"adminSettings", Director, F},
        {"updateSettings", Director, F},
        {"adminCashboxes", Director, F},
        {"createCashbox", Director, F},
        {"updateCashbox", Director, F},
        {"setCashiers", Director, F},
        {"accountingUsers", Director, F},
        {"accountingRoles", Director, F},
        {"setUserRoles", Director, F},
        {"adminDevices", Director, F},
        {"adminRevokeDevice", Director, F},
        {"approveOpening", Director, F},
        {"saveMaterialRequestConfig", Director, F},
    };
    return out;
}

inline const Operation *operation(const QString &name)
{
    for (const Operation &op : operations())
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

// The audit action each write records (`first`: what the same write records in its other case: a PIN
// set up rather than changed, a release only sent for a second person's approval). A document handed
// out as a file is an export and records one. A write the list does not name records nothing.
struct Audited
{
    const char *operation;
    const char *action;
    const char *first = "";
};

inline const std::vector<Audited> &auditActions()
{
    static const std::vector<Audited> out{
        {"login", "auth.login"},
        {"verifyTwoFactor", "auth.login.2fa"},
        {"logout", "auth.logout"},
        {"revokeSession", "auth.session.revoke"},
        {"revokeOtherSessions", "auth.session.revoke_others"},
        {"registerDevice", "auth.device.register"},
        {"revokeDevice", "auth.device.revoke"},
        {"setPin", "auth.pin.changed", "auth.pin.set"},
        {"unlock", "auth.unlock", "auth.pin.confirm"},
        {"lock", "auth.lock"},
        {"totpSetup", "auth.2fa.setup"},
        {"totpConfirm", "auth.2fa.enabled"},
        {"totpRecoveryCodes", "auth.2fa.recovery_codes"},
        {"verifyRecoveryCode", "auth.login.recovery"},
        {"faceVerify", "face.verified"},
        {"faceEnroll", "face.enrolled"},
        {"meetingJoin", "meeting.join"},
        {"meetingLeave", "meeting.leave"},
        {"alertAck", "alert.ack"},
        // The cash book and its corrections.
        {"createMoney", "money.create"},
        {"ownerMoney", "money.owner"},
        {"transfer", "money.transfer"},
        {"refund", "money.refund"},
        {"storno", "money.storno"},
        {"setMethod", "money.method"},
        {"requestEntryChange", "money.change_request"},
        {"createDraft", "money.draft.create"},
        {"updateDraft", "money.draft.update"},
        {"deleteDraft", "money.draft.delete"},
        {"changePaymentDue", "money.due_date.change"},
        {"saveInstallments", "money.installments.save"},
        {"createNetting", "money.netting.create"},
        {"reverseNetting", "money.netting.reverse"},
        {"createReconAct", "money.recon_act.create"},
        {"updateReconAct", "money.recon_act.update"},
        {"uploadAttachment", "money.attachment.upload"},
        {"deleteAttachment", "money.attachment.delete"},
        {"settleReferralReward", "money.referral.settle"},
        {"cancelOutflowConfirmation", "money.outflow.cancel"},
        // The cash desk.
        {"approveShiftDiff", "cash.shift.diff_approve"},
        {"openShift", "cash.shift.open"},
        {"closeShift", "cash.shift.close"},
        {"giveAccountable", "cash.accountable.give"},
        {"reportAccountable", "cash.accountable.report"},
        {"returnAccountable", "cash.accountable.return"},
        {"reimburseAccountable", "cash.accountable.reimburse"},
        {"voidAccountableItem", "cash.accountable.void"},
        {"createHandover", "cash.handover.create"},
        {"acceptHandover", "cash.handover.accept"},
        {"rejectHandover", "cash.handover.reject"},
        {"createCashbox", "cash.cashbox.create"},
        {"updateCashbox", "cash.cashbox.update"},
        {"setCashiers", "cash.cashiers.set"},
        // Expenses, payroll, the bank.
        {"createExpense", "expense.create"},
        {"payExpense", "expense.pay"},
        {"createExpenseTemplate", "expense.template.create"},
        {"updateExpenseTemplate", "expense.template.update"},
        {"cancelExpenseTemplate", "expense.template.cancel"},
        {"priceSupply", "expense.supply.price"},
        {"paySalary", "payroll.pay"},
        {"payBatch", "payroll.pay_batch"},
        {"giveAdvance", "payroll.advance.give"},
        {"returnAdvance", "payroll.advance.return"},
        {"voidAdvance", "payroll.advance.void"},
        {"approveSalary", "payroll.salary.approve"},
        {"requestSalarySettings", "payroll.settings.request"},
        {"requestSalaryBonus", "payroll.bonus.request"},
        {"sendCashierTransfer", "bank.card_transfer"},
        {"createBankImport", "bank.import.create"},
        {"updateBankImportMapping", "bank.import.mapping"},
        {"commitBankImport", "bank.import.commit"},
        {"cancelBankImport", "bank.import.cancel"},
        {"autoMatchBankImport", "bank.import.auto_match"},
        {"matchBankLine", "bank.line.match"},
        {"unmatchBankLine", "bank.line.unmatch"},
        {"postBankLine", "bank.line.post"},
        {"settleBankLine", "bank.line.settle"},
        {"reclassifyBankLine", "bank.line.reclassify"},
        {"approveBankReconciliation", "bank.reconciliation.approve"},
        // The period, approvals, receivables.
        {"lockMonth", "period.month.lock"},
        {"requestUnlock", "period.month.unlock_request"},
        {"closeDay", "period.day.close"},
        {"decideApproval", "approval.decide"},
        {"cancelApproval", "approval.cancel"},
        {"releaseOrder", "approval.release", "approval.release.requested"},
        {"blockOrder", "approval.block"},
        {"unblockOrder", "approval.unblock"},
        {"askManager", "approval.ask_manager"},
        {"assignCollection", "collection.assign"},
        {"logCollection", "collection.log"},
        {"createExport", "export.create"},
        {"receiptPdf", "export.receipt"},
        {"payslipPdf", "export.payslip"},
        {"reconActPdf", "export.recon_act"},
        {"contractPdf", "export.contract"},
        // The firm's settings, catalogs and administration.
        {"createCategory", "accounting.category.create"},
        {"updateCategory", "accounting.category.update"},
        {"saveMaterialRequestConfig", "accounting.material_config"},
        {"updateSettings", "accounting.admin.settings"},
        {"setUserRoles", "accounting.admin.roles"},
        {"adminRevokeDevice", "accounting.device.revoke"},
        {"saveOpening", "accounting.opening.save"},
        {"approveOpening", "accounting.opening.approve"},
        {"reviewReferral", "accounting.referral.review"},
        {"createReferralPolicy", "accounting.referral.policy"},
        {"activateReferralPolicy", "accounting.referral.policy"},
        {"archiveReferralPolicy", "accounting.referral.policy"},
        {"approveReferralReward", "accounting.referral.reward"},
        {"rejectReferralReward", "accounting.referral.reward"},
        {"reverseReferralReward", "accounting.referral.reward"},
        {"recalculateReferralReward", "accounting.referral.reward"},
        {"retryCustomerNotification", "accounting.notification.retry"},
        {"updateCustomerNotificationPolicy", "accounting.notification.policy"},
        {"createCustomer", "accounting.customer.create"},
        {"createSupplier", "accounting.supplier.create"},
        {"createSupplierKeyed", "accounting.supplier.create"},
    };
    return out;
}

// What a decided approval records besides its decision, by the kind of write it held: the write itself,
// under that write's own action, its actor the one who approved.
struct ApprovedWrite
{
    const char *op;
    const char *action;
};

inline const std::vector<ApprovedWrite> &approvedWrites()
{
    static const std::vector<ApprovedWrite> out{
        {"money.create", "money.create"},
        {"money.owner", "money.owner"},
        {"money.storno", "money.storno"},
        {"period.unlock", "period.month.unlock"},
        {"order.finance_exception", "approval.release"},
    };
    return out;
}

inline const Audited *auditOf(const QString &operation)
{
    for (const Audited &a : auditActions())
        if (operation == QLatin1String(a.operation))
            return &a;
    return nullptr;
}

} // namespace orv::test::said
