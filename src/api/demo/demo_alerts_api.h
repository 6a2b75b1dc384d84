#pragma once

#include "api/orv_alerts_api.h"

namespace orv {

class DemoFrame;

// The alert calls of the demo server: the calls its frame holds, answered by removing them.
class DemoAlertsApi : public virtual OrvAlertsApi
{
public:
    QCoro::Task<AlertInbox> alertsInbox() override;
    QCoro::Task<void> alertAck(qint64 deliveryId, QString action) override;

protected:
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
