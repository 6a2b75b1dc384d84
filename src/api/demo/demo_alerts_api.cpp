/*
 * Serves the alert calls from the list in the shared frame: one call copies it out with its
 * timing, the other records an answer and shortens the list.
 */
#include "api/demo/demo_alerts_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/alerts.h"

namespace orv {

QCoro::Task<AlertInbox> DemoAlertsApi::alertsInbox()
{
    const DemoVisit visit = co_await demo().wait();
    AlertInbox inbox;
    inbox.calls = demo().alerts;
    inbox.ringSeconds = 45;
    inbox.pollSeconds = 8;
    co_return inbox;
}

QCoro::Task<void> DemoAlertsApi::alertAck(qint64 deliveryId, QString action)
{
    const DemoVisit visit = co_await demo().wait();
    QList<AlertCall> &alerts = demo().alerts;
    Json name = Json::object();
    // The title has to be read before the call is removed below. An unknown deliveryId leaves the
    // name object empty and removes nothing.
    for (const AlertCall &call : alerts)
        if (call.deliveryId == deliveryId)
            name["name"] = call.title.toStdString();
    // How the user met the call ("answered", "dismissed", "missed"): a response, not a requested action.
    demo().names(DemoAuditObject{QStringLiteral("alert"), deliveryId, std::move(name)},
                 Json{{"response", action.toStdString()}});
    alerts.removeIf([deliveryId](const AlertCall &call) { return call.deliveryId == deliveryId; });
}

} // namespace orv
