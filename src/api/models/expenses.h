#pragma once

#include "api/json.h"
#include "api/models/status_enums.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

// A payable of the expenses register, paid in one or more payments until nothing remains.
struct Expense
{
    qint64 id = 0;
    Ref category;
    Money amount;
    Money paid;
    Money remaining;
    SettleStatus paymentStatus = SettleStatus::Unpaid;
    QDateTime date;
    std::optional<QDateTime> dueDate;
    std::optional<Ref> supplier;
    QString description;
    QString status;
    bool payable = false;

    // A missing or unreadable date is the time of decoding. Every payment's amount is checked
    // although the payments are not kept (BadAmountException).
    static Expense fromJson(const Json &json);

    // The display number, "XAR-" and the id.
    QString number() const;
};

// The short form of an expense inside a supplier debt detail.
struct SupplierExpense
{
    qint64 id = 0;
    Money amount;
    Money paid;
    Money remaining;
    std::optional<QDateTime> dueDate;
    QString description;

    static SupplierExpense fromJson(const Json &json);
};

// An income or expense category (an article of income or spending).
struct Category
{
    qint64 id = 0;
    QString code;
    QString name;
    Direction direction = Direction::Inflow;
    QString group = QStringLiteral("other");
    bool requiresComment = false;
    bool isActive = true;
    qint64 usedCount = 0;

    static Category fromJson(const Json &json);
};

// The party a money entry is made with, as the counterparty search and pickers return it.
struct Counterparty
{
    CounterpartyType type = CounterpartyType::Other;
    qint64 id = 0;
    QString name;
    QString phone;
    QString inn;
    QString kind;
    bool isBlocked = false;
    std::optional<Money> debt;
    std::optional<Money> advance;
    std::optional<qint64> paymentTermsDays;
    QString position;
    QString department;
    QString status;
    std::optional<QString> percent;

    static Counterparty fromJson(const Json &json);

    // The reference money entries carry; an empty phone is no phone.
    CounterpartyRef ref() const;
    // The secondary line under the name in pickers, in the active language.
    QString note() const;
};

} // namespace orv
