#pragma once

#include "services/meetings/meeting_pages.h"

namespace orv {

struct Services;

// The meeting surfaces of the window: the pages the routes open (the device check, which replaces
// itself with the room), made of the room of the web client plugin, its in-call rules and the
// active-meeting hooks of the routes; and the invitation watcher's banner cards. The services own the
// meetings hub that keeps them, so they outlive every page.
MeetingPages meetingRoomPages(Services &services);

} // namespace orv
