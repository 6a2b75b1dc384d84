/*
 * Decides what the day close and the month lock show and allow; the functions work from their
 * arguments alone. The server's checks are joined by warnings worked out from the typed bank
 * balances, and a row may carry a link to the section that deals with it. One parser reads the
 * typed balances for both the preview and the list to send, so the two agree on what counts as
 * typed. Warnings, including those that came back with a refusal, then make the closing and
 * locking gates ask for a tick and a reason.
 */
#include "screens/close/close_rules.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "api/refs.h"
#include "l10n/text_rules.h"
#include "l10n/tr.h"
#include "money/format.h"
#include "screens/keyed_write.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace orv {

namespace {

// A code added here also needs its branch in dayCheckLink and monthCheckLink. Without one it would
// pass isLinkableCheck and fall through to the last return, the day tab, which serves
// UNCLOSED_DAYS.
constexpr std::array kLinkableCodes{"OPEN_SHIFT",           "OPEN_SHIFTS",       "PENDING_SHIFT_DIFF",
                                    "PENDING_SHIFT_DIFFS",  "UNMATCHED_BANK_LINES", "BANK_STATEMENT_DIFF",
                                    "BANK_BALANCE_UNCONFIRMED", "BANK_OBSERVED_DIFF", "PENDING_APPROVALS",
                                    "DRAFT_SALARIES",       "UNCLOSED_DAYS",     "PENDING_HANDOVERS"};

// Sort rank, smallest first; a level without its own return ranks with info at 2.
int levelRank(CheckLevel level)
{
    switch (level) {
    case CheckLevel::Blocker:
        return 0;
    case CheckLevel::Warning:
        return 1;
    case CheckLevel::Info:
        break;
    }
    return 2;
}

bool isCashCheck(const QString &code)
{
    return code == QLatin1String("OPEN_SHIFT") || code == QLatin1String("OPEN_SHIFTS") ||
           code == QLatin1String("PENDING_SHIFT_DIFF") || code == QLatin1String("PENDING_SHIFT_DIFFS") ||
           code == QLatin1String("PENDING_HANDOVERS");
}

bool isBankCheck(const QString &code)
{
    return code == QLatin1String("UNMATCHED_BANK_LINES") || code == QLatin1String("BANK_STATEMENT_DIFF") ||
           code == QLatin1String("BANK_BALANCE_UNCONFIRMED") || code == QLatin1String("BANK_OBSERVED_DIFF");
}

// With no account, or an empty one, the link carries the match tab alone.
CheckLink bankLink(const PeriodCheck &check, bool withAccount)
{
    OrderedMap<QString> filter;
    filter.insert(QStringLiteral("tab"), QStringLiteral("match"));
    if (withAccount && check.account && !check.account->isEmpty())
        filter.insert(QStringLiteral("account"), *check.account);
    return {QStringLiteral("bank"), filter};
}

CheckLink dayTabLink(const QDate &day)
{
    OrderedMap<QString> filter;
    filter.insert(QStringLiteral("tab"), QStringLiteral("day"));
    filter.insert(QStringLiteral("date"), Fmt::iso(day));
    return {QStringLiteral("close"), filter};
}

// Every check made here is a warning, which dayWarningsPresent relies on when it takes any client
// check as one. The account reads "bank:7" for id 7; withClientChecks compares that text with the
// server's, so another spelling would list the same bank twice.
PeriodCheck clientCheck(const char *code, QString message, qint64 bankId)
{
    PeriodCheck c;
    c.code = QString::fromLatin1(code);
    c.level = CheckLevel::Warning;
    c.message = std::move(message);
    c.count = 1;
    c.account = QStringLiteral("bank:") + QString::number(bankId);
    return c;
}

// A missing entry, a blank one and a text that does not parse all give none, so callers treat an
// unreadable amount as if nothing had been typed.
std::optional<Money> parsedObserved(const std::map<qint64, QString> &observed, qint64 id)
{
    const auto it = observed.find(id);
    if (it == observed.end())
        return std::nullopt;
    const QString text = ecmaTrimmed(it->second).toString();
    if (text.isEmpty())
        return std::nullopt;
    return Money::tryParse(text);
}

} // namespace

CheckStyle checkStyle(CheckLevel level)
{
    switch (level) {
    case CheckLevel::Blocker:
        return {Glyph::ErrorCircle, Tone::Danger, QStringLiteral("check.blocker")};
    case CheckLevel::Warning:
        return {Glyph::WarningTriangle, Tone::Warning, QStringLiteral("check.warning")};
    case CheckLevel::Info:
        break;
    }
    return {Glyph::InfoCircle, Tone::Neutral, QStringLiteral("check.info")};
}

std::pair<QString, Tone> monthStatus(MonthStatus status)
{
    switch (status) {
    case MonthStatus::Locked:
        return {QStringLiteral("month.st.locked"), Tone::Violet};
    case MonthStatus::Open:
        return {QStringLiteral("month.st.open"), Tone::Info};
    case MonthStatus::Current:
        return {QStringLiteral("month.st.current"), Tone::Success};
    case MonthStatus::Future:
        break;
    }
    return {QStringLiteral("month.st.future"), Tone::Neutral};
}

// Works on its own copy, so the caller's list keeps its order. Warning A, blocker B, warning C
// come out as B, A, C.
std::vector<PeriodCheck> sortedChecks(std::vector<PeriodCheck> checks)
{
    std::stable_sort(checks.begin(), checks.end(),
                     [](const PeriodCheck &a, const PeriodCheck &b) { return levelRank(a.level) < levelRank(b.level); });
    return checks;
}

qint64 countLevel(const std::vector<PeriodCheck> &checks, CheckLevel level)
{
    return qint64(std::count_if(checks.begin(), checks.end(), [level](const PeriodCheck &c) { return c.level == level; }));
}

bool isLinkableCheck(const QString &code)
{
    return std::any_of(kLinkableCodes.begin(), kLinkableCodes.end(),
                       [&code](const char *c) { return code == QLatin1String(c); });
}

// A check without an account ends in a bare dash, as in "check-OPEN_SHIFTS-". Two checks with the
// same code and account share a key; withClientChecks keeps a client check from repeating a server
// one.
QString checkRowKey(const PeriodCheck &check)
{
    return QStringLiteral("check-") + check.code + QLatin1Char('-') + check.account.value_or(QString());
}

// Bank links name the check's account here, unlike those of the month. What is left after the
// branches is UNCLOSED_DAYS: for 1 March 2024 it opens 29 February 2024.
std::optional<CheckLink> dayCheckLink(const PeriodCheck &check, const QDate &day)
{
    if (!isLinkableCheck(check.code))
        return std::nullopt;
    if (isCashCheck(check.code))
        return CheckLink{QStringLiteral("cash"), std::nullopt};
    if (isBankCheck(check.code))
        return bankLink(check, true);
    if (check.code == QLatin1String("PENDING_APPROVALS"))
        return CheckLink{QStringLiteral("approvals"), std::nullopt};
    if (check.code == QLatin1String("DRAFT_SALARIES"))
        return CheckLink{QStringLiteral("payroll"), std::nullopt};
    // An unclosed earlier day: the day view itself, on the day before.
    return dayTabLink(day.addDays(-1));
}

// Follows dayCheckLink, except that bank links leave the account out and unclosed days open the
// last day of the month.
std::optional<CheckLink> monthCheckLink(const PeriodCheck &check, int year, int month)
{
    if (!isLinkableCheck(check.code))
        return std::nullopt;
    if (isCashCheck(check.code))
        return CheckLink{QStringLiteral("cash"), std::nullopt};
    if (isBankCheck(check.code))
        return bankLink(check, false);
    if (check.code == QLatin1String("PENDING_APPROVALS"))
        return CheckLink{QStringLiteral("approvals"), std::nullopt};
    if (check.code == QLatin1String("DRAFT_SALARIES"))
        return CheckLink{QStringLiteral("payroll"), std::nullopt};
    const QDate last = lastDayOfMonth(year, month);
    // A month number such as 13 has no last day, so the row gets no link.
    if (!last.isValid())
        return std::nullopt;
    return dayTabLink(last);
}

// Gives at most one check per bank. With 1000 in the book, typing 900 gives BANK_OBSERVED_DIFF
// with a difference of -100, and typing 1000 gives nothing.
std::vector<PeriodCheck> bankPreview(const std::vector<DayBank> &banks, const std::map<qint64, QString> &observed)
{
    std::vector<PeriodCheck> out;
    for (const DayBank &b : banks) {
        const std::optional<Money> typed = parsedObserved(observed, b.id);
        if (typed) {
            if (*typed != b.bookEod)
                out.push_back(clientCheck(
                    "BANK_OBSERVED_DIFF",
                    orv::tr("day.check.observedDiff", {{"bank", b.name}, {"diff", Fmt::som(*typed - b.bookEod, true)}}),
                    b.id));
        } else if (!b.statementClosing) {
            // A closing balance from the statement stands in for a typed one. Unreadable input
            // also ends up here, since it parses to none.
            out.push_back(clientCheck("BANK_BALANCE_UNCONFIRMED", orv::tr("day.check.unconfirmed", {{"bank", b.name}}),
                                      b.id));
        }
    }
    return out;
}

// Both code and account must match for a client check to be dropped, so the same code on another
// bank stays. Client checks are compared with the server's list, not with each other.
std::vector<PeriodCheck> withClientChecks(const std::vector<PeriodCheck> &server, const std::vector<PeriodCheck> &client)
{
    std::vector<PeriodCheck> out = server;
    for (const PeriodCheck &c : client) {
        const bool listed = std::any_of(server.begin(), server.end(), [&c](const PeriodCheck &s) {
            return s.code == c.code && s.account == c.account;
        });
        if (!listed)
            out.push_back(c);
    }
    return out;
}

// A balance equal to the book is sent as well, although the preview shows no check for it.
// Unreadable input is left out, and so is an entry whose id is not among the day's banks.
std::vector<BankObserved> observedList(const std::vector<DayBank> &banks, const std::map<qint64, QString> &observed)
{
    std::vector<BankObserved> out;
    for (const DayBank &b : banks)
        if (const std::optional<Money> typed = parsedObserved(observed, b.id))
            out.push_back({b.id, *typed});
    return out;
}

bool dayWarningsPresent(const std::vector<PeriodCheck> &server, const std::vector<PeriodCheck> &client,
                        const std::vector<PeriodCheck> &refusal)
{
    if (countLevel(server, CheckLevel::Warning) > 0 || !client.empty())
        return true;
    return countLevel(refusal, CheckLevel::Warning) > 0;
}

// The checklist brings its own warning count; the refusal's list has none, so its rows are
// counted.
bool monthWarningsPresent(const MonthChecklist &list, const std::vector<PeriodCheck> &refusal)
{
    if (list.warnings >= 1)
        return true;
    return countLevel(refusal, CheckLevel::Warning) > 0;
}

// The length is in UTF-16 units: "  abcd " trims to 4 and is too short.
bool reasonLongEnough(const QString &text)
{
    return ecmaTrimmed(text).size() >= 5;
}

// A tick and a reason answer warnings but cannot lift a blocker, nor a day whose canClose is
// false. Without warnings neither is asked for.
bool canCloseDay(const DayClose &day, bool warnings, bool acknowledged, const QString &comment)
{
    if (day.blockers != 0 || !day.canClose)
        return false;
    return !warnings || (acknowledged && reasonLongEnough(comment));
}

// The month has no counterpart to canClose here, so blockers alone rule a lock out before warnings
// are looked at.
bool canLockMonth(const MonthChecklist &list, bool warnings, bool acknowledged, const QString &reason)
{
    if (list.blockers != 0)
        return false;
    return !warnings || (acknowledged && reasonLongEnough(reason));
}

// An empty list in the refusal gives an empty vector, which is not the same as none: takeRefusal
// replaces the earlier checks with it.
std::optional<std::vector<PeriodCheck>> refusalChecksOf(const ApiError &error)
{
    const Json checks = jr::at(error.details, "checks");
    if (!checks.is_array())
        return std::nullopt;
    return PeriodCheck::list(checks);
}

int monthColumns(int width)
{
    if (width >= 1300)
        return 4;
    if (width >= 900)
        return 3;
    return 2;
}

// For March 2024, with February 2024, March 2024 and January 2025 locked, the result is March 2024
// and January 2025, in the order of the input.
std::vector<std::pair<int, int>> unlockImpact(const std::vector<PeriodMonth> &months, int year, int month)
{
    std::vector<std::pair<int, int>> out;
    for (const PeriodMonth &m : months) {
        if (m.status != MonthStatus::Locked)
            continue;
        if (m.year > year || (m.year == year && m.month >= month))
            out.emplace_back(m.year, m.month);
    }
    return out;
}

// Steps to the first of the next month and back one day, so leap years and December need no case:
// February 2024 goes to 1 March, then 29 February. An invalid month gives a null date, which
// callers must test.
QDate lastDayOfMonth(int year, int month)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    return first.addMonths(1).addDays(-1);
}

// The pattern must cover the whole text and fixes the digit counts, so "2024-3" fails on shape and
// "2024-13" on the range test.
std::optional<std::pair<int, int>> parseMonthKey(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4})-(\\d{2})")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    if (month < 1 || month > 12)
        return std::nullopt;
    return std::pair<int, int>(year, month);
}

QString monthTitle(int year, int month)
{
    if (month < 1 || month > 12)
        return Fmt::isoMonth(year, month);
    return Fmt::monthYear(year, month);
}

// The pattern checks the shape and QDate the calendar: "2024-02-30" matches but is no valid day,
// so it is refused.
std::optional<QDate> parseIsoDay(const QString &text)
{
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// False means the answer holds no error, and `refusal` is then left as it was.
bool takeRefusal(const WriteReport &answer, std::optional<std::vector<PeriodCheck>> &refusal)
{
    if (!answer.error)
        return false;
    // An error without a list keeps the checks of an earlier refusal, so warnings among them still
    // ask for a tick and a reason.
    if (std::optional<std::vector<PeriodCheck>> checks = refusalChecksOf(*answer.error))
        refusal = std::move(checks);
    return true;
}

} // namespace orv
