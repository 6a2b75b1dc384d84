/*
 * Opens the pre-join page and tracks meeting pages through weak pointers, so that closeAll() can
 * finish those that still exist. openPrejoin() builds a page, records it with route() and returns
 * a task that ends when the page leaves its place. The id of the open meeting is kept apart from
 * the page list.
 */
#include "services/meetings/meeting_routes.h"

#include "api/models/meetings.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "widgets/modal_place.h"

#include <algorithm>

namespace orv {

namespace {

QCoro::Task<> noPage()
{
    co_return;
}

QCoro::Task<> untilPageLeaves(QCoro::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

void MeetingRoutes::setActiveMeetingId(qint64 meetingId)
{
    m_activeMeetingId = meetingId;
}

void MeetingRoutes::clearActiveMeetingId(qint64 meetingId)
{
    // A late teardown of meeting 7 must not clear the id when meeting 8 has already set its own.
    if (m_activeMeetingId == meetingId)
        m_activeMeetingId.reset();
}

void MeetingRoutes::prune()
{
    std::erase_if(m_live, [](const QPointer<QWidget> &page) { return !page; });
}

int MeetingRoutes::livePages()
{
    prune();
    return int(m_live.size());
}

QWidget *MeetingRoutes::route(QWidget *page, const QString &name)
{
    prune();
    page->setObjectName(QStringLiteral("meeting/") + name);
    m_live.emplace_back(page);
    return page;
}

QCoro::Task<> MeetingRoutes::openPrejoin(MeetingPages::PreJoinFactory factory, QPointer<ModalPlace> place,
                                         MeetingsApi *api, MeetingInfo meeting,
                                         QPointer<MeetingInviteWatcher> watcher)
{
    // Not a coroutine itself: the routes may go (a window closing) while the page is shown, so only
    // the page's own task is awaited.
    if (!place || !api || !factory)
        return noPage();
    QWidget *page = factory(*api, meeting, watcher.data());
    if (!page)
        return noPage();
    route(page, QStringLiteral("prejoin"));
    return untilPageLeaves(place->runPage(page));
}

void MeetingRoutes::closeAll()
{
    // The list is emptied before any page is finished, so a call back into route() or closeAll()
    // cannot change the vector being walked.
    const std::vector<QPointer<QWidget>> pages = std::move(m_live);
    m_live.clear();
    for (const QPointer<QWidget> &page : pages) {
        if (page)
            ModalPlace::finishPage(page);
    }
}

} // namespace orv
