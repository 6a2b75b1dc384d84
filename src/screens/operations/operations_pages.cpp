/*
 * Each function builds one screen, hands it with its translated title to the page stack of
 * `context` and stays suspended until the push completes. The values a screen is opened for are
 * moved into it. `Services` travels by reference and has to outlive the page.
 */
#include "screens/operations/operations_pages.h"

#include "l10n/tr.h"
#include "screens/operations/collections_screen.h"
#include "screens/operations/finance_screen.h"
#include "screens/operations/installments_screen.h"
#include "screens/operations/nettings_screen.h"
#include "screens/operations/recon_act_screen.h"
#include "screens/operations/templates_screen.h"
#include "shell/page_stack.h"

namespace orv::ops_pages {

QCoro::Task<> openExpenseTemplates(QWidget *context, Services &services)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.tpl.title"), new ExpenseTemplatesScreen(services));
    co_await std::move(pushing);
}

QCoro::Task<> openCollections(QWidget *context, Services &services)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.coll.title"), new CollectionsScreen(services));
    co_await std::move(pushing);
}

QCoro::Task<> openFinanceRelease(QWidget *context, Services &services)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.fin.title"), new FinanceReleaseScreen(services));
    co_await std::move(pushing);
}

// An empty optional passes through as it is, so one call serves both entry points under the same
// title.
QCoro::Task<> openNettings(QWidget *context, Services &services, std::optional<Counterparty> customer)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.net.title"), new NettingsScreen(services, std::move(customer)));
    co_await std::move(pushing);
}

// `type` is handed on unchecked; the screen sends it to the server as it stands, together with
// `id`.
QCoro::Task<> openReconAct(QWidget *context, Services &services, QString type, qint64 id, QString name)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.act.button"),
                         new ReconActScreen(services, std::move(type), id, std::move(name)));
    co_await std::move(pushing);
}

// `shell` is handed on unchecked too, so a null pointer reaches the screen as null.
QCoro::Task<> openInstallments(QWidget *context, Services &services, qint64 orderId, QString orderNumber,
                               QString customer, ShellController *shell)
{
    auto pushing = pushPageRaw(context, orv::tr("f2g.inst.button"),
                         new InstallmentsScreen(services, orderId, std::move(orderNumber), std::move(customer), shell));
    co_await std::move(pushing);
}

} // namespace orv::ops_pages
