#include "api/shift_offer.h"

#include "api/api_error.h"
#include "api/list_query.h"
#include "api/orv_api.h"
#include "api/paged.h"

namespace orv {

bool shiftsNotOffered(const ApiError &error)
{
    if (error.status != 404)
        return false;
    if (error.code == u"COMING_SOON")
        return true;
    // A "not found" in the server's own words or with details speaks of a record (the cashbox asked
    // about, gone or not the user's): the route is there, and so may the shifts be.
    const bool namesRecord = !error.message.isEmpty() || (error.details.is_object() && !error.details.empty());
    return error.code == u"NOT_FOUND" && !namesRecord;
}

QCoro::Task<> learnShifts(OrvApi *api, qint64 closedCashboxId)
{
    if (api->keepsShifts())
        co_return;
    try {
        auto asking = api->cashShifts(closedCashboxId, ListQuery(1, 1));
        co_await std::move(asking);
        api->setKeepsShifts(true);
    } catch (const ApiError &e) {
        if (shiftsNotOffered(e))
            api->setKeepsShifts(false);
    } catch (...) {
    }
}

QCoro::Task<std::vector<Account>> withShiftsKnown(OrvApi *api, std::vector<Account> cashboxes)
{
    for (const Account &a : cashboxes)
        if (a.isCash() && !a.openShift) {
            auto learning = learnShifts(api, a.ref.id);
            co_await std::move(learning);
            break;
        }
    const bool kept = api->keepsShifts().value_or(true);
    for (Account &a : cashboxes)
        a.shiftsKept = kept;
    co_return cashboxes;
}

} // namespace orv
