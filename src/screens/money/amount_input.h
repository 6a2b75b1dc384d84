#pragma once

#include "money/money.h"

#include <QLineEdit>
#include <QString>

#include <optional>

namespace orv {

// What an amount field's text says, read strictly: only digits, blanks between the groups and one
// decimal mark ("," or ".") with at most two decimals. Anything else is reported, never bent into
// another amount ("12,345,678" is not 12,34, "1 500,505" is not 1 500,50).
struct AmountReading
{
    enum class State {
        Empty,    // nothing typed (blank)
        Ok,       // an amount, in `value`
        Format,   // letters, signs, several decimal marks or no digits
        Decimals, // more than two digits after the decimal mark
        TooLarge, // more than the server accepts (kMaxAmount)
    };
    State state = State::Empty;
    Money value;

    bool ok() const { return state == State::Ok; }
    // The amount, or none for every state but Ok.
    std::optional<Money> amount() const;
    // The field's error text of the state ("form.amount.*"); empty for Empty and Ok.
    QString errorText() const;

    // The largest amount one entry may carry: the server keeps amounts with 13 whole digits and two
    // decimals, so 9 999 999 999 999,99 soʻm.
    static const Money &maxAmount();
    static AmountReading of(QStringView text);
};

// The amount input of the cash-book forms: the look of the kit's amount field (right-aligned tabular
// figures, hint "0", the currency word at the right end) over a strict rule. A text that reads as an
// amount is regrouped as it is typed, the caret staying before the same digit; any other text stays
// exactly as typed and the field shows its error state, so a paste is never silently changed into
// another amount. Reading never waits on anything.
class AmountInput final : public QLineEdit
{
    Q_OBJECT
public:
    explicit AmountInput(bool large = false, QWidget *parent = nullptr);

    AmountReading reading() const { return AmountReading::of(text()); }
    // Shows the absolute amount in the field's display form (no signal of a user edit).
    void setAmount(const Money &m);
    void setError(bool error);
    bool hasError() const;

Q_SIGNALS:
    // After every user edit (and its regrouping), with the new reading.
    void amountEdited(const AmountReading &reading);

private:
    void regroup(const QString &edited);
};

} // namespace orv
