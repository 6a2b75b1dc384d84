#pragma once

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "app/lock_screen.h"
#include "app_rig.h"
#include "parts_only_demo.h"

#include <chrono>
#include <memory>

namespace orv::test {

// The demo seeds its books from the clock when it is built, which happens before the rig's own clock
// exists: this clock stands at the rig's start until the rig's clock takes over, so the books and the
// session share one day.
struct DemoBuiltFirst
{
    explicit DemoBuiltFirst(QDateTime at = AppRig::startTime())
        : bootClock(std::move(at))
    {
        DemoOptions options;
        options.latency = std::chrono::milliseconds(0);
        owned = makeDemo(options);
        demo = owned.get();
    }
    FakeClock bootClock;
    std::unique_ptr<FakeOrvApi> owned;
    FakeOrvApi *demo = nullptr;
};

// The application on the demo server, as main builds it in demo mode; its clock starts at `at`.
struct DemoAppRig : DemoBuiltFirst, AppRig
{
    explicit DemoAppRig(QDateTime at = AppRig::startTime())
        : DemoBuiltFirst(at)
        , AppRig(true, std::move(owned), true)
    {
        clock.set(std::move(at));
    }

    // Signs `login` in through the screens (password "lark"), then gives the PIN: set up at the user's
    // first sign-in on this machine, else typed on the lock screen. True once the shell stands.
    bool signInAs(const QString &login, const QString &pin = QStringLiteral("582014"))
    {
        if (key() != u"auth-loggedOut")
            return false;
        type(QStringLiteral("login-login"), login);
        type(QStringLiteral("login-password"), QStringLiteral("lark"));
        click(QStringLiteral("login-submit"));
        if (!waitUntil([&] { return key() == u"auth-pinSetup" || key() == u"auth-locked" || key() == u"shell"; }))
            return false;
        if (key() == u"auth-pinSetup") {
            type(QStringLiteral("pin-new"), pin);
            type(QStringLiteral("pin-repeat"), pin);
            click(QStringLiteral("pin-submit"));
        } else if (auto *lock = qobject_cast<LockScreen *>(screen())) {
            QTest::keyClicks(lock->hiddenInput(), pin);
        }
        return waitUntil([&] { return key() == u"shell"; });
    }
};

} // namespace orv::test
