/*
 * Checks how meeting records are read from the server's JSON and what is derived from them:
 * instants, planned ends, percentages, page counts and query text. Many checks are tables in which
 * a row pairs raw input with the expected value, and the loop prints the input when a row fails.
 * Instants are kept in UTC, while input without a zone is read on Tashkent's clock, five hours
 * ahead, so expected times often lie on the day before. A test that relies on the present time
 * sets up its FakeClock before reading the record.
 */
#include "api/models/meetings.h"

#include "l10n/l10n.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include "support/lang_guard.h"

namespace meetings_models_test {

using namespace orv;
using orv::test::LangGuard;

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// The zone is always given as UTC, so an expected value means the same instant whatever zone the
// machine runs in.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}


} // namespace

// The MeetingTime tests also run under New York and Berlin time (see tests/CMakeLists.txt): their
// results must not depend on the machine's zone.

TEST(MeetingTime, ParsesIsoTimesAndTashkentDates)
{
    // A bare date means midnight in Tashkent, which is 19:00 UTC on the day before, so 1 January
    // lands in the previous year. An explicit offset wins over that rule: 10:00:00.250-02:30 is
    // 12:30:00.250 UTC. Blank text, null, a boolean and the dotted date form give no value instead
    // of a guess.
    const struct
    {
        Json value;
        std::optional<QDateTime> want;
    } cases[] = {
        {"2024-03-05", utc(2024, 3, 4, 19)},
        {" 2024-03-05 ", utc(2024, 3, 4, 19)},
        {"20240305", utc(2024, 3, 4, 19)},
        {"2024-01-01", utc(2023, 12, 31, 19)},
        {"2024-03-05T10:00:00Z", utc(2024, 3, 5, 10)},
        {"2024-03-05T10:00:00+05:00", utc(2024, 3, 5, 5)},
        {"2024-03-05 10:00:00.250-02:30", utc(2024, 3, 5, 12, 30, 0, 250)},
        {"   ", std::nullopt},
        {nullptr, std::nullopt},
        {"abc", std::nullopt},
        {"05.03.2024", std::nullopt},
        {true, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto got = parseMeetingTs(c.value);
        // ASSERT, because the comparison below reads `want` whenever a time was returned; going on
        // after a mismatch would read an empty optional.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.value.dump();
        if (got) {
            EXPECT_EQ(*got, *c.want) << c.value.dump() << " gave "
                                     << got->toString(Qt::ISODateWithMs).toStdString();
            // Comparing two QDateTime values compares instants and ignores how they are expressed,
            // so the UTC form needs a check of its own.
            EXPECT_EQ(got->timeSpec(), Qt::UTC) << c.value.dump();
        }
    }
}

// The server writes the firm's wall clock when it leaves the zone out; the computer's own zone
// must not move it (this test also runs under New York's and Berlin's clocks).
TEST(MeetingTime, TimeWithoutZoneIsTheFirmsWallClock)
{
    // 10:00 in Tashkent is 05:00 UTC. Read on the machine's clock, the same text would give 14:00
    // UTC in New York and 08:00 in Berlin, both on summer time in July.
    const auto got = parseMeetingTs(Json("2024-07-05T10:00:00"));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, utc(2024, 7, 5, 5));
    EXPECT_EQ(got->timeSpec(), Qt::UTC);
}

TEST(MeetingTime, ToTashkentShowsTheWallClock)
{
    // Adding five hours can change the day and the year: 31 December 20:30:15 UTC becomes 1
    // January 01:30:15, and the milliseconds are dropped. The last row starts from another offset:
    // 12:00 at -04:00 is 16:00 UTC and so 21:00 in Tashkent.
    const struct
    {
        QDateTime instant;
        QDate date;
        QTime time;
    } cases[] = {
        {utc(2024, 3, 4, 19), QDate(2024, 3, 5), QTime(0, 0)},
        {utc(2024, 12, 31, 20, 30, 15, 750), QDate(2025, 1, 1), QTime(1, 30, 15)},
        // Wall times that do not exist on New York's and Berlin's clocks (spring forward).
        {utc(2024, 3, 9, 21, 30), QDate(2024, 3, 10), QTime(2, 30)},
        {utc(2024, 3, 30, 21, 30), QDate(2024, 3, 31), QTime(2, 30)},
        // A wall time that exists twice in Berlin (fall back).
        {utc(2024, 10, 26, 21, 30), QDate(2024, 10, 27), QTime(2, 30)},
        {QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, -4 * 3600), QDate(2024, 6, 1),
         QTime(21, 0)},
    };
    for (const auto &c : cases) {
        const QDateTime t = toTashkent(c.instant);
        EXPECT_EQ(t.date(), c.date) << c.instant.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(t.time(), c.time) << c.instant.toString(Qt::ISODateWithMs).toStdString();
        // The result must carry its own offset. Marked as UTC, the shifted wall time would stand
        // for an instant five hours later, and the comparison of seconds below would fail.
        EXPECT_NE(t.timeSpec(), Qt::UTC);
        // Same instant, to the second.
        EXPECT_EQ(t.toSecsSinceEpoch(), c.instant.toSecsSinceEpoch());
    }
}

TEST(MeetingTime, EmptyMeetingStartsNow)
{
    // Deliberately in local time: the record must turn it into UTC, while the equality below still
    // holds because it compares instants.
    const QDateTime now = utc(2024, 3, 5, 9, 15).toLocalTime();
    test::FakeClock clock(now);
    const MeetingInfo m = MeetingInfo::fromJson(Json::object());
    EXPECT_EQ(m.startsAt, now);
    EXPECT_EQ(m.startsAt.timeSpec(), Qt::UTC);
    EXPECT_EQ(m.plannedEnd(), now.addSecs(3600));
    // A start that cannot be read is treated like a missing one and falls back to the present
    // time.
    EXPECT_EQ(MeetingInfo::fromJson(parse(R"({"starts_at": "soon"})")).startsAt, now);
}

TEST(MeetingInfo, EmptyObjectDefaults)
{
    test::FakeClock clock(utc(2024, 3, 5, 9, 15));
    // With nothing sent, the camera and the face check are required, while host rights and
    // recording are off.
    const MeetingInfo m = MeetingInfo::fromJson(Json::object());
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(m.rawTitle, "");
    EXPECT_EQ(m.status, MeetingStatus::Scheduled);
    EXPECT_EQ(m.durationMin, 60);
    EXPECT_TRUE(m.requireCamera);
    EXPECT_TRUE(m.faceCheck);
    EXPECT_FALSE(m.isHost);
    EXPECT_FALSE(m.recording);
    EXPECT_FALSE(m.description);
    LangGuard en(AppLang::En);
    // title() picks the substitute text when it is called, not when the record is read, so the
    // same record answers in English and then in Russian.
    EXPECT_EQ(m.title(), "Meeting");
    L10n::setLang(AppLang::Ru);
    EXPECT_EQ(m.title(), "Конференция");
    EXPECT_EQ(MeetingInfo::fromJson(parse(R"({"title": "  Reja  "})")).title(), "Reja");
}

TEST(MeetingInfo, RuleVariants)
{
    // Halves round away from zero, so 44.5 gives 45 and -44.5 gives -45. The text "45" counts as a
    // number but "45.0" does not and leaves the default of 60. Flags heed only real JSON booleans:
    // 0 or "false" leaves the camera required, and 1 or "true" does not make a host. Recording
    // needs the exact word in lower case.
    const struct
    {
        const char *json;
        qint64 duration;
        bool camera;
        bool host;
        bool recording;
    } cases[] = {
        {R"({"duration_min": 44.5})", 45, true, false, false},
        {R"({"duration_min": -44.5})", -45, true, false, false},
        {R"({"duration_min": "45"})", 45, true, false, false},
        {R"({"duration_min": "45.0"})", 60, true, false, false},
        {R"({"require_camera": false, "is_host": true})", 60, false, true, false},
        {R"({"require_camera": 0, "is_host": 1})", 60, true, false, false},
        {R"({"require_camera": "false", "is_host": "true"})", 60, true, false, false},
        {R"({"recording_status": "recording"})", 60, true, false, true},
        {R"({"recording_status": "Recording"})", 60, true, false, false},
        {R"({"recording_status": true})", 60, true, false, false},
    };
    for (const auto &c : cases) {
        const MeetingInfo m = MeetingInfo::fromJson(parse(c.json));
        EXPECT_EQ(m.durationMin, c.duration) << c.json;
        EXPECT_EQ(m.requireCamera, c.camera) << c.json;
        EXPECT_EQ(m.isHost, c.host) << c.json;
        EXPECT_EQ(m.recording, c.recording) << c.json;
    }
    // A description of blanks counts as none, and the host's name is trimmed.
    const MeetingInfo m = MeetingInfo::fromJson(parse(
        R"({"status": "live", "description": "   ", "host_name": " Aziz ", "started_at": "2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(m.status, MeetingStatus::Live);
    EXPECT_FALSE(m.description);
    EXPECT_EQ(m.hostName, "Aziz");
    EXPECT_EQ(m.startedAt, utc(2024, 3, 5, 10));
    // Status words are matched with their case, and one that is not recognised becomes Scheduled.
    EXPECT_EQ(MeetingInfo::fromJson(parse(R"({"status": "LIVE"})")).status, MeetingStatus::Scheduled);
}

// A duration near the 64-bit limit overflowed when turned into seconds and put the end before the
// start; an end that far away is no time at all.
TEST(MeetingInfo, PlannedEndOfHugeDurations)
{
    const QDateTime start = utc(2024, 3, 5, 5);
    // The last duration is the largest number of minutes whose seconds still fit in 64 bits: times
    // 60 it is 9223372036854775800, seven below the limit. A check of the multiplication alone
    // would let it through, yet the end must still be invalid. A modest negative duration is
    // allowed and puts the end before the start.
    const struct
    {
        const char *duration;
        std::optional<QDateTime> end; // none: invalid
    } cases[] = {
        {"90", start.addSecs(5400)},
        {"-30", start.addSecs(-1800)},
        {"9223372036854775807", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"153722867280912930", std::nullopt},
    };
    for (const auto &c : cases) {
        // The number is pasted into the JSON as text, so the limits of the 64-bit range reach the
        // reader exactly as written.
        const std::string json =
            std::string(R"({"starts_at": "2024-03-05T05:00:00Z", "duration_min": )") + c.duration + "}";
        const MeetingInfo m = MeetingInfo::fromJson(parse(json.c_str()));
        const QDateTime end = m.plannedEnd();
        if (c.end)
            EXPECT_EQ(end, *c.end) << c.duration;
        else
            EXPECT_FALSE(end.isValid()) << c.duration << " ends " << end.toString(Qt::ISODate).toStdString();
    }
}

TEST(JoinAndHeartbeat, Decode)
{
    // An empty answer falls on the strict side: camera and face check required, with 30 seconds
    // allowed for a missing face.
    const JoinInfo empty = JoinInfo::fromJson(Json::object());
    EXPECT_EQ(empty.faceMissingSeconds, 30);
    EXPECT_TRUE(empty.requireCamera && empty.faceCheck);
    EXPECT_FALSE(empty.recording || empty.isHost);
    const JoinInfo j = JoinInfo::fromJson(parse(
        R"({"url": " wss://media.example/room ", "token": "tok", "face_check": false, "face_missing_seconds": 9.5,
        "recording": true})"));
    EXPECT_EQ(j.url, "wss://media.example/room");
    EXPECT_FALSE(j.faceCheck);
    // 9.5 seconds round up to 10.
    EXPECT_EQ(j.faceMissingSeconds, 10);
    EXPECT_TRUE(j.recording);

    // No status and an unknown status are kept apart: null or a missing key gives no value, while
    // the number 3 is present but unreadable and becomes Scheduled.
    EXPECT_FALSE(HeartbeatResult::fromJson(parse(R"({"status": null})")).status);
    EXPECT_FALSE(HeartbeatResult::fromJson(Json::object()).status);
    EXPECT_EQ(HeartbeatResult::fromJson(parse(R"({"status": "ended"})")).status, MeetingStatus::Ended);
    EXPECT_EQ(HeartbeatResult::fromJson(parse(R"({"status": 3})")).status, MeetingStatus::Scheduled);
}

TEST(MeetingHistory, RowsResultsAndLabels)
{
    // The server's words are Uzbek, so the English "attended" is unknown to the reader and falls
    // back to Missed.
    EXPECT_EQ(parse<MeetingResult>(Json("attended")), MeetingResult::Missed);
    EXPECT_EQ(parse<MeetingResult>(Json("qatnashdi")), MeetingResult::Attended);
    {
        LangGuard en(AppLang::En);
        EXPECT_EQ(label(MeetingResult::LeftEarly), "Left early");
        L10n::setLang(AppLang::Uz);
        EXPECT_EQ(label(MeetingResult::Late), "Kechikdi");
    }

    // Rounding and limiting work together: 99.5 becomes 100, 130 is cut to 100 and -5 is raised to
    // 0. A number sent as text is read, and other text counts as 0.
    const struct
    {
        Json percent;
        qint64 want;
    } cases[] = {{130, 100}, {-5, 0}, {99.5, 100}, {"42", 42}, {"x", 0}};
    for (const auto &c : cases) {
        Json j = Json::object();
        j["attendance_percent"] = c.percent;
        EXPECT_EQ(MeetingHistoryRow::fromJson(j).attendancePercent, c.want) << c.percent.dump();
    }

    // Nested counts round like the rest, so 0.6 failed checks become 1. The bare join date is
    // midnight in Tashkent, and "true" as text does not count as a recording.
    const MeetingHistoryRow r = MeetingHistoryRow::fromJson(parse(R"({"meeting_id": 4, "result": "kechikdi",
        "face_checks": {"passed": 3, "failed": 0.6}, "joined_at": "2024-03-05", "has_recording": "true"})"));
    EXPECT_EQ(r.result, MeetingResult::Late);
    EXPECT_EQ(r.faceChecksPassed, 3);
    EXPECT_EQ(r.faceChecksFailed, 1);
    EXPECT_EQ(r.joinedAt, utc(2024, 3, 4, 19));
    EXPECT_FALSE(r.hasRecording);
    // A list where an object is expected gives zero counts instead of an error.
    EXPECT_EQ(MeetingHistoryRow::fromJson(parse(R"({"face_checks": [1, 2]})")).faceChecksPassed, 0);
}

TEST(MeetingHistory, PresencePercent)
{
    // The share of meetings not missed, rounded with halves away from zero: 7 of 8 is 87.5 and
    // gives 88, 143 of 200 is 71.5 and gives 72. Without meetings the answer is 0 whatever was
    // missed, as there is nothing to divide by. The result is not limited below: 9 missed of 8 is
    // -12.5 and gives -13.
    const struct
    {
        qint64 meetings, missed, want;
    } cases[] = {{3, 1, 67},    {0, 0, 0},   {0, 5, 0}, {8, 1, 88},
                 {200, 57, 72}, {1, 0, 100}, {4, 4, 0}, {8, 9, -13}};
    for (const auto &c : cases) {
        MeetingHistorySummary s;
        s.meetings = c.meetings;
        s.missed = c.missed;
        EXPECT_EQ(s.presencePercent(), c.want) << c.meetings << "/" << c.missed;
    }
}

TEST(MeetingHistory, PageEnvelope)
{
    // The 1 in the list is no object and is dropped, which leaves two rows. Without meta the page
    // fields take their defaults, and an empty history still has one page.
    const MeetingHistoryPage empty = MeetingHistoryPage::fromEnvelope(parse(R"({"data": [{}, 1, {}]})"));
    EXPECT_EQ(empty.rows.size(), 2);
    EXPECT_EQ(empty.page, 1);
    EXPECT_EQ(empty.perPage, 20);
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.totalPages, 1);
    EXPECT_EQ(empty.summary.meetings, 0);

    // An object in place of the list means no rows, but meta is still read: page 2.5 becomes 3,
    // zero pages become 1 and the text "2" counts as 2.
    const MeetingHistoryPage p = MeetingHistoryPage::fromEnvelope(parse(R"({"data": {}, "meta": {"page": 2.5,
        "total_pages": 0, "summary": {"meetings": 8, "missed": 1, "left_early": "2"}}})"));
    EXPECT_TRUE(p.rows.isEmpty());
    EXPECT_EQ(p.page, 3);
    EXPECT_EQ(p.totalPages, 1);
    EXPECT_EQ(p.summary.leftEarly, 2);
    EXPECT_EQ(p.summary.presencePercent(), 88);
    // A huge page count is cut to 1073741824, which is 2 to the power of 30 and fits a 32-bit int.
    EXPECT_EQ(MeetingHistoryPage::fromEnvelope(parse(R"({"meta": {"total_pages": 1e12}})")).totalPages,
              1073741824);
    EXPECT_EQ(MeetingHistoryPage::fromEnvelope(parse(R"({"meta": {"summary": 5}})")).summary.meetings, 0);
}

TEST(MeetingHistory, QueryParametersAndCopies)
{
    MeetingHistoryQuery q;
    // The comparison is made on the text, so it fixes the order of the keys too. Filters that are
    // not set are left out instead of being sent as null.
    EXPECT_EQ(q.toQuery().dump(), R"({"page":1,"per_page":20})");
    q = q.copyWith(2);
    q.from = QDate(2024, 3, 1);
    q.to = QDate(2024, 3, 31);
    // The empty second argument keeps the page size, and the dates set just before are carried
    // over into the copy.
    q = q.copyWith(2, std::nullopt, MeetingResult::Late);
    EXPECT_EQ(q.toQuery().dump(),
              R"({"page":2,"per_page":20,"from":"2024-03-01","to":"2024-03-31","result":"kechikdi"})");

    MeetingHistoryQuery old;
    old.from = QDate(985, 7, 1);
    // Years below 1000 are padded to four digits.
    EXPECT_EQ(old.toQuery()["from"], "0985-07-01");

    const MeetingHistoryQuery kept = q.copyWith(3, 1);
    EXPECT_EQ(kept.page, 3);
    EXPECT_EQ(kept.perPage, 1);
    EXPECT_EQ(kept.result, MeetingResult::Late);
    EXPECT_EQ(kept.from, QDate(2024, 3, 1));
    // The two flags at the end clear the result and both dates, and clearing wins over the
    // Attended passed in the same call. The page size, given as empty, stays at 20.
    const MeetingHistoryQuery cleared = q.copyWith(1, std::nullopt, MeetingResult::Attended, true, true);
    EXPECT_FALSE(cleared.result);
    EXPECT_FALSE(cleared.from);
    EXPECT_FALSE(cleared.to);
    EXPECT_EQ(cleared.perPage, 20);
}

} // namespace meetings_models_test
