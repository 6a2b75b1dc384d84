#pragma once

#include "api/orv_alerts_api.h"

namespace orv {

class HttpFrame;

// The alert-call operations over the request frame, both with the quiet-lock flag.
class HttpAlertsApi : public virtual OrvAlertsApi
{
public:
    QCoro::Task<AlertInbox> alertsInbox() override;
    QCoro::Task<void> alertAck(qint64 deliveryId, QString action) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
