#include "api/demo/demo_close_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/bank_recon.h"

namespace orv {


} // namespace orv
