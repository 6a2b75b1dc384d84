// Constructing the demo server, which seeds a year of books: the client's start-up in demo mode
// waits on it. The clock stands on 31 December, so the whole year is generated.

#include "demo_raw_key.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "platform/clock.h"

#include <benchmark/benchmark.h>

namespace {

class FixedClock final : public orv::Clock
{
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::move(now))
    {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

void BM_DemoServerWithAYearOfBooks(benchmark::State &state)
{
    const FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(17, 0)));
    orv::DemoOptions options;
    options.clock = &clock;
    options.latency = std::chrono::milliseconds(0);
    std::size_t records = 0;
    for (auto _ : state) {
        orv::FakeOrvApi api(options);
        records = api.frame().ledger.records(orv::test::raw()).size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = double(records);
}
BENCHMARK(BM_DemoServerWithAYearOfBooks)->Unit(benchmark::kMillisecond);

} // namespace
