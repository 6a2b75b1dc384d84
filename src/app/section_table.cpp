/*
 * Binds section ids to the screens that show them: each row pairs an id with a factory that builds
 * the screen when it is asked for. The helpers before the table fill structs of callbacks, through
 * which a screen opens pages or places buttons that belong to other sections. The table is made on
 * the first call of appSections and then kept, so its rows capture at most the pack's page
 * openers; services and shell arrive with the SectionEnv of each build. Buttons and hooks that
 * depend on a feature read the session's capabilities at their own moment, not when the table is
 * made.
 */
#include "app/section_table.h"

#include "api/models/bank_lines.h"
#include "api/models/capabilities.h"
#include "l10n/tr.h"
#include "screens/approvals/approvals_screen.h"
#include "screens/attendance/attendance_screen.h"
#include "screens/bank/bank_screen.h"
#include "screens/bank/import/bank_import_screen.h"
#include "screens/bank/match/bank_match_screen.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/cashier/cashier_transfers_screen.h"
#include "screens/close/close_screen.h"
#include "screens/customers/clients_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/kit_env_of.h"
#include "screens/meetings/meetings_view.h"
#include "screens/money/cash_desk.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/operations/accountable_screen.h"
#include "screens/operations/entry_points.h"
#include "screens/operations/handover_screen.h"
#include "screens/operations/collections_screen.h"
#include "screens/operations/finance_screen.h"
#include "screens/operations/installments_screen.h"
#include "screens/operations/nettings_screen.h"
#include "screens/operations/management_report.h"
#include "screens/operations/pack_openers.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/operations/templates_screen.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/referral/referral_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/reports_screen.h"
#include "platform/spawn.h"
#include "session/pack_caps.h"
#include "screens/security/audit_log_section.h"
#include "screens/security/face_settings_card.h"
#include "screens/security/security_section.h"
#include "screens/settings/settings_screen.h"
#include "screens/stock/stock_screen.h"
#include "screens/stock/supplies_screen.h"
#include "screens/stock/warehouse_reports_screen.h"
#include "screens/suppliers/suppliers_screen.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/next_phase_screen.h"
#include "shell/shell_controller.h"

namespace orv {

namespace {

// The approvals row hands this to its CapsGate as the second builder, beside the one that makes
// the real ApprovalsScreen. The texts are looked up when the page is built, so they are in the
// language of that moment.
QWidget *approvalsPlaceholder(ShellController *shell, QWidget *parent)
{
    return new NextPhaseScreen(
        ShellGlyph::FactCheck, orv::tr("next.approvals.title"), orv::tr("next.approvals.text"),
        {orv::tr("next.approvals.p1"), orv::tr("next.approvals.p2"), orv::tr("next.approvals.p3")}, shell, 2,
        parent);
}

// The counterpart of approvalsPlaceholder for the close row, paired there with the builder of
// CloseScreen.
QWidget *closePlaceholder(ShellController *shell, QWidget *parent)
{
    return new NextPhaseScreen(
        ShellGlyph::EventAvailable, orv::tr("next.close.title"), orv::tr("next.close.text"),
        {orv::tr("next.close.p1"), orv::tr("next.close.p2"), orv::tr("next.close.p3")}, shell, 2, parent);
}

// Runs the transfer dialog and reduces its optional answer to a plain bool: no value counts as
// false, the same as an explicit false. The coroutine holds only a pointer and a reference, so
// both context and services must live until the dialog has finished.
QCoro::Task<bool> runTransfer(QWidget *context, Services &services)
{
    const std::optional<bool> moved = co_await showTransferDialog(context, services);
    co_return moved.value_or(false);
}

// The journal opens the entry form and the transfer dialog. The hooks only start the tasks: the
// services outlive every screen, and no coroutine keeps the hook object itself.
MoneyScreenHooks moneyHooks(Services &services)
{
    MoneyScreenHooks hooks;
    // The draft is optional and passes into the preset as it is, so a call without one leaves
    // preset.draft empty.
    hooks.openForm = [&services](QWidget *context, Direction direction, std::optional<DraftInfo> draft) {
        MoneyFormPreset preset;
        preset.draft = std::move(draft);
        return MoneyFormScreen::open(context, services, direction, std::move(preset));
    };
    // This lambda calls a coroutine and is not one itself. A lambda coroutine would reach services
    // through its closure, which may be gone when it resumes, while runTransfer keeps its
    // parameters in its own frame.
    hooks.openTransfer = [&services](QWidget *context) { return runTransfer(context, services); };
    return hooks;
}

// The bank section opens the statement import wizard (the system's file dialog) and a line's page.
BankHooks bankHooks(Services &services)
{
    BankHooks hooks;
    hooks.openImport = [&services](QWidget *context, std::optional<qint64> importId) {
        return BankImportScreen::open(context, services, importId);
    };
    // The line is taken by value and moved on, so the hook does not depend on the caller's copy
    // staying alive.
    hooks.openLine = [&services](QWidget *context, BankLine line) {
        return BankMatchScreen::open(context, services, std::move(line));
    };
    return hooks;
}

// Capabilities are read at two different moments here. Whether openAttachments is set is decided
// once, when the hooks are built along with the screen, while opsButtons asks the session again on
// each call. A change of capabilities therefore reaches the buttons the next time they are built,
// but the attachments hook only with a new ExpensesScreen.
ExpensesScreenHooks expensesHooks(Services &services, const PackOpeners &openers)
{
    ExpensesScreenHooks hooks;
    hooks.openExpenseOutForm = [&services](QWidget *context) {
        MoneyFormPreset preset;
        // The type is fixed in advance and goes with Direction::Outflow below; the two have to
        // agree if either is changed.
        preset.type = OperationType::ExpenseOut;
        return MoneyFormScreen::open(context, services, Direction::Outflow, std::move(preset));
    };
    // The row action exists only while attachments are on; the opener checks the gate again itself.
    if (services.session && PackCaps::attachmentsOn(services.session->caps()))
        hooks.openAttachments = [](QWidget *context, const Expense &expense) {
            // The hook returns nothing, so there is no caller to await the task; spawn starts it
            // and takes a text that says what was being done.
            spawn(openExpenseAttachments(context, expense), "open the attachments of an expense");
        };
    // The openers are captured by copy because the parameter is a reference, while the hook stays
    // with the screen after this function has returned.
    hooks.opsButtons = [&services, openers](ShellController *shell) {
        return expenseOpsButtons(services.session ? services.session->caps() : Capabilities(), openers,
                                 shell);
    };
    return hooks;
}

// The pages of the receivables and operations pack that the entry points of other sections open.
PackOpeners packPages()
{
    // Two openers are existing functions assigned directly; the others wrap a constructor in a
    // lambda to fit the expected signature. None of the lambdas captures anything, so the struct
    // can be copied into rows and buttons without tying them to a session. The constructors called
    // here get no parent widget, so placing the page is left to whoever calls the opener.
    PackOpeners openers;
    openers.handovers = makeCashHandoversScreen;
    openers.accountable = makeAccountableScreen;
    openers.templates = [](Services &services, ShellController *) -> QWidget * {
        return new ExpenseTemplatesScreen(services);
    };
    openers.collections = [](Services &services, ShellController *) -> QWidget * {
        return new CollectionsScreen(services);
    };
    openers.financeRelease = [](Services &services, ShellController *) -> QWidget * {
        return new FinanceReleaseScreen(services);
    };
    // The counterparty is optional: the page can be opened for one of them or, with an empty
    // value, for none in particular.
    openers.nettings = [](Services &services, ShellController *, std::optional<Counterparty> counterparty) -> QWidget * {
        return new NettingsScreen(services, std::move(counterparty));
    };
    // Unlike the other lambdas here, this one passes the shell on to its screen.
    openers.installments = [](Services &services, ShellController *shell, qint64 orderId, QString orderNumber,
                              QString customerName) -> QWidget * {
        return new InstallmentsScreen(services, orderId, std::move(orderNumber), std::move(customerName), shell);
    };
    // An id alone does not say whose it is, so the type travels with it. The buttons made below
    // use "customer" and "supplier", and the same number may occur under both.
    openers.reconAct = [](Services &services, ShellController *, QString type, qint64 id, QString name) -> QWidget * {
        return new ReconActScreen(services, std::move(type), id, std::move(name));
    };
    openers.managementReport = [](Services &services, ShellController *) -> QWidget * {
        return new ManagementReportScreen(services);
    };
    return openers;
}

// The receivables buttons the customer screens place; each asks the capabilities of the moment it is
// built and takes no room while its feature is off.
CustomerButtons customerButtons(Services &services, const PackOpeners &openers)
{
    // The session pointer is copied once, here, but its capabilities are read again on each call,
    // so a button built later sees the state of that time. Without a session the buttons get
    // default Capabilities. Each lambda below holds its own copy of this helper, since the local
    // variable ends with the function.
    const auto caps = [session = services.session] { return session ? session->caps() : Capabilities(); };
    CustomerButtons buttons;
    buttons.receivablesMenu = [caps, openers](ShellController *shell) -> QWidget * {
        return new ReceivablesMenuButton(caps(), openers, shell);
    };
    // The word "customer" is the fixed half of the pair that names the counterparty; supplierHooks
    // builds the same button with "supplier".
    buttons.reconAct = [caps, openers](qint64 id, const QString &name, ShellController *shell) -> QWidget * {
        return new ReconActButton(caps(), openers, QStringLiteral("customer"), id, name, shell);
    };
    buttons.netting = [caps, openers](const Counterparty &customer, ShellController *shell) -> QWidget * {
        return new CustomerNettingButton(caps(), openers, customer, shell);
    };
    buttons.installments = [caps, openers](qint64 orderId, const QString &number, const QString &customerName,
                                           ShellController *shell) -> QWidget * {
        return new InstallmentsButton(caps(), openers, orderId, number, customerName, shell);
    };
    return buttons;
}

// The settings menu places the security section, the audit log and the face card; the services
// outlive every screen, so the factories keep a reference to them.
SettingsHooks settingsHooks(Services &services)
{
    SettingsHooks hooks;
    // The factories run when SettingsScreen calls them, not here, and each passes on the parent it
    // is given.
    hooks.securitySection = [&services](QWidget *parent) { return makeSecuritySection(services, parent); };
    hooks.auditSection = [&services](QWidget *parent) { return makeAuditLogSection(services, parent); };
    hooks.faceSettingsCard = [&services](QWidget *parent) { return makeFaceSettingsCard(services, parent); };
    return hooks;
}

// A supplier's card places the reconciliation act with that supplier; the button shows itself only
// while the feature is on.
SupplierHooks supplierHooks(Services &services, const PackOpeners &openers)
{
    SupplierHooks hooks;
    hooks.reconActButton = [&services, openers](ShellController *shell, qint64 id,
                                                const QString &name) -> QWidget * {
        // Read when the button is built, so an open screen that builds a new one gets the current
        // state; a missing session counts as default Capabilities.
        const Capabilities caps = services.session ? services.session->caps() : Capabilities();
        return new ReconActButton(caps, openers, QStringLiteral("supplier"), id, name, shell);
    };
    return hooks;
}

// One row per section whose screen is built; the dashboard's comes first (the fallback). The pack's
// pages are made here once and handed to every screen that places a way into them.
SectionFactories makeSections()
{
    // Rows capture this by copy, not by reference: the local ends with this function, while the
    // lambdas live on in the static table.
    const PackOpeners pack = packPages();
    return {
        {QStringLiteral("dashboard"),
         [pack](const SectionEnv &env, QWidget *parent) -> QWidget * {
             // The dashboard needs only one page of the pack, the handovers, and so gets that
             // opener alone.
             return new DashboardScreen(env.services, &env.shell, pack.handovers, parent);
         }},
        {QStringLiteral("cashier-transfers"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new CashierTransfersScreen(env.services, parent);
         }},
        {QStringLiteral("money"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new MoneyScreen(env.services, &env.shell, moneyHooks(env.services), std::nullopt,
                                    std::nullopt, parent);
         }},
        // The cash desk: the user's cashboxes with their shifts, opened and closed here.
        {QStringLiteral("cash"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new CashDeskScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("bank"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new BankScreen(env.services, &env.shell, bankHooks(env.services), parent);
         }},
        {QStringLiteral("calendar"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new CalendarScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("customers"),
         [pack](const SectionEnv &env, QWidget *parent) -> QWidget * {
             // The buttons struct is made anew for each screen, here and in the clients row, so it
             // takes the session that services holds at that moment.
             return new CustomersScreen(env.services, &env.shell, customerButtons(env.services, pack),
                                        parent);
         }},
        {QStringLiteral("clients"),
         [pack](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new ClientsScreen(env.services, &env.shell, customerButtons(env.services, pack), parent);
         }},
        {QStringLiteral("expenses"),
         [pack](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new ExpensesScreen(env.services, &env.shell, expensesHooks(env.services, pack), parent);
         }},
        {QStringLiteral("payroll"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new PayrollScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("attendance"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new AttendanceScreen(env.services, parent);
         }},
        {QStringLiteral("debtors"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             // This row and those of bonuses and stakeholders pass the API and an environment
             // derived from the services, where the other rows pass the services themselves.
             return new DebtorsScreen(env.services.api, kitEnvOf(env.services), parent);
         }},
        {QStringLiteral("bonuses"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new BonusesScreen(env.services.api, kitEnvOf(env.services), parent);
         }},
        {QStringLiteral("stakeholders"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new StakeholdersScreen(env.services.api, kitEnvOf(env.services), parent);
         }},
        {QStringLiteral("referral"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new ReferralScreen(env.services, parent); }},
        {QStringLiteral("reports"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new ReportsScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("approvals"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             // The builders given to CapsGate may run after this call has returned, so they must
             // not capture env. They take the addresses of the shell and the services, which env
             // only refers to.
             ShellController *shell = &env.shell;
             // The session is dereferenced without a check, so this row and the close row need one
             // to exist, unlike the helpers above, which accept a null session.
             return new CapsGate(
                 *env.services.session, QStringLiteral("approvals"),
                 [shell, services = &env.services](QWidget *p) -> QWidget * {
                     return new ApprovalsScreen(*services, shell, p);
                 },
                 [shell](QWidget *p) { return approvalsPlaceholder(shell, p); }, parent);
         }},
        // The security work's sections and gates are wired into settingsHooks().
        {QStringLiteral("settings"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new SettingsScreen(env.services, &env.shell, settingsHooks(env.services), parent);
         }},
        {QStringLiteral("suppliers"),
         [pack](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new SuppliersScreen(env.services, &env.shell, supplierHooks(env.services, pack), parent);
         }},
        {QStringLiteral("stock"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new StockScreen(env.services, parent); }},
        {QStringLiteral("whreports"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new WarehouseReportsScreen(env.services, parent);
         }},
        {QStringLiteral("supplies"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new SuppliesScreen(env.services, parent); }},
        {QStringLiteral("meetings"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             // The hub belongs to the services and not to the view. The view gets the address of
             // the hub's watcher, so the hub must outlive it.
             MeetingsHub &hub = meetingsHubOf(env.services);
             return new MeetingsView(hub.api(), &hub.watcher(), 0, parent);
         }},
        {QStringLiteral("close"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             ShellController *shell = &env.shell;
             // The capability key here is "period_close" and differs from the section id "close",
             // while in the approvals row the two are the same word. Renaming one does not rename
             // the other.
             return new CapsGate(
                 *env.services.session, QStringLiteral("period_close"),
                 [services = &env.services, shell](QWidget *p) -> QWidget * {
                     return new CloseScreen(*services, shell, p);
                 },
                 [shell](QWidget *p) { return closePlaceholder(shell, p); }, parent);
         }},
    };
}

} // namespace

// The local static is built on the first call and not during program start-up, and C++ guarantees
// that this happens once even if threads race for it. Callers may keep the reference until the
// program exits.
const SectionFactories &appSections()
{
    static const SectionFactories table = makeSections();
    return table;
}

// For the id "stock", for instance, the matching row makes a StockScreen from env.services with
// the given parent. A new section needs only a row in makeSections; this function stays as it is.
QWidget *buildAppSection(const SectionEnv &env, const QString &id, QWidget *parent)
{
    return buildSection(appSections(), env, id, parent);
}

} // namespace orv
