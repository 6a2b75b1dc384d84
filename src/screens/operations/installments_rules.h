#pragma once

#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace orv {

struct InstallmentPlan;

namespace installments {

// Splits `amount` into n parts in whole tiyin, the last part taking the remainder, due monthly from
// `start`'s month on the start's day clamped to 1..28 (so the first part can lie before the start).
// Empty when n is below 1.
std::vector<std::pair<QDate, Money>> splitEvenly(const Money &amount, int n, const QDate &start);

// The date one month after `base` on its day clamped to 1..28.
QDate nextMonthDue(const QDate &base);

// Label and tone of one schedule item's status.
std::pair<QString, Tone> itemStatus(const QString &status);

// The sum of the editor's amount texts; none when one is blank or unreadable.
std::optional<Money> sumOf(const std::vector<QString> &amountTexts);

// The editor's rows when it opens: the current version's open items (their dates and what is left),
// or, when there is nothing open, the debt split into three parts from 30 days after today.
std::vector<std::pair<QDate, Money>> startRows(const InstallmentPlan &plan, const QDate &today);

// The first failing check of a save, or none: rows present, every amount above zero, the sum equal to
// the debt, a reason of at least 5 characters.
std::optional<QString> validateSave(const std::vector<std::pair<QDate, QString>> &rows,
                                    const std::optional<Money> &debt, const QString &reason);

} // namespace installments

} // namespace orv
