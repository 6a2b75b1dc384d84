#include "api/demo/demo_f2f.h"
#include "api/demo/demo_frame.h"

namespace orv {

Money demoBookEod(const DemoFrame &, const AccountRef &, const QDate &)
{
    throw DemoFrame::notInDemo();
}

} // namespace orv
