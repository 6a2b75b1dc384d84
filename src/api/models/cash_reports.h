#pragma once

#include "api/json.h"
#include "api/models/accounts.h"
#include "api/models/drill.h"
#include "api/ordered_map.h"
#include "money/money.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orv {

// One account's line of the daily report.
struct ReportAccount
{
    AccountRef account;
    Money opening;
    Money moneyIn;
    Money moneyOut;
    Money closing;
    // The cash shifts of the day on that account.
    std::vector<Shift> shifts;
    // A cashbox's differences counted at shift closings up to the day's end that still wait for
    // approval ("pending_diff"): named beside the balance the day closes on. Zero when none is sent.
    Money pendingDiff;

    // Lists that account's money entries.
    Drill drill() const { return Drill::ofAccount(account.key()); }
};

// The cash report of one day over all accounts.
struct DailyReport
{
    QDateTime date;
    // A day before the opening-balance date: old, unchecked figures.
    bool legacy = false;
    // The day's shifts are closed (false when the answer has no "final").
    bool isFinal = false;
    std::vector<ReportAccount> accounts;
    Money opening;
    Money moneyIn;
    Money moneyOut;
    Money closing;
    // Lines of both directions; the screen splits them by direction.
    std::vector<NameAmount> byOperation;
    Money ownerIn;
    Money ownerOut;
    std::optional<QDateTime> generatedAt;

    // A missing date is the current time (Clock).
    static DailyReport fromJson(const Json &json);
};

// One day of the monthly report; also the item of the dashboard's day series.
struct ReportDay
{
    QDateTime date;
    Money moneyIn;
    Money moneyOut;

    // A missing date is the current time (Clock). Reads "net" and "closing" too, so an unreadable
    // one fails the day.
    static ReportDay fromJson(const Json &json);
};

// The cash report of one month.
struct MonthlyReport
{
    int year = 0;
    int month = 0;
    bool legacy = false; // before the opening-balance date: old, unchecked figures
    // None when the answer has no "final" at all; a present null reads false.
    std::optional<bool> isFinal;
    std::optional<QDateTime> generatedAt;
    Money openingCash;
    Money openingBank;
    Money openingTotal;
    std::vector<ReportDay> days;
    std::vector<NameAmount> byOperation;
    std::vector<NameAmount> byCategory;
    Money closingCash;
    Money closingBank;
    Money closingTotal;
    // "customers", "customer_advances", "suppliers", "payroll".
    OrderedMap<Money> debtsEnd;
    // "accrued", "paid".
    OrderedMap<Money> payroll;
    Money resultIn;
    Money resultOut;
    Money resultNet;

    static MonthlyReport fromJson(const Json &json);
};

enum class YearLineKind { Balance, Inflow, Outflow, Total, Adjustment };

// One line of the yearly report, such as the income from customers or the closing balance.
struct YearLine
{
    std::optional<Drill> serverDrill;
    // The server hides this line's amounts from the user.
    bool masked = false;
    QString key;
    QString label;
    // One amount per month key of the report, in the report's order.
    std::vector<Money> months;
    Money yearTotal;
    std::optional<Money> prevYearTotal;
    std::optional<double> changePercent;

    static YearLine fromJson(const Json &json, const QStringList &monthKeys);

    YearLineKind kind() const;
    // The server's drill, else the one fixed for the line's key; none when the line cannot open.
    std::optional<Drill> drill() const;
};

// One line of the yearly report's expenses by category: a category, or (category id 0) the outflows of
// one kind that carry no category, so that the table sums to its "Expenses" line.
struct YearCategory
{
    qint64 categoryId = 0;
    // The operation type code of an uncategorised line, when its entries can be listed by it.
    std::optional<QString> operationType;
    QString name;
    std::vector<Money> months;
    Money yearTotal;
};

// Debts at the end of a month of the yearly report.
struct YearDebts
{
    Money customers;
    Money suppliers;
    friend bool operator==(const YearDebts &, const YearDebts &) = default;
};

// The cash report of one year, month by month.
struct YearlyReport
{
    qint64 year = 0;
    std::optional<bool> isFinal;
    std::optional<QDateTime> generatedAt;
    // Always twelve month keys ("2025-01" …), naming the members of every line's "months".
    QStringList months;
    std::vector<YearLine> lines;
    QString label;
    std::vector<YearCategory> categories;
    // By month key; none when the answer's "debts_end" is no object.
    std::optional<OrderedMap<YearDebts>> debtsEnd;
    std::vector<NameAmount> topCustomers;
    std::vector<NameAmount> topSuppliers;
    // Month keys before the accounting start date (old, unchecked figures).
    QSet<QString> legacyMonths;
    // The same keys once each, in the answer's order: the warning names them so.
    QStringList legacyMonthOrder;

    static YearlyReport fromJson(const Json &json);

    // The first line with the key, or nullptr.
    const YearLine *line(const QString &key) const;
};

} // namespace orv
