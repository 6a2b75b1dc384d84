// Hostile statements uploaded to the demo server: 20 MB of short rows, 20 MB of "1" lines, the
// largest statement it takes (100,000 rows), and an amount of a million digits. Each must be refused
// or read in bounded time; "peak_mb" is the process's peak resident memory so far, so run one case
// per process (--benchmark_filter) to read it, or measure the process with /usr/bin/time -v.

#include "api/api_error.h"
#include "api/models/bank_import.h"
#include "demo_big_books.h"
#include "write_keys.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace orv;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Short valid rows, different from each other, up to `bytes`.
QByteArray shortRows(qsizetype bytes)
{
    QByteArray out("Sana;Summa;Maqsad\n");
    for (qint64 i = 0; out.size() < bytes - 40; ++i)
        out += "1" + QByteArray::number(i % 9 + 1) + ".03.2026;" + QByteArray::number(100 + i) + ",00;t" +
               QByteArray::number(i) + '\n';
    return out;
}

QByteArray oneLines(qsizetype bytes)
{
    QByteArray out("Sana;Summa\n");
    out += QByteArray("1\n").repeated((bytes - out.size()) / 2);
    return out;
}

QByteArray hugeAmount(qsizetype digits)
{
    return QByteArray("Sana;Summa;Maqsad\n17.03.2026;") + QByteArray(digits, '7') + ";x\n";
}

// Uploads the file; the answer's row count, or -1 for a refusal.
qint64 upload(bench::BigBooks &b, const QByteArray &file)
{
    try {
        const BankImport imp = bench::run(b.api->createBankImport(
            3, file, QStringLiteral("vipiska.csv"), QStringLiteral("auto"), testWriteKey(QUuid::createUuid().toString())));
        return imp.rows.total;
    } catch (const ApiError &) {
        return -1;
    }
}

void runUpload(benchmark::State &state, const QByteArray &file)
{
    const std::unique_ptr<bench::BigBooks> b = bench::seedBigBooks(0, 0);
    qint64 rows = 0;
    for (auto _ : state) {
        rows = upload(*b, file);
        // The same file again would be a duplicate: each upload is cancelled out by a fresh server.
        state.PauseTiming();
        b->frame().closing.imports.clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["file_mb"] = double(file.size()) / 1048576.0;
    state.counters["peak_mb"] = peakMegabytes();
}

void BM_ShortRows20MB(benchmark::State &state)
{
    runUpload(state, shortRows(20 * 1024 * 1024 - 1024));
}
BENCHMARK(BM_ShortRows20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneLines20MB(benchmark::State &state)
{
    runUpload(state, oneLines(20 * 1024 * 1024 - 1024));
}
BENCHMARK(BM_OneLines20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The longest statement taken: 100,000 short rows.
void BM_LargestTakenStatement(benchmark::State &state)
{
    QByteArray file = shortRows(4 * 1024 * 1024);
    const QList<QByteArray> lines = file.split('\n');
    file = lines.mid(0, 100001).join('\n') + '\n';
    runUpload(state, file);
}
BENCHMARK(BM_LargestTakenStatement)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MillionDigitAmount(benchmark::State &state)
{
    runUpload(state, hugeAmount(1000000));
}
BENCHMARK(BM_MillionDigitAmount)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
