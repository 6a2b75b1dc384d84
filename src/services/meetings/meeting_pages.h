#pragma once

#include <functional>

class QWidget;

namespace orv {

class MeetingInviteWatcher;
class MeetingsApi;
struct JoinInfo;
struct MeetingInfo;

// The two full-window meeting pages, filled by the composition root (the room and its device check
// live beside the routes, not under them). A slot left empty means the page cannot be opened: the
// route then shows nothing and completes at once.
struct MeetingPages
{
    using PreJoinFactory =
        std::function<QWidget *(MeetingsApi &api, const MeetingInfo &meeting, MeetingInviteWatcher *watcher)>;
    using RoomFactory =
        std::function<QWidget *(MeetingsApi &api, const MeetingInfo &meeting, const JoinInfo &join)>;

    static PreJoinFactory &makePreJoinPage();
    static RoomFactory &makeMeetingRoomPage();
};

} // namespace orv
