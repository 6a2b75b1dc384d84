#pragma once

#include "money/money.h"

#include <QLineEdit>

#include <optional>

namespace orv {

// A text field for a non-negative amount: every user edit goes through MoneyInputFormatter, so the
// field always shows the grouped display form and the caret stays in front of the same digit.
class MoneyLineEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit MoneyLineEdit(QWidget *parent = nullptr);

    // The typed amount, or none while the field is empty or holds no amount.
    std::optional<Money> amount() const;
    // Shows the absolute amount in the field's display form.
    void setAmount(const Money &m);

private:
    void reformat(const QString &edited);
};

} // namespace orv
