#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace orv {

class MeetingBannerView;
class MeetingInviteWatcher;
class MeetingsApi;
struct MeetingInfo;

// The meeting surfaces of the window, built by the composition root (the room, its device check and
// the banner cards live among the screens, not under the services) and handed to the meetings
// services it makes. The full-window pre-join page is what the routes open; a factory left empty
// means it cannot be opened: the route then shows nothing and completes at once. The pre-join page
// replaces itself with the room.
struct MeetingPages
{
    using PreJoinFactory =
        std::function<QWidget *(MeetingsApi &api, const MeetingInfo &meeting, MeetingInviteWatcher *watcher)>;
    using BannerFactory = std::function<std::unique_ptr<MeetingBannerView>()>;

    PreJoinFactory preJoin;
    // The invitation watcher's banner cards, made on its first banner.
    BannerFactory banners;
};

} // namespace orv
