/*
 * Obtains, keeps and sends the face ticket of the live client, and replays requests the server
 * refused for lack of one. Verify and enrol store their ticket beside the session token of that
 * moment, and applyFaceTicket puts it on later requests. When needsFace accepts a refusal,
 * retryWithFace takes a usable ticket or waits in askFace for a new check, then sends the request
 * again through exchange. Requests refused while a check is open share it through m_facePrompt.
 * Coroutines that use members after a wait hold a QPointer and test it first, since the client can
 * be destroyed meanwhile.
 */
#include "api/http/http_orv_api.h"

#include "api/http/attempt_loop.h"
#include "api/json_rules.h"
#include "api/latch.h"
#include "api/uuid.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "platform/clock.h"
#include "platform/spawn.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

namespace orv {

// The face check that is open now, shared by every request that waits for it.
struct FacePrompt
{
    // Released once, after ticket is set; a request that arrives later sees the released state and
    // does not wait.
    Latch latch;
    // Stays empty when the check was cancelled, failed or gave an empty ticket. Read it only after
    // the release.
    std::optional<FaceTicket> ticket;
};

namespace {

const QByteArray kFaceTicketHeader = "X-Face-Ticket";

// Matches anywhere in the path, so a prefix in front of "/v1" makes no difference.
bool isFacePath(const QString &path)
{
    return path.contains(QLatin1String("/auth/face/"));
}

bool isUnlockPath(const QString &path)
{
    return path.endsWith(QLatin1String("/accounting/unlock"));
}

// The answer a cancelled face check gives the refused request, as if the server had sent it.
HttpResponse faceCancelledResponse()
{
    Json error = Json::object();
    error["code"] = "FACE_CANCELLED";
    error["message"] = utf8(orv::tr("face.err.cancelled"));
    Json body = Json::object();
    body["error"] = std::move(error);
    HttpResponse r;
    r.status = 428;
    r.headers.set("Content-Type", QByteArray("application/json"));
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

Json answerData(const Json &body)
{
    if (body.is_object()) {
        const auto it = body.find("data");
        if (it != body.end())
            return *it;
    }
    return body;
}

} // namespace

// Each step becomes a key with an array of base64 strings in the order of its images; a step
// without images still gets an empty array.
Json HttpOrvApi::encodeFrames(const FaceFrames &frames)
{
    Json out = Json::object();
    for (const auto &[step, images] : frames) {
        Json list = Json::array();
        for (const QByteArray &image : images)
            list.push_back(image.toBase64().toStdString());
        out[utf8(step)] = std::move(list);
    }
    return out;
}

QCoro::Task<Json> HttpOrvApi::faceCall(QString method, QString path, std::optional<Json> body, bool longCall)
{
    FrameCall c;
    c.rules.refusal = AttemptRules::Refusal::Face;
    c.rules.answerOnBadResponse = true;
    c.method = std::move(method);
    c.path = std::move(path);
    c.call.body = std::move(body);
    c.firmQuery = false;
    c.timeouts = m_timings.defaults;
    c.maxBodyBytes = m_limits.answerBytes;
    // Only the send and receive limits grow for calls that upload frames; the other limits keep
    // their defaults.
    if (longCall) {
        c.timeouts.send = m_timings.faceLong;
        c.timeouts.receive = m_timings.faceLong;
    }
    const AttemptOutcome outcome = co_await attempts(std::move(c));
    const Json value = answerData(outcome.body);
    // A list, a string or null becomes an empty object, so the fromJson calls of the callers are
    // handed an object in every case.
    co_return value.is_object() ? value : Json::object();
}

void HttpOrvApi::failFace(int status, const Json &body)
{
    ApiError error = ApiError::fromEnvelope(body, status);
    // A server without face checks: the feature is not there yet, not an error.
    if (status == 404 && !error.code.startsWith(QLatin1String("FACE_")))
        error = ApiError(QStringLiteral("COMING_SOON"), QString(), 404);
    // A blocked account fires its own handler alone; the sign-in, unlock and update handlers are
    // left out. Every branch ends in the throw below, so this method does not return normally.
    if (error.isAccountBlocked()) {
        fire(onAccountBlocked);
    } else {
        // A wrong password at enrolment is the user's typo, not an expired session.
        if (status == 401 && error.code != QLatin1String("INVALID_PASSWORD"))
            fire(onUnauthorized);
        if (error.code == QLatin1String("UNLOCK_REQUIRED"))
            fire(onUnlockRequired);
        if (error.isUpdateRequired())
            fire(onUpdateRequired);
    }
    throw error;
}

QCoro::Task<FaceStatus> HttpOrvApi::faceStatus()
{
    const Json data =
        co_await faceCall(QStringLiteral("GET"), QStringLiteral("/v1/auth/face/status"), std::nullopt, false);
    co_return FaceStatus::fromJson(data);
}

QCoro::Task<FaceChallenge> HttpOrvApi::faceChallenge(FacePurpose purpose)
{
    const Json data = co_await faceCall(QStringLiteral("POST"), QStringLiteral("/v1/auth/face/challenge"),
                                        faceChallengeRequest(purpose), false);
    co_return FaceChallenge::fromJson(data);
}

QCoro::Task<FaceTicket> HttpOrvApi::faceVerify(QString challengeId, FaceFrames frames)
{
    QPointer<HttpOrvApi> self(this);
    Json body = Json::object();
    body["challenge_id"] = utf8(challengeId);
    body["frames"] = encodeFrames(frames);
    const Json data = co_await faceCall(QStringLiteral("POST"), QStringLiteral("/v1/auth/face/verify"),
                                        std::move(body), true);
    // The upload can outlast the client, and keepFaceTicket writes to members, so the test must
    // come before it.
    if (!self)
        throw clientClosed();
    co_return keepFaceTicket(FaceTicket::fromJson(data, Clock::current().now()));
}

QCoro::Task<FaceTicket> HttpOrvApi::faceEnroll(QString challengeId, FaceFrames frames, QString password)
{
    QPointer<HttpOrvApi> self(this);
    Json body = Json::object();
    body["challenge_id"] = utf8(challengeId);
    body["frames"] = encodeFrames(frames);
    body["password"] = utf8(password);
    const Json data = co_await faceCall(QStringLiteral("POST"), QStringLiteral("/v1/auth/face/enroll"),
                                        std::move(body), true);
    if (!self)
        throw clientClosed();
    co_return keepFaceTicket(FaceTicket::fromJson(data, Clock::current().now()));
}

void HttpOrvApi::clearFaceTicket()
{
    m_faceTicket.reset();
    m_faceTicketToken.reset();
}

// A ticket counts only under the session token it was stored with. After the token changes, the
// old ticket stays in m_faceTicket but is reported as absent here, and an expired one likewise.
std::optional<FaceTicket> HttpOrvApi::faceTicket() const
{
    if (!m_faceTicket || m_faceTicketToken != token() || !m_faceTicket->isValid(Clock::current().now()))
        return std::nullopt;
    return m_faceTicket;
}

void HttpOrvApi::setOnFaceRequired(FaceRequiredHandler handler)
{
    m_onFaceRequired = std::move(handler);
    hookFace();
}

FaceTicket HttpOrvApi::keepFaceTicket(FaceTicket ticket)
{
    m_faceTicket = ticket;
    m_faceTicketToken = token();
    hookFace();
    return ticket;
}

void HttpOrvApi::hookFace()
{
    // Set on both ways in, a new handler and a kept ticket; clearFaceTicket leaves it set.
    m_faceHooked = true;
}

bool HttpOrvApi::sameOrigin(const QUrl &url) const
{
    if (!m_baseUrl.isValid() || m_baseUrl.host().isEmpty())
        return true;
    return url.host() == m_baseUrl.host();
}

void HttpOrvApi::applyFaceTicket(HttpRequest &request, const Extras &extras) const
{
    // Face calls go out without a ticket, since they are the way to get one.
    if (isFacePath(request.url.path()) || !sameOrigin(request.url))
        return;
    QString ticket;
    // The ticket a replay brings wins over the kept one. If it is present but empty, no header is
    // sent and the kept ticket is not tried.
    if (extras.faceTicket)
        ticket = *extras.faceTicket;
    else if (const auto kept = faceTicket())
        ticket = kept->ticket;
    if (!ticket.isEmpty())
        request.headers.set(kFaceTicketHeader, ticket);
}

bool HttpOrvApi::needsFace(const HttpRequest &request, const Extras &extras,
                           const HttpResponse &response) const
{
    // The faceRetry test ends the cycle: a replay that is refused again hands its 428 to the
    // caller instead of opening another check.
    if (response.status != 428 || !m_onFaceRequired || extras.faceRetry || extras.rawBody)
        return false;
    const QString path = request.url.path();
    if (isFacePath(path) || isUnlockPath(path))
        return false;
    // Other 428 answers pass through untouched, including the FACE_CANCELLED one built above.
    return data409Code(decodeBody(response.body)) == QLatin1String("FACE_REQUIRED");
}

QCoro::Task<HttpResponse> HttpOrvApi::retryWithFace(HttpRequest refused, Extras extras, HttpResponse response)
{
    QPointer<HttpOrvApi> self(this);
    // Read from the refused request itself, because the kept ticket may have changed while it was
    // on its way. If it carried A and B is kept now, B is tried without asking the user; if A is
    // still kept, a new check opens.
    const QString carried =
        QString::fromUtf8(refused.headers.value(kFaceTicketHeader).value_or(QByteArray()));
    std::optional<FaceTicket> ticket = faceTicket();
    // No usable ticket, or the server refused the very ticket we hold: a new check is needed. A
    // usable ticket the request did not carry (it left before the ticket existed) is used as it is.
    if (!ticket || ticket->ticket == carried) {
        // Tests the member, not the local ticket: an expired ticket or one from an earlier token
        // is still stored although faceTicket() returned nothing.
        if (m_faceTicket)
            clearFaceTicket();
        const FaceRequirement requirement =
            FaceRequirement::fromError(ApiError::fromEnvelope(decodeBody(response.body), 428));
        ticket = co_await askFace(requirement);
        if (!self)
            throw clientClosed();
    }
    if (!ticket)
        co_return faceCancelledResponse();

    // The form is a description the transport builds afresh, so the replay sends a new copy.
    HttpRequest replay = std::move(refused);
    replay.headers.set(kFaceTicketHeader, ticket->ticket);
    replay.headers.set("X-Request-Id", uuidV4());
    // Both extras are needed: the flag keeps needsFace from accepting this request again, and the
    // ticket makes applyFaceTicket use the one chosen here.
    extras.faceRetry = true;
    extras.faceTicket = ticket->ticket;
    co_return co_await exchange(std::move(replay), std::move(extras));
}

std::optional<FaceTicket> HttpOrvApi::heldFaceTicket() const
{
    return faceTicket();
}

// The first caller opens the check and later ones join it, so only the first caller's requirement
// reaches the handler. No member is touched after the wait, so a destroyed client does no harm
// here.
QCoro::Task<std::optional<FaceTicket>> HttpOrvApi::askFace(FaceRequirement requirement)
{
    if (!m_onFaceRequired)
        co_return std::nullopt;
    std::shared_ptr<FacePrompt> prompt = m_facePrompt;
    if (!prompt) {
        prompt = std::make_shared<FacePrompt>();
        // Stored before the spawn, because a check that finishes at once must find itself here to
        // clear the member; otherwise a finished prompt would stay behind and answer later
        // requests.
        m_facePrompt = prompt;
        // The check runs on its own; this request waits on it like every later one.
        spawn(runFacePrompt(prompt, std::move(requirement), m_onFaceRequired), "face check");
    }
    // A check may already have finished inside spawn. Waiting then for a signal that has been
    // emitted would never end.
    if (!prompt->latch.isReleased())
        co_await qCoro(&prompt->latch, &Latch::released);
    // A copy: QCoro's co_return of a non-const lvalue moves from it, and every waiter reads this one.
    const std::optional<FaceTicket> ticket = prompt->ticket;
    co_return ticket;
}

// Prompt and handler are held by value, so the check runs to its end even if the client is
// destroyed or its handler is replaced.
QCoro::Task<void> HttpOrvApi::runFacePrompt(std::shared_ptr<FacePrompt> prompt, FaceRequirement requirement,
                                            FaceRequiredHandler handler)
{
    QPointer<HttpOrvApi> self(this);
    std::optional<FaceTicket> result;
    try {
        result = co_await handler(std::move(requirement));
    } catch (...) {
        // A failed check counts as a cancelled one.
        result.reset();
    }
    if (result && result->ticket.isEmpty())
        result.reset();
    if (self) {
        if (result)
            keepFaceTicket(*result);
        // Cleared only now, so a second check can never open while this one runs.
        if (m_facePrompt == prompt)
            m_facePrompt.reset();
    }
    // The ticket goes in before the release, which may resume waiters at once. This also happens
    // when the client is gone, or its waiters would hang.
    prompt->ticket = result;
    prompt->latch.release();
}

} // namespace orv
