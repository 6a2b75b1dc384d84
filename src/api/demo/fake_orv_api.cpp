#include "api/demo/fake_orv_api.h"

#include "api/demo/demo_frame.h"

namespace orv {

FakeOrvApi::FakeOrvApi()
    : FakeOrvApi(DemoOptions())
{}

FakeOrvApi::FakeOrvApi(DemoOptions options)
    : m_frame(std::make_unique<DemoFrame>(*this, std::move(options)))
{}

FakeOrvApi::~FakeOrvApi() = default;

} // namespace orv
