/*
 * Decodes a page of the attendance list into rows, totals and a page count.
 * AttendancePage::fromEnvelope checks the shape of the answer first, then sends the rows through
 * AttendanceRow::fromJson. Rows and totals share attendanceMinutesOf, so a bad figure becomes 0 in
 * both, while a wrongly shaped answer throws.
 */
#include "api/models/attendance.h"

#include "api/api_error.h"
#include "api/json_rules.h"
#include "money/format.h"

#include <QRegularExpression>

#include <cmath>

namespace orv {

double attendanceMinutesOf(const Json &value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        // An infinity or NaN would spread through any sum made with it, so it counts as 0.
        return std::isfinite(d) ? d : 0.0;
    }
    if (value.is_string()) {
        // The pattern must cover the whole text: "-12.5" reads as -12.5, while "1,5", "1e3" and
        // "90 min" give 0.
        static const QRegularExpression kNumber(
            QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (kNumber.match(text).hasMatch())
            return text.toDouble();
    }
    return 0.0;
}

std::optional<QDateTime> attendanceTimeOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Onto the firm's clock like every wire time: a bare "09:00" is the firm's nine o'clock, not the
    // machine's.
    const std::optional<QDateTime> t = Fmt::parseDate(text);
    if (!t || !t->isValid())
        return std::nullopt;
    return t;
}

AttendanceRow AttendanceRow::fromJson(const Json &json)
{
    AttendanceRow r;
    const QString date = jr::textForm(jr::at(json, "date"));
    // "2026-12-16T00:00:00" becomes "2026-12-16"; a text without "T" stays whole.
    r.date = date.section(u'T', 0, 0);
    r.name = jr::s(jr::at(json, "name"));
    r.firstIn = attendanceTimeOf(jr::at(json, "first_in"));
    r.lastOut = attendanceTimeOf(jr::at(json, "last_out"));
    r.worked = attendanceMinutesOf(jr::at(json, "worked"));
    r.late = attendanceMinutesOf(jr::at(json, "late"));
    r.overtime = attendanceMinutesOf(jr::at(json, "overtime"));
    return r;
}

AttendancePage AttendancePage::fromEnvelope(const Json &answer)
{
    if (!answer.is_object())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString(), 200);
    const Json &data = jr::at(answer, "data");
    // A null "data" passes this check, unlike an object or a text, which throws.
    if (!data.is_null() && !data.is_array())
        throw ApiError(QStringLiteral("BAD_RESPONSE"), QString(), 200);
    AttendancePage p;
    p.rows = jr::listOf(data, &AttendanceRow::fromJson);
    const Json &meta = jr::at(answer, "meta");
    const Json &totals = jr::at(meta, "totals");
    p.totalWorked = attendanceMinutesOf(jr::at(totals, "worked"));
    p.totalLate = attendanceMinutesOf(jr::at(totals, "late"));
    p.totalOvertime = attendanceMinutesOf(jr::at(totals, "overtime"));
    const Json &pages = jr::has(meta, "total_pages") ? jr::at(meta, "total_pages") : jr::at(meta, "last_page");
    // The clamp works on 64 bits before the cast to int, so a huge count cannot wrap: 0 becomes 1
    // and 5000000 becomes 100000.
    p.totalPages = int(std::clamp<qint64>(jr::i(pages, 1), 1, 100000));
    return p;
}

} // namespace orv
