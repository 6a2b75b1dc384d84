#include "services/meetings/meeting_routes.h"

#include "api/models/meetings.h"
#include "services/meetings/meeting_pages.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "widgets/modal_place.h"

#include <algorithm>

namespace orv {

namespace {

std::optional<qint64> &activeMeetingSlot()
{
    static std::optional<qint64> id;
    return id;
}

} // namespace

MeetingPages::PreJoinFactory &MeetingPages::makePreJoinPage()
{
    static PreJoinFactory factory;
    return factory;
}

MeetingPages::RoomFactory &MeetingPages::makeMeetingRoomPage()
{
    static RoomFactory factory;
    return factory;
}

std::optional<qint64> MeetingRoutes::activeMeetingId()
{
    return activeMeetingSlot();
}

void MeetingRoutes::setActiveMeetingId(qint64 meetingId)
{
    activeMeetingSlot() = meetingId;
}

void MeetingRoutes::clearActiveMeetingId(qint64 meetingId)
{
    if (activeMeetingSlot() == meetingId)
        activeMeetingSlot().reset();
}

std::vector<QPointer<QWidget>> &MeetingRoutes::live()
{
    static std::vector<QPointer<QWidget>> pages;
    return pages;
}

void MeetingRoutes::prune()
{
    std::erase_if(live(), [](const QPointer<QWidget> &page) { return !page; });
}

int MeetingRoutes::livePages()
{
    prune();
    return int(live().size());
}

QWidget *MeetingRoutes::route(QWidget *page, const QString &name)
{
    prune();
    page->setObjectName(QStringLiteral("meeting/") + name);
    live().emplace_back(page);
    return page;
}

QCoro::Task<> MeetingRoutes::openPrejoin(QPointer<ModalPlace> place, MeetingsApi *api, MeetingInfo meeting,
                                         QPointer<MeetingInviteWatcher> watcher)
{
    const auto &factory = MeetingPages::makePreJoinPage();
    if (!place || !api || !factory)
        co_return;
    QWidget *page = factory(*api, meeting, watcher.data());
    if (!page)
        co_return;
    route(page, QStringLiteral("prejoin"));
    auto task = place->runPage(page);
    co_await std::move(task);
}

bool MeetingRoutes::replaceWithRoom(QWidget *current, MeetingsApi &api, const MeetingInfo &meeting,
                                    const JoinInfo &join)
{
    const auto &factory = MeetingPages::makeMeetingRoomPage();
    ModalPlace *place = ModalPlace::of(current);
    if (!factory || !place)
        return false;
    QWidget *room = factory(api, meeting, join);
    if (!room)
        return false;
    route(room, QStringLiteral("room"));
    place->showPage(room);
    ModalPlace::finishPage(current);
    return true;
}

void MeetingRoutes::closeAll()
{
    const std::vector<QPointer<QWidget>> pages = live();
    live().clear();
    for (const QPointer<QWidget> &page : pages) {
        if (page)
            ModalPlace::finishPage(page);
    }
}

} // namespace orv
