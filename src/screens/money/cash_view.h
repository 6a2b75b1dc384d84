#pragma once

#include <QWidget>

namespace orv {

class MoneyScreen;
class ShellController;
struct Services;

// The name of the account the card-and-cash view shows.
inline constexpr const char *kCashViewAccount = "Karta va naqd pul";

// The section "cash": the journal read-only, titled "nav.cash", over the current month and filtered
// to the cashbox named kCashViewAccount (every cashbox when there is none; never a bank account).
MoneyScreen *buildCashView(Services &services, ShellController *shell, QWidget *parent = nullptr);

} // namespace orv
