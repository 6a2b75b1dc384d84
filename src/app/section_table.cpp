#include "app/section_table.h"

#include "api/models/bank_lines.h"
#include "l10n/tr.h"
#include "screens/approvals/approvals_screen.h"
#include "screens/attendance/attendance_screen.h"
#include "screens/bank/bank_screen.h"
#include "screens/bank/import/bank_import_screen.h"
#include "screens/bank/match/bank_match_screen.h"
#include "screens/calendar/calendar_screen.h"
#include "screens/cashier/cashier_transfers_screen.h"
#include "screens/close/close_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/expenses/expenses_screen.h"
#include "screens/meetings/meetings_view.h"
#include "screens/money/cash_view.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/reports_screen.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_hub.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/next_phase_screen.h"
#include "shell/shell_controller.h"

namespace orv {

namespace {

QWidget *approvalsPlaceholder(ShellController *shell, QWidget *parent)
{
    return new NextPhaseScreen(
        ShellGlyph::FactCheck, orv::tr("next.approvals.title"), orv::tr("next.approvals.text"),
        {orv::tr("next.approvals.p1"), orv::tr("next.approvals.p2"), orv::tr("next.approvals.p3")}, shell, 2,
        parent);
}

QWidget *closePlaceholder(ShellController *shell, QWidget *parent)
{
    return new NextPhaseScreen(
        ShellGlyph::EventAvailable, orv::tr("next.close.title"), orv::tr("next.close.text"),
        {orv::tr("next.close.p1"), orv::tr("next.close.p2"), orv::tr("next.close.p3")}, shell, 2, parent);
}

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
    hooks.openForm = [&services](QWidget *context, Direction direction, std::optional<DraftInfo> draft) {
        MoneyFormPreset preset;
        preset.draft = std::move(draft);
        return MoneyFormScreen::open(context, services, direction, std::move(preset));
    };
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
    hooks.openLine = [&services](QWidget *context, BankLine line) {
        return BankMatchScreen::open(context, services, std::move(line));
    };
    return hooks;
}

ExpensesScreenHooks expensesHooks(Services &services)
{
    ExpensesScreenHooks hooks;
    hooks.openExpenseOutForm = [&services](QWidget *context) {
        MoneyFormPreset preset;
        preset.type = OperationType::ExpenseOut;
        return MoneyFormScreen::open(context, services, Direction::Outflow, std::move(preset));
    };
    return hooks;
}

// One row per section whose screen is built; the dashboard's comes first (the fallback).
SectionFactories makeSections()
{
    return {
        {QStringLiteral("dashboard"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new DashboardScreen(env.services, &env.shell, parent);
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
        // The card-and-cash variant of the journal ("Karta va naqd pul", titled "nav.cash").
        {QStringLiteral("cash"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return buildCashView(env.services, &env.shell, parent);
         }},
        {QStringLiteral("bank"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new BankScreen(env.services, &env.shell, bankHooks(env.services), parent);
         }},
        {QStringLiteral("calendar"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new CalendarScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("expenses"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new ExpensesScreen(env.services, &env.shell, expensesHooks(env.services), parent);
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
         [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new DebtorsScreen(env.services.api, parent); }},
        {QStringLiteral("bonuses"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new BonusesScreen(env.services.api, parent); }},
        {QStringLiteral("stakeholders"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new StakeholdersScreen(env.services.api, parent);
         }},
        {QStringLiteral("reports"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             return new ReportsScreen(env.services, &env.shell, parent);
         }},
        {QStringLiteral("approvals"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             ShellController *shell = &env.shell;
             return new CapsGate(
                 *env.services.session, QStringLiteral("approvals"),
                 [shell, services = &env.services](QWidget *p) -> QWidget * {
                     return new ApprovalsScreen(*services, shell, p);
                 },
                 [shell](QWidget *p) { return approvalsPlaceholder(shell, p); }, parent);
         }},
        {QStringLiteral("meetings"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             MeetingsHub &hub = meetingsHubOf(env.services);
             return new MeetingsView(hub.api(), &hub.watcher(), 0, parent);
         }},
        {QStringLiteral("close"),
         [](const SectionEnv &env, QWidget *parent) -> QWidget * {
             ShellController *shell = &env.shell;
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

const SectionFactories &appSections()
{
    static const SectionFactories table = makeSections();
    return table;
}

QWidget *buildAppSection(const SectionEnv &env, const QString &id, QWidget *parent)
{
    return buildSection(appSections(), env, id, parent);
}

} // namespace orv
