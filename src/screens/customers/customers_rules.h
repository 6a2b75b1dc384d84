#pragma once

#include "api/models/clients.h"
#include "api/models/contracts.h"
#include "api/models/debts.h"
#include "api/models/status_enums.h"
#include "api/ordered_map.h"
#include "money/money.h"
#include "widgets/aging_segments.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// The tone of a due state: success (not due), warning (due today), danger (overdue), neutral.
Tone dueStateTone(DueState state);
// The tone of an order's payment status: danger, warning, success, violet (overpaid).
Tone orderSettleTone(SettleStatus status);
// The tone of a contract's payment state: success, warning, danger, neutral (cancelled).
Tone contractStateTone(ContractPaymentState state);

// The aging strip of a bucket map: the buckets above zero, in the order of their set.
std::vector<AgingSegment> positiveAgingSegments(const OrderedMap<Money> &buckets);

// The subtitle of a customer's debt card: phone, tax number and manager, each only when not empty,
// joined by " · ".
QString customerCardSubtitle(const CustomerDebt &summary);

// The orders a debt card lists: those with debt, in the server's order; without any, the first five.
std::vector<DebtOrder> cardOrders(const std::vector<DebtOrder> &orders);
qint64 openOrderCount(const std::vector<DebtOrder> &orders);

// A one-shot filter another section leaves for a customer list, taken apart.
struct CustomerLink
{
    // The search text, when given (an empty one clears the search).
    std::optional<QString> q;
    // The customer to open: above zero only for a whole number.
    qint64 open = 0;
    QString name;
    // What the list applies as filters.
    OrderedMap<QString> filters;
};
// The debts list's link: every key besides q, open and name is a filter, as it stands.
CustomerLink debtsLink(const OrderedMap<QString> &filter);
// The client register's link: only type, segment, due_within, manager_id and sort, in this order;
// "all" stands for no value.
CustomerLink clientsLink(const OrderedMap<QString> &filter);

// A whole number written in ASCII digits (an optional leading minus); none for anything else.
std::optional<qint64> wholeNumber(const QString &text);

// The ASCII digits of a text, in order: what a tax number field looks up.
QString asciiDigits(const QString &text);

// Text from a server or a customer as a tooltip: Qt reads a tooltip that looks like markup as rich
// text, so such text is escaped inside an explicit rich-text frame and shows as it stands.
QString plainTip(const QString &text);

// The register's due-within days: the one chosen, else the server's, else 7.
int clientsDueWithin(std::optional<qint64> chosen, std::optional<qint64> server);
// Whether a next due date is highlighted: on or before today plus `days` (dates already past too).
bool dueSoonHighlighted(const QDate &due, const QDate &today, int days);

// A contract's state text: the state's own label in Russian and English; in Uzbek the server's label
// when it sent one, else the built-in Uzbek name.
QString contractStateText(const ContractRow &row);
// The text of a contract whose PDF is not ready: its status label, else its status.
QString contractStatusText(const ContractRow &row);

} // namespace orv
