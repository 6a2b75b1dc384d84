#include "api/demo/demo_bank_api.h"

#include "api/demo/demo_frame.h"
#include "api/models/bank_import.h"
#include "api/models/bank_lines.h"

namespace orv {

} // namespace orv
