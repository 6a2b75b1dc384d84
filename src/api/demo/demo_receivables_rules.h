#pragma once

#include "api/models/finance_release.h"
#include "api/models/nettings.h"
#include "api/models/expense_templates.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDate>
#include <QString>

#include <map>
#include <optional>

namespace orv {

// The pure rules of the demo's receivables and operations writes: no state, no frame, so they are
// tested on their own.

// A month text of the form 2026-03: four digits, a hyphen, two digits, month 01 to 12.
bool demoIsMonthText(const QString &text);
// A day the demo's dated writes take: a valid date between 2000 and 2100.
bool demoDayInRange(const QDate &day);

// One month of a template's schedule.
struct DemoTemplateMonth
{
    int index = 0;
    // "2026-03".
    QString period;
    QDate due;
    Money amount;
    // Its day has come: before today's month, or today's month on or after its day.
    bool dueNow = false;
};
// A template's months up to the horizon (the 28th of the month three months after today's), at most
// 120 and no more than its prepaid months.
std::vector<DemoTemplateMonth> demoTemplateMonths(const ExpenseTemplate &stored, const QDate &today);
// A template as the server answers it: active and status from the stored status; with
// `withSchedule` its months; a month is posted once an expense records it (`recorded`: month → the
// expense's id and amount), and posted count, recognised total and the prepaid remainder count those.
ExpenseTemplate demoTemplateOut(const ExpenseTemplate &stored, const QDate &today,
                                const std::map<QString, std::pair<qint64, Money>> &recorded,
                                bool withSchedule = true);
// The monthly share of a prepaid total: the total over the months, one tiyin more when it does not
// divide evenly. None for fewer than one month.
std::optional<Money> demoPrepaidShare(const Money &total, qint64 months);

// The last part of a name from outside after any folder separator, trimmed.
QString demoBaseFileName(const QString &fileName);
// Whether the file name's extension (after its last dot, lower-cased) fits the type found from the
// bytes: pdf; jpg or jpeg; png; webp.
bool demoExtensionFits(const QString &fileName, const QString &mime);
// The label of an attachment kind; a kind not in the table stands for itself.
QString demoAttachmentKindLabel(const QString &kind);

// Days sales outstanding over a period of `days` days, from the customers' total debt at its start
// and end and the sales of the period: one decimal, halves up; no value without sales.
DsoInfo demoDso(const Money &debtStart, const Money &debtEnd, const Money &sales, qint64 days);

// The advance finance waits for before production: 30 % of the order total in whole soʻm (halves
// away from zero), rounded down to a multiple of 10 000 soʻm.
Money demoAgreedAdvance(const Money &orderTotal);

// Whether a saved reconciliation act may move from one status to another.
bool demoActTransitionAllowed(ReconStatus from, ReconStatus to);
// "counterparty_owes", "we_owe" or "settled" for a closing balance seen from the firm.
QString demoClosingSide(const Money &closing);

// The payment method's label in receipts and acts; an unknown code stands for itself.
QString demoMethodLabel(PayMethod method);

// The dunning stage of a case by its days overdue.
QString demoCollectionStage(qint64 daysOverdue);

// A numbered document: prefix, year, "-", the sequence padded to four digits ("OH-2026-0002").
QString demoDocNumber(const QString &prefix, int year, qint64 sequence);

} // namespace orv
