#pragma once

#include "screens/meetings/room/call_state.h"
#include "screens/meetings/room/meeting_prejoin_screen.h"
#include "screens/meetings/room/meeting_room_screen.h"

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

namespace orv {

class OrvMeetingsApi;
struct MeetingInfo;

// The meeting room's page: what the routes open after the device check. The media client comes from
// the web-room plugin, loaded the first time a room connects.
QWidget *makeMeetingRoomPage(OrvMeetingsApi &api, const MeetingInfo &meeting, const CallStartOptions &options,
                             RoomEnv env);

// The device check's page ("prejoin"): joining replaces it, in the window's modal place, by the room
// page made from `roomEnv`.
QWidget *makePrejoinPage(OrvMeetingsApi &api, const MeetingInfo &meeting, std::optional<QString> userName,
                         RoomEnv roomEnv);

// Every open room leaves (the server leave capped at 4 s) before the application exits.
QCoro::Task<void> leaveOpenRoomsForExit();
// Whether a room page is open (a call counts as activity and blocks self-update).
bool roomPageOpen();

// The environment of a real room: the plugin-backed client; rules and the active-meeting hooks are
// left for the composition root.
RoomEnv defaultRoomEnv();

// The media client of the web-room plugin, loaded once on first use. When the plugin cannot be loaded
// (not built, or its engine missing) a client that fails every connect is returned, so the room ends
// with its "connect failed" text instead of crashing.
std::shared_ptr<MediaRoomClient> loadMediaRoomClient();
// Where the plugin is: the file ORV_WEBROOM_PLUGIN names, else beside the program (its folder, its
// "plugins" folder, or the "plugins" folder of its installation); empty when it is nowhere.
QString webRoomPluginPath();

} // namespace orv
