#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"

namespace orv {

void demoSeedBank(DemoFrame &) {}

} // namespace orv
