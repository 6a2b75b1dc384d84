// Costs of the calls every screen makes many times per rebuild: reading and printing amounts and
// looking texts up. Run pinned to one core: taskset -c 0 build/release/bench/money_bench
#include "l10n/tr.h"
#include "l10n/text_table.h"
#include "money/format.h"
#include "money/money.h"
#include "money/money_input.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

using namespace orv;

namespace {

// The first lookup of a fresh process builds the key index; time it before anything else runs.
const double kFirstLookupMicros = [] {
    const auto start = std::chrono::steady_clock::now();
    const QString text = tr("nav.dashboard");
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(text);
    return std::chrono::duration<double, std::micro>(end - start).count();
}();

struct ReportFirstLookup
{
    ReportFirstLookup()
    {
        std::fprintf(stderr, "first lookup in this process (builds the index of %zu keys): %.1f us\n",
                     texts::kRowCount, kFirstLookupMicros);
    }
} reportFirstLookup;

const QString kGrouped = QString::fromUtf8("1\u00a0234\u00a0567,89\u00a0soʻm");

void tryParseGrouped(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Money::tryParse(kGrouped));
}
BENCHMARK(tryParseGrouped);

void tryParseWire(benchmark::State &state)
{
    const QString wire = QStringLiteral("1234567.89");
    for (auto _ : state)
        benchmark::DoNotOptimize(Money::tryParse(wire));
}
BENCHMARK(tryParseWire);

void toDecimalString(benchmark::State &state)
{
    const Money m = Money::fromMinor(123456789);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.toDecimalString());
}
BENCHMARK(toDecimalString);

void fmtAmount(benchmark::State &state)
{
    const Money m = Money::fromMinor(123456789);
    for (auto _ : state)
        benchmark::DoNotOptimize(Fmt::amount(m));
}
BENCHMARK(fmtAmount);

void fmtSom(benchmark::State &state)
{
    const Money m = Money::fromMinor(-123456789);
    for (auto _ : state)
        benchmark::DoNotOptimize(Fmt::som(m, true));
}
BENCHMARK(fmtSom);

void fmtCompact(benchmark::State &state)
{
    const Money m = Money::fromMinor(123456789);
    for (auto _ : state)
        benchmark::DoNotOptimize(Fmt::compact(m));
}
BENCHMARK(fmtCompact);

void inputNormalize(benchmark::State &state)
{
    const QString typed = QString::fromUtf8("1\u00a0234\u00a05678,9");
    for (auto _ : state)
        benchmark::DoNotOptimize(MoneyInputFormatter::normalize(typed));
}
BENCHMARK(inputNormalize);

void trNoParams(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("nav.dashboard"));
}
BENCHMARK(trNoParams);

void trMissingKey(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("no.such.key"));
}
BENCHMARK(trMissingKey);

void trOneParam(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tr("check.n", {{QStringLiteral("n"), 5}}));
}
BENCHMARK(trOneParam);

// The index build of the shipped tables, repeated (the lookup builds the same map once).
void indexBuildShipped(benchmark::State &state)
{
    for (auto _ : state) {
        std::unordered_map<std::string_view, std::size_t> m;
        m.reserve(texts::kRowCount * 2);
        for (std::size_t i = 0; i < texts::kRowCount; ++i)
            m.emplace(texts::kRows[i].key, i);
        benchmark::DoNotOptimize(m);
    }
    state.counters["keys"] = double(texts::kRowCount);
}
BENCHMARK(indexBuildShipped);

// The same build over as many keys as the full catalogue holds, with keys of the usual shape.
void indexBuildFullCatalogue(benchmark::State &state)
{
    constexpr std::size_t kKeys = 3369;
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (std::size_t i = 0; i < kKeys; ++i)
        keys.push_back("family" + std::to_string(i % 40) + ".someKeyName" + std::to_string(i));
    for (auto _ : state) {
        std::unordered_map<std::string_view, std::size_t> m;
        m.reserve(kKeys * 2);
        for (std::size_t i = 0; i < kKeys; ++i)
            m.emplace(keys[i], i);
        benchmark::DoNotOptimize(m);
    }
    state.counters["keys"] = double(kKeys);
}
BENCHMARK(indexBuildFullCatalogue);

} // namespace
