#pragma once

#include "platform/clock.h"

namespace orv::test {

// A settable clock that installs itself as the process clock while it lives.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime now) : m_now(std::move(now)) { Clock::setCurrent(this); }
    ~FakeClock() override { Clock::setCurrent(nullptr); }
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace orv::test
