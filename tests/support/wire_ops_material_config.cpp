// The material-request assignee configuration as the server's wire documents it.
#include "wire_ops.h"

#include "api/models/material_config.h"
#include "api/orv_api.h"
#include "frame_harness.h"
#include "wire_contract.h"
#include "wire_views.h"

namespace orv::test::wire {

// Documents reading and saving who handles material requests and at what markup. The answer shape
// is written inline, so unlike its sibling lists this one registers no records before returning
// its operations.
std::vector<Op> materialConfigOps()
{
    // The save sets the assignee to 501 only when full, while the markup of 12.5 goes in both
    // forms. It is awaited through finished, and neither call takes a write key.
    return {
        {"materialRequestConfig",
         {"GET", "/v1/material-requests/config", "", "", false,
          "data:{qv_assignee_id?:i markup_percent?:n candidates?:[{id:i name}]}"},
         ORV_WIRE_CALL(awaitTask(a.materialRequestConfig()); return Json();)},
        {"saveMaterialRequestConfig",
         {"PUT", "/v1/material-requests/config", "", "qv_assignee_id:i markup_percent:n", false, ""},
         ORV_WIRE_CALL(MaterialConfigChange c; c.assigneeId = full ? std::optional<qint64>(501) : std::nullopt;
                       c.markupPercent = 12.5; awaitTask(finished(a.saveMaterialRequestConfig(c)));
                       return Json();)},
    };
}

} // namespace orv::test::wire
