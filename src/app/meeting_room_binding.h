#pragma once

namespace orv {

struct Services;

// Fills the meeting pages the routes open (the device check and the room) with the room of the web
// client plugin, its in-call rules and the active-meeting hooks of the routes. The services outlive
// every page.
void bindMeetingRoom(Services &services);
// Empties the pages again (the services they speak to are going away).
void unbindMeetingRoom();

} // namespace orv
