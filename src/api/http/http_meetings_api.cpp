/*
 * Turns the meeting operations into calls on the request frame and decodes their answers into the
 * meeting models. Every call is made quiet, so a poll or heartbeat running behind the user's work
 * does not lock the session. No state is kept between calls; the caller supplies the meeting id
 * each time.
 */
#include "api/http/http_meetings_api.h"

#include "api/api_error.h"
#include "api/api_url.h"
#include "api/http/http_frame.h"
#include "api/http/op_paths.h"
#include "api/json_rules.h"
#include "api/models/meetings.h"

namespace orv {

namespace {

// Background calls (ApiCall::quiet()): an expired unlock fails them without locking the window under
// the user.
QString meetingPath(qint64 meetingId, const char *action)
{
    // For example, id 12 with "join" gives "/v1/meetings/12/join". The action is inserted
    // unescaped, so pass only a plain literal.
    return QStringLiteral("/v1/meetings/") + pathSegment(meetingId) + u'/' + QLatin1String(action);
}

QueryMap meetingQueryOf(const Json &query)
{
    QueryMap out;
    // Query values arrive as JSON of various kinds, and each is turned into text because a
    // QueryMap goes into the URL.
    for (const auto &[key, value] : query.items())
        out.insert(QString::fromStdString(key), jr::textForm(value));
    return out;
}

} // namespace

QCoro::Task<std::vector<MeetingInfo>> HttpMeetingsApi::meetingsMine()
{
    const Json value = co_await http().data(kGet, QStringLiteral("/v1/me/meetings"), ApiCall::quiet());
    std::vector<MeetingInfo> out;
    // An answer that is not a list gives an empty result, and elements that are not objects are
    // skipped rather than failing the whole list.
    if (value.is_array()) {
        for (const Json &row : value)
            if (row.is_object())
                out.push_back(MeetingInfo::fromJson(row));
    }
    co_return out;
}

QCoro::Task<MeetingHistoryPage> HttpMeetingsApi::meetingsHistory(MeetingHistoryQuery query)
{
    // Takes the whole answer, not just its data member, because the page is decoded from the
    // envelope.
    const Json answer = co_await http().envelope(kGet, QStringLiteral("/v1/me/meetings/history"),
                                                 ApiCall::quiet().withQuery(meetingQueryOf(query.toQuery())));
    co_return MeetingHistoryPage::fromEnvelope(answer);
}

QCoro::Task<JoinInfo> HttpMeetingsApi::meetingJoin(qint64 meetingId)
{
    // The body is an explicit empty object, so the POST carries {} rather than no body.
    const Json o =
        co_await http().obj(kPost, meetingPath(meetingId, "join"), ApiCall::quiet().withBody(Json::object()));
    co_return JoinInfo::fromJson(o);
}

QCoro::Task<void> HttpMeetingsApi::meetingLeave(qint64 meetingId)
{
    co_await http().envelope(kPost, meetingPath(meetingId, "leave"), ApiCall::quiet().withBody(Json::object()));
}

QCoro::Task<HeartbeatResult> HttpMeetingsApi::meetingHeartbeat(qint64 meetingId, bool cameraOn, bool micOn)
{
    Json body = Json::object();
    body["camera_on"] = cameraOn;
    body["mic_on"] = micOn;
    const Json o =
        co_await http().obj(kPost, meetingPath(meetingId, "heartbeat"), ApiCall::quiet().withBody(std::move(body)));
    co_return HeartbeatResult::fromJson(o);
}

QCoro::Task<void> HttpMeetingsApi::meetingFace(qint64 meetingId, FacePresence presence)
{
    Json body = Json::object();
    body["visible"] = presence.visible;
    body["missing_seconds"] = presence.missingSeconds;
    co_await http().envelope(kPost, meetingPath(meetingId, "face"), ApiCall::quiet().withBody(std::move(body)));
}

QCoro::Task<QString> HttpMeetingsApi::meetingRecordingUrl(qint64 meetingId)
{
    const Json o = co_await http().obj(kGet, meetingPath(meetingId, "recording"), ApiCall::quiet());
    const QString url = jr::s(jr::at(o, "url"));
    // A successful answer with no address is reported like a missing recording, with status 404,
    // so a caller that gets a result has a non-empty text.
    if (url.isEmpty())
        throw ApiError(QStringLiteral("NO_RECORDING"), QString(), 404);
    co_return url;
}

} // namespace orv
