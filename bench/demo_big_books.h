#pragma once

// Big books for the demo server's benchmarks: a journal and a bank line list grown far beyond the
// seeded year, so that what a list page or a post costs can be told apart from what the books hold.

#include "demo_raw_key.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_frame.h"
#include "api/demo/fake_orv_api.h"
#include "platform/clock.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace orv::bench {

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::move(now))
    {}
    QDateTime now() const override { return m_now; }

private:
    QDateTime m_now;
};

// The application object the demo's awaited calls need; made once per benchmark program.
inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// QCoro 0.8's waitFor never returns when the task throws: the failure is carried out through this.
template<class T> QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settle(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        T value = co_await std::move(task);
        co_return std::make_pair(std::optional<T>(std::move(value)), std::exception_ptr());
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::make_pair(std::optional<T>(), failure);
}

// Runs a demo call to its end (with no latency it ends before it returns) and gives its value, or
// throws what it threw.
template<class T> T run(QCoro::Task<T> task)
{
    auto [value, failure] = QCoro::waitFor(settle(std::move(task)));
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

// A demo server on 18 March 2026 that answers at once.
struct BigBooks
{
    FixedClock clock{QDateTime(QDate(2026, 3, 18), QTime(10, 30))};
    std::unique_ptr<FakeOrvApi> api;

    DemoFrame &frame() { return api->frame(); }
};

// Grows the journal to `records` records (receipts and payments on both bank accounts, spread over
// the year before the clock's day, several on one day) and the bank lines to `lines` lines.
inline std::unique_ptr<BigBooks> seedBigBooks(std::size_t records, std::size_t lines)
{
    ensureApp();
    auto books = std::make_unique<BigBooks>();
    DemoOptions options;
    options.clock = &books->clock;
    options.latency = std::chrono::milliseconds(0);
    books->api = std::make_unique<FakeOrvApi>(options);
    DemoFrame &d = books->frame();
    FakeData &ledger = d.ledger;
    const QDate today = books->clock.now().date();
    const AccountRef accounts[] = {FakeData::bank3(), FakeData::bank4()};
    for (std::size_t i = ledger.records(orv::test::raw()).size(); i < records; ++i) {
        const QDate day = today.addDays(-qint64(i % 360));
        const bool in = i % 3 != 0;
        ledger.addRecord(orv::test::raw(), accounts[i % 2], Money::som(qint64(1000 + (i * 7919) % 900000)),
                         QStringLiteral("Toʻlov ") + QString::number(i), day,
                         in ? OperationType::OtherIn : OperationType::OtherOut);
    }
    demoCloseSeed(d);
    std::vector<DemoBankLine> &all = d.closing.lines;
    all.reserve(lines);
    for (std::size_t i = all.size(); i < lines; ++i) {
        DemoBankLine line;
        line.id = ++d.closing.lineSeq;
        line.accountId = i % 2 ? 3 : 4;
        line.date = today.addDays(-qint64(i % 360));
        line.direction = i % 3 ? Direction::Inflow : Direction::Outflow;
        line.amount = Money::som(qint64(5000 + (i * 104729) % 700000));
        line.importId = 1;
        line.rowNo = int(i);
        line.docNumber = QString::number(100000 + i);
        line.counterparty = QStringLiteral("Kontragent ") + QString::number(i % 997);
        line.inn = QString::number(300000000 + i % 997);
        line.purpose = QStringLiteral("Shartnoma boʻyicha toʻlov ") + QString::number(i);
        line.dedupeKey = QStringLiteral("bench:") + QString::number(line.id);
        all.push_back(std::move(line));
    }
    return books;
}

} // namespace orv::bench
