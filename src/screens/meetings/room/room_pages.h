#pragma once

#include "screens/meetings/room/call_state.h"
#include "screens/meetings/room/meeting_room_screen.h"

#include <memory>

class QWidget;

namespace orv {

class OrvMeetingsApi;
struct MeetingInfo;

// The meeting room's page: what the routes open after the device check. The media client comes from
// the web-room plugin, loaded the first time a room connects.
QWidget *makeMeetingRoomPage(OrvMeetingsApi &api, const MeetingInfo &meeting, const CallStartOptions &options,
                             RoomEnv env);

// The environment of a real room: the plugin-backed client; rules and the active-meeting hooks are
// left for the composition root.
RoomEnv defaultRoomEnv();

// The media client of the web-room plugin, loaded once on first use. When the plugin cannot be loaded
// (not built, or its engine missing) a client that fails every connect is returned, so the room ends
// with its "connect failed" text instead of crashing.
std::shared_ptr<MediaRoomClient> loadMediaRoomClient();
// Where the plugin is: ORV_WEBROOM_PLUGIN, else beside the program, else the build's plugin folder;
// empty when it is nowhere.
QString webRoomPluginPath();

} // namespace orv
