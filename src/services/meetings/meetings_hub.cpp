/*
 * Ties the invitation watcher and the open meeting pages to the session's stage. Session changes
 * arrive in onSession(), which either starts the watcher or stops it and closes the pages. The
 * free functions below build the hub on first need and let others ask about a running call.
 */
#include "services/meetings/meetings_hub.h"

#include "platform/spawn.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meeting_routes.h"
#include "services/meetings/meetings_api.h"
#include "session/services.h"
#include "session/session_controller.h"

namespace orv {

// The watcher is built from m_api and m_routes, so both must stay declared before it in the class:
// members are initialised in declaration order.
MeetingsHub::MeetingsHub(std::unique_ptr<MeetingsApi> api, AppPrefs *prefs, MeetingPages pages,
                         QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_watcher(std::make_unique<MeetingInviteWatcher>(*m_api, m_routes, prefs, std::move(pages)))
{
}

MeetingsHub::~MeetingsHub()
{
    dispose();
}

void MeetingsHub::onSession(const SessionController &session, std::function<ModalPlace *()> place,
                            std::function<void()> openMeetings)
{
    const SessionStage stage = session.stage();
    if (stage == SessionStage::Unlocked) {
        const qint64 key = session.user() ? session.user()->id : 0;
        // Only a different user drops the watcher's state; the same user unlocking again carries
        // on with it.
        if (m_watcher->userKey() != key) {
            m_watcher->resetState();
            m_watcher->setUserKey(key);
        }
        spawn(m_watcher->start(std::move(place), std::move(openMeetings)), "meetings watcher");
        return;
    }
    m_watcher->stop();
    m_routes.closeAll();
    // Any other stage that is not Unlocked keeps the state for the next unlock.
    if (stage == SessionStage::LoggedOut || stage == SessionStage::Blocked)
        m_watcher->resetState();
}

MeetingsHub &meetingsHubOf(Services &services)
{
    if (!services.meetings.hasFactory() && services.api)
        services.meetings.setFactory(meetingsHubFactory(services.api, services.prefs));
    return services.meetings.get();
}

bool meetingCallInProgress(Services &services)
{
    return services.meetings.made() && services.meetings.get().routes().callInProgress();
}

std::function<std::shared_ptr<MeetingsHub>()> meetingsHubFactory(OrvApi *api, AppPrefs *prefs,
                                                                 MeetingPages pages)
{
    return [api, prefs, pages] {
        return std::make_shared<MeetingsHub>(std::make_unique<OrvMeetingsAdapter>(*api), prefs, pages);
    };
}

void MeetingsHub::dispose()
{
    // The destructor calls dispose() too, so these two calls may run twice on one hub.
    m_watcher->stop();
    m_routes.closeAll();
}

} // namespace orv
