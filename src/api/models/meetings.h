#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace orv {

// Meeting times are instants kept in UTC; screens show them on Tashkent's wall clock (UTC+5, no
// daylight saving) whatever the machine's zone, through toTashkent.

// What the meeting's face check saw: whether a face is in the picture and, while it is not, for how
// long it has been missing. One record from the room to the wire, so the two cannot change places.
struct FacePresence
{
    bool visible = true;
    qint64 missingSeconds = 0;
};

enum class MeetingStatus { Scheduled, Live, Ended, Cancelled };
template<>
struct EnumCodes<MeetingStatus>
{
    static constexpr std::array<std::pair<MeetingStatus, std::string_view>, 4> table{
        {{MeetingStatus::Scheduled, "scheduled"},
         {MeetingStatus::Live, "live"},
         {MeetingStatus::Ended, "ended"},
         {MeetingStatus::Cancelled, "cancelled"}}};
    static constexpr MeetingStatus fallback = MeetingStatus::Scheduled;
};

// The user's attendance of one past meeting; the wire codes are Uzbek words.
enum class MeetingResult { Attended, Late, LeftEarly, Missed };
template<>
struct EnumCodes<MeetingResult>
{
    static constexpr std::array<std::pair<MeetingResult, std::string_view>, 4> table{
        {{MeetingResult::Attended, "qatnashdi"},
         {MeetingResult::Late, "kechikdi"},
         {MeetingResult::LeftEarly, "erta_chiqdi"},
         {MeetingResult::Missed, "qatnashmadi"}}};
    static constexpr MeetingResult fallback = MeetingResult::Missed;
};
template<>
struct LabelPrefix<MeetingResult>
{
    static constexpr std::string_view value = "meet.result.";
};

// The meeting time rule: an ISO date-time as its instant in UTC (a text without a zone is the
// machine's local time); a bare date (ten characters or fewer) is midnight in Tashkent. Anything
// else, the day.month.year form included, gives none.
std::optional<QDateTime> parseMeetingTs(const Json &value);

// The same instant with Tashkent's wall clock in its date and time fields (seconds precision). It
// carries the fixed offset UTC+5, so the fields never shift with the machine's daylight saving.
QDateTime toTashkent(const QDateTime &t);

// One meeting of the upcoming list and the meeting page.
struct MeetingInfo
{
    qint64 id = 0;
    QString rawTitle;
    MeetingStatus status = MeetingStatus::Scheduled;
    QDateTime startsAt; // UTC
    qint64 durationMin = 60;
    std::optional<QString> description;
    std::optional<QDateTime> startedAt; // UTC
    std::optional<QString> hostName;
    bool isHost = false;
    bool requireCamera = true;
    bool faceCheck = true;
    qint64 participantsCount = 0;
    qint64 joinedCount = 0;
    bool recording = false;

    // A missing or unreadable "starts_at" gives the current time (Clock).
    static MeetingInfo fromJson(const Json &json);

    // The title, or the "untitled" text of the active language.
    QString title() const;
    QDateTime plannedEnd() const;
};

// The answer to joining a meeting: the media server's address and access token. Holds a secret:
// no debug printing.
struct JoinInfo
{
    QString url;
    QString token;
    bool isHost = false;
    bool requireCamera = true;
    bool faceCheck = true;
    qint64 faceMissingSeconds = 30;
    bool recording = false;

    static JoinInfo fromJson(const Json &json);
};

// The answer to a heartbeat during a call.
struct HeartbeatResult
{
    bool recording = false;
    std::optional<MeetingStatus> status;

    static HeartbeatResult fromJson(const Json &json);
};

// One past meeting of the user.
struct MeetingHistoryRow
{
    qint64 meetingId = 0;
    QString rawTitle;
    MeetingResult result = MeetingResult::Missed;
    std::optional<QString> hostName;
    bool isHost = false;
    std::optional<QDateTime> scheduledAt; // UTC, like every time below
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<QDateTime> joinedAt;
    std::optional<QDateTime> leftAt;
    qint64 attendedSeconds = 0;
    qint64 meetingDurationSeconds = 0;
    qint64 plannedSeconds = 0;
    qint64 attendancePercent = 0; // 0 … 100
    qint64 joinsCount = 0;
    qint64 cameraOffSeconds = 0;
    qint64 faceChecksPassed = 0;
    qint64 faceChecksFailed = 0;
    bool hasRecording = false;
    bool canViewRecording = false;

    static MeetingHistoryRow fromJson(const Json &json);

    QString title() const;
};

// The attendance totals of the filtered history; all zero stands for a missing summary.
struct MeetingHistorySummary
{
    qint64 meetings = 0;
    qint64 attendedSeconds = 0;
    qint64 missed = 0;
    qint64 late = 0;
    qint64 leftEarly = 0;
    qint64 attended = 0;

    static MeetingHistorySummary fromJson(const Json &json);

    // The share of meetings not missed, in whole percent (halves away from zero); 0 without meetings.
    qint64 presencePercent() const;
};

struct MeetingHistoryPage
{
    QList<MeetingHistoryRow> rows;
    qint64 page = 1;
    qint64 perPage = 20;
    qint64 total = 0;
    qint64 totalPages = 1;
    MeetingHistorySummary summary;

    static MeetingHistoryPage fromEnvelope(const Json &json);
};

// The history filter. Default: page 1, 20 rows, no period, no result filter.
struct MeetingHistoryQuery
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<MeetingResult> result;
    qint64 page = 1;
    qint64 perPage = 20;

    // {"page", "per_page" (integers), then "from", "to", "result" when set}.
    Json toQuery() const;
    MeetingHistoryQuery copyWith(qint64 page, std::optional<qint64> perPage = std::nullopt,
                                 std::optional<MeetingResult> result = std::nullopt, bool clearResult = false,
                                 bool clearRange = false) const;
};

} // namespace orv
