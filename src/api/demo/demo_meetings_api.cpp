/*
 * Answers the meeting calls from the two lists held by the shared demo state, waiting on that
 * state before touching it. The lists are filtered into copies, so reading changes nothing in
 * them. Joining and fetching a recording end in an error for every id, and a face report is
 * accepted without effect. Leaving passes the meeting's id and title on as an audit object.
 */
#include "api/demo/demo_meetings_api.h"

#include "api/demo/demo_frame.h"
#include "api/demo/demo_texts.h"
#include "api/models/alerts.h"
#include "api/models/meetings.h"

#include <algorithm>

namespace orv {

QCoro::Task<std::vector<MeetingInfo>> DemoMeetingsApi::meetingsMine()
{
    const DemoVisit visit = co_await demo().wait();
    std::vector<MeetingInfo> out;
    for (const MeetingInfo &m : demo().meetings)
        if (m.status == MeetingStatus::Scheduled || m.status == MeetingStatus::Live)
            out.push_back(m);
    co_return out;
}

QCoro::Task<MeetingHistoryPage> DemoMeetingsApi::meetingsHistory(MeetingHistoryQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    QList<MeetingHistoryRow> kept;
    for (const MeetingHistoryRow &row : demo().meetingHistory) {
        // An unset result filter lets every result through.
        if (query.result && row.result != *query.result)
            continue;
        // The actual start wins over the planned one. A row with neither passes only when the
        // query has no date bound.
        const std::optional<QDateTime> time = row.startedAt ? row.startedAt : row.scheduledAt;
        if (!time) {
            if (query.from || query.to)
                continue;
        } else {
            // The bounds are whole Tashkent days, both inclusive. At UTC+5, a meeting starting at
            // 20:00 UTC belongs to the next day.
            const QDate day = toTashkent(*time).date();
            if (query.from && day < *query.from)
                continue;
            if (query.to && day > *query.to)
                continue;
        }
        kept.append(row);
    }
    const qint64 n = kept.size();
    const qint64 perPage = query.perPage < 1 ? 20 : query.perPage;
    // Computed so that no page number or page size can overflow.
    const qint64 index = query.page <= 1 ? 0 : query.page - 1;
    // With 45 rows by 20, page 3 has index 2 and takes rows 40 to 45; page 4 has index 3, above 45
    // / 20 = 2, so it starts at the end and comes out empty. The multiplication runs only once the
    // index is known to fit.
    const qint64 start = index > n / perPage ? n : perPage * index;
    const qint64 end = perPage > n - start ? n : start + perPage;
    MeetingHistoryPage page;
    page.rows = kept.mid(start, end - start);
    page.page = query.page;
    page.perPage = perPage;
    page.total = n;
    // An empty result still counts as one page. Subtracting one first keeps a full last page from
    // adding another: 40 rows by 20 give 39 / 20 + 1 = 2.
    page.totalPages = n > 0 ? (n - 1) / perPage + 1 : 1;
    // The summary counts the filtered set, the same rows the list pages through.
    MeetingHistorySummary summary;
    for (const MeetingHistoryRow &row : kept) {
        ++summary.meetings;
        summary.attendedSeconds += row.attendedSeconds;
        switch (row.result) {
        case MeetingResult::Attended:
            ++summary.attended;
            break;
        case MeetingResult::Late:
            ++summary.late;
            break;
        case MeetingResult::LeftEarly:
            ++summary.leftEarly;
            break;
        case MeetingResult::Missed:
            ++summary.missed;
            break;
        }
    }
    page.summary = summary;
    co_return page;
}

QCoro::Task<JoinInfo> DemoMeetingsApi::meetingJoin(qint64 meetingId)
{
    const DemoVisit visit = co_await demo().wait();
    // The demo has no media server: the client shows its own text for the code.
    throw demoError(QStringLiteral("MEETING_DEMO"), QString(), 409);
}

QCoro::Task<void> DemoMeetingsApi::meetingLeave(qint64 meetingId)
{
    const DemoVisit visit = co_await demo().wait();
    // An unknown id leaves this object empty, and the audit object is still handed over with that
    // id.
    Json name = Json::object();
    for (const MeetingInfo &m : demo().meetings)
        if (m.id == meetingId)
            name["name"] = m.rawTitle.toStdString();
    demo().names(DemoAuditObject{QStringLiteral("meeting"), meetingId, std::move(name)});
}

QCoro::Task<HeartbeatResult> DemoMeetingsApi::meetingHeartbeat(qint64 meetingId, bool cameraOn, bool micOn)
{
    const DemoVisit visit = co_await demo().wait();
    // An unknown id is no error: the caller gets the result with its default values.
    HeartbeatResult result;
    for (const MeetingInfo &m : demo().meetings) {
        if (m.id != meetingId)
            continue;
        result.recording = m.recording;
        result.status = m.status;
        break;
    }
    co_return result;
}

QCoro::Task<void> DemoMeetingsApi::meetingFace(qint64 meetingId, FacePresence presence)
{
    const DemoVisit visit = co_await demo().wait();
}

// The wait makes this a coroutine, so the error reaches the caller when it awaits the task.
QCoro::Task<QString> DemoMeetingsApi::meetingRecordingUrl(qint64 meetingId)
{
    const DemoVisit visit = co_await demo().wait();
    throw demoError(QStringLiteral("NO_RECORDING"), QString(), 404);
}

} // namespace orv
