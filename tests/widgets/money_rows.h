/*
 * Makes repeatable money journal data and the columns that display it. Every field of a row is
 * computed from its index, so the same arguments give the same rows on each run. A page wraps such
 * rows, sums its own page totals from them and carries fixed grand totals; the columns read the
 * rows for their cells and the shared page for the footers of the two amount columns. The keys
 * "in" and "out" tie the totals to those footers and must match in both places.
 */
#pragma once

// Money journal rows and columns as a list screen would show them, for the snapshots and the layout
// tests of the list page.
#include "api/labels.h"
#include "api/models/money_record.h"
#include "api/paged.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "widgets/list/cells.h"
#include "widgets/list/data_list_page.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>

namespace orv::test {

// The offset continues the sequence: offset 50 starts at id 100050. It must not be negative, since
// the index modulo 6 picks from the arrays below.
inline std::vector<MoneyRecord> sampleEntries(int count, int offset = 0)
{
    static const char *const names[] = {"Baraka Savdo MCHJ", "Toshkent Oziq-Ovqat", "Dilnoza Karimova",
                                        "Mega Qurilish",     "Samarqand Textile",   "Aziz Rahimov"};
    static const OperationType ops[] = {OperationType::CustomerIn, OperationType::SupplierOut,
                                        OperationType::ExpenseOut, OperationType::SalaryOut,
                                        OperationType::TransferIn, OperationType::OtherIn};
    std::vector<MoneyRecord> out;
    for (int k = 0; k < count; ++k) {
        const int i = k + offset;
        MoneyRecord r;
        r.id = 100000 + i;
        r.number = QStringLiteral("K-%1").arg(100000 + i);
        r.operationType = ops[i % 6];
        // Remainders 0, 4 and 5 are the incoming operations in the array above, so changing its
        // order means changing this test too.
        r.direction = (i % 6 == 0 || i % 6 == 4 || i % 6 == 5) ? Direction::Inflow : Direction::Outflow;
        // The amount is in minor units: index 1 gives 1'007'919, which is 10 079,19. The LL suffix
        // keeps the product in 64 bits.
        r.amount = Money::fromMinor(BigInt(1'000'000LL + (i * 7919LL) % 2'500'000'000LL));
        r.method = PayMethod(i % 4);
        r.account = {i % 3 ? AccountType::Cashbox : AccountType::Bank, 1 + i % 4,
                     i % 3 ? QStringLiteral("Asosiy kassa") : QStringLiteral("Asaka bank")};
        // The remainders keep the day within 1 to 28 and the time valid: index 10 gives 11 March,
        // 10:10.
        r.date = QDateTime(QDate(2025, 3, 1 + i % 28), QTime(9 + i % 9, (i * 7) % 60));
        r.counterparty = CounterpartyRef{CounterpartyType::Customer, 500 + i % 97, QString::fromUtf8(names[i % 6]),
                                         QStringLiteral("+998 90 123 %1").arg(1000 + i % 9000)};
        // Indexes 5, 22, 39 and so on are reversed, so even a short page has one.
        r.status = i % 17 == 5 ? MoneyStatus::Reversed : MoneyStatus::Posted;
        out.push_back(std::move(r));
    }
    return out;
}

// Pages count from 1: page 3 with 50 per page starts at index 100. The row count is separate from
// the page size, so a short last page can be built.
inline Paged<MoneyRecord> samplePage(int page, int perPage, qint64 total, int rows)
{
    Paged<MoneyRecord> p(sampleEntries(rows, (page - 1) * perPage), page, perPage, total);
    Money in;
    Money out;
    for (const MoneyRecord &r : p.rows) {
        if (r.direction == Direction::Inflow)
            in = in + r.amount;
        else
            out = out + r.amount;
    }
    p.pageTotals.insert(QStringLiteral("in"), in);
    p.pageTotals.insert(QStringLiteral("out"), out);
    // The grand totals are constants, independent of the rows and of the total count.
    p.totals.insert(QStringLiteral("in"), Money::som(9'125'480'000));
    p.totals.insert(QStringLiteral("out"), Money::som(5'300'000'050));
    return p;
}

// The footer callbacks capture the shared pointer by value, so the page lives as long as the
// columns do.
inline std::vector<Col<MoneyRecord>> moneyColumns(const std::shared_ptr<const Paged<MoneyRecord>> &page)
{
    // Builds the cell for one side of the journal. A row whose direction belongs to the other side
    // gets an empty text, so each amount appears in just one of the two columns.
    const auto flow = [](bool in) {
        return [in](const MoneyRecord &r) -> QWidget * {
            if ((r.direction == Direction::Inflow) != in)
                return cellText(QString());
            return cellMoney(r.amount, {.colorize = false});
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
        {.title = tr("money.col.in"),
         .cell = flow(true),
         .width = 164,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }},
        {.title = tr("money.col.out"),
         .cell = flow(false),
         .width = 164,
         .align = kAlignNumeric,
         .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }},
    };
}

} // namespace orv::test
