// The paged list page with a page of 100 money entries, offscreen, with the application's theme: the
// cost of switching to a new page (rows dropped, the new answer applied, the table, totals, toolbar and
// footer laid out) and painted into an image, and whether switching pages again and again grows memory.
// Run pinned to one core: taskset -c 0 build/release/bench/list_page_bench
#include "api/labels.h"
#include "api/models/money_record.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "theme/orv_theme.h"
#include "widgets/kit_env.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace orv;

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "list_page_bench";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *a = new QApplication(argc, argv);
        OrvTheme::light().apply(*a);
        return a;
    }();
    return *instance;
}

const char *const kNames[] = {"Baraka Savdo MCHJ", "Toshkent Oziq-Ovqat", "Dilnoza Karimova",
                              "Mega Qurilish",     "Samarqand Textile",   "Aziz Rahimov"};
const OperationType kOps[] = {OperationType::CustomerIn, OperationType::SupplierOut, OperationType::ExpenseOut,
                              OperationType::SalaryOut,  OperationType::TransferIn,  OperationType::OtherIn};

Paged<MoneyRecord> moneyPage(int page, int rows)
{
    Paged<MoneyRecord> p;
    for (int k = 0; k < rows; ++k) {
        const int i = (page - 1) * rows + k;
        MoneyRecord r;
        r.id = 100000 + i;
        r.number = QStringLiteral("K-%1").arg(100000 + i);
        r.operationType = kOps[i % 6];
        r.direction = i % 3 ? Direction::Outflow : Direction::Inflow;
        r.amount = Money::fromMinor(BigInt(1'000'000LL + (i * 7919LL) % 2'500'000'000LL));
        r.method = PayMethod(i % 4);
        r.account = {i % 3 ? AccountType::Cashbox : AccountType::Bank, 1 + i % 4, QStringLiteral("Asosiy kassa")};
        r.date = QDateTime(QDate(2025, 3, 1 + i % 28), QTime(9 + i % 9, (i * 7) % 60));
        r.counterparty = CounterpartyRef{CounterpartyType::Customer, 500 + i % 97, QString::fromUtf8(kNames[i % 6]),
                                         QStringLiteral("+998 90 123 %1").arg(1000 + i % 9000)};
        p.rows.push_back(std::move(r));
    }
    p.page = page;
    p.perPage = rows;
    p.total = 18250;
    p.pageTotals.insert(QStringLiteral("in"), Money::som(1'250'000));
    p.pageTotals.insert(QStringLiteral("out"), Money::som(730'000));
    p.totals.insert(QStringLiteral("in"), Money::som(91'250'000));
    p.totals.insert(QStringLiteral("out"), Money::som(53'000'000));
    return p;
}

QCoro::Task<Paged<MoneyRecord>> answer(int page)
{
    co_return moneyPage(page, 100);
}

std::vector<Col<MoneyRecord>> columns(const std::shared_ptr<const Paged<MoneyRecord>> &page)
{
    const auto flow = [](bool in) {
        return [in](const MoneyRecord &r) -> QWidget * {
            return (r.direction == Direction::Inflow) == in ? cellMoney(r.amount) : cellText(QString());
        };
    };
    return {
        {.title = tr("money.col.date"),
         .cell = [](const MoneyRecord &r) { return new TwoLine(Fmt::date(r.date), Fmt::time(r.date)); },
         .width = 116},
        {.title = tr("money.col.doc"),
         .cell =
             [](const MoneyRecord &r) {
                 return new TwoLine(r.counterparty ? r.counterparty->name : QStringLiteral("\u2014"),
                                    r.number + QStringLiteral(" \u00B7 ") + opLabel(r));
             },
         .flex = 3},
        {.title = tr("money.col.account"),
         .cell = [](const MoneyRecord &r) { return new TwoLine(r.account.name, label(r.method)); },
         .flex = 2},
        {.title = tr("money.col.status"),
         .cell = [](const MoneyRecord &r) -> QWidget * { return moneyStatusPill(r.status, r.direction); },
         .width = 150},
        {.title = tr("money.col.in"), .cell = flow(true), .width = 164, .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }},
        {.title = tr("money.col.out"), .cell = flow(false), .width = 164, .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }},
    };
}

// Deletes what the switch retired and runs the layout; painting is left to the measured render.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

std::unique_ptr<DataListPage<MoneyRecord>> makePage(int width, int height)
{
    ListQuery initial;
    initial.perPage = 100;
    // The kit's defaults: no session, no export place; what a list page draws is all that is measured.
    const KitEnv env;
    auto page = std::make_unique<DataListPage<MoneyRecord>>(
        env, [](ListQuery q) { return answer(q.page); }, columns,
        DataListArgs<MoneyRecord>{.title = tr("nav.money"), .exportReport = QStringLiteral("money"),
                                  .initial = initial, .period = PeriodPreset::Month, .showTotals = true});
    page->resize(width, height);
    page->show();
    // The first frame starts the first load.
    QCoreApplication::processEvents();
    settle();
    return page;
}

void switchPage(DataListPage<MoneyRecord> &page, int number)
{
    ListQuery q = page.query();
    q.page = number;
    page.setQuery(q);
    settle();
}

// The rest of an event loop turn (repaints, animations), outside the measured time.
void idle(benchmark::State &state)
{
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

long rssKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// A new page of 100 entries applied, laid out and painted in a window of 1440 × 900.
void BM_SwitchAndPaint100Rows(benchmark::State &state)
{
    app();
    const int height = int(state.range(0));
    auto page = makePage(1440, height);
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    int number = 1;
    for (auto _ : state) {
        switchPage(*page, number = number % 50 + 1);
        {
            QPainter painter(&image);
            page->render(&painter);
        }
        benchmark::DoNotOptimize(image.bits());
        idle(state);
    }
    state.counters["rows_built"] = page->table()->builtRowCount();
}
BENCHMARK(BM_SwitchAndPaint100Rows)->Arg(900)->Arg(4400)->Unit(benchmark::kMillisecond);

// The two halves apart: applying a new page (no painting), and painting the page as it stands.
void BM_Switch100Rows(benchmark::State &state)
{
    app();
    auto page = makePage(1440, 900);
    int number = 1;
    for (auto _ : state) {
        switchPage(*page, number = number % 50 + 1);
        idle(state);
    }
}
BENCHMARK(BM_Switch100Rows)->Unit(benchmark::kMillisecond);

void BM_Paint100Rows(benchmark::State &state)
{
    app();
    auto page = makePage(1440, 900);
    QImage image(page->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        page->render(&painter);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_Paint100Rows)->Unit(benchmark::kMillisecond);

// Memory after many page switches: the growth from the 100th to the 1100th switch.
void BM_PageSwitchMemory(benchmark::State &state)
{
    app();
    auto page = makePage(1440, 900);
    for (int i = 0; i < 100; ++i) {
        switchPage(*page, i % 50 + 1);
        QCoreApplication::processEvents();
    }
    const long before = rssKb();
    long after = before;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            switchPage(*page, i % 50 + 1);
            QCoreApplication::processEvents();
        }
        after = rssKb();
    }
    state.counters["rss_before_kb"] = double(before);
    state.counters["rss_growth_kb"] = double(after - before);
}
BENCHMARK(BM_PageSwitchMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
