#include "api/demo/demo_close_api.h"

#include "api/demo/demo_frame.h"

namespace orv {

} // namespace orv
