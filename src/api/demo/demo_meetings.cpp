/*
 * Builds fixed sample meetings whose times are all offsets from one moment given by the caller, so
 * the same moment gives the same lists. Two helpers turn a few arguments and an options struct
 * into full records; the options' defaults describe the ordinary case, and each sample sets just
 * what differs from it. The history helper derives the times and the attendance percent from
 * minutes, while the summary is a set of constants.
 */
#include "api/demo/demo_meetings.h"

#include <algorithm>

namespace orv {

namespace {

const QString kHost = QStringLiteral("Rahimov Anvar");
const QString kSecondHost = QStringLiteral("Usmonova Dilnoza");

struct MeetingOptions
{
    std::optional<QString> description;
    qint64 duration = 60;
    bool faceCheck = true;
    QString host = kHost;
    qint64 joined = 0;
    bool recording = false;
    bool requireCamera = true;
    std::optional<qint64> startedAgoSeconds;
    MeetingStatus status = MeetingStatus::Scheduled;
};

// A negative offset puts the planned start before the base moment, a positive one after it.
MeetingInfo meeting(const QDateTime &b, qint64 id, qint64 participants, qint64 offsetSeconds,
                    const QString &title, const MeetingOptions &o = {})
{
    MeetingInfo m;
    m.id = id;
    m.rawTitle = title;
    m.status = o.status;
    m.startsAt = b.addSecs(offsetSeconds);
    m.durationMin = o.duration;
    m.description = o.description;
    // The actual start is counted back from the base moment, apart from the planned one, and stays
    // unset for a meeting that has not begun. The live sample uses 720 seconds for both, so it
    // began on time.
    if (o.startedAgoSeconds)
        m.startedAt = b.addSecs(-*o.startedAgoSeconds);
    m.hostName = o.host;
    m.isHost = false;
    m.requireCamera = o.requireCamera;
    m.faceCheck = o.faceCheck;
    m.participantsCount = participants;
    m.joinedCount = o.joined;
    m.recording = o.recording;
    return m;
}

// The attended, late and early minutes are separate inputs and nothing reconciles them, so a
// sample must keep them consistent itself: 12 minutes late in a 40-minute meeting leaves 28
// attended.
struct RowOptions
{
    qint64 attendedMin = 60;
    qint64 camOffSec = 0;
    qint64 durationMin = 60;
    qint64 earlyMin = 0;
    qint64 faceFailed = 0;
    QString host = kHost;
    qint64 joins = 1;
    qint64 lateMin = 0;
    bool recording = false;
};

MeetingHistoryRow row(const QDateTime &b, qint64 id, const QString &title, MeetingResult result,
                      qint64 daysAgo, const RowOptions &o = {})
{
    MeetingHistoryRow r;
    r.meetingId = id;
    r.rawTitle = title;
    r.result = result;
    r.hostName = o.host;
    r.isHost = false;
    // The extra hour lets a 60-minute meeting end exactly the given number of days before the base
    // moment: with one day it starts 25 hours back and ends 24 hours back.
    const QDateTime start = b.addSecs(-(daysAgo * 24 * 3600 + 3600));
    const QDateTime end = start.addSecs(o.durationMin * 60);
    r.scheduledAt = start;
    r.startedAt = start;
    r.endedAt = end;
    // A missed meeting gets no join or leave time, attended time, percent or join count, even when
    // its options carry attended minutes.
    if (result != MeetingResult::Missed) {
        r.joinedAt = start.addSecs(o.lateMin * 60);
        r.leftAt = end.addSecs(-o.earlyMin * 60);
        r.attendedSeconds = o.attendedMin * 60;
        // Whole percent, halves away from zero, in integers.
        const qint64 percent =
            o.durationMin > 0 ? (o.attendedMin * 200 + o.durationMin) / (2 * o.durationMin) : 0;
        // Adding half the divisor before the division does the rounding: 73 of 75 minutes gives
        // (14600 + 75) / 150 = 97. The clamp holds the result at 100 if more minutes are attended
        // than the meeting lasted.
        r.attendancePercent = std::clamp<qint64>(percent, 0, 100);
        r.joinsCount = o.joins;
    }
    r.meetingDurationSeconds = o.durationMin * 60;
    r.plannedSeconds = o.durationMin * 60;
    r.cameraOffSeconds = o.camOffSec;
    r.faceChecksPassed = o.faceFailed;
    r.faceChecksFailed = o.faceFailed;
    r.hasRecording = o.recording;
    r.canViewRecording = false;
    return r;
}

} // namespace

std::vector<MeetingInfo> FakeMeetings::upcoming(const QDateTime &built)
{
    // Times made by adding seconds keep the base's time zone, so this one conversion puts every
    // time of the list in UTC.
    const QDateTime b = built.toUTC();
    MeetingOptions live;
    live.status = MeetingStatus::Live;
    live.startedAgoSeconds = 720;
    live.recording = true;
    live.joined = 9;
    live.description = QStringLiteral("Sentabr tushumlari, debitorlik qarzlari va oylik toʻlovlari");
    MeetingOptions soon;
    soon.duration = 30;
    MeetingOptions suppliers;
    suppliers.duration = 45;
    suppliers.host = kSecondHost;
    suppliers.faceCheck = false;
    MeetingOptions budget;
    budget.duration = 90;
    budget.requireCamera = false;
    // The rows stand in order of start: 12 minutes ago, then in 8 minutes, in 4.5 hours and in 49
    // hours.
    return {
        meeting(b, 41, 14, -720, QStringLiteral("Oylik yakunlari — moliya kengashi"), live),
        meeting(b, 42, 6, 480, QStringLiteral("Kassa va bank: haftalik solishtirish"), soon),
        meeting(b, 43, 9, 16200, QStringLiteral("Taʼminotchilar bilan hisob-kitob rejasi"), suppliers),
        meeting(b, 44, 11, 176400, QStringLiteral("Yillik byudjet loyihasi"), budget),
    };
}

std::vector<MeetingHistoryRow> FakeMeetings::history(const QDateTime &built)
{
    const QDateTime b = built.toUTC();
    // All four arguments are minutes, in the order duration, attended, late, early; swapping two
    // of them would still compile.
    const auto opts = [](qint64 duration, qint64 attended, qint64 late, qint64 early) {
        RowOptions o;
        o.durationMin = duration;
        o.attendedMin = attended;
        o.lateMin = late;
        o.earlyMin = early;
        return o;
    };
    RowOptions r31 = opts(60, 60, 0, 0);
    r31.recording = true;
    RowOptions r30 = opts(40, 28, 12, 0);
    r30.faceFailed = 1;
    RowOptions r28 = opts(90, 60, 0, 0);
    r28.host = kSecondHost;
    // Neither late nor early, yet two minutes short: the gap lies between the two joins.
    RowOptions r27 = opts(75, 73, 0, 0);
    r27.joins = 2;
    RowOptions r26 = opts(45, 45, 0, 0);
    r26.camOffSec = 95;
    // Newest first: the days back grow from 1 to 15 as the ids fall.
    return {
        row(b, 31, QStringLiteral("Haftalik moliya yigʻilishi"), MeetingResult::Attended, 1, r31),
        row(b, 30, QStringLiteral("Debitorlik qarzlari boʻyicha tezkor"), MeetingResult::Late, 2, r30),
        row(b, 29, QStringLiteral("Xarajatlar smetasi koʻrigi"), MeetingResult::LeftEarly, 4,
            opts(50, 31, 0, 19)),
        row(b, 28, QStringLiteral("Avgust oyi yakunlari"), MeetingResult::Missed, 6, r28),
        row(b, 27, QStringLiteral("Yangi kassa tartibi — oʻquv"), MeetingResult::Attended, 8, r27),
        row(b, 26, QStringLiteral("Ishlab chiqarish va tannarx"), MeetingResult::Attended, 11, r26),
        row(b, 25, QStringLiteral("Oylik va avans jadvali"), MeetingResult::Late, 13, opts(30, 22, 8, 0)),
        row(b, 24, QStringLiteral("Haftalik moliya yigʻilishi"), MeetingResult::Attended, 15,
            opts(60, 60, 0, 0)),
    };
}

// The four result counts add up to the number of meetings, 15 + 4 + 2 + 2 = 23; a change to one of
// them has to keep that sum.
MeetingHistorySummary FakeMeetings::summary()
{
    MeetingHistorySummary s;
    s.meetings = 23;
    s.attendedSeconds = 63600;
    s.missed = 2;
    s.late = 4;
    s.leftEarly = 2;
    s.attended = 15;
    return s;
}

} // namespace orv
