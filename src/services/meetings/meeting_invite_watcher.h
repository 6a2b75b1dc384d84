#pragma once

#include "api/models/meetings.h"
#include "services/meetings/meeting_alert.h"
#include "services/meetings/meeting_pages.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace orv {

class AppPrefs;
class MeetingRoutes;
class MeetingsApi;
class ModalPlace;

// The background poller of the user's meetings while the session is unlocked: it keeps the list, the
// number of live meetings and whether meetings are refused to the user, and raises banners for new
// invitations, started meetings and meetings starting within five minutes. The ids already seen are
// kept per user in the preferences, so a restart repeats no invitation.
class MeetingInviteWatcher final : public QObject
{
    Q_OBJECT
public:
    // The window's modal place (whose root view holds the banners), or null while there is none.
    using Navigator = std::function<ModalPlace *()>;

    static constexpr std::chrono::seconds kIdlePeriod{15};
    static constexpr std::chrono::seconds kNearPeriod{5};
    static constexpr std::chrono::seconds kForbiddenPeriod{300};
    static constexpr int kStoredSeen = 300;

    // `routes` (kept by the owner, which outlives the watcher) open the pre-join page and name the
    // meeting whose room is open. `pages` holds the pre-join page a banner's join opens (without it the
    // join opens the section) and the banner cards (without them nothing shows, though the sound still
    // plays).
    MeetingInviteWatcher(MeetingsApi &api, MeetingRoutes &routes, AppPrefs *prefs, MeetingPages pages = {},
                         QObject *parent = nullptr);
    ~MeetingInviteWatcher() override;

    // Renews the two actions; when not running, starts polling and completes when the first poll ends.
    QCoro::Task<> start(Navigator navigator, std::function<void()> openMeetings);
    void stop();
    void resetState();
    // One poll; a poll already in flight makes this one return at once.
    QCoro::Task<> tick();
    // The join action of a banner: the pre-join check of a live meeting, else the meetings section.
    void openJoin(const MeetingInfo &meeting);

    MeetingsApi &api() const { return m_api; }
    MeetingRoutes &routes() const { return m_routes; }
    const MeetingPages &pages() const { return m_pages; }
    const std::vector<MeetingInfo> &meetings() const { return m_meetings; }
    int liveCount() const { return m_liveCount; }
    bool forbidden() const { return m_forbidden; }
    bool running() const { return m_running; }
    qint64 userKey() const { return m_userKey; }
    void setUserKey(qint64 key) { m_userKey = key; }
    std::optional<std::chrono::seconds> period() const { return m_period; }
    MeetingBannerView *banners() const { return m_banners.get(); }
    const std::set<qint64> &seen() const { return m_seen; }
    // The system alert sound; tests count its calls.
    void setAlertSound(std::function<void()> sound) { m_sound = std::move(sound); }

Q_SIGNALS:
    // Every successful poll sets a new list.
    void meetingsChanged();
    void liveCountChanged(int count);
    void forbiddenChanged(bool forbidden);

private:
    void loadSeen();
    void saveSeen();
    void schedule(std::chrono::seconds period);
    void present(const MeetingAlert &alert);
    void setList(std::vector<MeetingInfo> list);
    void setForbidden(bool forbidden);

    MeetingsApi &m_api;
    MeetingRoutes &m_routes;
    AppPrefs *m_prefs;
    MeetingPages m_pages;
    qint64 m_userKey = 0;
    std::vector<MeetingInfo> m_meetings;
    int m_liveCount = 0;
    bool m_forbidden = false;
    std::function<void()> m_onOpenMeetings;
    std::set<qint64> m_seen;
    std::set<qint64> m_startedShown;
    std::set<qint64> m_reminded;
    QTimer *m_timer = nullptr;
    std::optional<std::chrono::seconds> m_period;
    bool m_running = false;
    bool m_stopped = false;
    bool m_busy = false;
    std::optional<qint64> m_seenLoadedFor;
    Navigator m_navigator;
    std::unique_ptr<MeetingBannerView> m_banners;
    std::function<void()> m_sound;
};

} // namespace orv
