#pragma once

#include <QWidget>

namespace orv {

class MoneyScreen;
class ShellController;
struct Services;

// The name of the account the card-and-cash view shows.
inline constexpr const char *kCashViewAccount = "Karta va naqd pul";

// The section "cash": the journal read-only, titled "nav.cash", over the current month and filtered
// to the accounts named kCashViewAccount (all accounts when there is none).
MoneyScreen *buildCashView(Services &services, ShellController *shell, QWidget *parent = nullptr);

} // namespace orv
