#pragma once

#include "api/write_key.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace orv {

struct CashierTransferDraft;
struct CashierTransferList;
struct StaffOption;
enum class CashierSendOutcome;

// The cash desk's staff list and the transfers from a bank account to a cashier's card. They run on
// the same request frame as every other operation (and on the demo server in demo mode), so a demo
// session never reaches the configured server.
class OrvCashierApi
{
public:
    virtual ~OrvCashierApi() = default;

    // The staff of the cash desk (GET /v1/kassa/config, its "employees").
    virtual QCoro::Task<std::vector<StaffOption>> kassaStaff() = 0;
    virtual QCoro::Task<CashierTransferList> cashierTransfers() = 0;
    // Sends money to a cashier's card under the caller's idempotency key; AwaitingPhone when the
    // server holds it for the sender's confirmation on the phone.
    virtual QCoro::Task<CashierSendOutcome> sendCashierTransfer(CashierTransferDraft draft,
                                                                WriteKey idempotencyKey) = 0;
};

} // namespace orv
