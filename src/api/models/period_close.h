#pragma once

#include "api/enum_codes.h"
#include "api/json.h"
#include "api/labels.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// The state of one business day.
enum class DayStatus { Open, Closed, Changed };
template<> struct EnumCodes<DayStatus>
{
    static constexpr std::array<std::pair<DayStatus, std::string_view>, 3> table{
        {{DayStatus::Open, "open"}, {DayStatus::Closed, "closed"}, {DayStatus::Changed, "changed"}}};
    static constexpr DayStatus fallback = DayStatus::Open;
};
template<> struct LabelPrefix<DayStatus>
{
    static constexpr std::string_view value = "day.status.";
};

// How hard a check result stops a close, a lock or an import.
enum class CheckLevel { Blocker, Warning, Info };
template<> struct EnumCodes<CheckLevel>
{
    static constexpr std::array<std::pair<CheckLevel, std::string_view>, 3> table{
        {{CheckLevel::Blocker, "blocker"}, {CheckLevel::Warning, "warning"}, {CheckLevel::Info, "info"}}};
    static constexpr CheckLevel fallback = CheckLevel::Info;
};
template<> struct LabelPrefix<CheckLevel>
{
    static constexpr std::string_view value = "check.";
};

// The state of one month in the period overview.
enum class MonthStatus { Locked, Open, Current, Future };
template<> struct EnumCodes<MonthStatus>
{
    static constexpr std::array<std::pair<MonthStatus, std::string_view>, 4> table{
        {{MonthStatus::Locked, "locked"},
         {MonthStatus::Open, "open"},
         {MonthStatus::Current, "current"},
         {MonthStatus::Future, "future"}}};
    static constexpr MonthStatus fallback = MonthStatus::Open;
};
template<> struct LabelPrefix<MonthStatus>
{
    static constexpr std::string_view value = "month.st.";
};

// One check the server ran before a day close or a month lock.
struct PeriodCheck
{
    QString code;
    CheckLevel level = CheckLevel::Info;
    QString message;
    qint64 count = 1;
    // The account key ("bank:12") of the bank account a bank check concerns.
    std::optional<QString> account;

    static PeriodCheck fromJson(const Json &json);
    // Each object of a list; anything that is no list gives no checks.
    static std::vector<PeriodCheck> list(const Json &value);
};

// A value that moved since the day's closed snapshot.
struct DayChange
{
    QString field;
    std::optional<Money> closed;
    std::optional<Money> now;

    static DayChange fromJson(const Json &json);
};

// The latest close of a day.
struct DayClosedInfo
{
    qint64 version = 1;
    QString by;
    std::optional<QDateTime> at;

    static DayClosedInfo fromJson(const Json &json);
    static std::optional<DayClosedInfo> maybe(const Json &value);
};

struct DayCashbox
{
    qint64 id = 0;
    QString name;
    Money bookEod;
    qint64 shifts = 0;
    qint64 openShifts = 0;
    std::optional<Money> counted;
    std::optional<Money> countedDiff;
    qint64 pendingDiffs = 0;

    static DayCashbox fromJson(const Json &json);
};

struct DayBank
{
    qint64 id = 0;
    QString name;
    Money bookEod;
    std::optional<Money> statementClosing;
    std::optional<Money> statementDiff;
    qint64 unmatchedLines = 0;

    static DayBank fromJson(const Json &json);
};

// The state of one business day with its balances and the checks before closing it.
struct DayClose
{
    QDateTime date;
    DayStatus status = DayStatus::Open;
    std::optional<DayClosedInfo> closed;
    std::vector<DayChange> changes;
    std::vector<DayCashbox> cashboxes;
    std::vector<DayBank> banks;
    std::optional<Money> cashBook;
    std::optional<Money> bankBook;
    std::vector<PeriodCheck> checks;
    qint64 blockers = 0;
    bool canClose = false;

    // The day lies in a locked month and is read-only.
    bool locked() const;

    // A missing or unreadable date stands in as the current time (Clock).
    static DayClose fromJson(const Json &json);
};

// An unlock request waiting for a second person's approval.
struct PendingUnlock
{
    qint64 approvalId = 0;
    QString subject;

    static PendingUnlock fromJson(const Json &json);
    static std::optional<PendingUnlock> maybe(const Json &value);
};

struct PeriodMonth
{
    int year = 0;
    int month = 0;
    MonthStatus status = MonthStatus::Open;
    std::optional<QDateTime> lockedAt;
    std::optional<QString> lockedBy;
    bool canLock = false;
    bool canRequestUnlock = false;

    // "2025-03": the month as the server names it.
    QString key() const;

    static PeriodMonth fromJson(const Json &json);
};

// The lock overview of one year.
struct PeriodYear
{
    std::optional<QDateTime> lockedUntil;
    std::vector<PeriodMonth> months;
    std::optional<PendingUnlock> pendingUnlock;

    static PeriodYear fromJson(const Json &json);
};

// The checks before locking one month.
struct MonthChecklist
{
    std::vector<PeriodCheck> checks;
    qint64 blockers = 0;
    qint64 warnings = 0;

    static MonthChecklist fromJson(const Json &json);
};

struct PeriodLockResult
{
    std::optional<QDateTime> lockedUntil;

    static PeriodLockResult fromJson(const Json &json);
};

// A bank balance the user read in the banking application, sent with a day close.
struct BankObserved
{
    qint64 bankAccountId = 0;
    Money amount;

    Json toJson() const;
};

} // namespace orv
