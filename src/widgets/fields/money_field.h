#pragma once

#include "money/money.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orv {

class MoneyLineEdit;

struct MoneyFieldArgs
{
    // Enter in the field, with its text.
    std::function<void(const QString &text)> onSubmitted{};
    // Every edit, with the new text.
    std::function<void(const QString &text)> onChanged{};
    bool error = false;
    // Takes the focus when first shown.
    bool autofocus = false;
    // Large bold figures: the main amount of a form.
    bool large = false;
};

// The amount input of every form: right-aligned tabular figures, the hint "0", the currency word at the
// right end, and the amount input rule (digits, one decimal comma, two decimals, grouped thousands) as
// the only input rule. Key "money-field" on the line edit. Reading the amount is the form's task
// (amount(), or MoneyInputFormatter::parse of the text).
class MoneyField final : public QWidget
{
    Q_OBJECT
public:
    explicit MoneyField(MoneyFieldArgs args = {}, QWidget *parent = nullptr);

    MoneyLineEdit *edit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    std::optional<Money> amount() const;
    void setAmount(const Money &amount);
    void setError(bool error);
    bool hasError() const;
    // The width that shows `figures` whole beside the currency word: a field sized by its widest
    // amount never scrolls the leading digits out of view.
    int widthFor(const QString &figures) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MoneyLineEdit *m_edit;
    MoneyFieldArgs m_args;
    bool m_shown = false;
};

} // namespace orv
