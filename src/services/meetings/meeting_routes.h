#pragma once

#include "services/meetings/meeting_pages.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

class MeetingInviteWatcher;
class MeetingsApi;
class ModalPlace;
struct MeetingInfo;

// Makes the full-window meeting pages (the pre-join check, the room) on the window's modal place and
// keeps track of them, so that a lock or a logout closes them all at once. The meetings hub owns one
// per window: two windows in one process (two tests, say) neither see each other's call nor close
// each other's pages.
class MeetingRoutes
{
public:
    MeetingRoutes() = default;
    MeetingRoutes(const MeetingRoutes &) = delete;
    MeetingRoutes &operator=(const MeetingRoutes &) = delete;

    // The id of the meeting whose room is open. Only the room writes it: at creation and each connect
    // it sets its id, and its teardown clears it only while it still holds that id.
    std::optional<qint64> activeMeetingId() const { return m_activeMeetingId; }
    void setActiveMeetingId(qint64 meetingId);
    void clearActiveMeetingId(qint64 meetingId);
    // A call is in progress: the idle lock and the update installer treat it as activity.
    bool callInProgress() const { return m_activeMeetingId.has_value(); }

    // Names `page` "meeting/" + `name` and tracks it; prunes pages that are gone.
    QWidget *route(QWidget *page, const QString &name);
    // Shows the pre-join check `factory` makes of `meeting` on `place` and completes when the page
    // leaves it (closed, or replaced by the room). Completes at once when no place or no factory exists.
    // The page is made and tracked before this returns; the task that waits for it no longer needs
    // these routes.
    QCoro::Task<> openPrejoin(MeetingPages::PreJoinFactory factory, QPointer<ModalPlace> place,
                              MeetingsApi *api, MeetingInfo meeting, QPointer<MeetingInviteWatcher> watcher);
    // Closes every tracked meeting page that is still shown, each with no result. Idempotent.
    void closeAll();
    int livePages();

private:
    void prune();

    std::optional<qint64> m_activeMeetingId;
    std::vector<QPointer<QWidget>> m_live;
};

} // namespace orv
