// The cash desk's staff list and the transfers to a cashier's card as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/cashier.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"
#include "write_keys.h"

namespace orv::test::wire {

namespace {

// Describes the cash desk's calls: reading the staff list, listing transfers to a cashier's card
// and sending one. The record table holds the listed transfer's shape, which cashierOps registers
// before returning its operations.
const Record kCashierRecords[] = {
    {"CashierTransfer",
     "id:i created_at?:t amount?:m from_account? status? accepted_by? accepted_at?:t rejected_by? "
     "rejected_at?:t reject_reason? comment?"},
};

} // namespace

std::vector<Op> cashierOps()
{
    // Has to come before the list is used, since cashierTransfers names @CashierTransfer in its
    // answer.
    addRecords(kCashierRecords);
    // The sent amount is the plain number 150000, not a Money, and its contract leaves it untyped,
    // while the listed transfer types its amount m. Without full the comment is a null QString.
    return {
        {"kassaStaff", {"GET", "/v1/kassa/config", "", "", false, "data:{employees:[{id:i name? full_name?}]}"},
         ORV_WIRE_CALL(awaitTask(a.kassaStaff()); return Json();)},
        {"cashierTransfers",
         {"GET", "/v1/accounting/cashier-transfers", "", "", false, "data:{items:[@CashierTransfer] pending?:i}"},
         ORV_WIRE_CALL(awaitTask(a.cashierTransfers()); return Json();)},
        {"sendCashierTransfer",
         {"POST", "/v1/accounting/cashier-transfers", "", "from amount comment?", true, ""},
         ORV_WIRE_CALL(CashierTransferDraft d; d.from = QStringLiteral("bank:3"); d.amount = 150000;
                       d.comment = full ? QStringLiteral("smena") : QString();
                       awaitTask(a.sendCashierTransfer(d, testWriteKey(QStringLiteral("k-ct"))));
                       return Json();)},
    };
}

} // namespace orv::test::wire
