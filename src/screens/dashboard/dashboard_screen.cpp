/*
 * Hosts the dashboard in an async view that loads the data and then builds a page from it. The
 * page gets its actions as callbacks, so opening a section, booking money or reloading comes back
 * through this screen. Reloads have several triggers: the refresh action, a return to the screen,
 * the firm's day change and a posted money form. Work that can wait runs as spawned coroutines,
 * and the callbacks hold guarded pointers because they may run after the screen is gone.
 */
#include "screens/dashboard/dashboard_screen.h"

#include "api/models/capabilities.h"
#include "money/firm_day_watch.h"
#include "platform/spawn.h"
#include "screens/dashboard/dash_loader.h"
#include "screens/dashboard/dash_page.h"
#include "screens/kit_env_of.h"
#include "screens/money/money_form.h"
#include "screens/operations/entry_points.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_scope.h"
#include "widgets/async_view.h"
#include "widgets/kit_env.h"
#include "widgets/layout_kit.h"
#include "widgets/page_body.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace orv {

DashboardScreen::DashboardScreen(Services &services, ShellController *shell, PackOpeners::Page handovers,
                                 QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_shell(shell)
    , m_handovers(std::move(handovers))
{
    setObjectName(QStringLiteral("dashboard"));
    OrvApi *api = services.api;
    SessionController *session = services.session;
    QPointer<ShellController> shellRef(shell);
    QPointer<DashboardScreen> self(this);
    const KitEnv *kit = &kitEnvOf(services);
    m_view = new AsyncView<DashData>(
        [api, session, shellRef, kit] {
            // Capabilities are read inside the loader, so a later load uses those the session
            // holds then; with no session, a default set is used.
            Capabilities caps = session ? session->caps() : Capabilities();
            return loadDashData(api, std::move(caps), kit->todayDate(), shellRef);
        },
        [self, kit](const DashData &data, std::function<void()> reload) -> QWidget * {
            DashLinks links;
            links.open = [self](const QString &section, std::optional<ShellFilter> filter) {
                if (self)
                    self->open(section, std::move(filter));
            };
            // A direction the role may not book is not offered.
            if (self) {
                // The list keeps this order: a role with kinds for both directions gets Outflow
                // first, then Inflow; a role with none leaves it empty.
                for (Direction d : {Direction::Outflow, Direction::Inflow})
                    if (self->canOpenMoney(d))
                        links.newMoneyDirections.push_back(d);
                links.newMoney = [self](Direction direction) {
                    if (self)
                        self->newMoney(direction);
                };
            }
            links.reload = std::move(reload);
            links.exports = kit->exports;
            // The pending-handovers tile opens the handovers page where the pack offers it, else the
            // cash book.
            if (self && self->m_handovers) {
                links.openHandovers = [self] {
                    if (self)
                        spawn(openCashHandovers(self, self->m_handovers, self->m_shell),
                              "open the cash handovers");
                };
            }
            // Without a session or the "bank" capability the pointer stays null, which keeps the
            // alerts off the page.
            if (self && self->m_services.session && self->m_services.session->caps().enabled(QStringLiteral("bank")))
                links.bankAlerts = self->m_services.api;
            // The view lends the data by reference, so the page gets its own shared copy to keep
            // for later layouts.
            return new DashPage(std::make_shared<const DashData>(data), std::move(links), kit->todayDate());
        });
    m_view->setObjectName(QStringLiteral("dash-view"));
    m_body = new PageBody(m_view, true);
    auto *column = lay::column(this);
    column->addWidget(m_body);
    registerActions();
    // Left open over the firm's midnight, "today" and its thirty days move to the new day; hidden, it
    // reads again when shown (showEvent).
    FirmDayWatch::follow(this, [this](const QDate &) {
        // Before the first load has delivered data there is nothing to move to the new day.
        if (isVisible() && m_view->hasData())
            spawn(reload(), "move the dashboard to the firm's new day");
    });
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated on show because the constructor's call returns early when no actions scope is found
    // at that point.
    registerActions();
    // Shown again after another screen: what was written there shows at once, not after "refresh".
    if (!event->spontaneous() && m_view->hasData() && !m_view->isLoading())
        spawn(reload(), "reload the dashboard on return");
}

void DashboardScreen::registerActions()
{
    // The search starts at the parent when there is one, and at the screen itself otherwise.
    SectionActions *keys = SectionActionsScope::maybeOf(parentWidget() ? parentWidget() : this);
    if (!keys)
        return;
    keys->onRefresh.set(this, [this] { spawn(reload(), "reload the dashboard"); });
    keys->onNew.set(this, [this] {
        if (canOpenMoney(Direction::Inflow))
            newMoney(Direction::Inflow);
    });
}

bool DashboardScreen::canOpenMoney(Direction direction) const
{
    // A direction is open when the role has at least one money kind for it.
    return !(m_services.session ? m_services.session->caps() : Capabilities()).moneyKinds(direction).empty();
}

QCoro::Task<> DashboardScreen::reload()
{
    return m_view->reload();
}

void DashboardScreen::open(const QString &section, std::optional<ShellFilter> filter)
{
    if (m_shell)
        m_shell->open(section, std::move(filter));
}

void DashboardScreen::newMoney(Direction direction)
{
    // Capabilities are not checked here; callers test canOpenMoney first.
    spawn(runNewMoney(direction), "open the money form from the dashboard");
}

QCoro::Task<> DashboardScreen::runNewMoney(Direction direction)
{
    // The screen can be destroyed while the form is awaited, so members are touched afterwards
    // only through this guard.
    QPointer<DashboardScreen> self(this);
    const bool posted = co_await MoneyFormScreen::open(this, m_services, direction);
    if (self && posted)
        co_await self->m_view->reload();
}

} // namespace orv
