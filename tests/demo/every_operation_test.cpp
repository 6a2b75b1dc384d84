#include "api/demo/demo_access.h"
#include "api/models/accountable_advances.h"
#include "api/models/accountant.h"
#include "api/models/accounts.h"
#include "api/models/alerts.h"
#include "api/models/approvals.h"
#include "api/models/attachments.h"
#include "api/models/attendance.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"
#include "api/models/bank_recon.h"
#include "api/models/calendar.h"
#include "api/models/capabilities.h"
#include "api/models/cash_handovers.h"
#include "api/models/cash_reports.h"
#include "api/models/cashier.h"
#include "api/models/clients.h"
#include "api/models/collections.h"
#include "api/models/contracts.h"
#include "api/models/dashboard.h"
#include "api/models/debts.h"
#include "api/models/drill.h"
#include "api/models/expense_analysis.h"
#include "api/models/expense_templates.h"
#include "api/models/expenses.h"
#include "api/models/face.h"
#include "api/models/finance_release.h"
#include "api/models/installments.h"
#include "api/models/material_config.h"
#include "api/models/meetings.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/models/nettings.h"
#include "api/models/notifications.h"
#include "api/models/opening_balance.h"
#include "api/models/outflow.h"
#include "api/models/payroll.h"
#include "api/models/period_close.h"
#include "api/models/referral.h"
#include "api/models/search_export.h"
#include "api/models/security_records.h"
#include "api/models/session.h"
#include "api/models/settings_admin.h"
#include "api/models/status_enums.h"
#include "api/models/supplies.h"
#include "demo_fixture.h"
#include "write_keys.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace every_operation_test {
using namespace orv;
using namespace orv::test;

// Every operation of the contract, called on the demo server. The answer may be a refusal (the
// arguments are the simplest valid ones, not always a case the books allow) but never the demo's
// own "not in the demo yet": every operation has its demo twin.
using Call = QCoro::Task<void> (*)(FakeOrvApi &);
struct Operation
{
    const char *name;
    Call call;
};

#define ORV_OP(name, ...) Operation{name, [](FakeOrvApi &a) -> QCoro::Task<void> { __VA_ARGS__ co_return; }}

const AccountRef kCash{AccountType::Cashbox, 1, {}};
const AccountRef kBank{AccountType::Bank, 3, {}};
const QDate kDay(2026, 3, 18);

std::vector<Operation> operations()
{
    return {
        // Session and devices.
        ORV_OP("sessions", co_await a.sessions();), ORV_OP("devices", co_await a.devices();),
            ORV_OP("capabilities", co_await a.capabilities(QStringLiteral("uid-direktor"));),
            ORV_OP("commandStatus", co_await a.commandStatus(QStringLiteral("k-1"));),
            ORV_OP("appConfig", co_await a.appConfig(false);),
            ORV_OP("extendUnlock", co_await a.extendUnlock();),
            ORV_OP("revokeDevice", co_await a.revokeDevice(999, QStringLiteral("lost"));),
            ORV_OP("revokeSession", co_await a.revokeSession(QStringLiteral("s-unknown"));),
            // Money.
            ORV_OP("money", co_await a.money(ListQuery());),
            ORV_OP("moneyDetail", co_await a.moneyDetail(1);),
            ORV_OP("createMoney",
                   co_await a.createMoney(MoneyDraft(), testWriteKey(QStringLiteral("k-money")));),
            ORV_OP("ownerMoney",
                   co_await a.ownerMoney(OwnerMoneyDraft(), testWriteKey(QStringLiteral("k-owner")));),
            ORV_OP("transfer",
                   co_await a.transfer(TransferDraft(), testWriteKey(QStringLiteral("k-transfer")));),
            ORV_OP("refund", co_await a.refund(RefundDraft(), testWriteKey(QStringLiteral("k-refund")));),
            ORV_OP("storno", co_await a.storno(1, testWriteKey(QStringLiteral("k-storno")),
                                               QStringLiteral("xato yozuv"));),
            ORV_OP("setMethod", co_await a.setMethod(1, PayMethod::Cash);),
            ORV_OP("receiptPdf", co_await a.receiptPdf(1);),
            ORV_OP("entryChanges", co_await a.entryChanges(std::nullopt);),
            ORV_OP("requestEntryChange",
                   co_await a.requestEntryChange(QStringLiteral("cancel"), 1, QStringLiteral("payment"),
                                                 std::nullopt, QStringLiteral("xato yozuv"));),
            ORV_OP("drafts", co_await a.drafts(QStringLiteral("money"), 10);),
            ORV_OP("draft", co_await a.draft(QStringLiteral("d-1"));),
            ORV_OP("createDraft",
                   co_await a.createDraft(std::nullopt, testWriteKey(QStringLiteral("k-draft")),
                                          QStringLiteral("money"), Json::object(), QStringLiteral("t"));),
            ORV_OP("updateDraft", co_await a.updateDraft(QStringLiteral("d-1"), std::nullopt,
                                                         testWriteKey(QStringLiteral("k-draft2")),
                                                         Json::object(), QStringLiteral("t"), 1);),
            ORV_OP("deleteDraft", co_await a.deleteDraft(QStringLiteral("d-1"));),
            ORV_OP("approveShiftDiff",
                   co_await a.approveShiftDiff(1, std::nullopt, testWriteKey(QStringLiteral("k-shift")));),
            ORV_OP("cashbook", co_await a.cashbook(kCash, ListQuery());),
            ORV_OP("cashShifts", co_await a.cashShifts(1, ListQuery());),
            ORV_OP("openShift", co_await a.openShift(2, Money(), testWriteKey(QStringLiteral("k-open")));),
            ORV_OP("closeShift", co_await a.closeShift(1, Money(), std::nullopt,
                                                       testWriteKey(QStringLiteral("k-close")));),
            ORV_OP("categories", co_await a.categories();),
            ORV_OP("createCategory", co_await a.createCategory(Direction::Outflow, QStringLiteral("Boshqa"),
                                                               QStringLiteral("Yangi"), false);),
            ORV_OP("updateCategory", co_await a.updateCategory(1, CategoryUpdate());),
            ORV_OP("counterparties", std::vector<CounterpartyType> types{CounterpartyType::Customer};
                   co_await a.counterparties(types, QString());),
            ORV_OP("expenses", co_await a.expenses(ListQuery());),
            ORV_OP("createExpense",
                   co_await a.createExpense(ExpenseDraft(), testWriteKey(QStringLiteral("k-exp")));),
            ORV_OP("payExpense",
                   co_await a.payExpense(1, PayDraft(), testWriteKey(QStringLiteral("k-payexp")));),
            ORV_OP("cashboxes", co_await a.cashboxes();), ORV_OP("bankAccounts", co_await a.bankAccounts();),
            // Cashier.
            ORV_OP("kassaStaff", co_await a.kassaStaff();),
            ORV_OP("cashierTransfers", co_await a.cashierTransfers();),
            ORV_OP("sendCashierTransfer", co_await a.sendCashierTransfer(
                                              CashierTransferDraft(), testWriteKey(QStringLiteral("k-ct")));),
            // Material-request configuration.
            ORV_OP("materialRequestConfig", co_await a.materialRequestConfig();),
            ORV_OP("saveMaterialRequestConfig",
                   co_await a.saveMaterialRequestConfig(MaterialConfigChange());),
            // Payroll and debts.
            ORV_OP("payrollMonths", co_await a.payrollMonths(2026);),
            ORV_OP("payrollMonth", co_await a.payrollMonth(2026, 2, ListQuery());),
            ORV_OP("paySalary", co_await a.paySalary(1, PayDraft(), testWriteKey(QStringLiteral("k-sal")));),
            ORV_OP("payBatch", std::vector<PayBatchLine> items; co_await a.payBatch(
                2026, 2, kBank, kDay, std::nullopt, items, true, testWriteKey(QStringLiteral("k-batch")));),
            ORV_OP("payslipPdf", co_await a.payslipPdf(1);),
            ORV_OP("advances", co_await a.advances(ListQuery());),
            ORV_OP("giveAdvance",
                   co_await a.giveAdvance(AdvanceDraft(), testWriteKey(QStringLiteral("k-adv")));),
            ORV_OP("returnAdvance",
                   co_await a.returnAdvance(1, PayDraft(), testWriteKey(QStringLiteral("k-radv")));),
            ORV_OP("voidAdvance", co_await a.voidAdvance(1, testWriteKey(QStringLiteral("k-vadv")),
                                                         QStringLiteral("xato"));),
            ORV_OP("employeeHistory", co_await a.employeeHistory(1, 2026);),
            ORV_OP("attendance", AttendanceQuery query; query.from = kDay.addDays(-7); query.to = kDay;
                   co_await a.attendance(query);),
            ORV_OP("customerDebts", co_await a.customerDebts(ListQuery());),
            ORV_OP("customerDebt", co_await a.customerDebt(1);),
            ORV_OP("supplierDebts", co_await a.supplierDebts(ListQuery());),
            ORV_OP("supplierDebt", co_await a.supplierDebt(1);),
            ORV_OP("debtOrders", co_await a.debtOrders(ListQuery());),
            ORV_OP("paymentDueHistory", co_await a.paymentDueHistory(1);),
            ORV_OP("changePaymentDue",
                   co_await a.changePaymentDue(1, kDay.addDays(30), testWriteKey(QStringLiteral("k-due")),
                                               QStringLiteral("kechikdi"));),
            // Reports.
            ORV_OP("dashboard", co_await a.dashboard(std::nullopt);),
            ORV_OP("calendar", co_await a.calendar(kDay, kDay.addDays(30));),
            ORV_OP("dailyReport", co_await a.dailyReport(kDay);),
            ORV_OP("monthlyReport", co_await a.monthlyReport(2026, 3);),
            ORV_OP("yearlyReport", co_await a.yearlyReport(2026);),
            ORV_OP("payrollFund", co_await a.payrollFund(2026);),
            ORV_OP("expenseAnalysis", co_await a.expenseAnalysis(2026, 1, 2026, 3);),
            ORV_OP("agingReport", co_await a.agingReport(ListQuery(), kDay);),
            ORV_OP("stockValue", co_await a.stockValue(ListQuery());),
            ORV_OP("search", co_await a.search(QStringLiteral("Ijara"));),
            ORV_OP("createExport",
                   co_await a.createExport(QStringLiteral("money"), QStringLiteral("csv"), Json::object(),
                                           testWriteKey(QStringLiteral("k-export")));),
            ORV_OP("exportStatus", co_await a.exportStatus(QStringLiteral("x-1"));),
            ORV_OP("exportDownload", co_await a.exportDownload(QStringLiteral("x-1"));),
            // Bank.
            ORV_OP("bankImports", co_await a.bankImports(ListQuery());),
            ORV_OP("bankImport", co_await a.bankImport(41);),
            ORV_OP("createBankImport", const QByteArray csv("Sana;Summa;Maqsad\n18.03.2026;1000,00;test\n");
                   co_await a.createBankImport(3, csv, QStringLiteral("v.csv"), QStringLiteral("csv"),
                                               testWriteKey(QStringLiteral("k-imp")));),
            ORV_OP("updateBankImportMapping",
                   co_await a.updateBankImportMapping(
                       41, OrderedMap<QString>(), testWriteKey(QStringLiteral("k-map")), Json::object());),
            ORV_OP("commitBankImport",
                   co_await a.commitBankImport(41, false, testWriteKey(QStringLiteral("k-commit")));),
            ORV_OP("cancelBankImport",
                   co_await a.cancelBankImport(41, testWriteKey(QStringLiteral("k-cancel")));),
            ORV_OP("autoMatchBankImport",
                   co_await a.autoMatchBankImport(41, testWriteKey(QStringLiteral("k-auto")));),
            ORV_OP("bankImportRows", co_await a.bankImportRows(41, ListQuery());),
            ORV_OP("bankImportFile", co_await a.bankImportFile(41);),
            ORV_OP("bankLines", co_await a.bankLines(ListQuery());),
            ORV_OP("bankFirmSummary", co_await a.bankFirmSummary(kDay.addDays(-30), kDay);),
            ORV_OP("bankLine", co_await a.bankLine(901);),
            ORV_OP("bankLineSuggestions", co_await a.bankLineSuggestions(901);),
            ORV_OP("matchBankLine", std::vector<MatchPart> parts;
                   co_await a.matchBankLine(901, parts, testWriteKey(QStringLiteral("k-match")));),
            ORV_OP("unmatchBankLine",
                   co_await a.unmatchBankLine(901, testWriteKey(QStringLiteral("k-unmatch")),
                                              QStringLiteral("xato"));),
            ORV_OP("postBankLine",
                   co_await a.postBankLine(901, BankPostDraft(), testWriteKey(QStringLiteral("k-post")));),
            ORV_OP("settleBankLine", co_await a.settleBankLine(901, Money::som(1), Money::som(100),
                                                               testWriteKey(QStringLiteral("k-settle")), 1);),
            ORV_OP("reclassifyBankLine",
                   co_await a.reclassifyBankLine(901, 1, BankPostDraft(),
                                                 testWriteKey(QStringLiteral("k-reclass")));),
            // Close and approvals.
            ORV_OP("bankReconciliation", co_await a.bankReconciliation(kBank, kDay.addDays(-30), kDay);),
            ORV_OP("approveBankReconciliation", co_await a.approveBankReconciliation(
                                                    kBank, QStringLiteral("tekshirildi"), kDay.addDays(-30),
                                                    testWriteKey(QStringLiteral("k-recon")), kDay);),
            ORV_OP("dashboardHandovers", co_await a.dashboardHandovers();),
            ORV_OP("periodYear", co_await a.periodYear(2026);),
            ORV_OP("monthChecklist", co_await a.monthChecklist(2026, 2);),
            ORV_OP("lockMonth", co_await a.lockMonth(2026, 1, true, testWriteKey(QStringLiteral("k-lock")),
                                                     QStringLiteral("yanvar yopildi"));),
            ORV_OP("requestUnlock",
                   co_await a.requestUnlock(2026, 1, testWriteKey(QStringLiteral("k-unlock")),
                                            QStringLiteral("tuzatish kerak"));),
            ORV_OP("periodDay", co_await a.periodDay(kDay);),
            ORV_OP("closeDay", std::vector<BankObserved> observed;
                   co_await a.closeDay(kDay.addDays(-1), true, observed, QStringLiteral("koʻrib chiqildi"),
                                       testWriteKey(QStringLiteral("k-close")));),
            ORV_OP("approvals", co_await a.approvals(ListQuery());),
            ORV_OP("approval", co_await a.approval(101);),
            ORV_OP("approvalsSummary", co_await a.approvalsSummary();),
            ORV_OP("decideApproval",
                   co_await a.decideApproval(103, false, testWriteKey(QStringLiteral("k-decide")),
                                             QStringLiteral("yoʻq"));),
            ORV_OP("cancelApproval",
                   co_await a.cancelApproval(101, testWriteKey(QStringLiteral("k-cancelapp")));),
            // Receivables.
            ORV_OP("collections", co_await a.collections(ListQuery());),
            ORV_OP("collection", co_await a.collection(7001);),
            ORV_OP("assignCollection",
                   co_await a.assignCollection(7001, testWriteKey(QStringLiteral("k-assign")), 501);),
            ORV_OP("logCollection", co_await a.logCollection(7001, CollectionLogDraft(),
                                                             testWriteKey(QStringLiteral("k-log")));),
            ORV_OP("installments", co_await a.installments(1);),
            ORV_OP("saveInstallments", std::vector<InstallmentDue> items; co_await a.saveInstallments(
                1, testWriteKey(QStringLiteral("k-inst")), items, QStringLiteral("kelishildi"));),
            ORV_OP("nettings", co_await a.nettings(ListQuery());),
            ORV_OP("nettingCandidates", co_await a.nettingCandidates();),
            ORV_OP("createNetting",
                   co_await a.createNetting(NettingDraft(), testWriteKey(QStringLiteral("k-net")));),
            ORV_OP("reverseNetting", co_await a.reverseNetting(7001, testWriteKey(QStringLiteral("k-rnet")),
                                                               QStringLiteral("xato"));),
            ORV_OP("reconActs", co_await a.reconActs(ListQuery());),
            ORV_OP("reconAct", co_await a.reconAct(7001);),
            ORV_OP("reconActPreview",
                   co_await a.reconActPreview(kDay.addDays(-60), 1, kDay, QStringLiteral("customer"));),
            ORV_OP("createReconAct",
                   co_await a.createReconAct(kDay.addDays(-60), 1, testWriteKey(QStringLiteral("k-act")),
                                             kDay, QStringLiteral("customer"));),
            ORV_OP("updateReconAct",
                   co_await a.updateReconAct(7001, QStringLiteral("ok"), std::nullopt,
                                             testWriteKey(QStringLiteral("k-uact")), ReconStatus::Sent);),
            ORV_OP("reconActPdf", co_await a.reconActPdf(7001);),
            ORV_OP("financeApprovals", co_await a.financeApprovals(ListQuery());),
            ORV_OP("releaseOrder", co_await a.releaseOrder(1, std::nullopt, std::nullopt,
                                                           testWriteKey(QStringLiteral("k-rel")));),
            ORV_OP("blockOrder", co_await a.blockOrder(1, testWriteKey(QStringLiteral("k-block")),
                                                       QStringLiteral("qarz"));),
            ORV_OP("unblockOrder", co_await a.unblockOrder(1, testWriteKey(QStringLiteral("k-unblock")));),
            ORV_OP("askManager", co_await a.askManager(1, testWriteKey(QStringLiteral("k-ask")),
                                                       QStringLiteral("toʻlov qachon?"));),
            ORV_OP("managementReport", co_await a.managementReport(kDay.addDays(-30), kDay);),
            // Operations.
            ORV_OP("accountableAdvances", co_await a.accountableAdvances(ListQuery());),
            ORV_OP("accountableAdvance", co_await a.accountableAdvance(7001);),
            ORV_OP("giveAccountable",
                   co_await a.giveAccountable(AccountableDraft(), testWriteKey(QStringLiteral("k-acc")));),
            ORV_OP("reportAccountable", std::vector<AccountableReportItem> items;
                   co_await a.reportAccountable(7001, items, testWriteKey(QStringLiteral("k-racc")));),
            ORV_OP("returnAccountable",
                   co_await a.returnAccountable(7001, kCash, Money::som(1),
                                                testWriteKey(QStringLiteral("k-retacc")));),
            ORV_OP("reimburseAccountable",
                   co_await a.reimburseAccountable(7001, kCash, Money::som(1),
                                                   testWriteKey(QStringLiteral("k-reimb")));),
            ORV_OP("voidAccountableItem",
                   co_await a.voidAccountableItem(7001, 1, testWriteKey(QStringLiteral("k-void")),
                                                  QStringLiteral("xato"));),
            ORV_OP("cashHandovers", co_await a.cashHandovers(ListQuery());),
            ORV_OP("createHandover",
                   co_await a.createHandover(HandoverDraft(), testWriteKey(QStringLiteral("k-ho")));),
            ORV_OP("acceptHandover", co_await a.acceptHandover(7001, 1, Money::som(1),
                                                               testWriteKey(QStringLiteral("k-acho")));),
            ORV_OP("rejectHandover", co_await a.rejectHandover(7001, testWriteKey(QStringLiteral("k-rjho")),
                                                               QStringLiteral("kam"));),
            ORV_OP("expenseTemplates", co_await a.expenseTemplates(ListQuery());),
            ORV_OP("expenseTemplate", co_await a.expenseTemplate(7001);),
            ORV_OP("createExpenseTemplate",
                   co_await a.createExpenseTemplate(ExpenseTemplateDraft(),
                                                    testWriteKey(QStringLiteral("k-tpl")));),
            ORV_OP("updateExpenseTemplate",
                   co_await a.updateExpenseTemplate(7001, ExpenseTemplateDraft(),
                                                    testWriteKey(QStringLiteral("k-utpl")));),
            ORV_OP("cancelExpenseTemplate",
                   co_await a.cancelExpenseTemplate(7001, testWriteKey(QStringLiteral("k-ctpl")),
                                                    QStringLiteral("kerak emas"));),
            ORV_OP("attachments", const AttachmentOwner owner{QStringLiteral("payment"), 1};
                   co_await a.attachments(owner, false);),
            ORV_OP("uploadAttachment", const AttachmentOwner owner{QStringLiteral("payment"), 1};
                   co_await a.uploadAttachment(owner, QByteArray("%PDF-1.4\n"), QString(),
                                               QStringLiteral("a.pdf"), testWriteKey(QStringLiteral("k-att")),
                                               QStringLiteral("receipt"), QStringLiteral("application/pdf"),
                                               std::nullopt);),
            ORV_OP("attachmentDownload", co_await a.attachmentDownload(7001);),
            ORV_OP("deleteAttachment",
                   co_await a.deleteAttachment(7001, testWriteKey(QStringLiteral("k-datt")),
                                               QStringLiteral("xato"));),
            // Security.
            ORV_OP("totpStatus", co_await a.totpStatus();),
            ORV_OP("totpSetup", co_await a.totpSetup(std::nullopt, QStringLiteral("lark"), std::nullopt);),
            ORV_OP("totpConfirm", co_await a.totpConfirm(QStringLiteral("000000"));),
            ORV_OP("totpRecoveryCodes",
                   co_await a.totpRecoveryCodes(QStringLiteral("000000"), QStringLiteral("lark"));),
            ORV_OP("verifyRecoveryCode",
                   co_await a.verifyRecoveryCode(QStringLiteral("c"), QStringLiteral("AAAA-BBBB"));),
            ORV_OP("auditLog", co_await a.auditLog(ListQuery());),
            ORV_OP("salaryApprovalRows", co_await a.salaryApprovalRows(2026, 2);),
            ORV_OP("approveSalary",
                   co_await a.approveSalary(1, 1, testWriteKey(QStringLiteral("k-appsal")));),
            // Administration.
            ORV_OP("settings", co_await a.settings();), ORV_OP("adminSettings", co_await a.adminSettings();),
            ORV_OP("updateSettings", co_await a.updateSettings(SettingsPatch());),
            ORV_OP("adminCashboxes", co_await a.adminCashboxes();),
            ORV_OP("createCashbox", co_await a.createCashbox(QStringLiteral("Filial kassasi"));),
            ORV_OP("updateCashbox",
                   co_await a.updateCashbox(1, std::nullopt, QStringLiteral("Asosiy kassa"));),
            ORV_OP("setCashiers", const QList<qint64> users{503}; co_await a.setCashiers(1, users);),
            ORV_OP("accountingUsers", co_await a.accountingUsers(ListQuery());),
            ORV_OP("accountingRoles", co_await a.accountingRoles();),
            ORV_OP("setUserRoles", const QStringList roles{QStringLiteral("accountant")};
                   co_await a.setUserRoles(502, roles);),
            ORV_OP("adminDevices", co_await a.adminDevices(ListQuery());),
            ORV_OP("adminRevokeDevice", co_await a.adminRevokeDevice(999, QStringLiteral("yoʻqolgan"));),
            ORV_OP("openingBalances", co_await a.openingBalances();),
            ORV_OP("openingProposal", co_await a.openingProposal(QDate(2026, 1, 1));),
            ORV_OP("saveOpening", QList<OpeningLineInput> lines; co_await a.saveOpening(
                QDate(2026, 1, 1), testWriteKey(QStringLiteral("k-open")), lines, QString());),
            ORV_OP("approveOpening", co_await a.approveOpening(1, testWriteKey(QStringLiteral("k-aopen")));),
            // Referral, notifications, contracts, clients.
            ORV_OP("referrals", co_await a.referrals(ListQuery());),
            ORV_OP("reviewReferral", co_await a.reviewReferral(1, QStringLiteral("approve"));),
            ORV_OP("referralPolicies", co_await a.referralPolicies();),
            ORV_OP("createReferralPolicy", co_await a.createReferralPolicy(ReferralPolicyDraft());),
            ORV_OP("activateReferralPolicy", co_await a.activateReferralPolicy(1);),
            ORV_OP("archiveReferralPolicy", co_await a.archiveReferralPolicy(1);),
            ORV_OP("referralRewards", co_await a.referralRewards(ListQuery());),
            ORV_OP("referralReward", co_await a.referralReward(1);),
            ORV_OP("approveReferralReward", co_await a.approveReferralReward(1, 1);),
            ORV_OP("rejectReferralReward", co_await a.rejectReferralReward(1, QStringLiteral("yoʻq"));),
            ORV_OP("reverseReferralReward", co_await a.reverseReferralReward(1, QStringLiteral("xato"));),
            ORV_OP("recalculateReferralReward", co_await a.recalculateReferralReward(1);),
            ORV_OP("settleReferralReward",
                   co_await a.settleReferralReward(1, QStringLiteral("cashbox:1"), QStringLiteral("1000"),
                                                   QString(), testWriteKey(QStringLiteral("k-settlerw")));),
            ORV_OP("customerNotifications", co_await a.customerNotifications(ListQuery());),
            ORV_OP("retryCustomerNotification", co_await a.retryCustomerNotification(1);),
            ORV_OP("previewCustomerNotification",
                   co_await a.previewCustomerNotification(QStringLiteral("payment_received"),
                                                          QStringLiteral("Rahmat"));),
            ORV_OP("customerNotificationPolicy", co_await a.customerNotificationPolicy();),
            ORV_OP("updateCustomerNotificationPolicy",
                   co_await a.updateCustomerNotificationPolicy(Json::object());),
            ORV_OP("contracts", co_await a.contracts(ListQuery());),
            ORV_OP("contractPdf", co_await a.contractPdf(1);),
            ORV_OP("clients", co_await a.clients(ListQuery());),
            // Salary settings, accountant, supplies, outflow, counterparties, extras.
            ORV_OP("salarySettings", co_await a.salarySettings(1);),
            ORV_OP("requestSalarySettings",
                   co_await a.requestSalarySettings(1, SalaryType::Monthly, DecimalNumber(5000000));),
            ORV_OP("requestSalaryBonus", co_await a.requestSalaryBonus(1, Money::som(100000), std::nullopt);),
            ORV_OP("salaryChanges", co_await a.salaryChanges(ListQuery());),
            ORV_OP("managerIncome", co_await a.managerIncome(ListQuery());),
            ORV_OP("employeePay", co_await a.employeePay(ListQuery());),
            ORV_OP("bankAlerts", co_await a.bankAlerts();),
            ORV_OP("supplyConfig", co_await a.supplyConfig();),
            ORV_OP("supplies", co_await a.supplies(ListQuery());),
            ORV_OP("priceSupply", QList<SupplyPriceLine> lines; co_await a.priceSupply(1, lines, 12.0);),
            ORV_OP("outflowConfirmation", co_await a.outflowConfirmation(1);),
            ORV_OP("cancelOutflowConfirmation", co_await a.cancelOutflowConfirmation(1);),
            ORV_OP("createCustomer", co_await a.createCustomer(CustomerDraft());),
            ORV_OP("createSupplier", co_await a.createSupplier(SupplierDraft());),
            ORV_OP("lookupInn", co_await a.lookupInn(QStringLiteral("301234567"));),
            ORV_OP("extrasGet", co_await a.extrasGet(QStringLiteral("/v1/debtors"));),
            // Warehouse reads and the keyed supplier create.
            ORV_OP("warehouseCategories", co_await a.warehouseCategories();),
            ORV_OP("warehouseDashboard",
                   co_await a.warehouseDashboard(QDate(2026, 3, 1), QDate(2026, 3, 31), std::nullopt);),
            ORV_OP("warehouseOrdersUsage",
                   co_await a.warehouseOrdersUsage(QDate(2026, 3, 1), QDate(2026, 3, 31), QString(), 1);),
            ORV_OP("warehouseOrderUsage", co_await a.warehouseOrderUsage(1);),
            ORV_OP("warehouseStockLedger", co_await a.warehouseStockLedger(WhLedgerQuery());),
            ORV_OP("warehouseMovements", co_await a.warehouseMovements(WhMovementsQuery());),
            ORV_OP("warehouseReport",
                   co_await a.warehouseReport(QStringLiteral("consumption"), WhReportQuery());),
            ORV_OP("stockOverview", co_await a.stockOverview(std::nullopt, std::nullopt);),
            ORV_OP("materialRequests", co_await a.materialRequests(30);),
            ORV_OP("materialRequest", co_await a.materialRequest(1);),
            ORV_OP("createSupplierKeyed",
                   co_await a.createSupplierKeyed(SupplierDraft(), testWriteKey(QStringLiteral("k-1")));),
            // Face checks.
            ORV_OP("faceStatus", co_await a.faceStatus();),
            ORV_OP("faceChallenge", co_await a.faceChallenge(FacePurpose::Enroll);),
            ORV_OP("faceVerify", co_await a.faceVerify(QStringLiteral("ch-1"), FaceFrames());),
            ORV_OP("faceEnroll",
                   co_await a.faceEnroll(QStringLiteral("ch-1"), FaceFrames(), QStringLiteral("lark"));),
            // Meetings and alerts.
            ORV_OP("meetingsMine", co_await a.meetingsMine();),
            ORV_OP("meetingsHistory", co_await a.meetingsHistory(MeetingHistoryQuery());),
            ORV_OP("meetingJoin", co_await a.meetingJoin(1);),
            ORV_OP("meetingHeartbeat", co_await a.meetingHeartbeat(1, true, true);),
            ORV_OP("meetingFace", co_await a.meetingFace(1, FacePresence{});),
            ORV_OP("meetingLeave", co_await a.meetingLeave(1);),
            ORV_OP("meetingRecordingUrl", co_await a.meetingRecordingUrl(1);),
            ORV_OP("alertsInbox", co_await a.alertsInbox();),
            ORV_OP("alertAck", co_await a.alertAck(1, QStringLiteral("seen"));),
            // The session's own: a new computer, its PIN, the unlock with it.
            ORV_OP("registerDevice",
                   co_await a.registerDevice(QStringLiteral("x"), QStringLiteral("uid-other"),
                                             QStringLiteral("PC2"), QStringLiteral("x"));),
            ORV_OP("setPin", co_await a.setPin(QStringLiteral("lark"), QStringLiteral("uid-other"),
                                               QStringLiteral("284719"), QStringLiteral("284719"));),
            ORV_OP("unlock",
                   co_await a.unlock(QStringLiteral("uid-other"), QStringLiteral("284719"), std::nullopt);),
            // Last: the ones that end the session, then a sign-in again.
            ORV_OP("revokeOtherSessions", co_await a.revokeOtherSessions();),
            ORV_OP("lock", co_await a.lock();), ORV_OP("logout", co_await a.logout();),
            // A second factor signs in the accountant, whoever ran the calls above.
            ORV_OP("verifyTwoFactor",
                   co_await a.verifyTwoFactor(QStringLiteral("c"), QStringLiteral("580317"));),
            ORV_OP("login", co_await a.login(QStringLiteral("zevardor"), QStringLiteral("lark"),
                                             QStringLiteral("PC"));),
    };
}

class EveryOperation : public DemoTest
{};

TEST_F(EveryOperation, HasItsDemoTwin)
{
    // The one operation the demo leaves to the live server: recalculating a referral reward. It answers
    // the demo's "not in the demo yet", which the reward screen shows as a failed call.
    const QStringList withoutTwin{QStringLiteral("recalculateReferralReward")};
    unlockAs(QStringLiteral("direktor"));
    // The face gate asks; no face callback means no face shown, which is a refusal, not a gap.
    api.setOnFaceRequired(nullptr);
    for (const Operation &op : operations()) {
        const std::optional<ApiError> e = errorOf(finished(op.call(api)));
        const bool notInDemo = e && e->code == DemoFrame::notInDemo().code;
        EXPECT_EQ(notInDemo, withoutTwin.contains(QLatin1String(op.name)))
            << op.name << (notInDemo ? " is not in the demo" : " has a demo twin after all");
    }
}

namespace {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("ORV_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(ORV_SOURCE_DIR_DEFAULT) : env;
}

// The operations the contracts declare, read from the contract headers themselves: every virtual
// member of every feature interface, whether the interface answers it itself or not.
std::vector<QString> contractOperations()
{
    std::vector<QString> out;
    const QDir api(sourceDir() + QStringLiteral("/src/api"));
    const QStringList headers = api.entryList({QStringLiteral("orv_*_api.h")}, QDir::Files, QDir::Name);
    EXPECT_GE(headers.size(), 10) << api.path().toStdString();
    static const QRegularExpression comment(QStringLiteral("//[^\\n]*"));
    static const QRegularExpression declaration(QStringLiteral("\\bvirtual\\b([^;{]*?)\\("));
    static const QRegularExpression name(QStringLiteral("([A-Za-z_~][A-Za-z_0-9]*)\\s*$"));
    for (const QString &header : headers) {
        QFile file(api.filePath(header));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << header.toStdString();
        const QString text = QString::fromUtf8(file.readAll()).remove(comment);
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = name.match(it.next().captured(1));
            if (m.hasMatch() && !m.captured(1).startsWith(u'~'))
                out.push_back(m.captured(1));
        }
    }
    return out;
}

// Each demo user's permissions as the roles' table and the feature sets give them; written out
// here, apart from the server's own lists.
struct DemoUser
{
    const char *login;
    QStringList holds;
    bool cashDeskOnly;
};

std::vector<DemoUser> demoUsers()
{
    const QStringList director{"accounting.desktop.use",
                               "accounting.owner_money.manage",
                               "accounting.opening.approve",
                               "accounting.settings.manage",
                               "accounting.admin.manage",
                               "payments.payment.view",
                               "payments.payment.approve",
                               "cashbox.cashbox.view",
                               "customers.customer.finance",
                               "expenses.expense.view",
                               "salaries.salary.view",
                               "salaries.salary.finance",
                               "warehouse.stock.view",
                               "reports.report.view",
                               "reports.report.export",
                               "accounting.cash.diff_approve",
                               "accounting.approval.decide",
                               "accounting.period.close",
                               "accounting.period.lock",
                               "accounting.receivables.view",
                               "accounting.receivables.manage",
                               "accounting.release.decide",
                               "accounting.release.exception",
                               "accounting.accountable.manage",
                               "accounting.handover.accept",
                               "audit.log.view",
                               "audit.log.export",
                               "salaries.salary.approve"};
    const QStringList accountant{
        "accounting.desktop.use",        "accounting.settings.manage",    "payments.payment.view",
        "payments.payment.create",       "payments.payment.approve",      "payments.payment.update",
        "cashbox.cashbox.view",          "cashbox.cashbox.update",        "customers.customer.finance",
        "expenses.expense.view",         "expenses.expense.create",       "expenses.expense.update",
        "salaries.salary.view",          "salaries.salary.finance",       "warehouse.stock.view",
        "reports.report.view",           "reports.report.export",         "accounting.cash.diff_approve",
        "accounting.approval.decide",    "accounting.period.close",       "accounting.period.lock",
        "accounting.receivables.view",   "accounting.receivables.manage", "accounting.release.decide",
        "accounting.accountable.manage", "accounting.handover.accept"};
    const QStringList cashier{"accounting.desktop.use",    "payments.payment.view",
                              "payments.payment.create",   "cashbox.cashbox.view",
                              "cashbox.cashbox.update",    "accounting.handover.accept",
                              "accounting.handover.create"};
    return {{"zevardor", accountant, false}, {"totp", accountant, false}, {"direktor", director, false},
            {"kassir", cashier, true},       {"kassir2", cashier, true},  {"user500", {}, false}};
}

// A signed-in, unlocked demo server of its own for one user.
struct UserServer
{
    explicit UserServer(const QString &login)
        : clock(demoMorning())
        , api(instantOptions(&clock))
    {
        const Clock *c = &clock;
        api.setOnFaceRequired([c](FaceRequirement) { return passingFaceCheck(c); });
        LoginResult r = awaitTask(api.login(login, QStringLiteral("lark"), QStringLiteral("PC")));
        if (r.twoFactorRequired)
            r = awaitTask(
                api.verifyTwoFactor(r.challenge.value_or(QString()), api.frame().options.secondFactorCode));
        api.setToken(r.token);
        const QString uid = QStringLiteral("uid-") + login;
        awaitTask(api.registerDevice(QStringLiteral("x"), uid, QStringLiteral("PC"), QStringLiteral("x")));
        awaitTask(finished(
            api.setPin(QStringLiteral("lark"), uid, QStringLiteral("284719"), QStringLiteral("284719"))));
        unlocked =
            awaitTask(api.unlock(uid, QStringLiteral("284719"), std::nullopt)).outcome == UnlockOutcome::Ok;
    }

    FakeClock clock;
    FakeOrvApi api;
    bool unlocked = false;
};

} // namespace

// A new operation of a contract cannot go unchecked: the table of who may do what holds a row for
// every operation the contract headers declare (and none for an operation they do not), and this
// file calls every one of them.
TEST(AccessTable, HoldsEveryOperationOfTheContracts)
{
    const std::vector<QString> declared = contractOperations();
    ASSERT_GT(declared.size(), 200u);
    std::set<QString> called;
    for (const Operation &op : operations())
        called.insert(QString::fromLatin1(op.name));
    for (const QString &name : declared) {
        const DemoAccess *row = demoAccess(name);
        ASSERT_NE(row, nullptr) << name.toStdString() << " has no row in the access table";
        if (*row->via) {
            // Answered through another operation of the contract: checked as that one.
            EXPECT_NE(demoAccess(QLatin1String(row->via)), nullptr) << name.toStdString();
            EXPECT_TRUE(called.count(QString::fromLatin1(row->via))) << name.toStdString();
        } else {
            EXPECT_TRUE(called.count(name)) << name.toStdString() << " is not called by this test";
        }
    }
    const std::set<QString> names(declared.begin(), declared.end());
    for (const DemoAccess &row : demoAccessTable())
        EXPECT_TRUE(names.count(QString::fromLatin1(row.operation)))
            << row.operation << " is in the table but no contract declares it";
}

TEST(AccessTable, NamesTheOperationFromTheCompilersSignature)
{
    struct Case
    {
        const char *signature;
        const char *name;
    };
    for (const Case &c : std::vector<Case>{
             {"void orv::DemoMoneyApi::money(orv::DemoMoneyApi::money(orv::ListQuery)::_Z.Frame*)", "money"},
             {"QCoro::Task<orv::Paged<orv::MoneyRecord> > orv::DemoMoneyApi::money(orv::ListQuery)", "money"},
             {"class QCoro::Task<class std::vector<int> > __cdecl orv::DemoX::cashboxes(void)", "cashboxes"},
             {"orv::DemoX::helper", "helper"}})
        EXPECT_EQ(demoOperationName(c.signature), QString::fromLatin1(c.name)) << c.signature;
}

// Every operation, run by every demo user on a server of their own: it enters the frame under its
// own name, and the table lets it run exactly when the user holds its permission (and, for the
// firm's books, is not a cashier only), as the roles' permission table says.
TEST(AccessTable, EveryOperationForEveryUser)
{
    for (const DemoUser &user : demoUsers()) {
        UserServer server(QString::fromLatin1(user.login));
        ASSERT_TRUE(server.unlocked) << user.login;
        for (const Operation &op : operations()) {
            const DemoAccess *row = demoAccess(QLatin1String(op.name));
            ASSERT_NE(row, nullptr) << op.name;
            const bool holds = !*row->permission || user.holds.contains(QLatin1String(row->permission));
            const bool allowed = holds && !(row->sees == DemoSees::Firm && user.cashDeskOnly);
            server.api.frame().clearEntries();
            const std::optional<ApiError> e = errorOf(finished(op.call(server.api)));
            // The first entry is the operation's own; operations it runs in turn enter after it.
            const std::vector<DemoFrame::Entry> &entries = server.api.frame().entries();
            ASSERT_FALSE(entries.empty()) << user.login << ": " << op.name << " never entered the frame";
            EXPECT_EQ(entries.front().operation, QLatin1String(op.name))
                << user.login << ": " << op.name << " entered the frame as "
                << entries.front().operation.toStdString();
            EXPECT_EQ(entries.front().refused, !allowed)
                << user.login << ": " << op.name << (allowed ? " was refused" : " was let through");
            if (!allowed) {
                ASSERT_TRUE(e.has_value()) << user.login << ": " << op.name;
                EXPECT_EQ(e->status, 403) << user.login << ": " << op.name;
                EXPECT_EQ(e->code, QStringLiteral("FORBIDDEN")) << user.login << ": " << op.name;
            }
        }
    }
}

// What the roles may do by the permission model, spelled out where it matters most: the director does
// not enter payments, and the cashier reads none of the firm's payroll, bonuses, referrals, contracts,
// nettings or supplies through any operation.
TEST(AccessTable, TheRolesLimitsByName)
{
    struct Case
    {
        const char *login;
        std::vector<const char *> refused;
    };
    const std::vector<Case> cases{
        {"direktor",
         {"createMoney", "transfer", "payExpense", "paySalary", "payBatch", "giveAdvance", "postBankLine"}},
        {"kassir", {"employeeHistory",  "payslipPdf",
                    "advances",         "salarySettings",
                    "employeePay",      "managerIncome",
                    "referralRewards",  "referralReward",
                    "referralPolicies", "customerNotifications",
                    "contractPdf",      "nettingCandidates",
                    "nettings",         "supplies",
                    "bankLines",        "bankImports",
                    "calendar",         "supplierDebts",
                    "createSupplier",   "expenseTemplates",
                    "payrollMonths",    "dailyReport",
                    "cashierTransfers"}},
    };
    for (const Case &c : cases) {
        UserServer server(QString::fromLatin1(c.login));
        for (const Operation &op : operations()) {
            const bool listed = std::find_if(c.refused.begin(), c.refused.end(), [&op](const char *n) {
                                    return QLatin1String(n) == QLatin1String(op.name);
                                }) != c.refused.end();
            if (!listed)
                continue;
            server.api.frame().clearEntries();
            const std::optional<ApiError> e = errorOf(finished(op.call(server.api)));
            ASSERT_TRUE(e.has_value()) << c.login << ": " << op.name;
            EXPECT_EQ(e->status, 403) << c.login << ": " << op.name;
            ASSERT_FALSE(server.api.frame().entries().empty()) << c.login << ": " << op.name;
            EXPECT_TRUE(server.api.frame().entries().front().refused) << c.login << ": " << op.name;
        }
    }
}

} // namespace every_operation_test
