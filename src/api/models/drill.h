#pragma once

#include "api/json.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QString>

#include <optional>

namespace orv {

// Which money entries stand behind a report cell. Every condition is optional; the reports screen
// turns the drill into the money journal's one-shot filter map and adds the cell's period.
struct Drill
{
    // One operation type code, or several joined by commas without blanks.
    std::optional<QString> operationType;
    std::optional<qint64> categoryId;
    // An account key: "cashbox:7" or "bank:12".
    std::optional<QString> account;
    // true: only internal transfers; false: everything but internal transfers; none: no condition.
    std::optional<bool> internal;

    // Single-condition drills (designated initialisers of this struct warn under -Wextra).
    static Drill ofOperationType(QString codes);
    static Drill ofCategory(qint64 id);
    static Drill ofAccount(QString key);
    static Drill ofInternal(bool onlyInternal);

    // The "drill" member of a report row; none for a non-object or an object without any condition.
    static std::optional<Drill> maybe(const Json &value);
    // The drill of a yearly report line the server sent without one; none for keys that cannot open.
    static std::optional<Drill> forYearLine(const QString &key);

    bool isEmpty() const { return !operationType && !categoryId && !account && !internal; }

    // The money journal's filters: "operation_type", "category_id", "account", "internal".
    OrderedMap<QString> toMoneyFilters() const;

    friend bool operator==(const Drill &, const Drill &) = default;
};

// One line of a report breakdown, by expense category or by operation type.
struct NameAmount
{
    QString name;
    Money amount;
    qint64 count = 0;
    // The operation type code or the category id the line stands for.
    std::optional<QString> key;
    std::optional<Direction> direction;
    std::optional<Drill> drill;

    // Throws BadAmountException for an unreadable amount.
    static NameAmount fromJson(const Json &json);
};

} // namespace orv
