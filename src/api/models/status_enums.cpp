/*
 * Derives a document's payment state by comparing the amount paid with its total.
 */
#include "api/models/status_enums.h"

namespace orv {

SettleStatus settleStatusOf(const Money &total, const Money &paid)
{
    // A zero or negative payment ends here, whatever the total.
    if (!paid.isPositive())
        return SettleStatus::Unpaid;
    if (paid < total)
        return SettleStatus::Partial;
    if (paid == total)
        return SettleStatus::Paid;
    return SettleStatus::Overpaid;
}

} // namespace orv
