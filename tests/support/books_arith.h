#pragma once

// The books oracle's own arithmetic over the demo's raw records, shared by the oracle of the books and
// the day test of the whole program: the firm's day of an instant (UTC plus five hours, whatever the
// zone the process runs in), every account's balance from its opening and the journal, the day's and
// the month's money, and the cash in a cashbox (its balance with the counted differences that still
// wait for approval). It reads the journal, the openings and the shifts' counts, never a figure the
// server derived (balances, a shift's expected cash).

#include "api/demo/demo_ledger.h"
#include "demo_raw_key.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <vector>

namespace orv::test::books {

inline constexpr qint64 kFirmOffsetMs = 5 * 3600 * 1000;

// The firm's day of an instant.
inline QDate firmDayOf(const QDateTime &t)
{
    return QDateTime::fromMSecsSinceEpoch(t.toMSecsSinceEpoch() + kFirmOffsetMs, Qt::UTC).date();
}

// A firm's wall-clock moment as an instant, built from UTC.
inline QDateTime firmAt(const QDate &day, const QTime &time)
{
    return QDateTime(day, time, Qt::UTC).addMSecs(-kFirmOffsetMs);
}

// Every account's opening balance, as the books were seeded.
inline std::map<QString, Money> openings(const FakeData &books)
{
    std::map<QString, Money> out;
    for (const AccountRef &a : books.accountRefs(raw()))
        out[a.key()] = books.openingOf(raw(), a);
    return out;
}

// What the journal adds up to on the firm's day `today`.
struct JournalFigures
{
    std::map<QString, Money> account;  // every cashbox's and bank account's balance
    Money dayIn, dayOut;               // today's money, transfers left out
    Money monthIn, monthOut;           // this month's money up to today, transfers left out
    qint64 journal = 0;
};

inline Money signedAmount(const MoneyRecord &rec)
{
    // Every record counts with its sign: a reversal record carries the negative amount.
    return rec.direction == Direction::Inflow ? rec.amount : -rec.amount;
}

inline JournalFigures journalFigures(const FakeData &books, const std::map<QString, Money> &opening, const QDate &today)
{
    JournalFigures r;
    const QDate monthStart(today.year(), today.month(), 1);
    for (const auto &[key, amount] : opening)
        r.account[key] = amount;
    for (const MoneyRecord &rec : books.records(raw())) {
        ++r.journal;
        r.account[rec.account.key()] += signedAmount(rec);
        const QDate day = rec.date.date();
        const bool transfer =
            rec.operationType == OperationType::TransferIn || rec.operationType == OperationType::TransferOut;
        if (!transfer && day == today)
            (rec.direction == Direction::Inflow ? r.dayIn : r.dayOut) += rec.amount;
        if (!transfer && day >= monthStart && day <= today)
            (rec.direction == Direction::Inflow ? r.monthIn : r.monthOut) += rec.amount;
    }
    return r;
}

// A cashbox's balance in the books when one of its shifts closed: the entries posted before the closing
// (a shift closed at the desk knows its place in the journal; a seeded one closed after every entry of
// its day).
inline Money bookAtClose(const FakeData &books, const std::map<QString, Money> &opening, const FakeShift &shift)
{
    const AccountRef box{AccountType::Cashbox, shift.boxId, QString()};
    Money book = opening.count(box.key()) ? opening.at(box.key()) : Money();
    const std::vector<MoneyRecord> &records = books.records(raw());
    for (std::size_t position = 0; position < records.size(); ++position) {
        const MoneyRecord &rec = records[position];
        if (!(rec.account == box))
            continue;
        const bool before = shift.fromDesk && shift.endPosition ? position < *shift.endPosition
                                                                : rec.date.date() <= shift.closeTime->date();
        if (before)
            book += signedAmount(rec);
    }
    return book;
}

// The differences counted at a cashbox's closings that still wait for approval: the box holds them, the
// books not yet. Each closing counts the box against its books and the differences that waited then, so
// each difference is its count less both; in the order the shifts closed.
inline Money pendingDiffs(const FakeData &books, const std::map<QString, Money> &opening, qint64 cashboxId)
{
    std::vector<const FakeShift *> waiting;
    for (const FakeShift &s : books.shifts(raw()))
        if (s.boxId == cashboxId && s.closeTime && s.countedCash && s.diffStatus == QStringLiteral("pending"))
            waiting.push_back(&s);
    std::stable_sort(waiting.begin(), waiting.end(),
                     [](const FakeShift *a, const FakeShift *b) { return *a->closeTime < *b->closeTime; });
    Money sum;
    for (const FakeShift *s : waiting)
        sum += *s->countedCash - (bookAtClose(books, opening, *s) + sum);
    return sum;
}

// The cash in a cashbox: its balance in the books with the differences that still wait for approval.
inline Money cashInBox(const FakeData &books, const std::map<QString, Money> &opening, const QDate &today,
                       qint64 cashboxId)
{
    const JournalFigures j = journalFigures(books, opening, today);
    const QString key = AccountRef{AccountType::Cashbox, cashboxId, QString()}.key();
    return (j.account.count(key) ? j.account.at(key) : Money()) + pendingDiffs(books, opening, cashboxId);
}

} // namespace orv::test::books
