#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace orv {

struct AppUpdateInfo;
struct Capabilities;
struct CommandStatus;
struct Device;
struct LoginResult;
struct SessionInfo;
struct UnlockResult;

// Sign-in, sessions, this computer as a device, the server-side PIN and unlock ticket, capabilities,
// the outcome of an idempotent write and the update announcement.
class OrvSessionApi
{
public:
    virtual ~OrvSessionApi() = default;

    virtual QCoro::Task<LoginResult> login(QString login, QString password, QString deviceName) = 0;
    virtual QCoro::Task<LoginResult> verifyTwoFactor(QString challenge, QString code) = 0;
    virtual QCoro::Task<void> logout() = 0;

    virtual QCoro::Task<std::vector<SessionInfo>> sessions() = 0;
    virtual QCoro::Task<void> revokeSession(QString sessionId) = 0;
    // How many sessions the server closed.
    virtual QCoro::Task<qint64> revokeOtherSessions() = 0;

    // The platform and version sent are always this client's own, whatever the arguments say.
    virtual QCoro::Task<Device> registerDevice(QString appVersion, QString deviceUid, QString deviceName,
                                               QString platform) = 0;
    virtual QCoro::Task<std::vector<Device>> devices() = 0;
    virtual QCoro::Task<Device> revokeDevice(qint64 deviceId, QString reason) = 0;

    virtual QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) = 0;

    virtual QCoro::Task<void> setPin(QString currentPassword, QString deviceUid, QString pin,
                                     QString pinRepeated) = 0;
    // Never throws for the PIN, face, device, session and network outcomes: they come back as the
    // result's outcome. A face ticket (when not empty) rides as the X-Face-Ticket header.
    virtual QCoro::Task<UnlockResult> unlock(QString deviceUid, QString pin,
                                             std::optional<QString> faceTicket) = 0;
    // The new expiry of the unlock ticket, or none when the answer holds no readable one.
    virtual QCoro::Task<std::optional<QDateTime>> extendUnlock() = 0;
    virtual QCoro::Task<void> lock() = 0;

    // The server's record of an idempotent write; also the request frame's probe after a lost answer.
    virtual QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) = 0;

    // The update offered for this product, or none. linuxEntry picks the Linux package's entry; the
    // client asks for the Windows one.
    virtual QCoro::Task<std::optional<AppUpdateInfo>> appConfig(bool linuxEntry) = 0;
};

} // namespace orv
