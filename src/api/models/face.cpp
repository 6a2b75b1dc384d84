/*
 * Decodes the answers of the face check and works out the capture and expiry limits the client
 * follows. A challenge gives the steps and the frames per step, and a successful answer gives a
 * ticket with a limited life. Numbers from the server are clamped before use, and the time checks
 * take the current time as an argument instead of reading a clock.
 */
#include "api/models/face.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/orv_api.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Serves both as the longest life a ticket may have and as its life when the server's expiry
// cannot be used.
constexpr qint64 kMaxTicketLifetimeMs = 300 * 1000;

} // namespace

Json faceChallengeRequest(FacePurpose purpose)
{
    Json j = Json::object();
    j["purpose"] = std::string(codeView(purpose));
    return j;
}

FaceStatus FaceStatus::fromJson(const Json &json)
{
    FaceStatus s;
    // The defaults describe a user who is not enrolled, must pass the check and cannot enroll
    // alone.
    s.enrolled = jr::bLenient(jr::at(json, "enrolled"), false);
    s.requiredForSettings = jr::bLenient(jr::at(json, "required_for_settings"), true);
    s.canSelfEnroll = jr::bLenient(jr::at(json, "can_self_enroll"), false);
    s.lockedUntil = jr::dt(jr::at(json, "locked_until"));
    return s;
}

bool FaceStatus::lockedAt(const QDateTime &now) const
{
    // The lock is over at the very moment lockedUntil names.
    return lockedUntil && *lockedUntil > now;
}

FaceChallenge FaceChallenge::fromJson(const Json &json)
{
    FaceChallenge c;
    c.challengeId = jr::s(jr::firstOf(json, {"challenge_id", "id"}));
    if (const Json &steps = jr::at(json, "steps"); steps.is_array()) {
        c.steps.clear();
        for (const Json &step : steps)
            c.steps.append(jr::textForm(step));
    }
    // "NaN" reads as a real; it would poison the frame count, so it counts as unreadable.
    const double seconds = jr::d(jr::at(json, "step_seconds"), 2.5);
    // The NaN test has to come before the clamp, since comparisons with NaN are false and
    // std::clamp would hand it back unchanged.
    c.stepSeconds = std::isnan(seconds) ? 2.5 : std::clamp(seconds, 0.5, 10.0);
    c.fps = std::clamp<qint64>(jr::i(jr::at(json, "fps"), 5), 1, 15);
    c.frameWidth = jr::i(jr::at(json, "frame_width"), 480);
    c.maxFramesPerStep = jr::i(jr::at(json, "max_frames_per_step"), 12);
    return c;
}

qint64 FaceChallenge::framesPerStep() const
{
    // With the defaults, 5 * 2.5 = 12.5 rounds to 13 and is cut to 12. The upper bound is raised
    // to at least 3 because std::clamp needs its low bound not to exceed its high one.
    const auto frames = qint64(std::round(double(fps) * stepSeconds));
    return std::clamp<qint64>(frames, 3, std::max<qint64>(maxFramesPerStep, 3));
}

FaceTicket FaceTicket::fromJson(const Json &json, const QDateTime &now)
{
    FaceTicket t;
    t.ticket = jr::s(jr::at(json, "ticket"));
    qint64 lifetimeMs = kMaxTicketLifetimeMs;
    if (const auto serverExpiry = jr::dt(jr::at(json, "expires_at")))
        lifetimeMs = now.msecsTo(*serverExpiry);
    // An expiry already past, or more than 300 seconds ahead, is replaced by the full 300 seconds,
    // so a difference between the two clocks does not decide the ticket's life.
    if (lifetimeMs <= 0 || lifetimeMs > kMaxTicketLifetimeMs)
        lifetimeMs = kMaxTicketLifetimeMs;
    t.expiresAt = now.addMSecs(lifetimeMs);
    return t;
}

bool FaceTicket::isValid(const QDateTime &now) const
{
    return !ticket.isEmpty() && now < expiresAt;
}

FaceRequirement FaceRequirement::fromError(const ApiError &error)
{
    const Json details = jr::map(error.details);
    FaceRequirement r;
    // Without details the user counts as enrolled, the opposite of the default in FaceStatus.
    r.enrolled = jr::bLenient(jr::at(details, "enrolled"), true);
    r.canSelfEnroll = jr::bLenient(jr::at(details, "can_self_enroll"), false);
    r.message = error.message;
    return r;
}

std::optional<FaceTicket> OrvApi::heldFaceTicket() const
{
    return std::nullopt;
}

} // namespace orv
