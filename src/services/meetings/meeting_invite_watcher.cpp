/*
 * Polls the user's meetings on a timer, keeps the latest list and turns what is new in it into
 * banners. start() loads the stored ids and runs the first poll; tick() fetches the list, updates
 * the published state, picks the next period, compares the meetings with three id sets and hands
 * the resulting alerts to present(). Of those sets only the seen ids are stored in the
 * preferences. A poll suspends while the server answers, so the code after the wait checks again
 * whether the watcher still exists and whether it was stopped.
 */
#include "services/meetings/meeting_invite_watcher.h"

#include "api/api_error.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "services/meetings/meeting_routes.h"
#include "services/meetings/meetings_api.h"
#include "session/app_prefs.h"
#include "widgets/modal_place.h"

#include <QApplication>
#include <QTimer>

namespace orv {

namespace {

// A start within 5 minutes ahead (both ends inclusive) earns a reminder.
bool startsWithinReminder(qint64 secondsAhead)
{
    return secondsAhead >= 0 && secondsAhead <= 300;
}

} // namespace

MeetingInviteWatcher::MeetingInviteWatcher(MeetingsApi &api, MeetingRoutes &routes, AppPrefs *prefs,
                                           MeetingPages pages, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_routes(routes)
    , m_prefs(prefs)
    , m_pages(std::move(pages))
    , m_sound([] { QApplication::beep(); })
{
}

MeetingInviteWatcher::~MeetingInviteWatcher() = default;

QCoro::Task<> MeetingInviteWatcher::start(Navigator navigator, std::function<void()> openMeetings)
{
    m_onOpenMeetings = std::move(openMeetings);
    m_navigator = std::move(navigator);
    if (m_running)
        co_return;
    m_running = true;
    m_stopped = false;
    loadSeen();
    schedule(kIdlePeriod);
    auto poll = tick();
    co_await std::move(poll);
}

// Keeps the list and the id sets, so a later start() does not announce the same meetings again. A
// poll in flight is not cancelled: its answer still updates the list, but m_stopped holds back its
// alerts unless start() has run in between.
void MeetingInviteWatcher::stop()
{
    m_running = false;
    m_stopped = true;
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_period.reset();
    if (m_banners)
        m_banners->clear();
}

void MeetingInviteWatcher::resetState()
{
    stop();
    m_seen.clear();
    m_startedShown.clear();
    m_reminded.clear();
    m_seenLoadedFor.reset();
    setList({});
    setForbidden(false);
}

void MeetingInviteWatcher::loadSeen()
{
    // The stored ids are read once per user key; resetState() clears the marker, so the next
    // start() reads them again.
    if (m_seenLoadedFor == m_userKey)
        return;
    m_seenLoadedFor = m_userKey;
    if (!m_prefs)
        return;
    const QList<qint64> stored = m_prefs->meetingsSeen(m_userKey);
    m_seen.insert(stored.begin(), stored.end());
}

void MeetingInviteWatcher::saveSeen()
{
    if (!m_prefs)
        return;
    // The set is ordered: keep the largest ids, ascending.
    QList<qint64> ids(m_seen.begin(), m_seen.end());
    // With 310 ids and a limit of 300, mid(10) drops the ten smallest.
    if (ids.size() > kStoredSeen)
        ids = ids.mid(ids.size() - kStoredSeen);
    m_prefs->setMeetingsSeen(m_userKey, ids);
}

void MeetingInviteWatcher::schedule(std::chrono::seconds period)
{
    // An unchanged period keeps the running timer; replacing it after each poll would restart its
    // countdown.
    if (m_period == period && m_timer)
        return;
    m_period = period;
    if (m_timer) {
        m_timer->stop();
        // A poll that finishes without suspending gets here from this timer's own timeout signal,
        // so the deletion has to wait for the event loop.
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(period);
    connect(m_timer, &QTimer::timeout, this, [this] { spawn(tick(), "meetings poll"); });
    m_timer->start();
}

void MeetingInviteWatcher::setList(std::vector<MeetingInfo> list)
{
    int live = 0;
    for (const MeetingInfo &m : list) {
        if (m.status == MeetingStatus::Live)
            ++live;
    }
    // The list is stored before the signals go out, so a slot that reads meetings() gets the new
    // one.
    m_meetings = std::move(list);
    Q_EMIT meetingsChanged();
    if (live != m_liveCount) {
        m_liveCount = live;
        Q_EMIT liveCountChanged(live);
    }
}

void MeetingInviteWatcher::setForbidden(bool forbidden)
{
    if (forbidden == m_forbidden)
        return;
    m_forbidden = forbidden;
    Q_EMIT forbiddenChanged(forbidden);
}

QCoro::Task<> MeetingInviteWatcher::tick()
{
    if (m_busy)
        co_return;
    m_busy = true;
    // The watcher may be destroyed during the wait below; no member may be touched after it until
    // this pointer has been checked.
    QPointer<MeetingInviteWatcher> self(this);
    std::vector<MeetingInfo> list;
    bool refused = false;
    bool failed = false;
    try {
        auto call = m_api.mine();
        list = co_await std::move(call);
    } catch (const ApiError &error) {
        failed = true;
        refused = error.status == 403;
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    m_busy = false;

    // A 403 empties the list and slows the polling without ending it, so regained access is
    // noticed by a later poll. Other failures keep the last list and the current period.
    if (failed) {
        if (refused) {
            setForbidden(true);
            setList({});
            if (m_banners)
                m_banners->clear();
            if (m_running)
                schedule(kForbiddenPeriod);
        }
        co_return;
    }

    setForbidden(false);
    setList(list);
    if (m_banners)
        m_banners->sync(m_meetings);

    const QDateTime now = Clock::current().now().toUTC();
    bool near = false;
    for (const MeetingInfo &m : list) {
        // Whole minutes, truncated toward zero.
        const qint64 minutes = now.secsTo(m.startsAt) / 60;
        // Truncation widens both ends by almost a minute: a start 959 seconds ahead gives 15 and
        // one 3659 seconds ago gives -60, and both still count as near.
        if (m.status == MeetingStatus::Live || (minutes >= -60 && minutes <= 15))
            near = true;
    }
    if (m_running)
        schedule(near ? kNearPeriod : kIdlePeriod);
    if (m_stopped)
        co_return;

    std::vector<MeetingAlert> alerts;
    QList<MeetingInfo> fresh;
    bool seenChanged = false;
    const std::optional<qint64> active = m_routes.activeMeetingId();
    for (const MeetingInfo &m : list) {
        const qint64 id = m.id;
        const qint64 ahead = now.secsTo(m.startsAt);
        // The user is already in this meeting, so it is marked as started and seen without an
        // alert. With no room open the optional is empty and equals no id.
        if (active == id) {
            m_startedShown.insert(id);
            seenChanged |= m_seen.insert(id).second;
        } else if (m.status == MeetingStatus::Live) {
            // insert().second is true only for an id not yet in the set, which limits the banner
            // to one per meeting. Marking it seen as well prevents a later invitation for it.
            if (m_startedShown.insert(id).second) {
                seenChanged |= m_seen.insert(id).second;
                alerts.push_back({MeetingAlertKind::Started, m, {}});
            }
        } else if (!m_seen.contains(id)) {
            m_seen.insert(id);
            seenChanged = true;
            fresh.append(m);
            // The invitation doubles as the reminder: a meeting first seen 200 seconds ahead gets
            // one banner, while one first seen 600 seconds ahead gets a reminder once a poll finds
            // it within 300.
            if (startsWithinReminder(ahead))
                m_reminded.insert(id);
        } else if (startsWithinReminder(ahead) && m_reminded.insert(id).second) {
            alerts.push_back({MeetingAlertKind::Reminder, m, {}});
        }
    }
    // Three new meetings give three banners; four give a single one, placed ahead of the other
    // alerts, with the first meeting as its subject and all four in its batch.
    if (fresh.size() >= 4) {
        alerts.insert(alerts.begin(), MeetingAlert{MeetingAlertKind::Invited, fresh.first(), fresh});
    } else {
        for (const MeetingInfo &m : fresh)
            alerts.push_back({MeetingAlertKind::Invited, m, {}});
    }
    if (seenChanged)
        saveSeen();
    for (const MeetingAlert &alert : alerts)
        present(alert);
}

void MeetingInviteWatcher::present(const MeetingAlert &alert)
{
    ModalPlace *place = m_navigator ? m_navigator() : nullptr;
    QWidget *overlay = place ? place->anchor() : nullptr;
    if (!overlay)
        return;
    if (m_sound)
        m_sound();
    if (!m_banners && m_pages.banners)
        m_banners = m_pages.banners();
    if (!m_banners)
        return;
    // Copied because `alert` belongs to the poll that raised it and is gone by the time a button
    // is pressed.
    const MeetingInfo meeting = alert.meeting;
    QPointer<MeetingInviteWatcher> self(this);
    m_banners->show(
        overlay, alert,
        [self, meeting] {
            if (self)
                self->openJoin(meeting);
        },
        [self] {
            if (self && self->m_onOpenMeetings)
                self->m_onOpenMeetings();
        });
}

void MeetingInviteWatcher::openJoin(const MeetingInfo &meeting)
{
    ModalPlace *place = m_navigator ? m_navigator() : nullptr;
    if (!place)
        return;
    // Without a pre-join page in this build the section is the nearest thing to joining.
    if (meeting.status == MeetingStatus::Live && m_pages.preJoin) {
        spawn(m_routes.openPrejoin(m_pages.preJoin, place, &m_api, meeting, this), "meeting pre-join");
        return;
    }
    if (m_onOpenMeetings)
        m_onOpenMeetings();
}

} // namespace orv
