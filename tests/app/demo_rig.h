#pragma once

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app_rig.h"

#include <chrono>
#include <memory>

namespace orv::test {

// The demo seeds its books from the clock when it is built, which happens before the rig's own clock
// exists: this clock stands at the rig's start until the rig's clock takes over, so the books and the
// session share one day.
struct DemoBuiltFirst
{
    DemoBuiltFirst()
    {
        DemoOptions options;
        options.latency = std::chrono::milliseconds(0);
        owned = std::make_unique<FakeOrvApi>(options);
        demo = owned.get();
    }
    FakeClock bootClock{AppRig::startTime()};
    std::unique_ptr<FakeOrvApi> owned;
    FakeOrvApi *demo = nullptr;
};

// The application on the demo server, as main builds it in demo mode.
struct DemoAppRig : DemoBuiltFirst, AppRig
{
    DemoAppRig() : AppRig(true, std::move(owned), true) {}
};

} // namespace orv::test
