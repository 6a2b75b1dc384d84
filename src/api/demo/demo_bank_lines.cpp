#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"

namespace orv {

Money demoCapacity(const DemoFrame &, qint64) { throw DemoFrame::notInDemo(); }

} // namespace orv
