/*
 * Decodes the server's answers about meetings (a single meeting, joining, the heartbeat and the
 * attendance history) and builds the history query. The small readers at the top set the rules for
 * texts, integers and flags, and the decoders pass their fields through them. Times enter through
 * parseMeetingTs as UTC instants, and toTashkent turns an instant into the local wall clock. A
 * history page combines its rows, the paging numbers and a summary, from which the presence
 * percent is computed on demand.
 */
#include "api/models/meetings.h"

#include "api/json_rules.h"
#include "money/format.h"
#include "platform/clock.h"

#include <QRegularExpression>
#include <QtNumeric>

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <limits>

namespace orv {

namespace {

// Both directions use this one offset: parseMeetingTs subtracts it from a bare date, toTashkent
// adds it.
constexpr int kTashkentOffsetSecs = 5 * 3600;

// The meeting records' own rules: texts are trimmed and empty means absent; integers from reals
// are rounded, not truncated.
QString trimmedText(const Json &v)
{
    return jr::str(v).value_or(QString());
}

std::optional<QString> textOrNone(const Json &v)
{
    return jr::str(v);
}

qint64 meetingInteger(const Json &v, qint64 fallback)
{
    return jr::intRounded(v, fallback);
}

// Strict on purpose of the flag's meaning: 1, "true", null and a missing member all read as false,
// so host rights and recording access need a real JSON true.
bool onlyTrue(const Json &v)
{
    return v.is_boolean() && v.get<bool>();
}

// The mirror of onlyTrue: a missing member or one of another kind reads as true, so the camera and
// face check requirements hold until the server sends a real false.
bool unlessFalse(const Json &v)
{
    return !(v.is_boolean() && !v.get<bool>());
}

QString padded(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Year padded to four digits, two-digit month and day (0985-07-01), from the date's own fields.
QString queryDate(const QDate &d)
{
    return padded(d.year(), 4) + u'-' + padded(d.month(), 2) + u'-' + padded(d.day(), 2);
}

QString titleOr(const QString &raw)
{
    return raw.isEmpty() ? tr("meet.untitled") : raw;
}

} // namespace

std::optional<QDateTime> parseMeetingTs(const Json &value)
{
    const std::optional<QString> s = jr::str(value);
    if (!s)
        return std::nullopt;
    // Only the ISO grammar of the date rule applies here, not its day.month.year form.
    static const QRegularExpression dotted(
        QRegularExpression::anchoredPattern(QStringLiteral(R"(\d{1,2}\.\d{1,2}\.\d{4})")));
    if (dotted.match(*s).hasMatch())
        return std::nullopt;
    const std::optional<QDateTime> parsed = Fmt::parseDate(QStringView(*s));
    if (!parsed)
        return std::nullopt;
    // The length tells a date from a date-time, since an ISO date with dashes has exactly ten
    // characters. A bare date is moved back five hours: midnight on 1 July becomes 19:00 UTC on 30
    // June.
    if (s->size() > 10)
        return parsed->toUTC();
    // A bare date is midnight in Tashkent.
    return QDateTime(parsed->date(), QTime(0, 0), Qt::UTC).addSecs(-kTashkentOffsetSecs);
}

// Shifts the UTC fields by five hours, then labels the same fields with the offset +5, so the
// instant stays the same apart from the dropped milliseconds. 20:30 UTC becomes 01:30 on the next
// day. Shifting without the label would move the instant itself.
QDateTime toTashkent(const QDateTime &t)
{
    const QDateTime shifted = t.toUTC().addSecs(kTashkentOffsetSecs);
    const QTime wall = shifted.time();
    return QDateTime(shifted.date(), QTime(wall.hour(), wall.minute(), wall.second()), Qt::OffsetFromUTC,
                     kTashkentOffsetSecs);
}

MeetingInfo MeetingInfo::fromJson(const Json &json)
{
    MeetingInfo m;
    m.id = meetingInteger(jr::at(json, "id"), 0);
    m.rawTitle = trimmedText(jr::at(json, "title"));
    m.status = parse<MeetingStatus>(jr::at(json, "status"));
    m.startsAt = parseMeetingTs(jr::at(json, "starts_at")).value_or(Clock::current().now().toUTC());
    m.durationMin = meetingInteger(jr::at(json, "duration_min"), 60);
    m.description = textOrNone(jr::at(json, "description"));
    m.startedAt = parseMeetingTs(jr::at(json, "started_at"));
    m.hostName = textOrNone(jr::at(json, "host_name"));
    m.isHost = onlyTrue(jr::at(json, "is_host"));
    m.requireCamera = unlessFalse(jr::at(json, "require_camera"));
    m.faceCheck = unlessFalse(jr::at(json, "face_check"));
    m.participantsCount = meetingInteger(jr::at(json, "participants_count"), 0);
    m.joinedCount = meetingInteger(jr::at(json, "joined_count"), 0);
    const Json &rec = jr::at(json, "recording_status");
    // The kind is tested first because get_ref throws on a value that is not a string. Any other
    // status text reads as not recording.
    m.recording = rec.is_string() && rec.get_ref<const std::string &>() == "recording";
    return m;
}

QString MeetingInfo::title() const
{
    return titleOr(rawTitle);
}

// Counts from startsAt, not from startedAt, so a late start does not move the planned end. 90
// minutes add 5400 seconds; a negative duration is not refused and gives an end before the start.
QDateTime MeetingInfo::plannedEnd() const
{
    // The duration is the server's number: minutes whose seconds overflow 64 bits end no time at all
    // (an invalid QDateTime, as Qt gives for any end beyond its calendar).
    qint64 seconds = 0;
    if (qMulOverflow(durationMin, qint64(60), &seconds))
        return QDateTime();
    return startsAt.addSecs(seconds);
}

JoinInfo JoinInfo::fromJson(const Json &json)
{
    JoinInfo j;
    j.url = trimmedText(jr::at(json, "url"));
    j.token = trimmedText(jr::at(json, "token"));
    j.isHost = onlyTrue(jr::at(json, "is_host"));
    j.requireCamera = unlessFalse(jr::at(json, "require_camera"));
    j.faceCheck = unlessFalse(jr::at(json, "face_check"));
    j.faceMissingSeconds = meetingInteger(jr::at(json, "face_missing_seconds"), 30);
    j.recording = onlyTrue(jr::at(json, "recording"));
    return j;
}

HeartbeatResult HeartbeatResult::fromJson(const Json &json)
{
    HeartbeatResult h;
    h.recording = onlyTrue(jr::at(json, "recording"));
    // A heartbeat without a status leaves the field empty, so a caller can tell "not sent" from a
    // real state. MeetingInfo has no such empty state.
    if (const Json &status = jr::at(json, "status"); !status.is_null())
        h.status = parse<MeetingStatus>(status);
    return h;
}

MeetingHistoryRow MeetingHistoryRow::fromJson(const Json &json)
{
    MeetingHistoryRow r;
    r.meetingId = meetingInteger(jr::at(json, "meeting_id"), 0);
    r.rawTitle = trimmedText(jr::at(json, "title"));
    r.result = parse<MeetingResult>(jr::at(json, "result"));
    r.hostName = textOrNone(jr::at(json, "host_name"));
    r.isHost = onlyTrue(jr::at(json, "is_host"));
    r.scheduledAt = parseMeetingTs(jr::at(json, "scheduled_at"));
    r.startedAt = parseMeetingTs(jr::at(json, "started_at"));
    r.endedAt = parseMeetingTs(jr::at(json, "ended_at"));
    r.joinedAt = parseMeetingTs(jr::at(json, "joined_at"));
    r.leftAt = parseMeetingTs(jr::at(json, "left_at"));
    r.attendedSeconds = meetingInteger(jr::at(json, "attended_seconds"), 0);
    r.meetingDurationSeconds = meetingInteger(jr::at(json, "meeting_duration_seconds"), 0);
    r.plannedSeconds = meetingInteger(jr::at(json, "planned_seconds"), 0);
    // Held to the range the field promises: 130 becomes 100, −5 becomes 0.
    r.attendancePercent = std::clamp<qint64>(meetingInteger(jr::at(json, "attendance_percent"), 0), 0, 100);
    r.joinsCount = meetingInteger(jr::at(json, "joins_count"), 0);
    r.cameraOffSeconds = meetingInteger(jr::at(json, "camera_off_seconds"), 0);
    const Json checks = jr::map(jr::at(json, "face_checks"));
    r.faceChecksPassed = meetingInteger(jr::at(checks, "passed"), 0);
    r.faceChecksFailed = meetingInteger(jr::at(checks, "failed"), 0);
    r.hasRecording = onlyTrue(jr::at(json, "has_recording"));
    r.canViewRecording = onlyTrue(jr::at(json, "can_view_recording"));
    return r;
}

QString MeetingHistoryRow::title() const
{
    return titleOr(rawTitle);
}

MeetingHistorySummary MeetingHistorySummary::fromJson(const Json &json)
{
    MeetingHistorySummary s;
    s.meetings = meetingInteger(jr::at(json, "meetings"), 0);
    s.attendedSeconds = meetingInteger(jr::at(json, "attended_seconds"), 0);
    s.missed = meetingInteger(jr::at(json, "missed"), 0);
    s.late = meetingInteger(jr::at(json, "late"), 0);
    s.leftEarly = meetingInteger(jr::at(json, "left_early"), 0);
    s.attended = meetingInteger(jr::at(json, "attended"), 0);
    return s;
}

// Computes (meetings − missed) · 100 / meetings. With 8 meetings and 3 missed that is 500 / 8 =
// 62.5, and (2 · 500 + 8) / (2 · 8) gives 63. The result is not held to 0 … 100: 2 meetings with 3
// missed give −50.
qint64 MeetingHistorySummary::presencePercent() const
{
    if (meetings == 0)
        return 0;
    // Exact rational rounding: a real division would turn some exact halves into x.4999….
    using boost::multiprecision::cpp_int;
    // Widened before the subtraction, so neither it nor the factor of 100 can overflow.
    const cpp_int num = (cpp_int(meetings) - missed) * 100;
    const cpp_int den = cpp_int(meetings);
    const bool negative = (num < 0) != (den < 0) && num != 0;
    // Integer division cuts toward zero, so the rounding works on magnitudes and the sign is put
    // back afterwards; this is what sends halves away from zero on both sides.
    const cpp_int a = num < 0 ? cpp_int(-num) : num;
    const cpp_int b = den < 0 ? cpp_int(-den) : den;
    cpp_int q = (2 * a + b) / (2 * b);
    if (negative)
        q = -q;
    // A large negative missed count can push the quotient past 64 bits, so the limits are applied
    // before the conversion.
    const cpp_int lo = std::numeric_limits<qint64>::min();
    const cpp_int hi = std::numeric_limits<qint64>::max();
    return q < lo ? std::numeric_limits<qint64>::min()
                  : (q > hi ? std::numeric_limits<qint64>::max() : q.convert_to<qint64>());
}

MeetingHistoryPage MeetingHistoryPage::fromEnvelope(const Json &json)
{
    MeetingHistoryPage p;
    for (const Json &row : jr::list(jr::at(json, "data")))
        p.rows.append(MeetingHistoryRow::fromJson(row));
    const Json meta = jr::map(jr::at(json, "meta"));
    p.page = meetingInteger(jr::at(meta, "page"), 1);
    p.perPage = meetingInteger(jr::at(meta, "per_page"), 20);
    p.total = meetingInteger(jr::at(meta, "total"), 0);
    // An empty history still has one page. The upper bound is 2^30, which fits a 32-bit int.
    p.totalPages = std::clamp<qint64>(meetingInteger(jr::at(meta, "total_pages"), 1), 1, 1073741824);
    // Without a summary object the totals stay zero, and presencePercent() then gives 0.
    if (const Json &summary = jr::at(meta, "summary"); summary.is_object())
        p.summary = MeetingHistorySummary::fromJson(summary);
    return p;
}

// Filters that are not set are left out of the query, not sent as null. The two ends of the period
// are independent, so one may be sent without the other.
Json MeetingHistoryQuery::toQuery() const
{
    Json q = Json::object();
    q["page"] = page;
    q["per_page"] = perPage;
    if (from)
        q["from"] = queryDate(*from).toStdString();
    if (to)
        q["to"] = queryDate(*to).toStdString();
    if (result)
        q["result"] = std::string(codeView(*result));
    // The wire code from the enum's table, such as "kechikdi" for Late.
    return q;
}

// An absent perPage_ or result_ means "keep the current one", so removing the result filter needs
// its own flag. The period can only be kept or cleared here; a new one is set on the fields
// directly.
MeetingHistoryQuery MeetingHistoryQuery::copyWith(qint64 page_, std::optional<qint64> perPage_,
                                                  std::optional<MeetingResult> result_, bool clearResult,
                                                  bool clearRange) const
{
    MeetingHistoryQuery q = *this;
    if (clearRange) {
        q.from.reset();
        q.to.reset();
    }
    // Clearing wins: with clearResult set, a result passed in the same call is ignored.
    if (clearResult)
        q.result.reset();
    else if (result_)
        q.result = result_;
    if (perPage_)
        q.perPage = *perPage_;
    // The page has no "keep" form, so each call must name the page it wants, also when only a
    // filter changes.
    q.page = page_;
    return q;
}

} // namespace orv
