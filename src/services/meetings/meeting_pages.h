#pragma once

#include <functional>

class QWidget;

namespace orv {

class MeetingInviteWatcher;
class MeetingsApi;
struct MeetingInfo;

// The full-window meeting pages the routes open, built by the composition root (the room and its
// device check live beside the routes, not under them) and handed to the meetings services it makes.
// A factory left empty means the page cannot be opened: the route then shows nothing and completes at
// once. The pre-join page replaces itself with the room.
struct MeetingPages
{
    using PreJoinFactory =
        std::function<QWidget *(MeetingsApi &api, const MeetingInfo &meeting, MeetingInviteWatcher *watcher)>;

    PreJoinFactory preJoin;
};

} // namespace orv
