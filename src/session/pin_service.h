#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace orv {

class OrvApi;
struct UnlockResult;

// The client side of the server-checked device PIN: the client neither stores nor verifies the PIN;
// the server answers an unlock with a ticket that later requests carry. One object per learnt PIN
// state; the session replaces it, so it is always held by a shared pointer and keeps itself alive
// while an unlock runs.
class ServerPinService : public std::enable_shared_from_this<ServerPinService>
{
public:
    static std::shared_ptr<ServerPinService> create(OrvApi &api, QString deviceUid, bool hasPin);

    const QString &deviceUid() const { return m_deviceUid; }
    // Whether the device has a PIN on the server, as last learnt.
    bool hasPin() const { return m_hasPin; }
    // An unlock is running.
    bool busy() const { return m_busy; }

    // One at a time: a second call while one runs gets the outcome Busy at once and sends nothing (it
    // is neither a wrong PIN nor an attempt). On Ok the ticket goes to the API object; NeedsPin clears
    // the PIN flag; a network failure gives Offline and a 401 SessionExpired; other failures propagate.
    QCoro::Task<UnlockResult> unlock(QString pin, std::optional<QString> faceTicket = std::nullopt);
    // Sets the device PIN on the server; failures propagate.
    QCoro::Task<void> setPin(QString pin, QString confirmation, QString currentPassword);
    // Drops the unlock ticket, then tells the server the window locked; its failures are ignored.
    QCoro::Task<void> locked();

private:
    ServerPinService(OrvApi &api, QString deviceUid, bool hasPin);

    OrvApi &m_api;
    QString m_deviceUid;
    bool m_hasPin;
    bool m_busy = false;
};

// The PINs the client refuses before sending: anything but exactly six ASCII digits (other scripts'
// digits never count), one digit six times, or six digits running up or down by one (wrapping 9→0
// and 0→9).
bool isWeakPin(const QString &pin);

} // namespace orv
