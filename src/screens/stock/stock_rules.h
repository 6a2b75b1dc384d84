#pragma once

#include "api/json.h"
#include "api/models/expense_analysis.h"
#include "money/money.h"
#include "widgets/tone.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

Tone costingTone(const QString &state);
// Whether the assumed / unresolved line stands out (amber, bold).
bool usageStandsOut(const MaterialUsage &usage);

// A quantity of the stock list: whole numbers grouped with no-break spaces, others with two decimals
// and a comma; a plain "-" before negatives.
QString stockQty(double x);

// An amount of the overview panel: the value's text cut at its point, grouped, "-" for a negative,
// then the currency word of the language on screen. Decimals are cut off; no value or no number is 0.
QString overviewAmount(const Json &value);
QString overviewAmount(const Money &value);

// The first and last day of a preset of the overview panel ("today", "month", "year") on `today`.
std::pair<QDate, QDate> overviewPreset(const QString &preset, const QDate &today);

} // namespace orv

namespace orv {

// The form of a text with plural forms ("{n} order|{n} orders") that fits the count, in the active
// language's rule; a text without "|" as it stands.
// `shown` is how the count is written in the text (grouped), the count itself by default.
QString countText(std::string_view key, qint64 n, const QString &shown = {});

} // namespace orv
