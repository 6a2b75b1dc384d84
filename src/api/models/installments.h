#pragma once

#include "api/json.h"
#include "money/money.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// A payment settled against one part of a schedule.
struct InstallmentSettlement
{
    QString number;
    std::optional<QDateTime> date;
    Money amount;

    static InstallmentSettlement fromJson(const Json &json);
};

// One dated part of an installment schedule.
struct InstallmentItem
{
    qint64 seq = 0;
    QDateTime dueDate; // a part without a due date is due now
    Money amount;
    Money paid;
    std::optional<Money> remaining;
    QString status;
    std::vector<InstallmentSettlement> settlements;

    static InstallmentItem fromJson(const Json &json);

    // What is still to pay: the server's figure when sent, else amount − paid (may be negative).
    Money left() const;
};

// One version of an order's schedule; every change of the plan makes a new one.
struct InstallmentVersion
{
    std::optional<qint64> id;
    qint64 version = 1;
    std::vector<InstallmentItem> items;
    qint64 itemsCount = 0;
    QString reason;
    QString createdBy;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> supersededAt;
    QString status;
    std::optional<Money> serverTotal;
    std::optional<Money> scheduleGap;

    // `active` only changes the status a version without one gets.
    static InstallmentVersion fromJson(const Json &json, bool active = false);

    Money total() const;
    Money paid() const;
    qint64 count() const;
};

// An order's installment plan: the remaining debt, the active schedule and every version, newest first.
struct InstallmentPlan
{
    std::optional<Money> debt;
    std::optional<InstallmentVersion> active;
    std::vector<InstallmentVersion> versions;

    // Accepts any value; a non-object decodes as an empty plan.
    static InstallmentPlan fromJson(const Json &value);

    // The superseded versions: those whose number differs from the active one's, newest first.
    std::vector<InstallmentVersion> history() const;
};

} // namespace orv
