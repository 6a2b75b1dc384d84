#pragma once

#include "api/orv_cashier_api.h"

namespace orv {

class HttpFrame;

// The staff list and the cashier transfers of the live client, on the request frame.
class HttpCashierApi : public virtual OrvCashierApi
{
public:
    QCoro::Task<std::vector<StaffOption>> kassaStaff() override;
    QCoro::Task<CashierTransferList> cashierTransfers() override;
    QCoro::Task<CashierSendOutcome> sendCashierTransfer(CashierTransferDraft draft,
                                                        WriteKey idempotencyKey) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
