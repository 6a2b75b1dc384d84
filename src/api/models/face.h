#pragma once

#include "api/enum_codes.h"
#include "api/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

class ApiError;

// Why a face challenge is asked for.
enum class FacePurpose { Settings, Enroll };
template<>
struct EnumCodes<FacePurpose>
{
    static constexpr std::array<std::pair<FacePurpose, std::string_view>, 2> table{
        {{FacePurpose::Settings, "settings"}, {FacePurpose::Enroll, "enroll"}}};
    static constexpr FacePurpose fallback = FacePurpose::Settings;
};

// The body of a challenge request: {"purpose": code}.
Json faceChallengeRequest(FacePurpose purpose);

// The user's face-check status (not the meetings' face-presence state).
struct FaceStatus
{
    bool enrolled = false;
    bool requiredForSettings = true;
    bool canSelfEnroll = false;
    std::optional<QDateTime> lockedUntil;

    static FaceStatus fromJson(const Json &json);

    bool lockedAt(const QDateTime &now) const;
};

// The head-movement steps to record and how to capture them.
struct FaceChallenge
{
    QString challengeId;
    QStringList steps{QStringLiteral("center")};
    double stepSeconds = 2.5;
    qint64 fps = 5;
    qint64 frameWidth = 480;
    qint64 maxFramesPerStep = 12;

    static FaceChallenge fromJson(const Json &json);

    // Frames to capture per step: fps × seconds, rounded, within 3 … max(maxFramesPerStep, 3).
    qint64 framesPerStep() const;
};

// The short-lived ticket that later requests carry. Holds a secret: no debug printing.
struct FaceTicket
{
    QString ticket;
    QDateTime expiresAt;

    // `now` is the client's time when the answer arrived; the expiry is measured on the client's
    // clock and never lies more than 300 seconds ahead of it.
    static FaceTicket fromJson(const Json &json, const QDateTime &now);

    bool isValid(const QDateTime &now) const;
};

// What a refusal with the code FACE_REQUIRED asks for.
struct FaceRequirement
{
    bool enrolled = true;
    bool canSelfEnroll = false;
    QString message;

    static FaceRequirement fromError(const ApiError &error);
};

} // namespace orv
