/*
 * Keeps the state behind the upcoming and history views and emits changed when there is something
 * new to draw. Requests go through a LoadRunner whose callbacks store either the result or an
 * error text, then notify. The upcoming controller also takes lists from an invite watcher, or
 * polls with a timer when it was given none, and asks separately for the month's figures. The
 * history controller turns a change of filter, page or page size into a new query and loads it at
 * once. After dispose neither controller emits.
 */
#include "screens/meetings/meetings_controllers.h"

#include "api/api_error.h"
#include "platform/clock.h"
#include "platform/spawn.h"
#include "services/meetings/meeting_invite_watcher.h"
#include "services/meetings/meetings_api.h"
#include "session/services.h"
#include "widgets/error_text.h"

#include <QTimer>

#include <algorithm>
#include <iterator>

namespace orv {

namespace {

// Works on a copy, so the stored list keeps its order. The stable sort leaves meetings with the
// same start in the order they were received.
std::vector<MeetingInfo> withStatusByStart(const std::vector<MeetingInfo> &all, MeetingStatus status)
{
    std::vector<MeetingInfo> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [status](const MeetingInfo &m) { return m.status == status; });
    std::stable_sort(out.begin(), out.end(),
                     [](const MeetingInfo &a, const MeetingInfo &b) { return a.startsAt < b.startsAt; });
    return out;
}

// Rethrowing is the way to learn the type inside an exception_ptr. The pointer must not be null;
// an error that is not an ApiError counts as not forbidden.
bool isForbidden(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiError &e) {
        return e.status == 403;
    } catch (...) {
    }
    return false;
}

} // namespace

// The watcher pointer turns null when the watcher is destroyed, so m_hasFeed separately remembers
// that one was given.
UpcomingController::UpcomingController(MeetingsApi &api, MeetingInviteWatcher *feed, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_feed(feed)
    , m_hasFeed(feed != nullptr)
{
}

UpcomingController::~UpcomingController()
{
    dispose();
}

void UpcomingController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

bool UpcomingController::polling() const
{
    return m_timer && m_timer->isActive();
}

// Call it once, because a further call would add another timer or another set of connections.
// Timer reloads are silent, so the loading flag does not flicker every 15 seconds; the first load
// does raise it.
void UpcomingController::start()
{
    if (!m_hasFeed) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kPollEvery);
        connect(m_timer, &QTimer::timeout, this, [this] { spawn(load(true), "meetings reload"); });
        m_timer->start();
    } else if (m_feed) {
        connect(m_feed, &MeetingInviteWatcher::meetingsChanged, this, &UpcomingController::onFeed);
        connect(m_feed, &MeetingInviteWatcher::forbiddenChanged, this, &UpcomingController::onFeed);
    }
    spawn(load(false), "meetings load");
    spawn(loadMonth(), "meetings month");
}

// Both watcher signals end here and the whole state is read anew, so their order does not matter.
// When access is forbidden the list is emptied rather than left stale.
void UpcomingController::onFeed()
{
    if (m_disposed || !m_feed)
        return;
    m_forbidden = m_feed->forbidden();
    m_meetings = m_forbidden ? std::vector<MeetingInfo>{} : m_feed->meetings();
    m_loaded = true;
    m_error.reset();
    notify();
}

// This is a plain function that returns the runner's task, so the loading flag is raised before
// the caller gets the task. A failure other than 403 keeps the meetings already held and adds an
// error text. It also leaves m_forbidden as it was; a successful load or the watcher resets it.
QCoro::Task<> UpcomingController::load(bool silent)
{
    if (!silent) {
        m_loading = true;
        notify();
    }
    return m_loads.run([&api = m_api] { return api.mine(); },
                       [this](std::vector<MeetingInfo> list) {
                           m_meetings = std::move(list);
                           m_loaded = true;
                           m_error.reset();
                           m_forbidden = false;
                           m_loading = false;
                           notify();
                       },
                       [this](const std::exception_ptr &failure) {
                           if (isForbidden(failure)) {
                               m_forbidden = true;
                               m_meetings.clear();
                           }
                           m_error = errorDisplayText(failure);
                           m_loading = false;
                           notify();
                       });
}

// Only the summary is used, so a page of one row is enough. On 17 May the query covers 1 to 17
// May.
QCoro::Task<> UpcomingController::loadMonth()
{
    QPointer<UpcomingController> self(this);
    const QDate today = Services::today();
    MeetingHistoryQuery q;
    q.from = QDate(today.year(), today.month(), 1);
    q.to = today;
    q.page = 1;
    q.perPage = 1;
    try {
        auto call = m_api.history(q);
        MeetingHistoryPage page = co_await std::move(call);
        // The controller may be destroyed during the wait, so no member is touched before this
        // test.
        if (!self)
            co_return;
        m_monthSummary = page.summary;
        notify();
    } catch (const std::exception &) {
        // The month figures are a courtesy: they keep what they had.
    }
}

// The destructor calls this again after an explicit call; a second run changes nothing.
void UpcomingController::dispose()
{
    m_disposed = true;
    if (m_feed)
        disconnect(m_feed, nullptr, this, nullptr);
    if (m_timer)
        m_timer->stop();
}

std::vector<MeetingInfo> UpcomingController::live() const
{
    return withStatusByStart(m_meetings, MeetingStatus::Live);
}

std::vector<MeetingInfo> UpcomingController::upcoming() const
{
    return withStatusByStart(m_meetings, MeetingStatus::Scheduled);
}

QDateTime UpcomingController::now() const
{
    return Clock::current().now().toUTC();
}

HistoryController::HistoryController(MeetingsApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

HistoryController::~HistoryController()
{
    dispose();
}

void HistoryController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void HistoryController::dispose()
{
    m_disposed = true;
}

// The request takes its own copy of the query, so a later filter change does not alter it. The
// previous page stays in m_page during the load and after a failure, which lets the view keep
// showing its rows.
QCoro::Task<> HistoryController::load()
{
    m_loading = true;
    m_error.reset();
    notify();
    return m_loads.run([&api = m_api, q = m_query] { return api.history(q); },
                       [this](MeetingHistoryPage page) {
                           m_page = std::move(page);
                           m_forbidden = false;
                           m_loading = false;
                           notify();
                       },
                       [this](const std::exception_ptr &failure) {
                           m_forbidden = isForbidden(failure);
                           m_error = errorDisplayText(failure);
                           m_loading = false;
                           notify();
                       });
}

// The last argument is true just when no result is chosen, which tells a wish for all results from
// an argument left out. The page returns to 1 because the filtered list has its own page count.
QCoro::Task<> HistoryController::setResult(std::optional<MeetingResult> result)
{
    m_query = m_query.copyWith(1, std::nullopt, result, !result.has_value());
    return load();
}

QCoro::Task<> HistoryController::setPeriod(HistoryPeriod period, std::optional<DateRange> custom)
{
    m_period = period;
    const std::optional<DateRange> range = period == HistoryPeriod::Custom ? custom : rangeFor(period, Services::today());
    if (!range) {
        m_query = m_query.copyWith(1, std::nullopt, std::nullopt, false, true);
    } else {
        // This query starts from defaults and carries over the result filter and page size by
        // hand. A field added to the query has to be copied here too, or changing the period would
        // reset it.
        MeetingHistoryQuery q;
        q.from = range->first;
        q.to = range->second;
        q.result = m_query.result;
        q.perPage = m_query.perPage;
        q.page = 1;
        m_query = q;
    }
    return load();
}

// Counting from the first of the month avoids trouble with months of different length. For 15
// March 2024, last month is 1 to 29 February and the last three months run from 1 January to 15
// March.
std::optional<DateRange> HistoryController::rangeFor(HistoryPeriod period, QDate today)
{
    const QDate first(today.year(), today.month(), 1);
    switch (period) {
    case HistoryPeriod::All:
    case HistoryPeriod::Custom: return std::nullopt;
    case HistoryPeriod::ThisMonth: return DateRange{first, today};
    case HistoryPeriod::LastMonth: return DateRange{first.addMonths(-1), first.addDays(-1)};
    case HistoryPeriod::Last3Months: return DateRange{first.addMonths(-2), today};
    case HistoryPeriod::ThisYear: return DateRange{QDate(today.year(), 1, 1), today};
    }
    return std::nullopt;
}

QCoro::Task<> HistoryController::goToPage(qint64 page)
{
    // Before a page has arrived only page 1 can be asked for. The lower bound of 1 also keeps the
    // clamp valid when there are zero pages; asking for page 9 of 4 gives 4.
    const qint64 last = m_page ? std::max<qint64>(1, m_page->totalPages) : 1;
    m_query = m_query.copyWith(std::clamp<qint64>(page, 1, last));
    return load();
}

// Goes back to page 1, since the same number would mean other rows: page 5 starts at row 41 with
// 10 per page, but at row 201 with 50.
QCoro::Task<> HistoryController::setPerPage(qint64 perPage)
{
    m_query = m_query.copyWith(1, perPage);
    return load();
}

// The history tab builds translation keys and object names from these words, so changing one also
// changes the key it looks up.
QString historyPeriodName(HistoryPeriod period)
{
    switch (period) {
    case HistoryPeriod::All: return QStringLiteral("all");
    case HistoryPeriod::ThisMonth: return QStringLiteral("thisMonth");
    case HistoryPeriod::LastMonth: return QStringLiteral("lastMonth");
    case HistoryPeriod::Last3Months: return QStringLiteral("last3Months");
    case HistoryPeriod::ThisYear: return QStringLiteral("thisYear");
    case HistoryPeriod::Custom: return QStringLiteral("custom");
    }
    return QStringLiteral("all");
}

} // namespace orv
