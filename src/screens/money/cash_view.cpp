/*
 * Configures the shared money screen through its constructor arguments alone: default hooks, a
 * preset account name and a translated title.
 */
#include "screens/money/cash_view.h"

#include "l10n/l10n.h"
#include "screens/money/journal.h"

namespace orv {

MoneyScreen *buildCashView(Services &services, ShellController *shell, QWidget *parent)
{
    return new MoneyScreen(services, shell, MoneyScreenHooks(), QString::fromUtf8(kCashViewAccount),
                           orv::tr("nav.cash"), parent);
}

} // namespace orv
