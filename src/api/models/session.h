#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "api/write_key.h"
#include "money/money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orv {

// The records of sign-in, devices and unlocking. Several of them carry secrets (tokens, tickets,
// challenges): they deliberately have no debug printing, so nothing can log them by accident.

// The signed-in user; the session also keeps it as JSON (toJson) and reads it back at start.
struct UserInfo
{
    qint64 id = 0;
    QString fullName;
    QString username;
    QString position;
    QStringList roles;

    // Shown in the avatar when the user has no name at all.
    static constexpr char16_t kInitialsPlaceholder = u'?';

    static UserInfo fromJson(const Json &json);
    Json toJson() const;

    // The first role code, or "" without roles.
    QString role() const;
    // The avatar letters: the first letters of the first two words of the name, upper-cased.
    QString initials() const;
};

// The answer of a sign-in or a two-factor step.
struct LoginResult
{
    std::optional<QString> token;
    std::optional<QDateTime> expiresAt;
    std::optional<UserInfo> user;
    bool twoFactorRequired = false;
    std::optional<QString> challenge;
    bool totpSetupRequired = false;
    std::optional<QString> setupTicket;
    std::optional<QDateTime> setupExpiresAt;

    static LoginResult fromJson(const Json &json);

    // The server forces an authenticator set-up before it hands out a token.
    bool needsTotpSetup() const;
};

// A device registered for a user.
struct Device
{
    qint64 id = 0;
    QString deviceUid;
    QString name;
    QString platform;
    QString appVersion;
    bool pinSet = false;
    QString status = QStringLiteral("active");
    std::optional<QDateTime> lastUnlockAt;
    std::optional<Ref> user;
    std::optional<QDateTime> blockedUntil;
    QString revokeReason;

    static Device fromJson(const Json &json);

    bool revoked() const;
    bool blockedAt(const QDateTime &time) const;
};

// One open login session of the user.
struct SessionInfo
{
    QString id;
    QString client;
    QString device;
    QString ip;
    std::optional<QDateTime> lastUsedAt;
    bool current = false;

    static SessionInfo fromJson(const Json &json);
};

// A firm the user works in, with the accounts that belong to it.
struct FirmInfo
{
    qint64 id = 0;
    QString name;
    QList<qint64> bankIds;
    QList<qint64> cashboxIds;

    // Takes any value: a non-object gives the empty firm.
    static FirmInfo fromJson(const Json &json);

    bool ownsAccount(const AccountRef &account) const;
};

// What a PIN unlock came to. The HTTP client maps the server's answer onto these.
enum class UnlockOutcome {
    Ok,
    WrongPin,
    Blocked,
    Offline,
    NeedsPin,
    DeviceProblem,
    SessionExpired,
    FaceRequired,
    // Another unlock is still running: nothing was sent, and it is neither a wrong PIN nor an attempt.
    Busy
};

// The outcome of a PIN unlock; built by the HTTP client and the session, never decoded.
struct UnlockResult
{
    explicit UnlockResult(UnlockOutcome outcome_) : outcome(outcome_) {}

    UnlockOutcome outcome;
    // With FaceRequired: the face is enrolled, so the client may run the face check and retry.
    bool faceEnrolled = true;
    // With Ok: the ticket later requests carry, its expiry and lifetime.
    std::optional<QString> unlockTicket;
    std::optional<QDateTime> expiresAt;
    std::optional<qint64> ttlSeconds;
    // With WrongPin: wrong entries left before the block.
    std::optional<qint64> attemptsLeft;
    // With Blocked: the end of the block.
    std::optional<QDateTime> blockedUntil;
    std::optional<QString> message;
};

// The state of an earlier idempotent write, looked up by its idempotency key.
struct CommandStatus
{
    bool succeeded = false;
    std::optional<qint64> responseStatus;
    std::optional<Json> data;
    // The server has the write and is still working on it: it has not decided yet.
    bool inProgress = false;
    // The server says the write failed: nothing was booked under the key. Neither this nor `succeeded`
    // (a word not known, or none) is no answer: the write may still be booked.
    bool failed = false;

    bool definite() const { return succeeded || failed; }

    static CommandStatus fromJson(const Json &json);
};

// A form draft kept on the server.
struct DraftInfo
{
    QString id;
    QString kind;
    QString title;
    std::optional<Money> amount;
    qint64 version = 1;
    // The key the draft was saved with; its post goes under it (the keyed-write piece alone reads it).
    std::optional<DraftKey> idempotencyKey;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    std::optional<Json> payload;

    // Throws BadAmountException when "amount" is present but unreadable.
    static DraftInfo fromJson(const Json &json);
};

// The update offer of the application configuration.
struct AppUpdateInfo
{
    QString version;
    qint64 build = 0;
    QString url;
    QString sha256;
    qint64 minBuild = 0;
    QString fileName;
    QString fileExt;
    std::optional<qint64> sizeBytes;

    // The offer under "apps"."orvanta" of the configuration answer, or none.
    static std::optional<AppUpdateInfo> fromConfig(const Json &config);

    // The installer's file name when the server's name is acceptable, else "" (the caller then
    // uses its own name). Never a path, never a device name, and the package's extension enforced.
    QString safeFileName() const;
    // The package kind: the given extension lower-cased, else guessed from the file name or url.
    QString kind() const;
};

} // namespace orv
