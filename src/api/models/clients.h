#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "api/ordered_map.h"
#include "api/paged.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace orv {

enum class ClientType { Individual, Company };
template<>
struct EnumCodes<ClientType>
{
    static constexpr std::array<std::pair<ClientType, std::string_view>, 2> table{
        {{ClientType::Individual, "individual"}, {ClientType::Company, "company"}}};
    static constexpr ClientType fallback = ClientType::Company;
};
template<>
struct LabelPrefix<ClientType>
{
    static constexpr std::string_view value = "cl.type.";
};

// The segments the register is filtered by, in the order of the segment chips. Rows carry the
// segment as plain text, so there is no parse rule beyond the shared fallback.
enum class ClientSegment { All, Ordered, Debtors, Advance, DueSoon, Overdue, Settled, NoOrders };
template<>
struct EnumCodes<ClientSegment>
{
    static constexpr std::array<std::pair<ClientSegment, std::string_view>, 8> table{
        {{ClientSegment::All, "all"},
         {ClientSegment::Ordered, "ordered"},
         {ClientSegment::Debtors, "debtors"},
         {ClientSegment::Advance, "advance"},
         {ClientSegment::DueSoon, "due_soon"},
         {ClientSegment::Overdue, "overdue"},
         {ClientSegment::Settled, "settled"},
         {ClientSegment::NoOrders, "no_orders"}}};
    static constexpr ClientSegment fallback = ClientSegment::All;
};
template<>
struct LabelPrefix<ClientSegment>
{
    static constexpr std::string_view value = "cl.seg.";
};
// The segment chip's tip text ("cl.seg." + code + ".tip").
QString segmentTip(ClientSegment segment);

// One customer of the register with its orders, payments and debts.
struct ClientRow
{
    qint64 id = 0;
    QString code;
    ClientType type = ClientType::Company;
    QString name;
    QString contact;
    QString phone;
    QString inn;
    std::optional<qint64> managerId;
    QString managerName;
    QString segment;
    bool isBlocked = false;
    qint64 ordersCount = 0;
    qint64 openOrders = 0;
    Money ordersTotal;
    Money paid;
    Money debt;
    Money openingDebt;
    Money advance;
    // Negative when the customer owes, positive when the firm holds the customer's money.
    Money balance;
    Money overdue;
    Money dueSoon;
    qint64 daysOverdueMax = 0;
    std::optional<QDateTime> nextDueDate;
    std::optional<QDateTime> lastOrderAt;
    std::optional<QDateTime> firstOrderAt;
    Money creditLimit;
    std::optional<QDateTime> createdAt;

    // Throws BadAmountException when an amount is present but unreadable.
    static ClientRow fromJson(const Json &json);
    // The nested wire shape fromJson reads; dates as their local calendar day.
    Json toJson() const;
};

// Counts per customer type and per segment from a register page's meta object.
struct ClientCounts
{
    OrderedMap<qint64> types;
    OrderedMap<qint64> segments;
    std::optional<qint64> dueWithin;

    static ClientCounts fromMeta(const Json &meta);
    static ClientCounts of(const Paged<ClientRow> &page);

    // The count of one type, or of "all" without a type; none when the server sent no such count.
    std::optional<qint64> type(std::optional<ClientType> clientType) const;
};

} // namespace orv
