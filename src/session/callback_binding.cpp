/*
 * Routes the API client's callbacks to the session controller. The handlers hold the session
 * through a QPointer, so one that fires after the session is gone does nothing. Face checks asked
 * for by requests pass a stage test first, while the session's own hook gets the prompt directly.
 */
#include "session/callback_binding.h"

#include "api/models/face.h"
#include "api/session_callbacks.h"
#include "session/session_controller.h"

#include <QPointer>

namespace orv {

namespace {

// The parameters are by value so that the coroutine's frame owns them while the prompt is awaited.
QCoro::Task<std::optional<FaceTicket>> faceWhenUnlocked(QPointer<SessionController> session,
                                                        OrvApi::FaceRequiredHandler prompt,
                                                        FaceRequirement requirement)
{
    // The stage is read when the request asks, not when the callback was bound.
    if (!session || session->stage() != SessionStage::Unlocked || !prompt)
        co_return std::nullopt;
    co_return co_await prompt(std::move(requirement));
}

} // namespace

void bindHttpCallbacks(SessionCallbacks &api, SessionController &session, std::function<void()> updateCheck)
{
    QPointer<SessionController> s(&session);
    api.onUnauthorized = [s] {
        if (s)
            s->expire();
    };
    api.onUnlockRequired = [s] {
        if (s)
            s->lock(std::nullopt, QStringLiteral("lock.subtitle"));
    };
    api.onUpdateRequired = [check = std::move(updateCheck)] {
        if (check)
            check();
    };
    api.onOnline = [s](bool online) {
        if (s)
            s->setOnline(online);
    };
    api.onForbidden = [s] {
        if (s)
            s->onForbidden();
    };
    api.onAccountBlocked = [s] {
        if (s)
            s->accountBlocked();
    };
}

void bindFaceCallbacks(OrvApi &api, SessionController &session, OrvApi::FaceRequiredHandler facePrompt)
{
    QPointer<SessionController> s(&session);
    api.setOnFaceRequired([s, facePrompt](FaceRequirement requirement) {
        return faceWhenUnlocked(s, facePrompt, std::move(requirement));
    });
    // An unlock happens before the stage is Unlocked, so the wrapped prompt above would refuse its
    // check.
    session.setFaceHook(facePrompt);
    // The api is captured by reference and must outlive the session, whose destruction ends this
    // connection.
    QObject::connect(&session, &SessionController::changed, &session, [&api, s] {
        if (s && s->stage() != SessionStage::Unlocked)
            api.clearFaceTicket();
    });
}

} // namespace orv
