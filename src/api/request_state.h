#pragma once

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace orv {

struct FaceRequirement;
struct FaceTicket;
struct FacePrompt;

// The state every request of the API object depends on: the bearer token, the unlock ticket, the
// chosen firm and the face ticket with the callback that obtains one. It belongs to the contract,
// not to one implementation: the session sets it in the same way on the live client and on the demo
// server, and both read it anew for every request.
class ApiRequestState
{
public:
    // Runs a face check: a ticket, or none when the user cancelled.
    using FaceRequiredHandler = std::function<QCoro::Task<std::optional<FaceTicket>>(FaceRequirement)>;

    ApiRequestState();
    virtual ~ApiRequestState();
    ApiRequestState(const ApiRequestState &) = delete;
    ApiRequestState &operator=(const ApiRequestState &) = delete;

    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    const std::optional<QString> &unlockTicket() const { return m_unlockTicket; }
    void setUnlockTicket(std::optional<QString> ticket) { m_unlockTicket = std::move(ticket); }
    std::optional<qint64> firmId() const { return m_firmId; }
    void setFirmId(std::optional<qint64> firmId) { m_firmId = firmId; }

    // Asked when an operation needs a face check; one check serves every request waiting meanwhile.
    void setOnFaceRequired(FaceRequiredHandler handler);
    bool hasFaceHandler() const { return bool(m_onFaceRequired); }
    // The kept ticket while it is usable at `now` (the process clock by default): not expired and
    // kept under the current bearer token.
    std::optional<FaceTicket> faceTicket() const;
    std::optional<FaceTicket> faceTicketAt(const QDateTime &now) const;
    void clearFaceTicket();
    // Runs the face check through the handler, or joins the one that is open; none when there is no
    // handler, the user cancelled, the check failed or gave an empty ticket. A ticket it gives is kept.
    QCoro::Task<std::optional<FaceTicket>> askFace(FaceRequirement requirement);

protected:
    FaceTicket keepFaceTicket(FaceTicket ticket);
    // A face handler was set or a ticket kept: requests may need the face machinery.
    bool faceHooked() const { return m_faceHooked; }

private:
    QCoro::Task<void> runFacePrompt(std::shared_ptr<FacePrompt> prompt, FaceRequirement requirement,
                                    FaceRequiredHandler handler, std::weak_ptr<int> alive);

    std::optional<QString> m_token;
    std::optional<QString> m_unlockTicket;
    std::optional<qint64> m_firmId;

    FaceRequiredHandler m_onFaceRequired;
    // The kept face ticket (its text and expiry) and the bearer token it was kept under.
    std::optional<QString> m_faceTicket;
    QDateTime m_faceTicketExpiry;
    std::optional<QString> m_faceTicketToken;
    std::shared_ptr<FacePrompt> m_facePrompt;
    bool m_faceHooked = false;
    // Expires with this object: a face check that ends after it only hands its result to its waiters.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace orv
