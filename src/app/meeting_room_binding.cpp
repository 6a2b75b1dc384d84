#include "app/meeting_room_binding.h"

#include "api/models/meetings.h"
#include "api/orv_api.h"
#include "platform/spawn.h"
#include "screens/meetings/meeting_banners.h"
#include "screens/meetings/room/meeting_room_screen.h"
#include "screens/meetings/room/room_pages.h"
#include "services/meetings/meeting_routes.h"
#include "services/meetings/meeting_rules.h"
#include "services/meetings/meetings_api.h"
#include "services/meetings/meetings_hub.h"
#include "session/services.h"
#include "session/session_controller.h"

#include <QPointer>

#include <memory>

namespace orv {

namespace {

CallFaceStatus callFaceStatus(meet::FaceStatus status)
{
    switch (status) {
    case meet::FaceStatus::Ok:
        return CallFaceStatus::Ok;
    case meet::FaceStatus::Warning:
        return CallFaceStatus::Warning;
    case meet::FaceStatus::Alerted:
        return CallFaceStatus::Alerted;
    case meet::FaceStatus::Disabled:
        break;
    }
    return CallFaceStatus::Disabled;
}

// The room's view of the in-call rules: the heartbeat and face presence of the meetings services,
// over their own adapter of the client, one object per connection.
class RoomCallRules final : public CallRules
{
public:
    RoomCallRules(OrvApi &api, CallRulesInputs in)
        : m_adapter(api)
        , m_rules(m_adapter, in.meetingId, in.join, std::move(in.cameraOn), std::move(in.micOn), std::move(in.probeFace),
                  this)
    {
        connect(&m_rules, &MeetingRules::recordingChanged, this, &CallRules::changed);
        connect(&m_rules, &MeetingRules::faceStatusChanged, this, &CallRules::changed);
        m_rules.setOnMeetingEnded([this] { Q_EMIT meetingEnded(); });
    }
    ~RoomCallRules() override { m_rules.dispose(); }

    void start() override { m_rules.start(); }
    bool recording() const override { return m_rules.recording(); }
    CallFaceStatus faceStatus() const override { return callFaceStatus(m_rules.faceStatus()); }
    void heartbeatNow() override { spawn(m_rules.heartbeat(), "meeting heartbeat"); }

private:
    OrvMeetingsAdapter m_adapter;
    MeetingRules m_rules;
};

RoomEnv webRoomEnv(Services &services)
{
    RoomEnv env = defaultRoomEnv();
    OrvApi *api = services.api;
    env.makeRules = [api](CallRulesInputs in) -> std::unique_ptr<CallRules> {
        return std::make_unique<RoomCallRules>(*api, std::move(in));
    };
    // The routes of this window's meetings hub, which made the page: a room outliving its hub (the
    // window closing) has no call left to report.
    QPointer<MeetingsHub> hub = &services.meetings.get();
    env.setActiveMeeting = [hub](qint64 id) {
        if (hub)
            hub->routes().setActiveMeetingId(id);
    };
    env.clearActiveMeeting = [hub](qint64 id) {
        if (hub)
            hub->routes().clearActiveMeetingId(id);
    };
    return env;
}

} // namespace

MeetingPages meetingRoomPages(Services &services)
{
    // The pages speak to the client's own meeting operations; the routes' adapter forwards to the
    // same client, so the argument it passes is not needed here.
    MeetingPages pages;
    pages.preJoin = [&services](MeetingsApi &, const MeetingInfo &meeting,
                                MeetingInviteWatcher *) -> QWidget * {
        std::optional<QString> name;
        if (services.session && services.session->user())
            name = services.session->user()->fullName;
        return makePrejoinPage(*services.api, meeting, std::move(name), webRoomEnv(services));
    };
    pages.banners = [] { return std::make_unique<MeetingBannerHost>(); };
    return pages;
}

} // namespace orv
