#pragma once

#include "api/json.h"
#include "api/orv_cashier_api.h"

namespace orv {

class DemoFrame;

// The cash desk's staff list and the cashier transfers of the demo server. The demo has no cashier
// app on the other side: a transfer it records stays waiting for acceptance.
class DemoCashierApi : public virtual OrvCashierApi
{
public:
    QCoro::Task<std::vector<StaffOption>> kassaStaff() override;
    QCoro::Task<CashierTransferList> cashierTransfers() override;
    QCoro::Task<CashierSendOutcome> sendCashierTransfer(CashierTransferDraft draft,
                                                        WriteKey idempotencyKey) override;

protected:
    virtual DemoFrame &demo() = 0;

private:
    // Newest first, as the server lists them.
    std::vector<Json> m_cashierTransfers;
    qint64 m_nextCashierTransferId = 1;
};

} // namespace orv
