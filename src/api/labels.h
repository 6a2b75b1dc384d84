#pragma once

#include "api/enum_codes.h"
#include "api/refs.h"
#include "l10n/tr.h"

#include <string>
#include <string_view>

namespace orv {

// The label of an enumeration value is the text of its prefix followed by its wire code (never the
// value's C++ name). An enumeration gets a label by specialising LabelPrefix next to its EnumCodes.
template<class E>
struct LabelPrefix;

template<class E>
QString label(E value)
{
    std::string key(LabelPrefix<E>::value);
    key += codeView(value);
    return tr(key);
}

template<>
struct LabelPrefix<Direction>
{
    static constexpr std::string_view value = "dir.";
};
template<>
struct LabelPrefix<MoneyStatus>
{
    static constexpr std::string_view value = "status.";
};
template<>
struct LabelPrefix<PayMethod>
{
    static constexpr std::string_view value = "method.";
};
template<>
struct LabelPrefix<CounterpartyType>
{
    static constexpr std::string_view value = "cp.";
};
template<>
struct LabelPrefix<OperationType>
{
    static constexpr std::string_view value = "op.";
};

// "salary." + the state text of a payroll month or salary approval; unknown states show their key.
QString salaryStatusLabel(const QString &status);
// The word a money entry's status reads as: a standing entry by its direction ("+ Money in",
// "− Money out"), a reversed entry or a reversal by its status. Lists and their files share it.
QString moneyStatusWord(MoneyStatus status, Direction direction);
// Where a money entry or bank line came from ("web", "telvari", "desktop", "click", ...).
QString sourceLabel(const QString &source);

} // namespace orv
