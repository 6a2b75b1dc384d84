#pragma once

#include "api/json.h"
#include "api/models/expenses.h"
#include "api/models/money_record.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// The due state of a due date on the day `today`, both cut to their local calendar dates;
// unknown without a due date.
DueState dueStateOf(const std::optional<QDateTime> &due, const QDateTime &today);
// The same on today's date (Clock).
DueState dueStateOf(const std::optional<QDateTime> &due);

// Aging buckets sort debt by how many days it is past its due date. The server uses a current and a
// legacy set of bucket keys; a bucket map is always presented in its set's fixed order.
struct Aging
{
    // "not_due", "today", "d1_7", "d8_14", "d15_30", "d31_60", "d61_plus", "unknown".
    static const QStringList &currentKeys();
    // "current", "d1_7", "d8_30", "d31_60", "d61_90", "d90_plus", "unknown".
    static const QStringList &legacyKeys();

    // Whether a map uses the current set: it holds one of the keys only that set has.
    static bool isTz(const Json &map);
    static bool isTz(const OrderedMap<Money> &map);
    static const QStringList &keysFor(const Json &map);
    static const QStringList &keysFor(const OrderedMap<Money> &map);

    // Today's local calendar date minus the due date's, in whole days (negative before it is due);
    // none without a due date.
    static std::optional<qint64> ageInDays(const std::optional<QDateTime> &due, const QDateTime &today);
    // The current-set key of a due date.
    static QString of(const std::optional<QDateTime> &due, const QDateTime &today);
    static QString of(const std::optional<QDateTime> &due);
    // The legacy-set key of a due date.
    static QString legacyOf(const std::optional<QDateTime> &due, const QDateTime &today);
    static QString legacyOf(const std::optional<QDateTime> &due);

    // Buckets that are not past due: "current", "not_due", "today" and "unknown".
    static bool isCurrent(const QString &key);

    // A bucket map from `value`, else from `fallback`, else empty: the keys of its set it holds, in the
    // set's order. Throws BadAmountException for an unreadable bucket amount.
    static OrderedMap<Money> parse(const Json &value, const Json &fallback = Json());

    // "aging." + key in the UI language.
    static QString label(const QString &key);
};

// The bucket totals of a page of the customer debts list, from its meta and its totals.
OrderedMap<Money> agingTotalsOf(const Json &meta, const OrderedMap<Money> &totals);

template<class T>
OrderedMap<Money> agingTotalsOf(const Paged<T> *page)
{
    return page ? agingTotalsOf(page->meta, page->totals) : OrderedMap<Money>();
}

template<class T>
OrderedMap<Money> agingTotalsOf(const Paged<T> &page)
{
    return agingTotalsOf(page.meta, page.totals);
}

// A row of the customer debts list, and the summary of a customer's debt detail.
struct CustomerDebt
{
    Ref customer;
    QString phone;
    QString inn;
    Money debt;
    Money advance;
    Money overdue;
    Money dueToday;
    Money notDue;
    qint64 daysOverdueMax = 0;
    std::optional<QDateTime> nextDueDate;
    qint64 openOrders = 0;
    std::optional<Money> creditLimit;
    QString manager;

    static CustomerDebt fromJson(const Json &json);

    DueState dueState() const;
};

// A customer order with debt.
struct DebtOrder
{
    qint64 orderId = 0;
    QString number;
    std::optional<Ref> customer;
    std::optional<QDateTime> createdAt;
    Money total;
    Money paid;
    Money debt;
    SettleStatus paymentStatus = SettleStatus::Unpaid;
    std::optional<QDateTime> paymentDueDate;
    DueState dueState = DueState::Unknown;
    qint64 daysOverdue = 0;
    // Where the due date comes from.
    QString dueSource = QStringLiteral("unknown");

    static DebtOrder fromJson(const Json &json);
};

// One change of an order's payment due date.
struct DueChange
{
    std::optional<QDateTime> oldDate;
    std::optional<QDateTime> newDate;
    QString reason;
    QString changedBy;

    static DueChange fromJson(const Json &json);
};

// The debt detail of one customer.
struct CustomerDebtDetail
{
    CustomerDebt summary;
    OrderedMap<Money> aging;
    std::vector<DebtOrder> orders;
    std::vector<MoneyRecord> payments;

    static CustomerDebtDetail fromJson(const Json &json);
};

// A row of the supplier debts list, and the summary of a supplier's debt detail.
struct SupplierDebt
{
    Ref supplier;
    QString phone;
    Money received;
    Money paid;
    Money debt;
    Money advance;
    Money overdue;
    Money dueToday;
    Money unpaidExpenses;
    std::optional<QDateTime> nextDueDate;

    static SupplierDebt fromJson(const Json &json);

    DueState dueState() const;
    // Nothing owed to the supplier: no debt, nothing overdue or due today.
    bool owesNothing() const;
    // The state in words, as the list's pill and the file exported from it say it: "no debt" when
    // nothing is owed (no due date to be late on), else the due state.
    QString stateText() const;
};

// A purchase order with debt.
struct SupplierPo
{
    qint64 purchaseOrderId = 0;
    QString number;
    std::optional<Money> total;
    std::optional<QDateTime> receivedAt;
    Money receivedValue;
    Money paid;
    Money debt;
    std::optional<QDateTime> dueDate;
    DueState dueState = DueState::Unknown;
    SettleStatus paymentStatus = SettleStatus::Unpaid;
    bool payable = false;

    static SupplierPo fromJson(const Json &json);
};

// The debt detail of one supplier.
struct SupplierDebtDetail
{
    SupplierDebt summary;
    std::vector<SupplierPo> pos;
    std::vector<SupplierExpense> expenses;
    std::vector<MoneyRecord> payments;

    static SupplierDebtDetail fromJson(const Json &json);
};

// A row of the aging report: one debtor's debt by bucket.
struct AgingRow
{
    QString name;
    Money total;
    // Every key of the row's set, in the set's order.
    OrderedMap<Money> buckets;

    static AgingRow fromJson(const Json &json);

    Money bucket(const QString &key) const;
};

} // namespace orv
