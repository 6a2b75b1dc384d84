#include "shell/section_registry.h"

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
#include "screens/money/cash_view.h"
#include "screens/money/journal.h"
#include "screens/money/money_form.h"
#include "screens/money/transfer_dialog.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/reports/extras_screens.h"
#include "screens/reports/reports_screen.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/nav.h"
#include "shell/next_phase_screen.h"
#include "shell/shell_controller.h"

#include <QVBoxLayout>

namespace orv {

namespace {

// A section whose screen arrives in a later delivery: the next-phase page under the section's own
// icon and label.
QWidget *comingLater(ShellController *shell, const QString &id, QWidget *parent)
{
    const NavSection &row = Nav::byId(id);
    return new NextPhaseScreen(row.icon, row.label(), {}, {}, shell, 2, parent);
}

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

using Build = QWidget *(*)(const SectionEnv &env, QWidget *parent);

struct Entry
{
    const char *id;
    Build build;
};

// One row per section; a section whose screen is not built yet shows `comingLater`.
const Entry kSections[] = {
    {"dashboard",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new DashboardScreen(env.services, &env.shell, parent);
     }},
    {"whreports",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "whreports", parent); }},
    {"cashier-transfers",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new CashierTransfersScreen(env.services, parent);
     }},
    {"money",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new MoneyScreen(env.services, &env.shell, moneyHooks(env.services), std::nullopt, std::nullopt,
                                parent);
     }},
    // The card-and-cash variant of the journal ("Karta va naqd pul", titled "nav.cash").
    {"cash",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * { return buildCashView(env.services, &env.shell, parent); }},
    {"bank",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new BankScreen(env.services, &env.shell, bankHooks(env.services), parent);
     }},
    {"calendar",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new CalendarScreen(env.services, &env.shell, parent);
     }},
    {"clients",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "clients", parent); }},
    {"customers",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "customers", parent); }},
    {"suppliers",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "suppliers", parent); }},
    {"expenses",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new ExpensesScreen(env.services, &env.shell, expensesHooks(env.services), parent);
     }},
    {"payroll",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new PayrollScreen(env.services, &env.shell, parent);
     }},
    {"stock",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "stock", parent); }},
    {"attendance",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new AttendanceScreen(env.services, parent); }},
    {"supplies",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "supplies", parent); }},
    {"referral",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "referral", parent); }},
    {"debtors",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new DebtorsScreen(env.services.api, parent); }},
    {"bonuses",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * { return new BonusesScreen(env.services.api, parent); }},
    {"stakeholders",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new StakeholdersScreen(env.services.api, parent);
     }},
    {"reports",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         return new ReportsScreen(env.services, &env.shell, parent);
     }},
    {"meetings",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "meetings", parent); }},
    {"approvals",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         ShellController *shell = &env.shell;
         return new CapsGate(
             *env.services.session, QStringLiteral("approvals"),
             [shell, &services = env.services](QWidget *p) -> QWidget * { return new ApprovalsScreen(services, shell, p); },
             [shell](QWidget *p) { return approvalsPlaceholder(shell, p); }, parent);
     }},
    {"close",
     [](const SectionEnv &env, QWidget *parent) -> QWidget * {
         ShellController *shell = &env.shell;
         return new CapsGate(
             *env.services.session, QStringLiteral("period_close"),
             [services = &env.services, shell](QWidget *p) -> QWidget * { return new CloseScreen(*services, shell, p); },
             [shell](QWidget *p) { return closePlaceholder(shell, p); }, parent);
     }},
    {"settings",
     [](const SectionEnv &env, QWidget *parent) { return comingLater(&env.shell, "settings", parent); }},
};

} // namespace

QWidget *buildSection(const SectionEnv &env, const QString &id, QWidget *parent)
{
    for (const Entry &entry : kSections)
        if (id == QLatin1String(entry.id))
            return entry.build(env, parent);
    return kSections[0].build(env, parent);
}

CapsGate::CapsGate(SessionController &session, const QString &feature, Builder real, Builder placeholder,
                   QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_feature(feature)
    , m_realBuilder(std::move(real))
    , m_placeholderBuilder(std::move(placeholder))
{
    setObjectName(QStringLiteral("gate-") + feature);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&session, &SessionController::changed, this, &CapsGate::sync);
    sync();
}

void CapsGate::sync()
{
    const bool real = m_session.caps().enabled(m_feature);
    if (m_built && real == m_real)
        return;
    m_built = true;
    m_real = real;
    QWidget *next = nullptr;
    if (real) {
        // A box of its own carries the identity key, so the screen keeps its own name.
        next = new QWidget(this);
        next->setObjectName(QStringLiteral("real-") + m_feature);
        auto *box = new QVBoxLayout(next);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(m_realBuilder(next));
    } else {
        next = m_placeholderBuilder(this);
    }
    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_current = next;
    layout()->addWidget(next);
    next->show();
}

} // namespace orv
