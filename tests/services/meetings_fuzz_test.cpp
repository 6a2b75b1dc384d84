// The meeting records meet generated and mutated JSON: none of them reads an amount, so none may
// fail at all, and the clamped and derived values stay in range whatever the server sends.
#include "api/json_rules.h"
#include "money/format.h"
#include "api/models/meetings.h"
#include "support/json_fuzz.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace meetings_fuzz_test {

using namespace orv;
using namespace orv::test;

namespace {

// Passed to expectRobust at the end of the table; a higher number tries more inputs and makes the
// test run longer.
constexpr int kRounds = 800;

// Turns a broken range rule into an exception, so it reaches expectRobust the same way as a parser
// that throws. As the entries below allow no exception, either one fails the test. Throwing also
// leaves the callback at once, before later steps use the bad value.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::logic_error(what);
}

} // namespace

TEST(MeetingsFuzz, MeetingRecordsNeverFail)
{
    // An entry holds a name, a well-formed sample, a callback that receives JSON, and the rule for
    // exceptions that may pass. The callback may meet any shape of JSON, so it must not assume
    // that a key is present or has the type seen in the sample.
    expectRobust(
        {
            {"parseMeetingTs", R"("2024-03-05T10:00:00+05:00")",
             [](const Json &j) {
                 // No value is a proper answer to unreadable input; only a time that was returned
                 // has to be valid and in UTC. The conversion's result is dropped because it only
                 // has to get through without throwing.
                 if (const auto t = parseMeetingTs(j)) {
                     require(t->isValid() && t->timeSpec() == Qt::UTC,
                             "a meeting time that is no UTC instant");
                     (void)toTashkent(*t);
                 }
             },
             nothingAllowed},
            {"MeetingInfo",
             R"({"id":7,"title":" Planyorka ","status":"live","starts_at":"2024-03-05T05:00:00Z",
                 "duration_min":44.5,
                 "description":"d","started_at":"2024-03-05T05:01:00Z","host_name":"A","is_host":true,
                 "require_camera":false,"face_check":null,"participants_count":5,"joined_count":3,
                 "recording_status":"recording"})",
             [](const Json &j) {
                 // Reading the record is only half of the check: title() and plannedEnd() derive
                 // values from it and have to cope with the same input.
                 const MeetingInfo m = MeetingInfo::fromJson(j);
                 (void)m.title();
                 // The planned end lies on the side of the start that the duration's sign says, or is
                 // no time at all when it would fall outside the calendar.
                 const QDateTime end = m.plannedEnd();
                 // A duration of -30 must put the end at or before the start, and 45 at or after
                 // it. Both comparisons admit equality, so a duration of zero passes.
                 require(!end.isValid() || (m.durationMin >= 0 ? end >= m.startsAt : end <= m.startsAt),
                         "a planned end on the wrong side of the start");
             },
             nothingAllowed},
            {"JoinInfo",
             R"({"url":"wss://media/x","token":"t","is_host":false,"require_camera":true,"face_check":true,
                 "face_missing_seconds":30,"recording":false})",
             [](const Json &j) { JoinInfo::fromJson(j); }, nothingAllowed},
            {"HeartbeatResult", R"({"recording":true,"status":"ended"})",
             [](const Json &j) { HeartbeatResult::fromJson(j); }, nothingAllowed},
            {"MeetingHistoryRow",
             R"({"meeting_id":7,"title":"T","result":"kechikdi","host_name":"A","is_host":false,
                 "scheduled_at":"2024-03-05","started_at":"2024-03-05T05:02:00Z",
                 "ended_at":"2024-03-05T06:00:00Z",
                 "joined_at":"2024-03-05T05:10:00Z","left_at":"2024-03-05T06:00:00Z","attended_seconds":3000,
                 "meeting_duration_seconds":3480,"planned_seconds":3600,"attendance_percent":86,
                 "joins_count":1,
                 "camera_off_seconds":60,"face_checks":{"passed":10,"failed":1},"has_recording":true,
                 "can_view_recording":false})",
             [](const Json &j) {
                 const MeetingHistoryRow r = MeetingHistoryRow::fromJson(j);
                 // The percentage is limited while it is read, so 130 from the server has to
                 // arrive here as 100 and -5 as 0.
                 require(r.attendancePercent >= 0 && r.attendancePercent <= 100, "attendance out of 0…100");
                 (void)r.title();
             },
             nothingAllowed},
            {"MeetingHistorySummary",
             R"({"meetings":10,"attended_seconds":36000,"missed":2,"late":1,"left_early":1,"attended":6})",
             [](const Json &j) { (void)MeetingHistorySummary::fromJson(j).presencePercent(); },
             nothingAllowed},
            {"MeetingHistoryPage",
             R"({"data":[{"meeting_id":7,"result":"qatnashdi"}],"meta":{"page":1,"per_page":20,"total":1,
                 "total_pages":1,"summary":{"meetings":1,"attended":1}}})",
             [](const Json &j) {
                 const MeetingHistoryPage p = MeetingHistoryPage::fromEnvelope(j);
                 // Holds also when the server sends zero pages, a negative number or no meta at
                 // all, so code that pages through the history can count on a first page.
                 require(p.totalPages >= 1, "a history without a page");
             },
             nothingAllowed},
            {"MeetingHistoryQuery",
             R"({"from":"0985-07-01","to":"2024-03-05","result":"kechikdi","page":2,"per_page":20})",
             [](const Json &j) {
                 // The query is filled field by field from the fuzzed object, and a date that
                 // cannot be read leaves its side of the range open.
                 MeetingHistoryQuery q;
                 if (const auto from = jr::dt(jr::at(j, "from")))
                     q.from = from->date();
                 if (const auto to = jr::dt(jr::at(j, "to")))
                     q.to = to->date();
                 if (jr::at(j, "result").is_string())
                     q.result = parse<MeetingResult>(jr::at(j, "result"));
                 // copyWith returns a changed copy, so the result has to be assigned. An
                 // unreadable page becomes 1, and an unreadable page size keeps the one already in
                 // the query.
                 q = q.copyWith(jr::i(jr::at(j, "page"), 1), jr::in(jr::at(j, "per_page")));
                 // The query goes out as text and its dates read back as the days asked for.
                 const Json query = Json::parse(q.toQuery().dump());
                 for (const auto &[key, day] : {std::pair{"from", q.from}, std::pair{"to", q.to}}) {
                     // Only years 1 to 9999 fit the four-digit date form, so other days are not
                     // expected to survive the trip. The sample's year 985 lies inside and must go
                     // out as "0985", since "985-07-01" would not be in that form.
                     if (!day || !day->isValid() || day->year() < 1 || day->year() > 9999)
                         continue;
                     const auto back = jr::dt(jr::at(query, key));
                     require(back && back->date() == *day, "a query date that does not read back");
                 }
             },
             nothingAllowed},
        },
        kRounds);
}

} // namespace meetings_fuzz_test
