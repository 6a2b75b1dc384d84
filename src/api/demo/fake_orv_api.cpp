/*
 * Owns the demo's single DemoFrame and forwards the face-check calls to state kept there.
 */
#include "api/demo/fake_orv_api.h"

#include "api/demo/demo_frame.h"

namespace orv {

FakeOrvApi::FakeOrvApi()
    : FakeOrvApi(DemoOptions())
{}

FakeOrvApi::FakeOrvApi(DemoOptions options)
    : m_frame(std::make_unique<DemoFrame>(*this, std::move(options)))
{}

// Defaulted here because unique_ptr's deleter needs DemoFrame complete, and the header only
// forward-declares it.
FakeOrvApi::~FakeOrvApi() = default;

void FakeOrvApi::setOnFaceRequired(FaceRequiredHandler handler)
{
    m_frame->faceHandler = std::move(handler);
}

std::optional<FaceTicket> FakeOrvApi::heldFaceTicket() const
{
    return m_frame->usableFaceTicket();
}

void FakeOrvApi::clearFaceTicket()
{
    // Ticket and token are reset together so neither outlives the other.
    m_frame->faceTicket.reset();
    m_frame->faceTicketToken.reset();
}

} // namespace orv
