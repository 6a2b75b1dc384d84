#pragma once

#include "api/enum_codes.h"
#include "api/labels.h"
#include "money/money.h"

namespace orv {

// The payment state of a document, shared by expense, debt and bank line records.
enum class SettleStatus { Unpaid, Partial, Paid, Overpaid };
template<>
struct EnumCodes<SettleStatus>
{
    static constexpr std::array<std::pair<SettleStatus, std::string_view>, 4> table{
        {{SettleStatus::Unpaid, "unpaid"},
         {SettleStatus::Partial, "partial"},
         {SettleStatus::Paid, "paid"},
         {SettleStatus::Overpaid, "overpaid"}}};
    static constexpr SettleStatus fallback = SettleStatus::Unpaid;
};
template<>
struct LabelPrefix<SettleStatus>
{
    static constexpr std::string_view value = "settle.";
};
// Tested in this order, so a document of total zero with a positive payment is overpaid.
SettleStatus settleStatusOf(const Money &total, const Money &paid);

// The due state of an order, a purchase order or a debtor as a whole; read from "due_state".
enum class DueState { NotDue, DueToday, Overdue, Unknown };
template<>
struct EnumCodes<DueState>
{
    static constexpr std::array<std::pair<DueState, std::string_view>, 4> table{
        {{DueState::NotDue, "not_due"},
         {DueState::DueToday, "due_today"},
         {DueState::Overdue, "overdue"},
         {DueState::Unknown, "unknown"}}};
    static constexpr DueState fallback = DueState::Unknown;
};
template<>
struct LabelPrefix<DueState>
{
    static constexpr std::string_view value = "due.";
};

} // namespace orv
