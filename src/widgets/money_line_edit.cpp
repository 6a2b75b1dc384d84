#include "widgets/money_line_edit.h"

#include "money/money_input.h"

namespace orv {

MoneyLineEdit::MoneyLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for user edits only (typing, deleting, pasting, undo), never for setText, so
    // reformatting cannot loop.
    connect(this, &QLineEdit::textEdited, this, &MoneyLineEdit::reformat);
}

std::optional<Money> MoneyLineEdit::amount() const
{
    return MoneyInputFormatter::parse(text());
}

void MoneyLineEdit::setAmount(const Money &m)
{
    setText(MoneyInputFormatter::textOf(m));
}

void MoneyLineEdit::reformat(const QString &edited)
{
    const int caret = cursorPosition();
    // The rule does not read the value before the edit.
    const EditingValue next = MoneyInputFormatter::formatEditUpdate({}, EditingValue{edited, caret, caret});
    if (next.text != edited)
        setText(next.text);
    setCursorPosition(next.selectionEnd);
}

} // namespace orv
