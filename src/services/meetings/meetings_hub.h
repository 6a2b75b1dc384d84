#pragma once

#include "services/meetings/meeting_pages.h"
#include "services/meetings/meeting_routes.h"

#include <QObject>

#include <functional>
#include <memory>

namespace orv {

class AppPrefs;
class MeetingInviteWatcher;
class MeetingsApi;
class OrvApi;
class ModalPlace;
class SessionController;
struct Services;

// The window's owner of the meetings services: the server adapter, the meeting pages' routes (with the
// meeting whose room is open) and the invitation watcher. The root view hands it every session change;
// it runs the watcher while the session is unlocked and closes the meeting pages when the session
// leaves that stage.
class MeetingsHub final : public QObject
{
    Q_OBJECT
public:
    MeetingsHub(std::unique_ptr<MeetingsApi> api, AppPrefs *prefs, MeetingPages pages = {},
                QObject *parent = nullptr);
    ~MeetingsHub() override;

    MeetingsApi &api() const { return *m_api; }
    MeetingRoutes &routes() { return m_routes; }
    const MeetingRoutes &routes() const { return m_routes; }
    MeetingInviteWatcher &watcher() const { return *m_watcher; }

    // `place` gives the window's modal place; `openMeetings` switches the shell to the meetings section.
    void onSession(const SessionController &session, std::function<ModalPlace *()> place,
                   std::function<void()> openMeetings);
    void dispose();

private:
    std::unique_ptr<MeetingsApi> m_api;
    MeetingRoutes m_routes;
    std::unique_ptr<MeetingInviteWatcher> m_watcher;
};

// The services' hub; a record the entry did not fill (screens built on their own, as in tests) gets one
// over its own client and preferences on this first read.
MeetingsHub &meetingsHubOf(Services &services);
// A call is in progress in the services' meetings; never while their hub was not made (no room could
// open without it), and asking does not make it.
bool meetingCallInProgress(Services &services);
// The one way to make the meetings services: over the given client, with the seen-meetings store and
// the meeting pages the composition root built (none for screens built on their own).
std::function<std::shared_ptr<MeetingsHub>()> meetingsHubFactory(OrvApi *api, AppPrefs *prefs,
                                                                 MeetingPages pages = {});

} // namespace orv
