#pragma once

#include "api/models/meetings.h"
#include "widgets/load_runner.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace orv {

class MeetingInviteWatcher;
class MeetingsApi;

// The user's meetings and this month's attendance summary for the upcoming tab. With a running
// watcher it follows the watcher's polls; without one it polls every 15 s on its own.
class UpcomingController final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollEvery{15};

    UpcomingController(MeetingsApi &api, MeetingInviteWatcher *feed, QObject *parent = nullptr);
    ~UpcomingController() override;

    QCoro::Task<> load(bool silent = false);
    void start();
    void dispose();

    // Live meetings, and scheduled ones, each by start time (earliest first).
    std::vector<MeetingInfo> live() const;
    std::vector<MeetingInfo> upcoming() const;
    QDateTime now() const;

    const std::vector<MeetingInfo> &meetings() const { return m_meetings; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    const std::optional<QString> &error() const { return m_error; }
    bool forbidden() const { return m_forbidden; }
    const std::optional<MeetingHistorySummary> &monthSummary() const { return m_monthSummary; }
    bool hasFeed() const { return m_hasFeed; }
    bool polling() const;

Q_SIGNALS:
    void changed();

private:
    void onFeed();
    QCoro::Task<> loadMonth();
    void notify();

    MeetingsApi &m_api;
    QPointer<MeetingInviteWatcher> m_feed;
    bool m_hasFeed;
    std::vector<MeetingInfo> m_meetings;
    bool m_loading = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    bool m_forbidden = false;
    std::optional<MeetingHistorySummary> m_monthSummary;
    QTimer *m_timer = nullptr;
    bool m_disposed = false;
    LoadRunner m_loads{this};
};

enum class HistoryPeriod { All, ThisMonth, LastMonth, Last3Months, ThisYear, Custom };
using DateRange = std::pair<QDate, QDate>;

// The history query, its filters and the last page; the latest load wins.
class HistoryController final : public QObject
{
    Q_OBJECT
public:
    explicit HistoryController(MeetingsApi &api, QObject *parent = nullptr);
    ~HistoryController() override;

    QCoro::Task<> load();
    QCoro::Task<> setResult(std::optional<MeetingResult> result);
    QCoro::Task<> setPeriod(HistoryPeriod period, std::optional<DateRange> custom = std::nullopt);
    QCoro::Task<> goToPage(qint64 page);
    QCoro::Task<> setPerPage(qint64 perPage);
    // The days of a period counted from `today`; none for all and custom.
    static std::optional<DateRange> rangeFor(HistoryPeriod period, QDate today);
    void dispose();

    const MeetingHistoryQuery &query() const { return m_query; }
    HistoryPeriod period() const { return m_period; }
    const std::optional<MeetingHistoryPage> &page() const { return m_page; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool forbidden() const { return m_forbidden; }

Q_SIGNALS:
    void changed();

private:
    void notify();

    MeetingsApi &m_api;
    MeetingHistoryQuery m_query;
    HistoryPeriod m_period = HistoryPeriod::All;
    std::optional<MeetingHistoryPage> m_page;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_forbidden = false;
    LoadRunner m_loads{this};
    bool m_disposed = false;
};

QString historyPeriodName(HistoryPeriod period);

} // namespace orv
