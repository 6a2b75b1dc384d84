/*
 * Turns one money record into table cells: three are TwoLine widgets, the status a pill in a plain
 * box. Each call builds a new widget with no parent passed, so the caller must parent or delete
 * it.
 */
#include "widgets/list/money_record_cells.h"

#include "api/labels.h"
#include "api/models/money_record.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "theme/text_style.h"
#include "widgets/layout_kit.h"
#include "widgets/list/cells.h"
#include "widgets/list/two_line.h"
#include "widgets/money_text.h"
#include "widgets/status_pill.h"

#include <QHBoxLayout>
#include <QWidget>

namespace orv {

QWidget *recordDateCell(const MoneyRecord &r)
{
    // An unpaid record passes an empty second line.
    return new TwoLine(Fmt::date(r.date), r.paidAt ? Fmt::time(*r.paidAt) : QString());
}

QWidget *recordDocCell(const MoneyRecord &r)
{
    // A counterparty with an empty name counts as none, so opLabel fills the line.
    const QString name = r.counterparty && !r.counterparty->name.isEmpty() ? r.counterparty->name : opLabel(r);
    return new TwoLine(oneLine(name), oneLine(r.number), Tx::cell(), true);
}

QWidget *recordAccountCell(const MoneyRecord &r)
{
    const QString second = r.source == QLatin1String("click") ? orv::tr("a.money.clickAuto") : label(r.method);
    return new TwoLine(oneLine(r.account.name), second);
}

QWidget *recordStatusCell(const MoneyRecord &r)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    row->addWidget(moneyStatusPill(r.status, r.direction));
    // Takes the spare width, which the layout could otherwise give to the pill.
    row->addStretch(1);
    return box;
}

} // namespace orv
