/*
 * Declares the session part of the demo server as a set of coroutines that the caller awaits. The
 * class keeps no data of its own: its methods reach their state through demo(), which a derived
 * class supplies. The base is inherited virtually, so a class that combines several such parts
 * holds a single OrvSessionApi.
 */
#pragma once

#include "api/orv_session_api.h"

namespace orv {

// A forward declaration is enough, because the header only names a reference to the frame.
class DemoFrame;

// Sign-in, two-factor, the device PIN, unlock and lock, devices, sessions, capabilities and the
// application configuration of the demo server.
class DemoSessionApi : public virtual OrvSessionApi
{
public:
    QCoro::Task<LoginResult> login(QString login, QString password, QString deviceName) override;
    QCoro::Task<LoginResult> verifyTwoFactor(QString challenge, QString code) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<std::vector<SessionInfo>> sessions() override;
    QCoro::Task<void> revokeSession(QString sessionId) override;
    QCoro::Task<qint64> revokeOtherSessions() override;
    QCoro::Task<Device> registerDevice(QString appVersion, QString deviceUid, QString deviceName,
                                       QString platform) override;
    QCoro::Task<std::vector<Device>> devices() override;
    QCoro::Task<Device> revokeDevice(qint64 deviceId, QString reason) override;
    QCoro::Task<Capabilities> capabilities(std::optional<QString> deviceUid) override;
    QCoro::Task<void> setPin(QString currentPassword, QString deviceUid, QString pin,
                             QString pinRepeated) override;
    QCoro::Task<UnlockResult> unlock(QString deviceUid, QString pin,
                                     std::optional<QString> faceTicket) override;
    QCoro::Task<std::optional<QDateTime>> extendUnlock() override;
    QCoro::Task<void> lock() override;
    QCoro::Task<CommandStatus> commandStatus(QString idempotencyKey) override;
    QCoro::Task<std::optional<AppUpdateInfo>> appConfig(bool linuxEntry) override;

protected:
    // Must return the same frame on each call, since one call relies on what an earlier one left
    // there.
    virtual DemoFrame &demo() = 0;
};

} // namespace orv
