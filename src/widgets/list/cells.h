#pragma once

#include "money/money.h"
#include "theme/text_style.h"
#include "widgets/money_text.h"

#include <QString>

#include <optional>

class QWidget;

namespace orv {

// Text from records on one line: line breaks, tabs and other control characters become spaces, so a
// stray newline in a name cannot make a row taller or push text out of its cell.
QString oneLine(const QString &text);

// The cell builders columns use. Every one paints plain text, one line, cut with an ellipsis.
// A text cell in the body cell style ("—" stays as it is).
QWidget *cellText(const QString &text, const TextStyle &style = Tx::cell());
// A muted text cell.
QWidget *cellMuted(const QString &text);
// An amount in the table money style (13, semi-bold, tabular figures), right-aligned; "—" without one.
QWidget *cellMoney(const std::optional<Money> &amount, MoneyTextArgs args = {});

} // namespace orv
