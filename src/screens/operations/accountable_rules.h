#pragma once

#include "api/json.h"
#include "api/models/accountable_advances.h"
#include "api/models/accounts.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

// The state of an advance as its pill shows it.
struct AccountableLook
{
    QString text;
    Tone tone = Tone::Warning;
};

// The first rule that holds wins: cancelled, owes the employee (status "overspent" or a balance below
// zero), closed, overdue on `day`, else open. Due today is not yet overdue.
AccountableLook accountableState(const AccountableAdvance &advance, const QDate &day);

// The advance is overdue on `day` (the server's mark, or a debt with a due date before that day).
bool accountableOverdue(const AccountableAdvance &advance, const QDate &day);

// The register's three tiles, from the meta of the page shown. Amounts count only when sent as
// decimal texts; anything else is absent and shows "—".
struct AccountableSummary
{
    std::optional<Money> debtTotal;
    std::optional<Money> overdueTotal;
    std::optional<Money> owedTotal;
    std::optional<QString> openCount;
    std::optional<QString> overdueCount;
};

// `grandBalance`: the grand total "balance", shown when the summary has no "debt_total".
AccountableSummary accountableSummary(const Json &meta, const std::optional<Money> &grandBalance);

// The first problem of an advance to give, as (server field key, message): no employee, an amount that
// does not parse or is not above zero, a purpose shorter than 3 characters once trimmed (or over the
// text limit), no account, a comment over the text limit.
std::optional<std::pair<QString, QString>> accountableGiveProblem(bool hasEmployee, const QString &amountText,
                                                                  const QString &purpose, bool hasAccount,
                                                                  const QString &comment);
// Every problem of an advance to give, in the form's order, so that the form marks them all at once.
std::vector<std::pair<QString, QString>> accountableGiveProblems(bool hasEmployee, const QString &amountText,
                                                                 const QString &purpose, bool hasAccount,
                                                                 const QString &comment);

// The account the give form starts with: the first cashbox with an open shift, else the first account.
std::optional<Account> accountableGiveAccount(const std::vector<Account> &accounts);

// The account a return or reimbursement starts with: the advance's own account when offered, else the
// first cashbox with an open shift, else the first account.
std::optional<Account> accountableMoneyAccount(const std::vector<Account> &accounts,
                                               const std::optional<AccountRef> &own);

// One receipt row of the report form as typed.
struct AccountableReportRow
{
    std::optional<qint64> categoryId;
    QString kind = QStringLiteral("expense");
    QString amountText;
    QString description;
};

// The sum banner of the report form: the receipts' total (none while any row lacks an amount that
// parses) and the balance after it.
struct AccountableReportSum
{
    std::optional<Money> total;
    std::optional<Money> after;
};

AccountableReportSum accountableReportSum(const std::vector<AccountableReportRow> &rows, const Money &balance);

// The first problem of a report, row by row from the first, as (server field key, message): no
// category, then an amount that does not parse or is not above zero, then a description over the
// text limit. The total is not limited by the debt.
std::optional<std::pair<QString, QString>>
accountableReportProblem(const std::vector<AccountableReportRow> &rows);

// The items of a report that passed accountableReportProblem, in row order.
std::vector<AccountableReportItem> accountableReportItems(const std::vector<AccountableReportRow> &rows);

// The first problem of a return or a reimbursement of at most `limit`, as (server field key,
// message): an amount that does not parse or is not above zero, an amount above the limit, no account.
std::optional<std::pair<QString, QString>> accountableMoneyProblem(const QString &amountText, const Money &limit,
                                                                   bool hasAccount);

} // namespace orv
