#pragma once

#include "api/models/period_close.h"
#include "api/ordered_map.h"
#include "theme/glyphs.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

class ApiError;
struct WriteReport;

// The pure rules of the day close and the month lock.

// Icon, tone and label text of a check level.
struct CheckStyle
{
    Glyph icon;
    Tone tone;
    QString label;
};
CheckStyle checkStyle(CheckLevel level);

// Label text and tone of a month's status pill.
std::pair<QString, Tone> monthStatus(MonthStatus status);

// A copy ordered blockers, warnings, info; equal levels keep their order.
std::vector<PeriodCheck> sortedChecks(std::vector<PeriodCheck> checks);
qint64 countLevel(const std::vector<PeriodCheck> &checks, CheckLevel level);
// The twelve codes whose rows offer the open button.
bool isLinkableCheck(const QString &code);
// The row key of a check: "check-" + code + "-" + account.
QString checkRowKey(const PeriodCheck &check);

// Where a check's open button leads.
struct CheckLink
{
    QString section;
    std::optional<OrderedMap<QString>> filter;
};
std::optional<CheckLink> dayCheckLink(const PeriodCheck &check, const QDate &day);
std::optional<CheckLink> monthCheckLink(const PeriodCheck &check, int year, int month);

// The bank checks the client adds from the typed observed balances (by bank account id).
std::vector<PeriodCheck> bankPreview(const std::vector<DayBank> &banks, const std::map<qint64, QString> &observed);
// The server's checks followed by the client's whose code and account the server does not list.
std::vector<PeriodCheck> withClientChecks(const std::vector<PeriodCheck> &server, const std::vector<PeriodCheck> &client);
// The observed balances to send: each parseable input, in the order of the day's accounts.
std::vector<BankObserved> observedList(const std::vector<DayBank> &banks, const std::map<qint64, QString> &observed);

// Whether the form asks for the tick and a reason.
bool dayWarningsPresent(const std::vector<PeriodCheck> &server, const std::vector<PeriodCheck> &client,
                        const std::vector<PeriodCheck> &refusal);
bool monthWarningsPresent(const MonthChecklist &list, const std::vector<PeriodCheck> &refusal);
// A reason counts from 5 characters after trimming.
bool reasonLongEnough(const QString &text);
bool canCloseDay(const DayClose &day, bool warnings, bool acknowledged, const QString &comment);
bool canLockMonth(const MonthChecklist &list, bool warnings, bool acknowledged, const QString &reason);

// The checks a refusal sent back under details.checks (none when it sent no list).
std::optional<std::vector<PeriodCheck>> refusalChecksOf(const ApiError &error);

// Month cards per line: 4 from 1300 px, 3 from 900 px, else 2.
int monthColumns(int width);
// The locked months from the chosen one on, as the unlock dialog names them.
std::vector<std::pair<int, int>> unlockImpact(const std::vector<PeriodMonth> &months, int year, int month);
QDate lastDayOfMonth(int year, int month);
// "yyyy-MM" with a month 01..12; anything else is refused.
std::optional<std::pair<int, int>> parseMonthKey(const QString &text);
// The month as "Month yyyy"; a month number outside 1..12 shows as its key, never as another month.
QString monthTitle(int year, int month);
// An ISO day "yyyy-MM-dd"; anything else is refused.
std::optional<QDate> parseIsoDay(const QString &text);

// A refused or unclear period write: its checks (when the refusal lists them) replace `refusal`.
// True when the failure was an API error.
bool takeRefusal(const WriteReport &answer, std::optional<std::vector<PeriodCheck>> &refusal);

} // namespace orv
