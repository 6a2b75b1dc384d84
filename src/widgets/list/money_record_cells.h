#pragma once

class QWidget;

namespace orv {

struct MoneyRecord;

// The cells every list of money records draws the same way (the journal, the bank's movements and
// book, the dashboard's recent entries).

// The date over the time it was paid.
QWidget *recordDateCell(const MoneyRecord &r);
// The counterparty (else the operation's label) over the document number.
QWidget *recordDocCell(const MoneyRecord &r);
// The account over the method; an automatic Click payment says so instead of the method.
QWidget *recordAccountCell(const MoneyRecord &r);
// The status pill, kept at its own width on the left of the cell.
QWidget *recordStatusCell(const MoneyRecord &r);

} // namespace orv
