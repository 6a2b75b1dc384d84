// The demo server over big books (100,000 journal records and 100,000 bank lines): one post, one
// 100-row page of the journal or the bank lines, and the dashboard. What these cost must not grow
// with the books beyond what the page itself needs.

#include "demo_raw_key.h"
#include "api/list_query.h"
#include "api/models/bank_lines.h"
#include "api/models/dashboard.h"
#include "api/models/money_drafts.h"
#include "api/models/money_record.h"
#include "api/paged.h"
#include "demo_big_books.h"
#include "l10n/coded_text.h"
#include "l10n/l10n.h"
#include "write_keys.h"

#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

using namespace orv;

constexpr std::size_t kRecords = 100000;
constexpr std::size_t kLines = 100000;

bench::BigBooks &books()
{
    static const std::unique_ptr<bench::BigBooks> made = bench::seedBigBooks(kRecords, kLines);
    return *made;
}

// Arguments: the page (1 or the last), and the sort (0 newest first, 1 oldest first, 2 largest first).
void BM_JournalPage(benchmark::State &state)
{
    bench::BigBooks &b = books();
    ListQuery query(int(state.range(0)), 100);
    const char *const sorts[] = {nullptr, "date", "-amount"};
    if (const char *sort = sorts[state.range(1)])
        query.sort = QString::fromLatin1(sort);
    for (auto _ : state) {
        const Paged<MoneyRecord> page = bench::run(b.api->money(query));
        benchmark::DoNotOptimize(page.rows.data());
    }
}
BENCHMARK(BM_JournalPage)->ArgsProduct({{1, 1000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_JournalPageFiltered(benchmark::State &state)
{
    bench::BigBooks &b = books();
    ListQuery query(int(state.range(0)), 100);
    query.filters.insert(QStringLiteral("account"), QStringLiteral("bank:3"));
    query.filters.insert(QStringLiteral("direction"), QStringLiteral("in"));
    for (auto _ : state) {
        const Paged<MoneyRecord> page = bench::run(b.api->money(query));
        benchmark::DoNotOptimize(page.rows.data());
    }
}
BENCHMARK(BM_JournalPageFiltered)->Arg(1)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_BankLinesPage(benchmark::State &state)
{
    bench::BigBooks &b = books();
    const ListQuery query(int(state.range(0)), 100);
    for (auto _ : state) {
        const Paged<BankLine> page = bench::run(b.api->bankLines(query));
        benchmark::DoNotOptimize(page.rows.data());
    }
}
BENCHMARK(BM_BankLinesPage)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Dashboard(benchmark::State &state)
{
    bench::BigBooks &b = books();
    for (auto _ : state) {
        const Dashboard dash = bench::run(b.api->dashboard(std::nullopt));
        benchmark::DoNotOptimize(&dash);
    }
}
BENCHMARK(BM_Dashboard)->Unit(benchmark::kMillisecond);

// Last, so that the pages above are read over the seeded books; every post adds a record.
void BM_PostOneRecord(benchmark::State &state)
{
    bench::BigBooks &b = books();
    MoneyDraft draft;
    draft.operationType = OperationType::OtherIn;
    draft.account = FakeData::bank3();
    draft.method = PayMethod::Bank;
    draft.amount = Money::som(125000);
    draft.date = b.clock.now().date();
    // The demo keeps its seeded category names coded: find this one by its Uzbek words.
    for (const orv::Category &c : b.frame().ledger.categories)
        if (orv::readableTextIn(orv::AppLang::Uz, c.name) == QStringLiteral("Ijaradan tushum"))
            draft.expenseCategoryId = c.id;
    for (auto _ : state) {
        const MoneyRecord r = bench::run(b.api->createMoney(draft, testWriteKey(QUuid::createUuid().toString())));
        benchmark::DoNotOptimize(r.id);
    }
    state.counters["records"] = double(b.frame().ledger.records(orv::test::raw()).size());
}
BENCHMARK(BM_PostOneRecord)->Unit(benchmark::kMicrosecond);

} // namespace
