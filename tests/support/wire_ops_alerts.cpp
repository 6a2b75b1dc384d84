// The alert-call inbox and its acknowledgement as the server's wire documents them.
#include "wire_ops.h"

#include "api/models/alerts.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

namespace {

// `calls` is required, so an inbox with no alerts must still send an empty list. Within a call
// only delivery_id and event_id are required.
const Record kAlertRecords[] = {
    {"AlertCall",
     "delivery_id:i event_id:i severity? title? text? detail? order_number? product? is_test?:b "
     "audio_wav_url? audio_ms?:i"},
    {"AlertInbox", "calls:[@AlertCall] ring_seconds?:i poll_seconds?:i"},
};

} // namespace

// The acknowledgement's answer shape is empty because the operation reads none; its path takes
// id.other, by default deliveries/51/ack.
std::vector<Op> alertsOps()
{
    addRecords(kAlertRecords);
    return {
        {"alertsInbox", {"GET", "/v1/alerts/inbox", "", "", false, "data:@AlertInbox"},
         ORV_WIRE_CALL(awaitTask(a.alertsInbox()); return Json();)},
        {"alertAck", {"POST", "/v1/alerts/deliveries/{}/ack", "", "action", false, ""},
         ORV_WIRE_CALL(awaitTask(finished(a.alertAck(id.other, QStringLiteral("answered")))); return Json();)},
    };
}

} // namespace orv::test::wire
