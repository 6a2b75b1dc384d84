#pragma once

#include "api/orv_session_api.h"

namespace orv {

class HttpFrame;

// The session operations over the request frame. commandStatus is left to the frame itself, which
// needs it for its probe and so is its final overrider once the client is composed.
class HttpSessionApi : public virtual OrvSessionApi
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

    QCoro::Task<std::optional<AppUpdateInfo>> appConfig(bool linuxEntry) override;

protected:
    virtual HttpFrame &http() = 0;
};

} // namespace orv
