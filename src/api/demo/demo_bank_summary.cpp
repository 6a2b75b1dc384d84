// The per-firm summary of the committed statement lines. The demo books are one firm's, so the answer
// holds that firm alone, with one entry per bank account that has lines in the period.

#include "api/demo/demo_bank_api.h"
#include "api/demo/demo_bank_lines.h"
#include "api/demo/demo_close_state.h"
#include "api/demo/demo_firm.h"
#include "api/demo/demo_frame.h"
#include "api/demo/demo_ledger.h"
#include "l10n/text_rules.h"

#include <map>

namespace orv {

namespace {

// Running sums for either the whole firm or one account. inMatched never exceeds inTotal, because
// each line adds at most its own amount to it.
struct SummaryFigures
{
    qint64 inLines = 0;
    qint64 inOpenLines = 0;
    Money inTotal;
    Money inMatched;
    Money outTotal;
};

// Writes the three inflow amounts shared by the firm entry and the account entries. Money goes out
// as decimal text, so no digits are lost to floating point.
Json summaryAmounts(const SummaryFigures &f)
{
    Json j = Json::object();
    j["in_total"] = f.inTotal.toDecimalString().toStdString();
    j["in_matched"] = f.inMatched.toDecimalString().toStdString();
    j["in_unmatched"] = (f.inTotal - f.inMatched).toDecimalString().toStdString();
    return j;
}

// Adds one line to the sums. An outflow touches only outTotal; the line counts and the matched sum
// are about inflows.
void summaryAdd(SummaryFigures &f, const DemoBankLine &line)
{
    if (line.direction == Direction::Outflow) {
        f.outTotal += line.amount;
        return;
    }
    ++f.inLines;
    const Money matched = line.matched();
    // A line of 100 with 60 matched counts as open; with 100 or more matched it doesn't.
    if (matched < line.amount)
        ++f.inOpenLines;
    f.inTotal += line.amount;
    // A line matched beyond its amount confirms no more than it holds.
    f.inMatched += matched < line.amount ? matched : line.amount;
}

} // namespace

QCoro::Task<Json> DemoBankApi::bankFirmSummary(std::optional<QDate> from, std::optional<QDate> to)
{
    DemoFrame &d = demo();
    const DemoVisit visit = co_await demoLineEnter(d, QStringLiteral("bank.firm_summary"));
    demoCloseSeed(d);
    const QDate today = demoLineToday(d);
    // Without dates the period runs from the first of the current month to today, both ends
    // included. If only an end before this month is given, start lies after end, no line passes
    // and the list of firms is empty.
    const QDate start = from.value_or(QDate(today.year(), today.month(), 1));
    const QDate end = to.value_or(today);

    SummaryFigures firm;
    std::map<qint64, SummaryFigures> byAccount;
    for (const DemoBankLine &line : d.closing.lines) {
        if (line.date < start || line.date > end)
            continue;
        summaryAdd(firm, line);
        // The map creates zeroed figures at an account's first line and keeps the accounts in
        // order of id. Each line goes into both sums, so the accounts add up to the firm.
        summaryAdd(byAccount[line.accountId], line);
    }

    Json accounts = Json::array();
    for (const auto &[accountId, figures] : byAccount) {
        Json a = summaryAmounts(figures);
        const Account *bank = d.bank(accountId);
        // An account that can't be found still appears, under a made-up name such as "bank:7", so
        // its sums aren't lost from the list.
        a["name"] = utf8(bank ? bank->ref.name : QStringLiteral("bank:") + QString::number(accountId));
        accounts.push_back(std::move(a));
    }
    Json firms = Json::array();
    // With no inflow lines and no outflow sum the firms array stays empty rather than holding an
    // entry of zeros.
    if (firm.inLines > 0 || firm.outTotal.isPositive()) {
        Json f = Json::object();
        f["firm_id"] = demoFirm().id;
        f["firm_name"] = utf8(demoFirm().name);
        f["in_lines"] = firm.inLines;
        f["in_open_lines"] = firm.inOpenLines;
        const Json amounts = summaryAmounts(firm);
        for (auto it = amounts.begin(); it != amounts.end(); ++it)
            f[it.key()] = it.value();
        f["out_total"] = firm.outTotal.toDecimalString().toStdString();
        f["accounts"] = std::move(accounts);
        firms.push_back(std::move(f));
    }
    Json data = Json::object();
    data["firms"] = std::move(firms);
    co_return data;
}

} // namespace orv
