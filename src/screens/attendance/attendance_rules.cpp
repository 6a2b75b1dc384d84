#include "screens/attendance/attendance_rules.h"

#include <cmath>
#include <cstring>

namespace orv {

namespace {

struct AttendanceEntry
{
    const char *key;
    const char *uz;
    const char *ru;
    const char *en;
};

const AttendanceEntry kAttendanceTexts[] = {
    {"title", "Davomat", "Посещаемость", "Attendance"},
    {"sub", "Xodimlar kirish-chiqishi, ishlagan vaqt, kechikish va qoʻshimcha ish",
     "Приход-уход сотрудников, отработанное время, опоздания и переработка",
     "Staff check-in/out, hours worked, lateness and overtime"},
    {"search", "Xodim qidirish…", "Поиск сотрудника…", "Search employee…"},
    {"late", "Faqat kechikkanlar", "Только опоздавшие", "Late only"},
    {"date", "Sana", "Дата", "Date"},
    {"emp", "Xodim", "Сотрудник", "Employee"},
    {"in", "Keldi", "Пришёл", "In"},
    {"out", "Ketdi", "Ушёл", "Out"},
    {"worked", "Ishladi", "Отработал", "Worked"},
    {"lateCol", "Kechikish", "Опоздание", "Late"},
    {"over", "Qoʻshimcha", "Переработка", "Overtime"},
    {"worked2", "Ishlagan", "Отработано", "Worked"},
    {"late2", "Kechikish", "Опоздания", "Late"},
    {"over2", "Qoʻshimcha ish", "Переработка", "Overtime"},
    {"none", "Bu davrda yozuv yoʻq", "За период записей нет", "No records in this period"},
    {"err", "Yuklanmadi", "Не загружено", "Not loaded"},
    {"prev", "Oldingi", "Назад", "Previous"},
    {"next", "Keyingi", "Далее", "Next"},
    {"page", "Sahifa", "Страница", "Page"},
    {"min", "daq", "мин", "min"},
};

} // namespace

QString attendanceText(const char *key, AppLang lang)
{
    for (const AttendanceEntry &e : kAttendanceTexts) {
        if (std::strcmp(e.key, key) != 0)
            continue;
        const char *text = e.uz;
        if (lang == AppLang::Ru && e.ru && *e.ru)
            text = e.ru;
        else if (lang == AppLang::En && e.en && *e.en)
            text = e.en;
        return QString::fromUtf8(text);
    }
    return QString::fromUtf8(key);
}

QString attendanceText(const char *key)
{
    return attendanceText(key, L10n::lang());
}

QString attendanceHm(double minutes)
{
    if (!std::isfinite(minutes))
        minutes = 0;
    // Bounded so that a wild server value cannot overflow the integer maths.
    const double clamped = std::clamp(minutes, -1e9, 1e9);
    const long long m = std::llround(clamped);
    const long long a = m < 0 ? -m : m;
    return QStringLiteral("%1%2:%3")
        .arg(m < 0 ? QStringLiteral("-") : QString())
        .arg(a / 60)
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString attendanceClock(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return QStringLiteral("—");
    return time->toLocalTime().toString(QStringLiteral("HH:mm"));
}

QDate attendanceTo(int year, int month, const QDate &today)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return today;
    const QDate last(year, month, first.daysInMonth());
    return last > today ? today : last;
}

} // namespace orv
