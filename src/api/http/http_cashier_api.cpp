/*
 * Each call goes through the frame returned by http(), which the deriving class supplies, and the
 * JSON that comes back is decoded into a model or reduced to an outcome.
 */
#include "api/http/http_cashier_api.h"

#include "api/api_error.h"
#include "api/http/http_frame.h"
#include "api/models/cashier.h"

namespace orv {

QCoro::Task<std::vector<StaffOption>> HttpCashierApi::kassaStaff()
{
    const Json data = co_await http().obj(QStringLiteral("GET"), QStringLiteral("/v1/kassa/config"));
    co_return StaffOption::listFromJson(data);
}

QCoro::Task<CashierTransferList> HttpCashierApi::cashierTransfers()
{
    const Json data =
        co_await http().data(QStringLiteral("GET"), QStringLiteral("/v1/accounting/cashier-transfers"));
    // Anything but an object, null included, ends here as BAD_ANSWER with status 200 and never
    // reaches the decoder.
    if (!data.is_object())
        throw ApiError(QStringLiteral("BAD_ANSWER"), QString(), 200);
    co_return CashierTransferList::fromJson(data);
}

QCoro::Task<CashierSendOutcome> HttpCashierApi::sendCashierTransfer(CashierTransferDraft draft,
                                                                    WriteKey idempotencyKey)
{
    try {
        const std::pair<int, Json> answer = co_await http().statusEnvelope(
            QStringLiteral("POST"), QStringLiteral("/v1/accounting/cashier-transfers"),
            ApiCall().withBody(draft.toJson()).withKey(idempotencyKey));
        // A 202 becomes AwaitingPhone, the same outcome as the exception below; another returned
        // status, such as 200, becomes Sent.
        co_return answer.first == 202 ? CashierSendOutcome::AwaitingPhone : CashierSendOutcome::Sent;
    } catch (const PendingPhoneConfirm &) {
        co_return CashierSendOutcome::AwaitingPhone;
    }
}

} // namespace orv
