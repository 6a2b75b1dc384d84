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

namespace orv {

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
                        return grand ? totalCell(page, QStringLiteral("closing"), true) : nullptr;
                    }});
    return cols;
}

} // namespace orv
