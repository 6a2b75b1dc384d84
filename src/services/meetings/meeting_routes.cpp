#include "services/meetings/meeting_routes.h"

#include "api/models/meetings.h"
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

QCoro::Task<> MeetingRoutes::openPrejoin(MeetingPages::PreJoinFactory factory, QPointer<ModalPlace> place,
                                         MeetingsApi *api, MeetingInfo meeting,
                                         QPointer<MeetingInviteWatcher> watcher)
{
    if (!place || !api || !factory)
        co_return;
    QWidget *page = factory(*api, meeting, watcher.data());
    if (!page)
        co_return;
    route(page, QStringLiteral("prejoin"));
    auto task = place->runPage(page);
    co_await std::move(task);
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
