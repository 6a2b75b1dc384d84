#pragma once

#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "frame_harness.h"
#include "session/app_prefs.h"
#include "session/memory_secure_store.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "wait.h"

#include <QString>

#include <chrono>

namespace orv::test {

// A user signed in and unlocked on a demo server of its own that answers at once: the second factor,
// the PIN's setting up and the unlock are gone through as the user would.
struct DemoSession
{
    explicit DemoSession(const QString &login)
        : api(options())
        , session(api, store)
    {
        services.api = &api;
        services.session = &session;
        services.prefs = &prefs;
        services.demo = true;
        awaitTask(finished(session.start()));
        awaitTask(finished(session.login(login, api.frame().options.password)));
        if (session.stage() == SessionStage::TwoFactor)
            awaitTask(finished(session.verifyTwoFactor(api.frame().options.secondFactorCode)));
        if (session.stage() == SessionStage::PinSetup)
            awaitTask(finished(session.setPin(QStringLiteral("284719"), QStringLiteral("284719"))));
        if (session.stage() == SessionStage::Locked)
            awaitTask(session.unlock(QStringLiteral("284719")));
    }
    static DemoOptions options()
    {
        DemoOptions o;
        o.latency = std::chrono::milliseconds(0);
        return o;
    }

    FakeOrvApi api;
    MemorySecureStore store;
    SessionController session;
    AppPrefs prefs;
    Services services;
};

} // namespace orv::test
