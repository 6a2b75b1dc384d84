/*
 * Turns cashbook rows into table cells and a loaded page into the strip of pills above the table.
 * Each row's amount lands in the inflow or the outflow column according to its direction, with the
 * balance after it alongside. Footers look their figures up by key through the page reference,
 * while the strip takes the opening balance from the page's metadata and the closing one from its
 * totals. The "closing" key therefore feeds both the strip and the balance footer.
 */
#include "screens/money/cashbook_columns.h"

#include "api/models/expense_analysis.h"
#include "api/models/money_record.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "theme/palette.h"
#include "widgets/list/cells.h"
#include "widgets/list/money_record_cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "api/json_rules.h"
#include "money/format.h"
#include "theme/metrics.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>

namespace orv {

// The footer callbacks capture `page` by value, so each keeps its own copy and does not depend on
// the caller's argument after this function returns.
std::vector<Col<CashbookRow>> cashbookColumns(const DataListPage<CashbookRow>::PageRef &page)
{
    std::vector<Col<CashbookRow>> cols;
    cols.push_back({.title = orv::tr("money.col.date"),
                    .cell = [](const CashbookRow &r) { return recordDateCell(r.record); },
                    .width = 100});
    cols.push_back({.title = orv::tr("money.col.doc"),
                    .cell = [](const CashbookRow &r) { return recordDocCell(r.record); },
                    .flex = 5});
    cols.push_back({.title = orv::tr("a.col.typeComment"),
                    .cell =
                        [](const CashbookRow &r) {
                            // A payment that came through Click carries the payment system's words, not a
                            // person's comment.
                            const bool click = r.record.source == u"click";
                            return new TwoLine(oneLine(opLabel(r.record)), click ? orv::tr("a.money.clickAuto")
                                                                                 : oneLine(readableText(r.record.comment)));
                        },
                    .flex = 4});
    cols.push_back({.title = orv::tr("money.col.in"),
                    .cell = [](const CashbookRow &r) -> QWidget * {
                        // A row of the other direction gets an empty widget rather than a zero
                        // amount, so the cell stays blank.
                        if (r.record.direction != Direction::Inflow)
                            return new QWidget;
                        return new MoneyText(r.record.amount, {.style = Tx::money().withColor(Pal::positiveText())});
                    },
                    .width = 150,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("in"), grand); }});
    cols.push_back({.title = orv::tr("money.col.out"),
                    .cell = [](const CashbookRow &r) -> QWidget * {
                        if (r.record.direction != Direction::Outflow)
                            return new QWidget;
                        return new MoneyText(r.record.amount);
                    },
                    .width = 150,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) { return totalCell(page, QStringLiteral("out"), grand); }});
    cols.push_back({.title = orv::tr("cash.balance"),
                    .cell = [](const CashbookRow &r) { return new MoneyText(r.balanceAfter, {.style = Tx::moneyStrong()}); },
                    .width = 160,
                    .align = kAlignNumeric,
                    .total = [page](bool grand) -> QWidget * {
                        // Running balances cannot be summed: opening at 100, an inflow of 50 and
                        // an outflow of 30 give rows of 150 and 120, and only the last is the
                        // closing balance. Hence the non-grand total has no widget here.
                        return grand ? totalCell(page, QStringLiteral("closing"), true) : nullptr;
                    }});
    return cols;
}

QWidget *cashbookHeader(const Paged<CashbookRow> *page, const QString &key, const QString &pending)
{
    // Without a page there is no strip, even when `pending` has text.
    if (!page)
        return nullptr;
    // The opening balance may be a JSON string or number; a number is turned back into its text,
    // so 1500 is parsed as "1500" by the same parser. Any other type, or text that fails to parse,
    // leaves it unset and its pill is omitted.
    const Json &openingValue = jr::at(page->meta, "opening");
    std::optional<Money> opening;
    if (openingValue.is_string())
        opening = Money::tryParse(QString::fromStdString(openingValue.get<std::string>()));
    else if (openingValue.is_number())
        opening = Money::tryParse(QString::fromStdString(openingValue.dump()));
    const Money *closing = page->totals.find(QStringLiteral("closing"));
    // These tests are for presence, not value, so a balance of zero still gets its pill.
    if (!opening && !closing && pending.isEmpty())
        return nullptr;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, Space::kL);
    row->setSpacing(Space::kM);
    if (opening) {
        auto *pill = new StatusPill(orv::tr("a.book.opening", {{"amount", Fmt::som(*opening)}}), Tone::Neutral);
        pill->setObjectName(key + QStringLiteral("-opening"));
        row->addWidget(pill);
    }
    if (closing) {
        auto *pill = new StatusPill(orv::tr("a.book.closing", {{"amount", Fmt::som(*closing)}}), Tone::Info);
        pill->setObjectName(key + QStringLiteral("-closing"));
        row->addWidget(pill);
    }
    if (!pending.isEmpty()) {
        auto *pill = new StatusPill(pending, Tone::Warning);
        pill->setObjectName(key + QStringLiteral("-pending"));
        row->addWidget(pill);
    }
    // The stretch takes the spare width, keeping the pills together at the row's start.
    row->addStretch(1);
    return box;
}

} // namespace orv
