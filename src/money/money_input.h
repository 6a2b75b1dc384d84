#pragma once

#include "money/money.h"

#include <QString>

#include <optional>

namespace orv {

// The text of an input field and its selection, in UTF-16 offsets. A collapsed selection
// (start == end) is the caret; an end of -1 means the field reports no selection at all.
struct EditingValue
{
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;

    friend bool operator==(const EditingValue &, const EditingValue &) = default;
};

// The input rule of every amount field: digits and at most one decimal comma with at most two
// decimals, whole soʻm grouped with no-break spaces, the caret kept in front of the same digit.
// Amounts typed here are never negative. Pure logic: the widget adapter applies it on each edit.
class MoneyInputFormatter
{
public:
    MoneyInputFormatter() = delete;

    // The display form of a typed amount ("1234.567" → "1 234,56", "abc" → "").
    static QString normalize(QStringView text);
    // The value to show after an edit: normalize(newValue.text) with a collapsed selection placed
    // after as many digits and commas from the end as followed the caret in newValue.
    // The old value plays no part in the result.
    static EditingValue formatEditUpdate(const EditingValue &oldValue, const EditingValue &newValue);
    // Null for empty or blank text, otherwise Money::tryParse (which may be null too).
    static std::optional<Money> parse(QStringView text);
    // The initial field text: the absolute amount grouped, without sign or currency word.
    static QString textOf(const Money &m);
};

} // namespace orv
