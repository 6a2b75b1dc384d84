/*
 * Reads references to accounts, parties and operation types from JSON or text, and writes an
 * account back as a key. Operation codes are looked up in the EnumCodes table, with the direction
 * deciding the fallback. AccountRef::parseKey is strict and gives nullopt for a malformed key,
 * while the JSON readers take what they find.
 */
#include "api/refs.h"

#include "api/json_rules.h"
#include "l10n/tr.h"

#include <QHashFunctions>

namespace orv {

OperationType parseOperationType(const QString &code, std::optional<Direction> direction)
{
    // The table holds byte strings, so the code is compared as UTF-8. The view points into this
    // array, which must live until the loop ends.
    const QByteArray utf8 = code.toUtf8();
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    for (const auto &[v, c] : EnumCodes<OperationType>::table)
        if (c == text)
            return v;
    // An unknown direction counts as incoming; LegacyOut needs an explicit Outflow.
    return direction == Direction::Outflow ? OperationType::LegacyOut : OperationType::LegacyIn;
}

OperationType parseOperationType(const Json &code, std::optional<Direction> direction)
{
    if (!code.is_string())
        return direction == Direction::Outflow ? OperationType::LegacyOut : OperationType::LegacyIn;
    return parseOperationType(QString::fromStdString(code.get_ref<const std::string &>()), direction);
}

std::optional<CounterpartyType> counterpartyType(OperationType type)
{
    switch (type) {
    case OperationType::CustomerIn:
    case OperationType::CustomerRefund:
        return CounterpartyType::Customer;
    case OperationType::SupplierOut:
    case OperationType::SupplierRefundIn:
    case OperationType::ExpenseOut:
        return CounterpartyType::Supplier;
    case OperationType::SalaryOut:
    case OperationType::AdvanceOut:
    case OperationType::AdvanceReturnIn:
        return CounterpartyType::Employee;
    case OperationType::OwnerIn:
    case OperationType::OwnerOut:
        return CounterpartyType::Owner;
    // Bank fees, transfers, opening balances, and the other and legacy types need no party. A new
    // operation type also lands here until it gets a case.
    default:
        return std::nullopt;
    }
}

AccountRef AccountRef::fromJson(const Json &json)
{
    AccountRef r;
    r.type = parse<AccountType>(jr::at(json, "type"));
    r.id = jr::i(jr::at(json, "id"));
    r.name = jr::s(jr::at(json, "name"));
    return r;
}

std::optional<AccountRef> AccountRef::parseKey(const QString &key, const QString &name)
{
    // ^(cashbox|bank):(\d+)$ — lower-case type, a colon, ASCII digits, nothing else.
    const qsizetype colon = key.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    const QStringView type = QStringView(key).left(colon);
    const QStringView digits = QStringView(key).mid(colon + 1);
    if (type != u"cashbox" && type != u"bank")
        return std::nullopt;
    if (digits.isEmpty())
        return std::nullopt;
    qint64 id = 0;
    // The limit is checked before each step, so id * 10 plus the digit cannot overflow. For "12"
    // the id goes 0, 1, 12. Leading zeros are accepted: "bank:007" gives id 7, and key() then
    // writes it without them.
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Ids beyond 64 bits are no account of ours.
        if (id > (std::numeric_limits<qint64>::max() - (c.unicode() - u'0')) / 10)
            return std::nullopt;
        id = id * 10 + (c.unicode() - u'0');
    }
    AccountRef r;
    r.type = type == u"bank" ? AccountType::Bank : AccountType::Cashbox;
    r.id = id;
    r.name = name;
    return r;
}

std::optional<AccountRef> AccountRef::parseKey(const std::optional<QString> &key, const QString &name)
{
    return parseKey(key.value_or(QString()), name);
}

QString AccountRef::key() const
{
    return code(type) + u':' + QString::number(id);
}

std::size_t qHash(const AccountRef &a, std::size_t seed) noexcept
{
    // Uses the two fields that equality compares; adding the name would give equal accounts
    // different hashes.
    return qHashMulti(seed, int(a.type), a.id);
}

std::optional<Ref> Ref::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return Ref{jr::i(jr::at(value, "id")), jr::name(value)};
}

CounterpartyRef CounterpartyRef::fromJson(const Json &json)
{
    CounterpartyRef r;
    r.type = parse<CounterpartyType>(jr::at(json, "type"));
    r.id = jr::in(jr::at(json, "id"));
    r.name = jr::name(json);
    r.phone = jr::sn(jr::at(json, "phone"));
    // An employee with neither a name nor an id gets a translated placeholder. An id of 0 still
    // counts as present, so such a record keeps its empty name.
    if (r.name.isEmpty() && r.type == CounterpartyType::Employee && !r.id)
        r.name = tr("c.model.employeeHidden");
    return r;
}

std::optional<CounterpartyRef> CounterpartyRef::maybe(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return fromJson(value);
}

} // namespace orv
