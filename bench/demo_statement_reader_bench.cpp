// The demo server's statement reader and contract-reference finder on the largest inputs it accepts:
// the tests check what these give; the time they take is measured here, in the release build.

#include "api/demo/demo_close_state.h"
#include "api/demo/demo_contracts.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

namespace {

class StatementClock final : public orv::Clock
{
public:
    explicit StatementClock(QDateTime now)
        : m_now(std::move(now))
    {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Files right at the 20 MB upload limit, shaped to be slow to read: short lines, separators only, one
// line without a separator, a date header over a million empty columns.
std::vector<QByteArray> filesAtTheLimit()
{
    const QByteArray big(20 * 1024 * 1024, 'x');
    QByteArray shortLines = big;
    for (qsizetype i = 79; i < shortLines.size(); i += 80)
        shortLines[i] = '\n';
    QByteArray wideRows = "Sana;Summa\n17.03.2026;5";
    wideRows += QByteArray(big.size() - wideRows.size(), ';');
    return {shortLines, QByteArray(big.size(), ';'), big, wideRows};
}

QByteArray tenThousandRows()
{
    QByteArray file = "#opening = 0\nSana;Hujjat;Kontragent;Kirim;Chiqim;Maqsad;Referens\n";
    for (int i = 0; i < 10000; ++i)
        file += QByteArray::number(1 + i % 28) + ".02.2026;" + QByteArray::number(i) + ";\"Firma " +
                QByteArray::number(i % 97) + ", MChJ\";" + QByteArray::number(1000 + i) + ",50;;toʻlov " +
                QByteArray::number(i) + ";R" + QByteArray::number(i) + '\n';
    return file;
}

void readStatement(benchmark::State &state, const QByteArray &file)
{
    const StatementClock clock(QDateTime(QDate(2026, 3, 18), QTime(10, 30)));
    orv::DemoOptions options;
    options.clock = &clock;
    options.latency = std::chrono::milliseconds(0);
    const orv::FakeOrvApi api(options);
    std::size_t rows = 0;
    for (auto _ : state) {
        orv::DemoImport imp;
        imp.accountId = 3;
        imp.fileName = QStringLiteral("statement.csv");
        imp.format = QStringLiteral("csv");
        imp.bytes = file;
        orv::demoParseImport(api.frame(), imp);
        rows = imp.rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void BM_StatementAtTheUploadLimit(benchmark::State &state)
{
    static const std::vector<QByteArray> files = filesAtTheLimit();
    readStatement(state, files.at(std::size_t(state.range(0))));
}
BENCHMARK(BM_StatementAtTheUploadLimit)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_StatementOfTenThousandRows(benchmark::State &state)
{
    static const QByteArray file = tenThousandRows();
    readStatement(state, file);
}
BENCHMARK(BM_StatementOfTenThousandRows)->Unit(benchmark::kMillisecond);

// Texts built to make backtracking patterns run away.
void BM_ContractReferenceInLongPurposes(benchmark::State &state)
{
    const QString texts[] = {
        QStringLiteral("shartnoma").repeated(100000),
        QStringLiteral("SH") + QString(200000, QChar(0x00A0)) + QStringLiteral("x"),
        QStringLiteral("1 - ").repeated(50000) + QStringLiteral("sonli"),
        QStringLiteral("договор").repeated(50000) + QStringLiteral(" № x"),
        QStringLiteral("SH-2026-") + QString(300000, u'0'),
    };
    for (auto _ : state) {
        for (const QString &text : texts) {
            benchmark::DoNotOptimize(orv::demoContractRef(text));
            benchmark::DoNotOptimize(orv::demoLooseContractRef(text));
        }
    }
}
BENCHMARK(BM_ContractReferenceInLongPurposes)->Unit(benchmark::kMillisecond);

} // namespace
