// The demo's attendance: every employee's working days from the 1st of the month the books start in,
// drawn from the employee and the day alone, so a page reads the same on every ask.
#include "api/demo/demo_frame.h"
#include "api/demo/demo_payroll_api.h"
#include "api/models/attendance.h"
#include "api/models/payroll.h"
#include "l10n/text_rules.h"

#include <QTimeZone>

#include <algorithm>

namespace orv {

namespace {

// A small mix of the employee and the day, the same on every platform.
quint32 attendanceDraw(qint64 employeeId, const QDate &day, quint32 salt)
{
    quint64 x = quint64(employeeId) * 0x9E3779B97F4A7C15ull ^ quint64(day.toJulianDay()) * 0xC2B2AE3D27D4EB4Full ^ salt;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return quint32(x & 0xffffffffu);
}

struct DemoAttendanceDay
{
    QDate day;
    QString name;
    QDateTime in;
    QDateTime out;
    int worked = 0;
    int late = 0;
    int overtime = 0;
};

// Work starts at 09:00 and ends at 18:00 Tashkent time (UTC+5); times travel in UTC.
DemoAttendanceDay attendanceDayOf(const EmployeeRef &e, const QDate &day)
{
    const QTimeZone utc = QTimeZone::utc();
    const quint32 a = attendanceDraw(e.id, day, 1);
    const quint32 b = attendanceDraw(e.id, day, 2);
    // Most arrive a little early; about one day in six late by up to 40 minutes.
    const int arrival = (a % 6 == 0) ? int(a % 40) + 1 : -int(a % 15);
    const int departure = int(b % 75) - 10;
    DemoAttendanceDay d;
    d.day = day;
    d.name = e.name;
    d.in = QDateTime(day, QTime(4, 0), utc).addSecs(qint64(arrival) * 60);
    d.out = QDateTime(day, QTime(13, 0), utc).addSecs(qint64(departure) * 60);
    d.worked = int(d.in.secsTo(d.out) / 60);
    d.late = std::max(arrival, 0);
    d.overtime = std::max(departure, 0);
    return d;
}

Json attendanceRowJson(const DemoAttendanceDay &d)
{
    Json j = Json::object();
    j["date"] = d.day.toString(Qt::ISODate).toStdString();
    j["name"] = d.name.toStdString();
    j["first_in"] = d.in.toString(Qt::ISODate).toStdString();
    j["last_out"] = d.out.toString(Qt::ISODate).toStdString();
    j["worked"] = d.worked;
    j["late"] = d.late;
    j["overtime"] = d.overtime;
    return j;
}

} // namespace

QCoro::Task<AttendancePage> DemoPayrollApi::attendance(AttendanceQuery query)
{
    const DemoVisit visit = co_await demo().wait();
    const DemoFrame &d = demo();
    // Today's departures have not happened yet: the list runs up to yesterday.
    const QDate today = d.today();
    const QDate to = std::min(query.to, today.addDays(-1));
    const QString search = searchFolded(query.search.trimmed());
    std::vector<DemoAttendanceDay> days;
    if (query.from.isValid() && to.isValid() && query.from.daysTo(to) <= 366) {
        for (QDate day = to; day >= query.from; day = day.addDays(-1)) {
            if (day.dayOfWeek() == 7)
                continue;
            for (const EmployeeRef &e : d.ledger.employees) {
                if (!search.isEmpty() && !searchHas(e.name, search))
                    continue;
                DemoAttendanceDay row = attendanceDayOf(e, day);
                if (query.lateOnly && row.late <= 0)
                    continue;
                days.push_back(std::move(row));
            }
        }
    }
    Json totals = Json::object();
    qint64 worked = 0, late = 0, overtime = 0;
    for (const DemoAttendanceDay &row : days) {
        worked += row.worked;
        late += row.late;
        overtime += row.overtime;
    }
    totals["worked"] = worked;
    totals["late"] = late;
    totals["overtime"] = overtime;
    const qint64 perPage = std::clamp(query.perPage, 1, 200);
    const qint64 total = qint64(days.size());
    const qint64 pages = std::max<qint64>(1, (total + perPage - 1) / perPage);
    const qint64 page = std::clamp<qint64>(query.page, 1, pages);
    Json data = Json::array();
    for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
        data.push_back(attendanceRowJson(days[std::size_t(i)]));
    Json answer = Json::object();
    answer["data"] = std::move(data);
    answer["meta"] = Json::object();
    answer["meta"]["totals"] = std::move(totals);
    answer["meta"]["total_pages"] = pages;
    answer["meta"]["page"] = page;
    co_return AttendancePage::fromEnvelope(answer);
}

} // namespace orv
