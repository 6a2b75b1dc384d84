#pragma once

#include "api/json.h"
#include "api/models/money_record.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// The bodies of the commands that move money. Drafts carry values only: they validate nothing
// (the forms and the server do) and toJson never fails. The same maps are what the pending-commands
// store keeps and resends, so their keys and order are part of the stored format.

// A new money entry (createMoney). All fourteen keys are always sent; absent values as null.
struct MoneyDraft
{
    OperationType operationType = OperationType::OtherIn;
    AccountRef account;
    Money amount;
    QDate date;
    PayMethod method = PayMethod::Cash;
    std::optional<qint64> customerId;
    std::optional<qint64> supplierId;
    std::optional<qint64> purchaseOrderId;
    std::optional<qint64> expenseCategoryId;
    std::optional<qint64> expenseId;
    std::optional<QString> counterpartyName;
    std::optional<QString> docNumber;
    QString comment;
    std::vector<Allocation> allocations;

    Json toJson() const;
};

// A new expense (createExpense). All seven keys are always sent; absent values as null.
struct ExpenseDraft
{
    qint64 expenseCategoryId = 0;
    Money amount;
    QDate date;
    std::optional<QDate> dueDate;
    std::optional<qint64> supplierId;
    std::optional<qint64> orderId;
    QString description;

    Json toJson() const;
};

// A transfer between two accounts (transfer). A transfer without a fee sends a zero fee.
struct TransferDraft
{
    AccountRef from;
    AccountRef to;
    Money amount;
    Money fee;
    QDate date;
    QString comment;

    TransferDraft() = default;
    // The fee comes last so that it can be left out: a transfer without one costs nothing.
    TransferDraft(AccountRef from_, AccountRef to_, Money amount_, QDate date_, QString comment_,
                  Money fee_ = {});

    Json toJson() const;
};

// Money the owner puts in (kind inflow) or takes out (kind outflow) (ownerMoney).
struct OwnerMoneyDraft
{
    Direction kind = Direction::Inflow;
    AccountRef account;
    Money amount;
    QDate date;
    std::optional<qint64> stakeholderId;
    QString comment;

    Json toJson() const;
};

// A refund of a customer's payment (refund).
struct RefundDraft
{
    qint64 paymentId = 0;
    Money amount;
    AccountRef account;
    QDate date;
    QString reason;

    Json toJson() const;
};

// A salary advance given to an employee (giveAdvance). "method" is sent only when present,
// "comment" only when not empty.
struct AdvanceDraft
{
    qint64 userId = 0;
    Money amount;
    AccountRef account;
    QDate date;
    int periodYear = 0;
    int periodMonth = 0;
    QString comment;
    std::optional<PayMethod> method;

    Json toJson() const;
};

// A payment from an account: paying an expense or a salary, or an advance coming back
// (payExpense, paySalary, returnAdvance). "method" only when present, "comment" only when not empty.
struct PayDraft
{
    AccountRef account;
    Money amount;
    QDate date;
    QString comment;
    std::optional<PayMethod> method;

    Json toJson() const;
};

} // namespace orv
