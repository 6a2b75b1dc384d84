/*
 * Turns typed form values and server data into the decisions that accountable advances need: a
 * state to show, summary figures, a starting account, form problems and the items of a report. The
 * functions keep no state between calls. Form checks answer with a field key and a message, and
 * read amounts with the same parser that builds the report items, so a text that passed gives the
 * same amount again. Run accountableReportProblem before accountableReportItems, because the
 * latter fills gaps with defaults instead of reporting them.
 */
#include "screens/operations/accountable_rules.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "l10n/tr.h"
#include "money/firm_clock.h"
#include "money/format.h"
#include "money/money_input.h"
#include "screens/operations/handover_rules.h"

#include <QDateTime>
#include <QTime>

namespace orv {

namespace {

// Only a JSON string is handed to the parser: "120.50" can become an amount, while the number
// 120.5 is treated as absent, so no sum passes through floating point.
std::optional<Money> accountableSummaryAmount(const Json &summary, std::string_view key)
{
    const Json &v = jr::at(summary, key);
    if (!v.is_string())
        return std::nullopt;
    return Money::tryParse(QString::fromStdString(v.get<std::string>()));
}

// A count is looser than an amount: whatever non-null value came is turned into text, since it is
// only displayed and never calculated with.
std::optional<QString> accountableSummaryCount(const Json &summary, std::string_view key)
{
    const Json &v = jr::at(summary, key);
    if (v.is_null())
        return std::nullopt;
    return jr::textForm(v);
}

// Takes the first match in the order of the list. An account that is not cash is passed over even
// if it has an open shift.
std::optional<Account> accountableFirstOpenCashbox(const std::vector<Account> &accounts)
{
    for (const Account &a : accounts)
        if (a.isCash() && a.openShift)
            return a;
    return std::nullopt;
}

} // namespace

bool accountableOverdue(const AccountableAdvance &advance, const QDate &day)
{
    // The moment is fixed at the start of the day, so the answer depends on the day alone and
    // stays the same from morning to night.
    return advance.overdueAt(firmMoment(day, QTime(0, 0)));
}

AccountableLook accountableState(const AccountableAdvance &advance, const QDate &day)
{
    if (advance.cancelled())
        return {orv::tr("f2g.acc.cancelled"), Tone::Neutral};
    // The balance is tested beside the status, so an advance at -50 shows as owing the employee
    // whatever its status says, unless it is cancelled.
    if (advance.status == u"overspent" || advance.balance.isNegative())
        return {orv::tr("f2g.acc.owesEmployee"), Tone::Violet};
    // Tested before overdue, so a closed advance is not shown as late even when its due date has
    // passed.
    if (advance.closed())
        return {orv::tr("f2g.acc.closed"), Tone::Success};
    if (accountableOverdue(advance, day))
        return {orv::tr("f2g.acc.overdue"), Tone::Danger};
    return {orv::tr("f2g.acc.open"), Tone::Warning};
}

AccountableSummary accountableSummary(const Json &meta, const std::optional<Money> &grandBalance)
{
    // A summary that is not an object counts as empty: jr::at gives null for every key then.
    const Json &summary = jr::at(meta, "summary");
    AccountableSummary out;
    out.debtTotal = accountableSummaryAmount(summary, "debt_total");
    // The grand balance stands in only for a missing key. If "debt_total" is there but is not a
    // readable text, the tile stays empty instead of showing a figure from another source.
    if (!jr::has(summary, "debt_total"))
        out.debtTotal = grandBalance;
    out.overdueTotal = accountableSummaryAmount(summary, "overdue_total");
    out.owedTotal = accountableSummaryAmount(summary, "owed_total");
    out.openCount = accountableSummaryCount(summary, "open_count");
    out.overdueCount = accountableSummaryCount(summary, "overdue_count");
    return out;
}

std::optional<std::pair<QString, QString>> accountableGiveProblem(bool hasEmployee, const QString &amountText,
                                                                  const QString &purpose, bool hasAccount,
                                                                  const QString &comment)
{
    // Runs the full list of checks and keeps its head, so the order of accountableGiveProblems
    // also decides which problem is named first.
    const auto all = accountableGiveProblems(hasEmployee, amountText, purpose, hasAccount, comment);
    if (all.empty())
        return std::nullopt;
    return all.front();
}

std::vector<std::pair<QString, QString>> accountableGiveProblems(bool hasEmployee, const QString &amountText,
                                                                 const QString &purpose, bool hasAccount,
                                                                 const QString &comment)
{
    // Each field is checked independently of the others and adds at most one entry, so an empty
    // result means the form may be sent.
    std::vector<std::pair<QString, QString>> out;
    if (!hasEmployee)
        out.emplace_back(QStringLiteral("employee_id"), orv::tr("f2g.acc.employeeRequired"));
    const std::optional<Money> amount = MoneyInputFormatter::parse(amountText);
    if (!amount || !amount->isPositive())
        out.emplace_back(QStringLiteral("amount"), orv::tr("form.amount.positive"));
    // Spaces around the text do not count: "  ab " has two characters and is refused. The length
    // limit below is tested on the text as typed, untrimmed.
    if (purpose.trimmed().size() < 3)
        out.emplace_back(QStringLiteral("purpose"), orv::tr("f2g.acc.purposeRequired"));
    else if (const std::optional<QString> tooLong = opsTextTooLong(purpose))
        out.emplace_back(QStringLiteral("purpose"), *tooLong);
    // If no text is known for the code, the code itself becomes the message, so the field is still
    // marked with something.
    if (!hasAccount)
        out.emplace_back(QStringLiteral("account"),
                         ApiError::known(QStringLiteral("ACCOUNT_REQUIRED")).value_or(QStringLiteral("ACCOUNT_REQUIRED")));
    if (const std::optional<QString> tooLong = opsTextTooLong(comment))
        out.emplace_back(QStringLiteral("comment"), *tooLong);
    return out;
}

std::optional<Account> accountableGiveAccount(const std::vector<Account> &accounts)
{
    if (std::optional<Account> open = accountableFirstOpenCashbox(accounts))
        return open;
    if (!accounts.empty())
        return accounts.front();
    return std::nullopt;
}

std::optional<Account> accountableMoneyAccount(const std::vector<Account> &accounts,
                                               const std::optional<AccountRef> &own)
{
    // Type and id must both match. An own account missing from the offered list falls through to
    // the choice the give form makes.
    if (own)
        for (const Account &a : accounts)
            if (a.ref.type == own->type && a.ref.id == own->id)
                return a;
    return accountableGiveAccount(accounts);
}

AccountableReportSum accountableReportSum(const std::vector<AccountableReportRow> &rows, const Money &balance)
{
    // With a balance of 1000, receipts of 300 and 450 give a total of 750 and 250 after. Receipts
    // of 800 and 450 give 1250 and -250, meaning the firm then owes the employee.
    Money total;
    for (const AccountableReportRow &row : rows) {
        const std::optional<Money> amount = MoneyInputFormatter::parse(row.amountText);
        // One unreadable row empties both figures, so a partial sum is not shown. Zero parses and
        // is added here; accountableReportProblem is what refuses it.
        if (!amount)
            return {};
        total += *amount;
    }
    return {total, balance - total};
}

std::optional<std::pair<QString, QString>>
accountableReportProblem(const std::vector<AccountableReportRow> &rows)
{
    // Every problem carries the key "items", so the answer does not say which row failed. An empty
    // list yields no problem.
    for (const AccountableReportRow &row : rows) {
        if (!row.categoryId)
            return std::make_pair(QStringLiteral("items"), ApiError::known(QStringLiteral("CATEGORY_REQUIRED"))
                                                                .value_or(QStringLiteral("CATEGORY_REQUIRED")));
        const std::optional<Money> amount = MoneyInputFormatter::parse(row.amountText);
        if (!amount || !amount->isPositive())
            return std::make_pair(QStringLiteral("items"), orv::tr("form.amount.positive"));
        if (const std::optional<QString> tooLong = opsTextTooLong(row.description))
            return std::make_pair(QStringLiteral("items"), *tooLong);
    }
    return std::nullopt;
}

std::vector<AccountableReportItem> accountableReportItems(const std::vector<AccountableReportRow> &rows)
{
    std::vector<AccountableReportItem> items;
    for (const AccountableReportRow &row : rows) {
        AccountableReportItem item;
        // The fallbacks of 0 here and of a default amount below come into play only for rows that
        // were not checked first.
        item.expenseCategoryId = row.categoryId.value_or(0);
        item.amount = MoneyInputFormatter::parse(row.amountText).value_or(Money());
        item.description = row.description.trimmed();
        item.kind = row.kind.isEmpty() ? QStringLiteral("expense") : row.kind;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::pair<QString, QString>> accountableMoneyProblem(const QString &amountText, const Money &limit,
                                                                   bool hasAccount)
{
    const std::optional<Money> amount = MoneyInputFormatter::parse(amountText);
    if (!amount || !amount->isPositive())
        return std::make_pair(QStringLiteral("amount"), orv::tr("form.amount.positive"));
    // The limit itself is allowed: with a limit of 500, an amount of 500 passes and 500.01 is
    // refused with the limit named in the message.
    if (*amount > limit)
        return std::make_pair(QStringLiteral("amount"),
                              orv::tr("f2g.acc.returnExceeds", {{"max", Fmt::som(limit)}}));
    if (!hasAccount)
        return std::make_pair(QStringLiteral("account"),
                              ApiError::known(QStringLiteral("ACCOUNT_REQUIRED")).value_or(QStringLiteral("ACCOUNT_REQUIRED")));
    return std::nullopt;
}

} // namespace orv
