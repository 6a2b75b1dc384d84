#pragma once

#include "api/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orv {

// What the attendance list asks for: one month's days (to today at most), a page of 50 rows.
struct AttendanceQuery
{
    QDate from;
    QDate to;
    int page = 1;
    int perPage = 50;
    // Trimmed by the caller; not sent when empty.
    QString search;
    bool lateOnly = false;
};

// One employee's day: arrival, departure and the minutes worked, late and over time.
struct AttendanceRow
{
    // The day as the server wrote it, cut at the first "T".
    QString date;
    QString name;
    std::optional<QDateTime> firstIn;
    std::optional<QDateTime> lastOut;
    // Minutes; absent or unreadable values count as 0.
    double worked = 0;
    double late = 0;
    double overtime = 0;

    static AttendanceRow fromJson(const Json &json);
};

// One page of the attendance list with the month's totals (minutes).
struct AttendancePage
{
    std::vector<AttendanceRow> rows;
    double totalWorked = 0;
    double totalLate = 0;
    double totalOvertime = 0;
    // "total_pages", else "last_page", else 1; never below 1.
    int totalPages = 1;

    // The whole answer {data, meta}; a `data` that is not a list is an unreadable answer and throws
    // ApiError BAD_RESPONSE.
    static AttendancePage fromEnvelope(const Json &answer);
};

// Minutes of a value: a number, or a text that reads as one; 0 otherwise.
double attendanceMinutesOf(const Json &value);
// An ISO date-time as the server sends it (a UTC value or one with an offset), or none.
std::optional<QDateTime> attendanceTimeOf(const Json &value);

} // namespace orv
