#include "api/http/http_alerts_api.h"

#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/alerts.h"

namespace orv {

// Background calls (ApiCall::quiet()): an expired unlock fails them without locking the window under
// the user.

QCoro::Task<AlertInbox> HttpAlertsApi::alertsInbox()
{
    const Json o = co_await http().obj(kGet, QStringLiteral("/v1/alerts/inbox"), ApiCall::quiet());
    co_return AlertInbox::fromJson(o);
}

QCoro::Task<void> HttpAlertsApi::alertAck(qint64 deliveryId, QString action)
{
    Json body = Json::object();
    body["action"] = action.toStdString();
    co_await http().envelope(
        kPost, QStringLiteral("/v1/alerts/deliveries/") + pathSegment(deliveryId) + QStringLiteral("/ack"),
        ApiCall::quiet().withBody(std::move(body)));
}

} // namespace orv
