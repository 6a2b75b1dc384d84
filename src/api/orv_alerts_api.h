#pragma once

#include <QtGlobal>
#include <QString>

#include <QCoro/QCoroTask>

namespace orv {

struct AlertInbox;

// The alert calls: the inbox the watcher polls and the answer to one call. Background calls: none of
// these locks the session when the unlock has expired, the caller just gets the error.
class OrvAlertsApi
{
public:
    virtual ~OrvAlertsApi() = default;

    virtual QCoro::Task<AlertInbox> alertsInbox() = 0;
    virtual QCoro::Task<void> alertAck(qint64 deliveryId, QString action) = 0;
};

} // namespace orv
