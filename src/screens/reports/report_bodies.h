#pragma once

#include "api/models/drill.h"
#include "money/money.h"

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

struct DailyReport;
struct MonthlyReport;
struct YearlyReport;
struct PayrollFund;
class StatTile;

// What a report body needs of its section: today, the local time of the tab's last good load, and
// the drill into the money journal.
struct ReportBodyEnv
{
    QDate today;
    std::optional<QDateTime> fetched;
    std::function<void(const Drill &drill, const QDate &from, const QDate &to)> drill;
};

// The first line of every report body: final or current, and the generation time.
QWidget *reportStatusRow(bool isFinal, const std::optional<QDateTime> &generatedAt);
// Tiles in one row of equal widths, 12 px apart.
QWidget *reportTiles(const std::vector<StatTile *> &tiles);
// The check line: opening + in − out against the closing balance, to the tiyin.
QWidget *reportCheckLine(const Money &opening, const Money &in, const Money &out, const Money &closing);

QWidget *dailyBody(const DailyReport &report, const ReportBodyEnv &env);
QWidget *monthlyBody(const MonthlyReport &report, const ReportBodyEnv &env);
QWidget *yearlyBody(const YearlyReport &report, const ReportBodyEnv &env);
QWidget *fundBody(const PayrollFund &fund, const ReportBodyEnv &env);

} // namespace orv
