#include "api/request_state.h"

#include "api/latch.h"
#include "api/models/face.h"
#include "platform/clock.h"
#include "platform/spawn.h"

#include <QCoro/QCoroSignal>

namespace orv {

// The face check that is open now, shared by every request that waits for it.
struct FacePrompt
{
    Latch latch;
    std::optional<FaceTicket> ticket;
};

ApiRequestState::ApiRequestState() = default;
ApiRequestState::~ApiRequestState() = default;

void ApiRequestState::setOnFaceRequired(FaceRequiredHandler handler)
{
    m_onFaceRequired = std::move(handler);
    m_faceHooked = true;
}

std::optional<FaceTicket> ApiRequestState::faceTicket() const
{
    return faceTicketAt(Clock::current().now());
}

std::optional<FaceTicket> ApiRequestState::faceTicketAt(const QDateTime &now) const
{
    if (!m_faceTicket || m_faceTicketToken != m_token)
        return std::nullopt;
    FaceTicket ticket{*m_faceTicket, m_faceTicketExpiry};
    if (!ticket.isValid(now))
        return std::nullopt;
    return ticket;
}

void ApiRequestState::clearFaceTicket()
{
    m_faceTicket.reset();
    m_faceTicketExpiry = QDateTime();
    m_faceTicketToken.reset();
}

FaceTicket ApiRequestState::keepFaceTicket(FaceTicket ticket)
{
    m_faceTicket = ticket.ticket;
    m_faceTicketExpiry = ticket.expiresAt;
    m_faceTicketToken = m_token;
    m_faceHooked = true;
    return ticket;
}

QCoro::Task<std::optional<FaceTicket>> ApiRequestState::askFace(FaceRequirement requirement)
{
    if (!m_onFaceRequired)
        co_return std::nullopt;
    std::shared_ptr<FacePrompt> prompt = m_facePrompt;
    if (!prompt) {
        prompt = std::make_shared<FacePrompt>();
        m_facePrompt = prompt;
        // The check runs on its own; this request waits on it like every later one.
        spawn(runFacePrompt(prompt, std::move(requirement), m_onFaceRequired, m_alive), "face check");
    }
    if (!prompt->latch.isReleased())
        co_await qCoro(&prompt->latch, &Latch::released);
    // A copy: QCoro's co_return of a non-const lvalue moves from it, and every waiter reads this one.
    const std::optional<FaceTicket> ticket = prompt->ticket;
    co_return ticket;
}

QCoro::Task<void> ApiRequestState::runFacePrompt(std::shared_ptr<FacePrompt> prompt,
                                                 FaceRequirement requirement, FaceRequiredHandler handler,
                                                 std::weak_ptr<int> alive)
{
    std::optional<FaceTicket> result;
    try {
        result = co_await handler(std::move(requirement));
    } catch (...) {
        // A failed check counts as a cancelled one.
        result.reset();
    }
    if (result && result->ticket.isEmpty())
        result.reset();
    if (!alive.expired()) {
        if (result)
            keepFaceTicket(*result);
        // Cleared only now, so a second check can never open while this one runs.
        if (m_facePrompt == prompt)
            m_facePrompt.reset();
    }
    prompt->ticket = result;
    prompt->latch.release();
}

} // namespace orv
