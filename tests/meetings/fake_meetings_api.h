/*
 * Lets tests run a MeetingsApi client without a network and choose both the answer and its moment.
 * A call is logged before its first suspension, and its handler, where it has one, is read only
 * after later() resumes, so a test can stop the caller or swap the answer in between. A handler
 * that throws makes the awaited task fail with that exception. Answers need a running event loop,
 * which QCoro::waitFor() provides.
 */
#pragma once

#include "api/api_error.h"
#include "api/models/meetings.h"
#include "services/meetings/meetings_api.h"
#include "support/gate.h"

#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <deque>
#include <functional>
#include <optional>

namespace orv::test {

// A scripted meetings server: each operation answers from the test's handler on a later turn of the
// event loop (or at a gate the test opens) and logs its call ("mine", "heartbeat 7 cam mic",
// "face 7 false 30").
class FakeMeetingsApi final : public MeetingsApi
{
public:
    QStringList calls;
    std::function<std::vector<MeetingInfo>()> onMine = [] { return std::vector<MeetingInfo>{}; };
    std::function<MeetingHistoryPage(const MeetingHistoryQuery &)> onHistory = [](const MeetingHistoryQuery &q) {
        MeetingHistoryPage page;
        page.page = q.page;
        page.perPage = q.perPage;
        return page;
    };
    std::function<HeartbeatResult()> onHeartbeat = [] { return HeartbeatResult{}; };
    std::function<void()> onFace = [] {};
    std::function<QString()> onRecording = [] { return QStringLiteral("https://media.example/rec/1"); };
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which this std::function does not accept.
    std::function<JoinInfo(qint64)> onJoin = [](qint64) -> JoinInfo {
        throw ApiError(QStringLiteral("MEETING_DEMO"), QStringLiteral("demo"), 409);
    };
    // Held answers, by operation name.
    Gate *heartbeatGate = nullptr;
    Gate *historyGate = nullptr;
    // Used up front to back, one per history() call; a null entry, like an empty queue, lets the
    // call through after the usual turn.
    std::deque<Gate *> historyGates;
    std::vector<MeetingHistoryQuery> queries;

    QCoro::Task<std::vector<MeetingInfo>> mine() override
    {
        calls << QStringLiteral("mine");
        co_await later();
        co_return onMine();
    }
    QCoro::Task<MeetingHistoryPage> history(MeetingHistoryQuery query) override
    {
        calls << QStringLiteral("history");
        queries.push_back(query);
        // Taken before the first suspension, so gates pair with calls in call order: with gates A
        // and B queued, the first call waits at A even if B opens first.
        Gate *gate = nullptr;
        if (!historyGates.empty()) {
            gate = historyGates.front();
            historyGates.pop_front();
        }
        co_await later();
        if (gate)
            co_await gate->wait();
        co_return onHistory(query);
    }
    QCoro::Task<JoinInfo> join(qint64 id) override
    {
        calls << QStringLiteral("join %1").arg(id);
        co_await later();
        co_return onJoin(id);
    }
    QCoro::Task<void> leave(qint64 id) override
    {
        calls << QStringLiteral("leave %1").arg(id);
        co_await later();
    }
    QCoro::Task<HeartbeatResult> heartbeat(qint64 id, bool cameraOn, bool micOn) override
    {
        calls << QStringLiteral("heartbeat %1 %2 %3").arg(id).arg(cameraOn).arg(micOn);
        co_await later();
        // Read after the turn and not used up: a gate set just after the call still holds it, and
        // later heartbeats meet the same gate.
        if (heartbeatGate)
            co_await heartbeatGate->wait();
        co_return onHeartbeat();
    }
    QCoro::Task<void> face(qint64 id, FacePresence presence) override
    {
        calls << QStringLiteral("face %1 %2 %3")
                     .arg(id)
                     .arg(presence.visible ? "true" : "false")
                     .arg(presence.missingSeconds);
        co_await later();
        onFace();
    }
    QCoro::Task<QString> recordingUrl(qint64 id) override
    {
        calls << QStringLiteral("recording %1").arg(id);
        co_await later();
        co_return onRecording();
    }

    // A plain prefix match, in call order: "face 1" also finds "face 12 true 0", so end the prefix
    // with a space to pin one id.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : calls) {
            if (c.startsWith(prefix))
                out << c;
        }
        return out;
    }

private:
    static QCoro::Task<> later()
    {
        // A zero timeout fires only when the event loop runs again, so the caller gets back a
        // suspended task, not a finished one.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }
};

inline MeetingInfo meetingAt(qint64 id, MeetingStatus status, const QDateTime &start, QString title = {})
{
    MeetingInfo m;
    m.id = id;
    m.rawTitle = title.isEmpty() ? QStringLiteral("Meeting %1").arg(id) : title;
    m.status = status;
    m.startsAt = start;
    return m;
}

} // namespace orv::test
