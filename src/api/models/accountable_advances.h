#pragma once

#include "api/json.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// One expense receipt reported against an accountable advance.
struct AccountableItem
{
    std::optional<qint64> id;
    std::optional<Ref> category;
    Money amount;
    QString description;
    QString kind = QStringLiteral("expense");
    QString status = QStringLiteral("active");
    std::optional<QDateTime> date;
    QString voidReason;

    static AccountableItem fromJson(const Json &json);

    bool voided() const { return status == u"voided" || status == u"rejected"; }
};

// One money move of an advance: "issue", "return" or "reimburse".
struct AccountableMove
{
    QString kind;
    QString number;
    Money amount;
    std::optional<QDateTime> date;
    std::optional<Ref> account;

    static AccountableMove fromJson(const Json &json);
};

// Cash given to an employee for a purpose, settled by receipts, a return or a reimbursement. A positive
// balance is still to be accounted for; a negative one is overspending the firm owes the employee.
struct AccountableAdvance
{
    qint64 id = 0;
    QString number;
    Ref employee;
    Money amount;
    QString purpose;
    std::optional<QDateTime> dueDate;
    std::optional<QDateTime> date;
    std::optional<AccountRef> account;
    QString status = QStringLiteral("open");
    Money reported;
    Money returned;
    Money balance;
    bool overdue = false;
    qint64 daysOverdue = 0;
    std::vector<AccountableItem> items;
    std::vector<AccountableMove> moves;

    static AccountableAdvance fromJson(const Json &json);

    Money debt() const;
    Money owedToEmployee() const;
    bool closed() const;
    bool cancelled() const { return status == u"cancelled"; }
    bool overdueAt(const QDateTime &time) const;
};

// The body that gives an advance.
struct AccountableDraft
{
    qint64 employeeId = 0;
    Money amount;
    QString purpose;
    QDateTime dueDate;
    AccountRef account;
    QString comment;

    Json toJson() const;
};

// One receipt line of an advance report.
struct AccountableReportItem
{
    qint64 expenseCategoryId = 0;
    Money amount;
    QString description;
    QString kind = QStringLiteral("expense");

    Json toJson() const;
};

} // namespace orv
