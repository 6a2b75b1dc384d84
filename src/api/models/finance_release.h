#pragma once

#include "api/json.h"
#include "api/models/collections.h"
#include "api/ordered_map.h"
#include "api/refs.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// One finding of the server's release checks, shown as it comes.
struct ReleaseCheck
{
    QString code;
    QString message;

    static ReleaseCheck fromJson(const Json &json);
};

// One order waiting for finance to release it to production.
struct FinanceApprovalRow
{
    Ref order;
    PackParty customer;
    std::optional<Money> agreedAdvance;
    Money paid;
    Money shortfall;
    Money customerDebt;
    std::optional<Money> creditExposure;
    std::optional<Money> creditLimit;
    std::optional<Money> overdue;
    qint64 daysOverdue = 0;
    QString financeStatus = QStringLiteral("pending");
    QString blockReason;
    std::vector<ReleaseCheck> checks;
    // False: the release needs an exception reason.
    bool canRelease = true;
    QString manager;
    std::optional<Money> orderTotal;

    static FinanceApprovalRow fromJson(const Json &json);

    bool blocked() const { return financeStatus == u"blocked"; }
    bool hasOverdue() const;
    bool hasLimit() const;
    bool overLimit() const;
    bool advanceCovered() const { return !shortfall.isPositive(); }
};

// Sales, receipts and debt of one manager.
struct ManagerFinanceRow
{
    std::optional<Ref> manager;
    Money sales;
    qint64 orders = 0;
    Money receipts;
    Money debt;
    std::optional<Money> commission;
    bool commissionHidden = false;

    static ManagerFinanceRow fromJson(const Json &json);
};

// Money received from one customer and the change of its debt over the period.
struct CustomerDynamicsRow
{
    PackParty customer;
    Money receipts;
    Money debtStart;
    Money debtEnd;
    std::optional<Money> debtChange;

    static CustomerDynamicsRow fromJson(const Json &json);

    Money change() const { return debtChange ? *debtChange : debtEnd - debtStart; }
};

// Receipts by payment method.
struct MethodReceiptRow
{
    QString method;
    QString label;
    Money amount;
    qint64 count = 0;

    static MethodReceiptRow fromJson(const Json &json);
};

// Days sales outstanding: average customer debt over deferred-payment sales, times the period's days.
struct DsoInfo
{
    std::optional<QString> value;
    std::optional<Money> avgAr;
    std::optional<Money> creditSales;
    qint64 days = 0;
    QString note;

    // Accepts any value; a non-object decodes as empty.
    static DsoInfo fromJson(const Json &value);

    // "41,5 kun" — a comma and the same word in every language; none without a value.
    std::optional<QString> display() const;
};

// The management report for a period.
struct ManagementReport
{
    QDateTime from;
    QDateTime to;
    QString label;
    std::vector<ManagerFinanceRow> byManager;
    std::vector<CustomerDynamicsRow> byCustomer;
    std::vector<MethodReceiptRow> byMethod;
    std::optional<Money> sales;
    std::optional<Money> receipts;
    // Every customer's debt at the start and the end of the period ("totals"."debt_start" and
    // "debt_end"), and how many customers the customer breakdown had before the server cut it
    // ("by_customer_total"): the breakdown lists only the largest debts, its total row is all of them.
    std::optional<Money> debtStart;
    std::optional<Money> debtEnd;
    std::optional<qint64> customersTotal;
    DsoInfo dso;
    OrderedMap<QString> notes;

    // `from` and `to` are the period the client asked for, kept when the answer lacks its own.
    static ManagementReport fromJson(const Json &json, const QDateTime &from, const QDateTime &to);
};

// The rules of the management report's figures, the same on the screen and in its file.

// A method's share of the receipts in tenths of a percent, rounded half up on whole tiyin: "33,3";
// "—" when the total is zero.
QString managementShare(const Money &part, const Money &total);
// The same share as a number of percent ("33,3" is 33.3); none when the total is zero.
std::optional<double> managementSharePercent(const Money &part, const Money &total);
// The sales of the tile: the server's total, else the managers' sum.
Money managementSales(const ManagementReport &report);
// The receipts of the tile: the server's total, else the methods' sum.
Money managementReceipts(const ManagementReport &report);
// The commission column is shown when a row has an amount or hides one.
bool managementShowsCommission(const ManagementReport &report);
// The customers panel's second line: how many of how many customers it lists when the server cut the
// list, else what the panel shows.
QString managementCustomersHint(const ManagementReport &report);

} // namespace orv
