/*
 * Defines the enums used in money records, the text codes that stand for them on the wire, and
 * small references to accounts and parties. Each enum has an EnumCodes specialisation that pairs
 * its values with codes and names a fallback value. The reference types build themselves from
 * JSON, and AccountRef can also be written as a text key and read back. Because AccountRef has
 * equality and two hash functions, it can serve as a key in both Qt and standard containers.
 */
#pragma once

#include "api/enum_codes.h"
#include "api/json.h"

#include <QString>

#include <optional>

namespace orv {

enum class AccountType { Cashbox, Bank };
template<>
struct EnumCodes<AccountType>
{
    static constexpr std::array<std::pair<AccountType, std::string_view>, 2> table{
        {{AccountType::Cashbox, "cashbox"}, {AccountType::Bank, "bank"}}};
    static constexpr AccountType fallback = AccountType::Cashbox;
};

// The wire codes are "in" and "out", shorter than the names used in the code.
enum class Direction { Inflow, Outflow };
template<>
struct EnumCodes<Direction>
{
    static constexpr std::array<std::pair<Direction, std::string_view>, 2> table{
        {{Direction::Inflow, "in"}, {Direction::Outflow, "out"}}};
    static constexpr Direction fallback = Direction::Inflow;
};

// Several codes may stand for one value. In the table "bank" comes before "transfer" and "click"
// before "online", so a search by value that stops at the first match finds the current code. Keep
// that order when adding codes.
enum class PayMethod { Cash, Card, Bank, Click, Offset, Unset };
template<>
struct EnumCodes<PayMethod>
{
    // "transfer" and "online" are older codes of bank and click.
    static constexpr std::array<std::pair<PayMethod, std::string_view>, 8> table{
        {{PayMethod::Cash, "cash"},
         {PayMethod::Card, "card"},
         {PayMethod::Bank, "bank"},
         {PayMethod::Bank, "transfer"},
         {PayMethod::Click, "click"},
         {PayMethod::Click, "online"},
         {PayMethod::Offset, "offset"},
         {PayMethod::Unset, "unset"}}};
    // The fallback is Cash, not Unset, which has a code of its own.
    static constexpr PayMethod fallback = PayMethod::Cash;
};

// Reversed and Reversal are separate states whose codes differ only in their endings, so take care
// not to swap them.
enum class MoneyStatus { Posted, Reversed, Reversal };
template<>
struct EnumCodes<MoneyStatus>
{
    static constexpr std::array<std::pair<MoneyStatus, std::string_view>, 3> table{
        {{MoneyStatus::Posted, "posted"}, {MoneyStatus::Reversed, "reversed"}, {MoneyStatus::Reversal, "reversal"}}};
    static constexpr MoneyStatus fallback = MoneyStatus::Posted;
};

enum class CounterpartyType { Customer, Supplier, Employee, Owner, Other };
template<>
struct EnumCodes<CounterpartyType>
{
    static constexpr std::array<std::pair<CounterpartyType, std::string_view>, 5> table{
        {{CounterpartyType::Customer, "customer"},
         {CounterpartyType::Supplier, "supplier"},
         {CounterpartyType::Employee, "employee"},
         {CounterpartyType::Owner, "owner"},
         {CounterpartyType::Other, "other"}}};
    static constexpr CounterpartyType fallback = CounterpartyType::Other;
};

// When adding a value, give it a row in the table below and decide whether counterpartyType needs
// a case for it.
enum class OperationType {
    CustomerIn,
    CustomerRefund,
    SupplierOut,
    SupplierRefundIn,
    ExpenseOut,
    BankFeeOut,
    OtherIn,
    OtherOut,
    SalaryOut,
    AdvanceOut,
    AdvanceReturnIn,
    OwnerIn,
    OwnerOut,
    TransferOut,
    TransferIn,
    OpeningBalance,
    LegacyIn,
    LegacyOut
};
template<>
struct EnumCodes<OperationType>
{
    // The size must match the number of rows. With a larger size the spare entries would hold
    // CustomerIn with an empty code, and an empty text would then be read as a customer payment.
    static constexpr std::array<std::pair<OperationType, std::string_view>, 18> table{
        {{OperationType::CustomerIn, "customer_in"},
         {OperationType::CustomerRefund, "customer_refund"},
         {OperationType::SupplierOut, "supplier_out"},
         {OperationType::SupplierRefundIn, "supplier_refund_in"},
         {OperationType::ExpenseOut, "expense_out"},
         {OperationType::BankFeeOut, "bank_fee_out"},
         {OperationType::OtherIn, "other_in"},
         {OperationType::OtherOut, "other_out"},
         {OperationType::SalaryOut, "salary_out"},
         {OperationType::AdvanceOut, "advance_out"},
         {OperationType::AdvanceReturnIn, "advance_return_in"},
         {OperationType::OwnerIn, "owner_in"},
         {OperationType::OwnerOut, "owner_out"},
         {OperationType::TransferOut, "transfer_out"},
         {OperationType::TransferIn, "transfer_in"},
         {OperationType::OpeningBalance, "opening_balance"},
         {OperationType::LegacyIn, "legacy_in"},
         {OperationType::LegacyOut, "legacy_out"}}};
    // This value cannot take the direction into account, so parseOperationType picks between
    // LegacyIn and LegacyOut itself.
    static constexpr OperationType fallback = OperationType::LegacyIn;
};

// Unknown codes fall back by the direction of the record that holds them.
OperationType parseOperationType(const Json &code, std::optional<Direction> direction = std::nullopt);
// Compares the code exactly, including case. The JSON overload passes its strings here and treats
// other kinds of value as unknown.
OperationType parseOperationType(const QString &code, std::optional<Direction> direction = std::nullopt);
// The kind of party an operation needs, or none.
std::optional<CounterpartyType> counterpartyType(OperationType type);

// A cashbox or bank account. Equality and hash ignore the name.
struct AccountRef
{
    AccountType type = AccountType::Cashbox;
    qint64 id = 0;
    QString name;

    static AccountRef fromJson(const Json &json);
    // "cashbox:7" / "bank:12" in full; anything else gives nullopt.
    static std::optional<AccountRef> parseKey(const QString &key, const QString &name = {});
    // A key that is not set is handled like an empty one and gives nullopt.
    static std::optional<AccountRef> parseKey(const std::optional<QString> &key, const QString &name = {});
    // The wire form of an account in queries, bodies, preferences and drafts.
    QString key() const;

    // Leaving the name out means that a renamed account still matches entries stored under its
    // earlier name.
    friend bool operator==(const AccountRef &a, const AccountRef &b) { return a.type == b.type && a.id == b.id; }
};
// Found by QHash and QSet through argument-dependent lookup, so it has to stay in the same
// namespace as AccountRef.
std::size_t qHash(const AccountRef &a, std::size_t seed = 0) noexcept;

struct Ref
{
    qint64 id = 0;
    QString name;

    // nullopt for anything that is not an object.
    static std::optional<Ref> maybe(const Json &value);
    // Unlike AccountRef, this compares the name too: the same id under a new name is not equal.
    friend bool operator==(const Ref &, const Ref &) = default;
};

struct CounterpartyRef
{
    CounterpartyType type = CounterpartyType::Other;
    // None means the server sent no usable id. CounterpartyRef::fromJson relies on this to
    // recognise an employee whose identity is withheld.
    std::optional<qint64> id;
    QString name;
    std::optional<QString> phone;

    static CounterpartyRef fromJson(const Json &json);
    // Gives nullopt when the value is not an object, whereas fromJson would still build a record
    // from it.
    static std::optional<CounterpartyRef> maybe(const Json &value);
};

} // namespace orv

// Lets std::unordered_map and std::unordered_set use AccountRef as a key. It forwards to qHash
// with the default seed, so both kinds of container follow the same rule of type and id.
template<>
struct std::hash<orv::AccountRef>
{
    std::size_t operator()(const orv::AccountRef &a) const noexcept { return orv::qHash(a); }
};
